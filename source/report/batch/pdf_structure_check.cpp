/*
 * Follows a PDF's bytes from the tail: the last startxref gives the table's offset, the table
 * gives each object's offset, and the bytes found there must name that object. The first step that
 * does not hold ends the walk. Offsets read from the file are compared with its size before they
 * are used as positions, because substr throws when it starts past the end.
 */
#include "report/batch/pdf_structure_check.h"

#include <cstdint>
#include <optional>

namespace cinema {

namespace {

// The decimal number at `at` (digits only, at most 18 of them); none when no digit stands there.
std::optional<std::uint64_t> DecimalAt(std::string_view bytes, std::size_t at) {
    // Eighteen digits stay below 10^18, so the value cannot overflow; further digits are left
    // unread.
    std::uint64_t value = 0;
    std::size_t digits = 0;
    while (at + digits < bytes.size() && digits < 18) {
        const char c = bytes[at + digits];
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    return value;
}

PdfStructureCheck Fail(std::string reason) {
    return {false, std::move(reason)};
}

}  // namespace

PdfStructureCheck CheckPdfStructure(std::string_view bytes) {
    if (bytes.substr(0, 8) != "%PDF-1.4") return Fail("no header");
    const std::size_t mark = bytes.rfind("startxref\n");
    if (mark == std::string_view::npos) return Fail("no startxref");
    const std::optional<std::uint64_t> offset = DecimalAt(bytes, mark + 10);
    if (!offset) return Fail("startxref has no offset");
    if (*offset > bytes.size() || bytes.substr(*offset, 5) != "xref\n")
        return Fail("startxref does not point at xref");
    const std::size_t table = static_cast<std::size_t>(*offset);
    const std::size_t line_end = bytes.find('\n', table + 5);
    if (line_end == std::string_view::npos) return Fail("xref has no subsection line");
    // Skips "xref\n" and the two characters "0 ": from the line "0 12" it reads 12, a count that
    // includes entry 0.
    const std::optional<std::uint64_t> count = DecimalAt(bytes, table + 7);
    if (!count) return Fail("xref has no entry count");
    const std::size_t first = line_end + 1;
    for (std::uint64_t k = 1; k < *count; ++k) {
        const std::string off = "xref entry " + std::to_string(k) + " is off";
        // Bounding k by the bytes left keeps k * 20, with 20 bytes to an entry, from overflowing
        // on a huge count.
        if (k > (bytes.size() - first) / 20 + 1) return Fail(off);
        const std::size_t entry = first + static_cast<std::size_t>(k) * 20;
        if (entry + 10 > bytes.size()) return Fail(off);
        const std::optional<std::uint64_t> at = DecimalAt(bytes.substr(entry, 10), 0);
        if (!at || *at >= bytes.size()) return Fail(off);
        const std::string head = std::to_string(k) + " 0 obj";
        if (bytes.substr(static_cast<std::size_t>(*at), head.size()) != head) return Fail(off);
    }
    if (bytes.find("%%EOF") == std::string_view::npos) return {false, std::string()};
    return {true, std::string()};
}

}  // namespace cinema
