// Typing on the page: an edit of one report text in place, with a caret and a selection that always stand
// on UTF-8 character boundaries, the keys that move and change them, the clipboard, and the filter and the
// length bound every typed or pasted text passes.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/clipboard.h"
#include "report/editor/rb_editor.h"
#include "ui/gui/inline_text_edit.h"

namespace cinema {
namespace {

// Turns key presses, clipboard text and mouse points into changes of one report string, which
// edit_field names and FieldText looks up again in each call. BeginEdit opens the edit and keeps a
// copy of the text for RevertEdit; TextPress and OnKey then move caret and anchor, the two ends of
// the selection, which are equal when nothing is selected. New text goes in through InsertText,
// which filters and bounds it. Points and lines are worked out from the metrics that BeginEdit
// guesses and NoteEditMetrics replaces. The report string is changed in place, so EndEdit has
// nothing to commit and just clears the state.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Steps back one byte, then over continuation bytes until it stands on the first byte of a
// character. In "aé", the bytes 61 C3 A9, it goes from 3 to 1 and from 1 to 0; at 0 it stays.
std::size_t PreviousBoundary(const std::string& text, std::size_t i) {
    if (i == 0) return 0;
    --i;
    while (i > 0 && IsContinuation(static_cast<unsigned char>(text[i]))) --i;
    return i;
}

// The forward twin of PreviousBoundary: in the bytes 61 C3 A9 it goes from 1 to 3. An index at or
// past the end gives the text's size, so callers need no bounds test of their own.
std::size_t NextBoundary(const std::string& text, std::size_t i) {
    if (i >= text.size()) return text.size();
    ++i;
    while (i < text.size() && IsContinuation(static_cast<unsigned char>(text[i]))) ++i;
    return i;
}

// The length of the well-formed UTF-8 sequence at i, or 0 with `bad` set to the bytes of its longest
// malformed start (at least one).
std::size_t SequenceAt(const std::string& text, std::size_t i, std::size_t& bad) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    // Reads without a bounds test, so i must be below text.size().
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    // The range allowed for the second byte. Some leads narrow it: E0 and F0 raise the low end to
    // shut out overlong forms, and F4 lowers the high end to stop at U+10FFFF. Later bytes take
    // the full 80 to BF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // A stray continuation byte, C0, C1, or F5 and above can't start a character, so it is bad
        // on its own.
        bad = 1;
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const bool in_range = i + k < text.size() && byte(i + k) >= (k == 1 ? low : 0x80) &&
                              byte(i + k) <= (k == 1 ? high : 0xBF);
        if (!in_range) {
            // The k bytes before this one fitted, so they count as one malformed start and the
            // byte that failed is read again as a possible lead. In E2 82 41 the third byte fails,
            // bad is 2, and the 'A' survives.
            bad = k;
            return 0;
        }
    }
    return length;
}

// What a typed or pasted text leaves for the field: CR dropped, LF kept in a text area and a blank in a
// single-line field, other control bytes and DEL dropped, malformed UTF-8 made U+FFFD.
std::string FilterTyped(const std::string& text, bool multi_line) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            // A tab is below 0x20 and is dropped like the other control bytes, so "a\tb" becomes
            // "ab". CR LF leaves a single line break, since the CR adds nothing.
            if (c == '\n') {
                out += multi_line ? '\n' : ' ';
            } else if (c >= 0x20 && c != 0x7F) {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        std::size_t bad = 0;
        const std::size_t length = SequenceAt(text, i, bad);
        if (length > 0) {
            out.append(text, i, length);
            i += length;
        } else {
            // The replacement takes three bytes, so the result can be longer than the input.
            // InsertText therefore checks the length after filtering.
            out += "\xEF\xBF\xBD";
            i += bad;
        }
    }
    return out;
}

// The character boundary of [begin, end) whose prefix width from begin is nearest to x; the earlier of
// equal distances. The widths grow with the prefix, so the search stops once they pass x.
std::size_t NearestBoundary(RbCanvas& canvas, const std::string& text, std::size_t begin, std::size_t end,
                            double x, Int32 style, double size) {
    std::size_t best = begin;
    double best_distance = std::abs(x);
    // An empty line never enters the loop: the next boundary is either past end or, at the end of
    // the text, equal to begin. The answer is then begin.
    for (std::size_t b = NextBoundary(text, begin); b <= end && b > begin;) {
        const double width = canvas.TextWidth(text.substr(begin, b - begin), style, size);
        const double distance = std::abs(x - width);
        // With prefix widths 6, 12 and 18, x = 10 gives the boundary at 12. For x = 9 the
        // distances to 6 and 12 are both 3, and the strict comparison keeps the earlier one.
        if (distance < best_distance) {
            best = b;
            best_distance = distance;
        }
        // The test against end is needed at the end of the text, where NextBoundary returns the
        // same index again and the loop would not finish.
        if (width > x || b >= end) break;
        b = NextBoundary(text, b);
    }
    return best;
}

