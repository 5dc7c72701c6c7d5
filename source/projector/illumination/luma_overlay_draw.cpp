/*
 * Keeps an illuminance map drawn over the viewport and redoes the costly part only when something
 * changed. On each draw the update mixes the settings and the linked projectors into a key, walks
 * the receivers, and rebuilds the beams, cells and colours if the key differs from the stored one.
 * It then draws the stored cells, the optional legend and a statistics line. All state between
 * draws lives in the caller's overlay object, and a reset of it forces a later rebuild. Drawing
 * and hit testing of the legend share one layout function, so the mouse zones match what is on
 * screen.
 */
#include "projector/illumination/luma_overlay_draw.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>

#include "host_frames.h"
#include "math/colour_ramps.h"
#include "math/fnv_hash.h"
#include "math/number_text.h"
#include "projector/object/emission.h"

namespace cinema {

namespace {

using common_ketra::FnvMix;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kLumaKeySeed = 0xaf63b84c8601af60ull;
constexpr int kLegendSlices = 32;
// A change in a projector's matrix, data or cache alters the key and so triggers a rebuild; other
// kinds of change do not.
constexpr DirtyFlags kProjectorKeyDirt = DirtyFlags::Matrix | DirtyFlags::Data | DirtyFlags::Cache;

// Nanoseconds are divided as a double to keep fractions: 1,500,000 ns gives 1.5.
double MillisecondsSince(Clock::time_point start) {
    return static_cast<double>(
               std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count()) /
           1e6;
}

// A parameter that cannot be read counts as overlays off.
bool ViewShowsOverlays(const BaseDraw* view) {
    GeData value;
    if (!view->GetParameter(DescID(BASEDRAW_SHOW_OVERLAYS), value)) return false;
    return value.GetBool(false);
}

// The file the statistics go to, read once per process; empty for none.
const std::string& StatsFilePath() {
    static std::once_flag once;
    static std::string path;
    std::call_once(once, [] {
        // An unset variable yields null, which must not be assigned to a std::string; the path
        // then stays empty and no statistics are written.
        if (const char* value = std::getenv("HALYX_LUMA_STATS_FILE")) path = value;
    });
    return path;
}

// Opens and closes the file on each call, so a line is complete on disk after each draw; a file
// that cannot be opened is passed over silently. walk_ms belongs to this draw, whereas gather_ms
// is the walk time kept from the last rebuild.
void AppendStatsLine(const LumaMapOverlay& o, double walk_ms) {
    const std::string& path = StatsFilePath();
    if (path.empty()) return;
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file) return;
    std::fprintf(file,
                 "rebuilds=%d beams=%d maps_rebuilt=%d receivers=%d tasks=%d measured=%d samples=%d cells=%d "
                 "gather_ms=%.3f walk_ms=%.3f maps_ms=%.3f sample_ms=%.3f draw_ms=%.3f\n",
                 o.rebuilds, o.beams, o.maps_rebuilt, o.receivers, o.tasks, o.measured, o.samples,
                 o.cell_count, o.gather_ms, walk_ms, o.maps_ms, o.sample_ms, o.draw_ms);
    std::fclose(file);
}

// The order matters: the beams must be in the overlay before the map is built, and the samples
// must exist before they are coloured. The key is stored first, but if a later step throws, the
// handler in UpdateLumaOverlay resets it along with the half-built data.
void Rebuild(LumaMapOverlay& overlay, const LumaMapSettings& settings, std::uint64_t key,
             const std::vector<BaseObject*>& projectors, const std::vector<LumaReceiverRef>& refs,
             double walk_ms) {
    overlay.rebuild_key = key;
    overlay.beam_set.beams.clear();
    overlay.beam_set.grids.clear();
    std::vector<const BaseObject*> owners;
    AppendLumaBeams(projectors, overlay.beam_set, owners);
    overlay.receiver_scene.SetBeamOwners(owners);
    overlay.beam_owners.clear();
    // The overlay keeps GUIDs here, not pointers, at the same index as the beams.
    for (const BaseObject* owner : owners) overlay.beam_owners.push_back(owner->GetGUID());
    BuildLumaMap(overlay, settings, refs);
    ColourLumaCells(overlay, settings);
    overlay.gather_ms = walk_ms;
    ++overlay.rebuilds;
}

}  // namespace

