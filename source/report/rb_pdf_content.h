// One laid-out page as the bytes of its PDF content stream: each page item becomes a fixed run of PDF
// operators chosen by its kind, in list order, y turned upward (PDF y = 841.89 - page y). Plain operator
// text, never compressed, LF line ends only. Also the small operands the file writer shares.
#pragma once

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

struct RbPdfPageStream {
    std::string content;
    // "/Name N 0 R " for each picture the page draws, once each, in order of first use.
    std::string xobjects;
};

// A PDF literal string of the bytes: "(", ")" and "\" escaped with a backslash, bytes below 32 and above
// 126 as a backslash and three octal digits.
std::string RbPdfEscape(std::string_view bytes);
// The rectangle operand of a page-space rectangle: its lower-left corner in PDF space, then w and h, "re".
std::string RbPdfRect(double x, double y, double w, double h);
// The three components with three decimals, no operator.
std::string RbPdfColour(const RbColour& colour);

// The page's content stream and the pictures it draws; a picture item whose picture is not in the table
// draws nothing.
RbPdfPageStream RbPdfPageContent(const RbPageItems& items, const RbPdfImageTable& images);

}  // namespace cinema
