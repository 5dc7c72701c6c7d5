/*
 * Renders a small lit wall through the luma post and compares the picture with one worked out
 * separately from the same fragments. Two capture posts stand around the luma posts: the first
 * stores the float image and the fragments in g_captured and arms the test's thread, the second
 * stores the image afterwards. Expected then repeats the blend for one pixel from the stored data,
 * and Changed tells whether the pixel was touched. Posts run in the order in which they were
 * inserted, so the capture posts have to be added before and after the luma posts. A further
 * render with them overwrites g_captured.
 */
#include "projector/illumination/luma_videopost.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "halyx_build_paths.h"
#include "host/bitmap.h"
#include "host/parallel.h"
#include "host/render.h"
#include "host/render_data.h"
#include "host/view_painter.h"
#include "host_frames.h"
#include "illumination_fixture.h"
#include "projector/illumination/luma_overlay_draw.h"
#include "projector/illumination/luma_settings.h"

namespace cinema {
namespace {

constexpr Int32 kCapturePost = 424331;

// Copied out of the host's fragment, because the chains are given back as soon as a row has been
// read.
struct Fragment {
    Vector p;
    float weight;
};

// A thread whose TestBreak answers true from its n-th call once the luma pass is about to run.
class CountingThread : public BaseThread {
public:
    // The && chain stops before the count while armed is false or break_at is 0, so calls made
    // earlier in the render do not count. With break_at 3 the answers are false, false, true, and
    // true from then on.
    bool TestBreak() override { return armed && break_at > 0 && ++calls >= break_at; }
    bool armed = false;
    int calls = 0;
    int break_at = 0;
};

// What the capture posts saw: the float image before the luma posts and after them, the fragments.
struct Captured {
    // Four floats per pixel, so pixel i starts at 4 * i.
    std::vector<float> before, after;
    // Row by row: pixel x, y is at y * width + x. An empty chain is background.
    std::vector<std::vector<Fragment>> fragments;  // per pixel, chain order
    Int32 width = 0, height = 0;
    bool linear = false;
    // Not owned. Null for a render that cannot be stopped; otherwise the thread has to outlive the
    // render.
    CountingThread* thread = nullptr;
};
// Global because the host makes the CapturePost objects itself, through the factory given at
// registration, and so a test cannot hand them anything.
Captured g_captured;

class CapturePost : public VideoPostData {
public:
    // Asks the host to keep the fragments; without it GetFragments would have nothing to read.
    VIDEOPOSTINFO GetRenderInfo(BaseVideoPost*) override { return VIDEOPOSTINFO::STOREFRAGMENTS; }
    RENDERRESULT Execute(BaseVideoPost* node, VideoPostStruct* vps) override {
        // Acts on the closing RENDER call only, when the pixels have been rendered; the other
        // calls pass through.
        if (vps->vp != VIDEOPOSTCALL::RENDER || vps->open) return RENDERRESULT::OK;
        const std::vector<float>& pixels = vps->render->GetBuffer(VPBUFFER_RGBA)->Pixels();
        // One class plays both parts, told apart by the name of the node.
        if (node->GetName().Utf8() == "after") {
            g_captured.after = pixels;
            return RENDERRESULT::OK;
        }
        g_captured.before = pixels;
        const RayParameter& r = *vps->vd->GetRayParameter();
        g_captured.width = r.right - r.left + 1;
        g_captured.height = r.bottom - r.top + 1;
        g_captured.linear = vps->render->IsLinearWorkflow();
        // Empties the chains of an earlier render as well, which matters where a test renders
        // twice.
        g_captured.fragments.assign(static_cast<std::size_t>(g_captured.width * g_captured.height), {});
        for (Int32 y = r.top; y <= r.bottom; ++y) {
            VPFragment** row = vps->vd->GetFragments(r.left, y, g_captured.width, VPGETFRAGMENTS::Z_P);
            if (!row) continue;
            for (Int32 x = 0; x < g_captured.width; ++x) {
                for (VPFragment* f = row[x]; f; f = f->next) {
                    g_captured.fragments[static_cast<std::size_t>(y * g_captured.width + x)].push_back(
                        {f->p, f->weight});
                }
            }
            // Only after the copy: the chain pointers must not be used once the row is freed.
            vps->vd->FreeFragments(row);
        }
        // Done last, so that the next TestBreak is call 1 of the count.
        if (g_captured.thread) g_captured.thread->armed = true;
        return RENDERRESULT::OK;
    }
};

std::vector<std::string> HudTextsOf(const BaseDraw& view) {
    std::vector<std::string> out;
    for (const DrawCall& c : view.GetDrawLog()) {
        if (c.kind == DrawCallKind::HUDText) out.push_back(c.text.Utf8());
    }
    return out;
}

class LumaVideoPostTest : public testing::IlluminationTest {
protected:
    void SetUp() override {
        IlluminationTest::SetUp();
        ASSERT_TRUE(RegisterLumaMapVideoPost());
        ASSERT_TRUE(RegisterVideoPostPlugin(
            kCapturePost, "Capture", 0, [] { return static_cast<NodeData*>(new CapturePost); }, "", 0, 0));
        g_captured = Captured();
        FrontView();
        // A wall larger than the projector's 200 x 112.5 cm picture, smaller than the image.
        AddQuad(0, 0, 0, 400, 300);
        projector_ = AddProjector(Vector(0, 0, 300));
        settings_.SetInt32(RDATA_XRES, 64);
        settings_.SetInt32(RDATA_YRES, 48);
        settings_.SetInt32(RDATA_ANTIALIASING, 1);
    }
    void TearDown() override {
        // A failed ASSERT leaves a test early, so the process-wide switches are set back here,
        // where they cannot reach the next test.
        FailNextLineBufferAllocations(0);
        maxon::SetParallelLoopsSerial(false);
        g_captured = Captured();
        IlluminationTest::TearDown();
    }
    BaseVideoPost* AddPost(Int32 type, const char* name) {
        BaseVideoPost* post = BaseVideoPost::Alloc(type);
        EXPECT_NE(post, nullptr);
        post->SetName(name);
        doc_->GetActiveRenderData()->InsertVideoPostLast(post);
        return post;
    }
    // before capture, luma posts, after capture.
    std::vector<BaseVideoPost*> Posts(int luma_posts = 1) {
        AddPost(kCapturePost, "before");
        std::vector<BaseVideoPost*> out;
        for (int i = 0; i < luma_posts; ++i) out.push_back(AddPost(kLumaMapVideoPostId, "luma"));
        AddPost(kCapturePost, "after");
        return out;
    }
    RENDERRESULT Render(BaseThread* thread = nullptr) {
        // The bitmap is thrown away; the tests read the float images in g_captured.
        BaseBitmap bitmap;
        return RenderDocument(doc_, settings_, &bitmap, 0, thread);
    }
    std::size_t Pixels() const { return g_captured.fragments.size(); }
    const float* Before(std::size_t i) const { return &g_captured.before[4 * i]; }
    const float* After(std::size_t i) const { return &g_captured.after[4 * i]; }
    // Exact comparison of the four floats: a pixel that was not written keeps its bits.
    bool Changed(std::size_t i) const { return !std::equal(Before(i), Before(i) + 4, After(i)); }
    // The pixel as the luma post with the settings should make it, given its range.
    std::array<float, 4> Expected(std::size_t i, const BaseVideoPost* post, double bottom,
                                  double span) const {
        // Goes through the reader, so limits such as opacity 0 to 1 apply here too.
        LumaMapSettings s;
        EXPECT_TRUE(ReadLumaMapSettings(post, doc_, s));
        common_ketra::LumaBeamSet beams;
        std::vector<const BaseObject*> owners;
        CollectLumaBeams(doc_->GetFirstObject(), beams, owners);
        std::vector<common_ketra::LumaFragment> pairs;
        for (const Fragment& f : g_captured.fragments[i]) {
            // These beams carry no shadow grids, so nothing blocks their light; tests that call
            // Expected switch kLumaShadows off.
            pairs.push_back({common_ketra::SampleLuxAt(beams, ToKetraPoint(f.p), nullptr, 0), f.weight});
        }
        std::array<float, 4> px;
        // The blend works in place, so it gets a copy and the captured image stays as it was.
        std::copy(Before(i), Before(i) + 4, px.begin());
        common_ketra::BlendLumaSamples(px.data(), pairs.data(), static_cast<std::int32_t>(pairs.size()),
                                       s.colourTable, bottom, span, static_cast<float>(s.opacity),
                                       s.colourUnlit, g_captured.linear);
        return px;
    }
    static void Set(BaseVideoPost* post, Int32 id, const GeData& value) {
        post->GetDataInstance()->SetData(id, value);
        // Marks the change, since the settings keep the post's data counter and an older reading
        // could otherwise look current.
        post->SetDirty(DirtyFlags::Data);
    }

