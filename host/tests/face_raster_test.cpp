// An installed face's glyph cache: a size that is measured before it draws keeps advances only until it
// draws, and then measures and draws exactly as a size that drew first. Glyphs the face lacks: drawn by a
// fallback face, or as the box and noted.
#include "../src/face_raster.h"

#include "../src/glyph_run.h"
#include "host/clip_map.h"
#include "host/missing_glyphs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace cinema::detail {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRegularFace = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
constexpr const char* kSerifFace = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
constexpr const char* kArrow = "\xE2\xA4\x93";  // U+2913, which Liberation Sans lacks

struct Laid {
    Int32 width = 0;
    std::vector<Int32> places;
    std::vector<std::vector<std::uint8_t>> images;
};

// The run's glyphs with their places relative to (x, y).
Laid LaidFrom(const GlyphRun& run, Int32 width, Int32 x, Int32 y) {
    Laid laid;
    laid.width = width;
    for (const GlyphRun::Placed& glyph : run.Glyphs()) {
        laid.places.insert(laid.places.end(),
                           {glyph.x - x, glyph.y - y, glyph.image->width, glyph.image->rows});
        std::vector<std::uint8_t> rows;
        for (Int32 j = 0; j < glyph.image->rows; ++j) {
            const std::uint8_t* row = glyph.image->coverage + std::size_t(j) * glyph.image->stride;
            rows.insert(rows.end(), row, row + glyph.image->width);
        }
        laid.images.push_back(std::move(rows));
    }
    return laid;
}

// A text drawn once at (x, y): its width, its glyphs' places relative to (x, y) with their images, and
// the composed coverage of its box (rows with their padding) with the list of later pixels, relative too.
struct Drawn {
    Laid laid;
    std::vector<Int32> box;
    std::vector<std::uint8_t> rows;
    std::vector<Int32> later;
};

Drawn DrawAt(FaceRaster& face, const std::string& text, Float size, Int32 x, Int32 y) {
    Drawn drawn;
    GlyphRun run;
    drawn.laid = LaidFrom(run, face.Render(text, size, x, y, &run), x, y);
    if (run.Empty() || !run.Compose(Int64(1) << 22)) return drawn;
    drawn.box = {run.Left() - x, run.Top() - y, run.Right() - x, run.Bottom() - y};
    const std::size_t padded = (std::size_t(run.Right() - run.Left()) + 1 + 31) / 32 * 32;
    for (Int32 j = run.Top(); j <= run.Bottom(); ++j)
        drawn.rows.insert(drawn.rows.end(), run.Row(j), run.Row(j) + padded);
    for (const GlyphRun::Later& later : run.LaterCoverage())
        drawn.later.insert(drawn.later.end(), {later.x - x, later.y - y, later.coverage});
    return drawn;
}

void ExpectSameDrawing(const Drawn& a, const Drawn& b) {
    EXPECT_EQ(a.laid.width, b.laid.width);
    EXPECT_EQ(a.laid.places, b.laid.places);
    EXPECT_EQ(a.laid.images, b.laid.images);
    EXPECT_EQ(a.box, b.box);
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_EQ(a.later, b.later);
}

// A copy of the regular face's file: a face of its own whose caches start empty.
struct FaceCopy {
    fs::path path;
    FaceRaster* face = nullptr;
    explicit FaceCopy(const std::string& name) {
        path = fs::temp_directory_path() / ("halyx-" + name + "-" + std::to_string(::getpid()) + ".ttf");
        std::error_code ec;
        fs::copy_file(kRegularFace, path, fs::copy_options::overwrite_existing, ec);
        if (!ec) face = FaceRaster::Get(path.string(), 0);
    }
    ~FaceCopy() {
        std::error_code ec;
        fs::remove(path, ec);
    }
};

