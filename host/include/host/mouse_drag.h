// The results and flags of a mouse drag loop, shared by views and user areas.
#pragma once

#include "host/types.h"

namespace cinema {

enum class MOUSEDRAGRESULT : Int32 { ESCAPE = 1, FINISHED = 2, CONTINUE = 3 };
// Flags of MouseDragStart.
inline constexpr Int32 MOUSEDRAGFLAGS_NONE = 0;
inline constexpr Int32 MOUSEDRAGFLAGS_DONTHIDEMOUSE = 1;
inline constexpr Int32 MOUSEDRAGFLAGS_NOMOVE = 2;
// The mouse button of MouseDragStart (BFM_INPUT_MOUSELEFT).
inline constexpr Int32 KEY_MLEFT = 1;

}  // namespace cinema
