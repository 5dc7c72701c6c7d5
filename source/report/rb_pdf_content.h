// One laid-out page as the bytes of its PDF content stream: each page item becomes a fixed run of PDF
// operators chosen by its kind, in list order, y turned upward (PDF y = 841.89 - page y). Plain operator
// text, never compressed, LF line ends only. A text is drawn run by run: Helvetica (/F1, bold /F2) in
// literal WinAnsi strings, an embedded face in hexadecimal two-byte codes. Also the small operands the file
// writer shares.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "report/rb_page_items.h"

namespace cinema {

// The sheet's height in points, where PDF space puts y = 0.
inline constexpr double kRbPdfSheetHeight = 841.89;

// One picture embedded in the file.
struct RbPdfImage {
    Int32 object_number = 0;  // of its image XObject
    Int32 width = 0;          // pixels
    Int32 height = 0;
    std::string
        name;  // its resource name: "Im" and the number of pictures stored up to it, this one included

    bool operator==(const RbPdfImage&) const = default;
};

// The file's pictures by (block id, frame index).
using RbPdfImageTable = std::map<std::pair<Int32, Int32>, RbPdfImage>;

// One installed face embedded in the file.
struct RbPdfFont {
    Int32 object_number = 0;  // of its Type0 font dictionary
    std::string name;         // its resource name: "F3", "F4", ... (F1 and F2 are Helvetica)
    std::map<std::uint32_t, std::uint16_t> codes;  // the face's glyph ids and the codes that draw them
};

// The file's embedded faces by face (RbTextFace).
using RbPdfFontTable = std::map<Int32, RbPdfFont>;

struct RbPdfPageStream {
    std::string content;
    // "/Name N 0 R " for each picture the page draws, once each, in order of first use.
    std::string xobjects;
    // "/Name N 0 R " for each embedded face the page draws with, once each, in order of first use.
    std::string fonts;
};

// A PDF literal string of the bytes: "(", ")" and "\" escaped with a backslash, bytes below 32 and above
// 126 as a backslash and three octal digits.
std::string RbPdfEscape(std::string_view bytes);
// The rectangle operand of a page-space rectangle: its lower-left corner in PDF space, then w and h, "re".
std::string RbPdfRect(double x, double y, double w, double h);
// The three components with three decimals, no operator.
std::string RbPdfColour(const RbColour& colour);

// The page's content stream, the pictures and the embedded faces it draws with; a picture item whose
// picture is not in the table draws nothing, and a character whose face is not in the font table prints
// as "?" in Helvetica.
RbPdfPageStream RbPdfPageContent(const RbPageItems& items, const RbPdfImageTable& images,
                                 const RbPdfFontTable& fonts = {});

}  // namespace cinema
