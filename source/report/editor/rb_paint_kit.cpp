// The editor's widget painters shared by its views and panels: buttons, labels, paragraphs, single-line
// fields and text areas with their caret and selection, drop-downs, check boxes, layout choices and the
// tooltip; and the wrap and caret measures the text painters rely on.
#include <algorithm>
#include <cmath>

#include "report/editor/rb_editor.h"

namespace cinema {
namespace {

// Text is handled as UTF-8 bytes: wrapping yields byte spans, and the painters measure and draw
// the substring of each span. The widget painters add a hit area for the mouse as they draw, while
// in measure mode they return early, with the height where the caller needs one. A look set by
// SetFieldStyle serves the next text field or area and is then cleared. The field under edit reads
// the shared caret, anchor and scroll, and writes its position and metrics back to the edit
// members. PaintTooltip looks its target up in the hits, so it has to follow the painters that add
// them.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Needs i < limit, as it steps over the first byte without looking. For a two-byte character at 0
// it returns 2, and it doesn't run past limit if the character is cut short.
std::size_t NextCharEnd(const std::string& text, std::size_t i, std::size_t limit) {
    ++i;
    while (i < limit && IsContinuation(static_cast<unsigned char>(text[i]))) ++i;
    return i;
}

double SpanWidth(RbCanvas& canvas, const std::string& text, std::size_t begin, std::size_t end, Int32 style,
                 double size) {
    if (end <= begin) return 0.0;
    return canvas.TextWidth(text.substr(begin, end - begin), style, size);
}

// Only a to z change, so the bytes of multi-byte characters stay whole and the length is kept.
std::string UpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// Pulls each channel towards 0.953 and keeps a quarter of the distance: 0 becomes about 0.715, and
// 0.953 stays.
RbColour Faded(const RbColour& c) {
    auto f = [](double v) { return 0.953 + 0.25 * (v - 0.953); };
    return {f(c.r), f(c.g), f(c.b)};
}

// Whether [begin, end) is wider than max_width. A long span is first tried by a prefix of a few bytes a
// pixel: widths grow with the prefix, so a prefix that is too wide settles it without measuring a whole
// long word.
bool WiderThan(RbCanvas& canvas, const std::string& text, std::size_t begin, std::size_t end,
               double max_width, Int32 style, double size) {
    const double limit = 4.0 * std::max(max_width, 0.0) + 16.0;
    if (static_cast<double>(end - begin) > limit) {
        // A width of 100 allows 416 bytes before this shortcut is tried. The cut moves forward to
        // a character's start, so no half character is measured.
        std::size_t prefix = begin + static_cast<std::size_t>(limit);
        while (prefix < end && IsContinuation(static_cast<unsigned char>(text[prefix]))) ++prefix;
        if (SpanWidth(canvas, text, begin, prefix, style, size) > max_width) return true;
    }
    return SpanWidth(canvas, text, begin, end, style, size) > max_width;
}

// Lines of one paragraph [begin, end) (no line break inside), appended to `lines`.
void WrapParagraph(RbCanvas& canvas, const std::string& text, std::size_t begin, std::size_t end,
                   double max_width, Int32 style, double size, std::vector<RbLineSpan>& lines) {
    // An empty paragraph still gives one empty span, so a blank line takes up a row and the caret
    // can stand on it.
    if (begin == end) {
        lines.push_back({begin, begin});
        return;
    }
    std::size_t start = begin;
    while (start < end) {
        std::size_t accepted = start;
        // Tries a break at each space and at the paragraph's end, and keeps the last that fits.
        // For "one two three" with room for "one two", 3 and 7 are accepted and 13 is too wide:
        // the line is [0, 7) and the next starts at 8. The space at the break belongs to no span.
        for (std::size_t c = start + 1; c <= end; ++c) {
            if (c < end && text[c] != ' ') continue;
            if (WiderThan(canvas, text, start, c, max_width, style, size)) break;
            accepted = c;
            if (c == end) break;
        }
        if (accepted > start) {
            lines.push_back({start, accepted});
            start = accepted == end ? end : accepted + 1;
            continue;
        }
        // The first word alone is too wide: as many characters as fit, at least one.
        std::size_t stop = NextCharEnd(text, start, end);
        while (stop < end && text[stop] != ' ') {
            const std::size_t next = NextCharEnd(text, stop, end);
            if (SpanWidth(canvas, text, start, next, style, size) > max_width) break;
            stop = next;
        }
        lines.push_back({start, stop});
        // A word cut in the middle goes on at stop with no byte skipped; a space there is dropped,
        // as at an ordinary break.
        start = stop < end && text[stop] == ' ' ? stop + 1 : stop;
    }
}

}  // namespace

// Returns at least one span, with begins in rising order, which the searches by line rely on. The
// '\n' itself is in no span, and a text that ends in one gets a last empty line: "a\n" gives [0,
// 1) and [2, 2).
std::vector<RbLineSpan> WrapLines(RbCanvas& canvas, const std::string& text, double max_width, Int32 style,
                                  double size) {
    std::vector<RbLineSpan> lines;
    std::size_t begin = 0;
    while (true) {
        const std::size_t newline = text.find('\n', begin);
        const std::size_t end = newline == std::string::npos ? text.size() : newline;
        WrapParagraph(canvas, text, begin, end, max_width, style, size, lines);
        if (newline == std::string::npos) break;
        begin = newline + 1;
    }
    if (lines.empty()) lines.push_back({0, 0});
    return lines;
}

RbCaretPlace CaretOffset(RbCanvas& canvas, const std::string& text, const std::vector<RbLineSpan>& lines,
                         std::size_t caret, Int32 style, double size) {
    caret = std::min(caret, text.size());
    RbCaretPlace place;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The last line that begins at or before the caret wins. With [0, 7) and [8, 13), caret 7
        // stands at the end of the first line and 8 at the start of the second. Where a word was
        // cut, as in [0, 5) and [5, 9), caret 5 goes to the second line.
        if (lines[i].begin <= caret) place.line = i;
    }
    if (lines.empty()) return place;
    const RbLineSpan& line = lines[place.line];
    place.x = SpanWidth(canvas, text, line.begin, std::min(line.end, caret), style, size);
    return place;
}

