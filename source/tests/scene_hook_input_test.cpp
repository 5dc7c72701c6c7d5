// The scene hook's mouse events and cursor queries: the legend and overlay drags, the lens-shift drag and
// its double-click reset, the Move tool's handle drag, and the cursors.
#include "projector/illumination/scene_hook_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "host/input_events.h"
#include "host/jobs.h"
#include "host/plugins.h"
#include "host/tools.h"
#include "host/world.h"
#include "preferences.h"
#include "preferences_scope.h"
#include "projector/illumination/luma_overlay.h"
#include "projector/illumination/scene_hook.h"
#include "projector/object/projector_generator.h"
#include "projector/object/shift_pad.h"
#include "projector_handles_fixture.h"
#include "registration.h"

namespace cinema {
namespace {

struct Point {
    Int32 x = 0;
    Int32 y = 0;
};

// Runs one press by two routes. Press sends it through the host to the registered hook, which uses
// its own click memory, read back with Hook().ClickMemory(). PressWithLegend calls the hook's
// input function directly with legend_ and memory_ from this fixture. Clicks sent by one route are
// therefore not remembered by the other, so a double-click test has to stay on one route.
class SceneHookInputTest : public testing::ProjectorHandlesTest {
protected:
    void SetUp() override {
        ProjectorHandlesTest::SetUp();
        // The real hook in place of the fixture's bare registration, in a document made after it.
        BaseDocument::Free(doc_);
        // The registry is emptied before the three registrations, and NewDocument comes last so
        // that the new document carries the hook. Hook() dereferences its lookup unchecked and
        // relies on this order.
        PluginRegistry::Instance().Clear();
        ASSERT_TRUE(RegisterGadgets());
        ASSERT_TRUE(RegisterProjectorGenerator());
        ASSERT_TRUE(RegisterProjectorSceneHook());
        NewDocument();
        prefs_ = std::make_unique<testing::PreferencesScope>(
            std::initializer_list<std::pair<Int32, Float>>{{1062, 1.0}, {1072, 1.0}});
        // Marks the legend as drawn without a draw pass, since its hit test finds nothing while
        // this is false. Tests that want no legend clear it again.
        legend_.legend_shown = true;
    }
    void TearDown() override {
        // Ends the preferences scope before the base fixture tears down, the reverse of the order
        // in SetUp.
        prefs_.reset();
        ProjectorHandlesTest::TearDown();
    }

    EditorWindow* Window() { return view_->GetEditorWindow(); }
    ProjectorSceneHook& Hook() {
        return *doc_->FindSceneHook(kProjectorSceneHookId)->GetNodeData<ProjectorSceneHook>();
    }

    // A projector showing its lens-shift pad.
    BaseObject* AddWithPad() {
        // Sets the show-unselected flag because the projector is not made active here, then
        // refreshes the shift zone by hand from the same settings container. Both must happen
        // before a layout is asked for, or PadCentre has no valid pad to measure.
        BaseObject* op = Add();
        op->GetDataInstance()->SetBool(kShowUnselected, true);
        Generator(op).RefreshCustomShiftZone(*op->GetDataInstance());
        return op;
    }
    // The pad's centre, where its lens-shift handle lies.
    Point PadCentre(BaseObject* op) {
        const ShiftPadLayout pad = Generator(op).LayoutShiftPad(op, view_);
        // An EXPECT, because a fatal ASSERT returns without a value and cannot be used in a method
        // that returns a Point. After a failure the test goes on with whatever origin the layout
        // holds.
        EXPECT_TRUE(pad.valid);
        return {static_cast<Int32>(pad.origin_x), static_cast<Int32>(pad.origin_y)};
    }
    static Float ShiftH(BaseObject* op) { return op->GetDataInstance()->GetFloat(kProjectorShiftH); }
    static Float ShiftV(BaseObject* op) { return op->GetDataInstance()->GetFloat(kProjectorShiftV); }
    static void SetShift(BaseObject* op, Float h, Float v) {
        op->GetDataInstance()->SetFloat(kProjectorShiftH, h);
        op->GetDataInstance()->SetFloat(kProjectorShiftV, v);
    }

