/*
 * Checks how a projector's generator treats the point its axis turns about, either stored as an
 * offset on the object or held at a fixed world point. The fixture gives each test one projector
 * placed by kTurned, and the tests set the generator's fields directly before calling it. Because
 * the quarter turn maps object z to world x and object x to world -z, mixed-up object and world
 * coordinates show in the results. The later tests cover the stored form of the hold and the child
 * placement kept through a drag.
 */
#include <gtest/gtest.h>

#include "projector/record/projector_params.h"
#include "projector_object_fixture.h"

namespace cinema {
namespace {

using testing::ProjectorObjectTest;

// Compares by the length of the difference, so the tolerance bounds the distance between the
// points and not each component.
void ExpectNear(const Vector& a, const Vector& b, Float tolerance = 1e-9) {
    EXPECT_NEAR((a - b).GetLength(), 0.0, tolerance)
        << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
}

// A quarter turn about Y at (100, 200, 300).
const Matrix kTurned(Vector(100, 200, 300), Vector(0, 0, -1), Vector(0, 1, 0), Vector(1, 0, 0));

class AxisHoldTest : public ProjectorObjectTest {
protected:
    void SetUp() override {
        ProjectorObjectTest::SetUp();
        op_ = NewProjector();
        op_->SetMl(kTurned);
    }
    void TearDown() override {
        // The projector is freed before the base fixture is torn down, the reverse of SetUp.
        BaseObject::Free(op_);
        ProjectorObjectTest::TearDown();
    }
    ProjectorGenerator& G() { return Generator(op_); }
    BaseObject* op_ = nullptr;
};

TEST_F(AxisHoldTest, ReleasingLandsOnTheHeldPosition) {
    G().held_position = Vector(-12.5, 7.25, 1e-3);
    G().held = true;
    G().hold_flag = true;
    G().axis_offset = Vector(0, 20, -55);
    G().ReleaseHeldPosition(op_);
    EXPECT_EQ(op_->GetRelPos(), Vector(-12.5, 7.25, 1e-3));  // exactly, without a parent
    EXPECT_FALSE(G().held);
    EXPECT_FALSE(G().hold_flag);
    // Releasing clears the offset too: the object's origin now lies on the held point, so an old
    // offset would shift the axis a second time.
    EXPECT_EQ(G().axis_offset, Vector());
    // Not held: nothing moves.
    op_->SetRelPos(Vector(1, 2, 3));
    G().ReleaseHeldPosition(op_);
    EXPECT_EQ(op_->GetRelPos(), Vector(1, 2, 3));
    // Below a parent the held world point is brought into the parent's frame.
    BaseObject parent(kNullObjectType);
    parent.SetMl(kTurned);
    op_->InsertUnder(&parent);
    // Relative to the parent's origin this is (-50, -220, -290), so the projector's own position
    // has to become (290, -220, -50).
    G().held_position = Vector(50, -20, 10);
    G().held = true;
    G().ReleaseHeldPosition(op_);
    ExpectNear(op_->GetMg().off, Vector(50, -20, 10));
    // The parent lives on the stack and goes away before TearDown frees op_, so the projector has
    // to leave it first.
    op_->Remove();
}

TEST_F(AxisHoldTest, TheAxisPointInObjectAndWorldCoordinates) {
    G().axis_offset = Vector(0, 20, -55);
    EXPECT_EQ(G().GetAxisPointLocal(op_), Vector(0, 20, -55));
    // The held point is world (140, 190, 295). The local axis point is the negated object-space
    // position, hence (-5, 10, -40) below; while held it takes the place of axis_offset.
    G().held_position = kTurned * Vector(5, -10, 40);
    G().held = true;
    ExpectNear(G().GetAxisPointLocal(op_), Vector(-5, 10, -40));
    // Without an object the held world point can't be brought into object space, so the stored
    // offset is the answer even while held.
    EXPECT_EQ(G().GetAxisPointLocal(nullptr), Vector(0, 20, -55));
    // The point the placement mode anchors at: on the axis, the distance in front of the axis point.
    ExpectNear(G().AxisPointAhead(op_, 400.0), kTurned * Vector(0, -20, 455));
}

TEST_F(AxisHoldTest, TheTargetDistanceNeedsAnAnchorAtLeastAMillimetreOff) {
    EXPECT_FALSE(G().TargetDistance(op_).has_value());
    // A zero offset puts the axis point on the object's origin, so the distance equals the 300
    // added to the anchor.
    G().axis_offset = Vector(0, 0, 0);
    G().anchor = kTurned.off + Vector(0, 0, 300);
    G().anchor_valid = true;
    ASSERT_TRUE(G().TargetDistance(op_).has_value());
    EXPECT_DOUBLE_EQ(*G().TargetDistance(op_), 300.0);
    // While held, the distance runs from the held position, so moving that point alone crosses the
    // threshold: 0.0009 gives no distance, 0.001 gives one.
    G().held_position = G().anchor + Vector(0, 0.0009, 0);
    G().held = true;
    EXPECT_FALSE(G().TargetDistance(op_).has_value());
    G().held_position = G().anchor + Vector(0, 0.001, 0);
    EXPECT_TRUE(G().TargetDistance(op_).has_value());
    EXPECT_FALSE(G().TargetDistance(nullptr).has_value());
}

// The side is world up crossed with the direction to the anchor, expressed in object axes. Height
// drops out, so the 50 in the first case changes nothing. The anchor is used here without
// anchor_valid being set.
TEST_F(AxisHoldTest, TheTargetSideIsHorizontalAndAcrossTheLineToTheAnchor) {
    // Pivot at (100, 200, 300); anchor 300 cm along world +z: the side is world +x, which is the object's
    // +z for the quarter turn.
    G().axis_offset = Vector();
    G().anchor = kTurned.off + Vector(0, 50, 300);
    ExpectNear(G().TargetSideDirection(op_), Vector(0, 0, 1));
    // Anchor along world +x: the side is world -z, the object's +x.
    G().anchor = kTurned.off + Vector(200, 0, 0);
    ExpectNear(G().TargetSideDirection(op_), Vector(1, 0, 0));
    // Straight above the pivot: world +x again.
    G().anchor = kTurned.off + Vector(0, 500, 0);
    // Directly above, the cross product vanishes and gives no direction, so a fixed world side has
    // to stand in.
    ExpectNear(G().TargetSideDirection(op_), Vector(0, 0, 1));
    EXPECT_EQ(G().TargetSideDirection(nullptr), Vector(1, 0, 0));
}

TEST_F(AxisHoldTest, TheMidpointBetweenTheAxisPointAndTheAnchor) {
    BaseContainer& bc = *op_->GetDataInstance();
    Vector midpoint, axis;
    EXPECT_FALSE(G().AxisHoldMidpoint(op_, &bc, midpoint, axis));  // no anchor
    G().anchor = kTurned.off + Vector(400, 0, 0);
    G().anchor_valid = true;
    ASSERT_TRUE(G().AxisHoldMidpoint(op_, &bc, midpoint, axis));
    ExpectNear(axis, kTurned.off);
    ExpectNear(midpoint, kTurned.off + Vector(200, 0, 0));
    bc.SetBool(kProjectorFreeFromTarget, true);
    EXPECT_FALSE(G().AxisHoldMidpoint(op_, &bc, midpoint, axis));
    bc.SetBool(kProjectorFreeFromTarget, false);
    // 0.0009 squared is 8.1e-7, too close for a usable midpoint.
    G().anchor = kTurned.off + Vector(0.0009, 0, 0);  // squared distance below 1e-6
    EXPECT_FALSE(G().AxisHoldMidpoint(op_, &bc, midpoint, axis));
    EXPECT_FALSE(G().AxisHoldMidpoint(op_, nullptr, midpoint, axis));
    EXPECT_FALSE(G().AxisHoldMidpoint(nullptr, &bc, midpoint, axis));
}

// Each store updates the sub-container already in the object's data: the position is rewritten,
// the held entry follows the held flag, and the anchor is written when valid but not removed when
// it turns invalid.
TEST_F(AxisHoldTest, TheAxisHoldSubContainer) {
    BaseContainer& bc = *op_->GetDataInstance();
    G().hold_mode = 2;
    G().StoreAxisHold(op_, &bc);
    BaseContainer hold = bc.GetContainer(kAxisHoldContainer);
    // Without a hold, the stored position is the axis point in world space, here the object's
    // origin.
    EXPECT_EQ(hold.GetVector(kAxisHoldPosition), kTurned.off);
    EXPECT_FALSE(hold.Contains(kAxisHoldAnchor));
    EXPECT_EQ(hold.GetInt32(kAxisHoldMode), 2);
    EXPECT_FALSE(hold.Contains(kAxisHoldHeld));

    G().anchor = Vector(1, 2, 3);
    G().anchor_valid = true;
    G().held_position = Vector(4, 5, 6);
    G().held = true;
    G().hold_mode = 6;
    G().StoreAxisHold(op_, &bc);
    hold = bc.GetContainer(kAxisHoldContainer);
    EXPECT_EQ(hold.GetVector(kAxisHoldPosition), Vector(4, 5, 6));
    EXPECT_EQ(hold.GetVector(kAxisHoldAnchor), Vector(1, 2, 3));
    EXPECT_EQ(hold.GetInt32(kAxisHoldMode), 6);
    EXPECT_EQ(hold.GetVector(kAxisHoldHeld), Vector(4, 5, 6));

    // Released: the held entry goes, the anchor stays as it was written.
    G().held = false;
    G().anchor_valid = false;
    G().StoreAxisHold(op_, &bc);
    hold = bc.GetContainer(kAxisHoldContainer);
    EXPECT_FALSE(hold.Contains(kAxisHoldHeld));
    EXPECT_EQ(hold.GetVector(kAxisHoldAnchor), Vector(1, 2, 3));
    EXPECT_EQ(hold.GetVector(kAxisHoldPosition), kTurned.off);
    G().StoreAxisHold(op_, nullptr);  // nothing to write into
}

TEST_F(AxisHoldTest, ADragKeepsTheGeneratedObjectsAndMapCamerasInPlace) {
    BaseObject* root = BaseObject::Alloc(kNullObjectType);
    root->SetMl(Matrix(Vector(0, -20, 55), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
    // The root is attached as the cache and not inserted as a child, so its world matrix is
    // computed below as the projector's matrix times its own.
    op_->SetCache(root);
    BaseObject* map_camera = BaseObject::Alloc(kCameraObjectType);
    // This id is what marks the camera as one to keep in place; the user child goes without it.
    map_camera->GetDataInstance()->SetInt32(kProjectorObjectId, 1);
    map_camera->InsertUnder(op_);
    BaseObject* user_child = BaseObject::Alloc(kNullObjectType);
    user_child->InsertUnderLast(op_);
    const Matrix user_local = user_child->GetMl();

    // A move below 1e-12 squared leaves everything.
    const DragPlacement still{op_, op_->GetMg()};
    // 5e-7 squared is 2.5e-13, under the limit, so the children keep their local matrices and
    // simply ride along.
    op_->SetRelPos(kTurned.off + Vector(5e-7, 0, 0));
    ProjectorGenerator::RestoreChildPlacement(still);
    EXPECT_EQ(root->GetMl().off, Vector(0, -20, 55));
    EXPECT_EQ(map_camera->GetMl(), Matrix());

    const Matrix root_world = op_->GetMg() * root->GetMl();
    const Matrix camera_world = map_camera->GetMg();
    const DragPlacement capture{op_, op_->GetMg()};
    // Moves the projector and also undoes its quarter turn, so the restore has to correct rotation
    // as well as position. The root's world point (155, 180, 300) becomes local (195, -30, 20),
    // and the camera's local offset becomes (140, -10, 20).
    op_->SetMl(Matrix(Vector(-40, 210, 280), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
    ProjectorGenerator::RestoreChildPlacement(capture);
    const Matrix root_now = op_->GetMg() * root->GetMl();
    const Matrix camera_now = map_camera->GetMg();
    for (const auto& [now, before] : {std::pair{root_now, root_world}, std::pair{camera_now, camera_world}}) {
        ExpectNear(now.off, before.off);
        ExpectNear(now.v1, before.v1);
        ExpectNear(now.v3, before.v3);
    }
    EXPECT_EQ(user_child->GetMl(), user_local);  // not a map camera: it moves with the projector
    // An empty capture has to be accepted without effect.
    ProjectorGenerator::RestoreChildPlacement(DragPlacement{});
}

}  // namespace
}  // namespace cinema
