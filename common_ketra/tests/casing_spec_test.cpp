/*
 * Checks the in-place correction of casing specs and the lens frame derived from them.
 * SanitizeCasingSpec and ClampCustomCasingSpec both edit the body and lens they are given, but the
 * first writes raised body sizes back while the second leaves a zero width as it is.
 * ResolveCasingLensFrame takes const specs and returns the lens centre, exit point, projection
 * direction and axes, limiting the offsets itself. Each expected number follows from the sizes
 * given beside it.
 */
#include "model/casing_spec.h"

#include <gtest/gtest.h>

namespace common_ketra {
namespace {

// The tolerance absorbs rounding from turned directions: in doubles the cosine of pi/2 is about
// 6e-17, not 0. Vectors that must be exact are compared with EXPECT_EQ instead.
void ExpectNear(const Vector3D& actual, const Vector3D& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.z, expected.z, 1e-12);
}

TEST(SanitizeCasingSpec, RaisesSizesAndKeepsTheLensOnTheFace) {
    BodySpec body{0, 0, 0, 0.3, -0.2};
    // The diameter of 0.5 ends at 0.01 because the lens is limited by the face after the face has
    // been raised to 0.01 x 0.01.
    LensSpec lens{0, 0.5, 0, 0, 0, 0};
    SanitizeCasingSpec(body, lens);
    EXPECT_EQ(body.width, 0.01);
    EXPECT_EQ(body.height, 0.01);
    EXPECT_EQ(body.depth, 0.01);
    EXPECT_EQ(body.offsetX, 0.3);  // offsets stay
    EXPECT_EQ(body.offsetY, -0.2);
    EXPECT_EQ(lens.diameter, 0.01);
    EXPECT_EQ(lens.l1, 0.001);
    EXPECT_EQ(lens.l2, 0.001);
    EXPECT_EQ(lens.l3, 0.001);
}

TEST(SanitizeCasingSpec, TypesArmsAndRotation) {
    struct Case {
        LensSpec in;
        LensSpec out;
    };
    // Rotations are wrapped into 0 up to, but not including, 360: -30 becomes 330, 725 becomes 5
    // and 360 becomes 0. The first l2 rises to 0.2 + 0.001 = 0.201.
    const Case cases[] = {
        {{5, 0.2, 0.1, 0.1, 0.1, 0}, {2, 0.2, 0.1, 0.201, 0.1, 0}},  // clamped to 2, l2 past the diameter
        {{2, 0.2, 0.1, 0.5, 0.1, 0}, {2, 0.2, 0.1, 0.5, 0.1, 0}},
        {{-1, 0.2, -1, 0.1, 0.1, 0}, {0, 0.2, 0.001, 0.1, 0.1, 0}},
        {{1, 0.2, -1, 0.1, 0.1, -30}, {1, 0.2, 0, 0.1, 0.1, 330}},  // a bent-90 l1 may be 0
        {{0, 0.2, 0.1, 0.1, 0.1, 725}, {0, 0.2, 0.1, 0.1, 0.1, 5}},
        {{0, 0.2, 0.1, 0.1, 0.1, -720}, {0, 0.2, 0.1, 0.1, 0.1, 0}},
        {{1, 0.9, 0.1, 0.1, 0.1, 360}, {1, 0.4, 0.1, 0.1, 0.1, 0}},  // diameter within the 0.8 x 0.4 face
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.in.type << " rotation " << c.in.rotationDeg);
        BodySpec body;
        LensSpec lens = c.in;
        SanitizeCasingSpec(body, lens);
        EXPECT_EQ(lens.type, c.out.type);
        EXPECT_DOUBLE_EQ(lens.diameter, c.out.diameter);
        EXPECT_DOUBLE_EQ(lens.l1, c.out.l1);
        EXPECT_DOUBLE_EQ(lens.l2, c.out.l2);
        EXPECT_DOUBLE_EQ(lens.l3, c.out.l3);
        EXPECT_DOUBLE_EQ(lens.rotationDeg, c.out.rotationDeg);
    }
}

