// The report's laid-out pages as one PDF 1.4 file: the standard Helvetica and Helvetica-Bold fonts with
// the WinAnsi encoding, subsets of the installed faces that draw the characters Helvetica cannot print
// (rb_pdf_fonts.h; none for a report Helvetica prints), every distinct frame picture once as a JPEG image,
// one plain content stream per page and an Info dictionary with the title, the producer and the creation
// time. The file is built in memory and written with one write through the host's file services, beside
// the target and moved into place, so that a failed write leaves an older file whole.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/string.h"
#include "report/rb_model.h"
#include "report/rb_pagination.h"

namespace cinema {

// The file under construction: its bytes and, at entry n - 1, the byte offset of object n (0 until it is
// written).
struct RbPdfBuffer {
    std::string bytes;
    std::vector<UInt64> offsets;

    // Takes the next object number.
    Int32 NewObject();
};

// "N 0 obj\n" + body + "\nendobj\n", its offset recorded.
void RbPdfWriteObject(RbPdfBuffer& buffer, Int32 number, std::string_view body);
// "N 0 obj\n<< " + entries + " /Length L >>\nstream\n" + data + "\nendstream\nendobj\n", its offset
// recorded.
void RbPdfWriteStream(RbPdfBuffer& buffer, Int32 number, std::string_view entries, std::string_view data);

// A string of the Info dictionary as a PDF text string: a literal of its bytes when the text is ASCII,
// else UTF-16BE with its byte-order mark, written in hexadecimal, so that viewers read any text right.
std::string RbPdfTextString(std::string_view utf8);

// A moment of the local calendar.
struct RbLocalTime {
    Int32 year = 1970;
    Int32 month = 1;  // 1 to 12
    Int32 day = 1;
    Int32 hour = 0;  // 0 to 23
    Int32 minute = 0;
    Int32 second = 0;
};

// The local clock's time now, or the time of the clock a test put in its place.
RbLocalTime RbPdfNow();
// Puts `clock` in place of the local clock; an empty one puts the local clock back.
void RbSetPdfClockForTesting(std::function<RbLocalTime()> clock);

// The file's bytes: the pages in order, the report's title, the pictures of the source (each (block id,
// frame index) encoded once; one that cannot be had or encoded is left out and draws nothing).
std::string RbPdfFileBytes(const RbPageList& pages, const RbReport& report, const RbImageSource& images);

// Writes the file; false with the reason in `error` when there is no page or the file could not be
// written (the path is then left as it was). `error` is left alone on success.
bool RbWritePdf(const Filename& path, const RbPageList& pages, const RbReport& report,
                const RbImageSource& images, std::string& error);

}  // namespace cinema
