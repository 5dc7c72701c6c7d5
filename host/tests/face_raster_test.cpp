// An installed face's glyph cache: a size that is measured before it draws keeps advances only until it
// draws, and then measures and draws exactly as a size that drew first.
#include "../src/face_raster.h"

#include "../src/glyph_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace cinema::detail {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRegularFace = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

struct Laid {
    Int32 width = 0;
    std::vector<Int32> places;
    std::vector<std::vector<std::uint8_t>> images;
};

Laid Lay(FaceRaster& face, const std::string& text, Float size) {
    Laid laid;
    GlyphRun run;
    laid.width = face.Render(text, size, 3, 5, &run);
    for (const GlyphRun::Placed& glyph : run.Glyphs()) {
        laid.places.insert(laid.places.end(), {glyph.x, glyph.y, glyph.image->width, glyph.image->rows});
        std::vector<std::uint8_t> rows;
        for (Int32 j = 0; j < glyph.image->rows; ++j) {
            const std::uint8_t* row = glyph.image->coverage + std::size_t(j) * glyph.image->stride;
            rows.insert(rows.end(), row, row + glyph.image->width);
        }
        laid.images.push_back(std::move(rows));
    }
    return laid;
}

// The face is cached by its file: a copy of the file under another name is a second face with caches of
// its own, so one of them can measure first and the other draw first at the same sizes.
TEST(FaceRaster, ASizeMeasuredFirstDrawsAndMeasuresAsOneThatDrewFirst) {
    const fs::path copy = fs::temp_directory_path() / ("halyx-face-" + std::to_string(::getpid()) + ".ttf");
    std::error_code ec;
    fs::copy_file(kRegularFace, copy, fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
    FaceRaster* drew_first = FaceRaster::Get(kRegularFace, 0);
    FaceRaster* measured_first = FaceRaster::Get(copy.string(), 0);
    ASSERT_NE(drew_first, nullptr);
    ASSERT_NE(measured_first, nullptr);
    ASSERT_NE(drew_first, measured_first);
    // Kerning pairs of the first 256 code points and beyond, glyphs met only while measuring, and a text
    // drawn after its size measured other texts.
    const std::vector<std::string> texts = {"AVAWAVAW To Ty LT", "The quick brown fox 0123456789",
                                            "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xc4\x80\xc5\x81", "ffi jfj"};
    for (const Float size : {7.25, 13.0, 13.140625, 29.5}) {
        for (const std::string& text : texts) {
            const Laid reference = Lay(*drew_first, text, size);
            EXPECT_EQ(drew_first->TextWidth(text, size), reference.width);
            const Int32 measured = measured_first->TextWidth(text + " Wo", size);
            EXPECT_EQ(measured, drew_first->TextWidth(text + " Wo", size)) << text << " at " << size;
            EXPECT_EQ(measured_first->TextWidth(text, size), reference.width) << text << " at " << size;
            const Laid laid = Lay(*measured_first, text, size);
            EXPECT_EQ(laid.width, reference.width) << text << " at " << size;
            EXPECT_EQ(laid.places, reference.places) << text << " at " << size;
            EXPECT_EQ(laid.images, reference.images) << text << " at " << size;
            EXPECT_EQ(measured_first->TextWidth(text, size), reference.width) << text << " at " << size;
        }
    }
    fs::remove(copy, ec);
}

}  // namespace
}  // namespace cinema::detail
