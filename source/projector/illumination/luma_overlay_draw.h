// The viewport illuminance ("luma") map drawn in the active view: the per-draw update (settings, change key,
// rebuild when the key changed), the coloured cells, the legend with its colour bar, range and resize grip,
// and a statistics line per update appended to the file HALYX_LUMA_STATS_FILE names. Runs on the drawing
// thread; nothing leaves it by throwing.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/base_draw.h"
#include "host/document.h"
#include "host/string.h"
#include "preferences.h"
#include "projector/illumination/luma_overlay.h"

namespace cinema {

inline constexpr Int32 kLumaProjectorType = 1067157;

// The legend's rectangle in view pixels (y downwards) and the range its origin may take.
struct LumaLegendRect {
    bool valid = false;
    double min_x = 0.0, max_x = 0.0, min_y = 0.0, max_y = 0.0;
    double origin_x = 0.0, origin_y = 0.0;
    double width = 0.0, height = 0.0;
};

// The layout of the legend at the placement (x, y in 0..1, scale) in the view's frame; invalid without a
// view.
LumaLegendRect LumaLegendLayout(const BaseDraw* view, const OverlayPlacement& placement);

// The per-draw update for the document's active view. `linked` are the objects the projector links resolve
// to, in the link map's order, copied by the caller under the map's lock (null entries and other object
// types are passed over). Without a document or a view nothing happens.
void UpdateLumaOverlay(LumaMapOverlay& overlay, BaseDocument* document, BaseDraw* view,
                       const std::vector<BaseObject*>& linked);

// Whether the overlay is drawn in the view: the document's active view with overlays on (1072) and a "Luma
// Map" of opacity above 0. Changes nothing.
bool LumaOverlayActive(const BaseDocument* document, const BaseDraw* view);

// Appends the beam of every projector of the list that lights (ProjectorSourceLights) to `beams` and the
// projector to `owners` at the same index; a projector whose frame cannot be inverted is passed over.
void AppendLumaBeams(const std::vector<BaseObject*>& projectors, common_ketra::LumaBeamSet& beams,
                     std::vector<const BaseObject*>& owners);

// Steps of the update.
void ColourLumaCells(LumaMapOverlay& overlay, const LumaMapSettings& settings);
void DrawLumaCells(const LumaMapOverlay& overlay, BaseDraw* view, double opacity);
void DrawLumaLegend(const LumaMapOverlay& overlay, BaseDraw* view, const LumaMapSettings& settings);

// The colour of the ramp at t (ends outside 0..1) decoded to linear light: c^2.2, 0 for c <= 0.
Vector LumaDisplayColour(const LumaMapSettings& settings, double t);

// The display range (bottom, top) of the ramp.
std::pair<double, double> LumaMapRange(double peak, double minimum, double maximum, bool auto_range);
// "99.5 lux", "250 lux", "12.3 klux".
String FormatLuxHostString(double lux);
std::string FormatLuxText(double lux);

}  // namespace cinema
