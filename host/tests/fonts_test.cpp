// The installed fonts as the host lists them, installed faces drawn through their files, and the clip
// map's clip rectangle, bitmap copy, rectangle blit and the bitmap's scaling that the report canvas uses.
#include "host/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "host/bitmap.h"
#include "host/clip_map.h"

namespace cinema {
namespace {

// Checks font listing, text measuring and pixel results by calling the public functions and
// comparing what comes back. The listing tests run once against a made-up list and once against
// the machine's own fonts, which must include the Liberation Sans files at the paths below. The
// font tests take expected widths from known metrics, or from a second map that was never given a
// face. The drawing tests start with BeginDraw, paint or blit, then read single pixels back to
// find where ink landed.
constexpr const char* kLiberationRegular = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
constexpr const char* kLiberationBold = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";
constexpr const char* kPangram = "The quick brown fox jumps over the lazy dog 0123456789";

// The installed list set by a test outlives that test, so the destructor puts it back even when an
// assertion ends the body early. Without this, the system list test could see the made-up
// families.
class FontList : public ::testing::Test {
protected:
    ~FontList() override { ResetInstalledFontsForTest(); }
};

TEST_F(FontList, GroupsFacesByFamilySortedByFamilyThenStyle) {
    // Entries are given out of order on purpose: Ardel must move ahead of Vorn, and within Vorn,
    // Bold ahead of Book.
    SetInstalledFontsForTest({{"Vorn Bold", "Vorn", "Bold", "/a", 0},
                              {"Ardel", "Ardel", "Regular", "/b", 0},
                              {"Vorn", "Vorn", "Book", "/c", 1}});
    FontContainer all;
    ASSERT_TRUE(GetInstalledFonts(0, all));
    ASSERT_EQ(all.children.size(), 2u);
    EXPECT_EQ(all.children[0].faces.size(), 1u);
    EXPECT_EQ(GetFontName(all.children[0].faces[0], kFontNameFamily), "Ardel");
    ASSERT_EQ(all.children[1].faces.size(), 2u);
    EXPECT_EQ(GetFontName(all.children[1].faces[0], kFontNameStyle), "Bold");
    EXPECT_EQ(GetFontName(all.children[1].faces[1], kFontNameDisplay), "Vorn");
    EXPECT_EQ(all.children[1].faces[1].face_index, 1);
    // An unknown name kind gives an empty string.
    EXPECT_EQ(GetFontName(all.children[1].faces[1], 7), "");
    EXPECT_FALSE(GetInstalledFonts(1, all));

    SetInstalledFontsForTest({});
    // With no fonts the call fails, and the container filled earlier must still come back empty.
    EXPECT_FALSE(GetInstalledFonts(0, all));
    EXPECT_TRUE(all.children.empty());
}

TEST_F(FontList, TheSystemListHoldsTheInstalledFacesWithTheirFiles) {
    FontContainer all;
    ASSERT_TRUE(GetInstalledFonts(0, all));
    bool regular = false, bold = false;
    for (const auto& family : all.children) {
        for (const auto& face : family.faces) {
            EXPECT_FALSE(face.file.empty());
            EXPECT_EQ(face.family, family.faces.front().family);
            // The flags accumulate because the faces may come at any position in the list.
            regular |= face.family == "Liberation Sans" && face.style == "Regular" &&
                       face.file == kLiberationRegular;
            bold |= face.family == "Liberation Sans" && face.style == "Bold" && face.file == kLiberationBold;
        }
    }
    EXPECT_TRUE(regular);
    EXPECT_TRUE(bold);
    // The default font names a family but carries no file; the map test below shows that it
    // measures as the bundled font.
    const FontDescription system = GetDefaultFont(0);
    EXPECT_EQ(system.family, "DejaVu Sans");
    EXPECT_TRUE(system.file.empty());
}

TEST(GeClipMapFonts, InstalledFacesMeasureAtTheirEmSizeAndUnreadableOnesFallBack) {
    GeClipMap map;
    ASSERT_EQ(map.Init(400, 100), ImageResult::Ok);
    ASSERT_TRUE(map.SetFont({"", "Liberation Sans", "Regular", kLiberationRegular, 0}, 100.0));
    // The metric twin of Arial: the pangram at em 100 is Arial's 2562.7 px.
    EXPECT_NEAR(map.TextWidth(String(kPangram)), 2563, 3);
    const Int32 regular = map.TextWidth(String(kPangram));
    ASSERT_TRUE(map.SetFont({"", "Liberation Sans", "Bold", kLiberationBold, 0}, 100.0));
    EXPECT_GT(map.TextWidth(String(kPangram)), regular + 100);
    EXPECT_NEAR(map.TextHeight(), 115, 2);

    GeClipMap bundled;
    ASSERT_EQ(bundled.Init(10, 10), ImageResult::Ok);
    ASSERT_TRUE(bundled.SetFontSize(20.0));
    // The bundled font's width at size 20 is the reference for both an unreadable file and the
    // default font.
    const Int32 expected = bundled.TextWidth(String(kPangram));
    // SetFont still succeeds for a file that cannot be read; only the measured width shows the
    // fallback.
    ASSERT_TRUE(map.SetFont({"", "Gone", "Regular", "/nonexistent/font.ttf", 0}, 20.0));
    EXPECT_EQ(map.TextWidth(String(kPangram)), expected);
    ASSERT_TRUE(map.SetFont(GetDefaultFont(0), 20.0));
    EXPECT_EQ(map.TextWidth(String(kPangram)), expected);
    // A size of 600 is refused even though the face itself reads.
    EXPECT_FALSE(map.SetFont({"", "Liberation Sans", "Regular", kLiberationRegular, 0}, 600.0));

    map.BeginDraw();
    map.SetColor(255, 255, 255);
    ASSERT_TRUE(map.SetFont({"", "Liberation Sans", "Regular", kLiberationRegular, 0}, 40.0));
    map.TextAt(5, 5, String("H"));
    // The scan keeps the first and last rows with strong ink; the threshold of 128 leaves out
    // faint edge pixels. At size 40 the cap height is 0.716 * 40, about 29 rows, and the baseline
    // lies 0.905 * 40, about 36 rows, below the text's top at 5.
    Int32 top = -1, bottom = -1;
    for (Int32 y = 0; y < 100; ++y) {
        for (Int32 x = 0; x < 60; ++x) {
            Int32 r = 0, g = 0, b = 0, a = 0;
            map.GetPixelRGBA(x, y, r, g, b, a);
            if (r > 128) {
                if (top < 0) top = y;
                bottom = y;
            }
        }
    }
    // The cap height of Arial's metrics is 0.716 em; the text cell starts at the ascent (0.905 em).
    EXPECT_NEAR(bottom - top + 1, 29, 1);
    EXPECT_NEAR(bottom, 5 + 36 - 1, 1);
}

TEST(GeClipMapFonts, ClipRectangleBitmapCopyAndRectangleBlit) {
    GeClipMap map;
    ASSERT_EQ(map.Init(10, 10), ImageResult::Ok);
    map.BeginDraw();
    map.SetColor(255, 0, 0);
    // Both corners are inclusive and the bottom is cut to the map: columns 2 to 4 and rows 3 to 9
    // give 3 * 7 pixels.
    map.SetDrawClip(2, 3, 4, 20);
    map.FillRect(0, 0, 9, 9);
    Int32 inked = 0;
    for (Int32 y = 0; y < 10; ++y) {
        for (Int32 x = 0; x < 10; ++x) {
            Int32 r = 0, g = 0, b = 0, a = 0;
            map.GetPixelRGBA(x, y, r, g, b, a);
            if (r == 255) {
                ++inked;
                EXPECT_TRUE(x >= 2 && x <= 4 && y >= 3) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(inked, 3 * 7);
    // Left beyond right is an empty clip, which must block drawing rather than lift the clip.
    // Pixel (3, 4) was inside the previous clip, so it would also turn green if the old rectangle
    // stayed in force.
    map.SetDrawClip(5, 5, 4, 4);
    map.SetColor(0, 255, 0);
    map.FillRect(0, 0, 9, 9);
    Int32 r = 0, g = 0, b = 0, a = 0;
    map.GetPixelRGBA(3, 4, r, g, b, a);
    EXPECT_EQ(g, 0);

    BaseBitmap picture;
    ASSERT_EQ(picture.Init(4, 2, 24), ImageResult::Ok);
    for (Int32 x = 0; x < 4; ++x) picture.SetPixel(x, 1, 10 * x, 7, 9);
    GeClipMap source;
    ASSERT_EQ(source.Init(picture), ImageResult::Ok);
    source.GetPixelRGBA(3, 1, r, g, b, a);
    EXPECT_EQ(r, 30);
    // The 24-bit picture has no alpha, so its copied pixels become opaque.
    EXPECT_EQ(a, 255);

    ASSERT_EQ(map.Init(10, 10), ImageResult::Ok);  // a new size resets the clip
    map.BeginDraw();
    // Source columns 1 to 3 of row 1 land on columns 6 to 8 of row 8, with reds 10, 20 and 30. The
    // neighbours at (9, 8) and (6, 9) must stay transparent.
    map.BlitRect(source, 6, 8, 1, 1, 9, 9);  // the rectangle is cut to the source
    map.GetPixelRGBA(6, 8, r, g, b, a);
    EXPECT_EQ(r, 10);
    map.GetPixelRGBA(8, 8, r, g, b, a);
    EXPECT_EQ(r, 30);
    map.GetPixelRGBA(9, 8, r, g, b, a);
    EXPECT_EQ(a, 0);
    map.GetPixelRGBA(6, 9, r, g, b, a);
    EXPECT_EQ(a, 0);
}

TEST(BaseBitmapScale, AveragesWhenSamplingAndKeepsTheIntensity) {
    BaseBitmap source;
    ASSERT_EQ(source.Init(4, 2, 24), ImageResult::Ok);
    for (Int32 x = 0; x < 4; ++x) {
        for (Int32 y = 0; y < 2; ++y) source.SetPixel(x, y, x % 2 ? 200 : 100, 0, 0);
    }
    BaseBitmap half;
    ASSERT_EQ(half.Init(2, 1, 24), ImageResult::Ok);
    // Target pixel 1 covers source columns 2 and 3, so its red is (100 + 200) / 2 = 150. An
    // intensity of 256 leaves that unchanged, and 128 halves it to 75.
    source.ScaleIt(&half, 256, true, false);
    Int32 r = 0, g = 0, b = 0;
    half.GetPixel(1, 0, r, g, b);
    EXPECT_EQ(r, 150);
    source.ScaleIt(&half, 128, true, false);
    half.GetPixel(0, 0, r, g, b);
    EXPECT_EQ(r, 75);
    source.ScaleIt(&half, 256, false, false);
    half.GetPixel(1, 0, r, g, b);
    EXPECT_EQ(r, 100);  // the nearest pixel, column 2

    BaseBitmap square;
    ASSERT_EQ(square.Init(4, 4, 24), ImageResult::Ok);
    // The white pixel lies in the band above the fitted picture, so reading black there shows that
    // scaling clears the bands. The picture starts at row (4 - 2) / 2 = 1, so target (1, 1) takes
    // source (1, 0), which is 200.
    square.SetPixel(0, 0, 255, 255, 255);
    source.ScaleIt(&square, 256, true, true);  // fitted 4 x 2 in the middle rows
    square.GetPixel(0, 0, r, g, b);
    EXPECT_EQ(r, 0);
    square.GetPixel(1, 1, r, g, b);
    EXPECT_EQ(r, 200);
}

}  // namespace
}  // namespace cinema
