/*
 * Drives handle drags step by step and checks where the projector, its target and the gauge
 * preferences end up. Most tests work on the generator directly: CaptureDragState records the
 * start, a first MoveHandle sets the reference point, and a second one carries the offset under
 * test. The Ctrl test instead runs a whole drag through DragObjectHandle, and the last test asks
 * PickDragAxis about single points without any drag. State that a drag starts from, such as the
 * target, is set before the capture; an axis lock is put into drag_state after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "preferences.h"
#include "preferences_scope.h"
#include "projector/object/handles.h"
#include "projector/object/projector_generator.h"
#include "projector/object/viewport_drags.h"
#include "projector_handles_fixture.h"

namespace cinema {
namespace {

using testing::ProjectorHandlesTest;

// Compares component by component, so a failure shows which axis is off, and EXPECT rather than
// ASSERT lets the other two still report.
void ExpectNear(const Vector& a, const Vector& b, Float tolerance = 1e-6) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(ProjectorHandlesTest, ACtrlDragLeavesOneDeselectedUndoableCopyBehind) {
    BaseObject* op = Add();
    BaseObject* after = Add();
    after->Remove();
    // Puts this object right behind the projector, as a marker: a copy inserted after the
    // projector has to appear between the two.
    doc_->InsertObject(after, nullptr, op);
    // With the pad hidden, a press on the body cannot land on the pad instead.
    op->GetDataInstance()->SetBool(kShowShiftPad, false);
    GiveCache(op, Vector(0.0, 0.0, -200.0));
    doc_->SetActiveObject(op);
    const Vector c = view_->WS(Vector(0.0, 0.0, -200.0));
    const Int32 x = static_cast<Int32>(c.x) + 20, y = static_cast<Int32>(c.y);
    // Three moves form one drag. If a copy were made per move, more than one object would stand
    // between the projector and the marker.
    const HandleDragResult drag = DragObjectHandle(view_, op, x, y, QUALIFIER_CTRL,
                                                   {{x + 5, y, true}, {x + 12, y, true}, {x + 30, y, true}});
    ASSERT_EQ(drag.handle, kHandleProjector);
    EXPECT_TRUE(drag.moved);
    BaseObject* copy = op->GetNext();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, after);
    EXPECT_EQ(copy->GetNext(), after);  // exactly one copy, right after the projector
    EXPECT_EQ(copy->GetType(), op->GetType());
    EXPECT_FALSE(copy->GetBit(BIT_ACTIVE));
    EXPECT_TRUE(op->GetBit(BIT_ACTIVE));
    ExpectNear(copy->GetMg().off, Vector());  // the copy stays where the projector was
    EXPECT_GT(op->GetMg().off.x, 1.0);
    // A single undo has to take back both the copy and the move, so the two belong to one undo
    // step.
    EXPECT_TRUE(doc_->DoUndo());
    EXPECT_EQ(op->GetNext(), after);
    ExpectNear(op->GetMg().off, Vector());
}

TEST_F(ProjectorHandlesTest, ShiftCarriesTheTargetAlongABodyDrag) {
    for (const bool shift : {false, true}) {
        BaseObject* op = Add();
        ProjectorGenerator& g = Generator(op);
        g.anchor = Vector(0.0, 0.0, 300.0);
        g.anchor_valid = true;
        // The target is already set here, so the captured state includes it.
        g.CaptureDragState(op, kHandleProjector);
        const Int32 q = shift ? QUALIFIER_SHIFT : 0;
        const Vector s = view_->WS(Vector());
        g.MoveHandle(op, nullptr, Vector(s.x, s.y, 0.0), kHandleProjector, q, view_);
        g.MoveHandle(op, nullptr, Vector(s.x + 50.0, s.y, 0.0), kHandleProjector, q, view_);
        const Float moved = op->GetMg().off.x;
        // The projector stands at the origin, 1000 cm from the camera, so 50 pixels across are
        // worth 50 times the pixel size at that depth.
        EXPECT_NEAR(moved, 50.0 * view_->PixelWorldSize(1000.0), 1e-6);
        // Without Shift the target keeps its world position while the projector slides away; with
        // Shift it gains the same x offset and keeps its z of 300.
        ExpectNear(g.anchor, Vector(shift ? moved : 0.0, 0.0, 300.0));
        EXPECT_EQ(g.drag_state.carry_target, shift);
    }
}

TEST_F(ProjectorHandlesTest, AnAxisLockedDragFollowsTheAxisOnScreen) {
    BaseObject* op = Add();
    ProjectorGenerator& g = Generator(op);
    g.CaptureDragState(op, kHandleProjector);
    // The lock is set by hand after the capture, in place of a pick on screen.
    g.drag_state.axis_lock = true;
    g.drag_state.lock_axis = Vector(1.0, 0.0, 0.0);
    const Vector s = view_->WS(Vector());
    g.MoveHandle(op, nullptr, Vector(s.x, s.y, 0.0), kHandleProjector, 0, view_);
    // The world x axis runs level on screen, so of the step (40, -70) the 40 pixels along it count
    // and the 70 pixels upwards are dropped.
    g.MoveHandle(op, nullptr, Vector(s.x + 40.0, s.y - 70.0, 0.0), kHandleProjector, 0, view_);
    ExpectNear(op->GetMg().off, Vector(40.0 * view_->PixelWorldSize(1000.0), 0.0, 0.0));
}

TEST_F(ProjectorHandlesTest, ASingularParentLeavesAWorldDragStepWithoutEffect) {
    BaseObject* parent = BaseObject::Alloc(kNullObjectType);
    doc_->InsertObject(parent, nullptr);
    // The second axis has length zero, so the parent matrix has no inverse and a world position
    // cannot be turned back into one relative to the parent.
    parent->SetMl(Matrix(Vector(), Vector(1.0, 0.0, 0.0), Vector(0.0, 0.0, 0.0), Vector(0.0, 0.0, 1.0)));
    BaseObject* op = Add();
    op->Remove();
    op->InsertUnder(parent);
    ProjectorGenerator& g = Generator(op);
    g.CaptureDragState(op, kHandleProjector);
    const Vector before = op->GetRelPos();
    g.MoveHandle(op, nullptr, Vector(400.0, 300.0, 0.0), kHandleProjector, 0, view_);
    g.MoveHandle(op, nullptr, Vector(450.0, 300.0, 0.0), kHandleProjector, 0, view_);
    // Compared exactly, not within a tolerance: the step must leave the stored position untouched,
    // and no NaN may reach the world matrix.
    EXPECT_EQ(op->GetRelPos(), before);
    EXPECT_FALSE(std::isnan(op->GetMg().off.x));
}

TEST_F(ProjectorHandlesTest, TheAxisCentreMovesProjectorHeldPositionAndTargetTogether) {
    BaseObject* op = Add();
    ProjectorGenerator& g = Generator(op);
    g.anchor = Vector(0.0, 0.0, 300.0);
    g.anchor_valid = true;
    g.CaptureDragState(op, kHandleAxisCentre);
    ASSERT_TRUE(g.held);
    // Copies taken before the moves; the three checks below compare against one common offset, m.
    const Vector origin = op->GetMg().off, held = g.held_position, anchor = g.anchor;
    const Vector s = view_->WS(origin);
    g.MoveHandle(op, nullptr, Vector(s.x, s.y, 0.0), kHandleAxisCentre, 0, view_);
    g.MoveHandle(op, nullptr, Vector(s.x, s.y + 20.0, 0.0), kHandleAxisCentre, 0, view_);
    const Vector m = op->GetMg().off - origin;
    // Screen y grows downwards, so 20 pixels down is a negative world y. The check also rules out
    // a drag that moved nothing, for which the two comparisons after it would hold trivially.
    EXPECT_LT(m.y, -1.0);
    ExpectNear(g.held_position, held + m);
    ExpectNear(g.anchor, anchor + m);
}

TEST_F(ProjectorHandlesTest, TheTargetMovesInTheOwnCameraPlaneByDistanceTimesApertureOverFocal) {
    BaseObject* op = Add();
    ProjectorGenerator& g = Generator(op);
    // The camera sits at the origin looking along +Z, so a body at z = -10000 lies far behind it
    // and stays out of the picture.
    BaseObject* camera = GiveCache(op, Vector(0.0, 0.0, -10000.0));
    camera->GetDataInstance()->SetFloat(kCameraFocus, 54.0);
    view_->SetSceneCamera(camera);
    view_->SetFrame(0, 0, 800, 600);
    g.anchor = Vector(0.0, 0.0, 300.0);
    g.anchor_valid = true;
    g.CaptureDragState(op, kHandleTarget);
    ASSERT_TRUE(g.held);
    const Vector right = camera->GetMg().v1.GetNormalized();  // when the drag starts
    g.MoveHandle(op, nullptr, Vector(400.0, 300.0, 0.0), kHandleTarget, 0, view_);
    g.MoveHandle(op, nullptr, Vector(401.0, 300.0, 0.0), kHandleTarget, 0, view_);
    EXPECT_TRUE(g.drag_state.camera_plane);
    // 300 cm x 36 / 54 / 800 pixels per pixel, along the camera's x axis.
    ExpectNear(g.anchor, Vector(0.0, 0.0, 300.0) + right * (300.0 * 36.0 / 54.0 / 800.0), 1e-9);
}

TEST_F(ProjectorHandlesTest, GaugeResizeClampsThicknessAndLength) {
    const testing::PreferencesScope prefs({{kPrefGaugeBarThickness, 4.0}, {kPrefGaugeLengthFraction, 0.5}});
    const struct {
        Float dx;
        Float dy;
        Float length;
        // All cases start at length 0.5 and thickness 4. A dy of 8 over two bars gives 4 + 8 / 2 =
        // 8, and a dx of 160 gives 0.5 + 160 / 800 = 0.7; a dx of 4000 would give 5.5 and is held
        // at 1.
        Float thickness;
    } cases[] = {
        {0.0, 8.0, 0.5, 8.0},      // 2 bars: one pixel of thickness per 2 pixels across
        {0.0, 100.0, 0.5, 24.0},   // at most 24
        {0.0, -100.0, 0.5, 2.0},   // at least 2
        {160.0, 0.0, 0.7, 4.0},    // 160 of an 800-pixel view
        {4000.0, 0.0, 1.0, 4.0},   // at most 1
        {-4000.0, 0.0, 0.1, 4.0},  // at least 0.1
    };
    for (const auto& c : cases) {
        // The drag writes the preferences, so the start size is set again for each case; otherwise
        // a case would begin at the size the previous one left.
        ProjectorPreferences::SetGaugeSize(0.5, 4.0);
        BaseObject* op = Add();
        ProjectorGenerator& g = Generator(op);
        g.tr_gauge.valid = true;
        g.tr_gauge.horizontal = true;
        // The number of slots divides the vertical movement, so it has to be set before the drag;
        // the slots' contents are left at their defaults.
        g.tr_gauge.slots.resize(2);
        g.CaptureDragState(op, kHandleGaugeResize);
        g.BeginGaugeDrag(view_, 300, 300);
        g.MoveHandle(op, nullptr, Vector(300.0, 300.0, 0.0), kHandleGaugeResize, 0, view_);
        g.MoveHandle(op, nullptr, Vector(300.0 + c.dx, 300.0 + c.dy, 0.0), kHandleGaugeResize, 0, view_);
        EXPECT_NEAR(ProjectorPreferences::GaugeLengthFraction(), c.length, 1e-9) << c.dx << " " << c.dy;
        EXPECT_NEAR(ProjectorPreferences::GaugeBarThickness(), c.thickness, 1e-9) << c.dx << " " << c.dy;
        EXPECT_TRUE(g.prefs_edited_in_drag);
    }
}

TEST_F(ProjectorHandlesTest, TheDragAxisIsPickedAlongItsScreenArrow) {
    BaseObject* op = Add();
    Matrix m;  // turned 30 degrees about Z: its x axis runs up and to the right on screen
    const Float a = std::numbers::pi / 6.0;
    m.v1 = Vector(std::cos(a), std::sin(a), 0.0);
    m.v2 = Vector(-std::sin(a), std::cos(a), 0.0);
    op->SetMg(m);
    const Vector s = view_->WS(Vector());
    const Vector u(std::cos(a), -std::sin(a), 0.0);  // screen y grows downwards
    // Perpendicular to u on screen, for stepping sideways off the arrow.
    const Vector beside(std::sin(a), std::cos(a), 0.0);
    Vector axis;
    // Five pixels beside the arrow still counts as a hit. The points at 160 and 20 pixels lie
    // exactly on its line and miss, so the pickable stretch has both a near and a far end.
    const Vector at100 = s + u * 100.0 + beside * 5.0;
    ASSERT_TRUE(PickDragAxis(op, view_, at100.x, at100.y, axis));
    ExpectNear(axis, m.v1, 1e-9);
    const Vector at160 = s + u * 160.0;
    EXPECT_FALSE(PickDragAxis(op, view_, at160.x, at160.y, axis));
    const Vector at20 = s + u * 20.0;
    EXPECT_FALSE(PickDragAxis(op, view_, at20.x, at20.y, axis));
    // Along the world x axis (a later candidate than the object's axes).
    ASSERT_TRUE(PickDragAxis(op, view_, s.x + 60.0, s.y + 2.0, axis));
    ExpectNear(axis, Vector(1.0, 0.0, 0.0), 1e-12);
    // The point lies on the world x axis, so the refusal comes from the null object and not from
    // the position.
    EXPECT_FALSE(PickDragAxis(nullptr, view_, s.x + 60.0, s.y, axis));
}

}  // namespace
}  // namespace cinema
