// The PDF writer against exact bytes: literal strings, operands and the content of each item kind, the
// file's objects, offsets and cross-reference table, its pictures, its Info dictionary, and the failures
// that must leave an older file alone.
#include "report/rb_pdf_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "host/bitmap.h"
#include "host/container.h"
#include "host/file_io.h"
#include "pdf_content_checks.h"
#include "report/rb_pdf_content.h"
#include "scratch_folder.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;

// The one message expected for a refused open, a failed write, a folder given as the path, a
// read-only file and a missing folder alike.
constexpr const char* kNotWritten = "The file could not be written. Is it open in another application?";

// The local clock stood still at 5 March 2026, 07:08:09 for the length of a test.
class ScopedClock {
public:
    ScopedClock() {
        // These values are the source of every "D:20260305070809" expected below; without a fixed
        // clock the exact byte comparisons would change with each second.
        RbSetPdfClockForTesting([] { return RbLocalTime{2026, 3, 5, 7, 8, 9}; });
    }
    // An empty function hands the time back to the local clock. Being in the destructor, this also
    // happens when an ASSERT leaves the test early.
    ~ScopedClock() { RbSetPdfClockForTesting({}); }
};

// Bitmaps come from BaseBitmap::Alloc and must go back through BaseBitmap::Free, so the default
// delete of unique_ptr does not fit.
struct BitmapDeleter {
    void operator()(BaseBitmap* bitmap) const { BaseBitmap::Free(bitmap); }
};
using Bitmap = std::unique_ptr<BaseBitmap, BitmapDeleter>;

// A bitmap of the size with a gradient; 0 x 0 leaves it without pixels, which cannot be encoded.
Bitmap MakeBitmap(Int32 width, Int32 height) {
    Bitmap bitmap(BaseBitmap::Alloc());
    if (width > 0) {
        EXPECT_EQ(bitmap->Init(width, height), ImageResult::Ok);
        for (Int32 y = 0; y < height; ++y) {
            // Integer division keeps each channel below 255: at width 64 the last column has red
            // 63 * 255 / 64 = 251.
            for (Int32 x = 0; x < width; ++x) bitmap->SetPixel(x, y, x * 255 / width, y * 255 / height, 128);
        }
    }
    return bitmap;
}

// Reads without translating line ends, so results can be compared byte for byte. A file that
// cannot be opened gives an empty string.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Positions are measured in points from the top left of the page; the writer turns y upward.
// Fields that are not parameters here keep their defaults until a test sets them.
RbPageItem Item(Int32 kind, double x, double y, double w, double h, RbColour colour = {0, 0, 0}) {
    RbPageItem item;
    item.kind = kind;
    item.x = x;
    item.y = y;
    item.w = w;
    item.h = h;
    item.colour = colour;
    return item;
}

// block_id and frame_index together are the key by which the picture is looked up in an
// RbPdfImageTable or asked of an RbImageSource.
RbPageItem Picture(Int32 block_id, Int32 frame_index, double x, double y, double w, double h) {
    RbPageItem item = Item(kRbItemPicture, x, y, w, h);
    item.block_id = block_id;
    item.frame_index = frame_index;
    return item;
}

RbReport Titled(const std::string& title) {
    RbReport report;
    report.header.title = title;
    return report;
}

