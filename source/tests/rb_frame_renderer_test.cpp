// The frame renderer on the example venues, loaded and evaluated as the host program does: each message from
// its cause, the view and camera keys, solo, test-pattern and content frames rendered on a copy while the
// user's scene stays as it was, the quality and engine settings, the time budget and the top view's log.
#include "report/rb_frame_renderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "../../tests/scenes/panorama_scenes.h"
#include "halyx_build_paths.h"
#include "host/base_draw.h"
#include "host/document.h"
#include "host/jobs.h"
#include "host/module.h"
#include "host/plugins.h"
#include "host/polygon_object.h"
#include "host/render.h"
#include "host/tags.h"
#include "plugin_root.h"
#include "preferences.h"
#include "preferences_scope.h"
#include "projector/illumination/scene_hook.h"
#include "projector/illumination/scene_sync.h"
#include "projector/record/projector_functions.h"
#include "projector/record/row_state.h"
#include "projector_test_catalogue.h"
#include "report/batch/progress_log.h"
#include "report/rb_canvas.h"
#include "report/rb_model.h"
#include "report/rb_numbers.h"
#include "report/rb_pagination.h"
#include "report/rb_pdf_writer.h"
#include "report/rb_render_cache.h"
#include "report_venue_fixture.h"
#include "startup/plugin_main.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;

// Deleter that hands a rendered bitmap back to the host's own Free, so a Picture releases it on
// every way out of a test, a failed ASSERT included. A null result is simply an empty Picture.
struct BitmapFree {
    void operator()(BaseBitmap* b) const { BaseBitmap::Free(b); }
};
using Picture = std::unique_ptr<BaseBitmap, BitmapFree>;

// The sum is not divided by the pixel count, so two results compare only between pictures of the
// same size. Two pixels (10, 20, 30) and (1, 2, 3) give 66.
double Brightness(const BaseBitmap& bitmap) {
    double sum = 0.0;
    for (Int32 y = 0; y < bitmap.GetBh(); ++y) {
        for (Int32 x = 0; x < bitmap.GetBw(); ++x) {
            Int32 r = 0, g = 0, b = 0;
            bitmap.GetPixel(x, y, r, g, b);
            sum += r + g + b;
        }
    }
    return sum;
}

// Counts a pixel once however many of its channels differ, with no tolerance, so 0 means identical
// pictures. The loops run over the size of a, so b must be at least as large.
Int64 DifferingPixels(const BaseBitmap& a, const BaseBitmap& b) {
    Int64 n = 0;
    for (Int32 y = 0; y < a.GetBh(); ++y) {
        for (Int32 x = 0; x < a.GetBw(); ++x) {
            Int32 r0 = 0, g0 = 0, b0 = 0, r1 = 0, g1 = 0, b1 = 0;
            a.GetPixel(x, y, r0, g0, b0);
            b.GetPixel(x, y, r1, g1, b1);
            n += (r0 != r1 || g0 != g1 || b0 != b1) ? 1 : 0;
        }
    }
    return n;
}

// Shared helpers for the tests below: they open a venue, find an object by name, build its key and
// render a frame. Prefixes such as "cam:" and "proj:" are added by the tests, as Key returns the
// bare object key.
class RbFrameRendererTest : public testing::ReportVenueTest {
protected:
    // The qualified call is needed because this Open hides the one of the base class.
    static BaseDocument* Open(const char* name) { return ReportVenueTest::Open(Venue(name)); }
    // Depth first: an object is tested before its children, and its children before its next
    // sibling, so with duplicate names the first in that order is returned. A null start gives
    // null.
    static BaseObject* Named(BaseObject* first, const std::string& name) {
        for (BaseObject* op = first; op; op = op->GetNext()) {
            if (op->GetName().Utf8() == name) return op;
            if (BaseObject* below = Named(op->GetDown(), name)) return below;
        }
        return nullptr;
    }
    static std::string Key(const BaseObject* op) { return RbObjectKey(ObjectGuidHash(op)); }

