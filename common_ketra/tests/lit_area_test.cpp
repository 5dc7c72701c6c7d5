/*
 * Checks the area that projectors light on triangle surfaces. The union of convex polygons and the
 * clipping of a polygon to planes are tested on their own first. ComputeLitArea follows, which
 * counts overlapping pictures once and leaves out what the blocking callback reports as shadowed.
 * Its last argument limits the blocking tests, and with none allowed the result is marked
 * approximate. The expected areas rest on a light whose picture at z = -4 has an area of 2.
 */
#include "math/lit_area.h"

#include <gtest/gtest.h>

#include "engine_math_checks.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace common_ketra {
namespace {

// The corners run counter-clockwise; the union test reverses two squares to show that clockwise
// input works too.
std::vector<Point2D> Square(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

TEST(UnionAreaOfConvexPolygons, Examples) {
    EXPECT_NEAR(UnionAreaOfConvexPolygons({Square(0, 0, 1, 1), Square(0.5, 0, 1.5, 1)}), 1.5, 1e-12);
    EXPECT_NEAR(UnionAreaOfConvexPolygons({Square(0, 0, 1, 1), Square(3, 0, 4, 1)}), 2.0, 1e-12);
    EXPECT_NEAR(UnionAreaOfConvexPolygons({Square(0, 0, 1, 1), Square(0, 0, 1, 1)}), 1.0, 1e-12);
    EXPECT_NEAR(UnionAreaOfConvexPolygons({{{0, 0}, {1, 0}, {0, 1}}}), 0.5, 1e-12);
    // Two squares of area 4 share a unit square: 4 + 4 - 1 = 7.
    EXPECT_NEAR(UnionAreaOfConvexPolygons({Square(0, 0, 2, 2), Square(1, 1, 3, 3)}), 7.0, 1e-12);
    std::vector<Point2D> a = Square(0, 0, 1, 1), b = Square(0.5, 0.5, 1.5, 1.5);
    std::reverse(a.begin(), a.end());
    std::reverse(b.begin(), b.end());
    EXPECT_NEAR(UnionAreaOfConvexPolygons({a, b}), 1.75, 1e-12);
    EXPECT_EQ(UnionAreaOfConvexPolygons({}), 0.0);
    // A triangle through a square: 1 + 0.9 - 0.3 (the part inside the square).
    const std::vector<Point2D> tri = {{-1, 0.5}, {2, 0.2}, {2, 0.8}};
    // The triangle's height at x is 0.2 * (x + 1), so inside the square it grows from 0.2 to 0.4
    // and averages 0.3.
    EXPECT_NEAR(UnionAreaOfConvexPolygons({Square(0, 0, 1, 1), tri}), 1.6, 1e-12);
    // A diamond over a square's corner: the edge crossings split the slabs.
    const std::vector<Point2D> diamond = {{1, 0.5}, {1.5, 1}, {1, 1.5}, {0.5, 1}};
    // A quarter of the diamond, the triangle below and left of (1, 1), lies inside the square: 0.5
    // / 4 = 0.125.
    EXPECT_NEAR(UnionAreaOfConvexPolygons({Square(0, 0, 1, 1), diamond}), 1.0 + 0.5 - 0.125, 1e-12);
}

TEST(ClipPolygonToPlanes, KeepsInsideAndDropsTouching) {
    // A plane keeps the points with a * x + b * y + c * z + d <= 0, so the first row means x <= 1.
    // Together the rows keep x and y within -1 to 1 and z at or below 0.
    const std::array<ClipPlane, 5> box = {
        {{1, 0, 0, -1}, {-1, 0, 0, -1}, {0, 1, 0, -1}, {0, -1, 0, -1}, {0, 0, 1, 0}}};
    const std::vector<Vector3D> inside = ClipPolygonToPlanes({{0, 0, -1}, {0.5, 0, -1}, {0, 0.5, -1}}, box);
    EXPECT_EQ(inside.size(), 3u);
    const std::vector<Vector3D> cut = ClipPolygonToPlanes({{0, 0, -1}, {3, 0, -1}, {0, 3, -1}}, box);
    // The long side x + y = 3 passes beyond the corner (1, 1), so the square from 0 to 1 remains.
    // The check allows more than four points, as a corner may be repeated.
    EXPECT_GE(cut.size(), 4u);
    for (const Vector3D& p : cut) {
        EXPECT_LE(p.x, 1.0 + 1e-12);
        EXPECT_LE(p.y, 1.0 + 1e-12);
    }
    // Touching the box along an edge only: what remains has no area (the kernel drops it).
    const std::vector<Vector3D> touch = ClipPolygonToPlanes({{1, -0.5, -1}, {1, 0.5, -1}, {3, 0, -1}}, box);
    // An empty result passes this loop too, so the test does not depend on whether the touching
    // points are kept.
    for (const Vector3D& p : touch) EXPECT_EQ(p.x, 1.0);
    // Fewer than three points left: empty.
    EXPECT_TRUE(ClipPolygonToPlanes({{0, 0, -1}, {0.5, 0, -1}}, box).empty());
    EXPECT_TRUE(ClipPolygonToPlanes({{5, 5, -1}, {6, 5, -1}, {5, 6, -1}}, box).empty());
}

// This light shines towards negative z, so a wall at z = 4 is behind it.
ProjectorLightSource Light(double aperture = 0.0) {
    return engine_math_checks::AxisLight(aperture);
}

// The two triangles share the diagonal from corner 0 to corner 2, and the default half side of 5
// holds the whole picture.
LitAreaReceiver Wall(double z, double half = 5.0) {
    LitAreaReceiver r;
    r.points = {{-half, -half, z}, {half, -half, z}, {half, half, z}, {-half, half, z}};
    r.triangles = {{0, 1, 2}, {0, 2, 3}};
    return r;
}

TEST(ComputeLitArea, PictureOnAWall) {
    const std::vector<ProjectorLightSource> one = {Light()};
    LitArea a = ComputeLitArea(one, {Wall(-4)}, {}, 6000, 400, 30000);
    EXPECT_NEAR(a.area, 2.0, 1e-9);
    EXPECT_FALSE(a.approximate);

    a = ComputeLitArea(one, {Wall(4)}, {}, 6000, 400, 30000);  // behind the light
    EXPECT_EQ(a.area, 0.0);

    const std::vector<ProjectorLightSource> two = {Light(), Light()};
    // Two identical pictures cover the same ground, so the result is the area of one and not 4.
    EXPECT_NEAR(ComputeLitArea(two, {Wall(-4)}, {}, 6000, 400, 30000).area, 2.0, 1e-9);

    ProjectorLightSource dark = Light();
    dark.screen_distance = 0.0;  // no size: ignored
    EXPECT_EQ(ComputeLitArea({dark}, {Wall(-4)}, {}, 6000, 400, 30000).area, 0.0);
}

TEST(ComputeLitArea, Occlusion) {
    const std::vector<ProjectorLightSource> one = {Light()};
    std::vector<std::int64_t> asked;
    const LightBlockingTest all = [&](std::int64_t i, const ProjectorLightSource&, const Vector3D&) {
        asked.push_back(i);
        return true;
    };
    EXPECT_EQ(ComputeLitArea(one, {Wall(-4)}, all, 6000, 400, 30000).area, 0.0);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), 0);