    BaseObject* projector_ = nullptr;
    BaseContainer settings_;
};

TEST_F(LumaVideoPostTest, InitWritesTheDefaultsAndTheFiveKnots) {
    BaseVideoPost* post = BaseVideoPost::Alloc(kLumaMapVideoPostId);
    ASSERT_NE(post, nullptr);
    const BaseContainer& bc = *post->GetDataInstance();
    // The fallbacks passed here differ from the expected values, so a value that Init did not
    // write fails the check.
    EXPECT_DOUBLE_EQ(bc.GetFloat(kLumaOpacity, 0.0), 1.0);
    EXPECT_FALSE(bc.GetBool(kLumaColourUnlit, true));
    EXPECT_TRUE(bc.GetBool(kLumaShowLegend, false));
    EXPECT_TRUE(bc.GetBool(kLumaAutoRange, false));
    EXPECT_DOUBLE_EQ(bc.GetFloat(kLumaMaxLux, 0.0), 1000.0);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kLumaCellSize, 0.0), 10.0);
    EXPECT_EQ(bc.GetInt32(kLumaRefineLevels, 0), 2);
    EXPECT_TRUE(bc.GetBool(kLumaShadows, false));
    const Gradient* g = GetGradient(bc.GetData(kLumaGradient));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->GetKnotCount(), 5);
    const double positions[] = {0.0, 0.25, 0.5, 0.75, 1.0};
    for (Int32 i = 0; i < 5; ++i) {
        const GradientKnot k = g->GetKnot(i);
        EXPECT_DOUBLE_EQ(k.pos, positions[i]);
        EXPECT_EQ(k.index, i);
        EXPECT_EQ(k.interpolation, 2);
        EXPECT_DOUBLE_EQ(k.brightness, 1.0);
        EXPECT_DOUBLE_EQ(k.bias, 0.5);
    }
    EXPECT_NEAR(g->GetKnot(0).col.x, 74.0 / 255.0, 1e-9);
    EXPECT_NEAR(g->GetKnot(4).col.z, 221.0 / 255.0, 1e-9);
    // A clone's Init writes nothing; no node is refused.
    LumaMapVideoPost data;
    BaseVideoPost plain(77);
    EXPECT_TRUE(data.Init(&plain, true));
    // The opacity was not written, so its type is that of an empty GeData.
    EXPECT_EQ(plain.GetDataInstance()->GetData(kLumaOpacity).GetType(), GeData().GetType());
    EXPECT_FALSE(data.Init(nullptr, false));
    EXPECT_EQ(data.GetRenderInfo(post), VIDEOPOSTINFO::STOREFRAGMENTS);
    EXPECT_FALSE(data.RenderEngineCheck(post, kLumaSkippedRenderEngine));
    EXPECT_TRUE(data.RenderEngineCheck(post, 0));
    BaseVideoPost::Free(post);
}