    // Reorders the renderer's arguments so that the ones tests vary most come first. Engine -1
    // means no override, and a budget of 0 sets no time limit. The message is passed through
    // without being cleared, so a test that reuses one string may still see earlier text.
    Picture Render(BaseDocument* doc, const std::string& key, std::string& message, Int32 quality = 1,
                   const std::vector<std::string>& pattern = {}, const std::string& solo = {},
                   const std::vector<std::string>& content = {}, Int32 engine = kRenderEngineGobo,
                   Int32 w = 96, Int32 h = 54, double budget = 0.0) {
        return Picture(
            RbRenderFrame(doc, key, w, h, quality, pattern, message, budget, engine, solo, content));
    }
};

TEST_F(RbFrameRendererTest, EachMessageFromItsCause) {
    BaseDocument* doc = Open("outdoor_facade.json");
    ASSERT_NE(doc, nullptr);
    BaseObject* camera = Named(doc->GetFirstObject(), "Render camera");
    ASSERT_NE(camera, nullptr);
    const std::string cam = "cam:" + Key(camera);
    // No passes run after this insertion, so the projector stays unbuilt and has no camera when
    // its frame is asked for.
    BaseObject* unbuilt = BaseObject::Alloc(kProjectorObjectId);
    doc->InsertObject(unbuilt, nullptr);
    const std::string unbuilt_key = "proj:" + Key(unbuilt);

    // One refused render: arrange runs just before the call, and message_before is what the
    // message string holds when the call starts, which shows whether the renderer overwrites it or
    // leaves it.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        BaseDocument* document;
        std::string key;
        Int32 width;
        std::string message_before;
        std::string expected;
    };
    // An unknown "cam:" key sets a message, while an unknown "proj:" key returns null and leaves
    // the caller's text, hence "earlier" on both sides. The last three cases each arm one
    // allocation failure, and each has to be used up by its own render.
    const std::vector<Case> cases = {
        {"no document", [] {}, nullptr, "top", 32, "", "Nothing to render."},
        {"no width", [] {}, doc, "top", 0, "", "Nothing to render."},
        {"unbuilt projector", [] {}, doc, unbuilt_key, 32, "",
         "This projector has no camera yet: select it once so it is built."},
        {"unknown key", [] {}, doc, "cam:0123456789abcdef", 32, "",
         "The camera of this frame is no longer in the scene."},
        {"other form", [] {}, doc, "balcony", 32, "", "The camera of this frame is no longer in the scene."},
        {"message kept", [] {}, doc, "proj:0000000000000000", 32, "earlier", "earlier"},
        {"document copy", [] { FailNextDocumentAllocations(1); }, doc, cam, 32, "", "Out of memory."},
        {"bitmap", [] { FailNextBitmapAllocations(1); }, doc, cam, 32, "", "Out of memory."},
        {"top-view camera", [] { FailNextObjectAllocations(1); }, doc, "top", 32, "", "Out of memory."},
    };
    // Read after the unbuilt projector went in, so the comparison at the end covers the renders
    // and the freed camera but not this test's own insertion.
    const Int64 changes = doc->GetChangeCount();
    for (const Case& c : cases) {
        c.arrange();
        std::string message = c.message_before;
        Picture picture(RbRenderFrame(c.document, c.key, c.width, 18, 0, {}, message, 0.0, -1, {}, {}));
        EXPECT_EQ(picture, nullptr) << c.what;
        EXPECT_EQ(message, c.expected) << c.what;
    }
    // Disarms failures a render did not reach, so they cannot strike a later allocation here or in
    // another test.
    FailNextDocumentAllocations(0);
    FailNextBitmapAllocations(0);
    FailNextObjectAllocations(0);

    // Off the host's main thread.
    std::string message;
    // The join finishes the call before the message is read. A render from another thread is
    // refused with the same words as a missing document.
    std::thread([&] { Picture p(RbRenderFrame(doc, cam, 32, 18, 0, {}, message, 0.0, -1, {}, {})); }).join();
    EXPECT_EQ(message, "Nothing to render.");

    // A deleted camera.
    message.clear();
    // This success shows that the key is valid, so the refusal after the camera is freed can come
    // from the deletion alone.
    Picture ok = Render(doc, cam, message);
    ASSERT_NE(ok, nullptr) << message;
    EXPECT_EQ(ok->GetBw(), 96);
    EXPECT_EQ(ok->GetBh(), 54);
    // The key is a string made earlier, so the next render looks the camera up by key and nothing
    // here touches the freed object.
    BaseObject::Free(camera);
    EXPECT_EQ(Render(doc, cam, message), nullptr);
    EXPECT_EQ(message, "The camera of this frame is no longer in the scene.");
    // Neither the refusals, nor the finished render, nor freeing the camera may have moved the
    // user document's change count.
    EXPECT_EQ(doc->GetChangeCount(), changes);
}