// A disabled button still adds its hit area, marked as disabled, so it can be found under the
// mouse but isn't lit. The callers that set arg afterwards rely on this being the last hit added.
void RbEditor::PaintButton(double x, double y, double w, double h, const std::string& label, double size,
                           bool active, bool disabled, Int32 op, Int32 section_id, Int32 block_id,
                           bool no_outline, bool dimmed) {
    if (measure_only) return;
    RbHitArea& hit = AddHit(kRbHitButton, x, y, w, h);
    hit.op = op;
    hit.section_id = section_id;
    hit.block_id = block_id;
    hit.disabled = disabled;
    const bool hovered = !disabled && hit.Contains(mouse_x, mouse_y);
    if (hovered) {
        canvas->FillRect(x, y, w, h, palette[active ? 15 : 3]);
    } else if (active) {
        canvas->FillRect(x, y, w, h, palette[16]);
    }
    // Disabled wins over active for the border and the text, while the fill of an active button
    // stays.
    RbColour border = palette[active && !disabled ? 9 : 4];
    RbColour text = palette[disabled ? 8 : (active ? 10 : 6)];
    // A dimmed button comes back to full colour while the mouse is over it.
    if (dimmed && !hovered) {
        border = Faded(border);
        text = Faded(text);
    }
    if (!no_outline) canvas->StrokeRect(x, y, w, h, border, 1.0);
    const double px = U(size);
    const double width = canvas->TextWidth(label, kRbStyleUi, px);
    canvas->DrawText(x + (w - width) / 2, canvas->CenteredBaseline(y, h, kRbStyleUi, px), label, kRbStyleUi,
                     px, text);
}

double RbEditor::PaintLabel(double x, double y, const std::string& text, const RbColour& colour) {
    const double row = U(14.5);
    if (measure_only) return row;
    const double px = U(10);
    canvas->DrawText(x, canvas->CenteredBaseline(y, row, kRbStyleUiBold, px), UpperAscii(text),
                     kRbStyleUiBold, px, colour);
    return row;
}

