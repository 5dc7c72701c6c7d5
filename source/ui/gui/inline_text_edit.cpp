/*
 * Applies key events to a UTF-8 string whose caret and anchor are byte offsets. HandleKey sends
 * each event to a deletion, a caret move, select-all or InsertText, and its answer tells the owner
 * whether the key was used. Deleting a selection is the same operation as replacing it with
 * nothing, so both deletions go through InsertText.
 */
#include "ui/gui/inline_text_edit.h"

#include <algorithm>

namespace cinema {

namespace {

bool IsContinuationByte(char c) {
    // Continuation bytes have the top bits 10, which the mask isolates.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

Int32 Length(const std::string& text) {
    return static_cast<Int32>(text.size());
}

Int32 Clamp(Int32 position, const std::string& text) {
    return std::clamp(position, Int32(0), Length(text));
}

// The first byte of the UTF-8 sequence before `position`, never below 0.
Int32 StepLeft(const std::string& text, Int32 position) {
    Int32 p = Clamp(position, text);
    while (p >= 2 && IsContinuationByte(text[p - 1])) --p;
    // In "aé", which is 3 bytes long, a step from 3 passes the continuation byte and answers 1,
    // the start of "é".
    return Clamp(p - 1, text);
}

// The first position after `position` that starts a UTF-8 sequence, or the length.
Int32 StepRight(const std::string& text, Int32 position) {
    Int32 p = Clamp(position, text);
    if (p >= Length(text)) return Length(text);
    ++p;
    while (p < Length(text) && IsContinuationByte(text[p])) ++p;
    // The same text steps from 1 over both bytes of "é" to 3.
    return p;
}

}  // namespace

void InlineTextEdit::InsertText(const std::string& typed) {
    // Taking the smaller and larger offset makes the direction in which the selection was made
    // irrelevant.
    const Int32 start = Clamp(std::min(caret, anchor), text);
    const Int32 end = Clamp(std::max(caret, anchor), text);
    text.replace(start, end - start, typed);
    caret = anchor = start + Length(typed);
}

void InlineTextEdit::DeleteBackward() {
    if (caret != anchor) {
        InsertText(std::string());
        return;
    }
    if (caret <= 0) return;
    const Int32 start = StepLeft(text, caret);
    text.erase(start, caret - start);
    caret = anchor = start;
}

void InlineTextEdit::DeleteForward() {
    if (caret != anchor) {
        InsertText(std::string());
        return;
    }
    if (caret >= Length(text)) return;
    const Int32 end = StepRight(text, caret);
    text.erase(caret, end - caret);
    anchor = caret;
}

bool InlineTextEdit::HandleKey(Int32 key, Int32 qualifiers, const std::string& typed) {
    if (!active) return false;
    const bool shift = (qualifiers & kQualifierShift) != 0;
    const bool ctrl = (qualifiers & kQualifierCtrl) != 0;
    const auto move_to = [&](Int32 position) {
        caret = Clamp(position, text);
        // With Shift the anchor stays behind, and the move extends the selection.
        if (!shift) anchor = caret;
    };
    switch (key) {
        case kKeyBackspace:
            DeleteBackward();
            return true;
        case kKeyDelete:
            DeleteForward();
            return true;
        case kKeyLeft:
            // Without Shift an arrow collapses a selection to its edge instead of stepping: from 2
            // to 5, Left gives 2 and Right gives 5.
            if (shift || caret == anchor) {
                move_to(StepLeft(text, caret));
            } else {
                caret = anchor = Clamp(std::min(caret, anchor), text);
            }
            return true;
        case kKeyRight:
            if (shift || caret == anchor) {
                move_to(StepRight(text, caret));
            } else {
                caret = anchor = Clamp(std::max(caret, anchor), text);
            }
            return true;
        case kKeyHome:
            move_to(0);
            return true;
        case kKeyEnd:
            move_to(Length(text));
            return true;
        default:
            break;
    }
    if (ctrl) {
        // Other Ctrl combinations are left to the owner and never reach the insertion below.
        if (key != 'A' && key != 'a') return false;
        anchor = 0;
        caret = Length(text);
        return true;
    }
    // Control characters are not inserted. The cast keeps UTF-8 lead bytes, negative where char is
    // signed, from being taken for them.
    if (typed.empty() || static_cast<unsigned char>(typed[0]) < 32) return false;
    InsertText(typed);
    return true;
}

}  // namespace cinema