TEST_F(LumaVideoPostTest, TheTopOfTheRangeIsEnabledOnlyWithoutAutoRange) {
    BaseVideoPost* post = BaseVideoPost::Alloc(kLumaMapVideoPostId);
    LumaMapVideoPost data;
    const struct {
        Int32 id;
        bool automatic;
        bool enabled;
    } cases[] = {{kLumaMaxLux, true, false},
                 {kLumaMaxLux, false, true},
                 {kLumaMinLux, true, true},
                 {kLumaOpacity, false, true}};
    // Only the top is measured by the automatic range, so only kLumaMaxLux depends on the switch.
    for (const auto& c : cases) {
        post->GetDataInstance()->SetBool(kLumaAutoRange, c.automatic);
        EXPECT_EQ(data.GetDEnabling(post, DescID(c.id), GeData(), nullptr), c.enabled) << c.id;
    }
    BaseVideoPost::Free(post);
}

TEST_F(LumaVideoPostTest, EveryTintedPixelIsTheBlendOfItsFragments) {
    BaseVideoPost* post = Posts()[0];
    Set(post, kLumaShadows, GeData(false));
    // A fixed range of 0 to 4000 puts the 2222.2 lux of the picture at about 0.56 of the ramp,
    // well inside it.
    Set(post, kLumaAutoRange, GeData(false));
    Set(post, kLumaMaxLux, GeData(4000.0));
    Set(post, kLumaOpacity, GeData(0.7));
    ASSERT_EQ(Render(), RENDERRESULT::OK);
    ASSERT_EQ(g_captured.after.size(), g_captured.before.size());
    int background = 0, tinted = 0, unlit = 0;
    for (std::size_t i = 0; i < Pixels(); ++i) {
        if (g_captured.fragments[i].empty()) {
            ++background;
            EXPECT_FALSE(Changed(i)) << i;
            continue;
        }
        const std::array<float, 4> expected = Expected(i, post, 0.0, 4000.0);
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(After(i)[c], expected[c]) << i << " " << c;
        // Alpha has to stay exactly the same, not only within the tolerance above.
        EXPECT_EQ(After(i)[3], Before(i)[3]);
        if (Changed(i)) {
            ++tinted;
        } else {
            ++unlit;
        }
    }
    // The scene must show three kinds of pixel, or the loop would prove less than it seems:
    // outside the wall, in the picture, and on the wall beside it.
    EXPECT_GT(background, 0);
    EXPECT_GT(tinted, 0);
    EXPECT_GT(unlit, 0);
}