// Only appends, so a caller that wants a fresh set clears it first, as Rebuild does.
void AppendLumaBeams(const std::vector<BaseObject*>& projectors, common_ketra::LumaBeamSet& beams,
                     std::vector<const BaseObject*>& owners) {
    for (const BaseObject* projector : projectors) {
        common_ketra::ConeDescription cone;
        if (!ProjectorSourceLights(projector, cone)) continue;
        const ConeLightSource source = LightSourceFromCone(cone);
        if (!source.valid) continue;  // a singular frame lights nothing
        beams.beams.push_back(common_ketra::MakeLumaBeam(source.light, source.inverse_frame));
        owners.push_back(projector);
    }
}

// Key 0 makes the next update with a nonzero key rebuild, and clearing legend_shown stops the hit
// test from answering for a legend no longer drawn. The rebuilds counter is kept.
void LumaMapOverlay::Reset() {
    cells.clear();
    document = nullptr;
    rebuild_key = 0;
    display_min = display_max = 0.0;
    partial = false;
    legend_shown = false;
    receiver_scene.Reset();
    beam_set.beams.clear();
    beam_set.grids.clear();
    DropTileCache();
    tile_order.clear();
    beam_owners.clear();
}

// Example: a frame of 1000 by 600 at the origin with scale 1 gives a width of 112 and a height of
// 160 + 32 = 192. The origin may then lie in 18..870 by 12..388, and a placement of 0.5, 0.5 puts
// it at 444, 200.
LumaLegendRect LumaLegendLayout(const BaseDraw* view, const OverlayPlacement& placement) {
    LumaLegendRect out;
    if (!view) return out;
    Int32 l = 0, t = 0, r = 0, b = 0;
    view->GetFrame(&l, &t, &r, &b);
    const double s = placement.scale;
    // The minimum of 112 holds up to scale 3; beyond that the widening bar sets the width.
    out.width = std::max(112.0, 70.0 + 14.0 * s);
    // Only the bar scales; the 24 pixels above it for the title and the 8 below stay fixed.
    out.height = std::clamp(0.35 * (b - t), 60.0, 160.0) * s + 24.0 + 8.0;
    out.min_x = l + 18.0;
    out.min_y = t + 12.0;
    // In a view too small for the legend the range shrinks to its minimum instead of turning
    // negative, so the legend stays at the left or top margin.
    out.max_x = std::max(r - 18.0 - out.width, out.min_x);
    out.max_y = std::max(b - 20.0 - out.height, out.min_y);
    out.origin_x = out.min_x + (out.max_x - out.min_x) * placement.x;
    out.origin_y = out.min_y + (out.max_y - out.min_y) * placement.y;
    out.valid = true;
    return out;
}

// Returns 2 on the resize grip, 1 elsewhere on the legend and 0 outside it or when the last update
// drew no legend.
Int32 LumaMapOverlay::HitTestLegend(const BaseDraw* view, Int32 x, Int32 y) const {
    if (!view || !legend_shown) return 0;
    const LumaLegendRect rect = LumaLegendLayout(view, ProjectorPreferences::LumaLegendPlacement());
    const double rx = rect.origin_x + rect.width, ry = rect.origin_y + rect.height;
    // The grip overlaps the body, so it is tested first. It reaches 10 pixels inside the corner
    // and 2 beyond: a corner at 556, 392 takes x 546..558 and y 382..394.
    if (rx - 10 <= x && x <= rx + 2 && ry - 10 <= y && y <= ry + 2) return 2;
    if (rect.origin_x <= x && x <= rx && rect.origin_y <= y && y <= ry) return 1;
    return 0;
}

Vector LumaDisplayColour(const LumaMapSettings& settings, double t) {
    const common_ketra::RgbColour c = settings.ColourAt(t);
    // The test keeps negative values from std::pow, which would return NaN for them; 0.5 decodes
    // to about 0.218.
    const auto decode = [](double v) { return v > 0.0 ? std::pow(v, 2.2) : 0.0; };
    return Vector(decode(c.r), decode(c.g), decode(c.b));
}