// The face is cached by its file: a copy of the file under another name is a second face with caches of
// its own, so one of them can measure first and the other draw first at the same sizes.
TEST(FaceRaster, ASizeMeasuredFirstDrawsAndMeasuresAsOneThatDrewFirst) {
    FaceCopy copy("face");
    FaceRaster* drew_first = FaceRaster::Get(kRegularFace, 0);
    FaceRaster* measured_first = copy.face;
    ASSERT_NE(drew_first, nullptr);
    ASSERT_NE(measured_first, nullptr);
    ASSERT_NE(drew_first, measured_first);
    // Kerning pairs of the first 256 code points and beyond, glyphs met only while measuring, and a text
    // drawn after its size measured other texts.
    const std::vector<std::string> texts = {"AVAWAVAW To Ty LT", "The quick brown fox 0123456789",
                                            "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xc4\x80\xc5\x81", "ffi jfj"};
    for (const Float size : {7.25, 13.0, 13.140625, 29.5}) {
        for (const std::string& text : texts) {
            const Laid reference = DrawAt(*drew_first, text, size, 3, 5).laid;
            EXPECT_EQ(drew_first->TextWidth(text, size), reference.width);
            const Int32 measured = measured_first->TextWidth(text + " Wo", size);
            EXPECT_EQ(measured, drew_first->TextWidth(text + " Wo", size)) << text << " at " << size;
            EXPECT_EQ(measured_first->TextWidth(text, size), reference.width) << text << " at " << size;
            const Laid laid = DrawAt(*measured_first, text, size, 3, 5).laid;
            EXPECT_EQ(laid.width, reference.width) << text << " at " << size;
            EXPECT_EQ(laid.places, reference.places) << text << " at " << size;
            EXPECT_EQ(laid.images, reference.images) << text << " at " << size;
            EXPECT_EQ(measured_first->TextWidth(text, size), reference.width) << text << " at " << size;
        }
    }
}

// A text drawn again at a size takes the layout kept the first time: wherever it is drawn (every column
// of a block of 16 among them), the same width, the same glyphs moved to its place and the coverage
// composed the first time, glyphs whose boxes meet earlier ones' included.
TEST(FaceRaster, ATextDrawnAgainIsPlacedAndComposedAsTheFirstTime) {
    FaceCopy copy("layouts");
    ASSERT_NE(copy.face, nullptr);
    const std::vector<std::string> texts = {"AVAWAVAW To Ty LT fjord",
                                            "The quick brown fox jumps over it",
                                            "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xc4\x80\xc5\x81",
                                            "ffi jfj rn",
                                            "   ",
                                            std::string(1100, 'W') + "ij"};
    for (const Float size : {7.25, 13.0, 29.5}) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(text.substr(0, 40) + " at " + std::to_string(size));
            const Drawn first = DrawAt(*copy.face, text, size, 3, 5);
            for (Int32 x = -9; x < 9; ++x)
                ExpectSameDrawing(DrawAt(*copy.face, text, size, x, 40 - 9 * x), first);
        }
    }
}

// The kept layouts are bounded: beyond the bytes they may hold they start again, and a text kept before
// still places as the first time after, laid out anew and then kept again. A text is kept when it is drawn
// a second time, so each text here is drawn twice.
TEST(FaceRaster, KeptLayoutsStartAgainBeyondTheirBoundAndStillPlaceAsTheFirstTime) {
    FaceCopy copy("many-layouts");
    ASSERT_NE(copy.face, nullptr);
    const std::string probe = "Kerning AV To";
    const Drawn first = DrawAt(*copy.face, probe, 13.0, 0, 0);
    ExpectSameDrawing(DrawAt(*copy.face, probe, 13.0, 1, 2), first);
    for (int k = 0; k < 4000; ++k) {
        const std::string text =
            std::to_string(k) + " the quick brown fox jumps over the lazy dog " + std::to_string(k * 7);
        for (int twice = 0; twice < 2; ++twice) {
            GlyphRun run;
            copy.face->Render(text, 13.0, 0, 0, &run);
        }
    }
    for (int k = 0; k < 3; ++k) ExpectSameDrawing(DrawAt(*copy.face, probe, 13.0, 5 + k, 9), first);
}

// A glyph's place from the text's pen start on its baseline, its size and its coverage rows.
std::vector<Int32> PlacesFromBaseline(FaceRaster& face, const Laid& laid, Float size) {
    std::vector<Int32> places = laid.places;
    for (std::size_t i = 1; i < places.size(); i += 4) places[i] -= face.Ascent(size);
    return places;
}

