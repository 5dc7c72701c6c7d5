/*
 * Turns one page's items into a PDF content stream and gathers the resource entries for the
 * embedded fonts and pictures that the stream names. RbPdfPageContent walks the items in order and
 * hands each to the writer for its kind; they all put their operators through one ContentWriter,
 * which buffers them before they reach the page's string. Items arrive in points with y downward,
 * and y is turned upward at the moment a coordinate is written. The font and image tables are only
 * read, and their object numbers must already be set.
 */
#include "report/rb_pdf_content.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "report/rb_numbers.h"
#include "report/rb_text.h"

namespace cinema {

namespace {

// Content bytes gathered on the stack and appended to their string a few kilobytes at a time: a page
// writes tens of thousands of small pieces.
class ContentWriter {
public:
    // Keeps a reference, so the string must outlive the writer. Its content is complete only after
    // Flush or the destructor.
    explicit ContentWriter(std::string& out) : out_(out) {}
    ~ContentWriter() { Flush(); }
    ContentWriter(const ContentWriter&) = delete;
    ContentWriter& operator=(const ContentWriter&) = delete;

    ContentWriter& Put(std::string_view text) {
        // Pending bytes go out first, so the order holds even when a text larger than the whole
        // buffer bypasses it.
        if (text.size() > kRoom - size_) {
            Flush();
            if (text.size() > kRoom) {
                out_.append(text);
                return *this;
            }
        }
        std::memcpy(buffer_ + size_, text.data(), text.size());
        size_ += text.size();
        return *this;
    }
    ContentWriter& Put(char c) {
        if (size_ == kRoom) Flush();
        buffer_[size_++] = c;
        return *this;
    }
    // A coordinate, length, line width or font size: two decimals.
    ContentWriter& Number(double value) { return Fixed(value, 2); }
    ContentWriter& Fixed(double value, Int32 decimals) {
        // RbFormatFixed writes straight into the buffer and is told no limit, so room for its
        // longest text and one more byte is made beforehand.
        if (kRoom - size_ < kRbFixedMaxLength + 1) Flush();
        size_ += RbFormatFixed(value, decimals, buffer_ + size_);
        return *this;
    }
    // The three components with three decimals; the last colour's text is kept, as items repeat it.
    ContentWriter& Colour(const RbColour& colour) {
        // Only the digits are reused. The callers still write rg or RG each time, because PDF
        // keeps the fill and stroke colours apart and a Q brings back older ones.
        if (!has_colour_ || !(colour == colour_)) {
            colour_text_.clear();
            RbAppendFixed(colour_text_, colour.r, 3);
            colour_text_ += ' ';
            RbAppendFixed(colour_text_, colour.g, 3);
            colour_text_ += ' ';
            RbAppendFixed(colour_text_, colour.b, 3);
            colour_ = colour;
            has_colour_ = true;
        }
        return Put(colour_text_);
    }
    // A page-space rectangle as the operands of "re": its lower-left corner in PDF space, w and h.
    ContentWriter& Rect(double x, double y, double w, double h) {
        // PDF measures from the sheet's bottom to the rectangle's lower edge, so both y and h are
        // subtracted: on a sheet 841.89 high, y 100 with h 50 gives 691.89.
        Number(x).Put(' ').Number(kRbPdfSheetHeight - y - h).Put(' ').Number(w).Put(' ').Number(h);
        return Put(" re\n");
    }
    // A hexadecimal string of two-byte codes.
    ContentWriter& Hex(const std::vector<std::uint16_t>& codes) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        Put('<');
        for (const std::uint16_t code : codes) {
            const char digits[4] = {kDigits[code >> 12], kDigits[(code >> 8) & 0xF],
                                    kDigits[(code >> 4) & 0xF], kDigits[code & 0xF]};
            Put(std::string_view(digits, 4));
        }
        return Put('>');
    }
    ContentWriter& Escaped(std::string_view bytes) {
        Put('(');
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            // These three would otherwise end, nest or escape within the literal string.
            if (b == '(' || b == ')' || b == '\\') {
                Put('\\').Put(c);
            } else if (b < 32 || b > 126) {
                // Three octal digits are written even for small values, so that a digit following
                // in the text is not read as part of the escape. Byte 233 gives 3, 5 and 1: \351.
                const char octal[4] = {'\\', static_cast<char>('0' + (b >> 6)),
                                       static_cast<char>('0' + ((b >> 3) & 7)),
                                       static_cast<char>('0' + (b & 7))};
                Put(std::string_view(octal, 4));
            } else {
                Put(c);
            }
        }
        return Put(')');
    }
    void Flush() {
        out_.append(buffer_, size_);
        size_ = 0;
    }

private:
    static constexpr std::size_t kRoom = 8192;
    std::string& out_;
    char buffer_[kRoom];
    std::size_t size_ = 0;
    bool has_colour_ = false;
    RbColour colour_;
    std::string colour_text_;
};

