/*
 * Checks how much light projectors throw on a point, from building a light's frame to summing
 * several lights. LocatePoint takes a world point into the light's frame, rejects points behind
 * the lens or outside the picture, and spreads the lumens over the beam's cross section at that
 * depth. SumIlluminanceAtPoint lists the lights that reach the point, and the path through
 * PrepareLightSources and TotalIlluminanceAtPoint must give the same total without the list. The
 * later tests cover pixel size, lens aperture, and the trimmed segments and occluder rule used for
 * shadows.
 */
#include "math/light_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>

namespace common_ketra {
namespace {

// A light at the origin whose beam runs along world +Z: local x = -world x, local y = world y,
// local z = -world z.
ProjectorLightSource AxisLight(double width, double aspect, double throw_ratio, double distance,
                               double lumens, double aperture = 0.0) {
    // The two zeros are the lens shifts, so the picture is centred on the axis. Width 2.0 and
    // aspect 0.5 make a picture of 2 by 1 at the screen distance, on which many expected values
    // below rest.
    return MakeProjectorLightSource("P1", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, width, aspect,
                                    throw_ratio, distance, 0.0, 0.0, lumens, aperture);
}

// The light looks along its local -z, so the right axis and the beam axis are both negated while
// up is kept. Flipping two axes leaves the frame right-handed; flipping only one would mirror it.
TEST(ProjectorLightSource, MakeTurnsTheConeFrameAndCopiesValues) {
    const ProjectorLightSource l = MakeProjectorLightSource("A", {1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                                            2.0, 0.5625, 1.5, 3.5, 0.1, -0.2, 5000, 0.08);
    EXPECT_EQ(l.name, "A");
    EXPECT_EQ(l.frame.Right(), Vector3D(-1, 0, 0));
    EXPECT_EQ(l.frame.Up(), Vector3D(0, 1, 0));
    EXPECT_EQ(l.frame.Forward(), Vector3D(0, 0, -1));
    EXPECT_EQ(l.frame.Translation(), Vector3D(1, 2, 3));
    // Width times throw ratio, 2.0 * 1.5, kept apart from the screen distance of 3.5 that was
    // passed in.
    EXPECT_DOUBLE_EQ(l.nominal_distance, 3.0);
    EXPECT_EQ(l.screen_width, 2.0);
    EXPECT_EQ(l.aspect, 0.5625);
    EXPECT_EQ(l.screen_distance, 3.5);
    EXPECT_EQ(l.lens_shift_h, 0.1);
    EXPECT_EQ(l.lens_shift_v, -0.2);
    // The matrix width and shift_base_is_height are not arguments of the call. Their defaults
    // leave the shift undivided and measure it in picture widths.
    EXPECT_EQ(l.matrix_width, 1.0);
    EXPECT_EQ(l.lumens, 5000);
    EXPECT_EQ(l.aperture_width, 0.08);
    EXPECT_FALSE(l.shift_base_is_height);
}

TEST(ProjectorLightSource, IlluminanceFollowsTheInverseSquare) {
    const ProjectorLightSource l = AxisLight(2.0, 0.5, 2.0, 4.0, 1000.0);
    double lux = -1, dist = -1;
    ASSERT_TRUE(l.LocatePoint({0, 0, 4}, lux, dist));
    // The beam covers 2 by 1 at the screen distance, so 1000 lumens give 500 lux. At half the
    // distance both sides halve, the area falls to 0.5 and the value is four times as high.
    EXPECT_DOUBLE_EQ(lux, 1000.0 / (2.0 * 1.0));
    EXPECT_DOUBLE_EQ(dist, 4.0);
    ASSERT_TRUE(l.LocatePoint({0, 0, 2}, lux, dist));
    EXPECT_DOUBLE_EQ(lux, 4 * 500.0);
    EXPECT_DOUBLE_EQ(dist, 2.0);
}

TEST(ProjectorLightSource, ApertureWidensTheBeamNearTheLens) {
    const double w = 2.0, h = 1.0, a = 0.2;
    const ProjectorLightSource l = AxisLight(w, h / w, 2.0, 4.0, 1000.0, a);
    double lux = 0, dist = 0;
    ASSERT_TRUE(l.LocatePoint({0, 0, 4}, lux, dist));
    EXPECT_DOUBLE_EQ(lux, 1000.0 / (w * h));
    ASSERT_TRUE(l.LocatePoint({0, 0, 2}, lux, dist));
    // Each side runs linearly from the aperture at the lens to the picture at distance 4. Halfway
    // the beam is 1.1 by 0.6, an area of 0.66, which gives about 1515 lux where an aperture of 0
    // would give 2000.
    EXPECT_DOUBLE_EQ(lux, 1000.0 / (((w + a) / 2) * ((h + a) / 2)));
}

TEST(ProjectorLightSource, UnusableLightsAndPointsBehindTheLensGiveNothing) {
    struct Case {
        double width, aspect, distance;
    };
    for (const Case c : {Case{0, 0.5, 4}, Case{2, 0, 4}, Case{2, 0.5, 0}, Case{-2, 0.5, 4}}) {
        const ProjectorLightSource l = AxisLight(c.width, c.aspect, 2.0, c.distance, 1000.0);
        // The outputs start at 7 so that the checks show a refused point resetting them to 0
        // instead of leaving old values behind.
        double lux = 7, dist = 7;
        EXPECT_FALSE(l.LocatePoint({0, 0, 4}, lux, dist));
        EXPECT_EQ(lux, 0.0);
        EXPECT_EQ(dist, 0.0);
        EXPECT_TRUE(SumIlluminanceAtPoint({l}, {0, 0, 4}).contributions.empty());
    }
    const ProjectorLightSource l = AxisLight(2.0, 0.5, 2.0, 4.0, 1000.0);
    double lux = 7, dist = 7;
    EXPECT_FALSE(l.LocatePoint({0, 0, 0}, lux, dist));     // on the lens plane
    EXPECT_FALSE(l.LocatePoint({0, 0, 1e-6}, lux, dist));  // local z exactly -1e-6 counts as behind
    EXPECT_FALSE(l.LocatePoint({0, 0, -3}, lux, dist));
    EXPECT_TRUE(l.LocatePoint({0, 0, 2e-6}, lux, dist));
    // Comparisons with NaN are false, so a test written as "outside if beyond the limit" would let
    // this point through. The hit just before left a positive lux, so the 0 below again shows the
    // reset.
    EXPECT_FALSE(l.LocatePoint({NAN, 0, 4}, lux, dist));
    EXPECT_EQ(lux, 0.0);
}

TEST(ProjectorLightSource, ImageBorderIsInside) {
    const ProjectorLightSource l = AxisLight(2.0, 0.5, 2.0, 4.0, 1000.0);
    double lux = 0, dist = 0;
    // Half the width is 1.0 and half the height 0.5 here, and points exactly on those limits count
    // as lit.
    EXPECT_TRUE(l.LocatePoint({1.0, 0, 4}, lux, dist));
    EXPECT_TRUE(l.LocatePoint({-1.0, 0.5, 4}, lux, dist));
    EXPECT_FALSE(l.LocatePoint({1.0001, 0, 4}, lux, dist));
    EXPECT_FALSE(l.LocatePoint({0, -0.5001, 4}, lux, dist));
    // The pyramid narrows towards the lens.
    EXPECT_TRUE(l.LocatePoint({0.5, 0, 2}, lux, dist));
    EXPECT_FALSE(l.LocatePoint({0.51, 0, 2}, lux, dist));
}

TEST(ProjectorLightSource, LensShiftMovesTheImageCentre) {
    ProjectorLightSource l = AxisLight(2.0, 0.5, 2.0, 4.0, 1000.0);
    l.lens_shift_h = 1.0;
    // The inverse is computed once and passed in. It stays valid because the changes below touch
    // the shift fields and not the frame.
    const Matrix4x4 inv = l.frame.Inverse();
    double lux = 0;
    // At the nominal distance the centre sits one image width along the light's negative right axis,
    // which is world +X here.
    EXPECT_TRUE(l.ProjectToImage(inv, {2.0, 0, 4}, lux));
    // The centre is at x = 2 and the picture spans 1 to 3, so 2.9 is inside and 0.9 outside.
    EXPECT_TRUE(l.ProjectToImage(inv, {2.9, 0, 4}, lux));
    EXPECT_FALSE(l.ProjectToImage(inv, {0.9, 0, 4}, lux));
    EXPECT_FALSE(l.ProjectToImage(inv, {-2.0, 0, 4}, lux));
    // Half the distance, half the offset.
    EXPECT_TRUE(l.ProjectToImage(inv, {1.0, 0, 2}, lux));
    // The picture now spans 0.5 to 1.5, so a point on the axis itself is missed.
    EXPECT_FALSE(l.ProjectToImage(inv, {0.0, 0, 2}, lux));

    // Vertical shift, measured in widths or, with shift_base_is_height, in heights; matrix_width divides.
    l.lens_shift_h = 0.0;
    l.lens_shift_v = 0.5;
    EXPECT_TRUE(l.ProjectToImage(inv, {0, 1.0, 4}, lux));  // centre at 0.5 x W = 1.0
    EXPECT_FALSE(l.ProjectToImage(inv, {0, 0.4, 4}, lux));
    l.shift_base_is_height = true;
    EXPECT_TRUE(l.ProjectToImage(inv, {0, 0.5, 4}, lux));  // centre at 0.5 x H = 0.5
    EXPECT_TRUE(l.ProjectToImage(inv, {0, 0.0, 4}, lux));
    // Dividing by 2 puts the lower border at 0.25 - 0.5 = -0.25, and a point on the border is
    // still inside.
    l.matrix_width = 2.0;
    EXPECT_TRUE(l.ProjectToImage(inv, {0, -0.25, 4}, lux));  // centre at 0.25
    EXPECT_FALSE(l.ProjectToImage(inv, {0, -0.26, 4}, lux));
}

// The return value speaks of geometry only. A light without lumens therefore still counts as
// reaching the point and stays in the list with 0 lux.
TEST(ProjectorLightSource, NoLumensIsFoundWithZeroIlluminanceAndStillListed) {
    const ProjectorLightSource l = AxisLight(2.0, 0.5, 2.0, 4.0, 0.0);
    double lux = 7, dist = 0;
    EXPECT_TRUE(l.LocatePoint({0, 0, 3}, lux, dist));
    EXPECT_EQ(lux, 0.0);
    const IlluminanceSum sum = SumIlluminanceAtPoint({l}, {0, 0, 3});
    ASSERT_EQ(sum.contributions.size(), 1u);
    EXPECT_EQ(sum.contributions[0].lux, 0.0);
    EXPECT_EQ(sum.total, 0.0);
}

// Contributions come back brightest first, and index is the place in the input list, not in the
// sorted one. A caller can thus find the light again even after an unusable one was skipped.
TEST(SumIlluminanceAtPoint, SortsSkipsAndAsksTheBlockingTest) {
    std::vector<ProjectorLightSource> lights;
    lights.push_back(AxisLight(2.0, 0.5, 2.0, 4.0, 1000.0));  // 500 lux at z = 4
    lights.back().name = "low";
    lights.push_back(AxisLight(0.0, 0.5, 2.0, 4.0, 1000.0));  // unusable
    // This light sits at z = 2, so the point at z = 4 is exactly at its screen distance: 3000 / (2
    // * 1) = 1500.
    lights.push_back(MakeProjectorLightSource("high", {0, 0, 2}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2.0, 0.5,
                                              1.0, 2.0, 0, 0, 3000.0, 0.0));  // 1500 lux at z = 4
    lights.push_back(AxisLight(2.0, 0.5, 2.0, 4.0, 1000.0));
    lights.back().name = "twin";

    const Vector3D p(0, 0, 4);
    const IlluminanceSum sum = SumIlluminanceAtPoint(lights, p);
    ASSERT_EQ(sum.contributions.size(), 3u);
    EXPECT_EQ(sum.contributions[0].name, "high");
    EXPECT_EQ(sum.contributions[0].index, 2);
    EXPECT_DOUBLE_EQ(sum.contributions[0].lux, 1500.0);
    EXPECT_DOUBLE_EQ(sum.contributions[0].distance, 2.0);
    // The two equal lights both appear, in either order.
    EXPECT_EQ(sum.contributions[1].index + sum.contributions[2].index, 0 + 3);
    EXPECT_DOUBLE_EQ(sum.contributions[1].lux, 500.0);
    EXPECT_DOUBLE_EQ(sum.contributions[2].lux, 500.0);
    EXPECT_DOUBLE_EQ(sum.total, 2500.0);

    std::vector<int64_t> asked;
    const IlluminanceSum blocked = SumIlluminanceAtPoint(
        lights, p, [&](int64_t i, const ProjectorLightSource& light, const Vector3D& point) {
            asked.push_back(i);
            // Comparing addresses shows that the callback receives the caller's own light and not
            // a copy, with the index that belongs to it.
            EXPECT_EQ(&light, &lights[static_cast<size_t>(i)]);
            EXPECT_EQ(point, p);
            // True means blocked, which drops the 1500 lux of this light and leaves 500 + 500.
            return i == 2;
        });
    EXPECT_EQ(asked, (std::vector<int64_t>{0, 2, 3}));  // never for the unusable light
    ASSERT_EQ(blocked.contributions.size(), 2u);
    EXPECT_DOUBLE_EQ(blocked.total, 1000.0);
}

// Random frames and points built in each light's local coordinates: the prepared total equals the listed
// total, and LocatePoint agrees with where the point was put.
TEST(SumIlluminanceAtPoint, PreparedTotalMatchesOnRandomFrames) {
    // The seed is fixed, but the standard leaves the algorithm of uniform_real_distribution to the
    // library, so the values can differ between platforms. The bounds on hits at the end have to
    // stay wide for that reason.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    int hits = 0;
    for (int round = 0; round < 200; ++round) {
        std::vector<ProjectorLightSource> lights;
        for (int k = 0; k < 3; ++k) {
            const double angle = 3.0 * u(rng);
            const Vector3D x(std::cos(angle), std::sin(angle), 0), y(0, 0, 1);
            // With x horizontal and y straight up, the cross product completes a right-handed
            // orthonormal frame. Lengths are then the same in local and world coordinates, which
            // the distance check below needs.
            const Vector3D z = x.Cross(y);
            lights.push_back(MakeProjectorLightSource("L", {5 * u(rng), 5 * u(rng), 5 * u(rng)}, x, y, z,
                                                      1.0 + u(rng) * 0.5, 0.5625, 1.2 + u(rng), 3.0,
                                                      0.2 * u(rng), 0.2 * u(rng), 4000.0, 0.05));
        }
        const ProjectorLightSource& first = lights[0];
        const double depth = 1.0 + 4.0 * (u(rng) + 1.0);
        // The depth runs from 1 to 9, and the minus sign puts the point in front of the lens.
        const Vector3D local(0.3 * u(rng), 0.2 * u(rng), -depth);
        const Vector3D p = first.frame.TransformPoint(local);
        const IlluminanceSum sum = SumIlluminanceAtPoint(lights, p);
        const std::vector<PreparedLightSource> prepared = PrepareLightSources(lights);
        EXPECT_DOUBLE_EQ(TotalIlluminanceAtPoint(prepared, p), sum.total);
        double lux = 0, dist = 0;
        const bool hit = first.LocatePoint(p, lux, dist);
        hits += hit;
        if (hit) {
            EXPECT_NEAR(dist, local.Length(), 1e-9);
        }
        bool listed = false;
        // Only light 0 is compared, because the point was placed relative to it; the other two may
        // or may not reach it.
        for (const IlluminanceContribution& c : sum.contributions) listed |= c.index == 0;
        EXPECT_EQ(listed, hit);
        // Blocking everything must bring the total to 0, which shows that the prepared path asks
        // the blocking test as well.
        EXPECT_DOUBLE_EQ(TotalIlluminanceAtPoint(prepared, p, [](int64_t, auto&, auto&) { return true; }),
                         0.0);
    }
    EXPECT_GT(hits, 40);  // the sweep reaches both sides of the beam's edge
    EXPECT_LT(hits, 190);
}

// A zero right axis leaves the frame without an inverse, and the exception from the matrix code
// passes through to the caller of either function.
TEST(ProjectorLightSource, SingularFrameRaisesTheMatrixError) {
    ProjectorLightSource l = AxisLight(2.0, 0.5, 2.0, 4.0, 1000.0);
    l.frame = Matrix4x4::FromBasis({0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, -1});
    double lux = 0, dist = 0;
    EXPECT_THROW(l.LocatePoint({0, 0, 4}, lux, dist), std::runtime_error);
    EXPECT_THROW(PrepareLightSources({l}), std::runtime_error);
    // The check for a usable light has to come before the inversion; in the other order this light
    // would throw instead of being skipped.
    l.screen_width = 0;  // an unusable light is never inverted
    EXPECT_FALSE(l.LocatePoint({0, 0, 4}, lux, dist));
    EXPECT_NO_THROW(PrepareLightSources({l}));
}

// The beam width at the point's depth is divided by the columns and turned into millimetres: 2.0 /
// 1000 * 1000 = 2.0.
TEST(PixelSizeMmAtPoint, BeamWidthOverColumns) {
    const ProjectorLightSource l = AxisLight(2.0, 0.5, 2.0, 4.0, 1000.0);
    EXPECT_DOUBLE_EQ(PixelSizeMmAtPoint(l, {0, 0, 4}, 1000), 2.0);
    EXPECT_DOUBLE_EQ(PixelSizeMmAtPoint(l, {0, 0, 2}, 1000), 1.0);
    EXPECT_DOUBLE_EQ(PixelSizeMmAtPoint(l, {5, 3, 4}, 1000), 2.0);  // no test that the point is lit
    // Zero columns give 0 instead of a division by zero.
    EXPECT_EQ(PixelSizeMmAtPoint(l, {0, 0, 4}, 0), 0.0);
    EXPECT_EQ(PixelSizeMmAtPoint(l, {0, 0, -4}, 1000), 0.0);  // behind: negative width
    const ProjectorLightSource with_aperture = AxisLight(2.0, 0.5, 2.0, 4.0, 1000.0, 0.2);
    // At depth 0 the width is the aperture alone: 0.2 / 100 * 1000 = 2.0.
    EXPECT_DOUBLE_EQ(PixelSizeMmAtPoint(with_aperture, {0, 0, 0}, 100), 2.0);  // the aperture at the lens
    ProjectorLightSource no_distance = AxisLight(2.0, 0.5, 2.0, 0.0, 1000.0);
    EXPECT_EQ(PixelSizeMmAtPoint(no_distance, {0, 0, 4}, 1000), 0.0);
    no_distance.screen_distance = 4.0;
    no_distance.screen_width = 0.0;  // only the distance is required
    EXPECT_EQ(PixelSizeMmAtPoint(no_distance, {0, 0, 4}, 1000), 0.0);
}

// A custom lens uses its own width if positive and 0.1 otherwise, even when a catalogue value is
// known. Other lenses take the catalogue value if the lens is known and 0.1 if not, ignoring the
// custom width.
TEST(LensApertureWidth, CustomAndCatalogueLenses) {
    EXPECT_EQ(LensApertureWidth(true, 0.07, false, 0.3), 0.07);
    EXPECT_EQ(LensApertureWidth(true, 0.0, true, 0.3), 0.1);
    EXPECT_EQ(LensApertureWidth(true, -1.0, true, 0.3), 0.1);
    EXPECT_EQ(LensApertureWidth(false, 0.07, true, 0.3), 0.3);
    EXPECT_EQ(LensApertureWidth(false, 0.07, true, 0.0), 0.0);  // a known lens keeps even 0
    EXPECT_EQ(LensApertureWidth(false, 0.07, false, 0.3), 0.1);
}

TEST(MakeSegment, TrimsBothEndsAndRefusesShortSegments) {
    const Segment s = MakeSegment({1, 0, 0}, {1, 0, 10}, 0.01);
    ASSERT_TRUE(s.valid);
    EXPECT_DOUBLE_EQ(s.length, 10.0);
    EXPECT_EQ(s.direction, Vector3D(0, 0, 1));
    EXPECT_DOUBLE_EQ(s.origin.z, 0.01);
    EXPECT_EQ(s.origin.x, 1.0);
    EXPECT_DOUBLE_EQ(s.reach, 9.98);
    EXPECT_TRUE(s.Reaches(9.97));
    EXPECT_FALSE(s.Reaches(9.98));

    // The length has to exceed the trim, so 0.005 and an equal 0.01 are refused. The last segment
    // has no length, so no direction can be derived from it even with a trim of 0.
    for (const Segment& bad :
         {MakeSegment({0, 0, 0}, {0, 0, 0.005}, 0.01), MakeSegment({0, 0, 0}, {0, 0, 0.01}, 0.01),
          MakeSegment({2, 2, 2}, {2, 2, 2}, 0.0)}) {
        EXPECT_FALSE(bad.valid);
        EXPECT_EQ(bad.length, 0.0);
        EXPECT_EQ(bad.reach, 0.0);
        EXPECT_EQ(bad.origin, Vector3D());
        EXPECT_EQ(bad.direction, Vector3D());
        // With a reach of 0, a bare comparison would accept -1.0; an invalid segment has to refuse
        // it as well.
        EXPECT_FALSE(bad.Reaches(-1.0));
        EXPECT_FALSE(bad.Reaches(0.0));
    }
}

// A true first argument spares the occluder from shadowing the beam, but only while the second is
// false. When the second is true, the third alone decides.
TEST(OccluderShadowsBeam, GateBoxesAndTheEmitter) {
    EXPECT_TRUE(OccluderShadowsBeam(false, false, false));
    EXPECT_FALSE(OccluderShadowsBeam(true, false, false));
    EXPECT_TRUE(OccluderShadowsBeam(false, true, false));
    EXPECT_FALSE(OccluderShadowsBeam(false, true, true));
    EXPECT_TRUE(OccluderShadowsBeam(true, true, false));   // a gate box decides by its slide face only
    EXPECT_TRUE(OccluderShadowsBeam(false, false, true));  // the slide face matters only on a gate box
}

}  // namespace
}  // namespace common_ketra