// A code point the face lacks is drawn with the first face fontconfig sorts for the face's family that
// holds it (of the faces the set-up installs, only DejaVu Serif has U+2913), at the same size and on the
// same baseline, measured with its advance; the face's own glyphs around it stay as they are.
TEST(FaceRaster, AGlyphTheFaceLacksIsDrawnByTheFirstSortedFaceThatHoldsIt) {
    FaceCopy copy("fallback");
    ASSERT_NE(copy.face, nullptr);
    FaceRaster* serif = FaceRaster::Get(kSerifFace, 0);
    FaceRaster* regular = FaceRaster::Get(kRegularFace, 0);
    ASSERT_NE(serif, nullptr);
    ASSERT_NE(regular, nullptr);
    TakeMissingGlyphs();
    for (const Float size : {10.0, 13.0, 29.5}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(copy.face->TextWidth(kArrow, size), serif->TextWidth(kArrow, size)) << "measured first";
        for (int again = 0; again < 3; ++again) {  // laid out, kept, then drawn from the kept layout
            const Laid arrow = DrawAt(*copy.face, kArrow, size, 3, 5).laid;
            const Laid expected = DrawAt(*serif, kArrow, size, 3, 5).laid;
            ASSERT_EQ(arrow.images.size(), 1u);
            EXPECT_EQ(arrow.images, expected.images);
            EXPECT_EQ(PlacesFromBaseline(*copy.face, arrow, size),
                      PlacesFromBaseline(*serif, expected, size));
            EXPECT_EQ(arrow.width, expected.width);
        }
        const std::string text = std::string(kArrow) + " PAGE BREAK";
        const Laid mixed = DrawAt(*copy.face, text, size, 3, 5).laid;
        const Laid own = DrawAt(*regular, " PAGE BREAK", size, 3, 5).laid;
        ASSERT_EQ(mixed.images.size(), own.images.size() + 1);
        EXPECT_TRUE(std::equal(own.images.begin(), own.images.end(), mixed.images.begin() + 1));
        EXPECT_NEAR(mixed.width, serif->TextWidth(kArrow, size) + own.width, 1);
    }
    const MissingGlyphs missing = TakeMissingGlyphs();
    EXPECT_EQ(missing.count, 0);
}

// The fallback face draws and measures at the size the text asks for, whatever size it last drew at itself:
// each size is asked of a face whose caches start empty right after the fallback face drew at another.
TEST(FaceRaster, AFallbackGlyphTakesTheSizeAskedWhateverSizeItsFaceLastDrew) {
    FaceRaster* serif = FaceRaster::Get(kSerifFace, 0);
    ASSERT_NE(serif, nullptr);
    const Float sizes[] = {29.5, 10.0, 13.0};
    std::vector<Laid> expected;
    std::vector<std::vector<Int32>> expected_places;
    for (const Float size : sizes) {
        expected.push_back(DrawAt(*serif, kArrow, size, 3, 5).laid);
        expected_places.push_back(PlacesFromBaseline(*serif, expected.back(), size));
    }
    FaceCopy drawn("fallback-sizes-drawn"), measured("fallback-sizes-measured");
    ASSERT_NE(drawn.face, nullptr);
    ASSERT_NE(measured.face, nullptr);
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        const Float size = sizes[i], other = sizes[(i + 1) % std::size(sizes)];
        SCOPED_TRACE(std::to_string(size) + " after " + std::to_string(other));
        DrawAt(*serif, kArrow, other, 0, 0);
        EXPECT_EQ(measured.face->TextWidth(kArrow, size), expected[i].width);
        DrawAt(*serif, kArrow, other, 0, 0);
        const Laid arrow = DrawAt(*drawn.face, kArrow, size, 3, 5).laid;
        EXPECT_EQ(arrow.images, expected[i].images);
        EXPECT_EQ(PlacesFromBaseline(*drawn.face, arrow, size), expected_places[i]);
        EXPECT_EQ(arrow.width, expected[i].width);
    }
}