double RbEditor::PaintParagraph(double x, double y, double width, const std::string& text, double size,
                                const RbColour& colour) {
    const double px = U(size);
    const double line_height = px * 1.45;
    // Wrapping is done in measure mode too, since the height depends on the number of lines: size
    // 10 at scale 1 with three lines gives 3 * 14.5 = 43.5.
    const std::vector<RbLineSpan> lines = WrapLines(*canvas, text, width, kRbStyleUi, px);
    if (!measure_only) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const double top = y + static_cast<double>(i) * line_height;
            canvas->DrawText(x, canvas->CenteredBaseline(top, line_height, kRbStyleUi, px),
                             text.substr(lines[i].begin, lines[i].end - lines[i].begin), kRbStyleUi, px,
                             colour);
        }
    }
    return line_height * static_cast<double>(lines.size());
}

// Call it right before the field it is meant for. The style is reset first, so members not given
// here, such as line_factor, go back to their defaults.
void RbEditor::SetFieldStyle(double size, Int32 style, const RbColour& colour) {
    field_style = {};
    field_style.active = true;
    field_style.size = size;
    field_style.style = style;
    field_style.colour = colour;
}

// Hands out the pending look and clears it, so it can't leak into a later field.
RbFieldStyle RbEditor::TakeFieldStyle() {
    RbFieldStyle f = field_style;
    field_style = {};
    if (!f.active) {
        // A field painted without a look: the sheet's body text.
        f.size = 10.5;
        f.style = kRbStyleUi;
        f.colour = kRbInk;
    }
    return f;
}

// The frame of a field under edit takes precedence over the hover outline, and its white fill must
// come before the text.
void RbEditor::DrawFieldFrame(double x, double y, double w, double h, bool editing) {
    if (editing) {
        canvas->FillRect(x, y, w, h, kRbWhite);
        canvas->StrokeRect(x, y, w, h, palette[9], 1.0);
    } else if (MouseIn(x, y, w, h)) {
        canvas->StrokeRect(x, y, w, h, kRbHoverGrey, 1.0);
    }
}

void RbEditor::PaintTextField(double x, double y, double w, const RbFieldRef& field,
                              const char* placeholder) {
    // Taken before the measure test: otherwise a look set during the measure pass would be left
    // over for another field.
    const RbFieldStyle f = TakeFieldStyle();
    if (measure_only) return;
    const double px = U(f.size);
    const double h = U(2) + Whole(px * f.line_factor);
    RbHitArea& hit = AddHit(kRbHitTextField, x, y, w, h);
    hit.field = field;
    const std::string* text = FieldText(field);
    const bool editing = field.kind != kRbFieldNone && edit_field == field;
    DrawFieldFrame(x, y, w, h, editing);
    const double tx = x + U(3);
    const double tw = w - U(6);
    const double baseline = canvas->CenteredBaseline(y, h, f.style, px);
    canvas->PushClip(tx, y + U(1), tw, h - U(2));
    // An empty field under edit takes this branch too, so it shows a caret and no placeholder.
    if (text && (editing || !text->empty())) {
        if (editing) {
            edit_multi_line = false;
            NoteEditMetrics(f, h);
            edit_x = tx;
            edit_y = y;
            edit_width = tw;
            const std::size_t length = text->size();
            const double d = SpanWidth(*canvas, *text, 0, std::min(caret, length), f.style, px);
            // Scrolls sideways by the least that keeps the caret in sight. With tw 100 and a 2
            // pixel reserve, a caret at 150 sets the scroll to 52 and is drawn at 98; moving it
            // back to 40 sets the scroll to 40, which puts it at the left edge.
            if (d - edit_scroll_x > tw - U(2)) {
                edit_scroll_x = d - tw + U(2);
            } else if (d < edit_scroll_x) {
                edit_scroll_x = d;
            }
            const double sx = tx - edit_scroll_x;
            // caret and anchor can stand in either order and are cut to the text's length. The
            // selection is filled before the text is drawn, so the glyphs stay on top.
            const std::size_t lo = std::min(std::min(caret, anchor), length);
            const std::size_t hi = std::min(std::max(caret, anchor), length);
            if (lo < hi) {
                const double x0 = SpanWidth(*canvas, *text, 0, lo, f.style, px);
                const double x1 = SpanWidth(*canvas, *text, 0, hi, f.style, px);
                canvas->FillRect(sx + x0, y + U(4), x1 - x0, h - U(8), palette[15]);
            }
            canvas->DrawText(sx, baseline, *text, f.style, px, f.colour);
            if (caret_on) canvas->FillRect(sx + d, y + U(2), std::max(U(1), 1.0), h - U(4), f.colour);
        } else {
            canvas->DrawText(tx, baseline, *text, f.style, px, f.colour);
        }
    } else if (placeholder) {
        canvas->DrawText(tx, baseline, placeholder, f.style, px, kRbHoverGrey);
    }
    canvas->PopClip();
}

