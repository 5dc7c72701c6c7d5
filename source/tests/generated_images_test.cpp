// The bitmaps the viewport drawing paints itself, and the test card's model text.
#include "projector/assembly/generated_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "preferences.h"
#include "projector/object/projector_generator.h"
#include "halyx_build_paths.h"

namespace cinema {
namespace {

// The shared ramps and tile start and end every test fresh.
class GeneratedImagesTest : public ::testing::Test {
protected:
    // Change counts and refused allocations are checked below, so no ramp or tile may be left over
    // from an earlier test.
    void SetUp() override { ResetSharedGeneratedImages(); }
    void TearDown() override {
        // A test that stops early can leave a refusal armed; it is cleared here so that it can't
        // hit the next test's bitmap.
        FailNextBitmapAllocations(0);
        ResetSharedGeneratedImages();
    }

    static std::filesystem::path OutputFolder() {
        const std::filesystem::path out = std::filesystem::path(HALYX_TEST_OUTPUT_DIR) / "generated_images";
        // An existing folder is no error here, so repeated runs write into the same one.
        std::filesystem::create_directories(out);
        return out;
    }
};

TEST_F(GeneratedImagesTest, IntensitiesPickTheirRampSlot) {
    struct Case {
        Float intensity;
        Int32 slot;
    };
    // The slot is the intensity in hundredths, rounded to the nearest: 0.004 is 0.4 and goes to 0,
    // 0.006 is 0.6 and goes to 1, 0.999 is 99.9 and goes to 100. Values outside 0 to 1 go to the
    // nearer end, and NaN, which has no nearer end, goes to slot 0.
    const Case cases[] = {{0.004, 0},
                          {0.006, 1},
                          {0.5, 50},
                          {0.999, 100},
                          {1.5, 100},
                          {-2.0, 0},
                          {std::numeric_limits<Float>::quiet_NaN(), 0},
                          {std::numeric_limits<Float>::infinity(), 100}};
    for (const Case& c : cases) EXPECT_EQ(BeamFadeRampSlot(c.intensity), c.slot) << c.intensity;
}

TEST_F(GeneratedImagesTest, ARampIsPaintedOnceAndRepaintedInPlaceForANewGradient) {
    const BaseBitmap* ramp = BeamFadeRamp(nullptr, 0.5);
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp->GetBw(), 4);
    EXPECT_EQ(ramp->GetBh(), kBeamFadeRampRows);
    EXPECT_TRUE(ramp->HasAlphaChannel());
    // The pixels are the library ramp of the preference gradient's rows.
    std::vector<Float> rows(kBeamFadeRampRows);
    ASSERT_TRUE(SampleBeamFadeRows(nullptr, rows.data(), kBeamFadeRampRows));
    const common_ketra::RgbaImage expected = common_ketra::BuildBeamFadeRampImage(rows, 0.5);
    // Column 3 of row y, four bytes a pixel with alpha last: for row 100 that is byte (100 x 4 +
    // 3) x 4 + 3 = 1615.
    for (const Int32 y : {0, 100, 255}) {
        EXPECT_EQ(ramp->GetAlphaPixel(3, y), expected.pixels[(static_cast<std::size_t>(y) * 4 + 3) * 4 + 3])
            << y;
        Int32 r = 0, g = 0, b = 0;
        ramp->GetPixel(0, y, r, g, b);
        // A channel holds at most 255, so this sum is reached only when all three are full: the
        // ramp is white and its fade lies in the alpha.
        EXPECT_EQ(r + g + b, 3 * 255);
    }
    // The change count shows a repaint that the pointer can't, since a repaint keeps the bitmap.
    const UInt32 painted = ramp->GetChangeCount();
    // 0.504 rounds into the same slot: the same bitmap, not repainted.
    EXPECT_EQ(BeamFadeRamp(nullptr, 0.504), ramp);
    EXPECT_EQ(ramp->GetChangeCount(), painted);
    EXPECT_NE(BeamFadeRamp(nullptr, 0.51), ramp);