    // A left press at the point through the host (hooks first, then the active tool), with a scripted drag.
    bool Press(Point at, Int32 qualifier = 0, const std::vector<PointerStep>& drag = {}) {
        // The drag is scripted before the press is sent, because the press handler runs the whole
        // drag inside the call below. With the default empty list the press is a click without
        // motion.
        Window()->ScriptDrag(drag);
        return SendViewMouseInput(doc_, view_, MakeMouseEvent(at.x, at.y, false, qualifier));
    }
    // The same through the hook's input with the test's legend.
    bool PressWithLegend(Point at, Int32 qualifier, const std::vector<PointerStep>& drag) {
        Window()->ScriptDrag(drag);
        return HandleSceneHookMouseInput(doc_, view_, Window(), MakeMouseEvent(at.x, at.y, false, qualifier),
                                         &legend_, memory_);
    }
    std::optional<Int32> CursorWithLegend(Point at) {
        // Returns nullopt when the hook leaves the cursor alone, which differs from a cursor id it
        // has set. Ctrl is not an argument here: the query reads the keyboard state that tests set
        // with SetInputQualifiers.
        BaseContainer result;
        if (!HandleSceneHookCursorInfo(doc_, view_, at.x, at.y, &legend_, result)) return std::nullopt;
        return result.GetInt32(RESULT_CURSOR);
    }
    // A point inside the legend near its top-left corner (body) and one on its scale grip.
    Point LegendBody() {
        // The frame is laid out afresh from the stored placement on each call, so the point
        // follows the legend after a drag or a reset. A point taken earlier goes stale once the
        // placement changes.
        const OverlayFrame f = LumaLegendFrameLayout(view_, ProjectorPreferences::LumaLegendPlacement());
        return {static_cast<Int32>(f.x + 5), static_cast<Int32>(f.y + 5)};
    }
    Point LegendGrip() {
        const OverlayFrame f = LumaLegendFrameLayout(view_, ProjectorPreferences::LumaLegendPlacement());
        // Three pixels in from the bottom-right corner: a frame at x 10 that is 200 wide gives x
        // 207.
        return {static_cast<Int32>(f.x + f.width - 3), static_cast<Int32>(f.y + f.height - 3)};
    }
    // Compares the doubles exactly. That suits its use here, telling whether a stored placement
    // was left untouched, but not a comparison with a computed placement.
    static bool SamePlacement(const OverlayPlacement& a, const OverlayPlacement& b) {
        return a.x == b.x && a.y == b.y && a.scale == b.scale;
    }

