/*
 * Renders a small scene through a fake video post plugin and checks when the renderer calls such
 * posts and what they can read and write. The post writes its observations into one global record,
 * which the tests compare after the render returns. That record keeps growing from render to
 * render, so a test that renders again resets it wherever old entries would spoil a check. The
 * last test works on the float buffers directly, with no scene.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/base_draw.h"
#include "host/bitmap.h"
#include "host/container.h"
#include "host/document.h"
#include "host/parallel.h"
#include "host/plugins.h"
#include "host/polygon_object.h"
#include "host/render.h"
#include "host/render_data.h"

namespace cinema {
namespace {

constexpr Int32 kProbePost = 424330;
// The probe's engine check refuses this engine, so a render that names it must run without calling
// the post.
constexpr Int32 kSkippedEngine = 300001061;

// Every video post call as "name:open|close", with what the post saw.
struct Seen {
    std::vector<std::string> calls;
    std::vector<RENDERRESULT> error_slots;
    // Counts pixels with at least one fragment, added up over all posts: two active posts count
    // the same pixel twice.
    Int32 fragment_pixels = 0;
    Int32 two_fragment_pixels = 0;
    // The largest weight found on a pixel that holds a single fragment, meaning one surface covers
    // whatever part of the pixel is covered.
    float full_weight = 0;
    bool fragments_missing = false;
    bool linear = false;
    Int32 lights = 0;
    RayParameter region;
    std::vector<Int32> document_engines;  // the engine the document's render settings named at each call
};
// Global because the plugin factory creates the posts without any pointer to the test; all of them
// share this record, which is how the call order between posts becomes visible.
Seen g_seen;

class ProbePost : public VideoPostData {
public:
    bool Init(GeListNode* node, bool) override {
        // Entry 1 is the probe's own switch. GetRenderInfo reads it back, so a test can clear it
        // on a node to stop asking for fragments.
        static_cast<BaseList2D*>(node)->GetDataInstance()->SetBool(1, true);  // asks for fragments
        return true;
    }
    VIDEOPOSTINFO GetRenderInfo(BaseVideoPost* node) override {
        return node->GetDataInstance()->GetBool(1) ? VIDEOPOSTINFO::STOREFRAGMENTS : VIDEOPOSTINFO::NONE;
    }
    bool RenderEngineCheck(const BaseVideoPost*, Int32 engine) const override {
        return engine != kSkippedEngine;
    }
    RENDERRESULT Execute(BaseVideoPost* node, VideoPostStruct* vps) override {
        const std::string name = node->GetName().Utf8();
        g_seen.calls.push_back(name + (vps->open ? ":open" : ":close"));
        // Pushed on every call, so error_slots[i] belongs to calls[i] and shows the error as it
        // stood before this post did anything.
        g_seen.error_slots.push_back(*vps->error);
        // A missing engine entry is recorded as -1, which keeps it apart from an engine that is
        // really named.
        g_seen.document_engines.push_back(
            vps->doc->GetActiveRenderData()->GetDataInstance()->GetInt32(RDATA_RENDERENGINE, -1));
        // Calls are logged above for every stage, but only the closing RENDER call goes on to read
        // fragments and pixels.
        if (vps->vp != VIDEOPOSTCALL::RENDER || vps->open) return RENDERRESULT::OK;
        g_seen.linear = vps->render->IsLinearWorkflow();
        g_seen.lights = vps->vd->GetLightCount();
        g_seen.region = *vps->vd->GetRayParameter();
        const RayParameter& r = g_seen.region;
        // Right and bottom are inclusive, hence the + 1: a region from 0 to 39 is 40 pixels wide.
        const Int32 w = r.right - r.left + 1;
        for (Int32 y = r.top; y <= r.bottom; ++y) {
            // The result is an array of w list heads, one per pixel; a null head is a pixel where
            // no surface was kept. A null array means no fragments at all, and the tint below
            // still runs.
            VPFragment** row = vps->vd->GetFragments(r.left, y, w, VPGETFRAGMENTS::Z_P);
            if (!row) {
                g_seen.fragments_missing = true;
                break;
            }
            for (Int32 x = 0; x < w; ++x) {
                if (!row[x]) continue;
                ++g_seen.fragment_pixels;
                float sum = 0;
                int n = 0;
                // Fragments of a pixel form a linked list, one entry per step; n is its length and
                // sum its total weight.
                for (VPFragment* f = row[x]; f; f = f->next, ++n) sum += f->weight;
                if (n == 2) ++g_seen.two_fragment_pixels;
                if (n == 1) g_seen.full_weight = std::max(g_seen.full_weight, sum);
            }
            vps->vd->FreeFragments(row);
        }
        // Tint: the first row red.
        VPBuffer* rgba = vps->render->GetBuffer(VPBUFFER_RGBA);
        // The loop below steps by 4 floats per pixel, so it relies on CPP being 4: 40 pixels then
        // take 160 floats.
        float* line = NewLineBuffer(Int64(w) * rgba->GetInfo(VPGETINFO::CPP));
        if (!line) return RENDERRESULT::OUTOFMEMORY;
        // Reading the row first keeps green, blue and alpha as they were, since only every fourth
        // float, the red one, is overwritten.
        rgba->GetLine(r.left, 0, w, line, 32, true);
        for (Int32 x = 0; x < w; ++x) line[4 * x] = 1.0f;
        rgba->SetLine(r.left, 0, w, line, 32, true);
        DeleteLineBuffer(line);
        // The failure is chosen by the post's name and returned after the tint, so renaming the
        // node is enough to make it succeed.
        return name == "fails" ? RENDERRESULT::OUTOFMEMORY : RENDERRESULT::OK;
    }
};

class RenderVideoPosts : public testing::Test {
protected:
    void SetUp() override {
        PluginRegistry::Instance().Clear();
        // The type has to be registered before AddPost allocates a node of it; the registry was
        // just emptied.
        ASSERT_TRUE(RegisterVideoPostPlugin(
            kProbePost, "Probe", 0, [] { return static_cast<NodeData*>(new ProbePost); }, "", 0, 0));
        g_seen = Seen();
        doc_ = std::make_unique<BaseDocument>();
        // A wall filling the lower half of a 40 x 30 picture; a board in front of it cuts pixels diagonally.
        PolygonObject* wall = PolygonObject::Alloc(4, 1);
        Vector* p = wall->GetPointW();
        p[0] = {-1000, -1000, 0};
        p[1] = {-1000, 0.3, 0};
        p[2] = {1000, 0.3, 0};
        p[3] = {1000, -1000, 0};
        wall->GetPolygonW()[0] = CPolygon(0, 1, 2, 3);
        doc_->InsertObject(wall, nullptr);
        BaseObject* camera = doc_->GetRenderBaseDraw()->GetEditorCamera();
        camera->SetMl(Matrix(Vector(0, 0, -1000), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
        settings_.SetInt32(RDATA_XRES, 40);
        settings_.SetInt32(RDATA_YRES, 30);
        settings_.SetInt32(RDATA_ANTIALIASING, 2);
    }
    void TearDown() override {
        // The refused allocations and the serial switch are process-wide, so they are put back
        // here even when a test stops early at an ASSERT.
        FailNextLineBufferAllocations(0);
        maxon::SetParallelLoopsSerial(false);
        PluginRegistry::Instance().Clear();
    }
    BaseVideoPost* AddPost(const char* name) {
        BaseVideoPost* post = BaseVideoPost::Alloc(kProbePost);
        post->SetName(name);
        // Appending keeps the order of the AddPost calls, which is the order the tests expect the
        // posts to be called in.
        doc_->GetActiveRenderData()->InsertVideoPostLast(post);
        return post;
    }

    std::unique_ptr<BaseDocument> doc_;
    BaseContainer settings_;
};

TEST_F(RenderVideoPosts, EveryActivePostIsCalledInOrderAroundTheRender) {
    AddPost("a");
    AddPost("off")->SetBit(BIT_VPDISABLED);
    AddPost("b");
    doc_->GetActiveRenderData()->InsertVideoPostLast(BaseVideoPost::Alloc(77));  // no video post data
    BaseBitmap bmp;
    ASSERT_EQ(RenderDocument(doc_.get(), settings_, &bmp), RENDERRESULT::OK);
    const std::vector<std::string> expected = {"a:open", "b:open", "a:close", "b:close"};
    EXPECT_EQ(g_seen.calls, expected);
    EXPECT_TRUE(g_seen.linear);
    EXPECT_EQ(g_seen.lights, 0);
    EXPECT_EQ(g_seen.region.right, 39);
    EXPECT_EQ(g_seen.region.bottom, 29);
    // Both posts count the same picture: 2 posts x 40 pixels x 15 rows = 1200.
    EXPECT_FALSE(g_seen.fragments_missing);
    // The wall covers the rows below the middle, the row through its edge in part.
    EXPECT_GE(g_seen.fragment_pixels, 2 * 40 * 15);
    EXPECT_EQ(g_seen.full_weight, 256.0f);
    // The first row, black background, was tinted red by the posts (the last write wins).
    Int32 r, g, b;
    bmp.GetPixel(5, 0, r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);

    // The engine check keeps a post out; the renderer keeps no fragments unless a post asks.
    g_seen = Seen();
    settings_.SetInt32(RDATA_RENDERENGINE, kSkippedEngine);
    ASSERT_EQ(RenderDocument(doc_.get(), settings_, &bmp), RENDERRESULT::OK);
    EXPECT_TRUE(g_seen.calls.empty());
    settings_.SetInt32(RDATA_RENDERENGINE, 0);
    // The switch is cleared on all posts, as a single one still asking would make the renderer
    // keep fragments.
    for (BaseVideoPost* post : doc_->GetActiveRenderData()->GetVideoPosts())
        post->GetDataInstance()->SetBool(1, false);
    ASSERT_EQ(RenderDocument(doc_.get(), settings_, &bmp), RENDERRESULT::OK);
    EXPECT_TRUE(g_seen.fragments_missing);
}

TEST_F(RenderVideoPosts, TheDocumentNamesTheEngineItRendersWithWhileTheRenderRuns) {
    AddPost("a");
    // These are the document's own settings, separate from settings_, which is what RenderDocument
    // receives; the two may name different engines.
    BaseContainer& own = *doc_->GetActiveRenderData()->GetDataInstance();
    BaseBitmap bmp;
    const struct {
        const char* what;
        bool named;  // the document's settings name an engine (the gobo one)
        Int32 rendered_with;
    } cases[] = {
        {"another engine", true, kRenderEngineStandard},
        {"its own engine", true, kRenderEngineGobo},
        {"none named", false, kRenderEngineGobo},
    };
    for (const auto& c : cases) {
        if (c.named) {
            own.SetInt32(RDATA_RENDERENGINE, kRenderEngineGobo);
        } else {
            // Removing the entry differs from setting a value: after the render it must be absent
            // again, which the Contains check below proves.
            own.RemoveData(RDATA_RENDERENGINE);
        }
        g_seen = Seen();
        settings_.SetInt32(RDATA_RENDERENGINE, c.rendered_with);
        ASSERT_EQ(RenderDocument(doc_.get(), settings_, &bmp), RENDERRESULT::OK) << c.what;
        ASSERT_FALSE(g_seen.document_engines.empty()) << c.what;
        for (const Int32 seen : g_seen.document_engines) EXPECT_EQ(seen, c.rendered_with) << c.what;
        // Given back as it was.
        EXPECT_EQ(own.Contains(RDATA_RENDERENGINE), c.named) << c.what;
        if (c.named) {
            EXPECT_EQ(own.GetInt32(RDATA_RENDERENGINE), kRenderEngineGobo) << c.what;
        }
    }
}

TEST_F(RenderVideoPosts, FragmentsSplitPixelsBetweenSurfaces) {
    AddPost("a");
    // A board whose edge runs through pixel centres at an angle: pixels see the wall and the board.
    PolygonObject* board = PolygonObject::Alloc(3, 1);
    board->GetPointW()[0] = {-300, -300, -10};
    board->GetPointW()[1] = {300, -300, -10};
    // The slanted edge runs from (300, -300) to (-300, 100). It drops below the wall's top at
    // about x = -150, and from there on its pixels can hold both board and wall.
    board->GetPointW()[2] = {-300, 100, -10};
    board->GetPolygonW()[0] = CPolygon(0, 1, 2);
    doc_->InsertObject(board, nullptr);
    BaseBitmap bmp;
    ASSERT_EQ(RenderDocument(doc_.get(), settings_, &bmp), RENDERRESULT::OK);
    EXPECT_GT(g_seen.two_fragment_pixels, 5);
}

TEST_F(RenderVideoPosts, ErrorsBreaksAndRefusedLineBuffersReachTheRenderResult) {
    AddPost("fails");
    AddPost("after");
    BaseBitmap bmp;
    EXPECT_EQ(RenderDocument(doc_.get(), settings_, &bmp), RENDERRESULT::OUTOFMEMORY);
    ASSERT_EQ(g_seen.error_slots.size(), 4u);
    // The order is fails:open, after:open, fails:close, after:close, so slot 3 is the first call
    // made after the failure was returned.
    EXPECT_EQ(g_seen.error_slots[3], RENDERRESULT::OUTOFMEMORY);  // the later post sees the error
    doc_->GetActiveRenderData()->GetFirstVideoPost()->SetName("ok");

    g_seen = Seen();
    FailNextLineBufferAllocations(1);
    EXPECT_EQ(RenderDocument(doc_.get(), settings_, &bmp), RENDERRESULT::OUTOFMEMORY);
    FailNextLineBufferAllocations(0);

    g_seen = Seen();
    ScriptedBreakThread after_rows;
    after_rows.BreakAfterRow(3);
    // Run serially, rows finish in order, so the break after row 3 falls at the same place each
    // time. The closing calls must then be left out.
    maxon::SetParallelLoopsSerial(true);
    EXPECT_EQ(RenderDocument(doc_.get(), settings_, &bmp, 0, &after_rows), RENDERRESULT::USERBREAK);
    maxon::SetParallelLoopsSerial(false);
    EXPECT_EQ(g_seen.calls, (std::vector<std::string>{"ok:open", "after:open"}));
    ScriptedBreakThread third_call;
    // The break starts at the third question and stays: two answers of false, then true from there
    // on.
    third_call.BreakFromCall(3);
    EXPECT_FALSE(third_call.TestBreak());
    EXPECT_FALSE(third_call.TestBreak());
    EXPECT_TRUE(third_call.TestBreak());
    EXPECT_TRUE(third_call.TestBreak());

    settings_.SetInt32(RDATA_XRES, kMaxBitmapEdge + 1);
    EXPECT_EQ(RenderDocument(doc_.get(), settings_, &bmp), RENDERRESULT::OUTOFMEMORY);
    float* none = NewLineBuffer(0);
    EXPECT_EQ(none, nullptr);
}

TEST(VPBuffers, LinesReadAndWriteWholeRowsOfFloats) {
    VPBuffer buffer(3, 2);
    EXPECT_EQ(buffer.GetInfo(VPGETINFO::CPP), 4);
    EXPECT_EQ(buffer.GetInfo(VPGETINFO::BITDEPTH), 32);
    const float row[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Starts at pixel 1 of row 1 and covers 2 pixels, exactly to the end of the 3-wide row: 2 x 4
    // = 8 floats.
    EXPECT_TRUE(buffer.SetLine(1, 1, 2, row, 32, false));
    float back[8] = {};
    EXPECT_TRUE(buffer.GetLine(1, 1, 2, back, 32, true));
    EXPECT_EQ(back[7], 8.0f);
    // Pixels 2 and 3 are asked for, but the row ends at 2; the whole read is refused rather than
    // shortened. Below, row 2 of a 2-row buffer and a depth of 8 bits are refused too.
    EXPECT_FALSE(buffer.GetLine(2, 1, 2, back, 32, false));  // past the row's end
    EXPECT_FALSE(buffer.GetLine(0, 2, 1, back, 32, false));
    EXPECT_FALSE(buffer.SetLine(0, 0, 1, row, 8, false));
    Render render(3, 2, false);
    EXPECT_NE(render.GetBuffer(VPBUFFER_RGBA), nullptr);
    EXPECT_EQ(render.GetBuffer(99), nullptr);
    EXPECT_FALSE(render.IsLinearWorkflow());
}

}  // namespace
}  // namespace cinema
