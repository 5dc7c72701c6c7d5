/*
 * Exercises object handles from the geometry up to the full mouse drag. HandledData is a small
 * object plugin that logs the calls it receives in g_calls, and the Handles fixture registers it
 * and sets up a document, a view and a camera for each test. The tests check constrained handle
 * positions, then a scripted drag on an object with its undo step, then the editor window's own
 * drag loop. Mouse movement comes from scripted lists of position and button state.
 */
#include "host/handles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/base_draw.h"
#include "host/document.h"
#include "host/editor_window.h"
#include "host/plugins.h"

namespace cinema {
namespace {

constexpr Int32 kHandledType = 1990001;

// Global because the host creates the plugin instances through the registered factory, so a test
// has no instance to ask. SetUp empties it.
std::vector<std::string> g_calls;

// One handle at the object's origin (hit within 10 pixels); every call is recorded.
class HandledData : public ObjectData {
public:
    // Handle 0 or -1 for no hit. The mouse-hit qualifier is what tells a press from a hover in the
    // log.
    Int32 DetectHandle(BaseObject* op, BaseDraw* view, Int32 x, Int32 y, Int32 qualifier) override {
        g_calls.push_back(qualifier & QUALIFIER_MOUSEHIT ? "press" : "hover");
        return view->PointInRange(view->WS(op->GetMg().off), x, y) ? 0 : -1;
    }
    // Stores the mouse x directly as the object's x, so a test can read the last mouse position
    // back from the object. The log entry ends in "clone" when the object's starting state was
    // passed along.
    bool MoveHandle(BaseObject* op, BaseObject* start_clone, const Vector& mouse, Int32 id, Int32 qualifier,
                    BaseDraw* view) override {
        g_calls.push_back("move " + std::to_string(static_cast<int>(mouse.x)) +
                          (start_clone ? " clone" : ""));
        op->SetRelPos(Vector(mouse.x, 0.0, 0.0));
        // The object counts as being dragged while its move call runs; the drag test checks that
        // this ends with the drag.
        EXPECT_TRUE(IsHandleDragObject(op));
        return true;
    }
    bool Message(GeListNode* node, Int32 type, void* data) override {
        if (type == kMsgInteractionStart) g_calls.push_back("begin");
        if (type == kMsgInteractionEnd) g_calls.push_back("end");
        return true;
    }
};

class Handles : public testing::Test {
protected:
    // Registry, documents and input state are global to the process, so they are reset before the
    // plugin is registered and the active document fetched.
    void SetUp() override {
        PluginRegistry::Instance().Clear();
        ResetDocuments();
        ResetInputState();
        g_calls.clear();
        ASSERT_TRUE(RegisterObjectPlugin(
            kHandledType, "Handled", 0, [] { return static_cast<NodeData*>(new HandledData); }, "", nullptr,
            0));
        doc_ = GetActiveDocument();
        view_ = doc_->GetActiveBaseDraw();
        Matrix camera;
        camera.off = Vector(0.0, 0.0, -1000.0);
        view_->GetEditorCamera()->SetMg(camera);
    }
    void TearDown() override {
        ResetDocuments();
        ResetInputState();
        PluginRegistry::Instance().Clear();
    }
    BaseDocument* doc_ = nullptr;
    BaseDraw* view_ = nullptr;
};

// The object sits at x = 100 and its handle at x = 5 in object coordinates, so a free drag to
// world x = 150 gives 50. The radial case scales the offset (50, 40), of length about 64.03, to
// the radius 30: about (23.43, 18.74).
TEST_F(Handles, ConstrainedPositionsFollowTheMouseRay) {
    Matrix mg;
    mg.off = Vector(100.0, 0.0, 0.0);
    const Vector over(150.0, 40.0, 0.0);  // the world point under the mouse
    const struct {
        HANDLECONSTRAINTTYPE type;
        Vector direction;
        Vector over;
        Vector expected;  // object coordinates
    } cases[] = {
        {HANDLECONSTRAINTTYPE::FREE, Vector(), over, Vector(50.0, 40.0, 0.0)},
        {HANDLECONSTRAINTTYPE::LINEAR, Vector(1.0, 0.0, 0.0), Vector(150.0, 0.0, 0.0),
         Vector(50.0, 0.0, 0.0)},
        {HANDLECONSTRAINTTYPE::LINEAR, Vector(0.0, 1.0, 0.0), Vector(105.0, -30.0, 0.0),
         Vector(5.0, -30.0, 0.0)},
        {HANDLECONSTRAINTTYPE::PLANAR, Vector(0.0, 0.0, 1.0), over, Vector(50.0, 40.0, 0.0)},
        {HANDLECONSTRAINTTYPE::RADIAL, Vector(0.0, 0.0, 1.0), over,
         Vector(30.0 * 50.0 / 64.03124237432849, 30.0 * 40.0 / 64.03124237432849, 0.0)},
        {HANDLECONSTRAINTTYPE::INVALID, Vector(), over, Vector(5.0, 0.0, 0.0)},
    };
    for (const auto& c : cases) {
        // Projecting the wanted world point gives the pixel whose ray passes back through it, so
        // the expected values need no knowledge of the projection.
        const Vector s = view_->WS(c.over);
        HandleInfo info;
        info.position = Vector(5.0, 0.0, 0.0);
        info.direction = c.direction;
        info.radius = 30.0;
        info.type = c.type;
        const Vector p = info.CalculateNewPosition(view_, mg, Vector(s.x, s.y, 0.0));
        EXPECT_NEAR(p.x, c.expected.x, 1e-6) << static_cast<int>(c.type);
        EXPECT_NEAR(p.y, c.expected.y, 1e-6) << static_cast<int>(c.type);
        EXPECT_NEAR(p.z, c.expected.z, 1e-6) << static_cast<int>(c.type);
    }
    HandleInfo none;
    none.position = Vector(1.0, 2.0, 3.0);
    // Without a view there is no ray to follow, and the handle keeps its position.
    EXPECT_EQ(none.CalculateNewPosition(nullptr, mg, Vector()), none.position);
    // Both offsets are 10 here, a diagonal of about 14.1, and still in range: the axes are
    // compared separately and the limit is inclusive. An x offset of 11 is out.
    EXPECT_TRUE(view_->PointInRange(Vector(10.0, 10.0, 0.0), 20, 0));
    EXPECT_FALSE(view_->PointInRange(Vector(10.0, 10.0, 0.0), 21, 0));
}

TEST_F(Handles, AHandleDragRunsHoverPressMessagesAndOneMovePerStep) {
    BaseObject* op = BaseObject::Alloc(kHandledType);
    doc_->InsertObject(op, nullptr);
    const Vector s = view_->WS(Vector());
    const Int32 x = static_cast<Int32>(s.x), y = static_cast<Int32>(s.y);
    // Logged as "hover" although the mouse-hit qualifier is passed in: hovering strips it, and the
    // drag below adds it for its press.
    EXPECT_EQ(HoverObjectHandle(view_, op, x, y, QUALIFIER_MOUSEHIT), 0);
    const HandleDragResult drag =
        DragObjectHandle(view_, op, x, y, 0, {{x + 5, y, true}, {x + 9, y, true}, {x + 20, y, false}});
    // The third entry has the button up, so it ends the drag without a move: two steps, and the
    // object stays at x + 9, not x + 20.
    EXPECT_EQ(drag.handle, 0);
    EXPECT_EQ(drag.steps, 2);
    EXPECT_TRUE(drag.moved);
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"hover", "press", "begin", "move " + std::to_string(x + 5) + " clone",
                                        "move " + std::to_string(x + 9) + " clone", "end"}));
    EXPECT_FALSE(IsHandleDragObject(op));
    EXPECT_EQ(op->GetRelPos().x, x + 9);
    EXPECT_TRUE(doc_->DoUndo());  // the drag is one undo step
    EXPECT_EQ(op->GetRelPos().x, 0.0);
    // A press that does not move is undone at once; a press beside the handle starts nothing.
    g_calls.clear();
    // Taken after the undo above, as the baseline that a press without movement must leave
    // unchanged.
    const Int32 steps = doc_->GetUndoStepCount();
    EXPECT_TRUE(DragObjectHandle(view_, op, x, y, 0, {{x, y, true}}).handle == 0);
    EXPECT_EQ(doc_->GetUndoStepCount(), steps);
    EXPECT_EQ(DragObjectHandle(view_, op, x + 40, y, 0, {{x, y, true}}).handle, -1);
}

