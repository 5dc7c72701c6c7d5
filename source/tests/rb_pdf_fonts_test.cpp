// The report's PDF with text that Helvetica cannot print: the page content draws each run in its font, the
// file embeds a subset of each face it draws with (a CFF face as a CIDFontType0 font, a TrueType face as a
// CIDFontType2 font) whose codes reach the right glyphs and whose ToUnicode map gives the characters back,
// a character no face holds is the face's missing glyph and noted, and a report Helvetica prints embeds
// nothing.
#include "report/rb_pdf_fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H
#include <gtest/gtest.h>
#include <libdeflate.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "report/rb_pdf_writer.h"
#include "report/rb_text.h"
#include "scoped_text_faces.h"
#include "scratch_folder.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;
using testing::kDejaVuSans;
using testing::kDejaVuSansBold;
using testing::ScopedTextFaces;

// "Cafe € 12 – 会場計 plan" with an e acute and an en dash; a Greek and a Cyrillic name.
constexpr const char* kTitle =
    "Caf\xC3\xA9 \xE2\x82\xAC 12 \xE2\x80\x93 \xE4\xBC\x9A\xE5\xA0\xB4\xE8\xA8\x88 plan";
constexpr const char* kGreek =
    "\xCE\xA0\xCF\x81\xCE\xBF\xCE\xB2\xCE\xBF\xCE\xBB\xCE\xAD\xCE\xB1\xCF\x82";  // Προβολέας
constexpr const char* kCyrillic = "\xD0\xA1\xD1\x86\xD0\xB5\xD0\xBD\xD0\xB0";    // Сцена

RbPageItem Text(const std::string& text, double x, double y, double size, bool bold) {
    RbPageItem item;
    item.kind = kRbItemText;
    item.text = text;
    item.x = x;
    item.y = y;
    item.font_size = size;
    item.bold = bold;
    return item;
}

RbReport Titled(const std::string& title) {
    RbReport report;
    report.header.title = title;
    return report;
}

// The body of object n of the file, between its header line and "endobj".
std::string Object(const std::string& pdf, Int32 n) {
    const std::string header = "\n" + std::to_string(n) + " 0 obj\n";
    const std::size_t at = pdf.find(header);
    if (at == std::string::npos) return {};
    const std::size_t begin = at + header.size();
    return pdf.substr(begin, pdf.find("\nendobj\n", begin) - begin);
}

// The data of a stream object, inflated when it is compressed.
std::string StreamData(const std::string& object) {
    const std::size_t begin = object.find(">>\nstream\n") + 10;
    const std::string data = object.substr(begin, object.rfind("\nendstream") - begin);
    if (object.find("/FlateDecode") == std::string::npos) return data;
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    std::string out(64 << 20, '\0');
    std::size_t size = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress(inflater, data.data(), data.size(), out.data(), out.size(), &size);
    libdeflate_free_decompressor(inflater);
    EXPECT_EQ(result, LIBDEFLATE_SUCCESS);
    out.resize(size);
    return out;
}

// The two-byte codes of the hexadecimal strings a font draws in the content.
std::vector<std::uint16_t> CodesOf(const std::string& content, const std::string& font) {
    std::vector<std::uint16_t> codes;
    const std::regex shown("/" + font + " [0-9.]+ Tf (?:[^<]*?Td )?<([0-9A-F]*)> Tj");
    for (std::sregex_iterator m(content.begin(), content.end(), shown), end; m != end; ++m) {
        const std::string hex = (*m)[1];
        for (std::size_t i = 0; i + 4 <= hex.size(); i += 4)
            codes.push_back(static_cast<std::uint16_t>(std::stoul(hex.substr(i, 4), nullptr, 16)));
    }
    return codes;
}

// A font program read by FreeType, as a viewer reads it.
class Program {
public:
    explicit Program(std::string bytes) : bytes_(std::move(bytes)) {
        EXPECT_EQ(FT_Init_FreeType(&library_), 0);
        EXPECT_EQ(FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(bytes_.data()),
                                     static_cast<FT_Long>(bytes_.size()), 0, &face_),
                  0);
    }
    ~Program() {
        if (face_) FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    FT_Face face() const { return face_; }
    // The CIDs a CID-keyed CFF program has glyphs for.
    std::set<FT_UInt> Cids() const {
        std::set<FT_UInt> cids;
        FT_UInt cid = 0;
        for (FT_UInt glyph = 0; face_ && FT_Get_CID_From_Glyph_Index(face_, glyph, &cid) == 0; ++glyph)
            cids.insert(cid);
        return cids;
    }
    // The glyph's advance in 1/1000 em and whether it has an outline; a bare CID-keyed CFF program is
    // indexed by CID, as a viewer reads it.
    std::pair<long, bool> Glyph(FT_UInt glyph) const {
        if (!face_ || FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE) != 0) return {-1, false};
        return {std::lround(face_->glyph->advance.x * 1000.0 / face_->units_per_EM),
                face_->glyph->outline.n_contours > 0};
    }

