/*
 * Builds test cards from settings and checks three things: the state that comes out, the pixels
 * filled from it and the counters of the shared text and picture caches. A TestCardBuildInput goes
 * through BuildTestCardState into a TestCardState, which FillCard renders into an image that Pixel
 * and Differences inspect. TextRasterCache and PictureCache are reached through functions and
 * outlive a single build, so a test that counts hits, misses or entries clears the cache first.
 * Path lookup, size limits, concurrent building and the eviction order of LruByteCache are checked
 * here as well.
 */
#include "image/test_card_build.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

#include "image/image_codec.h"
#include "util/atomic_file.h"
#include "image_test_support.h"

namespace common_ketra {
namespace {

using testing::DejaVuFont;

// Only the font is set; the rest stays at the struct's defaults, which the expectations below
// depend on: a 1920 x 1080 card with the name "Projector 01" and no picture files.
TestCardBuildInput DefaultInput() {
    TestCardBuildInput in;
    in.font = DejaVuFont();
    return in;
}

// Renders the part of the card inside the window into a three-channel, sRGB-encoded image. An
// omitted window shows the whole card, so at 1920 x 1080 picture pixels and card pixels coincide.
RgbaImage FillCard(const TestCardState& state, int width, int height, CardRect window = {}) {
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.channels = 3;
    // FillTestCardRows writes through a bare pointer, so the buffer must have its full size before
    // the call. The cast makes the product run in size_t instead of int.
    image.pixels.assign(static_cast<std::size_t>(width) * height * 3, 0);
    TestCardRegion region;
    region.width = width;
    region.height = height;
    region.sRGB = 1;
    region.u0 = window.u0;
    region.v0 = window.v0;
    region.u1 = window.u1;
    region.v1 = window.v1;
    FillTestCardRows(state, region, 0, height, image.pixels.data());
    return image;
}

// The offset assumes three channels; a four-channel image such as the one in WritePicture would be
// read at the wrong place. x and y are not range checked.
std::array<int, 3> Pixel(const RgbaImage& im, int x, int y) {
    const std::uint8_t* p = &im.pixels[(static_cast<std::size_t>(y) * im.width + x) * 3];
    return {p[0], p[1], p[2]};
}

struct Box {
    // The box starts inside out, so the first pixel added sets all four edges through min and max.
    // Edges are inclusive. If nothing is added, count stays 0 and right stays below left.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int count = 0;
};

// The loops take their size from a, so b must be at least as large. A single difference at (5, 7)
// gives left = right = 5, top = bottom = 7 and count 1.
Box Differences(const RgbaImage& a, const RgbaImage& b) {
    Box box;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (Pixel(a, x, y) != Pixel(b, x, y)) {
                ++box.count;
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

TEST(TestCardBuild, DefaultCardPictureAndProbes) {
    TextRasterCache().Clear();
    TestCardState state;
    const TestCardBuildNotes notes = BuildTestCardState(state, DefaultInput());
    EXPECT_TRUE(notes.limits.empty());
    ASSERT_EQ(state.textLayers.size(), 8u);
    ASSERT_EQ(state.pictureLayers.size(), 3u);
    EXPECT_EQ(state.pictureLayerIndex, 5);
    // The eight text layers are fixed slots, present even when inactive. The defaults switch on
    // slot 1 (the name), slot 3 (the resolution) and slot 4 (the ratio).
    for (int i = 0; i < 8; ++i) EXPECT_EQ(state.textLayers[i].active, i == 1 || i == 3 || i == 4) << i;
    for (const auto& p : state.pictureLayers) EXPECT_FALSE(p.active);

    const RgbaImage card = FillCard(state, 1920, 1080);
    ASSERT_TRUE(WriteFileAtomically(testing::TestOutputFile("test_card_default.png"), EncodePng(card)));

    EXPECT_EQ(Pixel(card, 0, 0), (std::array<int, 3>{255, 0, 255}));  // border
    EXPECT_EQ(Pixel(card, 1919, 700), (std::array<int, 3>{255, 0, 255}));
    // The sRGB curve gives 1.055 * 0.25^(1/2.4) - 0.055 = 0.537, and 0.537 * 255 rounds to 137.
    EXPECT_EQ(Pixel(card, 110, 300), (std::array<int, 3>{137, 137, 137}));  // field 0.25, sRGB encoded
    EXPECT_EQ(Pixel(card, 60, 300), (std::array<int, 3>{255, 255, 255}));   // grid column at 60.5
    EXPECT_EQ(Pixel(card, 960, 300), (std::array<int, 3>{255, 0, 255}));    // centre cross at 960.5

    // The name sits in the middle, the resolution bottom left, the ratio bottom right.
    const auto without = [&](auto change) {
        // Builds the card again with one setting changed and compares it with the full card, so
        // the returned box encloses just the pixels which that element altered.
        TestCardBuildInput in = DefaultInput();
        change(in.params);
        TestCardState other;
        BuildTestCardState(other, in);
        return Differences(card, FillCard(other, 1920, 1080));
    };
    const Box name = without([](TestCardParams& p) { p.showName = false; });
    EXPECT_GT(name.count, 20000);
    EXPECT_GT(name.left, 20);
    EXPECT_LT(name.right, 1900);
    EXPECT_NEAR((name.left + name.right) / 2.0, 960, 30);
    EXPECT_NEAR((name.top + name.bottom) / 2.0, 540, 60);
    const Box resolution = without([](TestCardParams& p) { p.showResolution = false; });
    EXPECT_GT(resolution.count, 500);
    EXPECT_LT(resolution.right, 960);
    EXPECT_GT(resolution.top, 900);
    const Box ratio = without([](TestCardParams& p) { p.showRatio = false; });
    EXPECT_GT(ratio.count, 200);
    EXPECT_GT(ratio.left, 1500);
    EXPECT_GT(ratio.top, 900);

    // The gobo-style window leaves 50 black columns on each side of a 300-pixel picture.
    const RgbaImage gobo = FillCard(state, 300, 169, {-0.25, 0, 1.25, 1});
    // The window spans 1.5 card widths over 300 columns, or 0.005 per column. The centre of column
    // 49 lies at -0.25 + 49.5 * 0.005 = -0.0025, still off the card and black; column 50 lies at
    // 0.0025, on the border. The right side mirrors this at columns 249 and 250.
    for (int y : {0, 84, 168}) {
        for (int x = 0; x < 50; ++x) EXPECT_EQ(Pixel(gobo, x, y), (std::array<int, 3>{0, 0, 0}));
        for (int x = 250; x < 300; ++x) EXPECT_EQ(Pixel(gobo, x, y), (std::array<int, 3>{0, 0, 0}));
        EXPECT_NE(Pixel(gobo, 50, y), (std::array<int, 3>{0, 0, 0}));
    }
}

// Cards built side by side (the lights of a stack) make each text once and share it, as cards built one
// after another do.
TEST(TestCardBuild, CardsBuiltAtOnceShareOneRasterPerText) {
    LruByteCache<TextCoverage>& cache = TextRasterCache();
    cache.Clear();
    const TestCardBuildInput in = DefaultInput();
    constexpr int kCards = 8;
    // The vector has its final size before a thread starts, so it never reallocates under them,
    // and each thread writes only its own element. The input is shared but only read.
    std::vector<TestCardState> states(kCards);
    std::vector<std::thread> builders;
    // k is captured by value because the loop variable moves on while the thread is still running.
    for (int k = 0; k < kCards; ++k) builders.emplace_back([&, k] { BuildTestCardState(states[k], in); });
    for (std::thread& t : builders) t.join();
    // Eight cards with three active texts each ask for 24 rasters; three entries mean that equal
    // keys ended up as one entry.
    EXPECT_EQ(cache.Stats().entries, 3u);
    for (std::size_t layer = 0; layer < states[0].textLayers.size(); ++layer) {
        ASSERT_EQ(states[0].textLayers[layer].active, layer == 1 || layer == 3 || layer == 4);
        // This compares pointers, not contents: the cards must hold the very same buffer. Inactive
        // layers take part too.
        for (const TestCardState& s : states)
            EXPECT_EQ(s.textLayers[layer].coverage, states[0].textLayers[layer].coverage) << layer;
    }
    ASSERT_NE(states[0].textLayers[1].coverage, nullptr);
    TestCardState alone;
    // The states keep their buffers alive through shared pointers, so clearing the cache only
    // forces the next build to rasterise again. The last check therefore compares the bytes of two
    // separately made rasters.
    cache.Clear();
    BuildTestCardState(alone, in);
    EXPECT_EQ(alone.textLayers[1].coverage->coverage, states[3].textLayers[1].coverage->coverage);
}

TEST(TestCardBuild, TextCacheHitsAndMisses) {
    LruByteCache<TextCoverage>& cache = TextRasterCache();
    cache.Clear();
    TestCardBuildInput in = DefaultInput();
    TestCardState a, b;
    BuildTestCardState(a, in);
    // One miss for each active text: name, resolution and ratio. Inactive lines do not reach the
    // cache.
    EXPECT_EQ(cache.Stats().misses, 3u);
    EXPECT_EQ(cache.Stats().hits, 0u);
    EXPECT_EQ(cache.Stats().entries, 3u);
    BuildTestCardState(b, in);
    EXPECT_EQ(cache.Stats().hits, 3u);
    EXPECT_EQ(cache.Stats().misses, 3u);
    EXPECT_EQ(a.textLayers[1].coverage, b.textLayers[1].coverage);  // one shared raster

    // Colours and opacities are not in the key ...
    in.params.textOpacity = 0.5;
    in.params.textColour = {1, 0, 0};
    in.params.nameOpacity = 0.8;
    BuildTestCardState(b, in);
    EXPECT_EQ(cache.Stats().misses, 3u);
    // The automatic text alpha 0.65 is multiplied by the overall opacity 0.5 and the name's own
    // 0.8, giving 0.26. This happens outside the raster, which is why the buffer can still be
    // shared.
    EXPECT_DOUBLE_EQ(b.textLayers[1].textAlpha, 0.65 * 0.5 * 0.8);
    EXPECT_EQ(b.textLayers[1].coverage, a.textLayers[1].coverage);
    // ... but size, placement and halo are.
    in.params.resolutionSize = 0.06;
    BuildTestCardState(b, in);
    // Only the resolution line changed its size, so one text misses and the other two are found
    // again. Moving the name below costs one more miss in the same way.
    EXPECT_EQ(cache.Stats().misses, 4u);
    in.params.nameX = 0.4;
    BuildTestCardState(b, in);
    EXPECT_EQ(cache.Stats().misses, 5u);
    // A 3840 x 2160 card rasterises its texts anew.
    TestCardBuildInput big = DefaultInput();
    // The card size is part of the key, so all three texts miss and the count goes from 5 to 8.
    // The entries of the smaller card stay, which makes eight entries too.
    big.params.width = 3840;
    big.params.height = 2160;
    BuildTestCardState(b, big);
    EXPECT_EQ(cache.Stats().misses, 8u);
    EXPECT_EQ(cache.Stats().entries, 8u);
    const std::size_t bytes = cache.Stats().bytes;
    EXPECT_GT(bytes, 0u);
    EXPECT_LE(bytes, kTextRasterCacheLimit);

    // The name is not empty, so the style from the lambda is used. The key lists text, card width,
    // card height, size (0.05 by default), alignX, alignY, haloPixels, inkHeight and haloScale,
    // with numbers in short form. A setting that alters the raster but not this string would make
    // the cache return the wrong text.
    EXPECT_EQ(TextRasterKey(in.params.name.empty() ? TextStyle() : [] {
        TextStyle s;
        s.text = "Projector 01";
        s.inkHeight = 0.7;
        s.haloScale = 0.03;
        s.alignX = 0.5;
        s.alignY = 0.5;
        s.haloPixels = 2;
        return s;
    }(), 1920, 1080), "Projector 01|1920|1080|0.05|0.5|0.5|2|0.7|0.03");
}

// The eight slots still exist but stay inactive. The text key does not name the font, so an empty
// raster cached here would later be handed to a build that has one.
TEST(TestCardBuild, WithoutFontNoTextIsDrawnOrCached) {
    TextRasterCache().Clear();
    TestCardBuildInput in = DefaultInput();
    in.font = {};
    TestCardState state;
    BuildTestCardState(state, in);
    ASSERT_EQ(state.textLayers.size(), 8u);
    for (const auto& t : state.textLayers) EXPECT_FALSE(t.active);
    EXPECT_EQ(TextRasterCache().Stats().entries, 0u);
}

// Writes an opaque picture of one colour and returns its path, so callers can compare it with the
// resolved one. The check is an EXPECT because ASSERT macros return without a value and do not
// compile in a function that returns one.
std::filesystem::path WritePicture(const std::filesystem::path& path, int w, int h) {
    RgbaImage im;
    im.width = w;
    im.height = h;
    im.channels = 4;
    for (int i = 0; i < w * h; ++i) im.pixels.insert(im.pixels.end(), {200, 40, 40, 255});
    EXPECT_TRUE(WriteFileAtomically(path, EncodePng(im)));
    return path;
}

TEST(TestCardBuild, PicturesAreFoundCachedAndReloadedWhenTouched) {
    LruByteCache<TestCardPicture>& cache = PictureCache();
    cache.Clear();
    const testing::ScratchFolder scratch;
    const auto& doc = scratch.path();
    std::filesystem::create_directories(doc / "tex");
    const auto logo = WritePicture(doc / "tex" / "logo.png", 1000, 100);

    TestCardBuildInput in = DefaultInput();
    // The folders of the Windows path do not exist, so only the file name counts and logo.png is
    // found in the document's tex folder. The empty and the missing name fail before the cache is
    // asked, which is why a single miss is counted below.
    in.overlayFiles = {"C:\\Users\\someone\\pictures\\logo.png", "", "missing.png"};
    in.documentFolder = doc;
    TestCardState state;
    BuildTestCardState(state, in);
    ASSERT_TRUE(state.pictureLayers[0].active);
    EXPECT_FALSE(state.pictureLayers[1].active);
    EXPECT_FALSE(state.pictureLayers[2].active);
    ASSERT_TRUE(state.pictureLayers[0].picture);
    EXPECT_EQ(state.pictureLayers[0].picture->width, 250);  // 1000 reduced by 4 for a target of 231
    EXPECT_EQ(cache.Stats().misses, 1u);
    // An entry is charged for its key as well as its pixels: 1000 x 100 reduced by 4 is 250 x 25,
    // at four bytes a pixel 25000 bytes, plus the length of the key.
    EXPECT_EQ(cache.Stats().bytes, PictureKey(logo.string(), 231, FileLocalTime(logo)).size() + 250 * 25 * 4);

    BuildTestCardState(state, in);
    EXPECT_EQ(cache.Stats().hits, 1u);
    EXPECT_EQ(cache.Stats().misses, 1u);

    // The key holds the modification time in whole seconds, so the step has to be at least a
    // second to be noticed for certain.
    std::filesystem::last_write_time(logo, std::filesystem::last_write_time(logo) + std::chrono::seconds(10));
    BuildTestCardState(state, in);
    EXPECT_EQ(cache.Stats().misses, 2u);
    EXPECT_EQ(cache.Stats().entries, 2u);  // the old entry stays until evicted

    // A picture with size 0 is never looked up.
    in.params.overlays[0].size = 0;
    BuildTestCardState(state, in);
    EXPECT_EQ(cache.Stats().misses, 2u);
    EXPECT_EQ(cache.Stats().hits, 1u);

    // The picture shows on the card, top left.
    in.params.overlays[0].size = 0.12;
    BuildTestCardState(state, in);
    // The layer is 0.12 * 1920 = 230.4 wide and 23.04 high, so a point 100 to the right and 20
    // down is still inside. The picture is opaque, hence its own colour comes back without any of
    // the field behind it.
    const Rgb c = EvaluateTestCard(state, state.layout, state.pictureLayers[0].left + 100,
                                   state.pictureLayers[0].top + 20, 0.75);
    EXPECT_NEAR(c.r, 200 / 255.0, 1e-9);
    EXPECT_NEAR(c.g, 40 / 255.0, 1e-9);
}

TEST(TestCardBuild, BrokenPictureIsCachedEmpty) {
    LruByteCache<TestCardPicture>& cache = PictureCache();
    cache.Clear();
    const testing::ScratchFolder scratch;
    const auto& doc = scratch.path();
    { std::ofstream(doc / "broken.png") << "not a picture"; }
    TestCardBuildInput in = DefaultInput();
    in.overlayFiles = {"broken.png", "", ""};
    in.documentFolder = doc;
    TestCardState state;
    BuildTestCardState(state, in);
    EXPECT_FALSE(state.pictureLayers[0].active);
    // A failed decode is stored as an empty entry. The second build then gets a hit and does not
    // try the file again, until a new modification time changes the key.
    EXPECT_EQ(cache.Stats().entries, 1u);
    BuildTestCardState(state, in);
    EXPECT_EQ(cache.Stats().hits, 1u);
    EXPECT_EQ(cache.Stats().misses, 1u);
}

TEST(TestCardBuild, PicturePathLookupOrder) {
    const testing::ScratchFolder scratch;
    const auto& doc = scratch.path();
    std::filesystem::create_directories(doc / "tex");
    std::filesystem::create_directories(doc / "sub");
    const auto inSub = WritePicture(doc / "sub" / "a.png", 2, 2);
    const auto inTex = WritePicture(doc / "tex" / "a.png", 2, 2);
    const auto texOnly = WritePicture(doc / "tex" / "b.png", 2, 2);
    EXPECT_EQ(ResolveCardPicturePath(inSub.string(), {}), inSub);  // an existing name is used as it is
    // A relative name with a folder is tried below the document folder first. If that fails, as in
    // the next lines, only the file name is kept and looked for in tex.
    EXPECT_EQ(ResolveCardPicturePath("sub/a.png", doc), doc / "sub" / "a.png");
    EXPECT_EQ(ResolveCardPicturePath("/elsewhere/b.png", doc), doc / "tex" / "b.png");
    // There is no a.png directly in the document folder, so the one in tex is taken. The copy in
    // sub is not found, because subfolders are not searched.
    EXPECT_EQ(ResolveCardPicturePath("a.png", doc), doc / "tex" / "a.png");
    EXPECT_EQ(ResolveCardPicturePath("D:\\show\\b.png", doc), doc / "tex" / "b.png");
    EXPECT_TRUE(ResolveCardPicturePath("a.png", {}).empty());
    EXPECT_TRUE(ResolveCardPicturePath("", doc).empty());
    EXPECT_TRUE(ResolveCardPicturePath("tex", doc).empty());  // a folder is not a picture
    // The parts are path, target width and local time, and the time fields are not padded with
    // zeros.
    EXPECT_EQ(PictureKey("/p/a.png", 231, {2026, 9, 17, 8, 5, 0}), "/p/a.png|231|2026-9-17-8-5-0");
    // A file that cannot be read gives six zeros instead of an exception.
    EXPECT_EQ(FileLocalTime("/no/such/file"), (std::array<int, 6>{0, 0, 0, 0, 0, 0}));
}

TEST(TestCardBuild, LimitsAreKeptAndReported) {
    TextRasterCache().Clear();
    PictureCache().Clear();
    TestCardBuildInput in = DefaultInput();
    in.params.width = 100000;
    // With the three texts off, the size is the one limit left to report.
    in.params.showName = in.params.showResolution = in.params.showRatio = false;
    TestCardState state;
    TestCardBuildNotes notes = BuildTestCardState(state, in);
    ASSERT_EQ(notes.limits.size(), 1u);
    EXPECT_EQ(notes.limits[0],
              "Test card size 100000 x 1080 is above 32768 pixels per side; drawn at 32768 x 1080");
    // Each side is clamped on its own: the height stays 1080, so the proportions of the card
    // change.
    EXPECT_EQ(state.layout.width, 32768);

    // A picture whose file claims too many pixels is left out once and cached as empty.
    const testing::ScratchFolder scratch;
    const auto& doc = scratch.path();
    const std::uint8_t px[4] = {1, 2, 3, 4};
    // The file holds one pixel but claims 16000 x 9000, which is 144 million, so the limit has to
    // act on the claimed size.
    const std::vector<std::uint8_t> png = testing::PngClaimingSize(EncodePng(px, 1, 1, 4), 16000, 9000);
    ASSERT_TRUE(WriteFileAtomically(doc / "huge.png", png));
    in = DefaultInput();
    in.overlayFiles = {(doc / "huge.png").string(), "", ""};
    notes = BuildTestCardState(state, in);
    ASSERT_EQ(notes.limits.size(), 1u);
    EXPECT_NE(notes.limits[0].find("left out"), std::string::npos);
    EXPECT_FALSE(state.pictureLayers[0].active);
    // The second build finds the empty entry in the cache and does not decode, so the note is not
    // repeated.
    EXPECT_TRUE(BuildTestCardState(state, in).limits.empty());
}

TEST(TestCardBuild, ConcurrentBuildsAndFillsAgree) {
    TextRasterCache().Clear();
    // Variants 0, 1 and 2 have different names, while 0 and 2 ask for the same block text. The
    // threads thus mix shared and separate cache keys.
    const auto variant = [](int i) {
        TestCardBuildInput in = DefaultInput();
        in.params.name = "Projector " + std::to_string(i % 3);
        in.params.textBlocks[0].text = "Block " + std::to_string(i % 2);
        return in;
    };
    std::vector<RgbaImage> reference;
    for (int v = 0; v < 3; ++v) {
        TestCardState s;
        BuildTestCardState(s, variant(v));
        reference.push_back(FillCard(s, 192, 108));
    }
    // The references were built one after another; clearing now makes the threads start with an
    // empty cache and compete to fill it.
    TextRasterCache().Clear();
    std::vector<std::thread> threads;
    // Each thread counts in its own int, so no lock is needed, and the counts are read only after
    // the joins.
    std::vector<int> mismatches(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < 6; ++k) {
                // The offset t makes neighbouring threads start with different cards: thread 0
                // builds 0, 1, 2 and so on, thread 1 builds 1, 2, 0.
                const int v = (t + k) % 3;
                TestCardState s;
                BuildTestCardState(s, variant(v));
                if (FillCard(s, 192, 108).pixels != reference[v].pixels) ++mismatches[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int m : mismatches) EXPECT_EQ(m, 0);

    // Render threads fill disjoint rows of one picture from one state.
    TestCardState shared;
    BuildTestCardState(shared, variant(1));
    RgbaImage image;
    image.width = 192;
    image.height = 108;
    image.channels = 3;
    image.pixels.assign(192 * 108 * 3, 0);
    TestCardRegion region;
    region.width = 192;
    region.height = 108;
    region.sRGB = 1;
    // The joined thread objects are still in the vector, and joining them a second time would
    // throw.
    threads.clear();
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t] { FillTestCardRows(shared, region, t * 27, t * 27 + 27, image.pixels.data()); });
    // Four bands of 27 rows cover the 108 rows exactly. The end row is exclusive, so no two
    // threads write the same byte.
    for (auto& th : threads) th.join();
    EXPECT_EQ(image.pixels, reference[1].pixels);
}

TEST(ByteCache, EvictsLeastRecentlyUsedAndKeepsTheNewest) {
    LruByteCache<int> cache(100);
    cache.Insert("a", std::make_shared<int>(1), 40);
    cache.Insert("b", std::make_shared<int>(2), 40);
    EXPECT_TRUE(cache.Find("a"));  // a is now the most recent
    // 40 + 40 + 40 = 120 exceeds the limit of 100, so the least recently used entry goes. That is
    // b, because the Find above renewed a.
    cache.Insert("c", std::make_shared<int>(3), 40);
    EXPECT_FALSE(cache.Find("b"));
    EXPECT_TRUE(cache.Find("a"));
    EXPECT_TRUE(cache.Find("c"));
    EXPECT_EQ(cache.Stats().bytes, 80u);
    // An entry larger than the limit stays while it is the only one.
    cache.Insert("huge", std::make_shared<int>(4), 500);
    EXPECT_EQ(cache.Stats().entries, 1u);
    EXPECT_EQ(*cache.Find("huge"), 4);
    // A value handed out lives on after eviction.
    std::shared_ptr<const int> held = cache.Find("huge");
    // 500 + 10 is over the limit and huge is now the older entry, so it goes. The cache gives out
    // shared pointers, so held still owns the value.
    cache.Insert("d", std::make_shared<int>(5), 10);
    EXPECT_FALSE(cache.Find("huge"));
    EXPECT_EQ(*held, 4);
    // The same key replaces its entry.
    cache.Insert("d", std::make_shared<int>(6), 20);
    EXPECT_EQ(cache.Stats().entries, 1u);
    // The 10 bytes of the replaced entry are taken off before the new 20 are counted; otherwise
    // the total would drift to 30.
    EXPECT_EQ(cache.Stats().bytes, 20u);
    EXPECT_EQ(*cache.Find("d"), 6);
}

}  // namespace
}  // namespace common_ketra
