#include "math/polygon_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "math/image_circle.h"

namespace common_ketra {
namespace {

// Polygons of every kind the tests meet: convex and star-shaped, clockwise and counter-clockwise, with
// repeated and collinear points, axis-aligned steps, a polygon that crosses itself, and one of three points.
std::vector<std::vector<Point2D>> Polygons(std::mt19937& rng) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<std::vector<Point2D>> out;
    for (int k = 0; k < 12; ++k) {
        std::vector<Point2D> p;
        const int n = 3 + static_cast<int>(u(rng) * (k < 6 ? 12 : 300));
        for (int i = 0; i < n; ++i) {
            const double a = 2 * std::numbers::pi * i / n;
            const double r = k % 2 ? 0.6 + 0.5 * u(rng) : 1.0;
            p.push_back({r * 1.2 * std::cos(a), r * 0.8 * std::sin(a)});
            if (i % 7 == 3) p.push_back(p.back());  // a repeated point
        }
        if (k % 3 == 0) std::reverse(p.begin(), p.end());
        out.push_back(p);
    }
    out.push_back({{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}});              // an L
    out.push_back({{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}});                      // a straight angle
    out.push_back({{0, 0}, {4, 4}, {4, 0}, {0, 4}});                              // crossing itself
    out.push_back({{0, 0}, {1, 0}, {0, 1}});                                      // a triangle
    out.push_back({{0, 0}, {4, 0}, {4, 4}, {2.2, 4}, {2, 1}, {1.8, 4}, {0, 4}});  // a notch
    return out;
}

// Points on and near vertices and edges (on, 1e-10 and 1e-9 off, beyond), and anywhere around.
std::vector<Point2D> Probes(const std::vector<Point2D>& p, std::mt19937& rng) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<Point2D> out;
    const std::size_t n = p.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point2D& a = p[i];
        const Point2D& b = p[(i + 1) % n];
        for (const double t : {0.0, 0.5, u(rng)}) {
            const Point2D q = a + (b - a) * t;
            for (const double off : {0.0, 1e-10, -1e-10, 9e-10, 1.1e-9, 1e-3}) {
                out.push_back({q.x + off, q.y});
                out.push_back({q.x, q.y - off});
            }
        }
    }
    for (int k = 0; k < 200; ++k) out.push_back({-5 + 10 * u(rng), -5 + 10 * u(rng)});
    out.push_back({std::nan(""), 0.0});
    out.push_back({0.0, std::nan("")});
    return out;
}

TEST(PolygonIndex, AnswersAsTheTestsOverEveryEdge) {
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (const std::vector<Point2D>& p : Polygons(rng)) {
        const PolygonIndex index(p);
        for (const Point2D& q : Probes(p, rng)) {
            for (const bool boundary : {false, true}) {
                ASSERT_EQ(index.PointIn(boundary, q.x, q.y), PointInPolygon(boundary, p, q.x, q.y))
                    << p.size() << " points, at " << q.x << ", " << q.y << " boundary " << boundary;
                // Rectangles of assorted sizes with a corner or a side on the point.
                const double w = 0.05 + u(rng) * 2, h = 0.05 + u(rng) * 1.5;
                for (const Point2D c :
                     {Point2D{q.x + w, q.y + h}, Point2D{q.x - w, q.y}, Point2D{q.x, q.y - h}}) {
                    ASSERT_EQ(index.RectIn(boundary, w, h, c.x, c.y),
                              RectInsidePolygon(boundary, w, h, p, c.x, c.y))
                        << p.size() << " points, rectangle at " << c.x << ", " << c.y << " of " << w << " x "
                        << h;
                }
            }
        }
        // Shifts of a rig, as ShiftFits.
        ImageCirclePolygon polygon;
        polygon.points = p;
        const std::vector<Point2D> probes = {{0.3, 0.1}, {-0.3, 0.1}};
        for (int k = 0; k < 300; ++k) {
            const double h = -1.5 + 3 * u(rng), v = -1.5 + 3 * u(rng);
            ASSERT_EQ(index.ShiftFits(h, v, 0.4, 0.25, 0.01, probes),
                      ShiftFits(h, v, 0.4, 0.25, polygon, 0.01, probes));
        }
    }
    // Fewer than three points contain nothing.
    const std::vector<Point2D> two = {{0, 0}, {1, 1}};
    EXPECT_FALSE(PolygonIndex(two).PointIn(true, 0.5, 0.5));
    EXPECT_FALSE(PolygonIndex({}).RectIn(true, 0.1, 0.1, 0, 0));
}

}  // namespace
}  // namespace common_ketra