// A render the host's renderer refuses says the renderer's own words after its code, as a sentence.
TEST_F(RbFrameRendererTest, ARefusedRenderSaysWhyAfterItsCode) {
    BaseDocument* doc = Open("conference_hall.json");
    ASSERT_NE(doc, nullptr);
    const std::string cam = "cam:" + Key(Named(doc->GetFirstObject(), "Render camera"));
    // At 2e15 units the triangle lies at twice the 1e15 limit that the expected message names.
    testing::InsertFarTriangle(doc, "Far floor", Vector(2e15, 0.0, 0.0));
    const std::string said =
        "The render failed (code 20). Object \"Far floor\": its point 0 lies beyond the shadow rays' reach "
        "(1e15 units from the origin).";
    // The limit concerns the scene and not the viewpoint, so the camera frame and the projector
    // frame must give the same words.
    for (const std::string& key : {cam, "proj:" + Key(ListDocumentProjectors(doc).front())}) {
        // A fresh string for each key, so the second render cannot pass on the text left by the
        // first.
        std::string message;
        EXPECT_EQ(Render(doc, key, message, 0, {}, {}, {}, -1), nullptr) << key;
        EXPECT_EQ(message, said) << key;
    }
}

TEST_F(RbFrameRendererTest, ABudgetPassedStopsTheRender) {
    BaseDocument* doc = Open("outdoor_facade.json");
    ASSERT_NE(doc, nullptr);
    const std::string cam = "cam:" + Key(Named(doc->GetFirstObject(), "Render camera"));
    std::atomic<bool> done{false};
    // The clock is moved forward again and again because a jump made before the render notes its
    // start time would not count against the budget. One jump of 121000 ms is 121 s, enough to
    // pass the 120 s limit once it falls inside the render.
    std::thread jumper([&] {
        while (!done.load()) {
            maxon::JumpWallClock(121000.0);
            std::this_thread::yield();
        }
    });
    std::string message;
    // A larger frame than the default 96 by 54, which gives the jumps more time to land while the
    // render is running.
    Picture p = Render(doc, cam, message, 0, {}, {}, {}, -1, 400, 225, 120.0);
    // Must be set before the join, as the jumper loops until it sees the flag.
    done = true;
    jumper.join();
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(message, "The render took longer than 120 s and was stopped.");

    // A budget of 0 never runs out: the clock then leaps 1e9 ms, about 11.6 days, and the break
    // test still answers false.
    RbRenderBreak unlimited(0.0, GeGetMilliSeconds());
    maxon::JumpWallClock(1.0e9);
    EXPECT_FALSE(unlimited.TestBreak());
    EXPECT_STREQ(unlimited.GetThreadName(), "Installation report render");
}

