#include "report/rb_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "report_checks.h"
#include "scoped_text_faces.h"

namespace cinema {
namespace {

using Lines = std::vector<std::string>;

// The UTF-8 form of a code point (surrogates included, as a careless writer would make them).
std::string Utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

TEST(RbWinAnsi, FoldsCharactersAndMalformedBytes) {
    const struct {
        std::string utf8;
        std::string winansi;
    } cases[] = {
        {"\xC3\xA9\xE2\x80\x93\xC3\x97", "\xE9\x96\xD7"},  // e acute, en dash, times
        {"\xE2\x88\x92", "-"},                             // minus sign
        {"\xE2\x80\x90\xE2\x80\x91", "--"},                // hyphen, non-breaking hyphen
        {"a\tb", "a b"},
        {"a\nb", "ab"},
        {"a\r\n", "a"},
        {"\x07", ""},
        {"\x7F\xC2\x85", "??"},  // DEL and a C1 control
        {"\x80", "?"},           // a stray continuation byte
        {"\xF8\xFF", "??"},      // bytes no sequence starts with
        {"\xC3\x41", "?A"},      // a sequence cut short goes on at the next byte
        {"\xE2\x80", "?"},       // the text ends inside a sequence
        {"x\xC3", "x?"},
        {"\xE4\xB8\xAD\xE6\x96\x87", "??"},  // two CJK characters
        {"\xF0\x9F\x8E\xA5", "?"},           // U+1F3A5 is beyond the code page
        {"\xED\xA0\x80", "?"},               // a surrogate
        {"\xC0\xA0", " "},                   // an overlong form is read by its value
        {"\xE2\x86\x92 \xE2\x86\x90", "-> <-"},
        {"\xE2\x89\xA4\xE2\x89\xA5\xE2\x89\x88", "<=>=~"},
        {"\xE2\x82\xAC\xE2\x84\xA2\xC5\x93", "\x80\x99\x9C"},
        {"\xE2\x80\x83\xE2\x80\xAF\xE2\x80\x84",
         "  ?"},  // em space, narrow no-break space; U+2004 is not folded
        {"\xC2\xA0\xC3\xBF", "\xA0\xFF"},
    };
    for (const auto& c : cases) EXPECT_EQ(RbWinAnsi(c.utf8), c.winansi) << c.utf8;
}

TEST(RbWinAnsi, EveryPrintableCodePageByteHasExactlyItsCharacter) {
    // Over the whole basic plane: no control byte and no byte the code page leaves undefined is written,
    // each of the 27 printable bytes of 0x80 to 0x9F comes from exactly one character, and 0xA0 to 0xFF
    // from Latin-1.
    std::map<unsigned char, std::vector<char32_t>> single;
    for (char32_t c = 0; c < 0x10000; ++c) {
        const std::string out = RbWinAnsi(Utf8(c));
        ASSERT_LE(out.size(), 2u) << std::hex << static_cast<unsigned>(c);
        for (const char b : out)
            ASSERT_TRUE(report_checks::IsWinAnsiByte(static_cast<unsigned char>(b)))
                << static_cast<unsigned>(c);
        if (out.size() == 1 && static_cast<unsigned char>(out[0]) >= 0x80)
            single[static_cast<unsigned char>(out[0])].push_back(c);
    }
    int printable = 0;
    for (unsigned b = 0x80; b <= 0x9F; ++b) {
        if (!single.count(b)) continue;
        ++printable;
        EXPECT_EQ(single[b].size(), 1u) << std::hex << b;
    }
    EXPECT_EQ(printable, 27);
    for (unsigned b = 0xA0; b <= 0xFF; ++b) EXPECT_EQ(single[b], std::vector<char32_t>{b}) << std::hex << b;
}

TEST(RbTextWidth, MeasuresWithTheCoreFontWidths) {
    EXPECT_NEAR(RbTextWidth("Helvetica", 10, false), 41.12, 1e-9);
    EXPECT_NEAR(RbTextWidth("Helvetica", 10, true), 43.91, 1e-9);
    EXPECT_EQ(RbTextWidth("", 12, true), 0.0);
    const struct {
        std::string text;
        double regular;
        double bold;
    } glyphs[] = {
        {"\xC3\x89", 667, 667},      // E acute measures as E
        {"\xC3\xAC", 278, 278},      // i grave
        {"\xC3\xA6", 889, 889},      // ae
        {"\xE2\x82\xAC", 556, 556},  // euro
        {"'", 191, 238},             // quotesingle
        {"`", 333, 333},             // grave
        {"\xC3\x86", 1000, 1000},    // AE
        {"\xC3\x9F", 611, 611},      // sharp s
        {"\xE2\x80\x9C", 333, 500},  // left double quote
        {"\xE2\x80\x98", 222, 278},  // left single quote
        {"\xC3\xB8", 556, 611},      // o slash folds to o
        {"\xC3\xBE", 556, 611},      // thorn folds to p
        {"\xC2\xB0", 400, 400},      // degree
        {"\xC2\xBD", 834, 834},      // one half
        {"\xC3\x97", 584, 584},      // times
        {"@", 1015, 975},
        {"\xE2\x80\xA2", 350, 350},              // bullet, 0x95
        {"\xE2\x80\xA6", 1000, 1000},            // ellipsis, 0x85
        {"\xE2\x80\xB0", 1000, 1000},            // per mille, 0x89
        {"\xE2\x80\x94", 1000, 1000},            // em dash, 0x97
        {"\xE2\x84\xA2", 1000, 1000},            // trade mark, 0x99
        {"\xE2\x80\xB9", 333, 333},              // single left angle quote, 0x8B
        {"\xE2\x80\xBA", 333, 333},              // single right angle quote, 0x9B
        {"\xC2\xB2", 333, 333},                  // superscript two
        {"\xC2\xB3", 333, 333},                  // superscript three
        {"\xC2\xB9", 333, 333},                  // superscript one
        {"\xC2\xA0", 278, 278},                  // no-break space
        {"\xC2\xB7", 278, 278},                  // middle dot
        {"\xC2\xA9", 737, 737},                  // copyright
        {"\xC2\xAE", 737, 737},                  // registered
        {"\xE2\x86\x92", 333 + 584, 333 + 584},  // "->"
    };
    for (const auto& g : glyphs) {
        EXPECT_DOUBLE_EQ(RbTextWidth(g.text, 1000, false), g.regular) << g.text;
        EXPECT_DOUBLE_EQ(RbTextWidth(g.text, 1000, true), g.bold) << g.text;
    }
    // The width scales with the size.
    EXPECT_NEAR(RbTextWidth("Helvetica", 15, true), 1.5 * 43.91, 1e-9);
}

using testing::ScopedTextFaces;
constexpr const char* kDejaVu = testing::kDejaVuSans;
constexpr const char* kDejaVuBold = testing::kDejaVuSansBold;
constexpr const char* kNotoCjk = testing::kNotoSansCjk;
constexpr const char* kNotoCjkBold = testing::kNotoSansCjkBold;
// "Cafe € 12 – 会場計 plan" with an e acute and an en dash.
constexpr const char* kTitle =
    "Caf\xC3\xA9 \xE2\x82\xAC 12 \xE2\x80\x93 \xE4\xBC\x9A\xE5\xA0\xB4\xE8\xA8\x88 plan";

TEST(RbTextWidth, MeasuresOtherCharactersWithTheAdvancesOfTheFaceThatDrawsThem) {
    const struct {
        std::string text;
        double regular;
        double bold;
    } glyphs[] = {
        {"\xD0\x96", 1077, 1224},        // Cyrillic Zhe, DejaVu Sans and its bold
        {"\xCE\xA9", 764, 850},          // Greek Omega
        {"\xE4\xBC\x9A", 1000, 1000},    // an ideograph, Noto Sans CJK
        {"\xE2\x80\x84", 330, 330},      // three-per-em space
        {"\xEF\xB7\x90", 600, 600},      // U+FDD0, which no face holds: DejaVu Sans's missing glyph
        {"\xE4\xBC\x9A\n", 1000, 1000},  // a control character adds nothing
        // Helvetica prints the rest of the title: 7616 regular, 7837 bold.
        {kTitle, 10616, 10837},
    };
    for (const auto& g : glyphs) {
        EXPECT_DOUBLE_EQ(RbTextWidth(g.text, 1000, false), g.regular) << g.text;
        EXPECT_DOUBLE_EQ(RbTextWidth(g.text, 1000, true), g.bold) << g.text;
    }
    EXPECT_NEAR(RbTextWidth("\xD0\x96\xD0\x96", 10, false), 21.54, 1e-9);
}

TEST(RbTextRuns, SplitTheTextBetweenHelveticaAndTheFacesThatHoldTheOtherCharacters) {
    const std::vector<RbTextRun> title = RbTextRuns(kTitle, false);
    ASSERT_EQ(title.size(), 3u);
    EXPECT_EQ(title[0].face, -1);
    EXPECT_EQ(title[0].winansi, "Caf\xE9 \x80 12 \x96 ");
    EXPECT_EQ(title[0].units, 5448);
    EXPECT_EQ(RbTextFace(title[1].face).file, kNotoCjk);
    ASSERT_EQ(title[1].glyphs.size(), 3u);
    const char32_t ideographs[] = {0x4F1A, 0x5834, 0x8A08};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(title[1].glyphs[i].code_point, ideographs[i]);
        EXPECT_NE(title[1].glyphs[i].glyph, 0u);
        EXPECT_EQ(title[1].glyphs[i].advance, 1000);
        EXPECT_FALSE(title[1].glyphs[i].missing);
    }
    EXPECT_EQ(title[1].units, 3000);
    EXPECT_EQ(title[2].winansi, " plan");
    EXPECT_TRUE(title[2].glyphs.empty());
    EXPECT_EQ(RbTextFace(RbTextRuns(kTitle, true)[1].face).file, kNotoCjkBold);

