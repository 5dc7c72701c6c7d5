#include "math/projected_rect.h"

#include <gtest/gtest.h>

#include "engine_math_checks.h"

namespace common_ketra {
namespace {

// Shifted both ways, to the left and up, so that a flipped sign shows in every centre and corner.
const ConeOptics kOptics{2.0, 0.5625, 3.0, -0.15, 0.1};

using engine_math_checks::ExpectVec;

TEST(ProjectedRect, PictureAndScreenAtDistance) {
    const ProjectedRect r = ProjectedRectAt(kOptics, 4.0);
    EXPECT_DOUBLE_EQ(r.cx, -0.3);  // shift_h times the picture's width (2 m)
    EXPECT_DOUBLE_EQ(r.cy, 0.2);   // shift_v times the picture's width too, not its height
    EXPECT_DOUBLE_EQ(r.half_w, 1.0);
    EXPECT_DOUBLE_EQ(r.half_h, 0.5625);
    EXPECT_DOUBLE_EQ(r.distance, 4.0);
    const std::array<Vector3D, 4> c = ProjectedCorners(r);
    ExpectVec(c[0], {-1.3, 0.7625, -4});
    ExpectVec(c[1], {0.7, 0.7625, -4});
    ExpectVec(c[2], {0.7, -0.3625, -4});
    ExpectVec(c[3], {-1.3, -0.3625, -4});

    const ProjectedRect s = ProjectedScreenAt(kOptics, 4.0);
    EXPECT_DOUBLE_EQ(s.cx, -0.3);
    EXPECT_DOUBLE_EQ(s.cy, 0.2);
    EXPECT_DOUBLE_EQ(s.half_w, 1.5);
    EXPECT_DOUBLE_EQ(s.half_h, 0.84375);
}

TEST(ProjectedRect, DegenerateDistancesAndRatios) {
    const ProjectedRect at_lens = ProjectedRectAt(kOptics, 0.0);
    EXPECT_EQ(at_lens.cx, 0.0);
    EXPECT_EQ(at_lens.cy, 0.0);
    ConeOptics no_throw = kOptics;
    no_throw.throw_ratio = 0.0;
    const ProjectedRect r = ProjectedRectAt(no_throw, 4.0);
    EXPECT_EQ(r.cx, 0.0);
    EXPECT_EQ(r.cy, 0.0);
    EXPECT_EQ(r.half_w, 0.0);
    EXPECT_EQ(r.half_h, 0.0);
    EXPECT_EQ(ProjectedScreenAt(no_throw, 4.0).half_w, 1.5);
    // A negative distance mirrors the half extents but keeps the centre on the axis.
    const ProjectedRect behind = ProjectedRectAt(kOptics, -4.0);
    EXPECT_DOUBLE_EQ(behind.half_w, -1.0);
    EXPECT_EQ(behind.cx, 0.0);
    EXPECT_EQ(behind.cy, 0.0);
}

TEST(ProjectedRect, ImagePoint) {
    const ConeOptics centred{2.0, 0.5625, 3.0, 0.0, 0.0};
    const Vector3D apex(1, 2, 3), right(0, -1, 0), up(0, 0, 1), forward(1, 0, 0);
    ExpectVec(ImagePoint(apex, right, up, forward, centred, 6.0, 0.0, 0.0), {7, 2, 3});
    // The shifted picture's top right corner at d = 4: (cx + half_w, cy + half_h) = (0.7, 0.7625); "right"
    // points along -y.
    ExpectVec(ImagePoint(apex, right, up, forward, kOptics, 4.0, 0.5, 0.5), {5, 1.3, 3.7625});
    ExpectVec(ImagePoint(apex, right, up, forward, kOptics, 4.0, -0.5, -0.5), {5, 3.3, 2.6375});
}

TEST(ProjectedRect, LensChangeFrames) {
    std::array<ProjectedRect, 2> f = LensChangeFrames(kOptics, 1.5, 3.0, true, 4.0);
    EXPECT_DOUBLE_EQ(f[0].half_w, 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(f[1].half_w, 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(f[0].distance, 4.0);
    EXPECT_DOUBLE_EQ(f[1].distance, 4.0);
    EXPECT_DOUBLE_EQ(f[0].cx, 8.0 / 3.0 * -0.15);
    EXPECT_DOUBLE_EQ(f[1].cx, 4.0 / 3.0 * -0.15);
    EXPECT_DOUBLE_EQ(f[0].cy, 8.0 / 3.0 * 0.1);
    EXPECT_DOUBLE_EQ(f[1].half_h, 4.0 / 3.0 * 0.5625 / 2.0);

    f = LensChangeFrames(kOptics, 1.5, 3.0, false, 4.0);
    EXPECT_DOUBLE_EQ(f[0].half_w, 1.5);
    EXPECT_DOUBLE_EQ(f[1].half_w, 1.5);
    EXPECT_DOUBLE_EQ(f[0].distance, 4.5);
    EXPECT_DOUBLE_EQ(f[1].distance, 9.0);
    EXPECT_DOUBLE_EQ(f[1].cx, -0.45);
    EXPECT_DOUBLE_EQ(f[1].cy, 0.3);

    f = LensChangeFrames(kOptics, 0.0, 3.0, true, 4.0);
    EXPECT_DOUBLE_EQ(f[0].half_w, 4.0 * 1000 / 2);
}

TEST(ProjectedRect, StackUnitCone) {
    const std::array<Vector3D, 4> shared = {
        {{-1.1, 0.7, -4}, {1.3, 0.7, -4}, {1.3, -0.3, -4}, {-1.1, -0.3, -4}}};
    const std::array<Vector3D, 4> same =
        StackUnitCone({0.2, 0.3, 0}, 0.1, 0.1, 2.0, 0.5625, 4.0, shared, false);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(same[i], shared[i]);

    // A unit 0.5 behind the plane's reference point: its picture is (4 + 0.5) / 2 = 2.25 wide.
    const std::array<Vector3D, 4> own = StackUnitCone({0.2, 0.3, 0.5}, 0.1, 0.0, 2.0, 0.5, 4.0, shared, true);
    ExpectVec(own[0], {0.2 + 2.25 * (0.1 - 0.5), 0.3 + 2.25 * 0.25, -4});
    ExpectVec(own[2], {0.2 + 2.25 * 0.6, 0.3 - 2.25 * 0.25, -4});
    const std::array<Vector3D, 4> tiny = StackUnitCone({0, 0, 0}, 0, 0, 0.0, 0.5, 1e-6, shared, true);
    ExpectVec(tiny[1], {0.5, 0.25, -1e-6});  // throw ratio floored at 1e-6
}

}  // namespace
}  // namespace common_ketra