TEST_F(RbFrameRendererTest, TheViewWithoutSceneCameraLooksThroughTheEditorCamera) {
    BaseDocument* doc = Open("outdoor_facade.json");
    ASSERT_NE(doc, nullptr);
    BaseObject* camera = Named(doc->GetFirstObject(), "Render camera");
    BaseDraw* view = doc->GetActiveBaseDraw();
    // With no scene camera set, the view falls back on its editor camera, which then receives the
    // render camera's matrix and its parameters. Both are needed for an exact match, since
    // position alone would leave the lens settings different.
    view->SetSceneCamera(nullptr);
    view->GetEditorCamera()->SetMg(camera->GetMg());
    if (const BaseContainer* bc = camera->GetDataInstance()) view->GetEditorCamera()->SetData(*bc);
    std::string message;
    Picture through_view = Render(doc, "view", message);
    Picture through_camera = Render(doc, "cam:" + Key(camera), message);
    ASSERT_NE(through_view, nullptr) << message;
    ASSERT_NE(through_camera, nullptr) << message;
    EXPECT_EQ(DifferingPixels(*through_view, *through_camera), 0);
    // Rules out two equally black pictures, which would also have no differing pixels.
    EXPECT_GT(Brightness(*through_view), 0.0);
    // Rendering through the view must not leave a scene camera set in the user's own view.
    EXPECT_EQ(view->GetSceneCamera(doc), nullptr);
}

TEST_F(RbFrameRendererTest, SoloPatternAndContentChangeOnlyTheCopy) {
    BaseDocument* doc = Open("outdoor_facade.json");
    ASSERT_NE(doc, nullptr);
    const std::vector<BaseObject*> projectors = ListDocumentProjectors(doc);
    ASSERT_EQ(projectors.size(), 4u);
    const std::string cam = "cam:" + Key(Named(doc->GetFirstObject(), "Render camera"));
    std::vector<std::string> keys;
    for (const BaseObject* p : projectors) keys.push_back("proj:" + Key(p));
    const Int64 changes = doc->GetChangeCount();
    // The second projector is among those the solo frame switches off, so its dirty count would
    // show a change made to the original instead of the copy.
    const UInt32 dirty = projectors[1]->GetDirty(DirtyFlags::Data);

    std::string message;
    // Three frames from one camera: the first passes all four keys as content, the second gives
    // the first projector the test pattern and solos it, and the third puts the pattern on all
    // four.
    Picture all = Render(doc, cam, message, 1, {}, {}, keys);
    Picture solo = Render(doc, cam, message, 1, {keys[0]}, keys[0]);
    Picture pattern = Render(doc, cam, message, 1, keys);
    ASSERT_NE(all, nullptr) << message;
    ASSERT_NE(solo, nullptr) << message;
    ASSERT_NE(pattern, nullptr) << message;
    // Three of the four projectors are off in the solo frame: the wall is much darker.
    EXPECT_LT(Brightness(*solo), 0.8 * Brightness(*pattern));
    // If the content keys were ignored or treated as pattern keys, these two frames could come out
    // the same.
    EXPECT_GT(DifferingPixels(*pattern, *all), 0);
    // The solo frame turned projectors off on the copy, so all four must still be active here,
    // with the change and dirty counts as they were.
    for (const BaseObject* p : projectors) EXPECT_TRUE(IsProjectorActive(p));
    EXPECT_EQ(doc->GetChangeCount(), changes);
    EXPECT_EQ(projectors[1]->GetDirty(DirtyFlags::Data), dirty);
}