TEST_F(LumaVideoPostTest, UnlitPixelsAreColouredOnlyWhenAsked) {
    BaseVideoPost* post = Posts()[0];
    Set(post, kLumaColourUnlit, GeData(true));
    ASSERT_EQ(Render(), RENDERRESULT::OK);
    for (std::size_t i = 0; i < Pixels(); ++i) {
        EXPECT_EQ(Changed(i), !g_captured.fragments[i].empty()) << i;
    }
}

TEST_F(LumaVideoPostTest, OpacityZeroChangesNothing) {
    Set(Posts()[0], kLumaOpacity, GeData(0.0));
    ASSERT_EQ(Render(), RENDERRESULT::OK);
    EXPECT_EQ(g_captured.after, g_captured.before);
}

TEST_F(LumaVideoPostTest, TheRangeRules) {
    // The picture of 5000 lm on 2 x 1.125 m gives 2222.2 lux; with no automatic range and 2011 at or above
    // the top, the range is 2011 .. 2011 + 1, so a lit pixel at 2011 + 0.5 lux sits in the middle.
    const double lux = 5000.0 / 2.25;
    BaseVideoPost* post = Posts()[0];
    Set(post, kLumaShadows, GeData(false));
    Set(post, kLumaAutoRange, GeData(false));
    Set(post, kLumaMinLux, GeData(lux - 0.5));
    Set(post, kLumaMaxLux, GeData(100.0));
    ASSERT_EQ(Render(), RENDERRESULT::OK);
    int checked = 0;
    for (std::size_t i = 0; i < Pixels(); ++i) {
        if (!Changed(i)) continue;
        const std::array<float, 4> expected = Expected(i, post, lux - 0.5, 1.0);
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(After(i)[c], expected[c]);
        ++checked;
    }
    EXPECT_GT(checked, 0);
    // Automatic: the top is the measured peak, so a fully lit pixel takes the top colour.
    Set(post, kLumaAutoRange, GeData(true));
    Set(post, kLumaMinLux, GeData(0.0));
    ASSERT_EQ(Render(), RENDERRESULT::OK);
    double peak = 0.0;
    common_ketra::LumaBeamSet beams;
    std::vector<const BaseObject*> owners;
    CollectLumaBeams(doc_->GetFirstObject(), beams, owners);
    // The same lattice as the range pass, every fourth pixel of every fourth row, so the peak is
    // taken from the same points.
    for (Int32 y = 0; y < g_captured.height; y += 4) {
        for (Int32 x = 0; x < g_captured.width; x += 4) {
            const auto& f = g_captured.fragments[static_cast<std::size_t>(y * g_captured.width + x)];
            if (!f.empty())
                peak = std::max(peak, common_ketra::SampleLuxAt(beams, ToKetraPoint(f[0].p), nullptr, 0));
        }
    }
    EXPECT_NEAR(peak, lux, 1e-6 * lux);
    for (std::size_t i = 0; i < Pixels(); ++i) {
        if (!Changed(i)) continue;
        const std::array<float, 4> expected = Expected(i, post, 0.0, peak);
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(After(i)[c], expected[c]);
    }
}