    // A new revision makes the painted ramps stale without touching them. The next request
    // repaints into the same bitmap, so pointers already handed out stay good, and the count rises
    // by one. The request after that finds the ramp up to date and leaves it alone.
    ProjectorPreferences::BumpGradientRevision();
    EXPECT_EQ(BeamFadeRamp(nullptr, 0.5), ramp);
    EXPECT_EQ(ramp->GetChangeCount(), painted + 1);
    EXPECT_EQ(BeamFadeRamp(nullptr, 0.5), ramp);
    EXPECT_EQ(ramp->GetChangeCount(), painted + 1);
}

TEST_F(GeneratedImagesTest, AFailedRampBitmapDisablesTheRampsButKeepsPaintedOnes) {
    // Painted before the refusal, to show what happens to a ramp that already exists.
    const BaseBitmap* painted = BeamFadeRamp(nullptr, 1.0);
    ASSERT_NE(painted, nullptr);
    // Just one allocation is refused. The request for 0.3 would get its bitmap if it tried, so its
    // null shows that the failure is remembered for every slot not yet painted.
    FailNextBitmapAllocations(1);
    EXPECT_EQ(BeamFadeRamp(nullptr, 0.2), nullptr);
    EXPECT_EQ(BeamFadeRamp(nullptr, 0.3), nullptr);  // not tried again
    EXPECT_EQ(BeamFadeRamp(nullptr, 1.0), painted);
    // A stale ramp is not repainted either.
    ProjectorPreferences::BumpGradientRevision();
    EXPECT_EQ(BeamFadeRamp(nullptr, 1.0), nullptr);
}

TEST_F(GeneratedImagesTest, TheFillTileIsMadeOnce) {
    const BaseBitmap* tile = ScreenFillTile();
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->GetBw(), 4);
    EXPECT_EQ(tile->GetBh(), 4);
    for (Int32 y = 0; y < 4; ++y) {
        for (Int32 x = 0; x < 4; ++x) {
            Int32 r = 0, g = 0, b = 0;
            tile->GetPixel(x, y, r, g, b);
            EXPECT_EQ(r + g + b, 3 * 255);
            EXPECT_EQ(tile->GetAlphaPixel(x, y), 77);
        }
    }
    EXPECT_EQ(ScreenFillTile(), tile);

    // The tile is made only once, so it has to be forgotten before a refused allocation can be
    // seen at all.
    ResetSharedGeneratedImages();
    FailNextBitmapAllocations(1);
    EXPECT_EQ(ScreenFillTile(), nullptr);
    EXPECT_EQ(ScreenFillTile(), nullptr);  // never tried again
}

// Drawing and the engine functions may ask from several threads: each slot is painted once, by one of them.
TEST_F(GeneratedImagesTest, ThreadsShareOneRampPerSlotAndOneTile) {
    constexpr int kThreads = 6;
    // Every place is made before the threads start, and each thread writes only to its own row and
    // tile entry, so the vectors need no lock.
    std::vector<std::vector<const BaseBitmap*>> ramps(kThreads,
                                                      std::vector<const BaseBitmap*>(kBeamFadeRampSlots));
    std::vector<const BaseBitmap*> tiles(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, because the loop changes t while the threads
        // run.
        threads.emplace_back([&, t] {
            tiles[t] = ScreenFillTile();
            for (Int32 i = 0; i < kBeamFadeRampSlots; ++i) {
                // Each thread starts 17 slots further on, thread 1 at 17 and thread 5 at 85, so
                // that they paint different slots at the same time and later meet on ones already
                // painted.
                const Int32 slot = (i + t * 17) % kBeamFadeRampSlots;
                // Slot / 100.0 has to come back to the same slot, which works because the
                // intensity is rounded and not cut: 0.29 x 100 is slightly below 29 in floating
                // point.
                ramps[t][slot] = BeamFadeRamp(nullptr, slot / 100.0);
            }
        });
    }
    // Joined before the first assertion: a fatal one returns from the test, and destroying a
    // running std::thread ends the program.
    for (std::thread& thread : threads) thread.join();
    std::set<const BaseBitmap*> distinct;
    for (Int32 slot = 0; slot < kBeamFadeRampSlots; ++slot) {
        ASSERT_NE(ramps[0][slot], nullptr);
        for (int t = 1; t < kThreads; ++t) EXPECT_EQ(ramps[t][slot], ramps[0][slot]) << slot;
        // A count of 1 after six threads asked means one painting for the slot, and no second one
        // over it.
        EXPECT_EQ(ramps[0][slot]->GetChangeCount(), 1u) << slot;
        distinct.insert(ramps[0][slot]);
    }
    // No two slots share a bitmap, or the set would be smaller than the number of slots.
    EXPECT_EQ(distinct.size(), std::size_t(kBeamFadeRampSlots));
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(tiles[t], tiles[0]);
}