    // A space Helvetica prints parts two Greek and Cyrillic runs; a line feed parts nothing.
    const std::vector<RbTextRun> names = RbTextRuns("\xCE\x91\xCE\x92 \xD0\x96\n\xD0\x96", false);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(RbTextFace(names[0].face).file, kDejaVu);
    EXPECT_EQ(names[0].glyphs, (std::vector<RbRunGlyph>{{807, 0x391, 684, false}, {808, 0x392, 686, false}}));
    EXPECT_EQ(names[1].winansi, " ");
    EXPECT_EQ(names[2].face, names[0].face);
    EXPECT_EQ(names[2].glyphs,
              (std::vector<RbRunGlyph>{{939, 0x416, 1077, false}, {939, 0x416, 1077, false}}));
    EXPECT_EQ(RbTextFace(RbTextRuns("\xD0\x96", true)[0].face).file, kDejaVuBold);

    // Bytes that are no character, an encoded surrogate and controls stay with Helvetica.
    const std::vector<RbTextRun> core = RbTextRuns("a\xCE\xED\xA0\x80\t\x07\xE2\x80\x93", false);
    ASSERT_EQ(core.size(), 1u);
    EXPECT_EQ(core[0].winansi, "a?? \x96");
    EXPECT_TRUE(RbTextRuns("", false).empty());
    EXPECT_TRUE(RbTextRuns("\n\x07", true).empty());
    EXPECT_TRUE(RbMissingCharacters(kTitle, false).empty());
}

TEST(RbTextRuns, ACharacterNoInstalledFaceHoldsIsTheFirstFacesMissingGlyph) {
    {
        // Without the CJK faces, and with a file that is no face first in the list.
        const ScopedTextFaces faces({{"/no/such/face.ttf", 0}, {kDejaVu, 0}}, {{kDejaVuBold, 0}});
        const std::vector<RbTextRun> runs = RbTextRuns("\xCE\xA9\xE4\xBC\x9A", false);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(RbTextFace(runs[0].face).file, kDejaVu);
        EXPECT_EQ(runs[0].glyphs,
                  (std::vector<RbRunGlyph>{{830, 0x3A9, 764, false}, {0, 0x4F1A, 600, true}}));
        EXPECT_DOUBLE_EQ(RbTextWidth("\xE4\xBC\x9A", 1000, true), 600);
        EXPECT_EQ(RbMissingCharacters("a\xE4\xBC\x9A\xCE\xA9\xE4\xBC\x9A", false),
                  (std::vector<char32_t>{0x4F1A, 0x4F1A}));
    }
    {
        // No face at all: Helvetica's "?", as wide as Helvetica draws it, still listed as missing.
        const ScopedTextFaces faces({}, {});
        const std::vector<RbTextRun> runs = RbTextRuns("x\xCE\xA9", true);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].winansi, "x?");
        EXPECT_DOUBLE_EQ(RbTextWidth("\xCE\xA9", 1000, false), 556);
        EXPECT_EQ(RbMissingCharacters("\xCE\xA9", false), (std::vector<char32_t>{0x3A9}));
    }
    // The lists come back with their faces.
    EXPECT_DOUBLE_EQ(RbTextWidth("\xE4\xBC\x9A", 1000, false), 1000);
}

