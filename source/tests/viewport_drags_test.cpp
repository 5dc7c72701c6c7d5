/*
 * Plays scripted pointer paths through the viewport's drag, hit-test and pick functions and checks
 * what they leave in the projector's container, selection, position and undo history. A test
 * queues its steps with ScriptDrag before it calls the drag function, because that one call runs
 * the whole drag and returns its outcome. Lens shift drags also depend on state kept in the
 * projector's generator: the shift zone's points have to be in place before the click can land on
 * a pad. Panel drags work on a placement that the test owns and hands over as a getter and a
 * setter.
 */
#include "projector/object/viewport_drags.h"

#include <gtest/gtest.h>

#include <cmath>

#include "projector/object/projector_generator.h"
#include "projector/object/shift_pad.h"
#include "projector_handles_fixture.h"

namespace cinema {
namespace {

using testing::ProjectorHandlesTest;

class ViewportDragsTest : public ProjectorHandlesTest {
protected:
    // A projector showing its pad, with a square shift zone; the click at the pad's centre.
    BaseObject* AddWithPad(BaseContainer& click) {
        BaseObject* op = Add();
        // AddWithPad does not select the projector, so the pad has to be shown for unselected ones
        // too.
        op->GetDataInstance()->SetBool(kShowUnselected, true);
        ProjectorGenerator& g = Generator(op);
        // The zone comes before the layout: with its points cleared, as in
        // StepsOffThePadAreSkipped, the same click no longer starts a drag.
        g.RefreshCustomShiftZone(*op->GetDataInstance());
        const ShiftPadLayout pad = g.LayoutShiftPad(op, view_);
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(pad.valid);
        click = MakeMouseEvent(static_cast<Int32>(pad.origin_x), static_cast<Int32>(pad.origin_y));
        return op;
    }
    static Float ShiftV(BaseObject* op) { return op->GetDataInstance()->GetFloat(kProjectorShiftV); }
};

TEST_F(ViewportDragsTest, ALensShiftClickWithoutMovementChangesNothing) {
    BaseContainer click;
    BaseObject* op = AddWithPad(click);
    const BaseContainer before = *op->GetDataInstance();
    // Starts as true so that the check below proves the drag wrote false itself.
    bool moved = true;
    // The single step repeats the click's own position with the button held, so the drag runs but
    // covers no distance. It still returns true: the result tells that a pad was hit, while moved
    // tells whether the shift changed.
    view_->GetEditorWindow()->ScriptDrag({{click.GetInt32(BFM_INPUT_X), click.GetInt32(BFM_INPUT_Y), true}});
    EXPECT_TRUE(DragLensShift(doc_, view_, view_->GetEditorWindow(), click, op, &moved));
    EXPECT_FALSE(moved);
    EXPECT_EQ(*op->GetDataInstance(), before);
    EXPECT_TRUE(Generator(op).lens_shift_drag_active);  // stays until the next capture
    Generator(op).CaptureDragState(op, kHandleLensShift);
    EXPECT_FALSE(Generator(op).lens_shift_drag_active);
}

TEST_F(ViewportDragsTest, ALensShiftDragMovesTheShiftAndEscapeRestoresIt) {
    for (const bool escape : {false, true}) {
        BaseContainer click;
        BaseObject* op = AddWithPad(click);
        const Int32 x = click.GetInt32(BFM_INPUT_X), y = click.GetInt32(BFM_INPUT_Y);
        bool moved = false;
        // Screen y grows downwards, so these steps go up by 4 and then 8 pixels, which raises the
        // vertical shift. With escape set the drag still returns true but reports no movement.
        view_->GetEditorWindow()->ScriptDrag({{x, y - 4, true}, {x, y - 8, true}}, escape);
        EXPECT_TRUE(DragLensShift(doc_, view_, view_->GetEditorWindow(), click, op, &moved));
        EXPECT_EQ(moved, !escape);
        if (escape) {
            EXPECT_EQ(ShiftV(op), 0.0);
        } else {
            EXPECT_GT(ShiftV(op), 0.0);
            // One undo takes back both steps, so the whole drag has to be a single undo entry.
            EXPECT_TRUE(doc_->DoUndo());
            EXPECT_EQ(ShiftV(op), 0.0);
        }
    }
    // Not on a pad: no drag.
    BaseObject* bare = Add();
    bool moved = true;
    EXPECT_FALSE(DragLensShift(doc_, view_, view_->GetEditorWindow(), MakeMouseEvent(10, 10), bare, &moved));
    EXPECT_FALSE(moved);
    // A null document is refused, and the moved pointer may be null as well.
    EXPECT_FALSE(
        DragLensShift(nullptr, view_, view_->GetEditorWindow(), MakeMouseEvent(10, 10), bare, nullptr));
}

TEST_F(ViewportDragsTest, StepsOffThePadAreSkipped) {
    BaseContainer click;
    BaseObject* op = AddWithPad(click);
    const Int32 x = click.GetInt32(BFM_INPUT_X), y = click.GetInt32(BFM_INPUT_Y);
    ProjectorGenerator& g = Generator(op);
    // The first step moves the shift; the zone is gone before the second, which is skipped.
    std::vector<PointerStep> path = {{x, y - 6, true}};
    view_->GetEditorWindow()->ScriptDrag(path);
    bool moved = false;
    ASSERT_TRUE(DragLensShift(doc_, view_, view_->GetEditorWindow(), click, op, &moved));
    const Float after_first = ShiftV(op);
    ASSERT_GT(after_first, 0.0);
    // Emptying the zone between the two drags makes the second call refuse the click and leave the
    // shift where the first drag put it.
    g.shift_zone_points.clear();
    view_->GetEditorWindow()->ScriptDrag({{x, y - 20, true}});
    EXPECT_FALSE(DragLensShift(doc_, view_, view_->GetEditorWindow(), click, op, &moved));
    EXPECT_EQ(ShiftV(op), after_first);
}

// A step is full if it is the first, if the last full one took at most 100 ms, or once four times
// that duration has passed since its start. With a start of 0 and a duration of 101, 403 is too
// early and 404 is enough.
TEST(LensShiftThrottle, FullUpdatesFollowTheCostOfTheLastFullStep) {
    const struct {
        bool first;
        Float now;
        Float start;
        Float duration;
        bool full;
    } cases[] = {
        {true, 0.0, 0.0, 900.0, true},     // the first step
        {false, 10.0, 0.0, 100.0, true},   // a cheap last step
        {false, 10.0, 0.0, 101.0, false},  // slow: wait 404 ms
        {false, 403.0, 0.0, 101.0, false}, {false, 404.0, 0.0, 101.0, true},
        {false, 399.0, 0.0, 101.0, false},  // and at least 400 ms
        {false, 799.0, 0.0, 200.0, false},  // 4 x 200
        {false, 800.0, 0.0, 200.0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LensShiftStepIsFull(c.first, c.now, c.start, c.duration), c.full)
            << c.now << " " << c.duration;
    }
}

TEST_F(ViewportDragsTest, ACtrlClickWithoutMovementDeselectsUndoably) {
    BaseObject* op = Add();
    doc_->SetActiveObject(op);
    // An empty path stands for a click released without a step; the last argument of the call is
    // the Ctrl state.
    view_->GetEditorWindow()->ScriptDrag({});
    EXPECT_TRUE(
        DragProjectorHandle(doc_, view_, view_->GetEditorWindow(), MakeMouseEvent(400, 300), op, true));
    EXPECT_FALSE(op->GetBit(BIT_ACTIVE));
    EXPECT_TRUE(doc_->DoUndo());
    EXPECT_TRUE(op->GetBit(BIT_ACTIVE));
    // A drag that moves keeps the selection and moves the projector.
    const Vector s = view_->WS(Vector());
    const Int32 x = static_cast<Int32>(s.x), y = static_cast<Int32>(s.y);
    view_->GetEditorWindow()->ScriptDrag({{x + 10, y, true}, {x + 10, y, true}, {x + 30, y, true}});
    EXPECT_TRUE(DragProjectorHandle(doc_, view_, view_->GetEditorWindow(), MakeMouseEvent(x, y), op, false));
    EXPECT_TRUE(op->GetBit(BIT_ACTIVE));
    // Movement counts from x + 10, not from the click at x: (x + 30) - (x + 10) = 20 pixels,
    // converted to world units.
    EXPECT_NEAR(op->GetMg().off.x, 20.0 * view_->PixelWorldSize(1000.0), 1e-6);
    // Escape undoes the move.
    view_->GetEditorWindow()->ScriptDrag({{x + 50, y, true}}, true);
    // Taken after the first drag, so Escape has to return to the moved position and not to the
    // origin.
    const Vector before = op->GetMg().off;
    EXPECT_TRUE(DragProjectorHandle(doc_, view_, view_->GetEditorWindow(), MakeMouseEvent(x, y), op, false));
    EXPECT_NEAR(op->GetMg().off.x, before.x, 1e-9);
}

TEST_F(ViewportDragsTest, TheGripWinsOverItsCell) {
    BaseObject* op = Add();
    op->GetDataInstance()->SetBool(kShowUnselected, true);
    ProjectorGenerator& g = Generator(op);
    g.shift_zone_points.clear();
    const ShiftPadPlacement cell = g.PlaceShiftPad(op, view_);
    // The grip sits 0.65 of the cell's size right of and below the placement's point. The hit test
    // returns 2 for the grip, 1 for the cell and 0 for neither.
    const Float grip_x = cell.x + 0.65 * cell.size, grip_y = cell.y + 0.65 * cell.size;
    const Int32 gx = static_cast<Int32>(std::lround(grip_x)), gy = static_cast<Int32>(std::lround(grip_y));
    EXPECT_EQ(HitTestProjectorOverlay(doc_, view_, gx, gy), 2);
    // Within 6 pixels on both axes, inside the cell too.
    EXPECT_EQ(HitTestProjectorOverlay(doc_, view_, static_cast<Int32>(std::ceil(grip_x - 6.0)),
                                      static_cast<Int32>(std::ceil(grip_y - 6.0))),
              2);
    EXPECT_EQ(HitTestProjectorOverlay(doc_, view_, static_cast<Int32>(cell.x), static_cast<Int32>(cell.y)),
              1);
    EXPECT_EQ(HitTestProjectorOverlay(doc_, view_, gx + 200, gy + 200), 0);
    op->GetDataInstance()->SetBool(kShowShiftPad, false);
    EXPECT_EQ(HitTestProjectorOverlay(doc_, view_, gx, gy), 0);
}

TEST_F(ViewportDragsTest, PanelScaleStaysWithinAQuarterAndFour) {
    const struct {
        Int32 dx;
        Float scale;
    } cases[] = {{5000, 4.0}, {-5000, 0.25}, {0, 1.0}};
    for (const auto& c : cases) {
        // A fresh placement for each case, so that one case's scale does not carry into the next.
        OverlayPlacement placement;
        Int32 applied = 0;
        // The case without horizontal travel goes one pixel down instead, so that there is still a
        // movement to apply.
        view_->GetEditorWindow()->ScriptDrag({{100 + c.dx, 100 + (c.dx == 0 ? 1 : 0), true}});
        EXPECT_TRUE(DragViewportOverlay(
            view_, view_->GetEditorWindow(), MakeMouseEvent(100, 100), true, [&] { return placement; },
            [&](const OverlayPlacement& p) {
                placement = p;
                ++applied;
            },
            ProjectorOverlayFrameLayout));
        EXPECT_EQ(applied, 1);
        // One pixel down adds half a pixel divided by the frame's height: at a height of 200 the
        // scale would become 1.0025. The long drags end at the limits 4 and 0.25.
        EXPECT_NEAR(placement.scale,
                    c.dx == 0 ? 1.0 + 0.5 / ProjectorOverlayFrameLayout(view_, {}).height : c.scale, 1e-9);
    }
    // Move mode: Escape puts the start placement back.
    OverlayPlacement placement{0.5, 0.5, 1.0};
    view_->GetEditorWindow()->ScriptDrag({{150, 100, true}}, true);
    DragViewportOverlay(
        view_, view_->GetEditorWindow(), MakeMouseEvent(100, 100), false, [&] { return placement; },
        [&](const OverlayPlacement& p) { placement = p; }, ProjectorOverlayFrameLayout);
    // The drag reaches the placement through the two lambdas alone, so a step it has applied must
    // be put back through the setter.
    EXPECT_EQ(placement.x, 0.5);
}

TEST_F(ViewportDragsTest, PickingNeedsExactlyOneSelectedProjector) {
    BaseObject* a = Add();
    BaseObject* b = Add();
    const Vector s = view_->WS(Vector());
    // 100 pixels right of the projector's origin on screen, within picking reach; the later x + 60
    // makes it 160.
    const Int32 x = static_cast<Int32>(s.x) + 100, y = static_cast<Int32>(s.y);
    EXPECT_EQ(PickProjectorAt(doc_, view_, x, y), nullptr);
    doc_->SetActiveObject(a);
    EXPECT_EQ(PickProjectorAt(doc_, view_, x, y), a);
    EXPECT_EQ(PickProjectorAt(doc_, view_, x + 60, y), nullptr);  // beyond 150 pixels
    // Adding to the selection keeps the first projector selected, and with two selected the pick
    // returns null although the point is still in reach.
    doc_->SetActiveObject(b, SELECTION_ADD);
    EXPECT_EQ(PickProjectorAt(doc_, view_, x, y), nullptr);
}

TEST_F(ViewportDragsTest, TheShiftResetsAndTheHandleDragsArm) {
    BaseObject* op = Add();
    op->GetDataInstance()->SetFloat(kProjectorShiftH, 0.2);
    EXPECT_TRUE(ResetLensShift(op));
    EXPECT_EQ(op->GetDataInstance()->GetFloat(kProjectorShiftH), 0.0);
    EXPECT_FALSE(ResetLensShift(nullptr));
    CaptureHandle6DragState(op);
    EXPECT_EQ(Generator(op).hold_mode, kHandleAxisCentre);
    // A second capture replaces the hold mode the first one set, with no reset between them.
    CaptureHandle2DragState(op);
    EXPECT_EQ(Generator(op).hold_mode, kHandleTarget);
    EXPECT_TRUE(ApplyScreenWidthToProjector(op, 250.0));
    EXPECT_NEAR(op->GetDataInstance()->GetFloat(kProjectorScreenWidth), 250.0, 1e-6);
    EXPECT_FALSE(ApplyScreenWidthToProjector(nullptr, 250.0));
}

}  // namespace
}  // namespace cinema