// With no projector keeping a light of its own, the slides reach the walls by camera mapping only: a solo
// frame shows its projector's card alone, as when the others are switched off in the scene itself, also where
// the others' images fall on its own (here all four stand in one place).
TEST_F(RbFrameRendererTest, ASoloFrameLeavesNoOtherSlideMappedByCamera) {
    // Has to stand before the venue is opened, so that the first evaluation already runs with no
    // projector holding its own light.
    testing::PreferencesScope no_own_light({{kPrefOwnLightCount, 0.0}});
    BaseDocument* doc = Open("outdoor_facade.json");
    ASSERT_NE(doc, nullptr);
    const std::vector<BaseObject*> projectors = ListDocumentProjectors(doc);
    ASSERT_EQ(projectors.size(), 4u);
    // A pass can queue main-thread jobs that change the scene, and that change needs another pass,
    // so the two alternate. Six rounds are run without checking whether anything still changes.
    const auto settle = [doc] {
        for (int pass = 0; pass < 6; ++pass) {
            doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
            maxon::RunMainThreadJobs();
        }
    };
    // All four share the first projector's matrix, so their images overlap fully and a slide left
    // over from another projector would show in the solo frame.
    for (std::size_t i = 1; i < projectors.size(); ++i) projectors[i]->SetMg(projectors[0]->GetMg());
    settle();
    // Counts the texture tags on top-level objects. Needing more than four, so more than one per
    // projector, makes sure mapping tags are present before the frames are compared.
    Int32 mapping_tags = 0;
    for (BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext()) {
        for (const BaseTag* tag : op->GetTags()) mapping_tags += tag->GetType() == kTextureTagType ? 1 : 0;
    }
    ASSERT_GT(mapping_tags, 4);
    const std::string key = "proj:" + Key(projectors[0]);
    std::string message;
    // Rendered while the other three are still on in the user's scene. Switching them off first
    // would make the comparison below hold even if solo did nothing.
    Picture solo = Render(doc, key, message, 0, {key}, key, {}, -1, 160, 90);
    ASSERT_NE(solo, nullptr) << message;
    for (std::size_t i = 1; i < projectors.size(); ++i) SetProjectorRowFlag(projectors[i], kRowActive, false);
    settle();
    // The same frame with no solo key: here the scene itself has the others off, which makes it
    // the reference for the solo picture.
    Picture alone = Render(doc, key, message, 0, {key}, {}, {}, -1, 160, 90);
    ASSERT_NE(alone, nullptr) << message;
    EXPECT_EQ(DifferingPixels(*solo, *alone), 0);
    // Equal pictures could both be blank, so the solo frame must also show the detail of a test
    // card.
    EXPECT_GT(PictureDetail(solo.get()), kTestCardDetail);
}

TEST_F(RbFrameRendererTest, ViewportQualityAndTheEngineOverride) {
    BaseDocument* doc = Open("outdoor_facade.json");
    ASSERT_NE(doc, nullptr);
    const std::string cam = "cam:" + Key(Named(doc->GetFirstObject(), "Render camera"));
    // With antialiasing off in the document, the viewport preset's own geometry antialiasing
    // becomes visible as a difference.
    doc->GetActiveRenderData()->GetDataInstance()->SetInt32(RDATA_ANTIALIASING, 0);
    doc->GetActiveRenderData()->GetDataInstance()->SetInt32(RDATA_RENDERENGINE, kRenderEngineStandard);
    std::string message;
    // Viewport without override: engine 0 and geometry antialiasing (5002 = 1).
    Picture viewport = Render(doc, cam, message, 0, {}, {}, {}, -1);
    // With override 0, the document's 5002 (none) stays, as it does for Realistic.
    Picture overridden = Render(doc, cam, message, 0, {}, {}, {}, 0);
    Picture realistic = Render(doc, cam, message, 1, {}, {}, {}, -1);
    ASSERT_NE(viewport, nullptr) << message;
    ASSERT_NE(overridden, nullptr) << message;
    ASSERT_NE(realistic, nullptr) << message;
    // The overridden viewport frame equals the realistic one to the pixel, so the document's
    // antialiasing was kept in both. The plain viewport frame must differ, which shows that its
    // preset really changes the edges.
    EXPECT_EQ(DifferingPixels(*overridden, *realistic), 0);
    EXPECT_GT(DifferingPixels(*viewport, *realistic), 0);
}

