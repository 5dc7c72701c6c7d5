/*
 * Tests the editor view: its projection, its log of draw calls, the order in which a redraw calls
 * plugins, and the routing of mouse events and cursor queries. A test object, a scene hook and a
 * tool are registered as plugins; they note what they are called with in global lists and in their
 * own fields. The fixture resets the shared registry, documents and lists before each test, so the
 * recorded order can be compared exactly. Tests then drive the view directly or through the redraw
 * and input functions.
 */
#include "host/base_draw.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/camera.h"
#include "host/document.h"
#include "host/events.h"
#include "host/input_events.h"
#include "host/plugins.h"
#include "host/tools.h"

namespace cinema {
namespace {

constexpr Int32 kDrawnType = 424310;
constexpr Int32 kHookType = 424311;
constexpr Int32 kToolId = 424312;

// Every draw call of the test plugins, in order, as "name:pass".
std::vector<std::string> g_calls;

class DrawnData : public ObjectData {
public:
    DRAWRESULT Draw(BaseObject* op, DRAWPASS pass, BaseDraw* view, BaseDrawHelp* help) override {
        g_calls.push_back(op->GetName().Utf8() + ":" + std::to_string(static_cast<int>(pass)));
        // Overwritten on every call, so after a redraw these fields hold what the last pass was
        // told.
        last_drag = help->IsDraggingHandles();
        last_document = help->GetDocument();
        last_mg = help->GetMg();
        // One pen and one line per call add two entries to the view's log; the log size expected
        // in the redraw test depends on it.
        view->SetPen(Vector(0.1, 0.2, 0.3));
        view->DrawLine(Vector(), Vector(1, 0, 0));
        return ObjectData::Draw(op, pass, view, help);
    }
    bool last_drag = false;
    BaseDocument* last_document = nullptr;
    Matrix last_mg;
};

// Its mouse events and cursor queries: it uses Ctrl clicks and sets the cursor right of x = 500.
std::vector<Int32> g_hook_clicks;

class HookData : public SceneHookData {
public:
    bool MouseInput(BaseSceneHook* node, BaseDocument* document, BaseDraw* view, EditorWindow* window,
                    const BaseContainer& msg) override {
        // Recorded before the decision, so events that the hook lets through are listed too.
        g_hook_clicks.push_back(msg.GetInt32(BFM_INPUT_X));
        // True means the event is used up. The pointers are part of the condition, so a missing
        // one also makes a Ctrl click fail the test.
        return node && document && view && window && (msg.GetInt32(BFM_INPUT_QUALIFIER) & QUALIFIER_CTRL);
    }
    bool GetCursorInfo(BaseSceneHook*, BaseDocument*, BaseDraw*, Float x, Float,
                       BaseContainer& result) override {
        // Set even when the answer is false. This lets a test check that the result of a hook that
        // declined is thrown away.
        result.SetInt32(RESULT_CURSOR, MOUSE_ARROW_HV);
        return x >= 500.0;
    }
    bool Draw(BaseSceneHook*, BaseDocument*, BaseDraw* view, BaseDrawHelp*, BaseThread*,
              SCENEHOOKDRAW flags) override {
        g_calls.push_back("hook:" + std::to_string(static_cast<int>(flags)));
        // The hook's single log entry per call.
        view->DrawHUDText(3, 4, "hook");
        return true;
    }
};

class ProbeTool : public ToolData {
public:
    bool MouseInput(BaseDocument*, BaseContainer& data, BaseDraw*, EditorWindow* window,
                    const BaseContainer& msg) override {
        clicks.push_back(
            {msg.GetInt32(BFM_INPUT_CHANNEL), msg.GetInt32(BFM_INPUT_X), msg.GetInt32(BFM_INPUT_Y)});
        got_window = window != nullptr;
        // Entry 7 of the settings makes the tool refuse the event, so a test can see the tool's
        // answer come back to the caller.
        return !data.GetBool(7);
    }
    TOOLDRAW Draw(BaseDocument*, BaseContainer& data, BaseDraw*, BaseDrawHelp*, BaseThread*,
                  TOOLDRAWFLAGS flags) override {
        // Puts a setting into the recorded name: tool:99 shows that the tool was drawn with its
        // default settings.
        g_calls.push_back("tool:" + std::to_string(data.GetInt32(5)));
        return TOOLDRAW::NONE;
    }
    bool GetCursorInfo(BaseDocument*, BaseContainer&, BaseDraw*, Float x, Float y,
                       BaseContainer& result) override {
        result.SetInt32(RESULT_CURSOR, MOUSE_CROSS);
        // The sum shows that both coordinates arrived: a query at (3, 4) must give 7.
        result.SetFloat(2, x + y);
        return true;
    }
    String GetResourceSymbol() const override { return "toolprobe"; }
    void InitDefaultSettings(BaseDocument*, BaseContainer& data) override {
        // Counts the calls, to show that the settings are filled once and then kept.
        ++defaults;
        data.SetInt32(5, 99);
    }
    std::vector<std::array<Int32, 3>> clicks;
    bool got_window = false;
    int defaults = 0;
};

class Views : public testing::Test {
protected:
    void SetUp() override {
        PluginRegistry::Instance().Clear();
        ResetDocuments();
        ResetDrawViewsCalls();
        g_calls.clear();
        g_hook_clicks.clear();
        // The captureless lambda converts to a plain function pointer; the cast gives it the base
        // class return type.
        ASSERT_TRUE(RegisterObjectPlugin(
            kDrawnType, "Drawn", 0, [] { return static_cast<NodeData*>(new DrawnData); }, "", nullptr, 0));
        ASSERT_TRUE(RegisterSceneHookPlugin(
            kHookType, "Hook", 0, [] { return static_cast<NodeData*>(new HookData); }, 100, 0));
        // The raw pointer is kept so that tests can read what the tool recorded; the registry is
        // handed the same object.
        tool_ = new ProbeTool();
        ASSERT_TRUE(RegisterToolPlugin(kToolId, "Probe", 0, nullptr, "help", tool_));
        // Fetched after the documents were reset, since an earlier pointer could name a document
        // that is gone.
        doc_ = GetActiveDocument();
    }
    void TearDown() override {
        // Let go of before the documents are reset, because the dragged object may live in one of
        // them.
        SetHandleDragObject(nullptr);
        ResetDocuments();
        ResetDrawViewsCalls();
        // Cleared after the documents, whose objects are made by these plugins.
        PluginRegistry::Instance().Clear();
    }
    // Appends the object as the last child or the last top-level object, so objects are drawn in
    // the order in which a test adds them. The expected call lists rely on this.
    BaseObject* Add(const char* name, BaseObject* parent = nullptr, Int32 mode = MODE_UNDEF) {
        BaseObject* op = BaseObject::Alloc(kDrawnType);
        op->SetName(name);
        op->SetEditorMode(mode);
        if (parent) {
            op->InsertUnderLast(parent);
        } else {
            BaseObject* last = doc_->GetFirstObject();
            while (last && last->GetNext()) last = last->GetNext();
            doc_->InsertObject(op, nullptr, last);
        }
        return op;
    }