// The offsets of the cross-reference table, in object order, and the startxref value; each must point at
// its own object's header line and at "xref".
void ExpectCrossReferenceTable(const std::string& pdf) {
    // Searched from the back, because the last startxref is the one that counts in a PDF. A failed
    // ASSERT in this helper leaves only the helper; the calling test goes on.
    const std::size_t startxref = pdf.rfind("startxref\n");
    ASSERT_NE(startxref, std::string::npos);
    // The 10 skips "startxref" and its line feed; stoull then stops at the end of the number's
    // line.
    const std::size_t xref = std::stoull(pdf.substr(startxref + 10));
    ASSERT_EQ(pdf.compare(xref, 7, "xref\n0 "), 0);
    // The count includes entry 0, the head of the free list, so "0 8" stands for objects 1 to 7
    // and the loop below starts at 1.
    const std::size_t count = std::stoull(pdf.substr(xref + 7));
    std::size_t line = pdf.find('\n', xref + 7) + 1;
    ASSERT_EQ(pdf.substr(line, 20), "0000000000 65535 f \n");
    for (std::size_t n = 1; n < count; ++n) {
        // Entries are exactly 20 bytes: a 10-digit offset, a space, a 5-digit generation, a space,
        // the letter, a space and the line feed. Readers jump by this width, so a missing space
        // would break every later entry.
        line += 20;
        const std::string entry = pdf.substr(line, 20);
        ASSERT_EQ(entry.substr(10), " 00000 n \n") << n;
        const std::size_t offset = std::stoull(entry.substr(0, 10));
        const std::string header = std::to_string(n) + " 0 obj\n";
        EXPECT_EQ(pdf.compare(offset, header.size(), header), 0) << "object " << n;
        // The header comparison alone would accept an offset one byte into "11 0 obj" as object 1;
        // the line feed before it rules that out. 15 is the first object's place, after the 9
        // bytes of the version line and the 6 of the binary comment.
        EXPECT_TRUE(offset == 15 || pdf[offset - 1] == '\n') << n;
    }
    // After the loop line stands at the last entry, so the trailer has to begin 20 bytes on.
    EXPECT_EQ(pdf.compare(line + 20, 8, "trailer\n"), 0);
    EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
    EXPECT_NE(pdf.find("/Size " + std::to_string(count) + " "), std::string::npos);
}

// ---- operands and content ----

TEST(RbPdfContent, LiteralStringsEscapeDelimitersAndBytesOutsideAscii) {
    // Parentheses and backslashes get a backslash, bytes outside printable ASCII three octal
    // digits: 0xE9 is 3 * 64 + 5 * 8 + 1, hence \351. The case with the NUL gives its length of 6,
    // since a plain literal would end at the NUL.
    const struct {
        std::string bytes;
        std::string literal;
    } cases[] = {
        {"a(b)c\\", "(a\\(b\\)c\\\\)"},
        {"\xE9", "(\\351)"},
        {"", "()"},
        {std::string("\0\x1F \x7E\x7F\xFF", 6), "(\\000\\037 ~\\177\\377)"},
        {"Plan (draft)", "(Plan \\(draft\\))"},
    };
    for (const auto& c : cases) EXPECT_EQ(RbPdfEscape(c.bytes), c.literal) << c.literal;
}

TEST(RbPdfContent, OperandsTurnYUpwardWithTwoAndThreeDecimals) {
    // PDF measures from the bottom of the page, and re takes the lower left corner: 841.89 - 44 -
    // 20 = 777.89.
    EXPECT_EQ(RbPdfRect(44, 44, 472, 20), "44.00 777.89 472.00 20.00 re\n");
    // Here x is -0.004 and y comes to 841.89 - 841.894 = -0.004. Both round to zero and must be
    // written without a minus sign, while 0.005 rounds up to 0.01.
    EXPECT_EQ(RbPdfRect(-0.004, 841.894, 0.005, 0), "0.00 0.00 0.01 0.00 re\n");
    EXPECT_EQ(RbPdfColour({1.0 / 3, 0.5, 0}), "0.333 0.500 0.000");
    EXPECT_EQ(RbPdfColour({-0.0004, 1, 0.0005}), "0.000 1.000 0.001");
    // Numbers that are not finite or far out of range still write finite numbers.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN and infinity are both written as 0.00, since PDF has no notation for either.
    EXPECT_EQ(RbPdfRect(nan, 0, std::numeric_limits<double>::infinity(), 0), "0.00 841.89 0.00 0.00 re\n");
    EXPECT_EQ(RbPdfRect(1e300, 0, 0, 0).find("nan"), std::string::npos);
}