double RbEditor::PaintTextArea(double x, double y, double w, const RbFieldRef& field,
                               const char* placeholder) {
    const RbFieldStyle f = TakeFieldStyle();
    const double px = U(f.size);
    const std::string* found = FieldText(field);
    static const std::string kEmpty;
    const std::string& text = found ? *found : kEmpty;
    // Lines and page bars are worked out before the measure test, because both add to the height
    // that is returned. The wrap width is the width less 3 units on both sides, which is where the
    // text is drawn.
    const std::vector<RbLineSpan> lines = WrapLines(*canvas, text, w - U(6), f.style, px);
    const std::vector<RbTextPageBar> bars = TextPageBars(field, text, lines);
    const double g = Whole(px * f.line_factor);
    const double bar = U(kRbPageBarHeight);
    // The top of line i below the text's top, the page bars above it counted.
    const auto line_top = [&](std::size_t i) {
        const auto above = std::upper_bound(bars.begin(), bars.end(), i,
                                            [](std::size_t line, const auto& b) { return line < b.line; });
        return g * static_cast<double>(i) + bar * static_cast<double>(above - bars.begin());
    };
    const double height =
        U(2) + g * static_cast<double>(lines.size()) + bar * static_cast<double>(bars.size());
    if (measure_only) return height;
    RbHitArea& hit = AddHit(kRbHitTextField, x, y, w, height);
    hit.field = field;
    hit.multi_line = true;
    const bool editing = field.kind != kRbFieldNone && edit_field == field;
    DrawFieldFrame(x, y, w, height, editing);
    RbCaretPlace place;
    double scroll_y = 0.0;
    if (editing) {
        place = CaretOffset(*canvas, text, lines, caret, f.style, px);
        const double c = line_top(place.line);
        // Moves the text only as far as the caret's line needs to lie within v. With g 15 and
        // height 47, v is 39 and a caret line at 30 gives 15 + 30 - 39 = 6. Areas not under edit
        // are drawn with no offset and don't touch edit_scroll_y.
        const double v = height - U(8);
        if (c - edit_scroll_y > v - g) {
            edit_scroll_y = g + c - v;
        } else if (c < edit_scroll_y) {
            edit_scroll_y = c;
        }
        scroll_y = edit_scroll_y;
    }
    canvas->PushClip(x + U(1), y + U(1), w - U(2), height - U(2));
    const double top = y + U(1) - scroll_y;
    const double tx = x + U(3);
    if (!text.empty() || editing) {
        const std::size_t length = text.size();
        const std::size_t lo = std::min(std::min(caret, anchor), length);
        const std::size_t hi = std::min(std::max(caret, anchor), length);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const double k = top + line_top(i);
            if (k > y + height || k + g < y) continue;
            const RbLineSpan& line = lines[i];
            // The test takes in a line that ends just where the selection starts, so a selected
            // line break shows. Such a break adds 4 units to the right, which also makes a
            // selected empty line visible.
            if (editing && lo < hi && line.begin < hi && line.end >= lo) {
                const double x0 = SpanWidth(*canvas, text, line.begin, std::max(lo, line.begin), f.style, px);
                double x1 = SpanWidth(*canvas, text, line.begin, std::min(line.end, hi), f.style, px);
                if (hi > line.end) x1 += U(4);
                canvas->FillRect(tx + x0, k, x1 - x0, g, palette[15]);
            }
            canvas->DrawText(tx, canvas->CenteredBaseline(k, g, f.style, px),
                             text.substr(line.begin, line.end - line.begin), f.style, px, f.colour);
        }
        if (editing) {
            edit_multi_line = true;
            NoteEditMetrics(f, g);
            // The stored origin is the top of the first line with the scroll already taken off,
            // not the top of the box.
            edit_x = tx;
            edit_y = top;
            edit_width = w - U(6);
            if (caret_on) {
                canvas->FillRect(tx + place.x, top + line_top(place.line) + U(1), std::max(U(1), 1.0),
                                 g - U(2), f.colour);
            }
        }
    } else if (placeholder) {
        canvas->DrawText(tx, canvas->CenteredBaseline(top, g, f.style, px), placeholder, f.style, px,
                         kRbHoverGrey);
    }
    canvas->PopClip();
    // The bars come after PopClip because they reach past both sides of the text box. Bar j has j
    // bars above it as well as its lines, the same sum as in line_top, and section id 0 leaves out
    // the remove button.
    for (std::size_t j = 0; j < bars.size(); ++j) {
        PaintPageBar(x, top + g * static_cast<double>(bars[j].line) + bar * static_cast<double>(j),
                     U(kRbPageColumn), bars[j].page, 0);
    }
    return height;
}

