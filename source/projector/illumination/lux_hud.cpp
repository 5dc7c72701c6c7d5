/*
 * Draws a stored lux result into a view as a yellow cross at the measured point and a small text
 * panel beside it. Text lines, panel place and rounded outline come from free functions that need
 * no view. LayoutHud turns the result into cached lines and a panel size, and DrawHud calls it
 * only while hud_dirty is set, so redrawing an unchanged result costs no layout. DrawHud then
 * places the panel by those cached sizes and paints background, connecting line and text in that
 * order.
 */
#include "projector/illumination/lux_hud.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "math/number_text.h"

namespace cinema {

namespace {

constexpr Float kCrossPixels = 8.0;
constexpr Float kPanelOffset = 30.0;
constexpr Float kAnchorReach = 140.0;
constexpr Float kCornerRadius = 6.0;
constexpr Int32 kPanelTransparency = -60;
constexpr Int32 kTextInset = 6;

// Figures are written in the C locale, whatever the process's.
std::string Fixed(double value, int decimals, const char* unit) {
    return common_ketra::FormatFixed(value, decimals) + unit;
}

}  // namespace

std::vector<String> LuxHudLines(const std::vector<LuxContribution>& contributions, Float total, bool show_lux,
                                bool show_distance, bool show_pixel_size) {
    std::vector<String> lines;
    if (contributions.empty()) {
        lines.emplace_back(kNoProjectorLightsText);
        return lines;
    }
    // With a single projector the total would only repeat that projector's own line. Contributions
    // of 120.0 and 80.5 lux give "Total: 200.5 lux (2 projectors)".
    if (show_lux && contributions.size() >= 2) {
        lines.emplace_back("Total: " + Fixed(total, 1, " lux (") + std::to_string(contributions.size()) +
                           " projectors)");
    }
    for (const LuxContribution& c : contributions) {
        std::string line;
        auto add = [&line](const std::string& part) {
            if (!line.empty()) line += " | ";
            line += part;
        };
        if (show_lux) add(Fixed(c.lux, 1, " lux"));
        // Distances are stored in centimetres and shown in metres: 350 becomes "3.50 m".
        if (show_distance) add(Fixed(c.distance / 100.0, 2, " m"));
        // A pixel size of 0 means that the projector has no pixel count, so the part is dropped
        // instead of showing "0.00 mm/px".
        if (show_pixel_size && c.pixel_size > 0.0) add(Fixed(c.pixel_size, 2, " mm/px"));
        if (!line.empty()) lines.emplace_back(line);
    }
    return lines;
}

HudRect PlaceHudPanel(Float anchor_x, Float anchor_y, Int32 width, Int32 height, Int32 frame_left,
                      Int32 frame_top, Int32 frame_right, Int32 frame_bottom) {
    Float x = anchor_x - kPanelOffset - width;
    Float y = anchor_y + kPanelOffset;
    // The outer max keeps the limit from falling left of the frame when the panel is wider than
    // it. In a frame from 0 to 800, a panel 100 wide anchored at x 900 starts at 770 and is pulled
    // back to 700; anchored at 50 it starts at -80 and is pushed to 0. A panel 900 wide gets limit
    // 0 instead of -100.
    const Float limit_x = std::max<Float>(frame_right - width, frame_left);
    const Float limit_y = std::max<Float>(frame_bottom - height, frame_top);
    x = std::max<Float>(std::min(limit_x, x), frame_left);
    y = std::max<Float>(std::min(limit_y, y), frame_top);
    return {x, y, x + width, y + height};
}

std::vector<Vector> HudOutline(const HudRect& r) {
    // Half of the shorter side caps the radius, so that neighbouring corner arcs cannot overlap on
    // a small panel.
    const Float radius = std::min({(r.right - r.left) * 0.5, (r.bottom - r.top) * 0.5, kCornerRadius});
    if (!(radius > 0.0)) {
        return {Vector(r.left, r.top, 0.0), Vector(r.right, r.top, 0.0), Vector(r.right, r.bottom, 0.0),
                Vector(r.left, r.bottom, 0.0)};
    }
    // Screen y grows downwards: 180 degrees points left, 270 up.
    const std::array<std::pair<Vector, Float>, 4> corners = {{
        {Vector(r.left + radius, r.top + radius, 0.0), 180.0},
        {Vector(r.right - radius, r.top + radius, 0.0), 270.0},
        {Vector(r.right - radius, r.bottom - radius, 0.0), 0.0},
        {Vector(r.left + radius, r.bottom - radius, 0.0), 90.0},
    }};
    std::vector<Vector> outline;
    outline.reserve(20);
    for (const auto& [centre, start] : corners) {
        for (int k = 0; k < 5; ++k) {
            // Five steps of 22.5 degrees span a quarter circle with both ends included. The first
            // corner runs from its left point (180) to its top point (270), and the next arc
            // starts on the same top edge, so the 20 points follow the border in one direction
            // without crossing.
            const Float a = (start + 22.5 * k) * std::numbers::pi / 180.0;
            outline.emplace_back(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), 0.0);
        }
    }
    return outline;
}

