/*
 * Spreads handle icons so that shown ones keep a minimum distance where room can be found.
 * LayoutHandleIconOffsets derives a direction square to the edge through icons 3 and 0, turns it
 * into a fallback direction for each icon, and hands both lists to PlaceHandleIconsAlongEdge. That
 * function works in index order: an icon is tested against those already placed and then becomes
 * an obstacle for later ones, so reordering the icons changes the result.
 */
#include "math/handle_icons.h"

#include <algorithm>
#include <cmath>

namespace common_ketra {
namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

std::array<HandleIcon, 4> LayoutHandleIconOffsets(const std::array<HandleIcon, 4>& icons, double icon_size) {
    IconDirection n{0.0, 1.0};
    if (icons[0].valid && icons[3].valid) {
        const double dx = icons[0].x - icons[3].x;
        const double dy = icons[0].y - icons[3].y;
        const double length = std::hypot(dx, dy);
        if (length > 1.0) {
            // A quarter turn of the edge, with the sign fixed to point up (or right for a vertical
            // edge), so swapping icons 0 and 3 gives the same n.
            n = {-dy / length, dx / length};
            if (n.y < 0.0 || (n.x < 0.0 && std::fabs(n.y) < 0.000001)) n = {-n.x, -n.y};
        }
    }
    if (icons[0].valid && icons[1].valid) {
        const double along = (icons[1].x - icons[0].x) * n.x + (icons[1].y - icons[0].y) * n.y;
        // Keeps icon 1 on the side where it already lies. With icon 0 at (10, 0), icon 3 at (0, 0)
        // and icon 1 at (10, 5), n starts as (0, 1) and along is 5, so n flips and icon 1 prefers
        // -n = (0, 1).
        if (along > 0.5) n = {-n.x, -n.y};
    }
    const std::vector<IconDirection> preferred = {{0.0, 0.0}, {-n.x, -n.y}, {n.x, n.y}, {-1.0, 0.0}};
    const double spacing = std::max(icon_size, 0.0) + 14.0;
    const std::vector<HandleIcon> placed =
        PlaceHandleIconsAlongEdge(std::vector<HandleIcon>(icons.begin(), icons.end()), preferred, spacing);
    return {placed[0], placed[1], placed[2], placed[3]};
}

std::vector<HandleIcon> PlaceHandleIconsAlongEdge(const std::vector<HandleIcon>& icons,
                                                  const std::vector<IconDirection>& preferred,
                                                  double spacing) {
    static constexpr double kAngles[] = {0.0, 45.0, -45.0, 90.0, -90.0, 135.0, -135.0, 180.0};
    // A candidate on the first ring lies exactly one spacing away, so without this slack rounding
    // could make it count as taken.
    const double reach = spacing - 0.001;
    std::vector<HandleIcon> result(icons.size());
    std::vector<HandleIcon> placed;
    placed.reserve(icons.size());

    const auto is_free = [&](double x, double y) {
        return std::none_of(placed.begin(), placed.end(),
                            [&](const HandleIcon& q) { return std::hypot(x - q.x, y - q.y) < reach; });
    };

    for (size_t i = 0; i < icons.size(); ++i) {
        if (!icons[i].valid) continue;  // an invalid record at (0, 0), never placed
        HandleIcon icon = icons[i];

        const HandleIcon* nearest = nullptr;
        double nearest_distance = reach;
        for (const HandleIcon& q : placed) {
            const double d = std::hypot(icon.x - q.x, icon.y - q.y);
            if (d < nearest_distance) {
                nearest_distance = d;
                nearest = &q;
            }
        }
        if (nearest != nullptr) {
            double vx = icon.x - nearest->x;
            double vy = icon.y - nearest->y;
            // Offsets this short give no dependable direction, so the preferred one replaces them;
            // a zero vector ends up as straight up.
            if (std::hypot(vx, vy) < 0.3 * spacing) {
                vx = i < preferred.size() ? preferred[i].x : 0.0;
                vy = i < preferred.size() ? preferred[i].y : 0.0;
            }
            const double length = std::hypot(vx, vy);
            const double mx = length < 0.001 ? 0.0 : vx / length;
            const double my = length < 0.001 ? 1.0 : vy / length;
            bool moved = false;
            // Up to 24 candidates, three rings of eight angles, tried straight ahead first. When
            // none is free the icon keeps its own position.
            for (int ring = 1; ring <= 3 && !moved; ++ring) {
                for (const double degrees : kAngles) {
                    const double a = degrees * kPi / 180.0;
                    const double cx = nearest->x + ring * spacing * (mx * std::cos(a) - my * std::sin(a));
                    const double cy = nearest->y + ring * spacing * (mx * std::sin(a) + my * std::cos(a));
                    if (is_free(cx, cy)) {
                        icon.x = cx;
                        icon.y = cy;
                        moved = true;
                        break;
                    }
                }
            }
        }
        result[i] = icon;
        placed.push_back(icon);
    }
    return result;
}

bool ExceedsDragThreshold(double dx, double dy) {
    return std::sqrt(dx * dx + dy * dy) >= 2.0;
}

}  // namespace common_ketra
