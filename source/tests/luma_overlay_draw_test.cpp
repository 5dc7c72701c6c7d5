/*
 * Checks what a view shows of the luma map: cells, legend, transparency, hit areas and the
 * statistics file. Most tests call the fixture's Update, which empties the view's draw log and
 * updates the overlay for one projector, and then read the log and the overlay's fields. The log's
 * polygons are the map's cells followed by the 32 slices of the legend bar, which is why 32 recurs
 * as a limit. The last test draws the whole view through the scene hook instead, to see what lies
 * over the cells.
 */
#include "projector/illumination/luma_overlay_draw.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "halyx_build_paths.h"
#include "host/bitmap.h"
#include "host/execution.h"
#include "host/render_data.h"
#include "host/view_painter.h"
#include "illumination_fixture.h"
#include "projector/illumination/luma_videopost.h"
#include "projector/illumination/scene_hook.h"
#include "registration.h"

namespace cinema {
namespace {

// The statistics file is named once per process, before any update reads the variable.
std::filesystem::path StatsPath() {
    // The process id keeps test runs that happen at the same time apart. As a static inside the
    // function the path exists at the first call, even while other globals are still being set up.
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("halyx_luma_stats_" + std::to_string(::getpid()) + ".txt");
    return path;
}
class StatsFileEnvironment : public ::testing::Environment {
public:
    // Runs once after the last test of the process, because the tests add lines to one shared
    // file.
    void TearDown() override { std::filesystem::remove(StatsPath()); }
};
// An initialiser with side effects: it runs before the tests start, so the variable is set before
// the first update. The test framework takes ownership of the environment object and deletes it.
const bool kStatsFileNamed = [] {
    ::setenv("HALYX_LUMA_STATS_FILE", StatsPath().c_str(), 1);
    ::testing::AddGlobalTestEnvironment(new StatsFileEnvironment);
    return true;
}();

std::vector<std::string> StatsLines() {
    std::vector<std::string> lines;
    // A file that does not exist yet gives an empty list, since the first getline fails.
    std::ifstream in(StatsPath());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A statistics line without its times.
std::string Counts(const std::string& line) {
    // Times differ from run to run, so only the part before them can be compared. If the marker is
    // absent, find returns npos and the whole line is kept.
    return line.substr(0, line.find(" gather_ms="));
}

int Count(const BaseDraw* view, DrawCallKind kind) {
    // Counts what was drawn since the log was last emptied, not the calls of a single update.
    return static_cast<int>(std::count_if(view->GetDrawLog().begin(), view->GetDrawLog().end(),
                                          [kind](const DrawCall& c) { return c.kind == kind; }));
}

std::vector<std::string> HudTexts(const BaseDraw* view) {
    std::vector<std::string> out;
    for (const DrawCall& c : view->GetDrawLog()) {
        if (c.kind == DrawCallKind::HUDText) out.push_back(c.text.Utf8());
    }
    return out;
}

// A plane of 300 x 200 cm at z = 0, lit by one projector at z = 300, with a luma map post in the
// active render data and a view of 800 x 600 pixels. The legend tests depend on that view size.
class LumaOverlayDrawTest : public testing::IlluminationTest {
protected:
    void SetUp() override {
        IlluminationTest::SetUp();
        ASSERT_TRUE(kStatsFileNamed);
        ASSERT_TRUE(RegisterLumaMapVideoPost());
        // The legend's placement is a preference shared by the whole process, so TearDown puts the
        // saved one back.
        placement_ = ProjectorPreferences::LumaLegendPlacement();
        // The post's type has to be registered before it can be allocated, hence the order with
        // the registration above.
        post_ = BaseVideoPost::Alloc(kLumaMapVideoPostId);
        ASSERT_NE(post_, nullptr);
        doc_->GetActiveRenderData()->InsertVideoPostLast(post_);
        view_ = FrontView();
        view_->SetFrame(0, 0, 800, 600);
        AddQuad(0, 0, 0, 300, 200);
        projector_ = AddProjector(Vector(0, 0, 300));
    }
    void TearDown() override {
        ProjectorPreferences::SetLumaLegendPlacement(placement_);
        IlluminationTest::TearDown();
    }
    void Update() {
        // Emptied first, so the log holds the calls of this update alone and two updates can be
        // compared by size.
        view_->ClearDrawLog();
        UpdateLumaOverlay(overlay_, doc_, view_, {projector_});
    }
    BaseContainer& Params() { return *post_->GetDataInstance(); }
    void SetParam(Int32 id, const GeData& value) {
        post_->SetParameter(DescID(id), value);
        // Marking the post dirty goes with each edit, so that the next update has a change to
        // notice.
        post_->SetDirty(DirtyFlags::Data);
    }

    LumaMapOverlay overlay_;
    BaseVideoPost* post_ = nullptr;
    BaseDraw* view_ = nullptr;
    BaseObject* projector_ = nullptr;
    OverlayPlacement placement_;
};

TEST_F(LumaOverlayDrawTest, OverlaysOffDrawNothingResetAndWriteNoLineOnAgainRebuilds) {
    Update();
    ASSERT_EQ(overlay_.rebuilds, 1);
    // More than the 32 slices of the legend means that cells were drawn as well; the check that
    // follows would prove little on a view that was empty from the start.
    ASSERT_GT(Count(view_, DrawCallKind::Polygon), 32);
    const std::size_t lines = StatsLines().size();

    view_->GetDataInstance()->SetBool(BASEDRAW_SHOW_OVERLAYS, false);
    Update();
    EXPECT_TRUE(view_->GetDrawLog().empty());
    // Switching off does more than skip the drawing: it drops cells, document and key, so the
    // overlay holds nothing of the old map. The key of 0 makes the later update build again
    // although the scene is unchanged.
    EXPECT_TRUE(overlay_.cells.empty());
    EXPECT_EQ(overlay_.document, nullptr);
    EXPECT_EQ(overlay_.rebuild_key, 0u);
    EXPECT_FALSE(overlay_.legend_shown);
    EXPECT_EQ(StatsLines().size(), lines);
    EXPECT_FALSE(LumaOverlayActive(doc_, view_));

    view_->GetDataInstance()->SetBool(BASEDRAW_SHOW_OVERLAYS, true);
    Update();
    // The counter of rebuilds survives the reset and goes from 1 to 2.
    EXPECT_EQ(overlay_.rebuilds, 2);
    EXPECT_FALSE(overlay_.cells.empty());
    EXPECT_EQ(StatsLines().size(), lines + 1);
}

TEST_F(LumaOverlayDrawTest, WithoutALumaMapNothingIsDrawn) {
    Update();
    // A disabled post counts as no luma map at all, even though it stays in the render data.
    post_->SetBit(BIT_VPDISABLED);
    Update();
    EXPECT_TRUE(view_->GetDrawLog().empty());
    EXPECT_TRUE(overlay_.cells.empty());
    EXPECT_FALSE(LumaOverlayActive(doc_, view_));
}

TEST_F(LumaOverlayDrawTest, OpacityZeroBuildsButDrawsOnlyTheLegend) {
    SetParam(kLumaOpacity, GeData(0.0));
    Update();
    EXPECT_FALSE(overlay_.cells.empty());
    // Built and active are two different things: at opacity 0 the cells exist and the legend can
    // show their range, but the overlay counts as inactive because no cell is visible.
    EXPECT_FALSE(LumaOverlayActive(doc_, view_));
    // The legend's 32 slices and nothing else.
    EXPECT_EQ(Count(view_, DrawCallKind::Polygon), 32);
    EXPECT_EQ(HudTexts(view_).size(), 3u);
    SetParam(kLumaOpacity, GeData(0.5));
    EXPECT_TRUE(LumaOverlayActive(doc_, view_));
    EXPECT_FALSE(LumaOverlayActive(doc_, nullptr));
}

TEST_F(LumaOverlayDrawTest, OpacitySetsTheTransparencyOfTheCells) {
    const struct {
        double opacity;
        Int32 transparency;
    } cases[] = {{0.8, -50}, {0.5, -127}, {1.0, 0}};
    for (const auto& c : cases) {
        SetParam(kLumaOpacity, GeData(c.opacity));
        Update();
        // Cells are drawn before the legend, so the first polygon in the log is a cell. The check
        // on `screen` confirms it, as the legend's slices are in screen space.
        const DrawCall* first = nullptr;
        for (const DrawCall& call : view_->GetDrawLog()) {
            if (call.kind == DrawCallKind::Polygon) {
                first = &call;
                break;
            }
        }
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->state.transparency, c.transparency) << c.opacity;
        EXPECT_EQ(first->state.light_list, -1);
        EXPECT_EQ(first->state.z_offset, 6);
        EXPECT_FALSE(first->state.screen);
        // The logged call holds the state at the time of drawing; the view's own state must be
        // back at its defaults, or whatever is drawn next would inherit the transparency and the
        // light setting.
        EXPECT_EQ(view_->GetDrawState().transparency, 0);
        EXPECT_EQ(view_->GetDrawState().light_list, 0);
    }
}

TEST_F(LumaOverlayDrawTest, TheDefaultLegendInAn800By600View) {
    // The limits follow from the size: max_x = 800 - 112 - 18 = 670 and max_y = 600 - 192 - 20 =
    // 388. The default placement takes the smallest x and the largest y, which is the bottom left
    // corner, as y runs downwards.
    const LumaLegendRect rect = LumaLegendLayout(view_, OverlayPlacement());
    ASSERT_TRUE(rect.valid);
    EXPECT_DOUBLE_EQ(rect.width, 112.0);
    EXPECT_DOUBLE_EQ(rect.height, 192.0);
    EXPECT_DOUBLE_EQ(rect.min_x, 18.0);
    EXPECT_DOUBLE_EQ(rect.min_y, 12.0);
    EXPECT_DOUBLE_EQ(rect.max_x, 670.0);
    EXPECT_DOUBLE_EQ(rect.max_y, 388.0);
    EXPECT_DOUBLE_EQ(rect.origin_x, 18.0);
    EXPECT_DOUBLE_EQ(rect.origin_y, 388.0);

    Update();
    // The bar: slices in screen space from x 18 to 32 and y 572 (bottom) up to 412.
    double x_lo = 1e9, x_hi = -1e9, y_lo = 1e9, y_hi = -1e9;
    for (const DrawCall& c : view_->GetDrawLog()) {
        // The cells are polygons too, but in world space; `screen` separates the legend's slices
        // from them.
        if (c.kind != DrawCallKind::Polygon || !c.state.screen) continue;
        for (int i = 0; i < 4; ++i) {
            x_lo = std::min(x_lo, c.points[i].x), x_hi = std::max(x_hi, c.points[i].x);
            y_lo = std::min(y_lo, c.points[i].y), y_hi = std::max(y_hi, c.points[i].y);
        }
    }
    EXPECT_DOUBLE_EQ(x_lo, 18.0);
    EXPECT_DOUBLE_EQ(x_hi, 32.0);
    EXPECT_DOUBLE_EQ(y_lo, 412.0);
    EXPECT_DOUBLE_EQ(y_hi, 572.0);
    // Grip lines end one pixel inside the corner R = (130, 580).
    std::vector<DrawCall> grip;
    for (const DrawCall& c : view_->GetDrawLog()) {
        if (c.kind == DrawCallKind::Line2D) grip.push_back(c);
    }
    ASSERT_EQ(grip.size(), 3u);
    // R is the legend's origin plus its size: 18 + 112 = 130 and 388 + 192 = 580. The first line
    // starts at 130 - 3, 580 - 1 and the last one ends at 130 - 1, 580 - 9.
    EXPECT_EQ(grip[0].points[0], Vector(127, 579, 0));
    EXPECT_EQ(grip[2].points[1], Vector(129, 571, 0));
    EXPECT_EQ(grip[0].state.pen, Vector(0.45, 0.45, 0.5));
    // Texts: top, bottom, title.
    std::vector<DrawCall> texts;
    for (const DrawCall& c : view_->GetDrawLog()) {
        if (c.kind == DrawCallKind::HUDText) texts.push_back(c);
    }
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text.Utf8(), FormatLuxText(overlay_.display_max));
    // The numbers stand 6 pixels right of the bar (32 + 6) and 7 pixels above its ends: 412 - 7 =
    // 405 at the top and 572 - 7 = 565 at the bottom. The title sits at the legend's origin.
    EXPECT_EQ(texts[0].x, 38);
    EXPECT_EQ(texts[0].y, 405);
    EXPECT_EQ(texts[1].text.Utf8(), FormatLuxText(overlay_.display_min));
    EXPECT_EQ(texts[1].y, 565);
    EXPECT_EQ(texts[2].text.Utf8(), "Luma Map");
    EXPECT_EQ(texts[2].x, 18);
    EXPECT_EQ(texts[2].y, 388);
}

TEST_F(LumaOverlayDrawTest, HitTestOfTheLegendAndItsGrip) {
    // The hit test answers 0 for nothing, 1 for the legend's body and 2 for its grip. It needs a
    // legend that was really drawn, so it returns 0 before the first update even at a point the
    // legend will cover.
    EXPECT_EQ(overlay_.HitTestLegend(view_, 18, 388), 0);  // no legend drawn yet
    Update();
    ASSERT_TRUE(overlay_.legend_shown);
    const struct {
        Int32 x, y, hit;
    } cases[] = {{132, 582, 2}, {133, 580, 0}, {18, 388, 1}, {120, 570, 2}, {119, 570, 1}, {17, 388, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(overlay_.HitTestLegend(view_, c.x, c.y), c.hit) << c.x << "," << c.y;
    EXPECT_EQ(overlay_.HitTestLegend(nullptr, 18, 388), 0);
    SetParam(kLumaShowLegend, GeData(false));
    // The update has to run before the hit test, because this is what records that the legend is
    // no longer shown.
    Update();
    EXPECT_EQ(HudTexts(view_).size(), 0u);
    EXPECT_EQ(overlay_.HitTestLegend(view_, 18, 388), 0);
}

TEST_F(LumaOverlayDrawTest, ANarrowViewStartsTheLegendAtTheLeftMargin) {
    for (const double x : {0.0, 0.5, 1.0}) {
        // The frame starts at x = 40, so the left limit is 40 + 18 = 58 and the right one 180 -
        // 112 - 18 = 50. As the right limit lies left of the left one, there is no room to place
        // the legend, and x is held at 58 for each placement.
        view_->SetFrame(40, 0, 40 + 140, 600);  // narrower than 112 + 36
        const LumaLegendRect rect = LumaLegendLayout(view_, OverlayPlacement{x, 0.0, 1.0});
        EXPECT_DOUBLE_EQ(rect.origin_x, 58.0) << x;
        EXPECT_DOUBLE_EQ(rect.origin_y, 12.0);
    }
    view_->SetFrame(0, 0, 800, 600);
    // The scale stretches the bar alone: 24 + 2 x 160 + 8 = 352 in height, while the width stays
    // 112. Placement x = 1 then lands on the right limit of 670.
    const LumaLegendRect right = LumaLegendLayout(view_, OverlayPlacement{1.0, 0.0, 2.0});
    EXPECT_DOUBLE_EQ(right.width, 112.0);
    EXPECT_DOUBLE_EQ(right.height, 352.0);
    EXPECT_DOUBLE_EQ(right.origin_x, 670.0);
    EXPECT_FALSE(LumaLegendLayout(nullptr, OverlayPlacement()).valid);
}

TEST_F(LumaOverlayDrawTest, ACutBuildTitlesTheLegendPartial) {
    // 208 faces of 640 cm and 150 small ones: more base grid points than the budget allows.
    constexpr Int32 kBig = 208, kSmall = 150;
    PolygonObject* faces = PolygonObject::Alloc(4 * (kBig + kSmall), kBig + kSmall);
    Vector* p = faces->GetPointW();
    for (Int32 i = 0; i < kBig + kSmall; ++i) {
        const double w = i < kBig ? 640.0 : 10.0, h = i < kBig ? 640.0 : 30.0;
        const double x = 700.0 * (i % 15) - 5000.0, y = 700.0 * (i / 15) - 5000.0;
        // At z = -10 the faces lie behind the fixture's own plane at z = 0 and don't coincide with
        // it.
        p[4 * i + 0] = Vector(x, y, -10);
        p[4 * i + 1] = Vector(x + w, y, -10);
        p[4 * i + 2] = Vector(x + w, y + h, -10);
        p[4 * i + 3] = Vector(x, y + h, -10);
        faces->GetPolygonW()[i] = CPolygon{4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 3};
    }
    faces->Message(kMsgUpdate);
    Append(faces);
    // Without refinement and shadows the scene is cheap to measure, and the cut can come from the
    // base grid alone.
    SetParam(kLumaRefineLevels, GeData(Int32(0)));
    SetParam(kLumaShadows, GeData(false));
    // Replaces the fixture's projector in projector_, so Update passes just this one. At a throw
    // of 40000 x 0.5 = 20000 cm its image is wide enough to light the whole field of faces.
    projector_ = AddProjector(Vector(0, 0, 20000), 5000.0, 40000.0, 0.5);
    Update();
    ASSERT_TRUE(overlay_.partial);
    const std::vector<std::string> texts = HudTexts(view_);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[2], "Luma Map (partial)");
}

TEST_F(LumaOverlayDrawTest, ASwitchedOffProjectorAddsNoBeamButEntersTheKey) {
    BaseObject* second = AddProjector(Vector(100, 0, 300));
    second->GetDataInstance()->SetBool(kRowLamp, false);
    second->SetDirty(DirtyFlags::Data);
    view_->ClearDrawLog();
    UpdateLumaOverlay(overlay_, doc_, view_, {projector_, second});
    EXPECT_EQ(overlay_.beams, 1);
    // beam_owners runs parallel to the beams, so a projector that is off must be left out of both,
    // or the owners would no longer match the beams by index.
    EXPECT_EQ(overlay_.beam_set.beams.size(), 1u);
    ASSERT_EQ(overlay_.beam_owners.size(), 1u);
    EXPECT_EQ(overlay_.beam_owners[0], projector_->GetGUID());
    const std::uint64_t key = overlay_.rebuild_key;
    // Switching it on changes its dirty count and so the key.
    second->GetDataInstance()->SetBool(kRowLamp, true);
    second->SetDirty(DirtyFlags::Data);
    UpdateLumaOverlay(overlay_, doc_, view_, {projector_, second});
    EXPECT_NE(overlay_.rebuild_key, key);
    EXPECT_EQ(overlay_.rebuilds, 2);
    EXPECT_EQ(overlay_.beam_set.beams.size(), 2u);
    // Objects of other types and empty links are passed over.
    BaseObject* null_object = BaseObject::Alloc(kNullObjectType);
    Append(null_object);
    // The rebuild count stays at 2, so neither the null entry nor the foreign object enters the
    // key.
    UpdateLumaOverlay(overlay_, doc_, view_, {projector_, second, nullptr, null_object});
    EXPECT_EQ(overlay_.rebuilds, 2);
}

TEST_F(LumaOverlayDrawTest, AnUnchangedUpdateDoesNotRebuildAndLogsTheSameCounts) {
    Update();
    const std::vector<LumaCell> cells = overlay_.cells.ToVector();
    // The update draws the stored cells again, so the log must have the same length although
    // nothing was built.
    const std::size_t polygons = view_->GetDrawLog().size();
    Update();
    EXPECT_EQ(overlay_.rebuilds, 1);
    EXPECT_EQ(view_->GetDrawLog().size(), polygons);
    EXPECT_EQ(overlay_.cells.size(), cells.size());
    const std::vector<std::string> lines = StatsLines();
    // The file collects lines from the earlier tests of the process as well, so only the last two
    // are looked at. An update writes its line even when it did not rebuild.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(Counts(lines[lines.size() - 1]), Counts(lines[lines.size() - 2]));
    // rfind with position 0 can match at the start alone, so this asks whether the line begins
    // with the text.
    EXPECT_EQ(Counts(lines.back()).rfind("rebuilds=1 beams=1 ", 0), 0u) << lines.back();
    // A parameter change rebuilds.
    SetParam(kLumaMinLux, GeData(10.0));
    Update();
    EXPECT_EQ(overlay_.rebuilds, 2);
}

TEST_F(LumaOverlayDrawTest, CellsTakeTheRampColourDecodedToLinearLight) {
    Update();
    ASSERT_FALSE(overlay_.cells.empty());
    // Auto range: the brightest corner is the top of the range.
    double peak = 0.0;
    for (const LumaCell& c : overlay_.cells) {
        for (const LumaSample& s : c.corners) peak = std::max(peak, s.lux);
    }
    EXPECT_DOUBLE_EQ(overlay_.display_max, peak);
    EXPECT_DOUBLE_EQ(overlay_.display_min, 0.0);
    LumaMapSettings settings;
    ASSERT_TRUE(FindLumaMapSettings(doc_, settings));
    const common_ketra::RgbColour top = settings.ColourAt(1.0);
    // The ramp's colours are encoded for display; raising them to the power of 2.2 gives the
    // linear values the view expects for a cell's corners.
    const Vector linear(std::pow(top.r, 2.2), std::pow(top.g, 2.2), std::pow(top.b, 2.2));
    for (const LumaCell& c : overlay_.cells) {
        for (int i = 0; i < 4; ++i) {
            if (c.corners[i].lux == peak) {
                EXPECT_EQ(c.colours[i], linear);
            }
        }
    }
    // A dark map: the range is min .. max of the settings (max raised above min).
    const std::pair<double, double> dark = LumaMapRange(0.0, 50.0, 20.0, true);
    EXPECT_DOUBLE_EQ(dark.first, 50.0);
    EXPECT_DOUBLE_EQ(dark.second, 51.0);
    // Below 100 lux one decimal is kept, 250 is shown without one, and 12300 is divided by 1000 to
    // read as klux.
    EXPECT_EQ(FormatLuxText(99.5), "99.5 lux");
    EXPECT_EQ(FormatLuxText(250.0), "250 lux");
    EXPECT_EQ(FormatLuxHostString(12300.0).Utf8(), "12.3 klux");
}

TEST_F(LumaOverlayDrawTest, AnotherDocumentResetsTheOverlay) {
    Update();
    ASSERT_EQ(overlay_.document, doc_);
    // This document has a luma map of its own but gets no projectors, so the overlay stays on and
    // the empty cell list comes from the change of document and the lack of beams.
    BaseDocument other;
    BaseVideoPost* post = BaseVideoPost::Alloc(kLumaMapVideoPostId);
    other.GetActiveRenderData()->InsertVideoPostLast(post);
    BaseDraw* view = other.GetActiveBaseDraw();
    UpdateLumaOverlay(overlay_, &other, view, {});
    EXPECT_EQ(overlay_.document, &other);
    EXPECT_TRUE(overlay_.cells.empty());
    EXPECT_EQ(overlay_.beams, 0);
    // Without a document the update returns early and leaves the overlay as it was.
    UpdateLumaOverlay(overlay_, nullptr, view, {});
    EXPECT_EQ(overlay_.document, &other);
}

// A lit projector over the overlay, drawn as the host draws the view (objects, handles, the scene hook's
// overlay): with the overlay on, no beam-fade face and no screen fill covers the cells; with it off both are
// there. The picture with the overlay is written for a person to look at.
class LumaOverlayUnderBeamsTest : public testing::IlluminationTest {
protected:
    void SetUp() override {
        IlluminationTest::SetUp();
        // The scene hook itself, not the stand-in of the fixture, in a document made after it.
        PluginRegistry::Instance().Clear();
        ASSERT_TRUE(RegisterGadgets());
        ASSERT_TRUE(RegisterProjectorGenerator());
        ASSERT_TRUE(RegisterLumaMapVideoPost());
        ASSERT_TRUE(RegisterProjectorSceneHook());
        // The document is allocated again so that it belongs to the newly registered hook; doc_
        // and the active document must be the same one for the fixture's helpers and the drawing.
        doc_ = BaseDocument::Alloc();
        SetActiveDocument(doc_);
        doc_->GetActiveRenderData()->InsertVideoPostLast(BaseVideoPost::Alloc(kLumaMapVideoPostId));
        // Up and to the side of the projector, so that its body hides none of the image.
        view_ = doc_->GetActiveBaseDraw();
        view_->SetFrame(0, 0, 800, 600);
        Matrix camera;
        camera.off = Vector(-260.0, 180.0, 620.0);
        // The axes have to be built in this order: v3 looks from the camera to the origin, v1 is
        // at right angles to it and the world's up direction, and v2 follows from both. As v3 and
        // v1 are perpendicular unit vectors, v2 needs no normalising.
        camera.v3 = (Vector(0.0, 0.0, 0.0) - camera.off).GetNormalized();
        camera.v1 = Cross(Vector(0.0, 1.0, 0.0), camera.v3).GetNormalized();
        camera.v2 = Cross(camera.v3, camera.v1);
        view_->GetEditorCamera()->SetMg(camera);
        AddQuad(0, 0, 0, 300, 200);
        projector_ = AddProjector(Vector(0, 0, 300));
    }
    // World-space textures drawn with the flags: the screen fill (none) and the beam-fade faces (nearest).
    int WorldTextures(DRAW_TEXTUREFLAGS flags) const {
        return static_cast<int>(
            std::count_if(view_->GetDrawLog().begin(), view_->GetDrawLog().end(), [flags](const DrawCall& c) {
                // Screen-space textures, such as icons, are left out, so the two flag values tell
                // the beam's faces from the screen fill.
                return c.kind == DrawCallKind::Texture && !c.state.screen &&
                       c.flags == static_cast<Int32>(flags);
            }));
    }

    BaseDraw* view_ = nullptr;
    BaseObject* projector_ = nullptr;
};

TEST_F(LumaOverlayUnderBeamsTest, LitProjectorsLeaveTheCellsUncovered) {
    BaseContainer& bc = *projector_->GetDataInstance();
    // The projector isn't selected, so its beam and its nominal screen have to be switched on
    // explicitly to be drawn.
    bc.SetBool(kShowUnselected, true);
    bc.SetBool(kShowNominalScreen, true);
    // The passes build the objects' caches, which the view draws from.
    ASSERT_TRUE(doc_->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE));

    // The run without the overlay is the control: it proves that 4 fade faces and 1 screen fill
    // are drawn in this scene, so the zeros below are down to the overlay and not to an empty
    // view.
    view_->GetDataInstance()->SetBool(BASEDRAW_SHOW_OVERLAYS, false);
    DrawView(doc_, view_);
    EXPECT_EQ(WorldTextures(DRAW_TEXTUREFLAGS::INTERPOLATION_NEAREST), 4);
    EXPECT_EQ(WorldTextures(DRAW_TEXTUREFLAGS::NONE), 1);

    view_->GetDataInstance()->SetBool(BASEDRAW_SHOW_OVERLAYS, true);
    ASSERT_TRUE(LumaOverlayActive(doc_, view_));
    DrawView(doc_, view_);
    EXPECT_EQ(WorldTextures(DRAW_TEXTUREFLAGS::INTERPOLATION_NEAREST), 0);
    EXPECT_EQ(WorldTextures(DRAW_TEXTUREFLAGS::NONE), 0);
    EXPECT_GT(Count(view_, DrawCallKind::Polygon), 32);  // the cells and the legend
    EXPECT_GT(Count(view_, DrawCallKind::Line), 4);      // the cone's edges stay

    // PaintView hands over a raw pointer, and the unique_ptr takes care of deleting the bitmap,
    // also when a later assertion ends the test.
    std::unique_ptr<BaseBitmap> picture(PaintView(*view_, doc_));
    ASSERT_NE(picture, nullptr);
    const std::filesystem::path folder(HALYX_TEST_OUTPUT_DIR);
    // Saving needs the folder to exist; the call does nothing when it is already there.
    std::filesystem::create_directories(folder);
    EXPECT_EQ(picture->Save(Filename::FromPath(folder / "luma_overlay_with_beams.png"), kImageFormatPng),
              ImageResult::Ok);
}

}  // namespace
}  // namespace cinema