TEST(RbWrap, BreaksAtLineFeedsSpacesAndCharacterBoundaries) {
    EXPECT_EQ(RbWrap("a\n\nb", 10, false, 100), (Lines{"a", "", "b"}));
    EXPECT_EQ(RbWrap("", 10, false, 100), (Lines{""}));
    EXPECT_EQ(RbWrap("end\n", 10, false, 100), (Lines{"end", ""}));
    EXPECT_EQ(RbWrap("one\r\ntwo\r", 10, false, 100), (Lines{"one", "two"}));
    EXPECT_EQ(RbWrap("x\ry", 10, false, 100), (Lines{"x\ry"}));

    const Lines seven = RbWrap("one two three four five six seven", 10, false, 60);
    ASSERT_GE(seven.size(), 2u);
    for (const std::string& line : seven) EXPECT_LE(RbTextWidth(line, 10, false), 60.0) << line;
    EXPECT_EQ(seven, (Lines{"one two", "three four", "five six", "seven"}));

    // Forty CJK characters (an em each, as Noto Sans CJK draws them): 10 fit in 100, the tenth exactly.
    std::string cjk;
    for (int i = 0; i < 40; ++i) cjk += "\xE6\x96\x87";
    const Lines pieces = RbWrap(cjk, 10, false, 100);
    ASSERT_EQ(pieces.size(), 4u);
    for (const std::string& line : pieces) EXPECT_EQ(line.size(), 10u * 3);
    for (const std::string& line : pieces) EXPECT_LE(RbTextWidth(line, 10, false), 100.0);
    // Greek words wrap at their spaces with DejaVu Sans's widths: four omegas and a space are 33.34.
    const std::string omegas = "\xCE\xA9\xCE\xA9 \xCE\xA9\xCE\xA9";
    EXPECT_EQ(RbWrap(omegas, 10, false, 33.3), (Lines{"\xCE\xA9\xCE\xA9", "\xCE\xA9\xCE\xA9"}));
    EXPECT_EQ(RbWrap(omegas, 10, false, 33.4), (Lines{omegas}));

    // A word wider than the line is cut; one character wider than it stays whole, alone.
    EXPECT_EQ(RbWrap("abcdef", 10, false, 12), (Lines{"ab", "cd", "ef"}));
    EXPECT_EQ(RbWrap("x W y", 10, false, 5), (Lines{"x", "W", "y"}));
    EXPECT_EQ(RbWrap("\xC3\x89", 10, false, 1), (Lines{"\xC3\x89"}));
    EXPECT_EQ(RbWrap("a\xC3\x89", 10, false, 1), (Lines{"a", "\xC3\x89"}));

    // Two spaces in a row leave a space with the words; the breaking space is dropped.
    EXPECT_EQ(RbWrap("aaaa  bbbb", 10, false, 30), (Lines{"aaaa ", "bbbb"}));
    EXPECT_EQ(RbWrap(" lead", 10, false, 100), (Lines{" lead"}));
}