// The size is in unscaled units; BeginEdit passes it through U().
struct FieldLook {
    double size;
    Int32 style;
};

// The look each field is painted in, until the painter reports it.
FieldLook LookOf(Int32 kind) {
    switch (kind) {
        case kRbFieldTitle:
            return {24, kRbStyleUiSemibold};
        case kRbFieldSummary:
            return {11, kRbStyleUi};
        case kRbFieldSectionTitle:
            return {15, kRbStyleUiSemibold};
        case kRbFieldBlockText:
            return {10.5, kRbStyleUi};
        case kRbFieldBlockCaption:
            return {9, kRbStyleUi};
        // Takes in the cover's venue, client, dates and version, which PaintCover sets at 9.5.
        // TextPress places the caret right after BeginEdit, before any paint, so a size that
        // differs from the painter's would put the first caret in the wrong place.
        default:
            return {9.5, kRbStyleUi};
    }
}

}  // namespace

// Switches to MB at 1024 * 1024 bytes: 1536 bytes read "1.5 KB" and 1572864 read "1.5 MB".
std::string RbTooLongMessage(std::size_t bytes) {
    char size[32];
    if (bytes >= 1024 * 1024) {
        std::snprintf(size, sizeof size, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    } else {
        std::snprintf(size, sizeof size, "%.1f KB", static_cast<double>(bytes) / 1024.0);
    }
    return std::string("The text is too long for this field (") + size + "; at most " +
           std::to_string(kRbFieldMaxBytes / 1024) + " KB).";
}

// The style's size comes in unscaled and is scaled here, while line_height is stored as given and
// so must already be scaled.
void RbEditor::NoteEditMetrics(const RbFieldStyle& style, double line_height) {
    edit_text_style = style.style;
    edit_text_size = U(style.size);
    edit_line_height = line_height;
}

// Looks the text up first, so a hit on a field without text leaves a running edit as it is.
void RbEditor::BeginEdit(const RbHitArea& hit) {
    const std::string* text = FieldText(hit.field);
    if (!text) return;
    // Must come before the assignments below, because it clears most of the same members. It
    // leaves the report's text alone, so the pointer just fetched stays good.
    EndEdit();
    edit_field = hit.field;
    edit_original = *text;
    edit_multi_line = hit.multi_line;
    // Where the painters put the text; they confirm it at the next paint.
    edit_x = hit.x + U(3);
    edit_y = hit.multi_line ? hit.y + U(1) : hit.y;
    // The 3-unit inset of edit_x, taken off on both sides.
    edit_width = hit.w - U(6);
    const FieldLook look = LookOf(hit.field.kind);
    edit_text_style = look.style;
    edit_text_size = U(look.size);
    edit_line_height = Whole(edit_text_size * 1.55);
    // At the end of the text; a press moves it at once to the point that was hit.
    caret = anchor = text->size();
    caret_on = true;
    if (host) host->FocusEditor();
}

void RbEditor::TextPress(const RbHitArea& hit, double x, double y, bool double_click) {
    // A press inside the field already being edited doesn't begin again, so edit_original still
    // holds the text from before the whole edit and Escape goes back to that.
    if (!(hit.field == edit_field)) BeginEdit(hit);
    caret = anchor = CaretFromPoint(x, y);
    const std::string* text = FieldText(edit_field);
    if (double_click && text && edit_field.kind != kRbFieldNone) {
        // A word ends at a blank or a line break, so punctuation is selected with it. Both are
        // single bytes below 0x80, so going byte by byte still stops on character boundaries. In
        // "two red cubes" with the caret at 5, anchor goes to 4 and caret to 7.
        auto separates = [&](std::size_t i) { return (*text)[i] == ' ' || (*text)[i] == '\n'; };
        while (anchor > 0 && !separates(anchor - 1)) --anchor;
        while (caret < text->size() && !separates(caret)) ++caret;
    }
    caret_on = true;
    drag_mode = 1;
}

std::size_t RbEditor::CaretFromPoint(double x, double y) {
    const std::string* text = edit_field.kind != kRbFieldNone ? FieldText(edit_field) : nullptr;
    if (!text || !canvas) return 0;
    if (!edit_multi_line) {
        // The point is on screen while the widths start at the text's first character, so the
        // sideways scroll is added back.
        return NearestBoundary(*canvas, *text, 0, text->size(), x - edit_x + edit_scroll_x, edit_text_style,
                               edit_text_size);
    }
    const std::vector<RbLineSpan> lines =
        WrapLines(*canvas, *text, edit_width, edit_text_style, edit_text_size);
    // The page bars between the lines taken out; a point on a bar is on the line below it.
    const double g = std::max(edit_line_height, 1.0);
    const std::vector<RbTextPageBar> bars = TextPageBars(edit_field, *text, lines);
    const double from_top = y - edit_y;
    double in_text = from_top;
    for (std::size_t j = 0; j < bars.size(); ++j) {
        const double bar_top =
            g * static_cast<double>(bars[j].line) + U(kRbPageBarHeight) * static_cast<double>(j);
        if (from_top < bar_top) break;
        in_text = from_top < bar_top + U(kRbPageBarHeight)
                      ? g * static_cast<double>(bars[j].line)
                      : from_top - U(kRbPageBarHeight) * static_cast<double>(j + 1);
    }
    const double row = std::floor(in_text / g);
    // Points above the text take the first line and points below it the last. The clamp comes
    // before the cast, since a negative row has no unsigned value, and it needs WrapLines to
    // return at least one line.
    const std::size_t line =
        static_cast<std::size_t>(std::clamp(row, 0.0, static_cast<double>(lines.size() - 1)));
    return NearestBoundary(*canvas, *text, lines[line].begin, lines[line].end, x - edit_x, edit_text_style,
                           edit_text_size);
}

// Home and End use this, so in a text area they stop at the ends of the wrapped line rather than
// of the paragraph. A single-line field, or one with no canvas to measure on, counts as one line.
RbLineSpan RbEditor::LineBounds() {
    const std::string* text = edit_field.kind != kRbFieldNone ? FieldText(edit_field) : nullptr;
    if (!text) return {};
    if (!edit_multi_line || !canvas) return {0, text->size()};
    const std::vector<RbLineSpan> lines =
        WrapLines(*canvas, *text, edit_width, edit_text_style, edit_text_size);
    return lines[CaretOffset(*canvas, *text, lines, caret, edit_text_style, edit_text_size).line];
}

// Keeps the caret's horizontal place by taking its x on the present line and finding the nearest
// boundary on the target line. Above the first line it goes to the start of the text, below the
// last to its end.
void RbEditor::MoveCaretLine(Int32 direction, bool keep_anchor) {
    const std::string* text = edit_field.kind != kRbFieldNone ? FieldText(edit_field) : nullptr;
    if (!text || !canvas) return;
    const std::vector<RbLineSpan> lines =
        WrapLines(*canvas, *text, edit_width, edit_text_style, edit_text_size);
    const RbCaretPlace place = CaretOffset(*canvas, *text, lines, caret, edit_text_style, edit_text_size);
    const std::ptrdiff_t target = static_cast<std::ptrdiff_t>(place.line) + direction;
    if (target < 0) {
        caret = 0;
    } else if (target >= static_cast<std::ptrdiff_t>(lines.size())) {
        caret = text->size();
    } else {
        const RbLineSpan& line = lines[static_cast<std::size_t>(target)];
        caret =
            NearestBoundary(*canvas, *text, line.begin, line.end, place.x, edit_text_style, edit_text_size);
    }
    if (!keep_anchor) anchor = caret;
}

// Replaces the selection, or inserts at the caret when there is none. Text that would break the
// length bound is refused whole, not cut. It doesn't report the change; OnKey does that by
// comparing the text before and after.
void RbEditor::InsertText(const std::string& typed) {
    std::string* text = edit_field.kind != kRbFieldNone ? FieldText(edit_field) : nullptr;
    if (!text) return;
    const std::string filtered = FilterTyped(typed, edit_multi_line);
    // Returns before the replacement, so a key that leaves nothing after filtering doesn't delete
    // the selection.
    if (filtered.empty()) return;
    const std::size_t lo = std::min({caret, anchor, text->size()});
    const std::size_t hi = std::min(std::max(caret, anchor), text->size());
    // The length once the selection is gone: 150 bytes over a selection of 100 in a text of 1000
    // make 1050.
    const std::size_t length = text->size() - (hi - lo) + filtered.size();
    if (length > kRbFieldMaxBytes) {
        if (host) host->ShowMessage(RbTooLongMessage(length));
        return;
    }
    text->replace(lo, hi - lo, filtered);
    caret = anchor = lo + filtered.size();
}

void RbEditor::DeleteSelection() {
    std::string* text = edit_field.kind != kRbFieldNone ? FieldText(edit_field) : nullptr;
    if (!text) return;
    // Both ends are clamped to the text's size, which keeps hi - lo from going below zero and
    // erase within the string.
    const std::size_t lo = std::min({caret, anchor, text->size()});
    const std::size_t hi = std::min(std::max(caret, anchor), text->size());
    text->erase(lo, hi - lo);
    caret = anchor = lo;
}

// Returns true when the key was used, even if it changed nothing, such as Backspace at the start.
// False means there is no edit or the key has no meaning here.
bool RbEditor::OnKey(Int32 key, Int32 qualifiers, const std::string& typed) {
    if (edit_field.kind == kRbFieldNone) return false;
    std::string* text = FieldText(edit_field);
    if (!text) {
        EndEdit();
        return false;
    }
    // Compared at the end, so that caret moves and refused insertions are not reported as changes.
    const std::string before = *text;
    const bool shift = (qualifiers & kQualifierShift) != 0;
    const bool ctrl = (qualifiers & kQualifierCtrl) != 0;
    const bool selection = caret != anchor;
    const std::size_t lo = std::min(caret, anchor);
    const std::size_t hi = std::max(caret, anchor);
    switch (key) {
        case kKeyBackspace:
            if (selection) {
                DeleteSelection();
            } else if (caret > 0) {
                const std::size_t start = PreviousBoundary(*text, caret);
                text->erase(start, caret - start);
                caret = anchor = start;
            }
            break;
        case kKeyDelete:
            if (selection) {
                DeleteSelection();
            } else if (caret < text->size()) {
                text->erase(caret, NextBoundary(*text, caret) - caret);
                anchor = caret;
            }
            break;
        case kKeyLeft:
            // Without Shift, a selection collapses to its left end instead of moving one
            // character. With anchor 2 and caret 5 in plain ASCII, Left gives 2, while Shift+Left
            // gives 4 and keeps the anchor.
            caret = shift || !selection ? PreviousBoundary(*text, caret) : lo;
            if (!shift) anchor = caret;
            break;
        case kKeyRight:
            caret = shift || !selection ? NextBoundary(*text, caret) : hi;
            if (!shift) anchor = caret;
            break;
        case kKeyUp:
        case kKeyDown:
            if (edit_multi_line) {
                MoveCaretLine(key == kKeyUp ? -1 : 1, shift);
            } else {
                caret = key == kKeyUp ? 0 : text->size();
                if (!shift) anchor = caret;
            }
            break;
        case kKeyHome:
        case kKeyEnd: {
            const RbLineSpan line = LineBounds();
            caret = key == kKeyHome ? line.begin : line.end;
            if (!shift) anchor = caret;
            break;
        }
        case kKeyEnter:
            // Enter closes a single-line field; a text area needs Ctrl+Enter, since plain Enter
            // breaks the line.
            if (!edit_multi_line || ctrl) {
                EndEdit();
                return true;
            }
            InsertText("\n");
            break;
        case kKeyTab:
            EndEdit();
            return true;
        case kKeyEscape:
            // Returning here skips the comparison below; RevertEdit reports its own change.
            RevertEdit();
            return true;
        default:
            // Tested ahead of typed, so a shortcut that also brings a character doesn't insert it.
            if (ctrl) {
                if (key == 'A' || key == 'a') {
                    anchor = 0;
                    caret = text->size();
                } else if (key == 'C' || key == 'c' || key == 'X' || key == 'x') {
                    if (selection) {
                        CopyStringToClipboard(String(text->substr(lo, hi - lo)));
                        if (key == 'X' || key == 'x') DeleteSelection();
                    }
                } else if (key == 'V' || key == 'v') {
                    String pasted;
                    if (GetStringFromClipboard(pasted)) InsertText(pasted.Utf8());
                } else {
                    return false;
                }
            } else if (!typed.empty()) {
                InsertText(typed);
            } else {
                return false;
            }
            break;
    }
    if (*text != before && host) host->ReportChanged(-1);
    caret_on = true;
    return true;
}

// Puts the text back before EndEdit, which clears both the field and the saved original.
void RbEditor::RevertEdit() {
    if (edit_field.kind == kRbFieldNone) return;
    if (std::string* text = FieldText(edit_field); text && *text != edit_original) {
        *text = edit_original;
        if (host) host->ReportChanged(-1);
    }
    EndEdit();
}

// Does nothing when no edit is open, so it can be called freely. The text style, size and line
// height keep their old values until BeginEdit sets them again.
void RbEditor::EndEdit() {
    if (edit_field.kind == kRbFieldNone) return;
    edit_field = {};
    edit_original.clear();
    caret = anchor = 0;
    edit_multi_line = false;
    edit_x = edit_y = edit_width = 0.0;
    edit_scroll_x = edit_scroll_y = 0.0;
}

bool RbEditor::BlinkCaret() {
    if (edit_field.kind == kRbFieldNone) return false;
    caret_on = !caret_on;
    return true;
}

}  // namespace cinema