    const LightBlockingTest left = [](std::int64_t, const ProjectorLightSource&, const Vector3D& p) {
        return p.x < 0.0;
    };
    LitArea a = ComputeLitArea(one, {Wall(-4)}, left, 6000, 400, 30000);
    // The shadow's border at x = 0 halves the picture. The tolerance is wide because the border is
    // known only through tests at single points.
    EXPECT_NEAR(a.area, 1.0, 0.05);
    EXPECT_FALSE(a.approximate);

    a = ComputeLitArea(one, {Wall(-4)}, left, 6000, 400, 0);  // no tests allowed: counted whole
    EXPECT_NEAR(a.area, 2.0, 1e-9);
    EXPECT_TRUE(a.approximate);

    // A second light index is passed to the test.
    ProjectorLightSource far = Light();
    far.frame = Matrix4x4::FromBasis({20, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    std::vector<std::int64_t> lights_asked;
    const LightBlockingTest record = [&](std::int64_t i, const ProjectorLightSource&, const Vector3D&) {
        lights_asked.push_back(i);
        return false;
    };
    // The second light stands at x = 20, outside the default wall, hence the half side of 30. The
    // pictures do not overlap, so their areas add up to 4.
    LitAreaReceiver wide = Wall(-4, 30.0);
    EXPECT_NEAR(ComputeLitArea({Light(), far}, {wide}, record, 6000, 400, 30000).area, 4.0, 1e-9);
    EXPECT_NE(std::find(lights_asked.begin(), lights_asked.end(), 1), lights_asked.end());
}

TEST(ComputeLitArea, BadTrianglesAndFrames) {
    LitAreaReceiver r = Wall(-4);
    // The first three repeat a corner, point past the four corners or use a negative index. The
    // last is bounded by the diagonal through the picture's centre, so it catches half of the 2.0.
    r.triangles = {{0, 0, 2}, {0, 1, 9}, {-1, 1, 2}, {0, 1, 2}};  // only the last one counts
    EXPECT_NEAR(ComputeLitArea({Light()}, {r}, {}, 6000, 400, 30000).area, 1.0, 1e-9);

    ProjectorLightSource flat = Light();
    flat.frame = Matrix4x4::FromBasis({}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    std::string error;
    try {
        ComputeLitArea({flat}, {Wall(-4)}, {}, 6000, 400, 30000);
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    // The text stays empty if nothing is thrown, so this comparison fails in that case as well.
    EXPECT_EQ(error, "Matrix4x4: singular matrix, cannot invert");
}

}  // namespace
}  // namespace common_ketra