TEST_F(LumaVideoPostTest, NothingLitAtTheSampledPixelsLeavesTheTopAt2012) {
    // The range pass reads every fourth pixel of every fourth row: a picture that falls between them
    // measures a peak of 0, and the top stays at 2012.
    BaseVideoPost* post = Posts()[0];
    Set(post, kLumaShadows, GeData(false));
    // Twice the 2222.2 lux of the picture, so a fully lit pixel takes the middle of the ramp, away
    // from its ends.
    Set(post, kLumaMaxLux, GeData(2.0 * 5000.0 / 2.25));
    settings_.SetInt32(RDATA_ANTIALIASING, 0);
    // A far camera: the 112.5 cm tall picture covers about two rows of the 64 x 48 image. Projector and wall
    // move up or down so that the picture's centre falls on screen y 26, between the sampled rows 24 and 28.
    BaseDraw* view = doc_->GetActiveBaseDraw();
    view->SetFrame(0, 0, 63, 47);
    view->GetEditorCamera()->SetMg(
        Matrix(Vector(0.0, 0.0, 3000.0), Vector(-1, 0, 0), Vector(0, 1, 0), Vector(0, 0, -1)));
    // a is the screen row of height 0 and b the rows per centimetre, so a + b * dy = 26 gives dy,
    // whichever way the rows run. One step is enough to find b, as the camera looks straight at
    // the wall.
    const double a = view->WS(Vector(0, 0, 0)).y, b = view->WS(Vector(0, 1, 0)).y - a;
    const double dy = (26.0 - a) / b;
    for (BaseObject* op = doc_->GetFirstObject(); op; op = op->GetNext()) {
        // Projector and wall move together, so the picture keeps its size and its place on the
        // wall.
        op->SetRelPos(op->GetRelPos() + Vector(0, dy, 0));
    }
    ASSERT_EQ(Render(), RENDERRESULT::OK);
    int lit_off_lattice = 0;
    for (std::size_t i = 0; i < Pixels(); ++i) {
        if (!Changed(i)) continue;
        const Int32 x = static_cast<Int32>(i) % g_captured.width,
                    y = static_cast<Int32>(i) / g_captured.width;
        // Checks the premise: with a lit pixel on the lattice the measured peak would not be 0,
        // and the top would not stay at the set maximum.
        ASSERT_FALSE(x % 4 == 0 && y % 4 == 0) << "the picture reaches a sampled pixel";
        const std::array<float, 4> expected = Expected(i, post, 0.0, 2.0 * 5000.0 / 2.25);
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(After(i)[c], expected[c]);
        ++lit_off_lattice;
    }
    EXPECT_GT(lit_off_lattice, 0);
}