TEST_F(GeneratedImagesTest, TheSolidTileIsTheGeneratorsOwn) {
    ProjectorGenerator generator;
    const BaseBitmap* tile = generator.IcSolidTile();
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->GetBw(), 8);
    EXPECT_EQ(tile->GetBh(), 8);
    Int32 r = 0, g = 0, b = 0;
    tile->GetPixel(7, 7, r, g, b);
    EXPECT_EQ(Vector(r, g, b), Vector(38, 39, 47));
    EXPECT_EQ(tile->GetAlphaPixel(0, 0), 255);
    EXPECT_EQ(generator.IcSolidTile(), tile);
    // A second generator holds no tile yet, so its first request has to allocate and meets the
    // refusal.
    ProjectorGenerator other;
    FailNextClipMapAllocations(1);
    EXPECT_EQ(other.IcSolidTile(), nullptr);
    // Unlike the shared fill tile, a refused solid tile is tried again at the next request.
    EXPECT_NE(other.IcSolidTile(), nullptr);
}

TEST_F(GeneratedImagesTest, NameBandsHavePowerOfTwoSidesAndFillFactors) {
    struct Case {
        Int32 width, height;
        Int32 bitmap_width, bitmap_height;
        Float fill_u, fill_v;
    };
    // Each side grows to the next power of two, and the fill factor is the part the band takes:
    // 300 of 512 is 0.5859375 and 40 of 64 is 0.625. A side that is a power of two already, such
    // as 8 or 4096, stays. 6000 passes the largest side, so the bitmap stops at 4096 and the
    // factor at 1.0.
    const Case cases[] = {{300, 40, 512, 64, 0.5859375, 0.625},
                          {8, 6, 8, 8, 1.0, 0.75},
                          {4096, 9, 4096, 16, 1.0, 0.5625},
                          {6000, 40, 4096, 64, 1.0, 0.625}};
    for (const Case& c : cases) {
        // A new generator for each case, so that no band of an earlier size is kept.
        ProjectorGenerator generator;
        const BaseBitmap* band = generator.IcNameBand("Left projector", c.width, c.height, 6);
        ASSERT_NE(band, nullptr) << c.width;
        EXPECT_EQ(band->GetBw(), c.bitmap_width);
        EXPECT_EQ(band->GetBh(), c.bitmap_height);
        EXPECT_DOUBLE_EQ(generator.images.band_fill_u, c.fill_u) << c.width;
        EXPECT_DOUBLE_EQ(generator.images.band_fill_v, c.fill_v) << c.width;
    }
    ProjectorGenerator generator;
    // One below the smallest accepted band of 8 x 6, first in width and then in height.
    EXPECT_EQ(generator.IcNameBand("x", 7, 40, 0), nullptr);
    EXPECT_EQ(generator.IcNameBand("x", 300, 5, 0), nullptr);
}

TEST_F(GeneratedImagesTest, ABandIsRepaintedOnlyWhenItsKeyChanges) {
    ProjectorGenerator generator;
    const BaseBitmap* band = generator.IcNameBand("Stage left", 300, 40, 6);
    ASSERT_NE(band, nullptr);
    const UInt32 painted = band->GetChangeCount();
    EXPECT_EQ(generator.IcNameBand("Stage left", 300, 40, 6), band);
    EXPECT_EQ(band->GetChangeCount(), painted);
    // Background beyond the band, text inside it.
    Int32 r = 0, g = 0, b = 0;
    // Inside the 512 x 64 bitmap but outside the 300 x 40 band.
    band->GetPixel(400, 50, r, g, b);
    EXPECT_EQ(Vector(r, g, b), Vector(38, 39, 47));
    bool ink = false;
    for (Int32 y = 0; y < 40 && !ink; ++y) {
        for (Int32 x = 0; x < 300 && !ink; ++x) {
            band->GetPixel(x, y, r, g, b);
            // The background's red is 38, so a red above 150 can only come from the text. The
            // loops end at the first such pixel.
            ink = r > 150;
        }
    }
    EXPECT_TRUE(ink);
    // First only the text changes, then only the inset. Either one alone causes a repaint, hence
    // two more changes, and the size is the same, so the bitmap is too.
    for (const auto& [text, inset] : {std::pair{"Stage right", 6}, {"Stage right", 8}}) {
        EXPECT_EQ(generator.IcNameBand(text, 300, 40, inset), band);
    }
    EXPECT_EQ(band->GetChangeCount(), painted + 2);
}

