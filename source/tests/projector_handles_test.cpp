/*
 * Checks the generator's handle interface: GetHandle for where a handle sits and whether it is
 * valid, SetHandle for what a drag step writes into the parameters. In the drag tests
 * CaptureDragState comes first, then one SetHandle call fixes the reference and a second one
 * applies the offset; target steps need neither. Screen width takes its movement from the position
 * passed in, banking and lens shift from the pointer in the input state, and Shift is read from
 * that state too. That is why tests set or reset the input state before stepping.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "projector/object/handles.h"
#include "projector/object/projector_generator.h"
#include "projector_handles_fixture.h"

namespace cinema {
namespace {

using testing::ProjectorHandlesTest;

constexpr Float kPi = std::numbers::pi;

TEST_F(ProjectorHandlesTest, TenHandlesForAnyProjectorNoneWithoutOne) {
    BaseObject* custom = Add();
    BaseObject* catalogue = Add();
    catalogue->GetDataInstance()->SetInt32(kProjectorKind, kCatalogueProjector);
    // Without an object there is nothing to offer, so the count is 0; kind makes no difference to
    // the ten.
    EXPECT_EQ(Generator(custom).GetHandleCount(nullptr), 0);
    EXPECT_EQ(Generator(custom).GetHandleCount(custom), 10);
    EXPECT_EQ(Generator(catalogue).GetHandleCount(catalogue), 10);
    // The reserved id can be asked for like the others, but its type INVALID marks it as no usable
    // handle.
    HandleInfo reserved;
    Generator(custom).GetHandle(custom, kHandleReserved, reserved);
    EXPECT_EQ(reserved.type, HANDLECONSTRAINTTYPE::INVALID);
}

TEST_F(ProjectorHandlesTest, TheTargetHandleSitsOnTheAxisUntilATargetIsSet) {
    BaseObject* op = Add();
    ProjectorGenerator& g = Generator(op);
    g.axis_offset = Vector(1.0, 2.0, 3.0);
    HandleInfo info;
    g.GetHandle(op, kHandleTarget, info);
    EXPECT_EQ(info.type, HANDLECONSTRAINTTYPE::FREE);
    EXPECT_NEAR(info.position.x, -1.0, 1e-9);
    EXPECT_NEAR(info.position.y, -2.0, 1e-9);
    // With no target set, the handle lies at the nominal distance 200 x 1.5 = 300 along z, with
    // the axis offset subtracted: 300 - 3 = 297.
    EXPECT_NEAR(info.position.z, -3.0 + 200.0 * 1.5, 1e-9);
    Matrix m;
    m.off = Vector(10.0, 0.0, 0.0);
    op->SetMg(m);
    // The target is held in world coordinates and the handle answers in the projector's own: x =
    // 10 minus the projector's 10 gives 0. The axis offset no longer plays a part.
    g.anchor = Vector(10.0, 20.0, 500.0);
    g.anchor_valid = true;
    g.GetHandle(op, kHandleTarget, info);
    EXPECT_NEAR(info.position.x, 0.0, 1e-9);
    EXPECT_NEAR(info.position.y, 20.0, 1e-9);
    EXPECT_NEAR(info.position.z, 500.0, 1e-9);
}

TEST_F(ProjectorHandlesTest, ScreenWidthDragsInStepsFromTheStartWidthAtAHeldDistance) {
    const struct {
        Float pixels;
        bool shift;
        // The start width is 200, so one pixel is worth 200 / 400 = 0.5 cm. Case by case: 200 +
        // 200 = 400; 200.5 becomes 201; with Shift 200.5 stands; 200.15 becomes 200.2.
        Float width;
    } cases[] = {
        {400.0, false, 400.0},  // 400 pixels add one start width
        {1.0, false, 201.0},    // 200.5 to whole centimetres, halves away from zero
        {1.0, true, 200.5},     // Shift: 0.1 cm steps
        {0.3, true, 200.2},     // 200.15 -> 200.2
    };
    for (const auto& c : cases) {
        BaseObject* op = Add();
        ProjectorGenerator& g = Generator(op);
        BaseContainer& bc = *op->GetDataInstance();
        // Clears a Shift that an earlier case may have left in the input state.
        ResetInputState();
        if (c.shift) SetInputQualifiers(QUALIFIER_SHIFT);
        // The capture fixes the start width and the distance of 200 x 1.5 = 300 that the drag then
        // holds.
        g.CaptureDragState(op, kHandleScreenWidth);
        HandleInfo info;
        g.SetHandle(op, kHandleScreenWidth, Vector(100.0, 50.0, 0.0), info);
        g.SetHandle(op, kHandleScreenWidth, Vector(100.0 + c.pixels, 50.0, 0.0), info);
        EXPECT_NEAR(bc.GetFloat(kProjectorScreenWidth), c.width, 1e-9) << c.pixels;
        EXPECT_NEAR(bc.GetFloat(kProjectorWidthRequest), c.width, 1e-9);
        // The distance stays; the throw ratio follows the width.
        EXPECT_NEAR(bc.GetFloat(kProjectorThrowRatio), 300.0 / c.width, 1e-9);
        EXPECT_NEAR(bc.GetFloat(kProjectorThrowDistance), 300.0, 1e-6);
        EXPECT_EQ(g.hold_mode, kHandleScreenWidth);
    }
}

TEST_F(ProjectorHandlesTest, ScreenWidthNeverFallsBelowItsStep) {
    for (const bool shift : {false, true}) {
        BaseObject* op = Add();
        ProjectorGenerator& g = Generator(op);
        ResetInputState();
        if (shift) SetInputQualifiers(QUALIFIER_SHIFT);
        g.CaptureDragState(op, kHandleScreenWidth);
        // Has to follow the capture, which sets the distance. With 300 cm held, a width of 1 cm
        // would need a ratio of 300, far above the lens limit of 10, and the lens rather than the
        // step would set the smallest width.
        g.drag_distance = 0.0;  // no distance to hold: no lens clamp
        HandleInfo info;
        g.SetHandle(op, kHandleScreenWidth, Vector(0.0, 0.0, 0.0), info);
        // 5000 pixels to the left ask for 200 - 2500 = -2300 cm, so the result is the floor: 1 cm,
        // or 0.1 cm with Shift.
        g.SetHandle(op, kHandleScreenWidth, Vector(-5000.0, 0.0, 0.0), info);
        EXPECT_GE(op->GetDataInstance()->GetFloat(kProjectorWidthRequest), shift ? 0.1 - 1e-12 : 1.0);
        EXPECT_NEAR(op->GetDataInstance()->GetFloat(kProjectorWidthRequest), shift ? 0.1 : 1.0, 1e-12);
    }
}

TEST_F(ProjectorHandlesTest, BankingTurnsPointSixDegreesAPixelAndWraps) {
    const struct {
        Float start;
        Float pixels;
        bool shift;
        // In degrees: 150 x 0.6 = 90. With Shift the angle snaps to steps of 45, so 102 becomes 90
        // and 24 becomes 45. The last two cross the half turn: 170 + 18 = 188 wraps to -172, and
        // -188 wraps to 172.
        Float angle;
    } cases[] = {
        {0.0, 150.0, false, kPi / 2.0},
        {0.0, 170.0, true, kPi / 2.0},  // 102 degrees snaps to 90
        {0.0, 40.0, true, kPi / 4.0},   // 24 degrees: halves away from zero would need 22.5; 45
        {170.0 * kPi / 180.0, 30.0, false, -172.0 * kPi / 180.0},
        {-170.0 * kPi / 180.0, -30.0, false, 172.0 * kPi / 180.0},
    };
    for (const auto& c : cases) {
        BaseObject* op = Add();
        ProjectorGenerator& g = Generator(op);
        BaseContainer& bc = *op->GetDataInstance();
        bc.SetFloat(kProjectorBank, c.start);
        ResetInputState();
        if (c.shift) SetInputQualifiers(QUALIFIER_SHIFT);
        g.CaptureDragState(op, kHandleBanking);
        HandleInfo info;
        // Banking follows the pointer, so the position passed to SetHandle stays empty. This first
        // step only records where the pointer is; the angle changes with the next one.
        SetPointerPosition(300, 200, true);
        g.SetHandle(op, kHandleBanking, Vector(), info);
        SetPointerPosition(300 + static_cast<Int32>(c.pixels), 200, true);
        g.SetHandle(op, kHandleBanking, Vector(), info);
        EXPECT_NEAR(bc.GetFloat(kProjectorBank), c.angle, 1e-9) << c.pixels;
    }
}

TEST_F(ProjectorHandlesTest, UnreadableMouseLeavesBankingAndShiftAlone) {
    BaseObject* op = Add();
    ProjectorGenerator& g = Generator(op);
    BaseContainer& bc = *op->GetDataInstance();
    bc.SetFloat(kProjectorBank, 0.25);
    g.CaptureDragState(op, kHandleBanking);
    HandleInfo info;
    // Two reads are made to fail for the two steps below, one for banking and one for lens shift.
    FailNextInputStates(2);
    g.SetHandle(op, kHandleBanking, Vector(), info);
    g.SetHandle(op, kHandleLensShift, Vector(), info);
    // Exact comparison: a failed read must not be taken as a pointer at some position, which would
    // write a new angle or shift.
    EXPECT_EQ(bc.GetFloat(kProjectorBank), 0.25);
    EXPECT_EQ(bc.GetFloat(kProjectorShiftV), 0.0);
}

TEST_F(ProjectorHandlesTest, ALensShiftDragFollowsThePadScale) {
    BaseObject* op = Add();
    ProjectorGenerator& g = Generator(op);
    BaseContainer& bc = *op->GetDataInstance();
    g.CaptureDragState(op, kHandleLensShift);
    // Set after the capture and before the first step; the scale tells how many pixels make up a
    // shift of 1.
    g.drag_state.pad_scale = 100.0;
    g.shift_zone_points.clear();  // no outline: the request stands
    HandleInfo info;
    SetPointerPosition(400, 300, true);
    g.SetHandle(op, kHandleLensShift, Vector(), info);
    // Ten pixels up at 100 pixels per unit give a vertical shift of 10 / 100 = 0.1. Upwards is
    // positive although screen y falls.
    SetPointerPosition(400, 290, true);
    g.SetHandle(op, kHandleLensShift, Vector(), info);
    EXPECT_NEAR(bc.GetFloat(kProjectorShiftV), 0.1, 1e-4);  // the hold snaps to 0.00005 x the aspect
    EXPECT_NEAR(bc.GetFloat(kProjectorShiftH), 0.0, 1e-9);
    EXPECT_TRUE(g.drag_state.shift_drag_started);
    // Any other handle step clears the shift-started flag.
    g.SetHandle(op, kHandleBanking, Vector(), info);
    EXPECT_FALSE(g.drag_state.shift_drag_started);
}

TEST_F(ProjectorHandlesTest, BankingAndAxisCentreHandlesNeedTheRingAndATarget) {
    const struct {
        bool ring_shown;
        bool free;
        bool banking_valid;
        // The ring switch affects banking alone, while a projector freed from its target loses
        // both handles.
        bool axis_valid;
    } cases[] = {
        {true, false, true, true},
        {false, false, false, true},
        {true, true, false, false},
    };
    for (const auto& c : cases) {
        BaseObject* op = Add();
        ProjectorGenerator& g = Generator(op);
        BaseContainer& bc = *op->GetDataInstance();
        // The ring is placed from this frame and the target, so both are filled in by hand in
        // place of an evaluation.
        g.unbanked_beam_frame = Matrix();
        g.anchor = Vector(0.0, 0.0, 300.0);
        g.anchor_valid = true;
        bc.SetBool(kShowBankingRing, c.ring_shown);
        bc.SetBool(kProjectorFreeFromTarget, c.free);
        HandleInfo banking, axis;
        g.GetHandle(op, kHandleBanking, banking);
        g.GetHandle(op, kHandleAxisCentre, axis);
        EXPECT_EQ(banking.type != HANDLECONSTRAINTTYPE::INVALID, c.banking_valid);
        EXPECT_EQ(axis.type != HANDLECONSTRAINTTYPE::INVALID, c.axis_valid);
        if (c.banking_valid) {
            // At banking 0 the handle sits at c + r u2: r = min(56.25, 100) / 2.
            EXPECT_EQ(banking.type, HANDLECONSTRAINTTYPE::RADIAL);
            // The image is 200 cm wide and 112.5 high, so the half sizes are 100 and 56.25; half
            // of the smaller one is 28.125.
            EXPECT_NEAR(banking.radius, 28.125, 1e-9);
            EXPECT_NEAR(banking.position.y, 28.125, 1e-9);
            EXPECT_NEAR(banking.position.z, 300.0, 1e-9);
        }
        if (c.axis_valid) {
            // The axis centre lies halfway between the projector at 0 and the target at 300.
            EXPECT_NEAR(axis.position.z, 150.0, 1e-9);
        }
    }
}

TEST_F(ProjectorHandlesTest, ATargetStepWritesTheDistanceOrTheThrowRatioByMode) {
    // The mode decides what gives way when the target moves to 400 cm. Mode 2 keeps the ratio 1.5
    // and widens the image to 400 / 1.5, about 266.7 cm; mode 1 keeps the width of 200 and raises
    // the ratio to 400 / 200 = 2.
    for (const Int32 mode : {2, 1}) {
        BaseObject* op = Add();
        ProjectorGenerator& g = Generator(op);
        BaseContainer& bc = *op->GetDataInstance();
        bc.SetInt32(kProjectorCalcMode, mode);
        bc.SetFloat(kProjectorThrowDistance, 300.0);
        HandleInfo info;
        g.SetHandle(op, kHandleTarget, Vector(0.0, 0.0, 400.0), info);
        if (mode == 2) {
            EXPECT_NEAR(bc.GetFloat(kProjectorThrowDistance), 400.0, 1e-6);
            EXPECT_NEAR(bc.GetFloat(kProjectorScreenWidth), 400.0 / 1.5, 1e-6);
            EXPECT_NEAR(bc.GetFloat(kProjectorThrowRatio), 1.5, 1e-9);
        } else {
            EXPECT_NEAR(bc.GetFloat(kProjectorScreenWidth), 200.0, 1e-6) << mode;
            EXPECT_NEAR(bc.GetFloat(kProjectorThrowRatio), 2.0, 1e-9) << mode;
        }
        // The step also sets the target, even though none existed before it. The projector stands
        // at the origin, so the local z of 400 is the world z as well.
        EXPECT_TRUE(g.anchor_valid);
        EXPECT_NEAR(g.anchor.z, 400.0, 1e-6);
        // A distance not above 0.001 is refused.
        const Float width = bc.GetFloat(kProjectorScreenWidth);
        // 0.0005 lies below the limit. Were it accepted, mode 2 would shrink the width to almost
        // nothing.
        g.SetHandle(op, kHandleTarget, Vector(0.0, 0.0, 0.0005), info);
        EXPECT_EQ(bc.GetFloat(kProjectorScreenWidth), width);
    }
}

TEST_F(ProjectorHandlesTest, TheScreenWidthHandleSitsAtTheTopEdgeOfTheImage) {
    BaseObject* op = Add();
    ProjectorGenerator& g = Generator(op);
    // Beam frame: X -right, Y up, Z -forward; the projector throws along +Z.
    g.beam_frame = Matrix(Vector(), Vector(-1.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0), Vector(0.0, 0.0, -1.0));
    HandleInfo info;
    g.GetHandle(op, kHandleScreenWidth, info);
    EXPECT_EQ(info.type, HANDLECONSTRAINTTYPE::LINEAR);
    // 1920 x 1080 at 200 cm: half height 56.25, at the nominal 300 cm.
    EXPECT_NEAR(info.position.x, 0.0, 1e-9);
    // The height comes from the image format: 200 x 1080 / 1920 = 112.5, half of it above the
    // axis. The distance is 200 x 1.5 = 300.
    EXPECT_NEAR(info.position.y, 56.25, 1e-9);
    EXPECT_NEAR(info.position.z, 300.0, 1e-9);
}

}  // namespace
}  // namespace cinema