TEST_F(RbFrameRendererTest, TheTopViewOfOneProjectorAtTheOrigin) {
    BaseDocument* doc = BaseDocument::Alloc();
    SetActiveDocument(doc);
    doc->InsertObject(BaseObject::Alloc(kProjectorObjectId), nullptr);
    // The log is kept between renders, so it is emptied first; otherwise the text read below could
    // come from an earlier top view.
    RbResetTopViewLogForTesting();
    EXPECT_EQ(RbLastTopViewLog(), "");
    std::string message;
    FailNextDocumentAllocations(1);  // the camera is placed before the copy is made
    EXPECT_EQ(Render(doc, "top", message, 0, {}, {}, {}, -1, 1600, 900), nullptr);
    EXPECT_EQ(message, "Out of memory.");
    // The log is complete although the render failed. The numbers fit together: a 36 mm aperture
    // at 100 mm focal length sees 0.36 of the distance, so from 2133 cm about 768 cm across and,
    // at 1600 by 900, 432 cm in depth, which holds the 400 cm square with a margin.
    EXPECT_EQ(
        RbLastTopViewLog(),
        "bounds (-200, 0, -200) to (200, 0, 200), centre (0, 0, 0), camera at (0, 2133, 0) (2133 cm back), "
        "focal read back 100.0 mm, aperture 36.0 mm, looking along (0, -100, 0)");

    // Without projectors: the scene's geometry, else the 10 m cube.
    BaseDocument* empty = BaseDocument::Alloc();
    SetActiveDocument(empty);
    message.clear();
    Picture top = Render(empty, "top", message, 0, {}, {}, {}, -1, 64, 64);
    ASSERT_NE(top, nullptr) << message;
    // Searching backwards from position 0 makes this a prefix test, so the lens part of the log is
    // not compared. The camera stands 3000 cm above the cube's top at 500, hence 3500, and sees
    // 1080 cm of the 1000 cm cube in a square frame.
    EXPECT_EQ(RbLastTopViewLog().rfind("bounds (-500, -500, -500) to (500, 500, 500), centre (0, 0, 0), "
                                       "camera at (0, 3500, 0) (3000 cm back)",
                                       0),
              0u)
        << RbLastTopViewLog();
}

