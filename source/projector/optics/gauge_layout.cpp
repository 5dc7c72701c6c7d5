/*
 * Computes the pixel geometry of the throw-ratio gauge. LayoutTrGauge first clears the previous
 * result, then settles the axis range, measures the texts, adds up the bar sizes, places the
 * panel, and only then places the bars and the marker, because their positions need the finished
 * track and range. Each early return leaves the layout invalid, and valid is set as the very last
 * step. The panel comes from the gauge preferences, so the same windows can give another layout
 * once these change.
 */
#include "projector/optics/gauge_layout.h"

#include <algorithm>
#include <cmath>

#include "host/clip_map.h"
#include "math/axis_ticks.h"
#include "math/number_text.h"
#include "math/throw_ratio_gauge.h"
#include "preferences.h"
#include "projector/optics/tr_scale_data.h"

namespace cinema {

namespace {

constexpr double kMinCanvas = 120.0;
constexpr double kGripSize = 9.0;
// Pixels along the axis; a shorter bar is widened to this about its middle.
constexpr double kShortestBar = 3.0;

// Text widths and heights from a 1 x 1 host clip map, or a fixed 7 pixels a character when none can be had.
class TextMeasure {
public:
    TextMeasure() {
        map_ = GeClipMap::Alloc();
        if (map_ && map_->Init(1, 1, 32) == ImageResult::Ok) {
            map_->BeginDraw();
        } else {
            // The other methods look only at map_ to choose between host text sizes and the fixed
            // ones, so it has to be null after a failed Init.
            GeClipMap::Free(map_);
        }
    }
    ~TextMeasure() {
        if (!map_) return;
        map_->EndDraw();
        GeClipMap::Free(map_);
    }
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    double LineHeight() const { return map_ ? std::max<double>(map_->TextHeight(), 10.0) : 13.0; }
    double Width(const String& text) const {
        if (map_) return map_->TextWidth(text);
        return 7.0 * static_cast<double>(text.GetLength());
    }

private:
    GeClipMap* map_ = nullptr;
};

// Clamps a panel coordinate into the canvas with a 2-pixel margin.
double ClampIntoCanvas(double p, double start, double end, double size) {
    // The upper bound is raised to lo when the panel is larger than the canvas, since std::clamp
    // needs ordered bounds; the panel then starts at the top or left margin. For a canvas from 0
    // to 1600 and a size of 400, the coordinate stays within 2 to 1198.
    const double lo = start + 2.0;
    return std::clamp(p, lo, std::max(lo, end - size - 2.0));
}

}  // namespace

void TrGaugeLayout::Reset() {
    // Clearing empties the vectors but keeps their capacity, which LayoutTrGauge carries over into
    // the next layout by swapping.
    slots.clear();
    windows.clear();
    ticks.clear();
    tick_labels.clear();
    tick_label_widths.clear();
}

void LayoutTrGauge(const std::vector<common_ketra::LensWindow>& windows, double throw_ratio, bool editable,
                   std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                   double held_lo, double held_hi, TrGaugeLayout& layout) {
    // The defaults, keeping the lists' storage for the next draw.
    layout.Reset();
    TrGaugeLayout fresh;
    fresh.slots.swap(layout.slots);
    fresh.windows.swap(layout.windows);
    fresh.ticks.swap(layout.ticks);
    fresh.tick_labels.swap(layout.tick_labels);
    fresh.tick_label_widths.swap(layout.tick_label_widths);
    layout = std::move(fresh);
    // Set before the first early return, so that it holds the caller's value even in an invalid
    // layout.
    layout.editable = editable;
    if (windows.size() < 2) return;
    layout.windows.assign(windows.begin(), windows.end());

    double lo = 0.0;
    double hi = 0.0;
    if (held_lo > 0.0 && held_hi > held_lo) {
        lo = held_lo;
        hi = held_hi;
    } else if (!common_ketra::ThrowRatioEnvelope(windows, lo, hi)) {
        lo = hi = 0.0;
    }
    // The axis is logarithmic and needs a positive, non-empty range; written as a negation, the
    // test also refuses NaN.
    if (!(lo > 0.0 && hi > lo)) return;

    const double width = static_cast<double>(right) - left;
    const double height = static_cast<double>(bottom) - top;
    if (width < kMinCanvas || height < kMinCanvas) return;

    layout.range_lo = lo;
    layout.range_hi = hi;
    layout.horizontal = ProjectorPreferences::GaugeOrientation();
    layout.bar_thickness = std::max(ProjectorPreferences::GaugeBarThickness(), 2.0);
    layout.bar_spacing = layout.bar_thickness >= 6.0 ? 2.0 : 1.0;
    layout.ticks = common_ketra::LogAxisTicks(lo, hi);

    double widest = 0.0;
    double title_width = 0.0;
    {
        // Lives only in this block, so the clip map's drawing is ended and the map freed as soon
        // as the texts are measured.
        const TextMeasure measure;
        layout.label_height = measure.LineHeight();
        title_width = measure.Width(String("TR"));
        layout.tick_labels.reserve(layout.ticks.size());
        layout.tick_label_widths.reserve(layout.ticks.size());
        for (const double tick : layout.ticks) {
            String label(common_ketra::FormatThrowRatio(tick, 0));
            const double w = measure.Width(label);
            layout.tick_labels.push_back(std::move(label));
            layout.tick_label_widths.push_back(w);
            widest = std::max(widest, w);
        }
        // In the vertical layout the title stands in the same column as the tick labels, so the
        // column must be wide enough for it too.
        widest = std::max(widest, title_width);
    }

    // Sizes across the axis, in drawing order.
    const std::vector<std::int32_t> order = common_ketra::GaugeBarOrder(windows);
    // Fixed-throw windows get a wider lane than the others: a thickness of 4 gives 2 x (5 + 3) =
    // 16 pixels, a thickness of 10 gives 2 x (8 + 3) = 22.
    const double fixed_size = 2.0 * (std::max(layout.bar_thickness / 2.0 + 3.0, 5.0) + 3.0);
    std::vector<double> sizes;
    sizes.reserve(order.size());
    double sum = 0.0;
    for (const std::int32_t index : order) {
        const double size = windows[index].IsFixed() ? fixed_size : layout.bar_thickness;
        // Spacing goes between bars only, not before the first. Bars of 4, 4 and 16 with a spacing
        // of 1 add up to 26.
        if (!sizes.empty()) sum += layout.bar_spacing;
        sizes.push_back(size);
        sum += size;
    }

    const bool horizontal = layout.horizontal;
    const double length = horizontal ? width : height;
    // The preferred share of the canvas, leaving 30 pixels free but never under 60. On a length of
    // 120 a share of 0.9 asks for 108 and gets 90.
    const double track_length = std::max(
        60.0, std::min(ProjectorPreferences::GaugeLengthFraction() * length, std::max(length - 30.0, 60.0)));

    // sx and sy are the panel's size. cx is the room before the track along the axis and cy the
    // room for labels across it, so in the vertical layout cx counts in y and cy in x. The 6 is a
    // 3-pixel margin on both sides, the 10 the gap between bars and labels.
    double cx = 0.0, cy = 0.0, sx = 0.0, sy = 0.0;
    if (horizontal) {
        cx = title_width + 12.0;
        cy = layout.label_height;
        sx = cx + 6.0 + track_length;
        sy = cy + 10.0 + sum + 6.0;
    } else {
        cx = layout.label_height + 6.0;
        cy = widest;
        sx = sum + 6.0 + cy + 10.0;
        sy = cx + 6.0 + track_length;
    }

    double px = 0.0, py = 0.0;
    double fx = 0.0, fy = 0.0;
    // A stored position is a fraction of the canvas, so it follows a resize; without one the panel
    // goes to the bottom centre or the middle of the right edge.
    if (ProjectorPreferences::GaugePosition(fx, fy)) {
        px = left + width * fx;
        py = top + height * fy;
    } else if (horizontal) {
        px = left + (width - sx) / 2.0;
        py = bottom - 12.0 - sy;
    } else {
        px = right - 12.0 - sx;
        py = top + (height - sy) / 2.0;
    }
    px = ClampIntoCanvas(px, left, right, sx);
    py = ClampIntoCanvas(py, top, bottom, sy);

    layout.panel = {px, py, px + sx, py + sy};
    layout.grip = {px + sx - kGripSize, py + sy - kGripSize, px + sx, py + sy};
    const double qx = px + 3.0;
    const double qy = py + 3.0;
    if (horizontal) {
        layout.track = {qx + cx, qy, qx + cx + track_length, qy + sum};
        layout.tick_label_pos = qy + sum + 10.0;
        layout.title_x = qx;
        // Centred on the bars, but kept inside the panel when the text is taller than the bars
        // together.
        layout.title_y = std::max(qy + (sum - layout.label_height) / 2.0, py + 1.0);
    } else {
        layout.track = {qx + widest + 10.0, qy + cx, qx + widest + 10.0 + sum, qy + cx + track_length};
        layout.tick_label_pos = qx;
        layout.title_x = qx;
        layout.title_y = qy;
    }

    const double cross_start = horizontal ? layout.track.y0 : layout.track.x0;
    double offset = 0.0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const common_ketra::LensWindow& window = windows[order[i]];
        double span_lo = 0.0, span_hi = 0.0;
        if (common_ketra::GaugeBarSpan(window, span_lo, span_hi)) {
            // On a vertical axis the higher ratio has the smaller y, so a can exceed b; the min
            // and max below restore the order that the rectangle needs.
            double a = TrGaugeLogPosition(layout, span_lo);
            double b = TrGaugeLogPosition(layout, span_hi);
            if (std::abs(b - a) < kShortestBar) {
                // Ends at 500 and 501, for example, become 499 and 502.
                const double mid = (a + b) / 2.0;
                a = mid - kShortestBar / 2.0;
                b = mid + kShortestBar / 2.0;
            }
            const double along0 = std::min(a, b);
            const double along1 = std::max(a, b);
            const double cross0 = cross_start + offset;
            const double cross1 = cross0 + sizes[i];
            GaugeSlot slot;
            slot.lens_id = window.lens_id;
            slot.tr_min = window.tr_min;
            slot.tr_max = window.tr_max;
            slot.rect = horizontal ? GaugeRect{along0, cross0, along1, cross1}
                                   : GaugeRect{cross0, along0, cross1, along1};
            slot.fixed = window.IsFixed();
            layout.slots.push_back(slot);
        }
        // Advances for a window without a bar as well, so its lane stays empty and the later bars
        // keep the places that sum allowed for.
        offset += sizes[i] + layout.bar_spacing;
    }

    if (layout.slots.empty()) return;
    const double start = horizontal ? layout.track.x0 : layout.track.y1;
    const double end = horizontal ? layout.track.x1 : layout.track.y0;
    // A throw ratio outside the axis leaves the marker at the nearer end of the track. The
    // vertical track starts at its larger y, hence the ordering of the clamp bounds.
    layout.pos =
        std::clamp(TrGaugeLogPosition(layout, throw_ratio), std::min(start, end), std::max(start, end));
    layout.valid = true;
}

}  // namespace cinema
