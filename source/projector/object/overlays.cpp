// The flat overlays a projector draws over the view in screen pixels: its lens-shift pad (the shift zone, the
// rig's unit outlines, the image, the frame with its name band and, in the handles pass, the icon strip)
// and, for the active projector in the active view, the throw-ratio gauge, whose layout the hit test reads.
#include <algorithm>
#include <cmath>

#include "host/document.h"
#include "math/colour_ramps.h"
#include "math/optics_solver.h"
#include "math/rig_shift_solvers.h"
#include "math/throw_ratio_gauge.h"
#include "preferences.h"
#include "projector/object/projector_generator.h"
#include "projector/object/screen_drawing.h"
#include "projector/object/shift_pad.h"
#include "projector/object/viewport_icons.h"
#include "projector/optics/tr_scale_data.h"
#include "projector/record/projector_params.h"
#include "projector/record/stack_frame.h"

namespace cinema {

namespace {

constexpr Vector kOrange{1.0, 0.8, 0.0};
constexpr Vector kGrey{0.78, 0.78, 0.78};
constexpr Vector kPink{1.0, 0.4, 0.7};
constexpr Vector kDragged{1.0, 0.6, 0.1};
constexpr Vector kHighlight{0.3411764705882353, 0.6470588235294118, 0.9176470588235294};
constexpr Vector kHighlightBox{0.17254901960784313, 0.23529411764705882, 0.3058823529411765};
// The strip slot of the handles 0 to 6 (-1: none).
constexpr Int32 kStripSlotOfHandle[7] = {0, -1, 2, 3, -1, 4, 1};
// Indexed by strip slot, not by handle: handle 5 maps to slot 4 and so to the banking icon, handle
// 6 to slot 1. The two tables must change together.
constexpr Int32 kStripIcons[kHandleStripSlots] = {kIconProjector, kIconAxisCentre, kIconLensShift,
                                                  kIconScreenWidth, kIconBanking};

// Turns a shift, in image widths, into whole screen pixels. Screen y grows downwards, hence the
// minus: with the origin at (100, 200) and a scale of 80, the shift (0.5, 0.25) lands on (140,
// 180).
Vector PadPoint(const ShiftPadLayout& pad, Float h, Float v) {
    return Vector(pad.origin_x + std::round(pad.scale * h), pad.origin_y + std::round(-pad.scale * v), 0.0);
}

bool InActiveView(BaseDrawHelp* help, BaseDraw* view) {
    BaseDocument* document = help ? help->GetDocument() : nullptr;
    return document && document->GetActiveBaseDraw() == view;
}

// Image height over width, 0.5625 for the 1920 x 1080 used when a catalogue projector has no
// database record. Sizes below 2 count as 1, which also keeps the division away from zero.
Float PadAspect(ProjectorGenerator& g, const BaseContainer& bc) {
    Int32 h = 1920, v = 1080;
    if (IsCustomProjector(&bc)) {
        h = bc.GetInt32(kCustomMatrixWidth);
        v = bc.GetInt32(kCustomMatrixHeight);
    } else if (const ResolvedProjector* record = g.GetCachedModelRecord(&bc);
               record && record->from_database) {
        h = record->matrix_h;
        v = record->matrix_v;
    }
    return (v < 2 ? 1.0 : v) / (h < 2 ? 1.0 : static_cast<Float>(h));
}

}  // namespace

// Whether the gauge can be edited follows from the calculation mode alone; DrawTrGaugeOverlay
// passes the answer to the layout, which decides how the marker looks.
bool IsViewportGaugeEditable(const BaseContainer* container) {
    if (!container) return false;
    return common_ketra::TrEditable(
        common_ketra::CalculationModeIndex(container->GetInt32(kProjectorCalcMode)),
        common_ketra::kViewportGauge);
}

void ProjectorGenerator::DrawNameBand(BaseDraw* view, const String& name, Float x0, Float y0, Float x1,
                                      Float y1, Float margin) {
    if (!view || name.IsEmpty()) return;
    // Whole-pixel corners make the drawn rectangle exactly as large as the bitmap asked for: 10.7
    // to 110.2 becomes 10 to 110, a band 100 pixels wide.
    x0 = std::floor(x0);
    y0 = std::floor(y0);
    x1 = std::floor(x1);
    y1 = std::floor(y1);
    const BaseBitmap* band = IcNameBand(name, static_cast<Int32>(x1 - x0), static_cast<Int32>(y1 - y0),
                                        std::max(static_cast<Int32>(margin), 0));
    if (!band) return;
    view->SetMatrix_Screen();
    DrawScreenTexture(view, band, x0, y0, x1, y1, images.band_fill_u, images.band_fill_v, true);
}

void ProjectorGenerator::DrawShiftZoneEdges(BaseDraw* view, const ShiftPadLayout& pad,
                                            const Vector& colour) const {
    if (!view || !pad.valid || shift_zone_points.empty() || shift_zone_edges.empty()) return;
    view->SetMatrix_Screen();
    view->SetPen(colour);
    const Int32 n = static_cast<Int32>(shift_zone_points.size());
    for (const auto& [i, j] : shift_zone_edges) {
        // The edges are index pairs into shift_zone_points; a pair that does not fit the current
        // points is skipped instead of read out of range.
        if (i < 0 || j < 0 || i >= n || j >= n) continue;
        view->DrawLine(PadPoint(pad, shift_zone_points[i].x, shift_zone_points[i].y),
                       PadPoint(pad, shift_zone_points[j].x, shift_zone_points[j].y), 0);
    }
}

// Draws one outline for a single projector, or the zone in grey with the rig's limits in orange on
// top. Offsets are gathered only for a frame of several units and a zone of at least three points;
// without them no limits are computed.
void ProjectorGenerator::DrawShiftZoneOutlines(BaseDraw* view, const ShiftPadLayout& pad,
                                               const BaseContainer* bc) {
    if (!view || !pad.valid) return;
    std::vector<common_ketra::Point2D> offsets;
    if (bc && shift_zone_points.size() > 2) {
        // This call can rebuild shift_zone_points when the model, lens or another key has changed,
        // so the polygon below is copied from the member only afterwards.
        const ResolvedProjector* record = GetCachedModelRecord(bc);
        const StackFrameInfo frame =
            ResolveStackFrame(bc, record && record->from_database ? record : nullptr);
        if (frame.IsMultiUnit()) {
            // The floor of 0.001 keeps an unset or zero screen width from reaching the unit
            // offsets.
            frame.Grid().UnitOffsets(std::max(bc->GetFloat(kProjectorScreenWidth), 0.001), offsets);
        }
    }
    common_ketra::ImageCirclePolygon zone{shift_zone_points, 1.0,
                                          shift_zone_aspect > 1e-6 ? shift_zone_aspect : 1.0};
    const std::vector<std::vector<common_ketra::Point2D>> outlines =
        offsets.empty() ? std::vector<std::vector<common_ketra::Point2D>>{}
                        : common_ketra::RigShiftLimitOutlines(zone, offsets);
    // Orange marks the limit that applies: the zone itself when there are no rig outlines,
    // otherwise the outlines, with the zone kept behind them in grey.
    DrawShiftZoneEdges(view, pad, outlines.empty() ? kOrange : kGrey);
    if (outlines.empty()) return;
    view->SetMatrix_Screen();
    view->SetPen(kOrange);
    for (const auto& outline : outlines) {
        for (std::size_t k = 0; k < outline.size(); ++k) {
            const common_ketra::Point2D& a = outline[k];
            // The modulo joins the last point to the first, so the outlines need not repeat their
            // starting point.
            const common_ketra::Point2D& b = outline[(k + 1) % outline.size()];
            view->DrawLine(PadPoint(pad, a.x, a.y), PadPoint(pad, b.x, b.y), 0);
        }
    }
}

void ProjectorGenerator::DrawShiftPadImage(BaseDraw* view, const ShiftPadLayout& pad, Float sh, Float sv,
                                           Float aspect) const {
    if (!view || !pad.valid) return;
    // Half the image height in image widths. With an aspect of 0.5625 and a scale of 200, the
    // corners lie 100 pixels to either side of the origin and 56 above and below it.
    const Float q = (shift_zone_aspect > 1e-6 ? shift_zone_aspect : aspect) / 2.0;
    const Float s = pad.scale;
    const Vector a(pad.origin_x + std::round(-0.5 * s), pad.origin_y + std::round(q * s), 0.0);
    const Vector b(pad.origin_x + std::round(0.5 * s), pad.origin_y + std::round(-q * s), 0.0);
    view->SetMatrix_Screen();
    view->SetPen(Vector(0.3, 0.3, 0.3));
    // The grey frame of the unshifted image sits one pixel further in, so it stays visible at zero
    // shift, where the image outline would otherwise cover it.
    const Vector lo(std::min(a.x, b.x) + 1.0, std::min(a.y, b.y) + 1.0, 0.0);
    const Vector hi(std::max(a.x, b.x) - 1.0, std::max(a.y, b.y) - 1.0, 0.0);
    const std::array<Vector, 4> frame{lo, Vector(hi.x, lo.y, 0.0), hi, Vector(lo.x, hi.y, 0.0)};
    for (int i = 0; i < 4; ++i) view->DrawLine(frame[i], frame[(i + 1) % 4], 0);
    // Both shifts are multiplied by the image width in pixels, the vertical one too: at a scale of
    // 200 a vertical shift of 0.1 moves the image up by 20 pixels.
    const Float dx = std::round(s * sh), dy = std::round(s * sv);
    const std::array<Vector, 4> image{Vector(a.x + dx, a.y - dy, 0.0), Vector(b.x + dx, a.y - dy, 0.0),
                                      Vector(b.x + dx, b.y - dy, 0.0), Vector(a.x + dx, b.y - dy, 0.0)};
    view->SetPen(hold_mode == kHandleLensShift || lens_shift_drag_active ? kDragged : kPink);
    for (int i = 0; i < 4; ++i) view->DrawLine(image[i], image[(i + 1) % 4], 0);
}

// Draws back to front: background, zone, image, then frame and name. A projector without a zone
// gets a plain circle with the image in it. Nothing is drawn, and no matrix is changed, outside
// the active view.
void ProjectorGenerator::DrawShiftPadOverlay(BaseObject* op, BaseDraw* view, BaseDrawHelp* help,
                                             const BaseContainer& bc) {
    if (!InActiveView(help, view)) return;
    const Float sh = bc.GetFloat(kProjectorShiftH), sv = bc.GetFloat(kProjectorShiftV);
    // For a catalogue projector this also brings the cached record and its shift zone up to date,
    // so it has to run before shift_zone_points is tested below.
    const Float aspect = PadAspect(*this, bc);
    const bool strip_on = bc.GetBool(kShowPadStrip);
    if (!shift_zone_points.empty()) {
        const ShiftPadLayout pad = LayoutShiftPad(op, view);
        if (pad.valid) {
            drag_state.pad_scale = pad.scale;
            // A lone pad with the strip switched off has neither frame nor name; with two or more
            // pads the names tell them apart.
            const bool framed = pad.count >= 2 || strip_on;
            const HandleStripLayout strip =
                LayoutHandleStrip(pad.centre_x, pad.centre_y, pad.mean_radius, strip_on);
            // In a framed pad the background starts where the name band ends, since the band fills
            // the space above by itself; an unframed one starts 4 pixels above the pad's circle.
            const Float top = framed ? strip.secondary_y : pad.centre_y - pad.mean_radius - 4.0;
            DrawPanelBackground(view, strip.frame_left, top, strip.frame_right, strip.frame_bottom);
            DrawShiftZoneOutlines(view, pad, &bc);
            DrawShiftPadImage(view, pad, sh, sv, aspect);
            if (framed) {
                DrawPanelFrame(view, strip);
                DrawNameBand(view, op->GetName(), strip.frame_left + 1.0, strip.title_y - 2.0,
                             strip.frame_right - 1.0, strip.secondary_y,
                             strip.pad_left - strip.frame_left - 1.0);
            }
        }
    } else {
        const ShiftPadPlacement p = PlaceShiftPad(op, view);
        // The circle is wide enough for the unshifted image: at size 100 its radius is 65, while a
        // 16:9 image reaches about 57 from the centre to a corner.
        const Float e = 0.65 * p.size;
        DrawPanelBackground(view, p.x - e - 4.0, p.y - e - 4.0, p.x + e + 4.0, p.y + e + 4.0);
        view->SetMatrix_Screen();
        view->SetPen(kOrange);
        const auto on_circle = [&](Int32 i) {
            const Float a = 6.2831853 * 0.0625 * i;
            return Vector(p.x + e * std::cos(a), p.y + e * std::sin(a), 0.0);
        };
        // Sixteen chords of a sixteenth turn each; the last one ends where the first began.
        for (Int32 i = 1; i <= 16; ++i) view->DrawLine(on_circle(i - 1), on_circle(i), 0);
        view->SetPen(kPink);
        const Float hw = p.size / 2.0, hh = hw * aspect;
        const Vector c(p.x + p.size * sh, p.y - p.size * sv, 0.0);
        const std::array<Vector, 4> image{c + Vector(-hw, -hh, 0.0), c + Vector(hw, -hh, 0.0),
                                          c + Vector(hw, hh, 0.0), c + Vector(-hw, hh, 0.0)};
        for (int i = 0; i < 4; ++i) view->DrawLine(image[i], image[(i + 1) % 4], 0);
        if (p.count > 1 || strip_on) {
            DrawNameBand(view, op->GetName(), p.x - e - 4.0, p.y - e - 18.0, p.x + e + 4.0, p.y - e + 7.0,
                         4.0);
        }
    }
    Float gx = 0.0, gy = 0.0;
    // Only the pad with index 0 carries the resize grip, and its position is asked for only then.
    if (PlaceShiftPad(op, view).index == 0 && ShiftPadGripPoint(op, view, gx, gy))
        DrawResizeGrip(view, gx, gy);
    // Puts the view back from screen pixels to world coordinates, so that what is drawn next is
    // not placed in pixels.
    view->SetMatrix_Matrix(nullptr, Matrix());
}

// Draws the zone and image again in the handles pass and, when the strip is switched on, the icons
// with the dragged handle's slot highlighted. It uses the same layout functions as
// DrawShiftPadOverlay, which keeps the icons inside the frame drawn there.
void ProjectorGenerator::DrawShiftPadStrip(BaseObject* op, BaseDraw* view, BaseDrawHelp* help,
                                           const BaseContainer& bc) {
    if (shift_zone_points.empty() || !InActiveView(help, view)) return;
    const ShiftPadLayout pad = LayoutShiftPad(op, view);
    if (!pad.valid) return;
    DrawShiftZoneOutlines(view, pad, &bc);
    DrawShiftPadImage(view, pad, bc.GetFloat(kProjectorShiftH), bc.GetFloat(kProjectorShiftV),
                      PadAspect(*this, bc));
    if (!bc.GetBool(kShowPadStrip)) return;
    const HandleStripLayout strip = LayoutHandleStrip(pad.centre_x, pad.centre_y, pad.mean_radius, true);
    // Slots are placed by their centres: an icon size of 24 and a gap of 6 give a step of 30, so
    // slot 3 is centred 90 pixels right of the first.
    const Float k = strip.icon_size, half = k / 2.0, step = k + strip.gap, y = strip.icon_y;
    view->SetMatrix_Screen();
    // An opaque row behind the icons, kept one pixel inside the frame's left and right edges.
    DrawScreenTexture(view, IcSolidTile(), strip.frame_left + 1.0, y - half - 2.0, strip.frame_right - 1.0,
                      y + half + 2.0, 1.0, 1.0, false);
    // hold_mode is checked against 0 to 6 before it indexes the table. Handles 1 and 4 have no
    // icon and give -1, as does a pass without a drag, so no slot is highlighted.
    const Int32 highlighted =
        help->IsDraggingHandles() && hold_mode >= 0 && hold_mode <= 6 ? kStripSlotOfHandle[hold_mode] : -1;
    if (highlighted >= 0) {
        const Float x = strip.first_icon_x + highlighted * step;
        FillScreenPolygon(
            view,
            {Vector(x - half - 2.0, y - half - 2.0, 0.0), Vector(x + half + 2.0, y - half - 2.0, 0.0),
             Vector(x + half + 2.0, y + half + 2.0, 0.0), Vector(x - half - 2.0, y + half + 2.0, 0.0)},
            kHighlightBox);
    }
    const Vector n(0.0, 0.0, 1.0);
    const std::array<Vector, 4> normals{n, n, n, n};
    const std::array<Vector, 4> uvs{Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0), Vector(1.0, 1.0, 0.0),
                                    Vector(0.0, 1.0, 0.0)};
    for (Int32 i = 0; i < kHandleStripSlots; ++i) {
        const BaseBitmap* bitmap = viewport_icons[kStripIcons[i]];
        // A missing icon leaves its slot empty; the others stay in place because each position
        // comes from the slot number.
        if (!bitmap) continue;
        const Float x = strip.first_icon_x + i * step;
        const Vector c = i == highlighted ? kHighlight : Vector(1.0, 1.0, 1.0);
        const std::array<Vector, 4> colours{c, c, c, c};
        const std::array<Vector, 4> square{Vector(x - half, y - half, 0.0), Vector(x + half, y - half, 0.0),
                                           Vector(x + half, y + half, 0.0), Vector(x - half, y + half, 0.0)};
        view->DrawTexture(bitmap, square.data(), colours.data(), normals.data(), uvs.data(), 4,
                          DRAW_ALPHA::NORMAL, DRAW_TEXTUREFLAGS::NONE);
    }
}