void ColourLumaCells(LumaMapOverlay& overlay, const LumaMapSettings& settings) {
    double peak = 0.0;
    // The peak is needed only for the automatic range, and only samples that a cell corner refers
    // to count towards it.
    if (settings.autoRange) {
        for (const LumaTileCells* tile : overlay.cells.tiles()) {
            for (const std::array<std::int32_t, 4>& corners : tile->corners) {
                for (const std::int32_t s : corners)
                    peak = std::max(peak, tile->samples[static_cast<std::size_t>(s)].lux);
            }
        }
    }
    std::tie(overlay.display_min, overlay.display_max) =
        LumaMapRange(peak, settings.minLux, settings.maxLux, settings.autoRange);
    const double span = overlay.display_max - overlay.display_min;
    // Each sample once: the cells that share it share its colour.
    for (LumaTileCells* tile : overlay.cells.tiles()) {
        // Colours run parallel to the samples, so a corner index serves both arrays.
        tile->colours.resize(tile->samples.size());
        for (std::size_t i = 0; i < tile->samples.size(); ++i) {
            // With a range of 0 to 500, a sample of 125 lux takes the ramp at 0.25.
            tile->colours[i] =
                LumaDisplayColour(settings, (tile->samples[i].lux - overlay.display_min) / span);
        }
    }
}

// The negated comparison also turns away a NaN opacity.
void DrawLumaCells(const LumaMapOverlay& overlay, BaseDraw* view, double opacity) {
    if (overlay.cells.empty() || !(opacity > 0.0)) return;
    view->SetMatrix_Matrix(nullptr, Matrix(), 6);
    view->SetLightList(-1);  // the cells show their own colours, unlit
    // An opacity of 0.25 passes -191, full opacity passes 0.
    view->SetTransparency(-static_cast<Int32>(std::trunc((1.0 - opacity) * 255.0)));
    std::array<Vector, 4> points;
    for (const LumaCell& cell : overlay.cells) {
        for (std::size_t i = 0; i < 4; ++i) points[i] = cell.corners[i].position;
        view->DrawPolygon(points.data(), cell.colours.data(), true);
    }
    // Flushes before the view state is put back, so that pending polygons are drawn with the
    // settings made above.
    view->FlushPolygons();
    view->SetTransparency(0);
    view->SetLightList(0);
    view->SetMatrix_Matrix(nullptr, Matrix(), 0);
}

void DrawLumaLegend(const LumaMapOverlay& overlay, BaseDraw* view, const LumaMapSettings& settings) {
    const OverlayPlacement placement = ProjectorPreferences::LumaLegendPlacement();
    const LumaLegendRect rect = LumaLegendLayout(view, placement);
    if (!rect.valid) return;
    Int32 l = 0, t = 0, r = 0, b = 0;
    view->GetFrame(&l, &t, &r, &b);
    const double s = placement.scale;
    // Must stay the same formula as in LumaLegendLayout, or the bar no longer fits the rectangle.
    const double hb = std::clamp(0.35 * (b - t), 60.0, 160.0) * s;
    const double x0 = rect.origin_x, x1 = x0 + 14.0 * s;
    const double yt = rect.origin_y + 24.0, yb = yt + hb;
    // Bottom of the bar display min, top display max: the ramp at the fraction, coloured as the cells are.
    const auto colour_at = [&](double f) { return LumaDisplayColour(settings, f); };
    view->SetMatrix_Screen();
    view->SetLightList(-1);
    view->SetTransparency(0);
    for (int i = 1; i <= kLegendSlices; ++i) {
        // Pixel y grows downwards, so the lower edge has the larger y. With a bar of 160 pixels
        // each slice is 5 high, and the first runs from fraction 0 to 0.03125.
        const double lower = yb - hb * (i - 1) / kLegendSlices, upper = yb - hb * i / kLegendSlices;
        const Vector below = colour_at(static_cast<double>(i - 1) / kLegendSlices);
        const Vector above = colour_at(static_cast<double>(i) / kLegendSlices);
        const std::array<Vector, 4> points = {Vector(x0, lower, 0), Vector(x1, lower, 0),
                                              Vector(x1, upper, 0), Vector(x0, upper, 0)};
        // Neighbouring slices have the same colour at their common edge, which leaves no visible
        // steps.
        const std::array<Vector, 4> colours = {below, below, above, above};
        view->DrawPolygon(points.data(), colours.data(), true);
    }
    view->FlushPolygons();
    view->SetLightList(0);
    const Int32 text_x = static_cast<Int32>(std::trunc(x1 + 6.0));
    view->DrawHUDText(text_x, static_cast<Int32>(std::trunc(yt)) - 7,
                      FormatLuxHostString(overlay.display_max));
    view->DrawHUDText(text_x, static_cast<Int32>(std::trunc(yb)) - 7,
                      FormatLuxHostString(overlay.display_min));
    // yt lies 24 below the rectangle's origin, so the title starts at its top edge.
    view->DrawHUDText(static_cast<Int32>(std::trunc(x0)), static_cast<Int32>(std::trunc(yt)) - 24,
                      String(overlay.partial ? "Luma Map (partial)" : "Luma Map"));
    view->SetPen(Vector(0.45, 0.45, 0.5));
    const double rx = rect.origin_x + rect.width, ry = rect.origin_y + rect.height;
    // Three diagonals mark the grip; the longest reaches 9 pixels in, inside the zone
    // HitTestLegend answers with 2.
    for (const double d : {3.0, 6.0, 9.0}) {
        view->DrawLine2D(Vector(rx - d, ry - 1.0, 0.0), Vector(rx - 1.0, ry - d, 0.0));
    }
}