TEST(RbWrap, OnlyTheFirstLineOutputTakesTheFirstWidth) {
    // "aaa bbb" is 36.14 wide, "aaa" 16.68.
    EXPECT_EQ(RbWrapLines("aaa bbb ccc", 10, false, 20, 100), (Lines{"aaa", "bbb ccc"}));
    EXPECT_EQ(RbWrapLines("aaa bbb\naaa bbb", 10, false, 20, 100), (Lines{"aaa", "bbb", "aaa bbb"}));
    EXPECT_EQ(RbWrapLines("\naaa bbb", 10, false, 20, 100), (Lines{"", "aaa bbb"}));
    // A long first word: its first piece takes the first width, the rest the other width.
    EXPECT_EQ(RbWrapLines("abcdefghij", 10, false, 12, 40), (Lines{"ab", "cdefghij"}));
}

TEST(RbWrap, EndsForWidthsOfZeroBelowZeroAndNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double width : {0.0, -3.0, nan}) {
        EXPECT_EQ(RbWrap("ab c", 10, false, width), (Lines{"a", "b", "c"})) << width;
        EXPECT_EQ(RbWrap("a\xE2\x80\x93"
                         "b",
                         10, false, width),
                  (Lines{"a", "\xE2\x80\x93", "b"}))
            << width;
    }
    EXPECT_EQ(RbWrap("ab", nan, false, 100), (Lines{"a", "b"}));
}