TEST(RbPdfContent, EachKindAppendsItsOperators) {
    // The stroke is moved inward by half the line width so that its outer edge meets the box: x
    // becomes 100.5, the width 50 - 1 = 49, and the lower edge 841.89 - 200 - 30 + 0.5 = 612.39.
    RbPageItem dashed = Item(kRbItemBox, 100, 200, 50, 30);
    dashed.line_width = 1;
    dashed.dashed = true;
    RbPageItem solid = dashed;
    solid.dashed = false;
    // A rule is a filled rectangle as high as its line width, and its h of 99 is ignored: 841.89 -
    // 300 - 0.5 = 541.39, with a height of 0.50.
    RbPageItem rule = Item(kRbItemRule, 44, 300, 472, 99, {0.8, 0.8, 0.8});
    rule.line_width = 0.5;
    // For text y is the baseline, so neither the height nor the font size enters: 841.89 - 100 =
    // 741.89.
    RbPageItem hello = Item(kRbItemText, 50, 100, 0, 0, {0.2, 0.2, 0.2});
    hello.text = "Hello";
    hello.font_size = 12;
    hello.bold = true;
    RbPageItem accented = hello;
    accented.bold = false;
    accented.text = "caf\xC3\xA9 (1)";
    // The dashed box ends with "[] 0 d", without which later strokes on the page would be dashed
    // too. The two UTF-8 bytes of the accented letter become the single WinAnsi byte \351. Unknown
    // kinds append nothing.
    const struct {
        const char* what;
        RbPageItem item;
        std::string content;
    } cases[] = {
        {"fill", Item(kRbItemFill, 44, 44, 472, 20, {1, 0.5, 0}),
         "1.000 0.500 0.000 rg\n44.00 777.89 472.00 20.00 re\nf\n"},
        {"dashed box", dashed,
         "0.000 0.000 0.000 RG 1.00 w\n[3.00 3.00] 0 d\n100.50 612.39 49.00 29.00 re\nS\n[] 0 d\n"},
        {"solid box", solid, "0.000 0.000 0.000 RG 1.00 w\n100.50 612.39 49.00 29.00 re\nS\n"},
        {"rule", rule, "0.800 0.800 0.800 rg\n44.00 541.39 472.00 0.50 re\nf\n"},
        {"bold text", hello, "BT /F2 12.00 Tf 0.200 0.200 0.200 rg 50.00 741.89 Td (Hello) Tj ET\n"},
        {"regular text in WinAnsi", accented,
         "BT /F1 12.00 Tf 0.200 0.200 0.200 rg 50.00 741.89 Td (caf\\351 \\(1\\)) Tj ET\n"},
        {"kind 5", Item(5, 1, 2, 3, 4), ""},
        {"kind -1", Item(-1, 1, 2, 3, 4), ""},
    };
    for (const auto& c : cases) {
        const RbPdfPageStream page = RbPdfPageContent({c.item}, {});
        EXPECT_EQ(page.content, c.content) << c.what;
        EXPECT_EQ(page.xobjects, "") << c.what;
    }
    EXPECT_EQ(RbPdfPageContent({}, {}).content, "");

    // A clipped item is drawn inside a saved state with its clip rectangle.
    RbPageItem clipped = Item(kRbItemFill, 44, 44, 472, 20, {1, 0.5, 0});
    // The clip has its own rectangle, turned upward like the others: 841.89 - 20 - 40 = 781.89.
    // The closing Q lifts it again, so it does not reach the next item.
    clipped.clip = true;
    clipped.clip_x = 10;
    clipped.clip_y = 20;
    clipped.clip_w = 30;
    clipped.clip_h = 40;
    EXPECT_EQ(
        RbPdfPageContent({clipped}, {}).content,
        "q\n10.00 781.89 30.00 40.00 re\nW n\n1.000 0.500 0.000 rg\n44.00 777.89 472.00 20.00 re\nf\nQ\n");
}