// A code point that no installed face holds is drawn as the face's missing-glyph box, and noted with its
// text each time it is drawn, from a kept layout too; the bundled font notes its own.
TEST(FaceRaster, ACodePointNoFaceHoldsIsTheBoxAndIsNotedEachTimeItIsDrawn) {
    FaceCopy copy("box");
    ASSERT_NE(copy.face, nullptr);
    const std::string text =
        "A\xF4\x8F\xBF\xBD"  // U+10FFFD, a private use code point
        "B";
    TakeMissingGlyphs();
    const Laid first = DrawAt(*copy.face, text, 13.0, 0, 0).laid;
    for (int again = 0; again < 2; ++again)
        EXPECT_EQ(DrawAt(*copy.face, text, 13.0, 0, 0).laid.images, first.images);
    EXPECT_EQ(copy.face->TextWidth(text, 13.0), first.width);
    // The box is the face's own: the glyph of another code point no face holds.
    const Laid other = DrawAt(*copy.face, "\xF4\x8F\xBF\xBC", 13.0, 0, 0).laid;
    ASSERT_EQ(first.images.size(), 3u);
    ASSERT_EQ(other.images.size(), 1u);
    EXPECT_EQ(first.images[1], other.images[0]);
    MissingGlyphs missing = TakeMissingGlyphs();
    EXPECT_EQ(missing.count, 4);
    ASSERT_EQ(missing.first.size(), 4u);
    EXPECT_EQ(missing.first[0].code_point, char32_t(0x10FFFD));
    EXPECT_EQ(missing.first[0].text, text);
    EXPECT_EQ(missing.first[2].text, text);
    EXPECT_EQ(missing.first[3].code_point, char32_t(0x10FFFC));
    EXPECT_EQ(TakeMissingGlyphs().count, 0);

    GeClipMap map;
    ASSERT_EQ(map.Init(60, 30), ImageResult::Ok);
    map.BeginDraw();
    ASSERT_TRUE(map.SetFontSize(14.0));
    map.TextAt(2, 2, String(text));
    map.EndDraw();
    missing = TakeMissingGlyphs();
    EXPECT_EQ(missing.count, 1);
    ASSERT_EQ(missing.first.size(), 1u);
    EXPECT_EQ(missing.first[0].code_point, char32_t(0x10FFFD));
}

// Faces are drawn from several threads: each of them, drawing and measuring texts that need fallback
// faces on a face whose caches start empty, gets what one thread alone gets.
TEST(FaceRaster, FallbackGlyphsDrawTheSameFromSeveralThreads) {
    const std::vector<std::string> texts = {std::string(kArrow) + " PAGE BREAK", "\xE2\x86\x91 \xE2\x86\x93",
                                            "\xE2\x9C\x93 \xE2\x98\x85 \xE2\x8C\x98", "x \xE2\xA4\x92 y"};
    std::vector<Laid> expected;
    {
        FaceCopy alone("threads-alone");
        ASSERT_NE(alone.face, nullptr);
        for (const std::string& text : texts) expected.push_back(DrawAt(*alone.face, text, 13.0, 1, 1).laid);
    }
    FaceCopy shared("threads");
    ASSERT_NE(shared.face, nullptr);
    std::vector<std::vector<Laid>> drawn(6);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < drawn.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (std::size_t i = 0; i < texts.size(); ++i) {
                    const std::size_t k = (i + t) % texts.size();
                    shared.face->TextWidth(texts[k] + " w", 13.0);
                    if (round == 2) drawn[t].push_back(DrawAt(*shared.face, texts[k], 13.0, 1, 1).laid);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t t = 0; t < drawn.size(); ++t) {
        ASSERT_EQ(drawn[t].size(), texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const Laid& want = expected[(i + t) % texts.size()];
            EXPECT_EQ(drawn[t][i].width, want.width) << t << " " << i;
            EXPECT_EQ(drawn[t][i].places, want.places) << t << " " << i;
            EXPECT_EQ(drawn[t][i].images, want.images) << t << " " << i;
        }
    }
}

}  // namespace
}  // namespace cinema::detail
