#include "projector/object/tracking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>

#include "host/jobs.h"
#include "optics_test_fixture.h"
#include "projector/object/aim.h"
#include "resources/gui_data_types.h"

namespace cinema {
namespace {

void ExpectNear(const Vector& a, const Vector& b, Float tolerance = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The tracking steps of one rebuild, as the build pass runs them around the optics.
void Build(BaseObject* op) {
    ProjectorGenerator& g = *op->GetNodeData<ProjectorGenerator>();
    g.TrackTargetMoves(op);
    g.AimAtTarget(op);
}

// Custom projectors (no catalogue needed for the lens pick, which then does nothing) at the origin facing
// +Z, 200 cm wide at a throw ratio of 1.5, aimed at their target.
class TrackingTest : public testing::OpticsObjectTest {
protected:
    void SetUp() override {
        OpticsObjectTest::SetUp();
        maxon::SetMainThread();
        maxon::ResetJobsAndTimers();
    }
    void TearDown() override {
        maxon::ResetJobsAndTimers();
        OpticsObjectTest::TearDown();
    }
    BaseObject* Fresh(Float width = 200.0, Float throw_ratio = 1.5) {
        BaseObject* op = Make();
        Data(op).SetFloat(kProjectorScreenWidth, width);
        Data(op).SetFloat(kProjectorThrowRatio, throw_ratio);
        Data(op).SetFloat(kCustomTrMin, 0.001);  // keep the custom range from moving the ratio
        return op;
    }
    // Built once: the default anchor 300 cm ahead.
    BaseObject* Built() {
        BaseObject* op = Fresh();
        Build(op);
        EXPECT_TRUE(Generator(op).anchor_valid);
        return op;
    }
    // Built, moved to the position and built again.
    BaseObject* BuiltAt(const Vector& position) {
        BaseObject* op = Built();
        op->SetRelPos(position);
        Build(op);
        return op;
    }
    static void MoveBy(BaseObject* op, const Vector& delta) { op->SetRelPos(op->GetRelPos() + delta); }
    static Vector FacingOf(const BaseObject* op) { return op->GetMg().v3.GetNormalized(); }
};

TEST_F(TrackingTest, TheDefaultAnchorLiesAtTheThrowDistance) {
    struct Case {
        Float width, throw_ratio;
        bool anchored;
    };
    for (const Case& c : {Case{200.0, 1.5, true}, Case{0.001, 1.5, false}, Case{200.0, 0.001, false}}) {
        BaseObject* op = Fresh(c.width, c.throw_ratio);
        ProjectorGenerator& g = Generator(op);
        g.axis_offset = Vector(0, 0, 40);  // the lens pivot 40 cm behind the origin
        op->SetRelPos(Vector(10, 20, 30));
        Build(op);
        EXPECT_EQ(g.anchor_valid, c.anchored) << c.width << " " << c.throw_ratio;
        if (!c.anchored) continue;
        ExpectNear(g.anchor, Vector(10, 20, 30 - 40 + 300));
        EXPECT_NEAR(Data(op).GetFloat(kProjectorSceneDistance), 300.0, 1e-9);
        EXPECT_EQ(op->GetMl().v3, Vector(0, 0, 1));  // already facing it
    }
}

TEST_F(TrackingTest, AMoveBelowTheThresholdChangesNoPoint) {
    BaseObject* op = Built();
    ProjectorGenerator& g = Generator(op);
    g.drag_state.carry_target = true;
    const Vector anchor = g.anchor;
    const Matrix rotation = op->GetMl();
    MoveBy(op, Vector(0.00005, 0, 0));
    Build(op);
    EXPECT_EQ(g.anchor, anchor);
    EXPECT_EQ(op->GetMl().v3, rotation.v3);
}

TEST_F(TrackingTest, DraggingTheTargetMovesTheAnchorAndFacesTheHeldPivot) {
    BaseObject* op = Built();
    ProjectorGenerator& g = Generator(op);
    g.CaptureDragState(op, 2);  // the origin on the anchor, the lens pivot held
    ASSERT_TRUE(g.held);
    const Vector held = g.held_position;
    const Vector anchor = g.anchor;
    MoveBy(op, Vector(1, 0, 0));
    Build(op);
    ExpectNear(g.anchor, anchor + Vector(1, 0, 0));
    EXPECT_EQ(g.held_position, held);
    ExpectNear(FacingOf(op), (held - g.anchor).GetNormalized(), 1e-12);
    EXPECT_NEAR(Data(op).GetFloat(kProjectorSceneDistance), (held - g.anchor).GetLength(), 1e-9);
    EXPECT_TRUE(g.hold_flag);
}

TEST_F(TrackingTest, AProjectorDragCarriesTheAnchorOnlyWithShift) {
    for (const bool carry : {true, false}) {
        SCOPED_TRACE(carry);
        BaseObject* op = Built();
        ProjectorGenerator& g = Generator(op);
        g.drag_state.carry_target = carry;
        const Vector anchor = g.anchor;
        MoveBy(op, Vector(50, 0, 0));
        Build(op);
        if (carry) {
            ExpectNear(g.anchor, anchor + Vector(50, 0, 0));
            ExpectNear(FacingOf(op), Vector(0, 0, 1));
        } else {
            EXPECT_EQ(g.anchor, anchor);
            ExpectNear(FacingOf(op), (anchor - Vector(50, 0, 0)).GetNormalized(), 1e-12);
        }
        EXPECT_NEAR(Data(op).GetFloat(kProjectorSceneDistance), (g.anchor - op->GetMg().off).GetLength(),
                    1e-9);
    }
}

TEST_F(TrackingTest, AnAxisCentreDragCarriesBothPoints) {
    BaseObject* op = Built();
    ProjectorGenerator& g = Generator(op);
    g.CaptureDragState(op, 6);
    const Vector held = g.held_position;
    const Vector anchor = g.anchor;
    const Matrix rotation = op->GetMl();
    MoveBy(op, Vector(0, 25, 0));
    Build(op);
    ExpectNear(g.held_position, held + Vector(0, 25, 0));
    ExpectNear(g.anchor, anchor + Vector(0, 25, 0));
    EXPECT_EQ(op->GetMl().v3, rotation.v3);  // a held axis centre is not aimed
}

TEST_F(TrackingTest, ARotationTurnsTheAnchorAboutThePositionUnlessFree) {
    for (const bool free : {false, true}) {
        SCOPED_TRACE(free);
        BaseObject* op = BuiltAt(Vector(100, 0, 0));
        ProjectorGenerator& g = Generator(op);
        const Vector anchor = g.anchor;
        const Vector seen = Invert(op->GetMg()) * anchor;  // the anchor in the object's own frame
        Data(op).SetBool(kProjectorFreeFromTarget, free);
        op->SetRelRot(op->GetRelRot() + Vector(0.3, 0.1, 0));
        Build(op);
        if (free) {
            EXPECT_EQ(g.anchor, anchor);
            EXPECT_FALSE(g.hold_flag);
        } else {
            ExpectNear(Invert(op->GetMg()) * g.anchor, seen);
            EXPECT_GT((g.anchor - anchor).GetLength(), 10.0);
        }
    }
}

// A quarter turn by the user carries the anchor a quarter turn the same way about the projector, in the
// world: the body keeps the turn it was given and does not flip round to an anchor carried the other way.
TEST_F(TrackingTest, ATurnCarriesTheAnchorTheSameWay) {
    for (const Float angle : {std::numbers::pi / 2, -std::numbers::pi / 2, 0.4}) {
        SCOPED_TRACE(angle);
        BaseObject* op = BuiltAt(Vector(100, 0, 0));
        ProjectorGenerator& g = Generator(op);
        const Vector anchor = g.anchor;
        const Matrix before = op->GetMg();
        op->SetRelRot(op->GetRelRot() + Vector(angle, 0, 0));
        const Matrix turned = op->GetMg();
        const Vector expected =
            turned.off + (turned * Invert(before)).TransformDirection(anchor - before.off);
        Build(op);
        ExpectNear(g.anchor, expected, 1e-6);
        ExpectNear(FacingOf(op), turned.v3.GetNormalized(), 1e-9);
    }
}

TEST_F(TrackingTest, AFacingWithinTheToleranceIsNotRotated) {
    struct Case {
        Float cosine;
        bool turns;
    };
    for (const Case& c : {Case{0.999995, false}, Case{0.9999, true}}) {
        BaseObject* op = Fresh();
        ProjectorGenerator& g = Generator(op);
        const Float sine = std::sqrt(1.0 - c.cosine * c.cosine);
        g.anchor = Vector(300.0 * sine, 0, 300.0 * c.cosine);
        g.anchor_valid = true;
        Build(op);
        if (c.turns) {
            ExpectNear(FacingOf(op), g.anchor.GetNormalized(), 1e-12);
        } else {
            EXPECT_EQ(op->GetMl(), Matrix());
        }
    }
}

TEST_F(TrackingTest, AMoveByCodeIsNeverTheUsers) {
    BaseObject* op = Built();
    ProjectorGenerator& g = Generator(op);
    BaseContainer& bc = Data(op);
    g.drag_state.carry_target = true;  // a user move would carry the anchor along
    bc.SetInt32(kProjectorCalcMode, 2);
    bc.RemoveData(kProjectorCalcBlock);
    const Vector anchor = g.anchor;
    CalcBlockData request;
    request.input_mode = 2;
    request.values[7] = 200.0;
    ASSERT_TRUE(g.ApplyCalcBlockDistance(op, &bc, request));
    ASSERT_GT((op->GetMg().off - Vector()).GetLength(), 50.0);
    for (int build = 0; build < 2; ++build) {
        Build(op);
        EXPECT_EQ(g.anchor, anchor) << build;
        EXPECT_EQ(g.last_position, op->GetMg().off) << build;
    }
    // A move of the rig's origin carries the points itself; the builds after it add nothing.
    g.MoveProjectorBy(op, Vector(0, 40, 0));
    for (int build = 0; build < 2; ++build) {
        Build(op);
        EXPECT_EQ(g.anchor, anchor + Vector(0, 40, 0)) << build;
        EXPECT_EQ(g.last_position, op->GetMg().off) << build;
    }
    const Vector moved_anchor = g.anchor;

    // The skip itself: a move the code did not record is passed over once.
    g.moved_by_build = true;
    const Vector kept = g.last_position;
    MoveBy(op, Vector(0, 10, 0));
    g.TrackTargetMoves(op);
    EXPECT_EQ(g.anchor, moved_anchor);
    EXPECT_EQ(g.last_position, kept);
    EXPECT_FALSE(g.moved_by_build);
}

TEST_F(TrackingTest, TheFirstBuildRestoresTheStoredHold) {
    BaseObject* op = Fresh();
    BaseContainer& bc = Data(op);
    bc.SetInt32(kProjectorPlacementMode, 2);
    BaseContainer hold;
    hold.SetVector(kAxisHoldPosition, Vector(5, 6, 7));
    hold.SetVector(kAxisHoldAnchor, Vector(0, 0, 900));
    hold.SetInt32(kAxisHoldMode, 6);
    hold.SetVector(kAxisHoldHeld, Vector(1, 2, 3));
    bc.SetContainer(kAxisHoldContainer, hold);
    op->SetRelPos(Vector(-4, 0, 0));
    ProjectorGenerator& g = Generator(op);
    g.TrackTargetMoves(op);
    EXPECT_TRUE(g.hold_state_known);
    EXPECT_EQ(bc.GetInt32(kProjectorPlacementMode), 1);
    EXPECT_EQ(g.hold_mode, 6);
    EXPECT_EQ(g.build_origin, Vector(5, 6, 7));
    EXPECT_TRUE(g.restore_on_execute);
    EXPECT_EQ(g.anchor, Vector(0, 0, 900));
    EXPECT_TRUE(g.anchor_valid);
    EXPECT_EQ(g.held_position, Vector(1, 2, 3));
    EXPECT_TRUE(g.held);
    EXPECT_EQ(g.axis_offset, Vector(0, 0, 150));  // half of 200 x 1.5 for the axis centre
    EXPECT_EQ(g.last_position, Vector(-4, 0, 0));

    // An object read from a file (or built before) restores nothing.
    BaseObject* read = Fresh();
    Data(read).SetContainer(kAxisHoldContainer, hold);
    Generator(read).hold_state_known = true;
    Generator(read).TrackTargetMoves(read);
    EXPECT_FALSE(Generator(read).restore_on_execute);
    EXPECT_FALSE(Generator(read).held);
}

TEST(AxisHoldState, ReadFromTheSubContainer) {
    BaseContainer bc;
    Vector position(9, 9, 9), anchor(9, 9, 9), held(9, 9, 9);
    Int32 handle = 9;
    bool anchor_set = true, held_set = true;
    EXPECT_FALSE(ReadAxisHoldState(&bc, position, handle, anchor, anchor_set, held, held_set));
    EXPECT_EQ(position, Vector());
    EXPECT_EQ(handle, 0);
    EXPECT_FALSE(anchor_set);
    EXPECT_FALSE(held_set);
    BaseContainer hold;
    hold.SetVector(kAxisHoldPosition, Vector(0, 0, 1));
    hold.SetVector(kAxisHoldAnchor, Vector(2, 0, 0));
    hold.SetInt32(kAxisHoldMode, 2);
    bc.SetContainer(kAxisHoldContainer, hold);
    EXPECT_TRUE(ReadAxisHoldState(&bc, position, handle, anchor, anchor_set, held, held_set));
    EXPECT_EQ(handle, 2);
    EXPECT_TRUE(anchor_set);
    EXPECT_EQ(anchor, Vector(2, 0, 0));
    EXPECT_FALSE(held_set);
    EXPECT_FALSE(ReadAxisHoldState(nullptr, position, handle, anchor, anchor_set, held, held_set));
}

TEST_F(TrackingTest, TheRotationLockIsReleasedOnceAndAimingWorksOffTheMainThread) {
    BaseObject* op = Fresh();
    BaseTag* tag = op->MakeTag(kProtectionTagType);
    tag->GetDataInstance()->SetInt32(kProtectionRotation, 1);
    ProjectorGenerator& g = Generator(op);
    g.anchor = Vector(100, 0, 100);
    g.anchor_valid = true;
    std::thread([op] { Build(op); }).join();
    // Aimed with the lock lifted and put back; the release itself waits for the main thread.
    ExpectNear(FacingOf(op), Vector(1, 0, 1).GetNormalized(), 1e-12);
    EXPECT_EQ(tag->GetDataInstance()->GetInt32(kProtectionRotation), 1);
    EXPECT_TRUE(g.protection_adjusted);
    EXPECT_EQ(maxon::RunMainThreadJobs(), 1u);
    EXPECT_EQ(tag->GetDataInstance()->GetInt32(kProtectionRotation), 0);
    // Only once.
    tag->GetDataInstance()->SetInt32(kProtectionRotation, 1);
    Build(op);
    EXPECT_EQ(tag->GetDataInstance()->GetInt32(kProtectionRotation), 1);
    g.TrackTargetMoves(nullptr);
    g.AimAtTarget(nullptr);
}

}  // namespace
}  // namespace cinema
