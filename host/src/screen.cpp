/*
 * Answers work area queries from one process-wide state that tests can replace, make fail or
 * reset; the two integer arguments are ignored.
 */
#include "host/screen.h"

namespace cinema {

namespace {

struct ScreenState {
    ScreenRect area{0, 0, 1920, 1040};
    bool fail = false;
};

ScreenState& State() {
    static ScreenState state;
    return state;
}

}  // namespace

bool GetScreenWorkArea(Int32, Int32, ScreenRect& out) {
    // On failure `out` is left untouched.
    if (State().fail) return false;
    out = State().area;
    return true;
}

void SetScreenWorkAreaForTest(const ScreenRect& area) {
    State().area = area;
    State().fail = false;
}

void FailScreenQueriesForTest() {
    State().fail = true;
}

void ResetScreenForTest() {
    State() = ScreenState();
}

}  // namespace cinema
