// Codes of the host's viewport drawing: the passes in which objects draw, their answers, the flags of a
// scene hook's and a tool's drawing, and the flags of a redraw request.
#pragma once

#include "host/types.h"

namespace cinema {

enum class DRAWPASS : Int32 { OBJECT = 0, BOX = 1, HANDLES = 2, HIGHLIGHTS = 3, XRAY = 4 };
enum class DRAWRESULT : Int32 { ERROR = 0, OK = 1, SKIP = 2 };

// A scene hook's draw call: DRAW_PASS is the pass in which it draws over the objects.
enum class SCENEHOOKDRAW : Int32 { NONE = 0, DRAW_PASS = 1, HIGHLIGHT_PASS = 2 };

// A tool's draw call (flags empty: the normal tool pass) and what it asks the host to draw besides.
enum class TOOLDRAWFLAGS : Int32 { NONE = 0, INVERSE = 1, HIGHLIGHT = 2 };
enum class TOOLDRAW : Int32 { NONE = 0, HANDLES = 2, AXIS = 4, HIGHLIGHTS = 8 };

// Flags of a redraw request (DrawViews).
inline constexpr Int32 DRAWFLAGS_NONE = 0;
inline constexpr Int32 DRAWFLAGS_NO_THREAD = 0x2;
inline constexpr Int32 DRAWFLAGS_NO_ANIMATION = 0x100;
inline constexpr Int32 DRAWFLAGS_ONLY_ACTIVE_VIEW = 0x400;

// Alpha modes and flags of textured drawing.
enum class DRAW_ALPHA : Int32 { NONE = 10, INVERTED = 11, NORMAL = 12, FROM_IMAGE = 13 };
enum class DRAW_TEXTUREFLAGS : Int32 { NONE = 0, INTERPOLATION_NEAREST = 0x200000 };

}  // namespace cinema