TEST_F(GeneratedImagesTest, WhiteIconsTakeTheCoverageOfTheirSource) {
    // Icons are numbered 0 to 2; an index on either side of that gives null.
    EXPECT_EQ(WhiteIcon(3, 24), nullptr);
    EXPECT_EQ(WhiteIcon(-1, 24), nullptr);
    EXPECT_EQ(MakeWhiteIconBitmap(nullptr, 24), nullptr);
    BaseBitmap source;
    ASSERT_EQ(source.Init(16, 16), ImageResult::Ok);
    EXPECT_EQ(MakeWhiteIconBitmap(&source, 0), nullptr);
    EXPECT_EQ(MakeWhiteIconBitmap(&source, kMaxGeneratedImageEdge + 1), nullptr);
    // White on black without alpha: opaque white where white, transparent where black.
    for (Int32 y = 0; y < 16; ++y) {
        for (Int32 x = 8; x < 16; ++x) source.SetPixel(x, y, 255, 255, 255);
    }
    // At half size column 0 comes from source columns 0 and 1, and column 7 from 14 and 15, so
    // both lie well away from the edge at column 8.
    BaseBitmap* white = MakeWhiteIconBitmap(&source, 8);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->GetBw(), 8);
    EXPECT_TRUE(white->HasAlphaChannel());
    EXPECT_EQ(white->GetAlphaPixel(7, 3), 255);
    EXPECT_EQ(white->GetAlphaPixel(0, 3), 0);
    Int32 r = 0, g = 0, b = 0;
    white->GetPixel(0, 3, r, g, b);
    // The colour is white even where the icon is fully transparent: the shape is held by the alpha
    // alone.
    EXPECT_EQ(r + g + b, 3 * 255);
    // The caller owns the icon and has to free it; the pointer is used again below.
    BaseBitmap::Free(white);
    // A source with alpha takes its alpha.
    ASSERT_TRUE(source.AddAlphaChannel());
    for (Int32 y = 0; y < 16; ++y) {
        // The alpha is opaque on the left while the white pixels are still on the right, so the
        // result shows which of the two was taken.
        for (Int32 x = 0; x < 16; ++x) source.SetAlphaPixel(x, y, x < 8 ? 255 : 0);
    }
    white = MakeWhiteIconBitmap(&source, 8);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->GetAlphaPixel(0, 3), 255);
    EXPECT_EQ(white->GetAlphaPixel(7, 3), 0);
    BaseBitmap::Free(white);
    for (const Int32 index : {0, 1, 2}) {
        BaseBitmap* icon = WhiteIcon(index, 32);
        ASSERT_NE(icon, nullptr) << index;
        EXPECT_EQ(icon->GetBw(), 32);
        BaseBitmap::Free(icon);
    }
}

TEST(ModelBehind, TheModelUnlessTheNameHoldsIt) {
    EXPECT_EQ(ModelBehind("Hall A", "X1").Utf8(), "X1");
    // A name that holds the model text anywhere gives an empty string, so that the model isn't
    // shown twice.
    EXPECT_EQ(ModelBehind("X1 left", "X1").Utf8(), "");
    EXPECT_EQ(ModelBehind("Hall A", "").Utf8(), "");
}

TEST(CopyToBitmap, CopiesPixelsAndAlphaOnlyWhereBothHaveIt) {
    common_ketra::RgbaImage image;
    image.width = 2;
    image.height = 1;
    image.channels = 4;
    image.pixels = {10, 20, 30, 40, 50, 60, 70, 80};
    // A null target is accepted and nothing is copied; there is no result to check.
    CopyToBitmap(image, nullptr, true);
    BaseBitmap bitmap;
    ASSERT_EQ(bitmap.Init(3, 3), ImageResult::Ok);
    CopyToBitmap(image, &bitmap, true);  // no alpha channel: colours only
    Int32 r = 0, g = 0, b = 0;
    bitmap.GetPixel(1, 0, r, g, b);
    EXPECT_EQ(Vector(r, g, b), Vector(50, 60, 70));
    ASSERT_TRUE(bitmap.AddAlphaChannel());
    CopyToBitmap(image, &bitmap, false);
    // The new channel starts opaque, and with the flag false the copy leaves it at 255 although
    // the image has 40 there.
    EXPECT_EQ(bitmap.GetAlphaPixel(0, 0), 255);
    CopyToBitmap(image, &bitmap, true);
    EXPECT_EQ(bitmap.GetAlphaPixel(0, 0), 40);
    EXPECT_EQ(bitmap.GetAlphaPixel(1, 0), 80);
    // The size asks for 2 x 1 x 4 = 8 bytes. With 3 the whole copy is refused, the first pixel's
    // colours included.
    image.pixels.resize(3);  // fewer bytes than the size says: nothing
    CopyToBitmap(image, &bitmap, true);
    EXPECT_EQ(bitmap.GetAlphaPixel(1, 0), 80);
}

