// Input of the host's windows: the input-event messages that dialogs and user areas receive, the pointer
// state a while-button-held loop polls (GetInputState) and the cursor request. Headless, a test scripts the
// pointer path that the polls walk; positions are window pixels.
#pragma once

#include <cstddef>
#include <vector>

#include "host/container.h"
#include "host/custom_gui.h"
#include "host/string.h"
#include "host/types.h"

namespace cinema {

// An input event: its device, channel (mouse button, wheel or key code), qualifier bits, position,
// double-click flag, typed text and integer value (1 while a button is held; a wheel's turn, 120 per notch).
inline constexpr Int32 BFM_INPUT = FourCharCode('b', 'I', 'P', 'N');
inline constexpr Int32 BFM_INPUT_DEVICE = FourCharCode('i', 'p', 'd', 'v');
inline constexpr Int32 BFM_INPUT_CHANNEL = FourCharCode('i', 'p', 'c', 'a');
inline constexpr Int32 BFM_INPUT_QUALIFIER = FourCharCode('i', 'q', 'u', 'a');
inline constexpr Int32 BFM_INPUT_X = FourCharCode('i', 'p', 'o', 'x');
inline constexpr Int32 BFM_INPUT_Y = FourCharCode('i', 'p', 'o', 'y');
inline constexpr Int32 BFM_INPUT_DOUBLECLICK = FourCharCode('i', 'd', 'b', 'l');
inline constexpr Int32 BFM_INPUT_ASC = FourCharCode('i', 'a', 's', 'c');
inline constexpr Int32 BFM_INPUT_VALUE = FourCharCode('i', 'p', 'v', 'a');
// A wheel event's turn in notches as a real number, beside its integer value (120 per notch); 0 when the
// device reports whole notches only.
inline constexpr Int32 BFM_INPUT_SCROLL_FRACTION = FourCharCode('i', 'v', 's', 'c');

inline constexpr Int32 BFM_INPUT_MOUSE = FourCharCode('m', 'o', 'u', 's');
inline constexpr Int32 BFM_INPUT_KEYBOARD = FourCharCode('k', 'e', 'y', 'b');
inline constexpr Int32 BFM_INPUT_MOUSELEFT = 1;
inline constexpr Int32 BFM_INPUT_MOUSERIGHT = 2;
inline constexpr Int32 BFM_INPUT_MOUSEMIDDLE = 3;
// The wheel's channel: its turn in BFM_INPUT_VALUE and BFM_INPUT_SCROLL_FRACTION, positive away from the
// user.
inline constexpr Int32 BFM_INPUT_MOUSEWHEEL = 100;
// The Escape key's code; the keyboard answers it while a drag's pointer path has Escape pressed.
inline constexpr Int32 KEY_ESC = 61723;

// Qualifier bits of events.
inline constexpr Int32 QUALIFIER_SHIFT = 1;
inline constexpr Int32 QUALIFIER_CTRL = 2;

// The cursor request (cinf): the pointer position in entries 3 and 4; an area that sets the cursor answers
// a result of the same identifier whose entry 1 is the cursor.
inline constexpr Int32 BFM_GETCURSORINFO = FourCharCode('c', 'i', 'n', 'f');
inline constexpr Int32 BFM_CURSORINFO_X = 3;
inline constexpr Int32 BFM_CURSORINFO_Y = 4;
inline constexpr Int32 RESULT_CURSOR = 1;
inline constexpr Int32 MOUSE_POINT_HAND = 0;
inline constexpr Int32 MOUSE_CROSS = 4;
inline constexpr Int32 MOUSE_MOVE = 13;
inline constexpr Int32 MOUSE_ARROW_H = 16;
inline constexpr Int32 MOUSE_ARROW_HV = 18;

// A press of the mouse button at the window position.
BaseContainer MakeMouseEvent(Int32 x, Int32 y, bool double_click = false, Int32 qualifiers = 0,
                             Int32 channel = BFM_INPUT_MOUSELEFT);
// A key press: the host's key code, the qualifier bits and the text the key types (may be empty).
BaseContainer MakeKeyEvent(Int32 key, Int32 qualifiers = 0, const String& typed = String());
// The cursor request for the window position.
BaseContainer MakeCursorRequest(Int32 x, Int32 y);
// A turn of the wheel over the window position: `delta` 120 per notch; `notches` the turn as a real number
// (0: the device reports whole notches only).
BaseContainer MakeWheelEvent(Int32 x, Int32 y, Int32 delta, Float notches = 0.0);

// One pointer state of a scripted path; an unreadable step makes its poll fail; with `escape` the Escape
// key is down from that step until the next one.
struct PointerStep {
    Int32 x = 0;
    Int32 y = 0;
    bool held = true;
    bool unreadable = false;
    bool escape = false;
};

// The state of the device's channel: for the mouse, BFM_INPUT_VALUE (1 while the button is held) and the
// position in BFM_INPUT_X and BFM_INPUT_Y. Each call takes the next step of the scripted path; once the
// path is used up the pointer stays where it was, with the button released. The keyboard answers the
// qualifier query (channel BFM_INPUT_CHANNEL): the held qualifiers in BFM_INPUT_QUALIFIER (also in the
// mouse's answer), and KEY_ESC: BFM_INPUT_VALUE 1 while the current step has Escape down; neither walks a
// step. False when the state cannot be read (an unreadable step, FailNextInputStates) or for another device
// or keyboard channel.
bool GetInputState(Int32 device, Int32 channel, BaseContainer& result);

// Host side: the path the next polls walk (appended to what is left of the current one), the pointer's
// resting position (with `held`, the button stays held at rest until a path is scripted), and refusals of
// the next `count` polls.
void ScriptPointerPath(const std::vector<PointerStep>& steps);
void SetPointerPosition(Int32 x, Int32 y, bool held = false);
// The qualifier keys held from now on (QUALIFIER_SHIFT, QUALIFIER_CTRL); none after a reset.
void SetInputQualifiers(Int32 qualifiers);
void FailNextInputStates(int count);
std::size_t PendingPointerSteps();
// Polls answered since the last reset.
std::size_t InputStatePolls();
// The most recent queries since the last reset (at most kInputQueryLogSize, oldest first), failed ones too.
struct InputQuery {
    Int32 device = 0;
    Int32 channel = 0;
    bool answered = false;
};
inline constexpr std::size_t kInputQueryLogSize = 256;
std::vector<InputQuery> InputStateQueries();
void ResetInputState();

}  // namespace cinema