TEST_F(LumaVideoPostTest, TwoPostsTintTwiceEachWithItsOwnParameters) {
    const std::vector<BaseVideoPost*> posts = Posts(2);
    Set(posts[0], kLumaOpacity, GeData(0.5));
    Set(posts[1], kLumaOpacity, GeData(0.3));
    for (BaseVideoPost* p : posts) {
        // Both posts keep the maximum of 1000 written by Init, which is why 1000.0 is the span
        // below.
        Set(p, kLumaShadows, GeData(false));
        Set(p, kLumaAutoRange, GeData(false));
    }
    ASSERT_EQ(Render(), RENDERRESULT::OK);
    int tinted = 0;
    for (std::size_t i = 0; i < Pixels(); ++i) {
        const std::array<float, 4> once = Expected(i, posts[0], 0.0, 1000.0);
        // The second blend over the first one's result.
        std::vector<float> saved(Before(i), Before(i) + 4);
        // Expected starts from g_captured.before, so the first result is put there for a moment;
        // the saved pixel goes back straight after the second blend.
        std::copy(once.begin(), once.end(), g_captured.before.begin() + 4 * i);
        const std::array<float, 4> twice = Expected(i, posts[1], 0.0, 1000.0);
        std::copy(saved.begin(), saved.end(), g_captured.before.begin() + 4 * i);
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(After(i)[c], twice[c]);
        tinted += once != twice;
    }
    EXPECT_GT(tinted, 0);
}

TEST_F(LumaVideoPostTest, TheSkippedEngineRunsNoPass) {
    Posts();
    // The capture posts still run with this engine; only the luma post stays out, so there are two
    // images to compare.
    settings_.SetInt32(RDATA_RENDERENGINE, kLumaSkippedRenderEngine);
    ASSERT_EQ(Render(), RENDERRESULT::OK);
    EXPECT_EQ(g_captured.after, g_captured.before);
}

TEST_F(LumaVideoPostTest, ABreakInABlockKeepsTheEarlierBlocksTinted) {
    BaseVideoPost* post = Posts()[0];
    Set(post, kLumaAutoRange, GeData(false));
    Set(post, kLumaColourUnlit, GeData(true));  // every wall pixel changes
    CountingThread thread;
    thread.break_at = 3;  // call 1 at the start, 2 after block 1, 3 after block 2's lux pass
    g_captured.thread = &thread;
    // A break is no error: the render ends with OK and keeps what has been tinted.
    ASSERT_EQ(Render(&thread), RENDERRESULT::OK);
    bool block1 = false;
    for (std::size_t i = 0; i < Pixels(); ++i) {
        const Int32 y = static_cast<Int32>(i) / g_captured.width;
        if (y < kLumaRowsPerBlock) {
            block1 |= Changed(i);
        } else {
            // The break falls after the lux of block 2 is computed and before it is blended, so
            // nothing from that block on is changed.
            EXPECT_FALSE(Changed(i)) << i;
        }
    }
    EXPECT_TRUE(block1);
    // A break before the start changes nothing.
    CountingThread early;
    // The first call already answers true, before a block has been started.
    early.break_at = 1;
    g_captured.thread = &early;
    ASSERT_EQ(Render(&early), RENDERRESULT::OK);
    EXPECT_EQ(g_captured.after, g_captured.before);
}

