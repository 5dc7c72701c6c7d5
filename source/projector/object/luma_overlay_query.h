// Whether the luma map overlay shows in a view, asked by a projector's viewport drawing so that a lit
// projector leaves the overlay's cells uncovered (no screen fill, no beam fade). The overlay lives in the
// scene hook's room above this one, which registers its answer at start-up; until then the overlay is off.
#pragma once

namespace cinema {

class BaseDocument;
class BaseDraw;

using LumaOverlayQuery = bool (*)(const BaseDocument* document, const BaseDraw* view);

// Registers the answer (null: the overlay counts as off); safe while views draw.
void SetLumaOverlayQuery(LumaOverlayQuery query);
// The registered answer for the document and view; false without one.
bool LumaOverlayShown(const BaseDocument* document, const BaseDraw* view);

}  // namespace cinema
