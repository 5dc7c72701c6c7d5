// The screens of the machine: the work area (the part not taken by task bars) of the screen holding a
// point. Headless there is one screen of 1920 x 1040 pixels; a test sets another or makes the query fail.
#pragma once

#include "host/types.h"

namespace cinema {

struct ScreenRect {
    Int32 left = 0;
    Int32 top = 0;
    Int32 right = 0;
    Int32 bottom = 0;
};

// False when the host cannot tell.
bool GetScreenWorkArea(Int32 x, Int32 y, ScreenRect& out);

// Test hooks: the work area answered from now on, or a refusal; ResetScreenForTest restores the default.
void SetScreenWorkAreaForTest(const ScreenRect& area);
void FailScreenQueriesForTest();
void ResetScreenForTest();

}  // namespace cinema