// Pictures for a person to look at: each bitmap as it is, and a sheet of them over a checkerboard, scaled up.
TEST_F(GeneratedImagesTest, WritesPicturesOfTheGeneratedImages) {
    const std::filesystem::path out = OutputFolder();
    ProjectorGenerator generator;
    const BaseBitmap* ramp = BeamFadeRamp(nullptr, 0.8);
    const BaseBitmap* tile = ScreenFillTile();
    const BaseBitmap* solid = generator.IcSolidTile();
    ASSERT_TRUE(ramp && tile && solid);
    ASSERT_EQ(ramp->Save(Filename::FromPath(out / "beam_fade_ramp.png"), kImageFormatPng), ImageResult::Ok);
    ASSERT_EQ(tile->Save(Filename::FromPath(out / "screen_fill_tile.png"), kImageFormatPng), ImageResult::Ok);
    ASSERT_EQ(solid->Save(Filename::FromPath(out / "solid_tile.png"), kImageFormatPng), ImageResult::Ok);
    // The three escaped bytes are an en dash in UTF-8, so the picture also shows a character
    // beyond ASCII.
    const BaseBitmap* band = generator.IcNameBand("Left projector \xe2\x80\x93 Hall A", 300, 40, 6);
    ASSERT_NE(band, nullptr);
    ASSERT_EQ(band->Save(Filename::FromPath(out / "name_band.png"), kImageFormatPng), ImageResult::Ok);

    GeClipMap sheet;
    ASSERT_EQ(sheet.Init(560, 300), ImageResult::Ok);
    sheet.BeginDraw();
    for (Int32 y = 0; y < 300; y += 10) {
        for (Int32 x = 0; x < 560; x += 10) {
            // Squares of 10 pixels alternate by the parity of column plus row: the corner one is
            // 140, its neighbours 90. A checkerboard makes transparent parts visible.
            const Int32 v = ((x + y) / 10) % 2 ? 90 : 140;
            sheet.SetColor(v, v, v);
            sheet.FillRect(x, y, x + 9, y + 9);
        }
    }
    // The ramps of intensities 0.8 and 1 over black, so that the faint fade of the default gradient shows.
    sheet.SetColor(0, 0, 0);
    sheet.FillRect(10, 10, 100, 266);
    sheet.Blit(*ramp, 10, 10, 40, 256);
    const BaseBitmap* full = BeamFadeRamp(nullptr, 1.0);
    ASSERT_NE(full, nullptr);
    sheet.Blit(*full, 60, 10, 40, 256);
    sheet.Blit(*tile, 110, 160, 64, 64);
    sheet.Blit(*solid, 190, 160, 64, 64);
    sheet.Blit(*band, 140, 10, 512, 64);
    sheet.SetColor(255, 255, 0);
    sheet.TextAt(10, 270, "ramps 0.8, 1");
    sheet.TextAt(110, 228, "fill tile");
    sheet.TextAt(190, 228, "solid tile");
    sheet.TextAt(140, 76, "name band (300 x 40 of 512 x 64)");
    for (Int32 index = 0; index < 3; ++index) {
        BaseBitmap* icon = WhiteIcon(index, 48);
        ASSERT_NE(icon, nullptr);
        ASSERT_EQ(icon->Save(Filename::FromPath(out / ("white_icon_" + std::to_string(index) + ".png")),
                             kImageFormatPng),
                  ImageResult::Ok);
        sheet.SetColor(38, 39, 47);
        // Dark boxes behind the white icons, 64 apart and 56 wide, which leaves 4 pixels around an
        // icon of 48: for index 1 the box starts at 364 and the icon at 368.
        sheet.FillRect(300 + index * 64, 160, 300 + index * 64 + 55, 215);
        sheet.Blit(*icon, 304 + index * 64, 164, 48, 48);
        BaseBitmap::Free(icon);
    }
    sheet.SetColor(255, 255, 0);
    sheet.TextAt(300, 228, "white icons 0, 1, 2 at 48 px");
    sheet.EndDraw();
    ASSERT_EQ(sheet.GetBitmap().Save(Filename::FromPath(out / "generated_images.png"), kImageFormatPng),
              ImageResult::Ok);
}

}  // namespace
}  // namespace cinema