void WriteFill(ContentWriter& out, const RbColour& colour, double x, double y, double w, double h) {
    // The colour has to precede the path, since PDF allows no colour operator between building a
    // path and painting it.
    out.Colour(colour).Put(" rg\n").Rect(x, y, w, h).Put("f\n");
}

void WriteBox(ContentWriter& out, const RbPageItem& item) {
    const double lw = item.line_width;
    out.Colour(item.colour).Put(" RG ").Number(lw).Put(" w\n");
    if (item.dashed) out.Put('[').Number(3.0 * lw).Put(' ').Number(3.0 * lw).Put("] 0 d\n");
    // A stroke is centred on its path, so the path is drawn in by half the line width to keep the
    // ink inside the item. With x 10, w 100 and a width of 1 it runs from 10.5 to 109.5, and the
    // ink from 10 to 110.
    out.Rect(item.x + lw / 2.0, item.y + lw / 2.0, item.w - lw, item.h - lw).Put("S\n");
    // The dash pattern is graphics state and would carry over to later boxes, so it is set back to
    // solid.
    if (item.dashed) out.Put("[] 0 d\n");
}

// A piece of a text in one font: Helvetica's WinAnsi bytes, or an embedded face's codes.
struct TextPiece {
    const RbPdfFont* font = nullptr;  // null: Helvetica
    std::string bytes;
    std::vector<std::uint16_t> codes;
};

// The text's pieces: its runs, with a face the file does not embed printed as "?" in Helvetica and pieces of
// one font joined. An empty text is one empty Helvetica piece.
std::vector<TextPiece> TextPieces(const RbPageItem& item, const RbPdfFontTable& fonts) {
    std::vector<TextPiece> pieces;
    const auto piece_of = [&pieces](const RbPdfFont* font) -> TextPiece& {
        // Null compares equal to null, so WinAnsi runs and the "?" substitutes next to them end up
        // in one Helvetica piece.
        if (pieces.empty() || pieces.back().font != font) pieces.emplace_back().font = font;
        return pieces.back();
    };
    for (const RbTextRun& run : RbTextRuns(item.text, item.bold)) {
        if (run.face < 0) {
            piece_of(nullptr).bytes += run.winansi;
            continue;
        }
        const auto embedded = fonts.find(run.face);
        const RbPdfFont* font = embedded == fonts.end() ? nullptr : &embedded->second;
        for (const RbRunGlyph& glyph : run.glyphs) {
            if (font) {
                // A face can be embedded and still lack a code for this glyph; then that glyph
                // alone becomes "?", one for each glyph and not for each character.
                if (const auto code = font->codes.find(glyph.glyph); code != font->codes.end()) {
                    piece_of(font).codes.push_back(code->second);
                    continue;
                }
            }
            piece_of(nullptr).bytes += '?';
        }
    }
    if (pieces.empty()) pieces.emplace_back();
    return pieces;
}

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

void WriteText(ContentWriter& out, std::string& page_fonts, const RbPageItem& item,
               const RbPdfFontTable& fonts) {
    const char* core = item.bold ? "F2" : "F1";
    // Plain ASCII needs no split into runs and no embedded face, so it takes this shorter path. An
    // empty text passes the test too.
    if (IsAscii(item.text)) {
        out.Put("BT /").Put(core).Put(' ').Number(item.font_size).Put(" Tf ").Colour(item.colour).Put(" rg ");
        out.Number(item.x).Put(' ').Number(kRbPdfSheetHeight - item.y).Put(" Td ");
        out.Escaped(RbWinAnsi(item.text)).Put(" Tj ET\n");
        return;
    }
    const std::vector<TextPiece> pieces = TextPieces(item, fonts);
    out.Put("BT ");
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const TextPiece& piece = pieces[i];
        if (i > 0) out.Put(' ');
        out.Put('/').Put(piece.font ? std::string_view(piece.font->name) : std::string_view(core)).Put(' ');
        out.Number(item.font_size).Put(" Tf ");
        // Colour and position are set once. Each Tj leaves the text position at the end of what it
        // showed, so the later pieces follow on without a Td of their own.
        if (i == 0) {
            out.Colour(item.colour).Put(" rg ");
            out.Number(item.x).Put(' ').Number(kRbPdfSheetHeight - item.y).Put(" Td ");
        }
        if (piece.font) {
            const std::string entry =
                '/' + piece.font->name + ' ' + std::to_string(piece.font->object_number) + " 0 R ";
            // Each font is entered once per page. The leading slash and the closing " 0 R " keep
            // an entry from matching inside a longer one. The core fonts are not entered here.
            if (page_fonts.find(entry) == std::string::npos) page_fonts += entry;
            out.Hex(piece.codes);
        } else {
            out.Escaped(piece.bytes);
        }
        out.Put(" Tj");
    }
    out.Put(" ET\n");
}