TEST(RbPdfContent, PicturesCoverTheirBoxAndAreListedOncePerPage) {
    // Keyed by block and frame; the values are object number, width and height in pixels, and
    // resource name. {4, 0} has no width and stands for a picture that cannot be drawn.
    RbPdfImageTable images;
    images[{3, 0}] = {6, 1920, 1080, "Im1"};
    images[{3, 1}] = {7, 1000, 2000, "Im2"};
    images[{4, 0}] = {8, 0, 10, "Im3"};
    images[{5, 0}] = {16, 10, 10, "Im10"};

    // The picture is scaled until it covers the box and the clip cuts off the rest. 1920 x 1080 in
    // 100 x 100 takes the height, so the width is 1920 * 100 / 1080 = 177.78 and x is 100 - 77.78
    // / 2 = 61.11.
    const RbPdfPageStream wide = RbPdfPageContent({Picture(3, 0, 100, 200, 100, 100)}, images);
    EXPECT_EQ(wide.content,
              "q\n100.00 541.89 100.00 100.00 re\nW n\n177.78 0 0 100.00 61.11 541.89 cm /Im1 Do\nQ\n");
    EXPECT_EQ(wide.xobjects, "/Im1 6 0 R ");
    // A tall picture is scaled to the box's width and centred vertically, 115 beyond it above and below.
    const RbPdfPageStream tall = RbPdfPageContent({Picture(3, 1, 100, 200, 160, 90)}, images);
    EXPECT_NE(tall.content.find("160.00 0 0 320.00 100.00 436.89 cm /Im2 Do\n"), std::string::npos);

    // Drawn twice: two drawing groups, one entry; Im10 is not mistaken for Im1.
    const RbPdfPageStream twice = RbPdfPageContent(
        {Picture(5, 0, 0, 0, 10, 10), Picture(3, 0, 0, 0, 10, 10), Picture(3, 0, 50, 0, 10, 10)}, images);
    EXPECT_EQ(twice.xobjects, "/Im10 16 0 R /Im1 6 0 R ");
    std::size_t groups = 0;
    // The space in "/Im1 Do" keeps the drawing of Im10 out of this count.
    for (std::size_t at = twice.content.find("/Im1 Do"); at != std::string::npos;
         at = twice.content.find("/Im1 Do", at + 1))
        ++groups;
    EXPECT_EQ(groups, 2u);

    // Not in the table, or without pixels: nothing; with the item's clip only the saved state and the clip.
    RbPageItem missing = Picture(9, 9, 1, 2, 3, 4);
    EXPECT_EQ(RbPdfPageContent({missing, Picture(4, 0, 1, 2, 3, 4)}, images).content, "");
    missing.clip = true;
    missing.clip_w = 10;
    missing.clip_h = 10;
    const RbPdfPageStream clipped = RbPdfPageContent({missing}, images);
    EXPECT_EQ(clipped.content, "q\n0.00 831.89 10.00 10.00 re\nW n\nQ\n");
    EXPECT_EQ(clipped.xobjects, "");
    // A picture with the item's clip set too draws inside two nested saved states.
    RbPageItem framed = Picture(3, 0, 100, 200, 100, 100);
    framed.clip = true;
    const std::string nested = RbPdfPageContent({framed}, images).content;
    // Each q needs its own Q. An unbalanced pair would carry a clip over to whatever the page
    // draws next.
    EXPECT_EQ(nested.substr(0, 2), "q\n");
    EXPECT_EQ(nested.substr(nested.size() - 4), "Q\nQ\n");
}