// A render that cannot be stopped tints its blocks side by side; one that can tints them in order. Both give
// the same picture, serial loops too.
TEST_F(LumaVideoPostTest, BlocksSideBySideTintAsBlocksInOrder) {
    Posts();
    ASSERT_EQ(Render(), RENDERRESULT::OK);
    const std::vector<float> side_by_side = g_captured.after;
    // Guards against comparing pictures that are equal only because nothing was tinted.
    ASSERT_NE(side_by_side, g_captured.before);
    CountingThread never;  // armed, but never breaks
    g_captured.thread = &never;
    ASSERT_EQ(Render(&never), RENDERRESULT::OK);
    // Compared without a tolerance: a pixel's colour must not depend on the order in which the
    // blocks are tinted.
    EXPECT_EQ(g_captured.after, side_by_side);
    g_captured.thread = nullptr;
    maxon::SetParallelLoopsSerial(true);
    // The result is kept and the switch set back before the ASSERT, which could leave the test at
    // once.
    const RENDERRESULT serial = Render();
    maxon::SetParallelLoopsSerial(false);
    ASSERT_EQ(serial, RENDERRESULT::OK);
    EXPECT_EQ(g_captured.after, side_by_side);
}

TEST_F(LumaVideoPostTest, GradientSamplesPreparedOnceMatchOneByOne) {
    // Out of range, the ends, the middle knot twice and a position between knots, out of order.
    const std::vector<double> positions = {1.02, 0.5, -0.02, 0.0, 0.37, 1.0, 0.5};
    std::vector<common_ketra::RgbColour> colours, table_colours;
    ASSERT_TRUE(SampleLumaGradient(positions, colours, table_colours));
    ASSERT_EQ(colours.size(), positions.size());
    ASSERT_EQ(table_colours.size(), positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        common_ketra::RgbColour colour, table_colour;
        ASSERT_TRUE(SampleLumaGradient(positions[i], colour, table_colour));
        EXPECT_EQ(colours[i].r, colour.r) << positions[i];
        EXPECT_EQ(colours[i].g, colour.g) << positions[i];
        EXPECT_EQ(colours[i].b, colour.b) << positions[i];
        EXPECT_EQ(table_colours[i].r, table_colour.r) << positions[i];
        EXPECT_EQ(table_colours[i].g, table_colour.g) << positions[i];
        EXPECT_EQ(table_colours[i].b, table_colour.b) << positions[i];
    }
    // Index 1 holds position 0.5, the middle knot, whose green is 90.
    EXPECT_NEAR(colours[1].g, 90.0 / 255.0, 1e-9);
    EXPECT_NE(colours[0].g, colours[2].g);  // the two ends differ: no sample took another's position
    // An empty list succeeds, and it also clears the results left from the call above.
    EXPECT_TRUE(SampleLumaGradient(std::vector<double>(), colours, table_colours));
    EXPECT_TRUE(colours.empty());
    EXPECT_TRUE(table_colours.empty());
}

TEST_F(LumaVideoPostTest, AFailedLineBufferAnswersOutOfMemoryWithTheImageUntouched) {
    Posts();
    FailNextLineBufferAllocations(1);
    EXPECT_EQ(Render(), RENDERRESULT::OUTOFMEMORY);
    // The second capture post still ran after the failure; otherwise its image would be empty and
    // differ.
    EXPECT_EQ(g_captured.after, g_captured.before);
}

TEST_F(LumaVideoPostTest, NoLightingProjectorLeavesTheImage) {
    Posts();
    projector_->GetDataInstance()->SetBool(kRowLamp, false);
    ASSERT_EQ(Render(), RENDERRESULT::OK);
    EXPECT_EQ(g_captured.after, g_captured.before);
    common_ketra::LumaBeamSet beams;
    std::vector<const BaseObject*> owners;
    CollectLumaBeams(doc_->GetFirstObject(), beams, owners);
    EXPECT_TRUE(beams.beams.empty());
    EXPECT_TRUE(owners.empty());
}

