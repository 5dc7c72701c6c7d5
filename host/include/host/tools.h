// The host's side of viewport tools: the settings container of a tool in a document, and the mouse events
// and cursor queries of a view, handed to the document's active tool.
#pragma once

#include "host/container.h"
#include "host/types.h"

namespace cinema {

class BaseDocument;
class BaseDraw;

// The settings of the registered tool in the document, made at the first request and filled by the tool's
// InitDefaultSettings; null without a document or such a tool.
BaseContainer* GetToolData(BaseDocument* document, Int32 tool_id);

// The host's Move tool.
inline constexpr Int32 kMoveToolId = 200000088;

// Hands a mouse event of the view (MakeMouseEvent of input_events.h) to the document's scene hooks, highest
// priority first, and, when none used it, to the active tool; false without a document or view, or when
// neither a hook nor the active tool used it.
bool SendViewMouseInput(BaseDocument* document, BaseDraw* view, const BaseContainer& msg);

// The cursor for the view position: the result container (entry RESULT_CURSOR) of the first scene hook that
// set the cursor, else of the active tool's GetCursorInfo; an empty container when none did.
BaseContainer QueryViewCursor(BaseDocument* document, BaseDraw* view, Float x, Float y);

}  // namespace cinema
