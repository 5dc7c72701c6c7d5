// The editing model of the one-line text fields that user areas draw themselves (the typed value of the
// throw-ratio scale, the rename field of the projector manager): the UTF-8 text, a caret and a selection
// anchor, and host key events turned into edits. It draws nothing and owns no focus, timer or clipboard; the
// owner starts and ends editing (setting `active`) and handles Enter and Escape.
#pragma once

#include <string>

#include "host/types.h"

namespace cinema {

// Host key codes the edit acts on, and the two its owners handle (commit and cancel).
inline constexpr Int32 kKeyEnter = 61709;
inline constexpr Int32 kKeyEscape = 61723;
inline constexpr Int32 kKeyBackspace = 61704;
inline constexpr Int32 kKeyDelete = 61823;
inline constexpr Int32 kKeyLeft = 61826;
inline constexpr Int32 kKeyRight = 61827;
inline constexpr Int32 kKeyHome = 61830;
inline constexpr Int32 kKeyEnd = 61831;
inline constexpr Int32 kKeyUp = 61824;
inline constexpr Int32 kKeyDown = 61825;
inline constexpr Int32 kKeyTab = 61705;
// Qualifier bits of key events.
inline constexpr Int32 kQualifierShift = 1;
inline constexpr Int32 kQualifierCtrl = 2;

// Positions are byte offsets into `text`; 0 <= caret, anchor <= text length. The selection runs from
// min(caret, anchor) to max(caret, anchor). Caret steps and single-character deletions move over whole UTF-8
// sequences.
struct InlineTextEdit {
    bool active = false;
    std::string text;
    Int32 caret = 0;
    Int32 anchor = 0;

    // Replaces the selection; the caret and anchor stand after the inserted text.
    void InsertText(const std::string& typed);
    // Backspace: deletes the selection, or the character before the caret.
    void DeleteBackward();
    // Delete: deletes the selection, or the character after the caret.
    void DeleteForward();
    // Applies one key event (host key code, qualifier bits, typed UTF-8 text); answers whether it was
    // consumed. Nothing is consumed while not active.
    bool HandleKey(Int32 key, Int32 qualifiers, const std::string& typed);
};

}  // namespace cinema