TEST_F(LumaVideoPostTest, ShadePixelAndGradientSamplesUseTheDefaultRamp) {
    float rgb[3] = {0.2f, 0.2f, 0.2f};
    // 500 lux in a range of 0 to 1000 is position 0.5, and at opacity 1 the ramp colour replaces
    // the 0.2 entirely.
    const std::vector<common_ketra::LumaFragment> samples = {{500.0, 256.0f}};
    ASSERT_TRUE(LumaShadePixel(rgb, samples, 0.0, 1000.0, 1.0f, false, false));
    common_ketra::RgbColour colour, table_colour;
    ASSERT_TRUE(SampleLumaGradient(0.5, colour, table_colour));
    EXPECT_NEAR(rgb[0], table_colour.r, 1e-6);
    EXPECT_NEAR(rgb[1], table_colour.g, 1e-6);
    EXPECT_NEAR(colour.r, 1.0, 1e-9);  // the middle knot: 255, 90, 31
    EXPECT_NEAR(colour.g, 90.0 / 255.0, 1e-9);
    float unlit[3] = {0.2f, 0.2f, 0.2f};
    // No light, no tint: the answer is false and the pixel keeps its value.
    EXPECT_FALSE(LumaShadePixel(unlit, {{0.0, 256.0f}}, 0.0, 1000.0, 1.0f, false, false));
    EXPECT_FLOAT_EQ(unlit[0], 0.2f);
}

TEST_F(LumaVideoPostTest, ALitWallWithItsLegendForAPersonToLookAt) {
    // A 6 x 3.4 m wall, two projectors side by side and a panel in front of the left one.
    while (BaseObject* op = doc_->GetFirstObject()) {
        // Removed before it is freed, so that GetFirstObject moves on to the next. projector_ is
        // among the freed objects and must not be used after this.
        op->Remove();
        BaseObject::Free(op);
    }
    AddQuad(0, 0, 0, 600, 340);
    AddQuad(-140, 20, 180, 50, 50);
    std::vector<BaseObject*> projectors = {AddProjector(Vector(-140, 0, 420), 6000.0, 280.0, 1.5, "Left"),
                                           AddProjector(Vector(100, 10, 360), 4000.0, 260.0, 1.4, "Right")};
    BaseVideoPost* post = AddPost(kLumaMapVideoPostId, "luma");
    Set(post, kLumaOpacity, GeData(0.85));
    BaseDraw* view = doc_->GetActiveBaseDraw();
    view->GetEditorCamera()->SetMg(
        Matrix(Vector(0.0, 0.0, 760.0), Vector(-1, 0, 0), Vector(0, 1, 0), Vector(0, 0, -1)));
    settings_.SetInt32(RDATA_XRES, 1280);
    settings_.SetInt32(RDATA_YRES, 720);
    settings_.SetInt32(RDATA_ANTIALIASING, 1);
    BaseBitmap render;
    ASSERT_EQ(RenderDocument(doc_, settings_, &render), RENDERRESULT::OK);

    // The frame matches the render's 1280 x 720, so WS answers positions in the picture's own
    // pixels.
    view->SetFrame(0, 0, 1279, 719);
    // Drops earlier draw calls, so that the texts counted at the end are those of the legend.
    view->ClearDrawLog();
    LumaMapOverlay overlay;
    UpdateLumaOverlay(overlay, doc_, view, projectors);
    EXPECT_EQ(overlay.beams, 2);
    ViewPaintOptions options;
    options.geometry = false;
    options.backdrop = &render;
    options.screen_calls_only = true;
    std::unique_ptr<BaseBitmap> picture(PaintView(*view, doc_, options));
    ASSERT_NE(picture, nullptr);
    const std::filesystem::path out(HALYX_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(out);
    EXPECT_EQ(picture->Save(Filename::FromPath(out / "luma_map_render.png"), kImageFormatPng),
              ImageResult::Ok);
    // The left picture below the panel's shadow takes the ramp's warm colours; the legend's three texts.
    Int32 r = 0, g = 0, b = 0;
    // Seen from the projector 420 cm away, the panel at z 180 is enlarged by 420 / 240 = 1.75. Its
    // lower edge at -5 throws its shadow down to -8.75, so the point at -40 is lit.
    const Vector lit = view->WS(Vector(-140, -40, 0));
    picture->GetPixel(static_cast<Int32>(lit.x), static_cast<Int32>(lit.y), r, g, b);
    EXPECT_GT(r, 100);
    EXPECT_EQ(HudTextsOf(*view).size(), 3u);
}

}  // namespace
}  // namespace cinema
