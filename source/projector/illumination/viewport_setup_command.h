// "Set Up Viewport And Render" (viewport_setup_command.cpp).
#pragma once

#include "host/base_draw.h"
#include "host/document.h"

namespace cinema {

inline constexpr Int32 kViewportSetupCommandId = 1070098;

// The larger of 30 and the number of projectors the document's hook links (deleted ones not counted).
Int32 ViewportLightCeiling(BaseDocument* document);
// The command's work on the document and its active view.
void RunViewportSetup(BaseDocument& document, BaseDraw& view);
// Enabled, and checked once the view, the ceilings and the anti-aliasing are all in place.
Int32 ViewportSetupState(BaseDocument* document);

bool RegisterViewportSetupCommand();

}  // namespace cinema