TEST(RbPdfContent, AnyItemsGiveAWellFormedStream) {
    // The fixed seed gives the same 3000 inputs on each run, so the printed index i is enough to
    // find a failing one again.
    std::mt19937 rng(108);
    for (int i = 0; i < 3000; ++i) {
        std::string bytes(rng() % 600, '\0');
        for (char& b : bytes) b = static_cast<char>(rng());
        const std::string fault = pdf_checks::ItemsFault(bytes);
        EXPECT_EQ(fault, "") << i;
        // Stops at the first fault instead of reporting thousands of similar ones.
        if (!fault.empty()) break;
    }
    // Texts with every byte, NaN and huge coordinates among the decoded items.
    std::string text;
    // Includes NUL, the delimiters and sequences that are not valid UTF-8.
    for (int b = 0; b < 256; ++b) text += static_cast<char>(b);
    RbPageItem item = Item(kRbItemText, std::numeric_limits<double>::quiet_NaN(), 1e300, 0, 0);
    item.text = text;
    item.clip = true;
    item.clip_x = -std::numeric_limits<double>::infinity();
    EXPECT_EQ(pdf_checks::ContentFault(
                  RbPdfPageContent({item, Picture(1, 0, 0, 0, 0, 0)}, pdf_checks::ImageTable())),
              "");
    // Names in other scripts drawn with their faces, and font names inside a string, which select nothing.
    RbPageItems scripts = {Item(kRbItemText, 50, 100, 0, 0), Item(kRbItemText, 50, 120, 0, 0)};
    // The "/F7" and "/F1" in the text must stay plain characters within the string, while the
    // Greek letter needs a real change of font, to F3, between two strings.
    scripts[0].text = "C /F7 Hello /F1 \xCE\xA9 (\xE4\xBC\x9A)";
    scripts[1].text = "\xD0\x96 /F9 x";  // its face is left out of the table: "?"
    const RbPdfPageStream drawn = RbPdfPageContent(scripts, {}, pdf_checks::FontTable(scripts));
    EXPECT_EQ(pdf_checks::ContentFault(drawn), "") << drawn.content;
    EXPECT_NE(drawn.content.find("(C /F7 Hello /F1 ) Tj /F3 "), std::string::npos) << drawn.content;
}

// ---- the file ----

TEST(RbPdfFile, OneEmptyPageIsTheseBytes) {
    ScopedClock clock;
    // The page tree and the catalog come last because /Kids needs the page numbers, though the two
    // hold numbers 2 and 1. The table stays in number order, so its offsets are not ascending.
    // Object 1 starts at 580 and takes 49 bytes, which puts xref at 629.
    const std::string expected =
        std::string("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") +
        "3 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
        "/WinAnsiEncoding >>\nendobj\n"
        "4 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding "
        "/WinAnsiEncoding >>\nendobj\n"
        "5 0 obj\n<< /Title (Plan \\(draft\\)) /Producer (Halyx installation report) "
        "/CreationDate (D:20260305070809) >>\nendobj\n"
        "6 0 obj\n<<  /Length 0 >>\nstream\n\nendstream\nendobj\n"
        "7 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Resources << "
        "/Font << /F1 3 0 R /F2 4 0 R >> >> /Contents 6 0 R >>\nendobj\n"
        "2 0 obj\n<< /Type /Pages /Kids [7 0 R ] /Count 1 >>\nendobj\n"
        "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "xref\n0 8\n"
        "0000000000 65535 f \n"
        "0000000580 00000 n \n"
        "0000000522 00000 n \n"
        "0000000015 00000 n \n"
        "0000000112 00000 n \n"
        "0000000214 00000 n \n"
        "0000000330 00000 n \n"
        "0000000380 00000 n \n"
        "trailer\n<< /Size 8 /Root 1 0 R /Info 5 0 R >>\n"
        "startxref\n629\n%%EOF\n";
    // One page without items, which differs from an empty page list: that one is refused, as
    // NoPageWritesNothing shows.
    const std::string pdf = RbPdfFileBytes({RbPageItems()}, Titled("Plan (draft)"), {});
    EXPECT_EQ(pdf, expected);
    ExpectCrossReferenceTable(pdf);

    // The same through the file, whose bytes are these.
    common_ketra::testing::ScratchFolder folder;
    const fs::path path = folder / "plan.pdf";
    // Set beforehand to show that a successful write leaves the caller's error text untouched.
    std::string error = "kept";
    ASSERT_TRUE(RbWritePdf(Filename::FromPath(path), {RbPageItems()}, Titled("Plan (draft)"), {}, error));
    EXPECT_EQ(error, "kept");
    EXPECT_EQ(Bytes(path), expected);
}