// Deltas are measured from the previous position, not from the start: (10, 10) to (12, 10) gives
// (2, 0), the repeated point gives (0, 0) and still continues, and (15, 6) gives (3, -4).
TEST_F(Handles, TheDragLoopReportsDeltasUntilReleaseOrEscape) {
    EditorWindow* window = view_->GetEditorWindow();
    for (const bool escape : {false, true}) {
        window->ScriptDrag({{12, 10, true}, {12, 10, true}, {15, 6, true}}, escape);
        window->MouseDragStart(KEY_MLEFT, 10, 10, MOUSEDRAGFLAGS_DONTHIDEMOUSE);
        std::vector<std::pair<Float, Float>> deltas;
        Float dx = 0.0, dy = 0.0;
        BaseContainer channels;
        while (window->MouseDrag(&dx, &dy, &channels) == MOUSEDRAGRESULT::CONTINUE)
            deltas.push_back({dx, dy});
        EXPECT_EQ(deltas, (std::vector<std::pair<Float, Float>>{{2.0, 0.0}, {0.0, 0.0}, {3.0, -4.0}}));
        // The loop stops in the same way for a release and for Escape; the call that ends the drag
        // tells them apart.
        EXPECT_EQ(window->MouseDragEnd(), escape ? MOUSEDRAGRESULT::ESCAPE : MOUSEDRAGRESULT::FINISHED);
    }
    EXPECT_EQ(window->DragStarts(), 2);
}

}  // namespace
}  // namespace cinema