TEST(RbWrap, SweptTextsKeepEveryLineWithinItsWidth) {
    const std::vector<std::string> pieces = {"a",
                                             "bb",
                                             "Wide",
                                             "word",
                                             " ",
                                             "  ",
                                             "\n",
                                             "\r",
                                             "\xC3\xA9",
                                             "\xE6\x96\x87",
                                             "\xF0\x9F\x8E\xA5",
                                             "mmmmmmmmmm",
                                             "-"};
    std::mt19937 rng(64);
    for (int i = 0; i < 1500; ++i) {
        std::string text;
        const int count = static_cast<int>(rng() % 24);
        for (int k = 0; k < count; ++k) text += pieces[rng() % pieces.size()];
        const double first = static_cast<double>(rng() % 120);
        const double other = static_cast<double>(rng() % 120);
        const double size = 4.0 + static_cast<double>(rng() % 14);
        EXPECT_EQ(report_checks::WrapFault(text, size, (rng() & 1) != 0, first, other), "") << text;
    }
}

TEST(RbTextRandomInput, AnyBytesConvertMeasureAndWrap) {
    std::mt19937 rng(1252);
    std::vector<std::string> seeds = {"one two three", "\xC3\xA9\xE2\x80\x93\xC3\x97", "a\n\nb\r\n",
                                      "\xE6\x96\x87\xE6\x96\x87 \xF0\x9F\x8E\xA5"};
    for (int i = 0; i < 600; ++i) {
        std::string bytes;
        if (i % 2 == 0) {
            bytes.resize(rng() % 64);
            for (char& c : bytes) c = static_cast<char>(rng());
        } else {
            bytes = seeds[rng() % seeds.size()];
            for (int k = 0; k < 3; ++k) bytes.insert(rng() % (bytes.size() + 1), 1, static_cast<char>(rng()));
        }
        EXPECT_EQ(report_checks::TextFault(bytes), "") << i;
    }
}

}  // namespace
}  // namespace cinema
