/*
 * Checks how a projector takes a new throw distance from a calculation block and how the start of
 * a drag moves its origin. A free projector just has the distance written, while an anchored one
 * slides along the line between its lens point and the anchor until the distance fits. The lens
 * point is the object's global matrix applied to the negated axis_offset, so the origin can move
 * while the lens point stays put. The generator also keeps a held position, which has to be
 * released before a new move is worked out. Anchored moves need the main thread, which the fixture
 * claims for the running test.
 */
#include "projector/object/distance_moves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

#include "host/document.h"
#include "host/jobs.h"
#include "optics_test_fixture.h"
#include "projector/optics/width_functions.h"

namespace cinema {
namespace {

// Positions pass through matrix products, so components are compared within 1e-9 instead of
// exactly.
void ExpectNear(const Vector& actual, const Vector& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.z, expected.z, 1e-9);
}

// Mode 2 is the throw-distance mode that MakeAt also sets on the object, and slot 7 carries the
// requested distance.
CalcBlockData DistanceRequest(Float distance) {
    CalcBlockData block;
    block.input_mode = 2;
    block.values[7] = distance;
    return block;
}

class DistanceMovesTest : public testing::OpticsObjectTest {
protected:
    void SetUp() override {
        OpticsObjectTest::SetUp();
        maxon::SetMainThread();
    }
    // A projector in throw-distance mode at the origin, 2003 = 200, no calculation block stored.
    BaseObject* MakeAt(const Vector& origin) {
        BaseObject* op = Make();
        BaseContainer& bc = Data(op);
        // A stored block is compared with the request first, and one with the same distance would
        // suppress the change, so the tests start without one.
        bc.RemoveData(kProjectorCalcBlock);
        bc.SetInt32(kProjectorCalcMode, 2);
        bc.SetFloat(kProjectorThrowRatio, 1.5);
        bc.SetFloat(kProjectorThrowDistance, 200.0);
        bc.SetBool(kProjectorFreeFromTarget, false);
        Matrix m;
        m.off = origin;
        op->SetMg(m);
        return op;
    }
};

TEST_F(DistanceMovesTest, AFreeProjectorTakesTheDistanceWithoutMoving) {
    BaseObject* op = MakeAt(Vector(10, 20, 30));
    ProjectorGenerator& g = Generator(op);
    EXPECT_TRUE(g.ApplyCalcBlockDistance(op, &Data(op), DistanceRequest(250.0)));
    EXPECT_EQ(Data(op).GetFloat(kProjectorThrowDistance), 250.0);
    EXPECT_EQ(op->GetMg().off, Vector(10, 20, 30));
    EXPECT_FALSE(g.moved_by_build);
    // Requests below 1 are raised to 1, so 0.4 is stored as 1.0 and still counts as a change.
    EXPECT_TRUE(g.ApplyCalcBlockDistance(op, &Data(op), DistanceRequest(0.4)));
    EXPECT_EQ(Data(op).GetFloat(kProjectorThrowDistance), 1.0);
    // The stored distance is now 1.0. A difference of 1e-7 is within the tolerance, so nothing is
    // written and the call reports no change.
    EXPECT_FALSE(g.ApplyCalcBlockDistance(op, &Data(op), DistanceRequest(1.0000001)));
    // 2014 makes an anchored projector free.
    g.anchor = Vector(0, 0, 1000);
    g.anchor_valid = true;
    Data(op).SetBool(kProjectorFreeFromTarget, true);
    EXPECT_TRUE(g.ApplyCalcBlockDistance(op, &Data(op), DistanceRequest(300.0)));
    EXPECT_EQ(op->GetMg().off, Vector(10, 20, 30));
    // Without an object or a container the call reports no change.
    EXPECT_FALSE(g.ApplyCalcBlockDistance(nullptr, &Data(op), DistanceRequest(300.0)));
    EXPECT_FALSE(g.ApplyCalcBlockDistance(op, nullptr, DistanceRequest(300.0)));
}

TEST_F(DistanceMovesTest, AnAnchoredProjectorSlidesAlongTheLineToItsAnchor) {
    const struct {
        Float requested;
        Float slide;  // L
    } cases[] = {{300.0, 0.25}, {500.0, -0.25}};
    // The slide is (400 - requested) / 400, as a fraction of the way to the anchor. 300 gives
    // 0.25, a move of 100 towards it; 500 gives -0.25, a move of 100 away.
    for (const auto& c : cases) {
        BaseObject* parent = Make();
        Matrix pm;
        // The raised parent makes local and global positions differ, so a move computed in the
        // wrong space would miss the expected point.
        pm.off = Vector(0, 100, 0);
        parent->SetMl(pm);
        BaseObject* op = MakeAt(Vector());
        op->InsertUnder(parent);
        // Set after the insertion, because a global position depends on the parent the object
        // hangs under.
        op->SetMg(Matrix(Vector(0, 0, -400), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
        ProjectorGenerator& g = Generator(op);
        g.axis_offset = Vector(0, 0, -50);  // the lens point lies 50 ahead of the origin
        // The lens point is at z -400 + 50 = -350, hence 400 to the anchor at 50. For a request of
        // 300 the origin ends at -300 and the lens point at -250.
        g.anchor = Vector(0, 0, 50);        // 400 from the lens point
        g.anchor_valid = true;
        g.follow_point = Vector(1, 1, 1);
        g.follow_valid = true;
        ASSERT_TRUE(g.ApplyCalcBlockDistance(op, &Data(op), DistanceRequest(c.requested)));
        const Vector slide(0, 0, 400.0 * c.slide);
        ExpectNear(op->GetMg().off, Vector(0, 0, -400) + slide);
        // The follow point is carried along by the same slide, so it keeps its place relative to
        // the projector.
        ExpectNear(g.follow_point, Vector(1, 1, 1) + slide);
        // The offset is relative to the object, so a move of the whole projector leaves it alone.
        EXPECT_EQ(g.axis_offset, Vector(0, 0, -50));
        EXPECT_TRUE(g.moved_by_build);
        EXPECT_TRUE(g.lens_repick_pending);
        EXPECT_TRUE(g.last_position_valid);
        ExpectNear(g.last_position, op->GetMg().off);
        // The measured distance went through the calculation mode.
        EXPECT_NEAR(Data(op).GetFloat(kProjectorSceneDistance), c.requested, 1e-9);
        EXPECT_NEAR(Data(op).GetFloat(kProjectorThrowDistance), c.requested, 1e-9);
        EXPECT_TRUE(Data(op).Contains(kAxisHoldContainer));
        op->Remove();
    }
}

TEST_F(DistanceMovesTest, NothingIsAskedWhenTheStoredBlockHasTheDistance) {
    BaseObject* op = MakeAt(Vector());
    // The stored block differs from the request by 5e-7, which counts as equal. The block decides
    // here, so the parameter stays at 200 although 300 is asked for.
    Data(op).SetData(kProjectorCalcBlock, GeData(kCalcBlockDataTypeId, DistanceRequest(300.0000005)));
    EXPECT_FALSE(Generator(op).ApplyCalcBlockDistance(op, &Data(op), DistanceRequest(300.0)));
    EXPECT_EQ(Data(op).GetFloat(kProjectorThrowDistance), 200.0);
}

TEST_F(DistanceMovesTest, OffTheMainThreadAnAnchoredMoveDoesNothing) {
    BaseObject* op = MakeAt(Vector());
    ProjectorGenerator& g = Generator(op);
    g.anchor = Vector(0, 0, 400);
    g.anchor_valid = true;
    // Starts as true, so the false checked below must come from the call.
    bool changed = true;
    std::thread([&] { changed = g.ApplyCalcBlockDistance(op, &Data(op), DistanceRequest(300.0)); }).join();
    EXPECT_FALSE(changed);
    EXPECT_EQ(op->GetMg().off, Vector());
    // The scratch run says so instead of reporting no change.
    std::string error;
    std::thread([&] {
        // The exception is caught inside the thread, since one that escaped the thread function
        // would terminate the process.
        try {
            MoveScratchProjectorForDistance(true, Vector(), Vector(0, 0, 200), 200, 260);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
    }).join();
    EXPECT_EQ(error, "an anchored distance move runs on the main thread only");
}

TEST_F(DistanceMovesTest, ScratchMovesReportTheMove) {
    // The last two arguments are the distance before and the distance asked for. Without an anchor
    // the position stays at the origin and just the distance changes.
    const DistanceMoveResult free =
        MoveScratchProjectorForDistance(false, Vector(), Vector(0, 0, 200), 200, 260);
    EXPECT_TRUE(free.changed);
    EXPECT_EQ(free.distance, 260.0);
    EXPECT_EQ(free.move, Vector());
    EXPECT_EQ(free.axis_fraction, 0.0);

    const DistanceMoveResult anchored =
        MoveScratchProjectorForDistance(true, Vector(), Vector(0, 0, 200), 200, 260);
    EXPECT_TRUE(anchored.changed);
    EXPECT_NEAR(anchored.distance, 260.0, 1e-9);
    ExpectNear(anchored.move, Vector(0, 0, -60));
    // Going from 200 to 260 means backing off by 60, and (200 - 260) / 200 = -0.3.
    EXPECT_NEAR(anchored.axis_fraction, -0.3, 1e-12);

    const DistanceMoveResult same =
        MoveScratchProjectorForDistance(true, Vector(), Vector(0, 0, 200), 200, 200);
    EXPECT_FALSE(same.changed);
    EXPECT_EQ(same.move, Vector());
    // The start on the anchor: no distance to slide along.
    const DistanceMoveResult on_anchor = MoveScratchProjectorForDistance(true, Vector(), Vector(), 0, 100);
    EXPECT_FALSE(on_anchor.changed);
    EXPECT_EQ(on_anchor.axis_fraction, 0.0);

    // One failure is armed per call: the first throw comes from the object allocation, the second
    // from the document allocation.
    FailNextObjectAllocations(1);
    EXPECT_THROW(MoveScratchProjectorForDistance(false, Vector(), Vector(), 200, 260), std::runtime_error);
    FailNextDocumentAllocations(1);
    EXPECT_THROW(MoveScratchProjectorForDistance(false, Vector(), Vector(), 200, 260), std::runtime_error);
}

// Mode 2 keeps the throw ratio and derives the width, 300 / 1.5 = 200, and it also writes the
// throw distance. Modes 1 and 3 keep the width and derive the ratio, 300 / 200 = 1.5. With a ratio
// of 0 the division uses 0.001, giving 300000, while the stored ratio stays 0. A distance of
// 0.0005 is too small to use, so nothing is written, not even the scene distance.
TEST_F(DistanceMovesTest, ApplyCalcInputValueFollowsTheMode) {
    const struct {
        Int32 mode;
        Float distance;
        Float width, throw_ratio;    // before
        Float out_width, out_ratio;  // after
        Float out_distance;          // 2003 after (200 before)
        bool scene_written;
    } cases[] = {
        {2, 300.0, 150.0, 1.5, 200.0, 1.5, 300.0, true},
        {1, 300.0, 200.0, 1.0, 200.0, 1.5, 200.0, true},
        {3, 300.0, 200.0, 1.0, 200.0, 1.5, 200.0, true},
        {2, 300.0, 150.0, 0.0, 300000.0, 0.0, 300.0, true},  // a throw ratio floored at 0.001
        {1, 0.0005, 200.0, 1.0, 200.0, 1.0, 200.0, false},
    };
    for (const auto& c : cases) {
        BaseContainer bc;
        bc.SetInt32(kProjectorCalcMode, c.mode);
        bc.SetFloat(kProjectorScreenWidth, c.width);
        bc.SetFloat(kProjectorThrowRatio, c.throw_ratio);
        bc.SetFloat(kProjectorThrowDistance, 200.0);
        ApplyCalcInputValue(&bc, c.distance);
        EXPECT_DOUBLE_EQ(bc.GetFloat(kProjectorScreenWidth), c.out_width) << c.mode << " " << c.distance;
        EXPECT_DOUBLE_EQ(bc.GetFloat(kProjectorThrowRatio), c.out_ratio) << c.mode << " " << c.distance;
        EXPECT_EQ(bc.GetFloat(kProjectorThrowDistance), c.out_distance) << c.mode << " " << c.distance;
        EXPECT_EQ(bc.Contains(kProjectorSceneDistance), c.scene_written);
    }
    // A null container must simply be tolerated; returning is the whole check.
    ApplyCalcInputValue(nullptr, 300.0);
}

TEST_F(DistanceMovesTest, DragCaptureRecordsTheStartOfWidthShiftAndGaugeDrags) {
    BaseObject* op = MakeAt(Vector());
    ProjectorGenerator& g = Generator(op);
    BaseContainer& bc = Data(op);
    bc.SetFloat(kProjectorScreenWidth, 0.0);
    // The flags are raised beforehand, so the capture itself has to clear what an earlier drag
    // left behind.
    g.drag_state.copy_on_drag = g.drag_state.axis_lock = g.drag_state.width_drag_started = true;
    g.CaptureDragState(op, 3);
    EXPECT_EQ(g.hold_mode, 3);
    // A width of 0 is floored at 0.001 before it is recorded, and the distance is that width times
    // the ratio of 1.5.
    EXPECT_EQ(g.drag_screen_width, 0.001);
    EXPECT_DOUBLE_EQ(g.drag_distance, 0.001 * 1.5);
    EXPECT_FALSE(g.drag_state.copy_on_drag || g.drag_state.axis_lock || g.drag_state.width_drag_started);

    // A lens-shift drag first lets a held position go.
    g.held = true;
    g.held_position = Vector(5, 0, 0);
    bc.SetFloat(kProjectorShiftH, 0.1);
    bc.SetFloat(kProjectorShiftV, -0.2);
    g.CaptureDragState(op, 4);
    EXPECT_EQ(g.hold_mode, 4);
    EXPECT_FALSE(g.held);
    // Letting go puts the origin back at the held position, and the shifts are recorded as the
    // start values of the drag.
    EXPECT_EQ(op->GetMg().off, Vector(5, 0, 0));
    EXPECT_EQ(g.drag_state.shift_start_h, 0.1);
    EXPECT_EQ(g.drag_state.shift_start_v, -0.2);

    g.drag_state.gauge_drag_active = true;
    g.CaptureDragState(op, 8);
    EXPECT_EQ(g.hold_mode, 8);
    EXPECT_FALSE(g.drag_state.gauge_drag_active);
    EXPECT_FALSE(g.anchor_valid);  // only the pivot kinds place an anchor
}

// Drag kind 0 puts the origin at the lens point, 1 half a body depth behind it, 2 on the anchor
// and 6 midway between lens point and anchor. Kinds 2 and 6 hold the lens position, while 0 and 1
// leave nothing held. The steps share one object, so each starts from the state the previous one
// left.
TEST_F(DistanceMovesTest, PivotDragsMoveTheOriginUnderAFixedLensPoint) {
    BaseObject* op = MakeAt(Vector(10, 0, 0));
    ProjectorGenerator& g = Generator(op);
    BaseContainer& bc = Data(op);
    bc.SetFloat(kProjectorScreenWidth, 200.0);
    bc.SetFloat(kProjectorThrowRatio, 1.5);
    bc.SetFloat(kCustomBodyDepth, 110.0);

    // The first pivot drag places the anchor at the nominal distance ahead.
    g.CaptureDragState(op, 0);
    EXPECT_TRUE(g.anchor_valid);
    // The nominal distance is width times ratio, 200 * 1.5 = 300, measured along z from the lens
    // point.
    ExpectNear(g.anchor, Vector(10, 0, 300));
    EXPECT_EQ(op->GetMg().off, Vector(10, 0, 0));
    EXPECT_EQ(g.hold_mode, 0);

    // Half the body behind the lens.
    g.CaptureDragState(op, 1);
    ExpectNear(op->GetMg().off, Vector(10, 0, -55));
    // Half of the 110 body depth is 55. The offset runs from the lens point to the origin, so
    // negating it leads back to the lens.
    ExpectNear(g.axis_offset, Vector(0, 0, -55));
    ExpectNear(GetObjectGlobalMatrix(op) * -g.axis_offset, Vector(10, 0, 0));  // the lens point stays
    EXPECT_FALSE(g.held);
    EXPECT_TRUE(g.last_position_valid);
    ExpectNear(g.last_position, Vector(10, 0, -55));

    // Onto the anchor, holding the lens point.
    g.CaptureDragState(op, 2);
    ExpectNear(op->GetMg().off, Vector(10, 0, 300));
    ExpectNear(GetObjectGlobalMatrix(op) * -g.axis_offset, Vector(10, 0, 0));
    EXPECT_TRUE(g.held);
    ExpectNear(g.held_position, Vector(10, 0, 0));
    // The hold is also written to the object's own container, not just kept in the generator.
    EXPECT_EQ(bc.GetContainer(kAxisHoldContainer).GetInt32(kAxisHoldMode), 2);

    // Kind 0 goes back to the held position and lets it go.
    g.CaptureDragState(op, 0);
    ExpectNear(op->GetMg().off, Vector(10, 0, 0));
    EXPECT_FALSE(g.held);
    // Origin and lens point coincide again, so no offset may remain.
    EXPECT_EQ(g.axis_offset, Vector());
    ExpectNear(g.last_position, Vector(10, 0, 0));

    // The axis midpoint.
    g.CaptureDragState(op, 6);
    // Halfway between the lens point at z 0 and the anchor at z 300.
    ExpectNear(op->GetMg().off, Vector(10, 0, 150));
    EXPECT_TRUE(g.held);
    ExpectNear(g.held_position, Vector(10, 0, 0));
    g.CaptureDragState(nullptr, 1);  // nothing without an object
}

TEST_F(DistanceMovesTest, TheAnchoredMoveReleasesAHeldPositionFirst) {
    BaseObject* op = MakeAt(Vector(0, 0, 200));
    ProjectorGenerator& g = Generator(op);
    g.anchor = Vector(0, 0, 400);
    g.anchor_valid = true;
    g.held = true;
    g.held_position = Vector(0, 0, 0);  // lens point 400 from the anchor
    // Taken unreleased, origin 200 and this offset would put the lens point at 400, right on the
    // anchor, with no distance to slide along.
    g.axis_offset = Vector(0, 0, -200);
    ASSERT_TRUE(g.ApplyCalcBlockDistance(op, &Data(op), DistanceRequest(300.0)));
    EXPECT_FALSE(g.held);
    // The release returns the origin to z 0 and clears the offset. From there the distance is 400,
    // and reaching 300 takes a slide of 100 towards the anchor.
    ExpectNear(op->GetMg().off, Vector(0, 0, 100));
}

}  // namespace
}  // namespace cinema
