/*
 * Checks where command icons and app icons come from: a PNG file in an icon folder, a drawing made
 * in code when the file is absent or unreadable, or null when there is neither. Tests that need
 * particular files build a folder of their own below a temporary root for this process, then ask
 * for icons by index and tell the source by the bitmap's size. The app icon tests cover the choice
 * of size and a cache that remembers both hits and misses. Some tests also save pictures to the
 * output folder, which is kept.
 */
#include "resources/command_icons.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "host/clip_map.h"
#include "plugin_root.h"
#include "halyx_build_paths.h"

namespace cinema {
namespace {

// Icons are handed over as raw pointers that the caller owns, and they are released through the
// host's own Free instead of delete.
struct BitmapDeleter {
    void operator()(BaseBitmap* b) const { BaseBitmap::Free(b); }
};
using BitmapPtr = std::unique_ptr<BaseBitmap, BitmapDeleter>;

// The folders below live under one temporary folder of this process, removed when the process ends.
const std::filesystem::path& IconsTempRoot() {
    // Built on the first call and destroyed at process exit. The process id in the name keeps test
    // processes running side by side out of each other's files.
    static const struct Root {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("halyx-icons-" + std::to_string(getpid()));
        ~Root() {
            // The overload with an error code does not throw, as an exception leaving this
            // destructor would end the process.
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } root;
    return root.path;
}

std::filesystem::path EmptyFolder(const char* name) {
    const auto dir = IconsTempRoot() / name;
    // Clears what an earlier call or an earlier process with the same id may have left, so a test
    // never finds files it did not write.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::filesystem::path OutputFolder() {
    const std::filesystem::path out = std::filesystem::path(HALYX_TEST_OUTPUT_DIR) / "icons";
    std::filesystem::create_directories(out);
    return out;
}

// The indices that have a drawing in code; the others in the tested range give null when no file
// is found.
constexpr Int32 kDrawn[] = {0, 1, 2, 4, 5, 8, 10, 11};

TEST(CommandIcons, DrawnFallbacksWithoutIconFiles) {
    const auto empty = EmptyFolder("none");
    // Runs past both ends of the index range, so out-of-range values must give null as well.
    for (Int32 index = -1; index <= 15; ++index) {
        BitmapPtr icon(CommandIconFromFolder(empty, index));
        const bool drawn = std::find(std::begin(kDrawn), std::end(kDrawn), index) != std::end(kDrawn);
        ASSERT_EQ(icon != nullptr, drawn) << index;
        if (!drawn) continue;
        EXPECT_EQ(icon->GetBw(), 32);
        EXPECT_EQ(icon->GetBh(), 32);
        EXPECT_TRUE(icon->HasAlphaChannel());
        EXPECT_EQ(
            icon->Save(Filename::FromPath(OutputFolder() / ("fallback_" + std::to_string(index) + ".png")),
                       kImageFormatPng),
            ImageResult::Ok);
    }
    // Index 14 and above never look for a file.
    std::ofstream(empty / ".png") << "";
    EXPECT_EQ(GetCommandIcon(14), nullptr);
}

TEST(CommandIcons, FallbackPixels) {
    struct Probe {
        Int32 index, x, y, r, g, b, a;
    };
    // Each row is an icon, a pixel position, and the colour and alpha expected there. Clear pixels
    // are expected with colour 0, 0, 0, not just alpha 0.
    const Probe probes[] = {
        {kIconGenerator, 29, 18, 240, 208, 139, 170},  // the beam
        {kIconSonde, 16, 5, 239, 207, 140, 200},       // the middle ray
        {kIconLuxMeter, 16, 4, 239, 207, 140, 200},
        {kIconSearch, 13, 13, 0, 0, 0, 0},         // the magnifier's ring centre is cut out
        {kIconSearch, 5, 13, 127, 134, 200, 255},  // the ring itself
        {kIconCatalog, 6, 10, 30, 28, 46, 255},    // the deep dot on the light card
        {kIconCatalog, 0, 0, 0, 0, 0, 0},
    };
    for (const Probe& p : probes) {
        BitmapPtr icon(DrawFallbackIcon(p.index));
        ASSERT_NE(icon, nullptr);
        Int32 r, g, b;
        icon->GetPixel(p.x, p.y, r, g, b);
        EXPECT_EQ(r, p.r) << p.index << " at " << p.x << "," << p.y;
        EXPECT_EQ(g, p.g) << p.index;
        EXPECT_EQ(b, p.b) << p.index;
        EXPECT_EQ(icon->GetAlphaPixel(p.x, p.y), p.a) << p.index;
    }
    // Edge pixels of a shape are partly covered: their alpha lies between.
    BitmapPtr magnifier(DrawFallbackIcon(kIconSearch));
    bool partial = false;
    // Row 13 passes through the ring's centre, so it crosses the ring's edge on both sides.
    for (Int32 x = 0; x < 32; ++x)
        partial |= magnifier->GetAlphaPixel(x, 13) > 0 && magnifier->GetAlphaPixel(x, 13) < 255;
    EXPECT_TRUE(partial);
}

TEST(CommandIcons, FallbackNeedsItsSurfaces) {
    // Each call arms one failure, first for the drawing surface and then for the bitmap. The third
    // drawing succeeds, which shows that both failures were used up and nothing was left broken.
    FailNextClipMapAllocations(1);
    EXPECT_EQ(DrawFallbackIcon(kIconGenerator), nullptr);
    FailNextBitmapAllocations(1);
    EXPECT_EQ(DrawFallbackIcon(kIconGenerator), nullptr);
    BitmapPtr icon(DrawFallbackIcon(kIconGenerator));
    EXPECT_NE(icon, nullptr);
}

TEST(CommandIcons, FilesWinAndBrokenFilesFallBack) {
    const auto folder = EmptyFolder("files");
    BaseBitmap red;
    // The file is 48 pixels wide and drawings are 32, so the width alone tells which source was
    // used.
    ASSERT_EQ(red.Init(48, 48), ImageResult::Ok);
    red.SetPixel(0, 0, 255, 0, 0);
    ASSERT_EQ(red.Save(Filename::FromPath(folder / "ic_catalog.png"), kImageFormatPng), ImageResult::Ok);
    std::ofstream(folder / "ic_search.png") << "not a picture";
    std::ofstream(folder / "ic_report.png") << "not a picture";
    BitmapPtr catalog(CommandIconFromFolder(folder, kIconCatalog));
    ASSERT_NE(catalog, nullptr);
    EXPECT_EQ(catalog->GetBw(), 48);
    BitmapPtr search(CommandIconFromFolder(folder, kIconSearch));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->GetBw(), 32);
    // The same broken content as for the search icon, but this index has no drawing to fall back
    // on.
    EXPECT_EQ(CommandIconFromFolder(folder, kIconReport), nullptr);
}

TEST(CommandIcons, InstalledIconFilesAllDecode) {
    // Without a recorded plugin root, the icon folder of the source tree is used.
    const ScopedPluginRoot unset({});
    const auto folder = GetIconsDirectory();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(std::filesystem::exists(folder / "ic_generator.png")) << folder;
    // A contact sheet of every icon: files on the top row, drawn fallbacks below.
    GeClipMap sheet;
    // Fourteen columns of 72 pixels, each holding a 64 pixel icon with a margin of 4. The column
    // for index 13 draws from x 940 up to 1004 on a sheet 1008 wide; the second row starts at y 80
    // and ends at 144 of 152.
    ASSERT_EQ(sheet.Init(14 * 72, 2 * 72 + 8), ImageResult::Ok);
    sheet.BeginDraw();
    sheet.SetColor(56, 56, 62);
    sheet.FillRect(0, 0, sheet.GetBw() - 1, sheet.GetBh() - 1);
    for (Int32 index = 0; index < kCommandIconCount; ++index) {
        // An index without a name has no file to load.
        if (CommandIconName(index).empty()) continue;
        const auto path = folder / (CommandIconName(index) + ".png");
        BaseBitmap file;
        ASSERT_EQ(file.Init(Filename::FromPath(path)), ImageResult::Ok) << path;
        EXPECT_TRUE(file.HasAlphaChannel()) << path;
        sheet.Blit(file, index * 72 + 4, 4, 64, 64);
        if (BitmapPtr drawn{DrawFallbackIcon(index)}) sheet.Blit(*drawn, index * 72 + 4, 80, 64, 64);
    }
    sheet.EndDraw();
    EXPECT_EQ(
        sheet.GetBitmap().Save(Filename::FromPath(OutputFolder() / "command_icons.png"), kImageFormatPng),
        ImageResult::Ok);
    for (bool dark : {true, false}) {
        for (Int32 size : kAppIconSizes) {
            BaseBitmap app;
            ASSERT_EQ(app.Init(Filename::FromPath(folder / AppIconFileName(dark, size))), ImageResult::Ok);
            EXPECT_EQ(app.GetBw(), size);
        }
    }
}

TEST(AppIcons, NearestSizeAndFileNames) {
    // A size midway between two goes to the smaller: 20 is 4 away from both 16 and 24 and gives
    // 16. Sizes beyond either end take the nearest one there is, so 0 gives 16 and 100 gives 64.
    const std::pair<Int32, Int32> cases[] = {{20, 16}, {28, 24}, {40, 32}, {100, 64},
                                             {0, 16},  {56, 48}, {32, 32}};
    for (const auto& [asked, chosen] : cases) EXPECT_EQ(NearestAppIconSize(asked), chosen) << asked;
    EXPECT_EQ(AppIconFileName(true, 24), "halyx-icone-sombre-24.png");
    EXPECT_EQ(AppIconFileName(false, 64), "halyx-icone-clair-64.png");
}

TEST(AppIcons, EachSlotIsTriedOnce) {
    const auto folder = EmptyFolder("app");
    BaseBitmap icon;
    ASSERT_EQ(icon.Init(24, 24), ImageResult::Ok);
    ASSERT_EQ(icon.Save(Filename::FromPath(folder / AppIconFileName(true, 24)), kImageFormatPng),
              ImageResult::Ok);
    int folder_asked = 0;
    // The folder is passed as a function so that the count shows when the cache really goes to
    // disk.
    AppIconCache cache([&] {
        ++folder_asked;
        return folder;
    });
    const BaseBitmap* first = cache.Get(true, 28);
    ASSERT_NE(first, nullptr);
    std::filesystem::remove(folder / AppIconFileName(true, 24));
    // Both 28 and 22 lead to size 24 and so share a slot. The same pointer comes back though the
    // file is gone, so it was not read again.
    EXPECT_EQ(cache.Get(true, 22), first);
    EXPECT_EQ(folder_asked, 1);
    // A missing file leaves its slot empty, and a file added later is not seen.
    EXPECT_EQ(cache.Get(false, 24), nullptr);
    ASSERT_EQ(icon.Save(Filename::FromPath(folder / AppIconFileName(false, 24)), kImageFormatPng),
              ImageResult::Ok);
    EXPECT_EQ(cache.Get(false, 24), nullptr);
    // One request for the dark slot and one for the light slot; the failed light load counts as
    // tried.
    EXPECT_EQ(folder_asked, 2);
    // The process-wide cache reads the installed files.
    EXPECT_NE(GetAppIcon(true, 32), nullptr);
    EXPECT_EQ(GetAppIcon(true, 32), GetAppIcon(true, 33));
}

}  // namespace
}  // namespace cinema