TEST(RbPdfFile, TheInfoDictionaryHoldsTitleProducerAndTime) {
    ScopedClock clock;
    // A title of ASCII bytes alone, control characters included, is a literal string; anything
    // else becomes hexadecimal UTF-16BE. For the surrogate pair, U+1F3A5 less 0x10000 is 0xF3A5,
    // whose upper ten bits give D83C and lower ten DFA5. In "a\xC3(" the broken lead byte becomes
    // U+FFFD without swallowing the parenthesis.
    const struct {
        std::string title;
        std::string entry;
    } cases[] = {
        {"Plan (draft)", "/Title (Plan \\(draft\\))"},
        {"", "/Title ()"},
        {"back\\slash", "/Title (back\\\\slash)"},
        {"tab\there", "/Title (tab\\011here)"},
        // Beyond ASCII: UTF-16BE with its byte-order mark, whatever the page text's code page holds.
        {"Caf\xC3\xA9", "/Title <FEFF00430061006600E9>"},
        {"A \xE2\x80\x94 b", "/Title <FEFF00410020201400200062>"},
        {"\xE4\xBC\x9A\xE5\xA0\xB4 \xE2\x82\xAC\xE2\x80\x93", "/Title <FEFF4F1A5834002020AC2013>"},
        // A character beyond the first plane as its surrogate pair; bytes that are no character as U+FFFD.
        {"\xF0\x9F\x8E\xA5", "/Title <FEFFD83CDFA5>"},
        {"a\xC3(\xFF", "/Title <FEFF0061FFFD0028FFFD>"},
        {"\xED\xA0\x80", "/Title <FEFFFFFD>"},  // an encoded surrogate
    };
    for (const auto& c : cases) {
        const std::string pdf = RbPdfFileBytes({RbPageItems()}, Titled(c.title), {});
        EXPECT_NE(pdf.find("5 0 obj\n<< " + c.entry +
                           " /Producer (Halyx installation report) "
                           "/CreationDate (D:20260305070809) >>\nendobj\n"),
                  std::string::npos)
            << c.entry;
    }
    // The local clock, when no test holds it.
    RbSetPdfClockForTesting({});
    // The real time is unknown here, so only its range can be checked.
    const RbLocalTime now = RbPdfNow();
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    const std::string pdf = RbPdfFileBytes({RbPageItems()}, Titled("t"), {});
    // "20" and 12 more digits make the 14 of a full date and time, so a month or hour below 10 has
    // to be padded with a zero.
    EXPECT_TRUE(std::regex_search(pdf, std::regex("/CreationDate \\(D:20[0-9]{12}\\) >>")));
}

