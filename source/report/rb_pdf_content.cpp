#include "report/rb_pdf_content.h"

#include <algorithm>

#include "report/rb_numbers.h"
#include "report/rb_text.h"

namespace cinema {

namespace {

void AppendNumber(std::string& out, double value) {
    RbAppendFixed(out, value, 2);
}

void AppendEscaped(std::string& out, std::string_view bytes) {
    out += '(';
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '(' || b == ')' || b == '\\') {
            out += '\\';
            out += c;
        } else if (b < 32 || b > 126) {
            const char octal[4] = {'\\', static_cast<char>('0' + (b >> 6)),
                                   static_cast<char>('0' + ((b >> 3) & 7)), static_cast<char>('0' + (b & 7))};
            out.append(octal, 4);
        } else {
            out += c;
        }
    }
    out += ')';
}

void AppendRect(std::string& out, double x, double y, double w, double h) {
    AppendNumber(out, x);
    out += ' ';
    AppendNumber(out, kRbPdfSheetHeight - y - h);
    out += ' ';
    AppendNumber(out, w);
    out += ' ';
    AppendNumber(out, h);
    out += " re\n";
}

void AppendColour(std::string& out, const RbColour& colour) {
    RbAppendFixed(out, colour.r, 3);
    out += ' ';
    RbAppendFixed(out, colour.g, 3);
    out += ' ';
    RbAppendFixed(out, colour.b, 3);
}

void AppendFill(std::string& out, const RbColour& colour, double x, double y, double w, double h) {
    AppendColour(out, colour);
    out += " rg\n";
    AppendRect(out, x, y, w, h);
    out += "f\n";
}

void AppendBox(std::string& out, const RbPageItem& item) {
    const double lw = item.line_width;
    AppendColour(out, item.colour);
    out += " RG ";
    AppendNumber(out, lw);
    out += " w\n";
    if (item.dashed) {
        std::string dash;
        RbAppendFixed(dash, 3.0 * lw, 2);
        out += '[' + dash + ' ' + dash + "] 0 d\n";
    }
    AppendRect(out, item.x + lw / 2.0, item.y + lw / 2.0, item.w - lw, item.h - lw);
    out += "S\n";
    if (item.dashed) out += "[] 0 d\n";
}

void AppendText(std::string& out, const RbPageItem& item) {
    out += item.bold ? "BT /F2 " : "BT /F1 ";
    AppendNumber(out, item.font_size);
    out += " Tf ";
    AppendColour(out, item.colour);
    out += " rg ";
    AppendNumber(out, item.x);
    out += ' ';
    AppendNumber(out, kRbPdfSheetHeight - item.y);
    out += " Td ";
    AppendEscaped(out, RbWinAnsi(item.text));
    out += " Tj ET\n";
}

// The picture covers the item's box, centred, clipped to the box.
void AppendPicture(std::string& out, std::string& xobjects, const RbPageItem& item,
                   const RbPdfImageTable& images) {
    const auto found = images.find({item.block_id, item.frame_index});
    if (found == images.end()) return;
    const RbPdfImage& image = found->second;
    if (image.width <= 0 || image.height <= 0) return;
    if (xobjects.find('/' + image.name + ' ') == std::string::npos)
        xobjects += '/' + image.name + ' ' + std::to_string(image.object_number) + " 0 R ";

    const double x = item.x;
    const double y = item.y;
    const double w = item.w;
    const double h = item.h;
    const double picture_aspect = static_cast<double>(image.width) / image.height;
    const double box_aspect = w / std::max(h, 0.000001);
    double dw, dh, dx, dy;
    if (picture_aspect > box_aspect) {
        dh = h;
        dw = h * picture_aspect;
        dx = x - (dw - w) / 2.0;
        dy = y;
    } else {
        dw = w;
        dh = w / picture_aspect;
        dx = x;
        dy = y - (dh - h) / 2.0;
    }
    out += "q\n";
    AppendRect(out, x, y, w, h);
    out += "W n\n";
    AppendNumber(out, dw);
    out += " 0 0 ";
    AppendNumber(out, dh);
    out += ' ';
    AppendNumber(out, dx);
    out += ' ';
    AppendNumber(out, kRbPdfSheetHeight - dy - dh);
    out += " cm /" + image.name + " Do\nQ\n";
}

}  // namespace

std::string RbPdfEscape(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 2);
    AppendEscaped(out, bytes);
    return out;
}

std::string RbPdfRect(double x, double y, double w, double h) {
    std::string out;
    AppendRect(out, x, y, w, h);
    return out;
}

std::string RbPdfColour(const RbColour& colour) {
    std::string out;
    AppendColour(out, colour);
    return out;
}

RbPdfPageStream RbPdfPageContent(const RbPageItems& items, const RbPdfImageTable& images) {
    RbPdfPageStream page;
    std::string& out = page.content;
    out.reserve(items.size() * 64);
    for (const RbPageItem& item : items) {
        if (item.clip) {
            out += "q\n";
            AppendRect(out, item.clip_x, item.clip_y, item.clip_w, item.clip_h);
            out += "W n\n";
        }
        switch (item.kind) {
            case kRbItemFill:
                AppendFill(out, item.colour, item.x, item.y, item.w, item.h);
                break;
            case kRbItemBox:
                AppendBox(out, item);
                break;
            case kRbItemRule:
                AppendFill(out, item.colour, item.x, item.y, item.w, item.line_width);
                break;
            case kRbItemText:
                AppendText(out, item);
                break;
            case kRbItemPicture:
                AppendPicture(out, page.xobjects, item, images);
                break;
            default:
                break;
        }
        if (item.clip) out += "Q\n";
    }
    return page;
}

}  // namespace cinema