void UpdateLumaOverlay(LumaMapOverlay& overlay, BaseDocument* document, BaseDraw* view,
                       const std::vector<BaseObject*>& linked) {
    if (!document || !view) return;
    try {
        LumaMapSettings settings;
        // Turning overlays off or removing the settings discards the map, so showing it again
        // needs a full rebuild.
        if (!ViewShowsOverlays(view) || !FindLumaMapSettings(document, settings)) {
            overlay.Reset();
            return;
        }
        if (overlay.document != document) {
            overlay.Reset();
            overlay.document = document;
        }
        std::uint64_t key = FnvMix(kLumaKeySeed, settings.dataDirty);
        // The two switches mix in distinct values, 1 or 2 for shadows and 3 or 4 for colourUnlit:
        // shadows on with colourUnlit off mixes 1, then 4.
        key = FnvMix(key, 2u - (settings.shadows ? 1u : 0u));
        key = FnvMix(key, 4u - (settings.colourUnlit ? 1u : 0u));
        std::vector<BaseObject*> projectors;
        for (BaseObject* op : linked) {
            if (!op || op->GetType() != kLumaProjectorType) continue;
            key = FnvMix(key, op->GetGUID());  // an address may be reused by a new object
            key = FnvMix(key, op->GetDirty(kProjectorKeyDirt));
            projectors.push_back(op);
        }
        const Clock::time_point walk_start = Clock::now();
        std::vector<LumaReceiverRef> refs;
        // The walk runs on each draw, before the key is compared; the collected refs are used only
        // if a rebuild follows.
        overlay.receiver_scene.Update(document, &refs, key);
        const double walk_ms = MillisecondsSince(walk_start);
        if (key != overlay.rebuild_key) Rebuild(overlay, settings, key, projectors, refs, walk_ms);

        const Clock::time_point draw_start = Clock::now();
        DrawLumaCells(overlay, view, settings.opacity);
        // Remembered for HitTestLegend, which runs outside the draw.
        overlay.legend_shown = settings.showLegend;
        if (overlay.legend_shown) DrawLumaLegend(overlay, view, settings);
        overlay.draw_ms = MillisecondsSince(draw_start);
        AppendStatsLine(overlay, walk_ms);
    } catch (const std::exception&) {
        // An allocation failure leaves an empty overlay that the next draw rebuilds.
        overlay.Reset();
    }
}

bool LumaOverlayActive(const BaseDocument* document, const BaseDraw* view) {
    if (!document || !view) return false;
    if (const_cast<BaseDocument*>(document)->GetActiveBaseDraw() != view) return false;
    if (!ViewShowsOverlays(view)) return false;
    LumaMapSettings settings;
    // Opacity 0 counts as inactive, in line with DrawLumaCells, which then draws nothing.
    return FindLumaMapSettings(document, settings) && settings.opacity > 0.0;
}

std::pair<double, double> LumaMapRange(double peak, double minimum, double maximum, bool auto_range) {
    return common_ketra::LumaRange(peak, minimum, maximum, auto_range);
}

String FormatLuxHostString(double lux) {
    return String(common_ketra::FormatLux(lux));
}

// Goes through the host string, so both forms give the same text.
std::string FormatLuxText(double lux) {
    return FormatLuxHostString(lux).Utf8();
}

}  // namespace cinema