TEST(ClampCustomCasingSpec, LimitsAgainstDefaultSizesWithoutWritingThem) {
    BodySpec body{0, 0.4, 1.1, 5, -5};
    LensSpec lens{0, 1.0, 0.1, 0.2, 0.1, 0};
    ClampCustomCasingSpec(body, lens);
    EXPECT_EQ(body.width, 0.0);
    EXPECT_DOUBLE_EQ(lens.diameter, 0.4);
    EXPECT_DOUBLE_EQ(body.offsetX, 0.2);  // (0.8 - 0.4) / 2
    // The 0.4 lens fills the 0.4 face height, so (0.4 - 0.4) / 2 leaves no room for the -5 asked
    // for.
    EXPECT_DOUBLE_EQ(body.offsetY, 0.0);

    BodySpec small{0.8, 0.4, 1.1, 0, 0.25};
    LensSpec missing{1, -1, 0, 0.2, 0.1, 0};  // a diameter that is not > 0 counts as 0.1
    ClampCustomCasingSpec(small, missing);
    EXPECT_DOUBLE_EQ(missing.diameter, 0.1);
    // With the diameter counted as 0.1 the limit is (0.4 - 0.1) / 2 = 0.15, below the 0.25 given.
    EXPECT_DOUBLE_EQ(small.offsetY, 0.15);
    EXPECT_DOUBLE_EQ(missing.l1, 1e-5);

    BodySpec raised{0.8, 0.4, 1.1, 0, -0.05};
    LensSpec folded{2, 0.1, 0.2, 0.12, 0.1, 0};
    ClampCustomCasingSpec(raised, folded);
    // 0.1 + 0.05 + 0.001 = 0.151; the 0.3 of the longer fold below already exceeds this and stays.
    EXPECT_DOUBLE_EQ(folded.l2, 0.151);  // past diameter + |offsetY|
    LensSpec long_fold{2, 0.1, 0.2, 0.3, 0.1, 0};
    ClampCustomCasingSpec(raised, long_fold);
    EXPECT_DOUBLE_EQ(long_fold.l2, 0.3);
}

TEST(ResolveCasingLensFrame, StraightLens) {
    const BodySpec body{0.8, 0.4, 1.1, 0.1, 0};
    const LensSpec lens{0, 0.1, 0.05, 0.2, 0.15, 0};
    const CasingLensFrame f = ResolveCasingLensFrame(body, lens);
    EXPECT_DOUBLE_EQ(f.cx, 0.1);
    EXPECT_DOUBLE_EQ(f.cy, 0.0);
    EXPECT_DOUBLE_EQ(f.l1_eff, 0.05);
    ExpectNear(f.lens_exit, {0.1, 0, 0.05});
    EXPECT_EQ(f.proj_dir, Vector3D(0, 0, 1));
    ExpectNear(f.lens_origin, {0.1, 0, 0});
    EXPECT_DOUBLE_EQ(f.roll_rad, -1.5707963267948966);
    // At rotation 0 the lens axes are x = +y, y = +x, z = -z: a right-handed frame.
    ExpectNear(f.lens_axis_x, {0, 1, 0});
    ExpectNear(f.lens_axis_y, {1, 0, 0});
    EXPECT_EQ(f.lens_axis_z, Vector3D(0, 0, -1));
    ExpectNear(f.lens_axis_x.Cross(f.lens_axis_y), f.lens_axis_z);

    const CasingLensFrame clamped = ResolveCasingLensFrame({0.8, 0.4, 1.1, 0.5, -0.4}, lens);
    // The limits are (0.8 - 0.1) / 2 = 0.35 sideways and (0.4 - 0.1) / 2 = 0.15 vertically, with
    // the sign of the offset kept.
    EXPECT_DOUBLE_EQ(clamped.cx, 0.35);
    EXPECT_DOUBLE_EQ(clamped.cy, -0.15);
}

TEST(ResolveCasingLensFrame, BentLensesTurnUpwardsAtRotationZero) {
    const BodySpec body;
    const CasingLensFrame bent = ResolveCasingLensFrame(body, {1, 0.1, 0.02, 0.1, 0.15, 0});
    EXPECT_DOUBLE_EQ(bent.l1_eff, 0.07);
    ExpectNear(bent.lens_exit, {0, 0.2, 0.07});
    ExpectNear(bent.proj_dir, {0, 1, 0});

    const CasingLensFrame folded = ResolveCasingLensFrame(body, {2, 0.1, 0.3, 0.25, 0.2, 0});
    EXPECT_DOUBLE_EQ(folded.l1_eff, 0.3);
    ExpectNear(folded.lens_exit, {0, 0.25, 0.1});
    EXPECT_EQ(folded.proj_dir, Vector3D(0, 0, -1));

    // A quarter turn points a bent-90 lens to -x; rotations beyond 360 count as 360.
    ExpectNear(ResolveCasingLensFrame(body, {1, 0.1, 0.02, 0.1, 0.15, 90}).proj_dir, {-1, 0, 0});
    ExpectNear(ResolveCasingLensFrame(body, {1, 0.1, 0.02, 0.1, 0.15, 400}).proj_dir, {0, 1, 0});
    // Negative rotations count as 0 here. Wrapped as in SanitizeCasingSpec, -90 would be 270 and
    // the lens would point to +x.
    ExpectNear(ResolveCasingLensFrame(body, {1, 0.1, 0.02, 0.1, 0.15, -90}).proj_dir, {0, 1, 0});
}

}  // namespace
}  // namespace common_ketra