void RbEditor::PaintDropdown(double x, double y, double w, const std::string& label, Int32 op,
                             const RbBlock* block, Int32 frame) {
    if (measure_only) return;
    const double h = U(24);
    RbHitArea& hit = AddHit(kRbHitDropdown, x, y, w, h);
    hit.op = op;
    hit.block_id = block ? block->id : 0;
    hit.frame = frame;
    canvas->FillRect(x, y, w, h, palette[1]);
    canvas->StrokeRect(x, y, w, h, palette[4], 1.0);
    const double px = U(13);
    // The clip starts 8 units in and ends 20 before the right edge. The arrow spans 15 to 7 units
    // from that edge, so a long label can't run into it.
    canvas->PushClip(x + U(8), y, w - U(28), h);
    canvas->DrawText(x + U(8), canvas->CenteredBaseline(y, h, kRbStyleUi, px), label, kRbStyleUi, px,
                     palette[5]);
    canvas->PopClip();
    const double cx = x + w - U(11);
    const double cy = y + U(12);
    const double thickness = std::max(Whole(1.2 * scale), 1.0);
    canvas->Line(cx - U(4), cy - U(2), cx, cy + U(2), palette[5], thickness);
    canvas->Line(cx, cy + U(2), cx + U(4), cy - U(2), palette[5], thickness);
}

double RbEditor::PaintCheckbox(double x, double y, const std::string& label, bool ticked, Int32 op,
                               const RbBlock* block, Int32 frame) {
    const double row = U(18.85);
    if (measure_only) return row;
    const double px = U(13);
    const double label_width = canvas->TextWidth(label, kRbStyleUi, px);
    // The hit area takes in the label as well as the box: 13 for the box, 6 for the gap and then
    // the text.
    RbHitArea& hit = AddHit(kRbHitCheckbox, x, y, U(19) + label_width, row);
    hit.op = op;
    hit.block_id = block ? block->id : 0;
    hit.frame = frame;
    const double side = U(13);
    const double top = y + (row - side) / 2;
    if (ticked) {
        canvas->FillRect(x, top, side, side, palette[9]);
        const double thickness = std::max(Whole(1.6 * scale), 1.0);
        canvas->Line(x + U(3), top + U(6.5), x + U(5.5), top + U(9), kRbWhite, thickness);
        canvas->Line(x + U(5.5), top + U(9), x + U(10), top + U(3.5), kRbWhite, thickness);
    } else {
        canvas->FillRect(x, top, side, side, palette[1]);
        canvas->StrokeRect(x, top, side, side, palette[7], 1.0);
    }
    canvas->DrawText(x + U(19), canvas->CenteredBaseline(y, row, kRbStyleUi, px), label, kRbStyleUi, px,
                     palette[6]);
    return row;
}