// The picture covers the item's box, centred, clipped to the box.
void WritePicture(ContentWriter& out, std::string& xobjects, const RbPageItem& item,
                  const RbPdfImageTable& images) {
    const auto found = images.find({item.block_id, item.frame_index});
    if (found == images.end()) return;
    const RbPdfImage& image = found->second;
    // Guards the divisions by the height and by the aspect below. Returning before the resource
    // entry is made also keeps an undrawn picture out of the page's list.
    if (image.width <= 0 || image.height <= 0) return;
    // The space after the name keeps a short name from being found as the start of a longer one.
    if (xobjects.find('/' + image.name + ' ') == std::string::npos)
        xobjects += '/' + image.name + ' ' + std::to_string(image.object_number) + " 0 R ";

    const double x = item.x;
    const double y = item.y;
    const double w = item.w;
    const double h = item.h;
    const double picture_aspect = static_cast<double>(image.width) / image.height;
    // The floor avoids dividing by zero for a box without height.
    const double box_aspect = w / std::max(h, 0.000001);
    double dw, dh, dx, dy;
    // The side that would fall short decides the scale, and the other overhangs equally at both
    // ends. A 1920 x 1080 picture in a 100 x 100 box becomes 177.78 wide and 100 high, starting
    // 38.89 left of the box.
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
    out.Put("q\n").Rect(x, y, w, h).Put("W n\n");
    // An image fills the unit square in PDF, so this matrix stretches it to dw by dh and moves its
    // lower-left corner into place.
    out.Number(dw).Put(" 0 0 ").Number(dh).Put(' ').Number(dx).Put(' ').Number(kRbPdfSheetHeight - dy - dh);
    out.Put(" cm /").Put(image.name).Put(" Do\nQ\n");
}

}  // namespace

std::string RbPdfEscape(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 2);
    // The temporary writer is destroyed at the end of this statement, which flushes it before the
    // string is returned.
    ContentWriter(out).Escaped(bytes);
    return out;
}

std::string RbPdfRect(double x, double y, double w, double h) {
    std::string out;
    ContentWriter(out).Rect(x, y, w, h);
    return out;
}

std::string RbPdfColour(const RbColour& colour) {
    std::string out;
    ContentWriter(out).Colour(colour);
    return out;
}

RbPdfPageStream RbPdfPageContent(const RbPageItems& items, const RbPdfImageTable& images,
                                 const RbPdfFontTable& fonts) {
    RbPdfPageStream page;
    page.content.reserve(items.size() * 64);
    ContentWriter out(page.content);
    for (const RbPageItem& item : items) {
        // A PDF clip can only be narrowed, so the state is saved here and the Q after the item
        // brings the full page back.
        if (item.clip) out.Put("q\n").Rect(item.clip_x, item.clip_y, item.clip_w, item.clip_h).Put("W n\n");
        switch (item.kind) {
            case kRbItemFill:
                WriteFill(out, item.colour, item.x, item.y, item.w, item.h);
                break;
            case kRbItemBox:
                WriteBox(out, item);
                break;
            case kRbItemRule:
                // The thickness comes from line_width, not h, and has no lower limit here, unlike
                // on the canvas.
                WriteFill(out, item.colour, item.x, item.y, item.w, item.line_width);
                break;
            case kRbItemText:
                WriteText(out, page.fonts, item, fonts);
                break;
            case kRbItemPicture:
                WritePicture(out, page.xobjects, item, images);
                break;
            default:
                break;
        }
        if (item.clip) out.Put("Q\n");
    }
    // The writer's destructor runs only after the return value is set up, so the buffered rest
    // must go out now; the destructor then has nothing left to append.
    out.Flush();
    return page;
}

}  // namespace cinema