// The venue's demo report with its frames rendered through the queue, painted and written as a PDF (both in
// the test output folder): the pictures land in their frames on the page and in the file.
TEST_F(RbFrameRendererTest, TheVenuesFramesInItsPaintedPageAndPdf) {
    BaseDocument* doc = Open("outdoor_facade.json");
    ASSERT_NE(doc, nullptr);
    // One captured scene serves the report, the render queue and the page layout, so their frames
    // and keys agree.
    const RbSceneData scene = RbCaptureScene(doc);
    const RbReport report = RbDemoReport(scene);
    RbRenderCache cache;
    // Points into the report, which stays unchanged and outlives every use of the pointer.
    const RbBlock* first_frames = nullptr;
    for (const RbSection& section : report.sections) {
        for (const RbBlock& block : section.blocks) {
            if (block.kind != kRbBlockFrames && block.kind != kRbBlockAllViews) continue;
            if (!first_frames) first_frames = &block;
            cache.QueueBlock(block, scene);
        }
    }
    ASSERT_NE(first_frames, nullptr);
    std::string message;
    int rendered = 0;
    // Each call renders one queued frame and returns false when none is left. The message must
    // stay empty for every frame, so a single failed render fails the test.
    while (cache.RenderNext(doc, report, scene, message)) {
        EXPECT_EQ(message, "");
        ++rendered;
    }
    EXPECT_GT(rendered, 0);
    EXPECT_NE(cache.RenderedAt(first_frames->id), "");
    // Holds a reference to the cache, so the cache must outlive the painting and the PDF writing
    // that fetch pictures through it.
    const RbImageSource images = [&](Int32 block, Int32 frame) { return cache.Find(block, frame); };
    const RbPageList pages = RbLayoutPages(
        report, scene, [&](Int32 block, Int32 frame) { return cache.FrameState(block, frame); });

    // The first page with a picture, painted at 1.5 pixels per point.
    const RbPageItems* page = nullptr;
    std::size_t page_index = 0;
    for (std::size_t i = 0; i < pages.size() && !page; ++i) {
        for (const RbPageItem& item : pages[i]) {
            if (item.kind == kRbItemPicture && cache.Find(item.block_id, item.frame_index)) page = &pages[i];
        }
        // Set after the items are searched and before the loop condition ends the search, so it is
        // the index of the page that was found.
        page_index = i;
    }
    ASSERT_NE(page, nullptr);
    const double scale = 1.5;
    RbCanvas canvas;
    // A4 in points, 595.276 by 841.89, at 1.5 pixels per point is cut down to 892 by 1262 pixels.
    ASSERT_TRUE(canvas.Begin(static_cast<Int32>(595.276 * scale), static_cast<Int32>(841.89 * scale)));
    canvas.FillRect(0, 0, 595.276 * scale, 841.89 * scale, RbColour{1, 1, 1});
    canvas.PaintPage(*page, 0, 0, scale, images);
    canvas.End();
    // A copy, so dropping the alpha channel leaves the canvas's own bitmap as it was.
    BaseBitmap painted = *canvas.Bitmap();
    painted.RemoveAlphaChannel();
    Int32 pictures = 0;
    for (const RbPageItem& item : *page) {
        const BaseBitmap* picture = cache.Find(item.block_id, item.frame_index);
        // Frames without a rendered picture are skipped, as there is nothing to compare them with.
        if (item.kind != kRbItemPicture || !picture) continue;
        ++pictures;
        // The middle of the frame on the page shows the middle of the picture.
        Int32 r = 0, g = 0, b = 0, pr = 0, pg = 0, pb = 0;
        // Page points become pixels by the same scale as the painting: an item at x 100 and 200
        // wide has its middle at (100 + 100) * 1.5 = 300.
        painted.GetPixel(static_cast<Int32>((item.x + item.w / 2) * scale),
                         static_cast<Int32>((item.y + item.h / 2) * scale), r, g, b);
        picture->GetPixel(picture->GetBw() / 2, picture->GetBh() / 2, pr, pg, pb);
        // The picture is drawn at the frame's size and not pixel for pixel, so the two middles may
        // differ by up to 40 in each channel.
        EXPECT_NEAR(r, pr, 40) << item.block_id << "/" << item.frame_index;
        EXPECT_NEAR(g, pg, 40);
        EXPECT_NEAR(b, pb, 40);
    }
    // Without this, a page on which every item was skipped would pass the loop unchecked.
    EXPECT_GT(pictures, 0);

    const fs::path folder = fs::path(HALYX_TEST_OUTPUT_DIR) / "report_frames";
    fs::create_directories(folder);
    EXPECT_EQ(
        painted.Save(Filename::FromPath(folder / ("facade_page" + std::to_string(page_index + 1) + ".png")),
                     kImageFormatPng),
        ImageResult::Ok);
    const fs::path pdf = folder / "facade_report.pdf";
    std::string error;
    ASSERT_TRUE(RbWritePdf(Filename::FromPath(pdf), pages, report, images, error)) << error;
    const std::string bytes = RbPdfFileBytes(pages, report, images);
    // This entry marks an image object in a PDF, so the pictures are embedded in the file and not
    // just laid out.
    EXPECT_NE(bytes.find("/Subtype /Image"), std::string::npos);
    // Needs qpdf on the search path: a missing tool gives a non-zero status and fails the test
    // just as a damaged file does. The quotes keep a path with spaces in one piece.
    EXPECT_EQ(std::system(("qpdf --check '" + pdf.string() + "' > /dev/null 2>&1").c_str()), 0);
}