    LumaMapOverlay legend_;
    LensShiftClickMemory memory_;
    std::unique_ptr<testing::PreferencesScope> prefs_;
};

TEST(SceneMouseEvent, FieldsKeepTheirDefaultsAndPositionsTruncateTowardZero) {
    const SceneMouseEvent empty = ReadSceneMouseEvent(BaseContainer(BFM_INPUT));
    EXPECT_EQ(empty.channel, 0);
    // A missing value reads as 1, the opposite of the 0 that a release carries. LeftPressed can
    // therefore not rest on the value alone, and it is false below for this empty event.
    EXPECT_EQ(empty.value, 1);
    EXPECT_EQ(empty.qualifier, 0);
    EXPECT_EQ(empty.x, 0);
    EXPECT_EQ(empty.y, 0);
    EXPECT_FALSE(empty.double_click);
    EXPECT_FALSE(empty.LeftPressed());

    // -3.7 gives -3 and not -4, so the cut goes toward zero and does not floor. 1e12 lies far
    // beyond the Int32 maximum of 2147483647 and is clamped. In C++ a plain cast of such a value
    // or of NaN is undefined, so the reader has to treat both before it converts.
    const struct {
        Float value;
        Int32 truncated;
    } cases[] = {{12.9, 12},
                 {-3.7, -3},
                 {1e12, std::numeric_limits<Int32>::max()},
                 {-1e12, std::numeric_limits<Int32>::min()},
                 {std::numeric_limits<Float>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        BaseContainer msg(BFM_INPUT);
        msg.SetFloat(BFM_INPUT_X, c.value);
        msg.SetFloat(BFM_INPUT_Y, c.value);
        const SceneMouseEvent event = ReadSceneMouseEvent(msg);
        EXPECT_EQ(event.x, c.truncated) << c.value;
        EXPECT_EQ(event.y, c.truncated) << c.value;
    }
}

TEST(SceneMouseEvent, DoubleClickWindowIsBelow400MsAcrossTheClockWrap) {
    // The times are signed 32-bit milliseconds held in doubles. 2147483600 + 100 passes the
    // maximum and, less 2^32, becomes -2147483596. A plain subtraction gives about -4.29e9 for
    // both wrapped rows, which is below 400, so the 800 ms row would wrongly count as a
    // double-click. The difference has to be taken modulo 2^32.
    const struct {
        double last, now;
        bool within;
    } cases[] = {
        {1000.0, 1399.0, true},
        {1000.0, 1400.0, false},
        {1000.0, 1000.0, true},
        {2147483600.0, -2147483596.0, true},   // 100 ms after the 32-bit clock wrapped
        {2147483600.0, -2147482896.0, false},  // 800 ms after
    };
    for (const auto& c : cases) EXPECT_EQ(WithinLensShiftDoubleClick(c.last, c.now), c.within) << c.now;
}

TEST_F(SceneHookInputTest, CtrlDragOnTheLegendScalesFromItsGripAndMovesFromItsBody) {
    const struct {
        const char* where;
        bool grip;
        Int32 cursor;
    } cases[] = {{"grip", true, MOUSE_ARROW_HV}, {"body", false, MOUSE_MOVE}};
    for (const auto& c : cases) {
        // The previous case's drag stored a new placement, so each case starts again from x 0, y 1
        // and scale 1, the values the checks below compare with. The press point is computed after
        // this, as it depends on the stored placement.
        ASSERT_TRUE(ProjectorPreferences::SetLumaLegendPlacement({0.0, 1.0, 1.0}));
        const Point at = c.grip ? LegendGrip() : LegendBody();
        SetInputQualifiers(QUALIFIER_CTRL);
        EXPECT_EQ(CursorWithLegend(at), std::optional<Int32>(c.cursor)) << c.where;
        // The keyboard state is cleared before the press, which still works because it carries
        // Ctrl in its own event. The cursor query has no event and depends on that state.
        SetInputQualifiers(0);

        const OverlayPlacement overlay = ProjectorPreferences::OverlayPlacement();
        // The drag goes 40 pixels right and 30 up. From the grip it enlarges the legend. From the
        // body it raises x above 0 and lowers y below 1, so a placement y of 1 is the lower end
        // and moving up reduces it.
        EXPECT_TRUE(PressWithLegend(at, QUALIFIER_CTRL, {{at.x + 40, at.y - 30, true}})) << c.where;
        const OverlayPlacement moved = ProjectorPreferences::LumaLegendPlacement();
        if (c.grip) {
            EXPECT_GT(moved.scale, 1.0) << c.where;
        } else {
            EXPECT_EQ(moved.scale, 1.0) << c.where;
            EXPECT_GT(moved.x, 0.0) << c.where;
            EXPECT_LT(moved.y, 1.0) << c.where;
        }
        // The legend and the projectors' overlay store separate placements, and dragging one must
        // not write the other.
        EXPECT_TRUE(SamePlacement(ProjectorPreferences::OverlayPlacement(), overlay)) << c.where;
    }
    // Without Ctrl the legend neither takes the press nor sets a cursor.
    ASSERT_TRUE(ProjectorPreferences::SetLumaLegendPlacement({0.0, 1.0, 1.0}));
    const OverlayPlacement before = ProjectorPreferences::LumaLegendPlacement();
    EXPECT_FALSE(PressWithLegend(LegendBody(), 0, {{LegendBody().x + 40, LegendBody().y, true}}));
    EXPECT_TRUE(SamePlacement(ProjectorPreferences::LumaLegendPlacement(), before));
    // The keyboard state is still 0 from the last pass of the loop, so this query sees no Ctrl.
    EXPECT_EQ(CursorWithLegend(LegendBody()), std::nullopt);
    // Before the legend is drawn there is nothing to hit.
    legend_.legend_shown = false;
    // Ctrl is held again, so the refusals below come from the hidden legend and not from a missing
    // key.
    SetInputQualifiers(QUALIFIER_CTRL);
    EXPECT_EQ(CursorWithLegend(LegendBody()), std::nullopt);
    EXPECT_FALSE(PressWithLegend(LegendBody(), QUALIFIER_CTRL, {}));
}

TEST_F(SceneHookInputTest, TheLegendWinsOverTheProjectorOverlay) {
    AddWithPad();
    // A point where both lie (both sit at the bottom left by default).
    std::optional<Point> both;
    // Searches the view for a shared point, so the test does not depend on the view's size or the
    // overlays' exact frames. It steps two pixels at a time, and the check of both in each loop
    // condition ends the two loops at the first hit.
    Int32 l = 0, t = 0, r = 0, b = 0;
    view_->GetFrame(&l, &t, &r, &b);
    for (Int32 y = t; y <= b && !both; y += 2) {
        for (Int32 x = l; x <= r && !both; x += 2) {
            // A legend hit of 1 is its body, which is why the move cursor is expected below. For
            // the overlay, whatever part is hit will do.
            if (legend_.HitTestLegend(view_, x, y) == 1 && HitTestProjectorOverlay(doc_, view_, x, y) != 0)
                both = Point{x, y};
        }
    }
    ASSERT_TRUE(both.has_value());
    SetInputQualifiers(QUALIFIER_CTRL);
    EXPECT_EQ(CursorWithLegend(*both), std::optional<Int32>(MOUSE_MOVE));
    const OverlayPlacement overlay = ProjectorPreferences::OverlayPlacement();
    const OverlayPlacement legend = ProjectorPreferences::LumaLegendPlacement();
    EXPECT_TRUE(PressWithLegend(*both, QUALIFIER_CTRL, {{both->x + 30, both->y - 30, true}}));
    EXPECT_FALSE(SamePlacement(ProjectorPreferences::LumaLegendPlacement(), legend));
    EXPECT_TRUE(SamePlacement(ProjectorPreferences::OverlayPlacement(), overlay));

    // Without a legend the same press drags the projectors' overlay.
    EXPECT_TRUE(Press(*both, QUALIFIER_CTRL, {{both->x + 30, both->y - 30, true}}));
    EXPECT_FALSE(SamePlacement(ProjectorPreferences::OverlayPlacement(), overlay));
}

TEST_F(SceneHookInputTest, CtrlOnALensShiftHandleLeavesTheShift) {
    BaseObject* op = AddWithPad();
    const Point at = PadCentre(op);
    // Proves that the point is on the handle. Otherwise the unchanged shift below could simply
    // mean that the press missed.
    ASSERT_EQ(FindLensShiftHandleProjector(doc_, view_, at.x, at.y), op);
    // The handle lies in its overlay cell: with Ctrl the press drags the overlay instead.
    const OverlayPlacement overlay = ProjectorPreferences::OverlayPlacement();
    EXPECT_TRUE(Press(at, QUALIFIER_CTRL, {{at.x, at.y - 8, true}, {at.x + 5, at.y - 16, true}}));
    EXPECT_EQ(ShiftH(op), 0.0);
    EXPECT_EQ(ShiftV(op), 0.0);
    EXPECT_FALSE(SamePlacement(ProjectorPreferences::OverlayPlacement(), overlay));
    // The same drag without Ctrl moves it.
    EXPECT_TRUE(Press(at, 0, {{at.x, at.y - 8, true}}));
    // The drag goes 8 pixels up, toward smaller y, so this also fixes the sign: moving up in the
    // view raises the vertical shift.
    EXPECT_GT(ShiftV(op), 0.0);
}

TEST_F(SceneHookInputTest, TwoMotionlessClicksOnOneHandleWithin400MsResetTheShift) {
    // The limit is exclusive: 399 ms resets and 400 ms does not. A gap of 0 ms resets too, so an
    // unchanged clock is not taken for a missing first click.
    const struct {
        Int32 gap_ms;
        bool reset;
    } cases[] = {{399, true}, {400, false}, {0, true}};
    for (const auto& c : cases) {
        maxon::AdvanceClock(1000);  // well past the previous case's clicks
        BaseObject* op = AddWithPad();
        const Point at = PadCentre(op);
        SetShift(op, 0.2, -0.1);
        EXPECT_TRUE(Press(at)) << c.gap_ms;  // a click that moves nothing
        // The click is remembered by the projector's key and not by its address, and it is
        // remembered although the press moved nothing.
        EXPECT_EQ(Hook().ClickMemory().lastClickedProjector, ObjectGuidHash(op));
        EXPECT_EQ(ShiftH(op), 0.2);
        maxon::AdvanceClock(c.gap_ms);
        EXPECT_TRUE(Press(at)) << c.gap_ms;
        EXPECT_EQ(ShiftH(op) == 0.0 && ShiftV(op) == 0.0, c.reset) << c.gap_ms;
        // After a reset the next click starts anew; otherwise the second click is the one remembered.
        EXPECT_EQ(Hook().ClickMemory().lastClickedProjector, c.reset ? 0 : ObjectGuidHash(op)) << c.gap_ms;
        BaseObject::Free(op);  // removes it from the document
    }
}

TEST_F(SceneHookInputTest, QuickClicksOnTwoProjectorsDoNotReset) {
    BaseObject* a = AddWithPad();
    BaseObject* b = AddWithPad();
    // Both points are taken before the shifts are set, and the two checks below make sure that
    // each point finds its own projector and not the neighbour's.
    const Point at_a = PadCentre(a), at_b = PadCentre(b);
    ASSERT_EQ(FindLensShiftHandleProjector(doc_, view_, at_a.x, at_a.y), a);
    ASSERT_EQ(FindLensShiftHandleProjector(doc_, view_, at_b.x, at_b.y), b);
    SetShift(a, 0.2, 0.1);
    SetShift(b, 0.3, 0.1);
    EXPECT_TRUE(Press(at_a));
    maxon::AdvanceClock(50);
    // This click falls well within 400 ms of the one on a, but its key differs. It therefore
    // counts as a first click on b and replaces a as the remembered projector.
    EXPECT_TRUE(Press(at_b));
    EXPECT_EQ(ShiftH(a), 0.2);
    EXPECT_EQ(ShiftH(b), 0.3);
    // Three quick clicks on one handle reset once and then start a new click.
    maxon::AdvanceClock(50);
    // The second click on b, 50 ms after its first, so it resets. The reset also clears the
    // memory.
    EXPECT_TRUE(Press(at_b));
    EXPECT_EQ(ShiftH(b), 0.0);
    // Gives the shift a value again, since after the reset a third click could not show whether it
    // had reset once more.
    SetShift(b, 0.3, 0.1);
    maxon::AdvanceClock(50);
    EXPECT_TRUE(Press(at_b));
    // The third click is 50 ms after the second and still leaves 0.3, because the reset had
    // cleared the remembered key. Without that clearing, a run of quick clicks would reset again
    // and again.
    EXPECT_EQ(ShiftH(b), 0.3);
    EXPECT_EQ(Hook().ClickMemory().lastClickedProjector, ObjectGuidHash(b));
}

TEST_F(SceneHookInputTest, AHostDoubleClickResetsAtOnceInOneUndoStep) {
    // Either mark is enough alone: the event's double-click flag, or the bit in its qualifier.
    // Neither needs an earlier click in the hook's memory.
    const struct {
        const char* name;
        bool flag;
        Int32 qualifier;
    } cases[] = {{"double-click flag", true, 0}, {"qualifier bit", false, kQualifierDoubleClick}};
    for (const auto& c : cases) {
        BaseObject* op = AddWithPad();
        const Point at = PadCentre(op);
        SetShift(op, 0.2, -0.1);
        // Both counters are read after SetShift and before the event, so the differences below
        // belong to the reset alone. The unchanged drag count shows that the reset is done without
        // starting a drag.
        const Int32 steps = doc_->GetUndoStepCount(), drags = Window()->DragStarts();
        EXPECT_TRUE(SendViewMouseInput(doc_, view_, MakeMouseEvent(at.x, at.y, c.flag, c.qualifier)))
            << c.name;
        EXPECT_EQ(ShiftH(op), 0.0) << c.name;
        EXPECT_EQ(ShiftV(op), 0.0) << c.name;
        EXPECT_EQ(Window()->DragStarts(), drags) << c.name;
        EXPECT_EQ(doc_->GetUndoStepCount(), steps + 1) << c.name;
        // One undo must bring back both shifts. Two separate steps would leave one of them at 0.
        EXPECT_TRUE(doc_->DoUndo()) << c.name;
        EXPECT_EQ(ShiftH(op), 0.2) << c.name;
        EXPECT_EQ(ShiftV(op), -0.1) << c.name;
        BaseObject::Free(op);
    }
}

TEST_F(SceneHookInputTest, RightMiddleReleaseAndIncompleteEventsAreUnused) {
    BaseObject* op = AddWithPad();
    const Point at = PadCentre(op);
    SetShift(op, 0.2, 0.1);
    // The third argument marks a double-click, which resets the shift at once when it comes as a
    // left press. A handler that ignored the button or the value would therefore change the shift
    // and fail below.
    BaseContainer release = MakeMouseEvent(at.x, at.y, true);
    release.SetInt32(BFM_INPUT_VALUE, 0);
    const BaseContainer events[] = {MakeMouseEvent(at.x, at.y, true, 0, BFM_INPUT_MOUSERIGHT),
                                    MakeMouseEvent(at.x, at.y, true, 0, BFM_INPUT_MOUSEMIDDLE), release};
    for (const BaseContainer& event : events) {
        // A drag is scripted that would move the shift if one of these events were taken for a
        // press.
        Window()->ScriptDrag({{at.x, at.y - 10, true}});
        EXPECT_FALSE(SendViewMouseInput(doc_, view_, event)) << event.GetInt32(BFM_INPUT_CHANNEL);
        EXPECT_FALSE(HandleSceneHookMouseInput(doc_, view_, Window(), event, &legend_, memory_));
    }
    EXPECT_EQ(ShiftH(op), 0.2);
    EXPECT_EQ(Window()->DragStarts(), 0);
    // A missing document, view or window: nothing used, no cursor.
    const BaseContainer press = MakeMouseEvent(at.x, at.y, true);
    EXPECT_FALSE(HandleSceneHookMouseInput(nullptr, view_, Window(), press, &legend_, memory_));
    EXPECT_FALSE(HandleSceneHookMouseInput(doc_, nullptr, Window(), press, &legend_, memory_));
    EXPECT_FALSE(HandleSceneHookMouseInput(doc_, view_, nullptr, press, &legend_, memory_));
    BaseContainer result;
    EXPECT_FALSE(HandleSceneHookCursorInfo(nullptr, view_, at.x, at.y, &legend_, result));
    EXPECT_FALSE(HandleSceneHookCursorInfo(doc_, nullptr, at.x, at.y, &legend_, result));
    EXPECT_EQ(ShiftH(op), 0.2);
}

TEST_F(SceneHookInputTest, TheMoveToolHandleDragNeedsShiftOrCtrl) {
    // The last row uses a tool id other than the Move tool's, so Shift alone does not turn on the
    // handle drag.
    const struct {
        Int32 tool;
        Int32 qualifier;
        bool used;
    } cases[] = {
        {kMoveToolId, QUALIFIER_SHIFT, true},
        {kMoveToolId, QUALIFIER_CTRL, true},
        {kMoveToolId, 0, false},
        {kMoveToolId + 1, QUALIFIER_SHIFT, false},
    };
    for (const auto& c : cases) {
        BaseObject* op = Add();
        doc_->SetActiveObject(op);
        doc_->SetAction(c.tool);
        // The press goes to where the world origin appears in the view, computed anew in each
        // case.
        const Vector s = view_->WS(Vector());
        const Point at{static_cast<Int32>(s.x), static_cast<Int32>(s.y)};
        // Neither the legend nor the overlay may cover the point, or one of them could take the
        // Ctrl press and the test would pass for the wrong reason.
        EXPECT_TRUE(legend_.HitTestLegend(view_, at.x, at.y) == 0 &&
                    HitTestProjectorOverlay(doc_, view_, at.x, at.y) == 0);
        EXPECT_EQ(Press(at, c.qualifier, {{at.x + 10, at.y, true}, {at.x + 30, at.y, true}}), c.used)
            << c.tool << " " << c.qualifier;
        // A used drag runs 30 pixels to the right and must carry the projector more than one unit
        // along x. An unused press must leave it where it was.
        EXPECT_EQ(op->GetMg().off.x > 1.0, c.used) << c.tool << " " << c.qualifier;
        BaseObject::Free(op);
    }
    doc_->SetAction(0);
}

TEST_F(SceneHookInputTest, AProjectorMadeWhereADeletedOneWasIsANewProjector) {
    BaseObject* a = AddWithPad();
    const Point at = PadCentre(a);
    EXPECT_TRUE(Press(at));
    ASSERT_EQ(Hook().ClickMemory().lastClickedProjector, ObjectGuidHash(a));
    // The projector is deleted and, within the double-click time, another one is made in its very memory
    // (as an allocator may hand the block out again) and placed where it was.
    const BaseContainer settings = *a->GetDataInstance();
    void* block = a;
    // Runs the destructor but does not release the memory, so the block stays available for the
    // placement new further down.
    std::destroy_at(a);
    // In this gap the block holds no live object. The cursor query and the press must get along
    // without reaching the destroyed projector, whether through the document or through the
    // remembered click.
    EXPECT_EQ(QueryViewCursor(doc_, view_, at.x, at.y).Size(), 0);
    EXPECT_FALSE(Press(at));  // nothing under the pointer: the event goes on
    std::unique_ptr<NodeData> data;
    ASSERT_TRUE(AllocatePluginNodeData(PluginKind::Object, kProjectorObjectId, data));
    // The new projector has the old address but its own key. A click memory that compared
    // addresses would take the first click on it, 50 ms later, for the second one and reset the
    // shift.
    auto* b = ::new (block) BaseObject(kProjectorObjectId, std::move(data));
    ASSERT_TRUE(b->InitNodeData(false));
    ASSERT_EQ(static_cast<void*>(b), block);
    b->SetData(settings);
    doc_->InsertObject(b, nullptr);
    Generator(b).RefreshCustomShiftZone(*b->GetDataInstance());
    SetShift(b, 0.2, 0.1);
    ASSERT_EQ(FindLensShiftHandleProjector(doc_, view_, at.x, at.y), b);
    // The null key is also what the memory holds after a reset. A projector with that key could
    // not be told apart from no remembered click.
    ASSERT_NE(ObjectGuidHash(b), ObjectGuidHash(nullptr));
    maxon::AdvanceClock(50);
    // Its first click is a first click: the shift stays.
    EXPECT_TRUE(Press(at));
    EXPECT_EQ(ShiftH(b), 0.2);
    EXPECT_EQ(ShiftV(b), 0.1);
    EXPECT_EQ(Hook().ClickMemory().lastClickedProjector, ObjectGuidHash(b));
    // Its second one resets.
    maxon::AdvanceClock(50);
    EXPECT_TRUE(Press(at));
    EXPECT_EQ(ShiftH(b), 0.0);
}

TEST_F(SceneHookInputTest, CursorsOverTheOverlayTheHandleAndWithoutKeyboardState) {
    BaseObject* op = AddWithPad();
    const Point pad = PadCentre(op);
    ProjectorGenerator& g = Generator(op);
    const ShiftPadLayout layout = g.LayoutShiftPad(op, view_);
    // The grip is one mean radius to the right of and below the overlay's centre, rounded to the
    // nearest pixel. The check that follows confirms a hit of 2, which is the grip and gives the
    // scaling cursor.
    const Point grip{static_cast<Int32>(std::lround(layout.centre_x + layout.mean_radius)),
                     static_cast<Int32>(std::lround(layout.centre_y + layout.mean_radius))};
    ASSERT_EQ(HitTestProjectorOverlay(doc_, view_, grip.x, grip.y), 2);
    // The legend lies at the bottom left by default, like the overlay, and wins where they
    // overlap, so it is hidden here.
    legend_.legend_shown = false;
    const struct {
        const char* name;
        Point at;
        Int32 qualifier;
        bool fail_keyboard;
        std::optional<Int32> cursor;
    } cases[] = {
        {"overlay grip with Ctrl", grip, QUALIFIER_CTRL, false, MOUSE_ARROW_HV},
        {"handle without Ctrl", pad, 0, false, MOUSE_MOVE},
        {"handle, keyboard unreadable", pad, QUALIFIER_CTRL, true, MOUSE_MOVE},
        {"grip, keyboard unreadable", grip, QUALIFIER_CTRL, true, std::nullopt},
        {"grip without Ctrl", grip, 0, false, std::nullopt},
        {"empty view", {700, 40}, QUALIFIER_CTRL, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SetInputQualifiers(c.qualifier);
        // The failed read outweighs the Ctrl set just before, and the query behaves as if no key
        // were held. The handle still shows its move cursor, while the grip, which needs Ctrl,
        // shows none.
        if (c.fail_keyboard) FailNextInputStates(1);
        EXPECT_EQ(CursorWithLegend(c.at), c.cursor) << c.name;
    }
    // Through the host, the hook's cursor comes before any tool's.
    SetInputQualifiers(0);
    // Adding 0.9 still gives the pad's own pixel, since the position is cut and not rounded: 120.9
    // becomes 120.
    EXPECT_EQ(QueryViewCursor(doc_, view_, pad.x + 0.9, pad.y + 0.9).GetInt32(RESULT_CURSOR), MOUSE_MOVE);
}

}  // namespace
}  // namespace cinema