// Draws a finished layout from back to front: panel, ticks with labels, lens windows, marker,
// grip. Positions come from the layout, and the lens argument only affects the colour of the
// matching slot.
void DrawTrGauge(BaseDraw* view, const TrGaugeLayout& g, Int32 lens) {
    if (!view || !g.valid) return;
    view->SetMatrix_Screen();
    DrawPanelBackground(view, g.panel.x0, g.panel.y0, g.panel.x1, g.panel.y1);
    // Ticks cross the track from in0 to in1 and continue for 4 pixels outside it, below a
    // horizontal track or to the left of a vertical one.
    const Float in0 = g.horizontal ? g.track.y0 : g.track.x0, in1 = g.horizontal ? g.track.y1 : g.track.x1;
    const Float out0 = g.horizontal ? g.track.y1 : g.track.x0;
    const Float out1 = g.horizontal ? g.track.y1 + 4.0 : g.track.x0 - 4.0;
    // Far enough away that the first label passes the spacing test.
    Float last = -1e9;
    for (std::size_t i = 0; i < g.ticks.size(); ++i) {
        const Float pos = TrGaugeLogPosition(g, g.ticks[i]);
        view->SetPen(Vector(0.24, 0.24, 0.28));
        DrawGaugeTick(g.horizontal, view, pos, in0, in1);
        view->SetPen(Vector(0.55, 0.55, 0.6));
        DrawGaugeTick(g.horizontal, view, pos, out0, out1);
        // A tick without a label still has its lines, drawn above.
        if (i >= g.tick_labels.size()) continue;
        const Float width = i < g.tick_label_widths.size() ? g.tick_label_widths[i] : 0.0;
        // A label is dropped when it would crowd the last one drawn, not the last one tried. With
        // labels 20 wide at 100, 118 and 125, the second is only 18 away and is skipped; the third
        // is 25 away, at least the 23 needed, and is drawn.
        if (g.horizontal && std::abs(pos - last) >= width + 3.0) {
            view->DrawHUDText(static_cast<Int32>(pos - width / 2.0), static_cast<Int32>(g.tick_label_pos),
                              g.tick_labels[i]);
            last = pos;
        } else if (!g.horizontal && std::abs(pos - last) >= g.label_height + 2.0) {
            view->DrawHUDText(static_cast<Int32>(g.tick_label_pos),
                              static_cast<Int32>(pos - g.label_height / 2.0), g.tick_labels[i]);
            last = pos;
        }
    }
    view->DrawHUDText(static_cast<Int32>(g.title_x), static_cast<Int32>(g.title_y), String("TR"));
    for (const GaugeSlot& slot : g.slots) {
        const common_ketra::RgbColour rgb = common_ketra::LensWindowBandColour(
            slot.tr_min, slot.tr_max, slot.lens_id == lens, slot.fixed, ProjectorPreferences::GetReal1012());
        const Vector colour(rgb.r, rgb.g, rgb.b);
        // A lens with a throw-ratio range fills its rectangle; a fixed one is drawn below as a
        // disc with a bar through it.
        if (!slot.fixed) {
            FillScreenRect(view, slot.rect.x0, slot.rect.y0, slot.rect.x1, slot.rect.y1, colour);
            continue;
        }
        const Vector q((slot.rect.x0 + slot.rect.x1) / 2.0, (slot.rect.y0 + slot.rect.y1) / 2.0, 0.0);
        // The disc stands out 3 pixels beyond the bar on each side but never shrinks below 5: a
        // thickness of 8 gives a radius of 7, a thickness of 2 gives 5.
        const Float radius = std::max(g.bar_thickness / 2.0 + 3.0, 5.0);
        const std::array<Vector, 3> colours{colour, colour, colour};
        // Twenty wedges of 18 degrees around the centre; point 20 falls on point 0 and closes the
        // disc.
        for (Int32 j = 0; j < 20; ++j) {
            const auto p = [&](Int32 k) {
                const Float a = 2.0 * 3.14159265358979323846 * k / 20.0;
                return q + Vector(radius * std::cos(a), radius * std::sin(a), 0.0);
            };
            const std::array<Vector, 3> fan{p(j), p(j + 1), q};
            const std::array<Vector, 3> flat{p(j), q, q};
            view->DrawPolygon(fan.data(), colours.data(), false);
            view->DrawPolygon(flat.data(), colours.data(), false);
        }
        // The bar runs across the gauge and sticks out 3 pixels past the disc at both ends,
        // marking the exact ratio.
        const Float reach = radius + 3.0;
        if (g.horizontal) {
            FillScreenRect(view, q.x - 1.0, q.y - reach, q.x + 1.0, q.y + reach, colour);
        } else {
            FillScreenRect(view, q.x - reach, q.y - 1.0, q.x + reach, q.y + 1.0, colour);
        }
    }
    // The marker for the current throw ratio overshoots the track by 5 pixels on both sides, so it
    // can be told from the ticks.
    const Float m0 = (g.horizontal ? g.track.y0 : g.track.x0) - 5.0;
    const Float m1 = (g.horizontal ? g.track.y1 : g.track.x1) + 5.0;
    // An editable ratio has a white marker two pixels wide, made of two adjacent lines; a ratio
    // that can only be read has a single grey one.
    if (g.editable) {
        view->SetPen(Vector(1.0, 1.0, 1.0));
        DrawGaugeTick(g.horizontal, view, g.pos, m0, m1);
        DrawGaugeTick(g.horizontal, view, g.pos + 1.0, m0, m1);
    } else {
        view->SetPen(Vector(0.62, 0.62, 0.66));
        DrawGaugeTick(g.horizontal, view, g.pos, m0, m1);
    }
    DrawResizeGrip(view, g.grip.x1, g.grip.y1);
}