// A scene that reaches far along a projector's beam widens the projector's gate once the projector is first
// evaluated; until its next build the user's camera clips short of the wider gate. Each scene is evaluated
// once, as the batch and a window see a document between a change and the rebuild it queues: every
// projector's frame shows its card, for the fixture and for the far triangle in each direction, near and far,
// with the second projector at several headings.
TEST_F(RbFrameRendererTest, ProjectorFramesShowTheirCardsHoweverFarTheSceneReaches) {
    const fs::path fixture = fs::path(HALYX_SOURCE_DIR) / "tests" / "scenes" / "panorama_far_triangle.json";
    std::ifstream in(fixture, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // A fixture that cannot be opened reads as empty text and is caught here, before any variant
    // is made from it.
    ASSERT_FALSE(text.empty()) << fixture;
    std::vector<std::pair<std::string, std::string>> scenes = {{"the fixture", text}};
    for (const halyx_test::PanoramaVariant& v : halyx_test::PanoramaVariants())
        scenes.emplace_back(v.name, halyx_test::PanoramaSceneText(text, v));
    for (const auto& [name, scene] : scenes) {
        const fs::path file = folder_ / "panorama.json";
        // The temporary stream closes at the end of this statement, so the whole scene is on disk
        // before it is loaded. Each round overwrites the same file.
        std::ofstream(file, std::ios::binary) << scene;
        String error;
        BaseDocument* doc = LoadDocument(Filename::FromPath(file), &error);
        ASSERT_NE(doc, nullptr) << name << ": " << error.Utf8();
        SetActiveDocument(doc);
        ASSERT_TRUE(doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE));
        // The slides' camera mapping, brought in line as the scene hook does for the active document.
        SceneSyncState sync;
        // Syncing can change the scene, which then needs another pass before the next sync. The
        // loop ends once a sync reports nothing more to do, or after four rounds.
        for (int pass = 0; pass < 4 && SyncProjectorScene(sync, doc); ++pass)
            doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
        const std::vector<BaseObject*> projectors = ListDocumentProjectors(doc);
        ASSERT_EQ(projectors.size(), 2u) << name;
        for (const BaseObject* projector : projectors) {
            const std::string key = "proj:" + Key(projector);
            std::string message;
            Picture card = Render(doc, key, message, 0, {key}, {}, {}, -1, 160, 100);
            ASSERT_NE(card, nullptr) << name << ": " << message;
            // A clipped or empty frame has little detail, so passing the test card threshold shows
            // that the card is really visible.
            EXPECT_GT(PictureDetail(card.get()), kTestCardDetail)
                << name << ", " << projector->GetName().Utf8();
        }
        // Clears the documents before the next scene is loaded; the document and projector
        // pointers of this round are not used after it.
        ResetDocuments();
    }
}

TEST_F(RbFrameRendererTest, KeysAndBounds) {
    BaseDocument* doc = Open("conference_hall.json");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(RbFindObjectByKey(nullptr, "0000000000000000"), nullptr);
    // The last top-level object makes the search go past every earlier sibling before it finds the
    // key.
    BaseObject* last = doc->GetFirstObject();
    while (last->GetNext()) last = last->GetNext();
    EXPECT_EQ(RbFindObjectByKey(doc->GetFirstObject(), Key(last)), last);
    Vector min, max;
    bool found = false;
    RbSceneBounds(doc->GetFirstObject(), min, max, found);
    EXPECT_TRUE(found);
    EXPECT_LT(min.x, max.x);
    // Whole numbers, with halves rounded away from zero: -1.5 becomes -2, 2133.33 becomes 2133,
    // and -0.4 is written as 0 without a minus sign.
    EXPECT_EQ(RbFormatVector(Vector(-0.4, 2133.33, -1.5)), "(0, 2133, -2)");
}

}  // namespace
}  // namespace cinema