void RbEditor::PaintLayoutChoice(double x, double y, const RbFrameLayout& layout, bool selected,
                                 const RbBlock* block) {
    if (measure_only) return;
    const double w = U(48), h = U(32);
    RbHitArea& hit = AddHit(kRbHitLayoutChoice, x, y, w, h);
    hit.op = kRbOpLayout;
    hit.block_id = block ? block->id : 0;
    hit.arg = layout.id;
    if (selected) {
        canvas->FillRect(x, y, w, h, palette[16]);
        canvas->StrokeRect(x, y, w, h, palette[9], 1.0);
    } else {
        canvas->StrokeRect(x, y, w, h, palette[4], 1.0);
    }
    // Previews are in unscaled units inside a border of 4, so 40 by 24 of the 48 by 32 tile is
    // theirs. Each outline grows by half a pixel on all sides, so two previews that touch overlap
    // by one pixel.
    for (const RbPreviewRect& r : layout.previews) {
        canvas->StrokeRect(x + U(4 + r.x) - 0.5, y + U(4 + r.y) - 0.5, U(r.w) + 1, U(r.h) + 1, palette[6],
                           1.0);
    }
}

void RbEditor::PaintTooltip() {
    // hover_index points into the list this repaint has just filled, which may be shorter than
    // before, so it is checked against both ends.
    if (hover_index < 0 || static_cast<std::size_t>(hover_index) >= hits.size()) return;
    const RbHitArea hit = hits[static_cast<std::size_t>(hover_index)];
    if (hit.tip_title.empty()) return;
    const double px = U(10);
    const double f = Whole(10 * scale * 1.4);
    const double margin = U(8);
    const bool has_text = !hit.tip_text.empty();
    std::vector<RbLineSpan> lines;
    double box_width = 0.0;
    double title_row = f;
    // With a text the box has a fixed width of 180 and the text wraps at 164, leaving 8 on both
    // sides. A title alone sizes the box to itself.
    if (has_text) {
        box_width = U(180);
        lines = WrapLines(*canvas, hit.tip_text, U(180 - 16), kRbStyleUi, px);
        title_row = f + U(2);
    } else {
        box_width = canvas->TextWidth(hit.tip_title, kRbStyleUi, px) + U(16);
    }
    const double text_rows = has_text ? f * static_cast<double>(lines.size()) : 0.0;
    // With f 14 and three lines of text this is 6 + 16 + 42 + 6 = 70. The 2 units in title_row
    // must match the ones added to the first text line's top below.
    const double box_height = U(6) + title_row + text_rows + U(6);
    canvas->PushClip(0, 0, view_width, view_height);
    double bx = hit.x + hit.w / 2 - box_width / 2;
    // Centred under its target and then kept 4 units from the edges. The left limit is applied
    // last, so in a view narrower than the box the start of the text stays in sight.
    bx = std::max(std::min(bx, view_width - box_width - U(4)), U(4));
    double by = hit.y + hit.h + U(6);
    // A box that would pass the bottom goes above its target instead, with the same gap of 6.
    if (by + box_height > view_height) by = hit.y - box_height - U(6);
    canvas->FillRect(bx, by, box_width, box_height, palette[2]);
    canvas->StrokeRect(bx, by, box_width, box_height, palette[4], 1.0);
    canvas->FillRect(bx, by, box_width, U(2), palette[9]);
    const double row_top = by + U(6);
    if (has_text) {
        canvas->DrawText(bx + margin, canvas->CenteredBaseline(row_top, f, kRbStyleUiBold, px),
                         UpperAscii(hit.tip_title), kRbStyleUiBold, px, palette[6]);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const double top = row_top + f + U(2) + f * static_cast<double>(i);
            canvas->DrawText(bx + margin, canvas->CenteredBaseline(top, f, kRbStyleUi, px),
                             hit.tip_text.substr(lines[i].begin, lines[i].end - lines[i].begin), kRbStyleUi,
                             px, palette[5]);
        }
    } else {
        canvas->DrawText(bx + margin, canvas->CenteredBaseline(row_top, f, kRbStyleUi, px), hit.tip_title,
                         kRbStyleUi, px, palette[5]);
    }
    canvas->PopClip();
}

}  // namespace cinema
