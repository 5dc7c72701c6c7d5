/*
 * Builds small PDFs in memory, damages them one place at a time and checks what CheckPdfStructure
 * says of each. Pdf makes a sound file with true offsets; Replace and ShiftEntry return altered
 * copies of it, the latter finding its target through EntryOf. The cases cover the header,
 * startxref, the cross-reference entries and the end marker. Files from the report's own writer
 * must pass as well.
 */
#include "report/batch/pdf_structure_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "report/rb_model.h"
#include "report/rb_pdf_writer.h"

namespace cinema {
namespace {

// A small well-formed PDF of `objects` objects, its cross-reference table with 20-byte entries.
// `head` stands after the header line, before the first object.
std::string Pdf(int objects, const std::string& tail = "%%EOF\n", const std::string& head = "") {
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n" + head;
    std::vector<std::size_t> offsets;
    for (int k = 1; k <= objects; ++k) {
        // Taken before the object is appended, so the offset points at its number. With no head
        // the first is 15, and objects with one-digit numbers are 26 bytes long, giving 15, 41,
        // 67, 93.
        offsets.push_back(out.size());
        out += std::to_string(k) + " 0 obj\n<< /N " + std::to_string(k) + " >>\nendobj\n";
    }
    const std::size_t xref = out.size();
    // The table counts one more than the objects because entry 0 is the free entry, also 20 bytes
    // long.
    out += "xref\n0 " + std::to_string(objects + 1) + "\n0000000000 65535 f \n";
    for (std::size_t at : offsets) {
        // 20 bytes of entry and the closing zero.
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", at);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(objects + 1) + " >>\nstartxref\n" + std::to_string(xref) +
           "\n" + tail;
    return out;
}

// Replaces the first occurrence of `from` after the header.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from, 8);
    // A pattern that is not found fails the test; otherwise a case would go on with an undamaged
    // file.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string EntryOf(const std::string& pdf, int k) {
    // The line feed before xref keeps startxref from matching. Six bytes on stands the "0 5" line,
    // and entry 0 starts after its end; entry k is 20 * k bytes further, and its first ten
    // characters are the offset.
    const std::size_t first = pdf.find('\n', pdf.find("\nxref\n") + 6) + 1;
    return pdf.substr(first + 20 * static_cast<std::size_t>(k), 10);
}

std::string ShiftEntry(const std::string& pdf, int k, long by) {
    const std::string entry = EntryOf(pdf, k);
    char moved[11];
    // Keeps the ten-digit width, so the file's other offsets stay true: entry 3 of four objects
    // goes from 0000000067 to 0000000066.
    std::snprintf(moved, sizeof moved, "%010ld", std::stol(entry) + by);
    return Replace(pdf, entry, moved);
}

TEST(PdfStructureCheck, DamagedFilesFailWithTheirFirstFailingStep) {
    const std::string good = Pdf(4);
    struct Case {
        const char* what;
        std::string bytes;
        bool passed;
        std::string reason;
    } cases[] = {
        {"well formed", good, true, ""},
        {"a single object", Pdf(1), true, ""},
        {"%%EOF in the middle of the file", Pdf(3, "\n", "%%EOF\n"), true, ""},
        {"another version", "%PDF-1.5" + good.substr(8), false, "no header"},
        {"shorter than a header", "%PDF-1", false, "no header"},
        {"empty", "", false, "no header"},
        {"no startxref", Replace(good, "startxref\n", "startxrex\n"), false, "no startxref"},
        {"startxref without a line feed", Replace(good, "startxref\n", "startxref "), false, "no startxref"},
        {"an offset that misses", Replace(good, "startxref\n", "startxref\n1"), false,
         "startxref does not point at xref"},
        {"an offset past the end", Replace(good, "startxref\n", "startxref\n99999999999"), false,
         "startxref does not point at xref"},
        {"an entry one byte early", ShiftEntry(good, 3, -1), false, "xref entry 3 is off"},
        {"an entry past the end", Replace(good, EntryOf(good, 2), "9999999999"), false,
         "xref entry 2 is off"},
        {"a count beyond the table", Replace(good, "xref\n0 5\n", "xref\n0 9\n"), false,
         "xref entry 5 is off"},
        {"a huge count", Replace(good, "xref\n0 5\n", "xref\n0 999999999999999999\n"), false,
         "xref entry 5 is off"},
        {"no end marker", Pdf(2, "\n"), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PdfStructureCheck check = CheckPdfStructure(c.bytes);
        EXPECT_EQ(check.passed, c.passed);
        // Both fields are needed: a file without %%EOF fails with an empty reason, the same reason
        // that a sound file has.
        EXPECT_EQ(check.reason, c.reason);
    }
}

// The last "startxref" counts: an earlier one pointing nowhere is passed over.
TEST(PdfStructureCheck, TheLastStartxrefCounts) {
    // The head goes in before the offsets are taken, so the table stays right. The early startxref
    // names byte 7, which lies inside the header line.
    const std::string pdf = Pdf(2, "%%EOF\n", "%startxref\n7\n");
    const PdfStructureCheck check = CheckPdfStructure(pdf);
    EXPECT_TRUE(check.passed) << check.reason;
}

// What the report's PDF writer writes passes, with pages of nothing and over several pages.
TEST(PdfStructureCheck, TheReportWritersFilesPass) {
    RbReport report;
    report.header.title = "Plan";
    for (std::size_t pages : {1u, 3u}) {
        const PdfStructureCheck check = CheckPdfStructure(RbPdfFileBytes(RbPageList(pages), report, {}));
        EXPECT_TRUE(check.passed) << pages << ": " << check.reason;
    }
}

}  // namespace
}  // namespace cinema
