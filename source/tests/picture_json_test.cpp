/*
 * Checks how bitmaps and colours are turned into JSON. Ramp makes bitmaps whose pixels tell their
 * own position, and BitmapToJson describes a window of one by its size, its alpha and digests of
 * its pixels. The expected digests are made with PixelDigest from bytes put together in the test,
 * or by describing a second bitmap that holds the same pixels. Colours are read from and written
 * to arrays of three numbers, and bad input is checked by its error text.
 */
#include "json/picture_json.h"

#include <gtest/gtest.h>

#include <string_view>

namespace cinema {
namespace {

using nlohmann::json;

std::string Digest(std::string_view text) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    return PixelDigest(p, p + text.size());
}

BaseBitmap Ramp(Int32 w, Int32 h, bool alpha) {
    BaseBitmap b;
    b.Init(w, h, alpha ? 32 : 24);
    for (Int32 y = 0; y < h; ++y)
        for (Int32 x = 0; x < w; ++x) {
            // No value overflows a byte in the sizes used: at 10 x 5 the last pixel is 90, 80, 36
            // with alpha 113.
            b.SetPixel(x, y, 10 * x, 20 * y, x * y);
            b.SetAlphaPixel(x, y, 100 + x + y);
        }
    return b;
}

TEST(PixelDigest, KnownValuesAndFixedWidth) {
    EXPECT_EQ(Digest(""), "14650fb0739d0383");
    EXPECT_EQ(Digest("abc"), "e16801510db89efd");
    const std::vector<std::uint8_t> bytes = {0, 1, 2, 3, 255};
    // Digests every prefix from 0 to 5 bytes; each must have 16 lower-case digits, so leading
    // zeros may not be dropped.
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        const std::string d = PixelDigest(std::span(bytes.data(), n));
        EXPECT_EQ(d.size(), 16u);
        EXPECT_EQ(d.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
}

TEST(BitmapToJson, WholeBitmapWithoutAlpha) {
    const BaseBitmap b = Ramp(4, 2, false);
    // A width or height of -1 reaches from the start to the bitmap's edge.
    const json j = BitmapToJson(&b, 0, 0, -1, -1);
    EXPECT_EQ(j["width"], 4);
    EXPECT_EQ(j["height"], 2);
    EXPECT_EQ(j["alpha"], false);
    EXPECT_FALSE(j.contains("alpha_row0"));
    std::vector<std::uint8_t> rgba;
    // Without an alpha channel the rgba digest counts each pixel as opaque, with 255 as its fourth
    // byte.
    for (std::size_t i = 0; i < b.RgbBytes().size(); i += 3) {
        rgba.insert(rgba.end(), {b.RgbBytes()[i], b.RgbBytes()[i + 1], b.RgbBytes()[i + 2], 255});
    }
    EXPECT_EQ(j["rgb"], PixelDigest(b.RgbBytes()));
    EXPECT_EQ(j["rgba"], PixelDigest(rgba));
    EXPECT_EQ(BitmapRgbBytes(b), b.RgbBytes());
    // A null bitmap gives a JSON null even though a window of width 0 would be an error.
    EXPECT_TRUE(BitmapToJson(nullptr, 5, 5, 0, 0).is_null());
}

TEST(BitmapToJson, AlphaOfTheWindowsFirstPixel) {
    BaseBitmap b = Ramp(3, 3, true);
    // This pixel had alpha 102. Set to 0, it tells the window's first pixel from the bitmap's,
    // which has 100.
    b.SetAlphaPixel(1, 1, 0);
    const json j = BitmapToJson(&b, 1, 1, -1, -1);
    EXPECT_EQ(j["alpha"], true);
    EXPECT_EQ(j["alpha_row0"], 0);
    EXPECT_EQ(BitmapToJson(&b, 0, 0, -1, -1)["alpha_row0"], 100);
}

TEST(BitmapToJson, WindowsAndTheirDigests) {
    const BaseBitmap b = Ramp(10, 5, true);
    // From (2, 1) to the edges of a 10 x 5 bitmap leaves 10 - 2 = 8 by 5 - 1 = 4.
    const json window = BitmapToJson(&b, 2, 1, -1, -1);
    EXPECT_EQ(window["width"], 8);
    EXPECT_EQ(window["height"], 4);
    // A window digests exactly as a bitmap holding just its pixels.
    BaseBitmap part;
    part.Init(8, 4, 32);
    for (Int32 y = 0; y < 4; ++y)
        for (Int32 x = 0; x < 8; ++x) {
            Int32 r = 0, g = 0, bl = 0;
            b.GetPixel(x + 2, y + 1, r, g, bl);
            part.SetPixel(x, y, r, g, bl);
            part.SetAlphaPixel(x, y, b.GetAlphaPixel(x + 2, y + 1));
        }
    EXPECT_EQ(window, BitmapToJson(&part, 0, 0, 8, 4));

    // The same error for every bound, followed by the bound that fails.
    struct Bad {
        Int32 x0, y0, w, h;
        std::string why;
    };
    // The -1 is resolved before the check: from x0 10 it gives 10 - 10 = 0, reported as width 0.
    // An explicit 0 is refused too and does not mean "to the edge". From x0 3, width 8 would end
    // at 11, past 10.
    const Bad bads[] = {
        {0, 0, 11, 5, "width 11 from x0 0 passes the bitmap's width 10"},
        {-1, 0, 2, 2, "x0 -1 is below 0"},
        {0, -3, 2, 2, "y0 -3 is below 0"},
        {0, 0, 0, 5, "width 0 is below 1 (the bitmap is 10 pixels wide)"},
        {0, 0, 10, 6, "height 6 from y0 0 passes the bitmap's height 5"},
        {10, 0, -1, 1, "width 0 is below 1 (the bitmap is 10 pixels wide)"},
        {0, 5, 1, -1, "height 0 is below 1 (the bitmap is 5 pixels high)"},
        {3, 2, 8, 1, "width 8 from x0 3 passes the bitmap's width 10"},
    };
    for (const Bad& bad : bads) {
        try {
            BitmapToJson(&b, bad.x0, bad.y0, bad.w, bad.h);
            ADD_FAILURE() << bad.why;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "bitmap window out of range: " + bad.why);
        }
    }
    const BaseBitmap empty;
    // A bitmap without pixels has no valid window, not even with -1, yet its bytes can still be
    // asked for and are empty.
    EXPECT_THROW(BitmapToJson(&empty, 0, 0, -1, -1), std::runtime_error);
    EXPECT_TRUE(BitmapRgbBytes(empty).empty());
}

TEST(ColorJson, ReadAndWrite) {
    EXPECT_EQ(ReadColorJson(json::parse("[1, 0.5, 0]")), Vector(1.0, 0.5, 0.0));
    // The largest unsigned 64-bit number is accepted beside a negative one.
    EXPECT_EQ(ReadColorJson(json::parse("[18446744073709551615, -2, 3]")).y, -2.0);
    // The message quotes the value as a compact dump, so these texts have no spaces and can be
    // compared as they stand.
    for (const char* bad : {"[1,2]", "[1,2,3,4]", "{\"r\":1}", "null", "0.5", "\"grey\""}) {
        try {
            ReadColorJson(json::parse(bad));
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("[r, g, b] expected, got ") + bad);
        }
    }
    // Elements are read last first: of several bad elements the last is reported.
    try {
        // Three elements pass the shape check, so the library's type_error comes from the
        // elements. The boolean at the end is named, not the string before it.
        ReadColorJson(json::parse("[1, \"x\", true]"));
        ADD_FAILURE();
    } catch (const json::type_error& e) {
        EXPECT_NE(std::string(e.what()).find("but is boolean"), std::string::npos) << e.what();
    }
    const json written = WriteColorJson(Vector(0.25, 0.25, 0.25));
    EXPECT_EQ(written, json::parse("[0.25, 0.25, 0.25]"));
    // Whole numbers are stored as floating ones, hence "1.0" in the dump.
    EXPECT_TRUE(WriteColorJson(Vector(1, 0, 2))[0].is_number_float());
    EXPECT_EQ(WriteColorJson(Vector(1, 0, 2)).dump(), "[1.0,0.0,2.0]");
    const double rgb[] = {0.1, 0.2, 0.3};
    EXPECT_EQ(WriteColorJson(rgb), json::array({0.1, 0.2, 0.3}));
}

}  // namespace
}  // namespace cinema
