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

// Hands a mouse event of the view (MakeMouseEvent of input_events.h) to the document's active tool; false
// without a document, view or active tool, or when the tool answers false.
bool SendViewMouseInput(BaseDocument* document, BaseDraw* view, const BaseContainer& msg);

// The active tool's cursor for the view position: the result container its GetCursorInfo filled (entry
// RESULT_CURSOR); an empty container without an active tool.
BaseContainer QueryViewCursor(BaseDocument* document, BaseDraw* view, Float x, Float y);

}  // namespace cinema