    ProbeTool* tool_ = nullptr;
    BaseDocument* doc_ = nullptr;
};

TEST_F(Views, ProjectThroughTheScriptedCameraBothWays) {
    BaseDraw* view = doc_->GetActiveBaseDraw();
    ASSERT_NE(view, nullptr);
    Int32 l, t, r, b;
    view->GetFrame(&l, &t, &r, &b);
    // The frame's edges are inclusive, hence the + 1.
    EXPECT_EQ(r - l + 1, 800);
    EXPECT_EQ(b - t + 1, 600);
    // A camera 1000 cm back on -Z, focal length = aperture: the image plane lies 800 pixels away.
    BaseObject* camera = view->GetEditorCamera();
    camera->SetMl(Matrix(Vector(0, 0, -1000), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
    EXPECT_EQ(view->GetProjection(), CameraProjection::Perspective);
    // At depth 1000 a length shrinks by 800 / 1000, so 100 becomes 80 and 50 becomes 40. The
    // offsets count from the centre (400, 300), and screen y runs downwards, so the 40 is
    // subtracted. The third component keeps the depth.
    const Vector s = view->WS(Vector(100, 50, 0));
    EXPECT_NEAR(s.x, 400 + 80, 1e-9);
    EXPECT_NEAR(s.y, 300 - 40, 1e-9);
    EXPECT_NEAR(s.z, 1000, 1e-9);
    // One pixel covers 1000 / 800 = 1.25 units at that depth.
    EXPECT_NEAR(view->PixelWorldSize(1000), 1.25, 1e-12);
    // The points lie at different depths, down to 100 units in front of the camera; going to the
    // screen and back must return each of them.
    for (const Vector& p : {Vector(0, 0, 0), Vector(-300, 20, 500), Vector(1, 2, -900)}) {
        const Vector back = view->SW(view->WS(p));
        EXPECT_NEAR((back - p).GetLength(), 0.0, 1e-9);
    }
    // Through the camera's own parameters: a longer lens, a film offset, then a parallel projection.
    camera->GetDataInstance()->SetFloat(kCameraFocus, 72);
    camera->GetDataInstance()->SetFloat(kCameraFilmOffsetX, 0.25);
    // The longer lens doubles the image distance to 1600 pixels, so 100 becomes 160. The film
    // offset moves the picture left by a quarter of the width, 0.25 * 800 = 200.
    EXPECT_NEAR(view->WS(Vector(100, 0, 0)).x, 400 - 200 + 160, 1e-9);
    camera->GetDataInstance()->SetInt32(kCameraProjection, 1);
    camera->GetDataInstance()->SetFloat(kCameraParallelZoom, 2);
    EXPECT_EQ(view->GetProjection(), CameraProjection::Parallel);
    // In parallel projection the zoom alone scales: 100 * 2 = 200, whatever the depth. The film
    // offset set above still applies, so the centre stays at 400 - 200 = 200.
    EXPECT_NEAR(view->WS(Vector(100, 50, 0)).x, 200 + 200, 1e-9);
    EXPECT_NEAR(view->WS(Vector(100, 50, 0)).y, 300 - 100, 1e-9);
    // A pixel covers 1 / 2 = 0.5 units at a zoom of 2; the depth passed in has no effect.
    EXPECT_NEAR(view->PixelWorldSize(5), 0.5, 1e-12);
    const Vector p0 = view->SW(Vector(10, 20, 0)), p1 = view->SW(Vector(10, 20, 1000));
    EXPECT_NEAR((p1 - p0).GetNormalized().z, 1.0, 1e-12);  // a parallel pick ray runs along the camera axis
}

TEST_F(Views, LookThroughTheSceneCameraWhileItIsInTheDocument) {
    BaseDraw* view = doc_->GetActiveBaseDraw();
    BaseObject* camera = BaseObject::Alloc(kCameraObjectType);
    camera->SetMl(
        Matrix(Vector(0, 500, 0), Vector(1, 0, 0), Vector(0, 0, 1), Vector(0, -1, 0)));  // looks down
    doc_->InsertObject(camera, nullptr);
    view->SetSceneCamera(camera);
    EXPECT_EQ(view->GetSceneCamera(doc_), camera);
    EXPECT_EQ(view->GetMg().off, Vector(0, 500, 0));
    // The camera stands 500 above the origin with its z axis pointing down, so the origin lies 500
    // in front of it.
    EXPECT_NEAR(view->WS(Vector(0, 0, 0)).z, 500, 1e-9);
    BaseDocument* other = BaseDocument::Alloc();
    // The camera is not part of this document, so the view must not report it there.
    EXPECT_EQ(view->GetSceneCamera(other), nullptr);
    BaseDocument::Free(other);
    BaseObject::Free(camera);
    // The view still had this camera set when it was freed. It has to notice that the camera is
    // gone and fall back to its editor camera.
    EXPECT_EQ(view->GetSceneCamera(doc_), nullptr);
    EXPECT_EQ(view->GetViewCamera(), view->GetEditorCamera());  // never the freed address
}

TEST_F(Views, RecordEveryCallInOrderWithItsState) {
    BaseDraw* view = doc_->GetActiveBaseDraw();
    BaseObject* op = Add("a");
    const Matrix m(Vector(5, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1));
    // The 6 is a depth offset. It is kept as the value of this call and also in the state of the
    // calls that follow.
    view->SetMatrix_Matrix(op, m, 6);
    view->SetPen(Vector(1, 1, 0));
    view->DrawLine(Vector(0, 0, 0), Vector(0, 10, 0), 0);
    view->SetTransparency(-60);
    view->SetLightList(-1);
    const Vector pts[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    const Vector cols[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    view->DrawPolygon(pts, cols, true);
    view->FlushPolygons();
    view->SetMatrix_Screen();
    view->DrawLine2D(Vector(1, 2, 0), Vector(3, 4, 0));
    view->DrawHUDText(7, 8, "Total");
    view->SetDepth(false);
    view->LineZOffset(-1000);
    // No texture coordinates are passed; the view fills in default ones, which the check on the
    // third corner relies on.
    view->DrawTexture(nullptr, pts, nullptr, nullptr, nullptr, 4, DRAW_ALPHA::NORMAL,
                      DRAW_TEXTUREFLAGS::INTERPOLATION_NEAREST);

    // Calls that merely change state are logged as well, so the list has an entry for each setter
    // and not just for the shapes.
    const std::vector<DrawCallKind> kinds = {
        DrawCallKind::SetMatrixMatrix, DrawCallKind::SetPen,          DrawCallKind::Line,
        DrawCallKind::SetTransparency, DrawCallKind::SetLightList,    DrawCallKind::Polygon,
        DrawCallKind::FlushPolygons,   DrawCallKind::SetMatrixScreen, DrawCallKind::Line2D,
        DrawCallKind::HUDText,         DrawCallKind::SetDepth,        DrawCallKind::LineZOffset,
        DrawCallKind::Texture};
    const auto& log = view->GetDrawLog();
    // Must stop the test on a mismatch, because the checks below index the log directly. The dump
    // shows what was recorded instead.
    ASSERT_EQ(log.size(), kinds.size()) << view->DumpDrawLog();
    for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(log[i].kind, kinds[i]) << i;
    EXPECT_EQ(log[0].value, 6);
    EXPECT_EQ(log[0].state.matrix_object, op->GetGUID());
    EXPECT_EQ(log[2].state.pen, Vector(1, 1, 0));
    // Each entry carries its own copy of the state: the line keeps matrix m although the view was
    // switched to screen space later.
    EXPECT_EQ(log[2].state.matrix, m);
    EXPECT_EQ(log[2].state.z_offset, 6);
    EXPECT_EQ(log[5].count, 4);
    EXPECT_EQ(log[5].colours[2], Vector(0, 0, 1));
    EXPECT_EQ(log[5].state.transparency, -60);
    EXPECT_EQ(log[5].state.light_list, -1);
    EXPECT_TRUE(log[8].state.screen);
    EXPECT_EQ(log[9].text.Utf8(), "Total");
    EXPECT_EQ(log[9].x, 7);
    EXPECT_EQ(log[12].value, 12);
    EXPECT_EQ(log[12].flags, 0x200000);
    // The depth test was turned off after the shapes were drawn, so the change shows in the
    // texture's entry.
    EXPECT_FALSE(log[12].state.depth);
    EXPECT_EQ(log[12].state.line_z_offset, -1000);
    EXPECT_EQ(log[12].uvs[2], Vector(1, 1, 0));
    EXPECT_NE(view->DumpDrawLog().find("DrawHUDText (7, 8) \"Total\""), std::string::npos);
    EXPECT_EQ(view->GetViewColor(VIEWCOLOR_HANDLES), view->GetViewColor(12));
    GeData overlays;
    EXPECT_TRUE(view->GetParameter(DescID(1072), overlays));
    EXPECT_TRUE(overlays.GetBool());
    ASSERT_TRUE(view->SetParameter(DescID(1072), GeData(false)));
    view->RemoveDataInstance();
    // Without its container the view has no parameter to give, not even the one just set.
    EXPECT_FALSE(view->GetParameter(DescID(1072), overlays));  // a view without its container
    // Colours can still be asked for after the container is gone, and these two must differ.
    EXPECT_NE(view->GetViewColor(12), view->GetViewColor(47));
}

TEST_F(Views, DrawViewsDrawsShownObjectsPerPassThenHooksThenTheTool) {
    // Visibility: off hides, undefined follows the parent, on shows below a hidden parent.
    BaseObject* a = Add("a");
    BaseObject* hidden = Add("hidden", nullptr, MODE_OFF);
    // Takes over its parent's hidden state, so it is missing from the expected calls, while its
    // sibling with MODE_ON is drawn.
    Add("undef", hidden);
    Add("shown", hidden, MODE_ON);
    Add("b", a);
    // The editor hide bit leaves out the object and everything below it, whatever their modes.
    BaseObject* ehide = Add("ehide");
    // MODE_ON wins against a parent that is merely switched off, but not against the hide bit set
    // on ehide.
    Add("below", ehide, MODE_ON);
    ASSERT_TRUE(ehide->ChangeNBit(NBIT_EDITOR_HIDE, NBITCONTROL::SET));
    doc_->SetAction(kToolId);
    BaseDraw* second = doc_->AddBaseDraw();

    ASSERT_TRUE(DrawViews(DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_THREAD | DRAWFLAGS_NO_ANIMATION));
    // All shown objects go through pass 0 before any goes through pass 2, a child right after its
    // parent; the hook and then the tool follow once.
    const std::vector<std::string> expected = {"a:0", "b:0",     "shown:0", "a:2",
                                               "b:2", "shown:2", "hook:1",  "tool:99"};
    EXPECT_EQ(g_calls, expected);
    EXPECT_EQ(doc_->GetActiveBaseDraw()->GetDrawCount(), 1);
    // The flag for the active view alone leaves the second view untouched.
    EXPECT_EQ(second->GetDrawCount(), 0);
    // The recorded call holds the three flags combined into one number.
    EXPECT_EQ(DrawViewsCalls(), std::vector<Int32>{0x502});
    // Each drawing starts a new log: six lines and pens of the objects, the hook's text.
    EXPECT_EQ(doc_->GetActiveBaseDraw()->GetDrawLog().size(), 13u);

    g_calls.clear();
    ASSERT_TRUE(DrawViews(DRAWFLAGS_NONE));
    // Without flags both views are drawn, so the eight calls come twice.
    EXPECT_EQ(g_calls.size(), 2 * expected.size());
    EXPECT_EQ(second->GetDrawCount(), 1);
    // Still 13 and not 26, since the second drawing replaced the first one's log.
    EXPECT_EQ(doc_->GetActiveBaseDraw()->GetDrawLog().size(), 13u);
}

TEST_F(Views, TheDrawingHelpKnowsTheDocumentTheMatrixAndTheHandleDrag) {
    BaseObject* a = Add("a");
    a->SetMl(Matrix(Vector(1, 2, 3), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
    BaseObject* b = Add("b");
    SetHandleDragObject(a);
    DrawView(doc_, doc_->GetActiveBaseDraw());
    // These point at the plugin instances inside the objects and stay valid while the objects are
    // in the document.
    auto* da = a->GetNodeData<DrawnData>();
    auto* db = b->GetNodeData<DrawnData>();
    EXPECT_TRUE(da->last_drag);
    EXPECT_FALSE(db->last_drag);
    EXPECT_EQ(da->last_document, doc_);
    // The object has no parent, so its local matrix is also its global one.
    EXPECT_EQ(da->last_mg.off, Vector(1, 2, 3));
    SetHandleDragObject(nullptr);
    // Drawn again because last_drag changes only when the object is drawn.
    DrawView(doc_, doc_->GetActiveBaseDraw());
    EXPECT_FALSE(da->last_drag);
}

TEST_F(Views, ToolsGetTheirSettingsMouseEventsAndCursorQueries) {
    BaseDraw* view = doc_->GetActiveBaseDraw();
    // The hook sees this plain click too but does not use it, so without a tool nobody does.
    EXPECT_FALSE(SendViewMouseInput(doc_, view, MakeMouseEvent(10, 20)));  // no active tool
    EXPECT_TRUE(QueryViewCursor(doc_, view, 1, 2).Size() == 0);
    doc_->SetAction(kToolId);
    BaseContainer* data = GetToolData(doc_, kToolId);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetInt32(5), 99);
    // The second lookup returns the same container, and the defaults were written into it once.
    EXPECT_EQ(GetToolData(doc_, kToolId), data);
    EXPECT_EQ(tool_->defaults, 1);
    // No tool is registered under this id, so there are no settings.
    EXPECT_EQ(GetToolData(doc_, 1), nullptr);

    EXPECT_TRUE(SendViewMouseInput(doc_, view, MakeMouseEvent(10, 20)));
    EXPECT_TRUE(SendViewMouseInput(doc_, view, MakeMouseEvent(30, 40, false, 0, BFM_INPUT_MOUSERIGHT)));
    ASSERT_EQ(tool_->clicks.size(), 2u);
    EXPECT_EQ(tool_->clicks[0], (std::array<Int32, 3>{BFM_INPUT_MOUSELEFT, 10, 20}));
    EXPECT_EQ(tool_->clicks[1], (std::array<Int32, 3>{BFM_INPUT_MOUSERIGHT, 30, 40}));
    EXPECT_TRUE(tool_->got_window);
    // The pointer leads to the live settings and not to a copy: the tool reads this entry at the
    // next click and refuses it.
    data->SetBool(7, true);
    EXPECT_FALSE(SendViewMouseInput(doc_, view, MakeMouseEvent(1, 1)));

    const BaseContainer cursor = QueryViewCursor(doc_, view, 3, 4);
    EXPECT_EQ(cursor.GetInt32(RESULT_CURSOR), MOUSE_CROSS);
    EXPECT_EQ(cursor.GetFloat(2), 7.0);
    EXPECT_EQ(tool_->GetResourceSymbol().Utf8(), "toolprobe");
    EXPECT_EQ(tool_->GetState(doc_), CMD_ENABLED);
}

TEST_F(Views, SceneHooksSeeMouseEventsAndCursorQueriesBeforeTheTool) {
    BaseDraw* view = doc_->GetActiveBaseDraw();
    doc_->SetAction(kToolId);
    // The hook uses the Ctrl click; the tool never sees it. The plain click goes on to the tool.
    EXPECT_TRUE(SendViewMouseInput(doc_, view, MakeMouseEvent(10, 20, false, QUALIFIER_CTRL)));
    EXPECT_TRUE(tool_->clicks.empty());
    EXPECT_TRUE(SendViewMouseInput(doc_, view, MakeMouseEvent(30, 40)));
    // The hook is asked first for both clicks; using the first one kept it from the tool.
    EXPECT_EQ(g_hook_clicks, (std::vector<Int32>{10, 30}));
    ASSERT_EQ(tool_->clicks.size(), 1u);
    EXPECT_EQ(tool_->clicks[0][1], 30);
    // Without a tool the hook still sees the event.
    doc_->SetAction(0);
    EXPECT_TRUE(SendViewMouseInput(doc_, view, MakeMouseEvent(50, 0, false, QUALIFIER_CTRL)));
    // The hook declines a plain click and there is no tool to take it, so the event stays unused.
    EXPECT_FALSE(SendViewMouseInput(doc_, view, MakeMouseEvent(60, 0)));
    // Declined clicks count as well: 10, 30, 50 and 60.
    EXPECT_EQ(g_hook_clicks.size(), 4u);

    // The hook's cursor wins where it sets one; elsewhere the tool's, with nothing of the hook's left over.
    doc_->SetAction(kToolId);
    // 600 lies in the range where the hook accepts the query.
    EXPECT_EQ(QueryViewCursor(doc_, view, 600, 0).GetInt32(RESULT_CURSOR), MOUSE_ARROW_HV);
    const BaseContainer tool_cursor = QueryViewCursor(doc_, view, 3, 4);
    EXPECT_EQ(tool_cursor.GetInt32(RESULT_CURSOR), MOUSE_CROSS);
    doc_->SetAction(0);
    // The hook wrote a cursor here and then declined. With no tool to answer either, the result
    // must come back empty.
    EXPECT_EQ(QueryViewCursor(doc_, view, 3, 4).Size(), 0);
}

}  // namespace
}  // namespace cinema
