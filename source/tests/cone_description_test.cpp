/*
 * Checks how a projector's settings, its placement and the state its generator holds are turned
 * into a cone description. Each test writes parameters into the object's container and, where
 * needed, sets generator members directly, such as the resolved record, the anchor or the beam
 * frame; it then reads the cone and compares it with values worked out by hand. No build runs in
 * between, so a test sees just the state it set on top of the fixture's. Refused reads must leave
 * the caller's cone alone, and reads from several threads must agree.
 */
#include "projector/object/cone_description.h"

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "preferences.h"
#include "projector/record/projector_params.h"
#include "projector_object_fixture.h"

namespace cinema {
namespace {

using common_ketra::ConeDescription;

// A record that differs from a new one in every field, to see what the reader leaves alone.
ConeDescription Marked() {
    // ExpectUntouched compares these same fields, so a field marked here has to be checked there
    // too. A width or flux of -7 can't come from a successful read, since both are floored.
    ConeDescription c;
    c.apex = {7, 7, 7};
    c.screen_width = -7;
    c.lumens = -7;
    c.aperture_width = -7;
    return c;
}

// Fails if the reader writes part of the cone before it finds that it has to refuse.
void ExpectUntouched(const ConeDescription& c) {
    EXPECT_EQ(c.apex.x, 7.0);
    EXPECT_EQ(c.screen_width, -7.0);
    EXPECT_EQ(c.lumens, -7.0);
    EXPECT_EQ(c.aperture_width, -7.0);
}

// The tolerance allows for rounding in the matrix products; the lengths in these tests are at most
// about a hundred.
void ExpectNear(const common_ketra::Vector3D& v, const Vector& expected) {
    EXPECT_NEAR(v.x, expected.x, 1e-12);
    EXPECT_NEAR(v.y, expected.y, 1e-12);
    EXPECT_NEAR(v.z, expected.z, 1e-12);
}

// Adds short ways to read the cone of the fixture's one projector. The tests change its container
// and its generator in place, so settings carry over from one read to the next within a test.
class ConeDescriptionTest : public testing::OneProjectorTest {
protected:
    ProjectorGenerator& Gen() { return Generator(op_); }
    bool Read(ConeDescription& cone) { return Gen().ReadConeDescription(op_, cone); }
    // For reads that must succeed. It uses EXPECT because gtest's ASSERT macros can't be used in a
    // function that returns a value; after a failure the test goes on with a default cone.
    ConeDescription ReadOk() {
        ConeDescription cone;
        EXPECT_TRUE(Read(cone));
        return cone;
    }