TEST(RbPdfFile, PagesAndPicturesTakeTheirObjectNumbersInOrder) {
    ScopedClock clock;
    const Bitmap picture = MakeBitmap(64, 36);
    int asked = 0;
    // Counts its calls to show that a picture found once is reused on later pages, whereas a null
    // answer is not remembered.
    const RbImageSource images = [&](Int32 block_id, Int32 frame_index) -> BaseBitmap* {
        ++asked;
        return block_id == 3 && frame_index == 0 ? picture.get() : nullptr;
    };
    RbPageItems page;
    page.push_back(Picture(3, 0, 100, 200, 100, 100));
    page.push_back(Picture(3, 0, 300, 200, 100, 100));
    page.push_back(Picture(8, 1, 0, 0, 10, 10));  // no picture: asked at each use
    const std::string pdf = RbPdfFileBytes({page, page}, Titled("Two"), images);
    EXPECT_EQ(asked, 3);  // (3, 0) once; (8, 1) on each page
    ExpectCrossReferenceTable(pdf);

    // The expected data is the same bitmap encoded here at quality 90, so the test pins the
    // quality the writer uses along with the bytes and their length.
    BaseContainer settings;
    settings.SetInt32(kImageSettingJpegQuality, 90);
    const auto jpeg = picture->Encode(kImageFormatJpeg, &settings);
    ASSERT_TRUE(jpeg);
    const std::string data(jpeg.GetValue().begin(), jpeg.GetValue().end());
    EXPECT_NE(
        pdf.find("6 0 obj\n<< /Type /XObject /Subtype /Image /Width 64 /Height 36 /ColorSpace /DeviceRGB "
                 "/BitsPerComponent 8 /Filter /DCTDecode /Length " +
                 std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n"),
        std::string::npos);
    // Objects 1 to 5 are fixed and the picture takes 6. Each page then takes two numbers, content
    // before page: 7 and 8, then 9 and 10. /Size is the highest number plus one, 11.
    for (const char* object :
         {"7 0 obj\n<<  /Length ", "9 0 obj\n<<  /Length ",
          "8 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Resources << /Font << /F1 3 "
          "0 R "
          "/F2 4 0 R >> /XObject << /Im1 6 0 R >> >> /Contents 7 0 R >>",
          "10 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Resources << /Font << /F1 3 "
          "0 R "
          "/F2 4 0 R >> /XObject << /Im1 6 0 R >> >> /Contents 9 0 R >>",
          "2 0 obj\n<< /Type /Pages /Kids [8 0 R 10 0 R ] /Count 2 >>", "trailer\n<< /Size 11 "}) {
        EXPECT_NE(pdf.find(object), std::string::npos) << object;
    }
    // The pictures come after the Info dictionary and before the first content.
    EXPECT_LT(pdf.find("5 0 obj"), pdf.find("6 0 obj"));
    EXPECT_LT(pdf.find("6 0 obj"), pdf.find("7 0 obj"));

    // An empty image source: no image object, the first content is object 6, the pictures draw nothing.
    const std::string plain = RbPdfFileBytes({page}, Titled("One"), {});
    // Without a picture number 6 falls to the first content, so picture numbers are not held in
    // reserve.
    EXPECT_NE(plain.find("6 0 obj\n<<  /Length 0 >>"), std::string::npos);
    EXPECT_EQ(plain.find("/XObject"), std::string::npos);
    // The check for carriage returns is made on this file because JPEG data may hold that byte by
    // chance.
    EXPECT_EQ(plain.find('\r'), std::string::npos);
}

TEST(RbPdfFile, APictureThatCannotBeEncodedTakesNoNumber) {
    ScopedClock clock;
    const Bitmap empty = MakeBitmap(0, 0);
    const Bitmap picture = MakeBitmap(20, 10);
    const RbImageSource images = [&](Int32 block_id, Int32) -> BaseBitmap* {
        return block_id == 1 ? empty.get() : picture.get();
    };
    // The picture without pixels is met first and again last, so a number or name wrongly given to
    // it would show: the good one would no longer be object 6 and Im1.
    RbPageItems page = {Picture(1, 0, 0, 0, 50, 50), Picture(2, 0, 0, 0, 50, 50),
                        Picture(1, 0, 0, 0, 50, 50)};
    const std::string pdf = RbPdfFileBytes({page}, Titled(""), images);
    EXPECT_NE(pdf.find("6 0 obj\n<< /Type /XObject /Subtype /Image /Width 20 /Height 10 "),
              std::string::npos);
    EXPECT_NE(pdf.find("/XObject << /Im1 6 0 R >>"), std::string::npos);
    EXPECT_NE(pdf.find("7 0 obj\n<<  /Length "), std::string::npos);
    // Objects up to 5, the picture 6, the content 7 and the page 8 make a /Size of 9.
    EXPECT_NE(pdf.find("trailer\n<< /Size 9 "), std::string::npos);
    // Only the stored picture is drawn.
    EXPECT_EQ(pdf.find("/Im2"), std::string::npos);
    ExpectCrossReferenceTable(pdf);
}

TEST(RbPdfFile, ALaidOutPageIsItsContentStream) {
    ScopedClock clock;
    RbPageItems page;
    RbAddFill(page, 0, 0, 595.276, 841.89, kRbPageColour);
    RbAddText(page, 46.77, 812.59, "Harbour \xE2\x80\x94 1 / 1", 8.5, false, kRbMuted);
    // The page is rendered on its own first, then looked for unchanged inside the file, with its
    // size as /Length and the line feed before endstream not counted.
    const std::string content = RbPdfPageContent(page, {}).content;
    const std::string pdf = RbPdfFileBytes({page}, Titled("Harbour"), {});
    EXPECT_NE(pdf.find("6 0 obj\n<<  /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                       "\nendstream\nendobj\n7 0 obj\n"),
              std::string::npos);
    // The dash is a single byte in WinAnsi, 0x97, which is 227 in octal.
    EXPECT_NE(content.find("(Harbour \\227 1 / 1) Tj ET\n"), std::string::npos);
    EXPECT_EQ(pdf.find('\r'), std::string::npos);
    ExpectCrossReferenceTable(pdf);
}

// ---- failures ----

class RbPdfWriteTest : public ::testing::Test {
protected:
    // The failure counters outlive a test, so one that was armed but not used up would otherwise
    // hit the next test's files.
    void TearDown() override {
        FailNextFileOpens(0);
        maxon::FailNextFileWrites(0);
    }
    // An older PDF at the path, as a person would have it.
    fs::path OlderPdf() {
        const fs::path path = folder_ / "report.pdf";
        // The stream is a temporary and closes at the end of the statement, so the bytes are on
        // disk before the path is returned.
        std::ofstream(path, std::ios::binary) << "%PDF-1.4 the older report";
        return path;
    }
    bool Write(const fs::path& path, const RbPageList& pages, std::string& error) {
        return RbWritePdf(Filename::FromPath(path), pages, Titled("Plan"), {}, error);
    }
    // Counts whatever is in the folder, so that a temporary file left by a failed write shows up.
    std::size_t FilesInFolder() const {
        return std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator());
    }
    common_ketra::testing::ScratchFolder folder_;
};

TEST_F(RbPdfWriteTest, NoPageWritesNothing) {
    std::string error;
    const fs::path path = folder_ / "none.pdf";
    EXPECT_FALSE(Write(path, {}, error));
    EXPECT_EQ(error, "The report has no page.");
    EXPECT_FALSE(fs::exists(path));
    // The refusal has to come before the target is touched, whether or not a file is there.
    const fs::path older = OlderPdf();
    EXPECT_FALSE(Write(older, {}, error));
    EXPECT_EQ(Bytes(older), "%PDF-1.4 the older report");
}

TEST_F(RbPdfWriteTest, ARefusedOpenOrWriteKeepsTheOlderFile) {
    const fs::path path = OlderPdf();
    for (const bool open : {true, false}) {
        // Each pass arms exactly one failure, first at opening and then at writing, where the file
        // has already been opened and could have been cut to nothing.
        if (open)
            FailNextFileOpens(1);
        else
            maxon::FailNextFileWrites(1);
        std::string error;
        EXPECT_FALSE(Write(path, {RbPageItems()}, error)) << open;
        EXPECT_EQ(error, kNotWritten) << open;
        EXPECT_EQ(Bytes(path), "%PDF-1.4 the older report") << open;
        EXPECT_EQ(FilesInFolder(), 1u) << open;  // nothing left beside it
    }
    // Once the file can be written again, it is replaced.
    std::string error;
    EXPECT_TRUE(Write(path, {RbPageItems()}, error));
    // The ninth byte tells the files apart: the older one has a space after "%PDF-1.4", the new
    // one a line feed.
    EXPECT_EQ(Bytes(path).substr(0, 9), "%PDF-1.4\n");
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(RbPdfWriteTest, AFolderOrAFileNoOneMayWriteIsNotWritten) {
    std::string error;
    // The path is an existing folder, which must be refused and still be a folder afterwards.
    EXPECT_FALSE(Write(folder_.path(), {RbPageItems()}, error));
    EXPECT_EQ(error, kNotWritten);
    EXPECT_TRUE(fs::is_directory(folder_.path()));

    const fs::path locked = OlderPdf();
    // On POSIX systems replacing a file by renaming needs rights on its folder only, so a
    // read-only target has to be refused by the writer itself.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Cleared so that the message from the call before cannot satisfy the next comparison.
    error.clear();
    EXPECT_FALSE(Write(locked, {RbPageItems()}, error));
    EXPECT_EQ(error, kNotWritten);
    EXPECT_EQ(Bytes(locked), "%PDF-1.4 the older report");

    error.clear();
    EXPECT_FALSE(Write(folder_ / "missing" / "report.pdf", {RbPageItems()}, error));
    EXPECT_EQ(error, kNotWritten);
}

}  // namespace
}  // namespace cinema