private:
    std::string bytes_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// The characters of a ToUnicode map by code.
std::map<std::uint16_t, std::string> Characters(const std::string& cmap) {
    std::map<std::uint16_t, std::string> characters;
    const std::string map = cmap.substr(std::min(cmap.size(), cmap.find("endcodespacerange")));
    const std::regex entry("<([0-9A-F]{4})> <([0-9A-F]+)>\n");
    for (std::sregex_iterator m(map.begin(), map.end(), entry), end; m != end; ++m)
        characters[static_cast<std::uint16_t>(std::stoul((*m)[1], nullptr, 16))] = (*m)[2];
    return characters;
}

TEST(RbPdfFonts, TheToUnicodeMapGivesEachCodeItsCharacterInBlocksOfAHundred) {
    EXPECT_EQ(RbPdfToUnicodeMap({{0, 0xFFFD}, {1, 'C'}, {0x2A, 0x4F1A}, {0xFFFF, 0x1F3A5}}),
              "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
              "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
              "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
              "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
              "4 beginbfchar\n<0000> <FFFD>\n<0001> <0043>\n<002A> <4F1A>\n<FFFF> <D83CDFA5>\nendbfchar\n"
              "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    std::map<std::uint16_t, char32_t> many;
    for (std::uint16_t code = 1; code <= 201; ++code) many[code] = 0x400 + code;
    const std::string map = RbPdfToUnicodeMap(many);
    EXPECT_NE(map.find("100 beginbfchar\n<0001> <0401>\n"), std::string::npos);
    EXPECT_NE(map.find("<0064> <0464>\nendbfchar\n100 beginbfchar\n<0065> <0465>\n"), std::string::npos);
    EXPECT_NE(map.find("endbfchar\n1 beginbfchar\n<00C9> <04C9>\nendbfchar\nendcmap\n"), std::string::npos);
    EXPECT_EQ(Characters(map).size(), 201u);
}

TEST(RbPdfFonts, TheWidthsArrayKeepsCodesInARowTogether) {
    const struct {
        std::map<std::uint16_t, std::int32_t> widths;
        std::string array;
    } cases[] = {
        {{}, "[]"},
        {{{1, 500}}, "[1 [500]]"},
        {{{0, 600}, {1, 500}, {2, 684}, {5, 1000}}, "[0 [600 500 684] 5 [1000]]"},
        {{{3, 0}, {65535, 1077}}, "[3 [0] 65535 [1077]]"},
    };
    for (const auto& c : cases) EXPECT_EQ(RbPdfWidths(c.widths), c.array);
}

TEST(RbPdfFonts, EachRunIsDrawnInItsFontAndAFileHelveticaPrintsEmbedsNothing) {
    // Text Helvetica prints keeps its bytes, and its file embeds no font.
    const RbPageItems plain = {
        Text("Caf\xC3\xA9 \xE2\x80\x94 1 / 1 \xE2\x86\x92 \xE2\x82\xAC", 50, 100, 8, false),
        Text("\xC3\x97 Plan", 50, 120, 12, true)};
    RbPdfBuffer buffer;
    for (int i = 0; i < 5; ++i) buffer.NewObject();
    EXPECT_TRUE(RbPdfEmbedFonts(buffer, {plain}).empty());
    EXPECT_EQ(buffer.offsets.size(), 5u);
    EXPECT_TRUE(buffer.bytes.empty());
    const RbPdfPageStream printed = RbPdfPageContent(plain, {}, {});
    EXPECT_EQ(printed.content,
              "BT /F1 8.00 Tf 0.000 0.000 0.000 rg 50.00 741.89 Td (Caf\\351 \\227 1 / 1 -> \\200) Tj ET\n"
              "BT /F2 12.00 Tf 0.000 0.000 0.000 rg 50.00 721.89 Td (\\327 Plan) Tj ET\n");
    EXPECT_EQ(printed.fonts, "");
    const std::string pdf = RbPdfFileBytes({plain}, Titled("Plan"), {});
    EXPECT_EQ(pdf.find("/Type0"), std::string::npos);
    EXPECT_NE(pdf.find("/Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents 6 0 R"),
              std::string::npos);
    EXPECT_NE(pdf.find("trailer\n<< /Size 8 "), std::string::npos);

    // Other characters are drawn run by run in the faces that hold them, and the page lists those faces.
    const std::int32_t greek = RbTextRuns(kGreek, false).front().face;
    RbPdfFontTable fonts;
    fonts[greek] = {9, "F3", {{807, 1}, {808, 2}}};
    const RbPageItems page = {Text("\xCE\x91\xCE\x92 x", 50, 100, 12, false),
                              Text("x \xCE\x91 \xCE\x91\xCE\x92", 50, 120, 10, false),
                              Text("\xCE\x91\xCE\x93", 50, 140, 10, false)};
    const RbPdfPageStream stream = RbPdfPageContent(page, {}, fonts);
    EXPECT_EQ(
        stream.content,
        "BT /F3 12.00 Tf 0.000 0.000 0.000 rg 50.00 741.89 Td <00010002> Tj /F1 12.00 Tf ( x) Tj ET\n"
        "BT /F1 10.00 Tf 0.000 0.000 0.000 rg 50.00 721.89 Td (x ) Tj /F3 10.00 Tf <0001> Tj /F1 10.00 Tf "
        "( ) Tj /F3 10.00 Tf <00010002> Tj ET\n"
        // A glyph the font does not hold prints as "?" in Helvetica.
        "BT /F3 10.00 Tf 0.000 0.000 0.000 rg 50.00 701.89 Td <0001> Tj /F1 10.00 Tf (?) Tj ET\n");
    EXPECT_EQ(stream.fonts, "/F3 9 0 R ");
    // Without the face in the table, its characters print as "?", joined with Helvetica's run.
    EXPECT_EQ(RbPdfPageContent({page[0]}, {}, {}).content,
              "BT /F1 12.00 Tf 0.000 0.000 0.000 rg 50.00 741.89 Td (?? x) Tj ET\n");
}

TEST(RbPdfFonts, TheFileEmbedsASubsetOfEachFaceWhoseCodesReachTheirGlyphs) {
    const RbPageItems page = {Text(kTitle, 50, 100, 12, false), Text(kGreek, 50, 130, 10, true),
                              Text(kCyrillic, 50, 160, 10, true), Text("Plan", 50, 190, 10, false)};
    const std::string pdf = RbPdfFileBytes({page}, Titled(kTitle), {});
    // In order of first use: the title's CJK face, then DejaVu Sans Bold; then the page.
    const std::string cjk = Object(pdf, 6);
    const std::smatch tag = [&] {
        std::smatch m;
        std::regex_search(cjk, m,
                          std::regex("/BaseFont /([A-Z]{6})\\+NotoSansCJK[a-z]*-Regular-Identity-H "));
        return m;
    }();
    ASSERT_FALSE(tag.empty()) << cjk;
    EXPECT_TRUE(
        std::regex_match(cjk, std::regex("<< /Type /Font /Subtype /Type0 /BaseFont /[A-Z]{6}\\+NotoSansCJK"
                                         "[a-z]*-Regular-Identity-H /Encoding /Identity-H "
                                         "/DescendantFonts \\[7 0 R\\] /ToUnicode 10 0 R >>")))
        << cjk;
    EXPECT_TRUE(std::regex_search(
        Object(pdf, 7), std::regex("^<< /Type /Font /Subtype /CIDFontType0 /BaseFont /[A-Z]{6}\\+NotoSans"
                                   "CJK[a-z]*-Regular /CIDSystemInfo << /Registry \\(Adobe\\) /Ordering "
                                   "\\(Identity\\) /Supplement 0 >> /FontDescriptor 8 0 R /W \\[")))
        << Object(pdf, 7);
    EXPECT_EQ(Object(pdf, 7).find("CIDToGIDMap"), std::string::npos);
    EXPECT_TRUE(std::regex_search(Object(pdf, 8),
                                  std::regex("^<< /Type /FontDescriptor /FontName /[A-Z]{6}\\+"
                                             "NotoSansCJK[a-z]*-Regular /Flags 4 /FontBBox \\[-?[0-9]+ "
                                             "-[0-9]+ [0-9]+ [0-9]+\\] /ItalicAngle 0.00 /Ascent [0-9]+ "
                                             "/Descent -[0-9]+ /CapHeight [0-9]+ /StemV [0-9]+ "
                                             "/FontFile3 9 0 R >>$")))
        << Object(pdf, 8);
    EXPECT_EQ(Object(pdf, 9).rfind("<< /Subtype /CIDFontType0C /Filter /FlateDecode /Length ", 0), 0u);
    const std::string bold = Object(pdf, 11);
    EXPECT_TRUE(std::regex_match(
        bold, std::regex("<< /Type /Font /Subtype /Type0 /BaseFont /[A-Z]{6}\\+DejaVuSans-Bold "
                         "/Encoding /Identity-H /DescendantFonts \\[12 0 R\\] /ToUnicode "
                         "15 0 R >>")))
        << bold;
    EXPECT_NE(Object(pdf, 12).find("/Subtype /CIDFontType2 "), std::string::npos);
    EXPECT_NE(Object(pdf, 12).find(" /CIDToGIDMap /Identity >>"), std::string::npos);
    EXPECT_NE(Object(pdf, 13).find(" /FontFile2 14 0 R >>"), std::string::npos);
    EXPECT_TRUE(
        std::regex_search(Object(pdf, 14), std::regex("^<< /Length1 [0-9]+ /Filter /FlateDecode /Length ")));
    EXPECT_NE(Object(pdf, 17).find("/Resources << /Font << /F1 3 0 R /F2 4 0 R /F3 6 0 R /F4 11 0 R >> >> "
                                   "/Contents 16 0 R"),
              std::string::npos)
        << Object(pdf, 17);
    EXPECT_NE(pdf.find("trailer\n<< /Size 18 "), std::string::npos);

    const std::string content = StreamData(Object(pdf, 16));
    EXPECT_NE(
        content.find("BT /F1 12.00 Tf 0.000 0.000 0.000 rg 50.00 741.89 Td (Caf\\351 \\200 12 \\226 ) Tj "
                     "/F3 12.00 Tf <"),
        std::string::npos)
        << content;
    EXPECT_NE(content.find("> Tj /F1 12.00 Tf ( plan) Tj ET\n"), std::string::npos);
    EXPECT_NE(content.find("BT /F1 10.00 Tf 0.000 0.000 0.000 rg 50.00 651.89 Td (Plan) Tj ET\n"),
              std::string::npos);

    // The CJK codes are CIDs of the embedded CFF program, its glyphs an em wide as the widths say, and the
    // ToUnicode map reads them back as the three ideographs.
    const std::vector<std::uint16_t> ideographs = CodesOf(content, "F3");
    ASSERT_EQ(ideographs.size(), 3u);
    const Program cff(StreamData(Object(pdf, 9)));
    ASSERT_NE(cff.face(), nullptr);
    FT_Bool cid_keyed = 0;
    EXPECT_EQ(FT_Get_CID_Is_Internally_CID_Keyed(cff.face(), &cid_keyed), 0);
    EXPECT_TRUE(cid_keyed);
    // Only the missing glyph and the three ideographs.
    EXPECT_EQ(cff.Cids(), (std::set<FT_UInt>{0, ideographs[0], ideographs[1], ideographs[2]}));
    for (const std::uint16_t code : ideographs) {
        EXPECT_EQ(cff.Glyph(code), (std::pair<long, bool>(1000, true))) << code;
        EXPECT_NE(Object(pdf, 7).find(std::to_string(code) + " [1000"), std::string::npos);
    }
    std::map<std::uint16_t, std::string> text = Characters(StreamData(Object(pdf, 10)));
    EXPECT_EQ(text[ideographs[0]], "4F1A");
    EXPECT_EQ(text[ideographs[1]], "5834");
    EXPECT_EQ(text[ideographs[2]], "8A08");

    // The Greek and Cyrillic codes are glyph ids of the embedded TrueType subset, as wide as the layout
    // measured them.
    const std::vector<std::uint16_t> names = CodesOf(content, "F4");
    ASSERT_EQ(names.size(), 9u + 5u);
    const Program truetype(StreamData(Object(pdf, 14)));
    ASSERT_NE(truetype.face(), nullptr);
    // The names' letters, the glyphs some of them are composed of and the missing glyph: a few dozen of
    // the face's six thousand.
    std::set<std::uint32_t> letters = {0};
    for (const RbTextRun& run : RbTextRuns(std::string(kGreek) + kCyrillic, true)) {
        for (const RbRunGlyph& glyph : run.glyphs) letters.insert(glyph.glyph);
    }
    EXPECT_EQ(letters.size(), 1u + 8 + 5);
    EXPECT_GE(truetype.face()->num_glyphs, static_cast<FT_Long>(letters.size()));
    EXPECT_LT(truetype.face()->num_glyphs, static_cast<FT_Long>(2 * letters.size()));
    text = Characters(StreamData(Object(pdf, 15)));
    std::string greek;
    for (std::size_t i = 0; i < 9; ++i) greek += text[names[i]] + " ";
    EXPECT_EQ(greek, "03A0 03C1 03BF 03B2 03BF 03BB 03AD 03B1 03C2 ");
    EXPECT_EQ(text[names[9]], "0421");
    for (const RbTextRun& run : RbTextRuns(std::string(kGreek) + kCyrillic, true)) {
        for (std::size_t i = 0; i < run.glyphs.size(); ++i)
            EXPECT_EQ(truetype.Glyph(names[i]).first, run.glyphs[i].advance) << i;
    }
}

TEST(RbPdfFonts, ACharacterNoFaceHoldsIsTheMissingGlyphAndNoted) {
    const ScopedTextFaces faces({{kDejaVuSans, 0}}, {{kDejaVuSansBold, 0}});
    const RbPageItems page = {Text("\xCE\xA9 \xE4\xBC\x9A\xE5\xA0\xB4", 50, 100, 12, false)};
    const std::string pdf = RbPdfFileBytes({page}, Titled("t"), {});
    const std::string content = StreamData(Object(pdf, 11));
    EXPECT_NE(content.find("/F3 12.00 Tf 0.000 0.000 0.000 rg 50.00 741.89 Td <0001> Tj /F1 12.00 Tf ( ) Tj "
                           "/F3 12.00 Tf <00000000> Tj ET\n"),
              std::string::npos)
        << content;
    EXPECT_NE(Object(pdf, 7).find("/W [0 [600 764]]"), std::string::npos) << Object(pdf, 7);
    EXPECT_EQ(Characters(StreamData(Object(pdf, 10))),
              (std::map<std::uint16_t, std::string>{{0, "FFFD"}, {1, "03A9"}}));
    // The missing glyph keeps its outline.
    const Program program(StreamData(Object(pdf, 9)));
    EXPECT_EQ(program.Glyph(0), (std::pair<long, bool>(600, true)));

    RbPageList pages = {page, {Text("\xE4\xBC\x9A and \xF0\x9F\x8E\xA5", 0, 0, 8, true)}};
    EXPECT_EQ(RbPdfMissingGlyphs(pages),
              (std::vector<RbMissingGlyph>{
                  {0x4F1A, page[0].text}, {0x5834, page[0].text}, {0x1F3A5, pages[1][0].text}}));
    EXPECT_EQ(
        RbPdfMissingGlyphNotes(pages),
        (std::vector<std::string>{
            "U+4F1A is drawn as the missing glyph: no installed font holds it (in \"" + page[0].text + "\")",
            "U+5834 is drawn as the missing glyph: no installed font holds it (in \"" + page[0].text + "\")",
            "U+1F3A5 is drawn as the missing glyph: no installed font holds it (in \"" + pages[1][0].text +
                "\")"}));
    // Sixteen are listed, the rest counted; a long text is shortened at a character boundary.
    std::string many = "Name ";
    for (char32_t c = 0x4E00; c < 0x4E00 + 20; ++c) {
        many += static_cast<char>(0xE0 | (c >> 12));
        many += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        many += static_cast<char>(0x80 | (c & 0x3F));
    }
    const std::vector<std::string> notes = RbPdfMissingGlyphNotes({{Text(many, 0, 0, 8, false)}});
    ASSERT_EQ(notes.size(), 17u);
    EXPECT_EQ(notes[0], "U+4E00 is drawn as the missing glyph: no installed font holds it (in \"" +
                            many.substr(0, 59) + "...\")");
    EXPECT_EQ(notes[16], "and 4 more characters that no installed font holds");
}

TEST(RbPdfFonts, AFaceThatCannotBeSubsetPrintsItsCharactersAsQuestionMarks) {
    common_ketra::testing::ScratchFolder folder;
    const fs::path copy = folder / "face.ttf";
    fs::copy_file(kDejaVuSans, copy);
    const ScopedTextFaces faces({{copy.string(), 0}}, {{copy.string(), 0}});
    const RbPageItems page = {Text("a\xCE\xA9", 50, 100, 12, false)};
    ASSERT_EQ(RbTextRuns(page[0].text, false).size(), 2u);  // measured with the face while it was there
    fs::remove(copy);
    const std::string pdf = RbPdfFileBytes({page}, Titled("t"), {});
    EXPECT_EQ(pdf.find("/Type0"), std::string::npos);
    EXPECT_NE(pdf.find("Td (a?) Tj ET\n"), std::string::npos);
    EXPECT_NE(pdf.find("trailer\n<< /Size 8 "), std::string::npos);
}

}  // namespace
}  // namespace cinema