bool LuxSceneMeasure::LayoutHud() {
    std::vector<String> lines =
        unmeasured.empty() ? LuxHudLines(contributions, total, show_lux, show_distance, show_pixel_size)
                           : std::vector<String>{String("Cannot be measured: too far out")};
    if (!text_measurer_) text_measurer_ = GeClipMap::Alloc();
    // One pixel is enough, because the bitmap serves only to measure text and nothing is drawn
    // into it. On failure the previous lines and sizes stay stored, but DrawHud ignores them since
    // hud_valid turns false.
    if (!text_measurer_ || text_measurer_->Init(1, 1, 32) != ImageResult::Ok) return false;
    line_height = std::max<Int32>(text_measurer_->TextHeight(), 10);
    line_pitch = line_height + 2;
    Int32 widest = 0;
    for (const String& line : lines) widest = std::max(widest, text_measurer_->TextWidth(line));
    hud_width = widest + 18;
    // The pitch counts between lines and the last line adds its plain height, plus 12 pixels of
    // margin. Three lines of height 12 give 2 * 14 + 12 + 12 = 52.
    hud_height = lines.empty() ? 0 : static_cast<Int32>(lines.size() - 1) * line_pitch + line_height + 12;
    hud_lines = std::move(lines);
    return true;
}

void LuxSceneMeasure::DrawProbeCross(BaseDraw* view, const Vector& point) {
    if (!view) return;
    view->SetMatrix_Matrix(nullptr, Matrix());
    view->SetPen(Vector(1.0, 1.0, 0.0));
    // The pixel size is taken at the point's own depth, so the cross keeps its size on screen
    // however far away the point lies.
    const Float reach = kCrossPixels * view->PixelWorldSize(view->WS(point).z);
    for (const Vector& axis : {Vector(1.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0), Vector(0.0, 0.0, 1.0)}) {
        view->DrawLine(point - axis * reach, point + axis * reach);
    }
}

void LuxSceneMeasure::DrawHud(BaseDraw* view, const Vector& point, const BaseObject* anchor) {
    if (!view) return;
    if (hud_dirty) {
        // Cleared before the layout, so a failed one is not repeated at every redraw but waits for
        // the next change.
        hud_dirty = false;
        hud_valid = LayoutHud();
    }
    if (!hud_valid || hud_lines.empty()) return;

    const Vector p = view->WS(point);
    Float anchor_x = p.x;
    Float anchor_y = p.y;
    if (anchor) {
        const Matrix mg = anchor->GetMg();
        const Vector centre = anchor->GetMp();
        const Vector rad = anchor->GetRad();
        // The three bits of the counter choose the signs of the box corner: 5 (binary 101) takes
        // +x, -y, +z. Smallest x and largest y together give the lower left of the screen
        // footprint, as y grows downwards.
        for (int corner = 0; corner < 8; ++corner) {
            const Vector local(centre.x + ((corner & 1) ? rad.x : -rad.x),
                               centre.y + ((corner & 2) ? rad.y : -rad.y),
                               centre.z + ((corner & 4) ? rad.z : -rad.z));
            const Vector s = view->WS(mg * local);
            anchor_x = std::min(anchor_x, s.x);
            anchor_y = std::max(anchor_y, s.y);
        }
    }
    // Keeps the panel near the point when the anchor object fills much of the view. With the point
    // at x 500 and the footprint reaching 200, the anchor becomes 360.
    anchor_x = std::max(anchor_x, p.x - kAnchorReach);
    anchor_y = std::min(anchor_y, p.y + kAnchorReach);

    Int32 frame_left = 0, frame_top = 0, frame_right = 0, frame_bottom = 0;
    view->GetFrame(&frame_left, &frame_top, &frame_right, &frame_bottom);
    const HudRect rect = PlaceHudPanel(anchor_x, anchor_y, hud_width, hud_height, frame_left, frame_top,
                                       frame_right, frame_bottom);

    view->SetMatrix_Screen();
    const std::vector<Vector> outline = HudOutline(rect);
    const std::array<Vector, 3> black = {Vector(), Vector(), Vector()};
    view->SetTransparency(kPanelTransparency);
    // A triangle fan from the first outline point, which fills the shape without gaps because the
    // outline is convex. Twenty points make 18 triangles.
    for (std::size_t i = 1; i + 1 < outline.size(); ++i) {
        const std::array<Vector, 3> triangle = {outline[0], outline[i], outline[i + 1]};
        view->DrawPolygon(triangle.data(), black.data(), false);
    }
    // Set back so that the line and the text that follow are not drawn with the panel's
    // transparency.
    view->SetTransparency(0);

    view->SetPen(Vector(0.55, 0.55, 0.55));
    view->DrawLine2D(Vector(rect.right - 6.0, rect.top, 0.0), Vector(p.x, p.y, 0.0));

    const auto left = static_cast<Int32>(rect.left);
    const auto top = static_cast<Int32>(rect.top);
    for (std::size_t i = 0; i < hud_lines.size(); ++i) {
        view->DrawHUDText(left + kTextInset,
                          top - line_height / 2 + kTextInset + static_cast<Int32>(i) * line_pitch,
                          hud_lines[i]);
    }
}

}  // namespace cinema