// Lays the gauge out anew in tr_gauge on each call and draws it from there. An invalid layout
// returns before the view's matrix is touched; otherwise the matrix is set back to the object's
// frame at the end.
void ProjectorGenerator::DrawTrGaugeOverlay(BaseObject* op, BaseDraw* view, const BaseContainer& bc,
                                            const std::vector<common_ketra::LensWindow>& windows,
                                            const Matrix& frame) {
    Int32 l = 0, t = 0, r = 0, b = 0;
    view->GetFrame(&l, &t, &r, &b);
    // While the gauge itself is dragged, the axis keeps the limits held in drag_state; a scale
    // recomputed from the changing ratio would slide under the pointer.
    const bool held = drag_state.gauge_drag_active && hold_mode == kHandleGaugeThrowRatio;
    // The ratio is kept at 0.001 or more because positions on the gauge are logarithmic and zero
    // has no logarithm.
    LayoutTrGauge(windows, std::max(bc.GetFloat(kProjectorThrowRatio), 0.001), IsViewportGaugeEditable(&bc),
                  l, t, r, b, held ? drag_state.gauge_axis_lo : 0.0, held ? drag_state.gauge_axis_hi : 0.0,
                  tr_gauge);
    if (!tr_gauge.valid) return;
    DrawTrGauge(view, tr_gauge, bc.GetInt32(kProjectorLens));
    view->SetMatrix_Matrix(op, frame);
}

}  // namespace cinema