    // A catalogue projector whose generator holds a resolved record of `lumens`.
    void MakeResolvedCatalogue(double lumens, double loss_percent) {
        // Also switches the object to catalogue mode, so a custom test that calls this must switch
        // back. The lens cover is left to the caller.
        bc_->SetInt32(kProjectorKind, kCatalogueProjector);
        ResolvedProjector& r = Gen().model_record;
        // Clears what an earlier call or test step left in the record, so fields set by hand must
        // be set after this helper and not before it.
        r.Init();
        r.from_database = true;
        r.lumens = lumens;
        // Wide and tele get the same loss, which makes the result independent of the throw ratio:
        // 20 and 20 give 20 % everywhere.
        r.luminosity_loss_w = loss_percent;
        r.luminosity_loss_t = loss_percent;
        r.matrix_h = 1920;
        r.matrix_v = 1200;
    }
};

// Of the four combinations, only an unlocked lens with cover "0" is refused; the lock alone is
// enough to make the same cover answer.
TEST_F(ConeDescriptionTest, ACatalogueLensMustBeMounted) {
    bc_->SetInt32(kProjectorKind, kCatalogueProjector);
    struct Case {
        bool locked;
        const char* cover;
        bool answers;
    };
    for (const Case& c :
         {Case{false, "0", false}, Case{false, "", true}, Case{false, "2", true}, Case{true, "0", true}}) {
        bc_->SetBool(kProjectorLensLock, c.locked);
        bc_->SetString(kProjectorLensCover, c.cover);
        ConeDescription cone = Marked();
        EXPECT_EQ(Read(cone), c.answers) << c.locked << " '" << c.cover << "'";
        if (!c.answers) ExpectUntouched(cone);
    }
    // A custom projector always has its cone.
    bc_->SetInt32(kProjectorKind, kCustomProjector);
    // The very pair that was refused in catalogue mode.
    bc_->SetBool(kProjectorLensLock, false);
    bc_->SetString(kProjectorLensCover, "0");
    ConeDescription cone;
    EXPECT_TRUE(Read(cone));
}

// Covers both entries, the generator's method with a null object and the free function with an
// empty source. They share one marked cone, so a write by either would be seen.
TEST_F(ConeDescriptionTest, NoObjectOrContainerGivesNoCone) {
    ConeDescription cone = Marked();
    EXPECT_FALSE(Gen().ReadConeDescription(nullptr, cone));
    ConeSource none;
    EXPECT_FALSE(FillConeDescription(none, cone));
    ExpectUntouched(cone);
}

// Both inputs have a floor of 0.001, and so has their product: 0.001 x 0.001 would be 0.000001 but
// comes out as 0.001. NaN must reach the floor too, which std::max(value, floor) would not do, as
// every comparison with NaN is false.
TEST_F(ConeDescriptionTest, WidthAndThrowRatioAreFloored) {
    struct Case {
        double width, ratio, out_width, out_ratio, distance;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : {Case{0.0, -1.0, 0.001, 0.001, 0.001}, Case{nan, nan, 0.001, 0.001, 0.001},
                          Case{200.0, 1.5, 200.0, 1.5, 300.0}}) {
        bc_->SetFloat(kProjectorScreenWidth, c.width);
        bc_->SetFloat(kProjectorThrowRatio, c.ratio);
        const ConeDescription cone = ReadOk();
        EXPECT_EQ(cone.screen_width, c.out_width);
        EXPECT_EQ(cone.throw_ratio, c.out_ratio);
        EXPECT_DOUBLE_EQ(cone.screen_distance, c.distance);
    }
}

// The aspect is rows over columns, each counted as at least 1: 2160 / 3840 is 0.5625, and 1920 by
// -5 becomes 1 / 1920. No input can divide by zero or turn the sign.
TEST_F(ConeDescriptionTest, AspectOfTheMatrix) {
    struct Case {
        Int32 columns, rows;
        double aspect;
    };
    for (const Case& c :
         {Case{0, 1, 1.0}, Case{3840, 2160, 0.5625}, Case{1, 1080, 1080.0}, Case{1920, -5, 1.0 / 1920}}) {
        bc_->SetInt32(kCustomMatrixWidth, c.columns);
        bc_->SetInt32(kCustomMatrixHeight, c.rows);
        EXPECT_DOUBLE_EQ(ReadOk().aspect, c.aspect) << c.columns << " x " << c.rows;
    }
    // The container still holds 1920 by -5 from the last case, so 0.625 can only come from the
    // record.
    MakeResolvedCatalogue(6000, -1);
    bc_->SetString(kProjectorLensCover, "");
    EXPECT_DOUBLE_EQ(ReadOk().aspect, 1200.0 / 1920.0);
}

// Catalogue mode is set but no record is resolved, so aspect and aperture fall back to 0.5625 and
// 10 and not to the custom 800 columns or 30 diameter.
TEST_F(ConeDescriptionTest, AnUnresolvedCatalogueProjectorTakesTheFixedDefaults) {
    bc_->SetInt32(kProjectorKind, kCatalogueProjector);
    bc_->SetString(kProjectorLensCover, "");
    bc_->SetInt32(kCustomMatrixWidth, 800);  // custom values play no part
    bc_->SetFloat(kCustomLensDiameter, 30.0);
    bc_->SetFloat(kCustomLumens, 3000.0);
    bc_->SetBool(kStackEnabled, true);
    bc_->SetInt32(kStackUnits, 2);
    bc_->SetInt32(kStackUnitsCross, 1);
    const ScopedLensLossOverride loss(true);
    ConeDescription cone = ReadOk();
    EXPECT_DOUBLE_EQ(cone.aspect, 0.5625);
    EXPECT_EQ(cone.aperture_width, 10.0);
    // The flux does come from the custom field: 3000 lumens times 2 x 1 machines. The -50 below
    // confirms it by flooring to 0.
    EXPECT_EQ(cone.lumens, 6000.0);  // no lens loss without a record
    bc_->SetFloat(kCustomLumens, -50.0);
    EXPECT_EQ(ReadOk().lumens, 0.0);
}

// Six machines of 6000 lumens give 36000; a loss of 20 % leaves 28800. A loss of 100 % or more
// leaves 0 and never a negative flux, while -1 stands for no loss.
TEST_F(ConeDescriptionTest, StackedFluxLessTheLensLoss) {
    bc_->SetString(kProjectorLensCover, "1");
    bc_->SetBool(kStackEnabled, true);
    bc_->SetInt32(kStackUnits, 2);
    bc_->SetInt32(kStackUnitsCross, 3);
    struct Case {
        double loss;
        bool preference;
        double lumens;
    };
    for (const Case& c : {Case{20.0, true, 28800.0}, Case{150.0, true, 0.0}, Case{100.0, true, 0.0},
                          Case{20.0, false, 36000.0}, Case{-1.0, true, 36000.0}}) {
        MakeResolvedCatalogue(6000.0, c.loss);
        const ScopedLensLossOverride loss(c.preference);
        EXPECT_DOUBLE_EQ(ReadOk().lumens, c.lumens) << c.loss << " " << c.preference;
    }
    // Without stacking one machine.
    bc_->SetBool(kStackEnabled, false);
    // The unit counts of 2 and 3 are still stored, but with stacking off they are ignored: 6000
    // less 20 % is 4800.
    MakeResolvedCatalogue(6000.0, 20.0);
    const ScopedLensLossOverride loss(true);
    EXPECT_DOUBLE_EQ(ReadOk().lumens, 4800.0);
}

TEST_F(ConeDescriptionTest, TheLossFollowsTheThrowRatio) {
    // Losses 10 % wide and 30 % tele over the range 1 to 2: 20 % at 1.5, 10 % at or below the wide end.
    MakeResolvedCatalogue(1000.0, 0.0);
    // Set after MakeResolvedCatalogue, whose Init would wipe them. At 1.5 the loss is 10 + 0.5 x
    // 20, so 800 of 1000 lumens remain.
    Gen().model_record.luminosity_loss_w = 10.0;
    Gen().model_record.luminosity_loss_t = 30.0;
    Gen().model_record.tr_min = 1.0;
    Gen().model_record.tr_max = 2.0;
    bc_->SetString(kProjectorLensCover, "");
    const ScopedLensLossOverride loss(true);
    bc_->SetFloat(kProjectorThrowRatio, 1.5);
    EXPECT_DOUBLE_EQ(ReadOk().lumens, 800.0);
    // The loss is held at the wide end and not extended past it: carried on in a straight line to
    // a ratio near 0, it would drop below zero and add light.
    bc_->SetFloat(kProjectorThrowRatio, -4.0);
    EXPECT_DOUBLE_EQ(ReadOk().lumens, 900.0);
}

// The preference is on throughout, so these values also show that a custom projector ignores it.
TEST_F(ConeDescriptionTest, CustomLumensAreFlooredAtZeroAndNeverLose) {
    const ScopedLensLossOverride loss(true);
    bc_->SetFloat(kCustomLumens, -100.0);
    EXPECT_EQ(ReadOk().lumens, 0.0);
    bc_->SetFloat(kCustomLumens, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(ReadOk().lumens, 0.0);
    bc_->SetFloat(kCustomLumens, 4000.0);
    bc_->SetBool(kStackEnabled, true);
    bc_->SetInt32(kStackUnits, 3);
    bc_->SetInt32(kStackUnitsCross, 0);  // counts as 1
    // A record left over from catalogue mode plays no part.
    MakeResolvedCatalogue(9999.0, 50.0);
    // Needed because the helper above switched to catalogue mode. The result is 4000 x 3 x 1, with
    // neither the record's 9999 lumens nor its 50 % loss.
    bc_->SetInt32(kProjectorKind, kCustomProjector);
    EXPECT_EQ(ReadOk().lumens, 12000.0);
}

// A custom diameter of 0 falls back to 10. In catalogue mode `lens_size_valid` alone decides: once
// it is false the result is 10, although the record still holds -2.
TEST_F(ConeDescriptionTest, ApertureOfTheLens) {
    bc_->SetFloat(kCustomLensDiameter, 16.0);
    EXPECT_DOUBLE_EQ(ReadOk().aperture_width, 16.0);
    bc_->SetFloat(kCustomLensDiameter, 0.0);
    EXPECT_DOUBLE_EQ(ReadOk().aperture_width, 10.0);
    MakeResolvedCatalogue(5000.0, -1.0);
    bc_->SetString(kProjectorLensCover, "");
    Gen().model_record.lens_size_valid = true;
    Gen().model_record.lens_diameter = 12.5;
    EXPECT_DOUBLE_EQ(ReadOk().aperture_width, 12.5);
    Gen().model_record.lens_diameter = -2.0;  // a measured diameter is taken as it is
    EXPECT_DOUBLE_EQ(ReadOk().aperture_width, -2.0);
    Gen().model_record.lens_size_valid = false;
    EXPECT_DOUBLE_EQ(ReadOk().aperture_width, 10.0);
}

// The lens centre is added to the shift: 0.25 + 0.125 and -0.5 + 0.0625. All are exact binary
// fractions, so the sums can be compared exactly.
TEST_F(ConeDescriptionTest, ShiftsIncludeTheLensCentre) {
    bc_->SetFloat(kProjectorShiftH, 0.25);
    bc_->SetFloat(kProjectorShiftV, -0.5);
    bc_->SetFloat(kProjectorLensCentreX, 0.125);
    bc_->SetFloat(kProjectorLensCentreY, 0.0625);
    const ConeDescription cone = ReadOk();
    EXPECT_EQ(cone.shift_h, 0.375);
    EXPECT_EQ(cone.shift_v, -0.4375);
}

// Without an anchor the distance is width times ratio, 200 x 1.5. A valid anchor replaces it with
// its distance from the apex, except when that is zero, which would leave a cone without length.
TEST_F(ConeDescriptionTest, ScreenDistanceFromTheAnchor) {
    bc_->SetFloat(kProjectorScreenWidth, 200.0);
    bc_->SetFloat(kProjectorThrowRatio, 1.5);
    op_->SetRelPos(Vector(10.0, 20.0, 30.0));
    EXPECT_DOUBLE_EQ(ReadOk().screen_distance, 300.0);
    Gen().anchor_valid = true;
    Gen().anchor = Vector(10.0, 20.0, 30.0 - 412.5);
    EXPECT_DOUBLE_EQ(ReadOk().screen_distance, 412.5);
    Gen().anchor = Vector(10.0, 20.0, 30.0);  // at the apex
    EXPECT_DOUBLE_EQ(ReadOk().screen_distance, 300.0);
}

TEST_F(ConeDescriptionTest, FrameFromTheObjectTheAxisOffsetAndTheBeam) {
    // Turned a quarter about Y: x goes to -z, z to x. A beam frame of the object's own axes.
    const Matrix turned(Vector(100.0, 50.0, -20.0), Vector(0, 0, -1), Vector(0, 1, 0), Vector(1, 0, 0));
    op_->SetMl(turned);
    Gen().beam_frame = Matrix();
    ConeDescription cone = ReadOk();
    ExpectNear(cone.apex, turned.off);
    ExpectNear(cone.right, turned.v1);
    ExpectNear(cone.up, turned.v2);
    ExpectNear(cone.forward, turned.v3);

    // The apex lies opposite to the axis offset, in the object's axes.
    Gen().axis_offset = Vector(0.0, 0.0, 40.0);
    cone = ReadOk();
    // The offset of 40 along the object's z points along world x after the turn, so the apex moves
    // from x = 100 to 60.
    ExpectNear(cone.apex, Vector(60.0, 50.0, -20.0));

    // A beam frame tilted in the object: its axes through the object's rotation; its offset is not read.
    Gen().beam_frame = Matrix(Vector(5, 5, 5), Vector(1, 0, 0), Vector(0, 0, 1), Vector(0, -1, 0));
    cone = ReadOk();
    ExpectNear(cone.apex, Vector(60.0, 50.0, -20.0));
    // Each beam axis is taken through the turned object: the beam's v2 is the object's z, which is
    // world x, and its v3 is the object's -y, which the turn leaves alone.
    ExpectNear(cone.right, Vector(0, 0, -1));
    ExpectNear(cone.up, Vector(1, 0, 0));
    ExpectNear(cone.forward, Vector(0, -1, 0));

    // Axes are taken as they are, not normalised.
    op_->SetMl(Matrix(Vector(), Vector(2, 0, 0), Vector(0, 3, 0), Vector(0, 0, 4)));
    // The three axes have different lengths, 2, 3 and 4, so a swapped axis would show as well as a
    // normalised one.
    Gen().beam_frame = Matrix();
    Gen().axis_offset = Vector();
    cone = ReadOk();
    ExpectNear(cone.right, Vector(2, 0, 0));
    ExpectNear(cone.forward, Vector(0, 0, 4));
    // Before a build records a beam (a zero frame) the cone is the beam an unaimed build records: the light
    // leaves along the object's +Z (the cone's forward is its negation), image right along +X.
    Gen().beam_frame = Matrix(Vector(), Vector(), Vector(), Vector());
    // Against the frame just read, right and forward are both negated and up is kept: a half turn
    // about the up axis. Negating forward alone would mirror the image.
    cone = ReadOk();
    ExpectNear(cone.right, Vector(-2, 0, 0));
    ExpectNear(cone.up, Vector(0, 3, 0));
    ExpectNear(cone.forward, Vector(0, 0, -4));
}

// While held, the stored position replaces the object's own: z is 60, not 100.
TEST_F(ConeDescriptionTest, AHeldPositionIsTheApex) {
    op_->SetRelPos(Vector(0.0, 0.0, 100.0));
    Gen().held = true;
    Gen().held_position = Vector(0.0, 0.0, 60.0);
    ExpectNear(ReadOk().apex, Vector(0.0, 0.0, 60.0));
}

// Readers share one generator and nothing writes to it while they run, so every read must give the
// cone that was read before the threads started.
TEST_F(ConeDescriptionTest, ReadersOnSeveralThreadsAgree) {
    MakeResolvedCatalogue(6000.0, 20.0);
    bc_->SetString(kProjectorLensCover, "");
    Gen().anchor_valid = true;
    Gen().anchor = Vector(0, 0, -500);
    const ConeDescription expected = ReadOk();
    std::vector<std::thread> readers;
    // Each thread counts in its own int, so no lock is needed; a std::vector<bool> would pack the
    // flags together and make the writes race.
    std::vector<int> same(4, 0);
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                ConeDescription cone;
                if (Gen().ReadConeDescription(op_, cone) && cone.lumens == expected.lumens &&
                    cone.screen_distance == expected.screen_distance)
                    ++same[t];
            }
        });
    }
    // The counts may be read only after the joins, and the checks stay on the test's own thread.
    for (auto& r : readers) r.join();
    for (int n : same) EXPECT_EQ(n, 200);
}

}  // namespace
}  // namespace cinema
