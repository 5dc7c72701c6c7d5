/*
 * Measures the light at a scene point and checks the numbers, the text made from them and the
 * drawing of both. The scene tests build projectors and occluders in doc_, run MeasureAt, then
 * call DrawHud or DrawProbeCross on a front view and read the result back from its draw log.
 * MeasureAt must come before DrawHud, because the panel shows what the last measurement stored in
 * measure_, and hud_dirty decides whether its layout is built again. The table tests of the lines
 * and of the placement call LuxHudLines and PlaceHudPanel directly, without a view. Scene lengths
 * are in centimetres, while the panel prints metres and millimetres per pixel.
 */
#include "projector/illumination/lux_measure.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decimal_comma_locale.h"

#include "illumination_fixture.h"
#include "projector/illumination/lux_hud.h"

namespace cinema {
namespace {

// The origin lies on the axis of a projector placed at (0, 0, z), so z is also the measured
// distance: 300 gives 3.00 m.
const Vector kCentre(0.0, 0.0, 0.0);

std::vector<std::string> Texts(const std::vector<String>& lines) {
    std::vector<std::string> out;
    for (const String& s : lines) out.push_back(s.Utf8());
    return out;
}

// Keeps the order of drawing, so comparing the result with a list also checks the order of the
// panel's lines from top to bottom.
std::vector<std::string> HudTexts(const BaseDraw* view) {
    std::vector<std::string> out;
    for (const DrawCall& c : view->GetDrawLog()) {
        if (c.kind == DrawCallKind::HUDText) out.push_back(c.text.Utf8());
    }
    return out;
}

int Count(const BaseDraw* view, DrawCallKind kind) {
    return static_cast<int>(std::count_if(view->GetDrawLog().begin(), view->GetDrawLog().end(),
                                          [kind](const DrawCall& c) { return c.kind == kind; }));
}

// Each test gets a new fixture object and so a new measure_. Within a test it carries its figures,
// show flags and HUD layout from call to call, which the dirty-flag tests depend on.
class LuxMeasureTest : public testing::IlluminationTest {
protected:
    LuxSceneMeasure measure_;
};

// The picture is 2 m wide and 1.125 m high at 3 m, an area of 2.25 square metres, so 5000 lumens
// give 5000 / 2.25 = 2222.2 lux.
TEST_F(LuxMeasureTest, A2mScreenAt3mWith5000Lumens) {
    BaseObject* p = AddProjector(Vector(0, 0, 300));
    // The pixel count has to be set for a pixel size to appear: 2000 mm over 1920 pixels is
    // 1.0417, printed as 1.04 mm/px.
    p->GetDataInstance()->SetInt32(kProjectorMatrixH, 1920);
    measure_.MeasureAt(doc_, kCentre, true, nullptr);
    ASSERT_EQ(measure_.contributions.size(), 1u);
    EXPECT_NEAR(measure_.total, 2222.2, 0.05);
    const LuxContribution& c = measure_.contributions[0];
    EXPECT_EQ(c.name.Utf8(), "P");
    EXPECT_NEAR(c.lux, 5000.0 / 2.25, 1e-9);
    EXPECT_NEAR(c.distance, 300.0, 1e-9);
    EXPECT_NEAR(c.pixel_size, 2000.0 / 1920.0, 1e-9);
    EXPECT_TRUE(measure_.hud_dirty);
    // Pixel size is off by default, so it has to be switched on before the third part of the line
    // can show.
    measure_.SetShowFlags(true, true, true);
    BaseDraw* view = FrontView();
    view->BeginDrawing();
    measure_.DrawHud(view, kCentre, nullptr);
    EXPECT_EQ(HudTexts(view), std::vector<std::string>({"2222.2 lux | 3.00 m | 1.04 mm/px"}));
}

TEST_F(LuxMeasureTest, WhatLightsThePointAsATable) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas capture nothing and reach the fixture's helpers
        // through the parameter.
        void (*scene)(LuxMeasureTest&);
        bool occlusion;
        std::vector<std::string> lines;  // all flags on but pixel size
    };
    const Case cases[] = {
        {"no projector", [](LuxMeasureTest&) {}, true, {"No projector lights this point"}},
        {"an occluder",
         [](LuxMeasureTest& t) {
             // The quad stands at z = 150, halfway along the ray from the projector at z = 300 to
             // the centre, and blocks it.
             t.AddProjector(Vector(0, 0, 300));
             t.AddQuad(0, 0, 150, 100, 100);
         },
         true,
         {"No projector lights this point"}},
        {"an occluder, occlusion off",
         [](LuxMeasureTest& t) {
             t.AddProjector(Vector(0, 0, 300));
             t.AddQuad(0, 0, 150, 100, 100);
         },
         false,
         {"2222.2 lux | 3.00 m"}},
        {"a projector switched off",
         [](LuxMeasureTest& t) {
             // The lamp switch is a parameter of the projector, while the next case disables the
             // object itself. Either one alone takes the projector out of the list.
             t.AddProjector(Vector(0, 0, 300))->GetDataInstance()->SetBool(kRowLamp, false);
         },
         true,
         {"No projector lights this point"}},
        {"a disabled projector",
         [](LuxMeasureTest& t) { t.AddProjector(Vector(0, 0, 300))->SetDeformMode(false); },
         true,
         {"No projector lights this point"}},
        {"a point outside the picture",
         [](LuxMeasureTest& t) { t.AddProjector(Vector(300, 0, 300)); },
         true,
         {"No projector lights this point"}},
        {"two projectors, the brighter first",
         [](LuxMeasureTest& t) {
             // Added with the dimmer one first, so the expected order can only come from sorting.
             // The second has a narrower beam that covers the same 2.25 square metres at 6 m: 3000
             // / 2.25 = 1333.3 and 5000 / 2.25 = 2222.2, together 3555.6.
             t.AddProjector(Vector(0, 0, 300), 3000.0);
             t.AddProjector(Vector(0, 0, 600), 5000.0, 200.0, 3.0);
         },
         true,
         {"Total: 3555.6 lux (2 projectors)", "2222.2 lux | 6.00 m", "1333.3 lux | 3.00 m"}},
        {"no lumens still listed",
         [](LuxMeasureTest& t) { t.AddProjector(Vector(0, 0, 300), 0.0); },
         true,
         {"0.0 lux | 3.00 m"}},
    };
    for (const Case& c : cases) {
        ResetDocuments();
        // The scene helpers add to doc_, so it must point to the new document before the scene
        // function runs. Otherwise the objects of the previous case would count too.
        doc_ = BaseDocument::Alloc();
        SetActiveDocument(doc_);
        c.scene(*this);
        // A local measure instead of measure_, so no figures or flags from the previous case can
        // leak in.
        LuxSceneMeasure measure;
        measure.MeasureAt(doc_, kCentre, c.occlusion, nullptr);
        // The pixel flag is on as well, yet no mm/px part appears, because none of these scenes
        // sets a pixel count.
        EXPECT_EQ(Texts(LuxHudLines(measure.contributions, measure.total, true, true, true)), c.lines)
            << c.name;
    }
}

TEST_F(LuxMeasureTest, LinesUnderTheShowFlags) {
    // The values are the name, lux, distance in centimetres and pixel size in millimetres. B's
    // pixel size of 0 stands for unknown, so its mm/px part is left out.
    const std::vector<LuxContribution> two = {{"A", 200.0, 250.0, 1.5}, {"B", 100.0, 400.0, 0.0}};
    const std::vector<LuxContribution> one = {{"A", 200.0, 250.0, 1.5}};
    struct Case {
        const std::vector<LuxContribution>* list;
        bool lux, distance, pixel;
        std::vector<std::string> lines;
    };
    const std::vector<LuxContribution> none;
    const Case cases[] = {
        {&two,
         true,
         true,
         true,
         {"Total: 300.0 lux (2 projectors)", "200.0 lux | 2.50 m | 1.50 mm/px", "100.0 lux | 4.00 m"}},
        {&two, false, true, false, {"2.50 m", "4.00 m"}},
        {&two, false, false, true, {"1.50 mm/px"}},
        {&two, false, false, false, {}},
        {&one, true, false, false, {"200.0 lux"}},
        {&none, false, false, false, {"No projector lights this point"}},
    };
    for (const Case& c : cases) {
        // The list with one entry also gets 300 although its lux is 200. The expected "200.0 lux"
        // shows that the total is not used unless there are several contributions.
        const double total = c.list->empty() ? 0.0 : 300.0;
        EXPECT_EQ(Texts(LuxHudLines(*c.list, total, c.lux, c.distance, c.pixel)), c.lines);
    }
    // The figures are the C locale's whatever the process's locale is.
    const common_ketra::ScopedDecimalCommaLocale comma;
    // Skipping leaves the test at once, so this part comes last, after the table has been checked
    // in the default locale.
    if (!comma.active()) GTEST_SKIP() << "no decimal-comma locale is installed";
    EXPECT_EQ(Texts(LuxHudLines(two, 300.0, true, true, true)), cases[0].lines);
}

// An empty panel differs from a failed one: hud_valid stays true with no lines, while a failed
// text measurer leaves it false.
TEST_F(LuxMeasureTest, AllFlagsOffWithTwoContributionsDrawsNoPanel) {
    AddProjector(Vector(0, 0, 300));
    AddProjector(Vector(0, 0, 600), 5000.0, 200.0, 3.0);
    measure_.MeasureAt(doc_, kCentre, true, nullptr);
    ASSERT_EQ(measure_.contributions.size(), 2u);
    measure_.SetShowFlags(false, false, false);
    BaseDraw* view = FrontView();
    view->BeginDrawing();
    measure_.DrawHud(view, kCentre, nullptr);
    EXPECT_TRUE(view->GetDrawLog().empty()) << view->DumpDrawLog();
    EXPECT_TRUE(measure_.hud_valid);
    EXPECT_TRUE(measure_.hud_lines.empty());
}

// Drawing clears hud_dirty, and only a change in what the panel would show sets it again.
// Repeating a measurement or setting the same flags must leave it clear, or the layout would be
// rebuilt on each redraw.
TEST_F(LuxMeasureTest, TheSamePointTwiceLeavesTheHudClean) {
    AddProjector(Vector(0, 0, 300));
    measure_.MeasureAt(doc_, kCentre, true, nullptr);
    BaseDraw* view = FrontView();
    measure_.DrawHud(view, kCentre, nullptr);
    EXPECT_FALSE(measure_.hud_dirty);
    measure_.MeasureAt(doc_, kCentre, true, nullptr);
    EXPECT_FALSE(measure_.hud_dirty);
    measure_.SetShowFlags(true, true, false);  // as they are
    EXPECT_FALSE(measure_.hud_dirty);
    measure_.SetShowFlags(true, false, false);
    EXPECT_TRUE(measure_.hud_dirty);
    // Clears the flag raised by SetShowFlags, so that the next check can only be met by the new
    // measurement.
    measure_.DrawHud(view, kCentre, nullptr);
    measure_.MeasureAt(doc_, Vector(10, 0, 0), true, nullptr);
    EXPECT_TRUE(measure_.hud_dirty);  // another distance
    // A null document leaves the stored document as it was; Reset is what clears it.
    measure_.MeasureAt(nullptr, kCentre, true, nullptr);
    EXPECT_EQ(measure_.GetDocument(), doc_);
    measure_.Reset();
    EXPECT_TRUE(measure_.contributions.empty());
    EXPECT_EQ(measure_.total, 0.0);
    EXPECT_EQ(measure_.GetDocument(), nullptr);
}

TEST_F(LuxMeasureTest, ThePanelAndTheCross) {
    AddProjector(Vector(0, 0, 300));
    AddProjector(Vector(0, 0, 600), 5000.0, 200.0, 3.0);
    measure_.MeasureAt(doc_, kCentre, true, nullptr);
    BaseDraw* view = FrontView();
    view->BeginDrawing();
    // The cross is drawn first, so its three lines fill the first three log entries, and log[2]
    // below is the last of them.
    measure_.DrawProbeCross(view, kCentre);
    measure_.DrawHud(view, kCentre, nullptr);
    EXPECT_EQ(Count(view, DrawCallKind::Line), 3);
    // A fan over n points has n - 2 triangles, here 20 - 2 = 18.
    EXPECT_EQ(Count(view, DrawCallKind::Polygon), 18);  // a fan over 20 outline points
    EXPECT_EQ(Count(view, DrawCallKind::Line2D), 1);
    EXPECT_EQ(HudTexts(view).size(), 3u);
    const std::vector<DrawCall>& log = view->GetDrawLog();
    // The cross: 8 pixels each way, in yellow, in world space.
    const DrawCall& line = log[2];
    ASSERT_EQ(line.kind, DrawCallKind::Line);
    EXPECT_EQ(line.state.pen, Vector(1.0, 1.0, 0.0));
    // The arms are sized in pixels, so both ends are projected to the screen before measuring: 8 +
    // 8 = 16.
    EXPECT_NEAR((view->WS(line.points[1]) - view->WS(line.points[0])).GetLength(), 16.0, 1e-6);
    // The panel: semi-transparent fills, then opaque again; its top-left text at (left + 6, ...).
    const auto polygon = std::find_if(log.begin(), log.end(),
                                      [](const DrawCall& c) { return c.kind == DrawCallKind::Polygon; });
    EXPECT_EQ(polygon->state.transparency, -60);
    EXPECT_EQ(polygon->colours[0], Vector());
    // The transparency must be put back after the fills, or whatever the view draws next would be
    // see-through too.
    EXPECT_EQ(view->GetDrawState().transparency, 0);
    const Vector p = view->WS(kCentre);
    // Repeats the placement with the stored panel size and the bounds of the view's frame, to get
    // the corner that the text offsets are measured from.
    const HudRect rect = PlaceHudPanel(p.x, p.y, measure_.hud_width, measure_.hud_height, 0, 0, 799, 599);
    const auto text = std::find_if(log.begin(), log.end(),
                                   [](const DrawCall& c) { return c.kind == DrawCallKind::HUDText; });
    EXPECT_EQ(text->x, static_cast<Int32>(rect.left) + 6);
    EXPECT_EQ(text->y, static_cast<Int32>(rect.top) - measure_.line_height / 2 + 6);
    EXPECT_EQ(measure_.line_pitch, measure_.line_height + 2);
    // Three lines of text take two pitches and one line height, plus a margin of 6 pixels above
    // and below.
    EXPECT_EQ(measure_.hud_height, 2 * measure_.line_pitch + measure_.line_height + 12);
}

// With occlusion, a point the rays cannot reach, or one behind an occluder they cannot reach, is not
// measured: no figure, the reason kept, and the panel says so; measured again in reach, the figure returns.
TEST_F(LuxMeasureTest, APointTheOcclusionRaysCannotReachIsNotMeasured) {
    AddProjector(Vector(0, 0, 300));
    PolygonObject* truss = AddQuad(0, 0, 150, 100, 100);
    truss->SetName(String("Truss"));
    measure_.SetShowFlags(true, true, true);
    BaseDraw* view = FrontView();
    // BeginDrawing starts a new log, so each call returns only the texts of its own draw. The
    // panel is anchored at the centre whichever point was measured.
    const auto panel = [&] {
        view->BeginDrawing();
        measure_.DrawHud(view, kCentre, nullptr);
        return HudTexts(view);
    };
    // In front of the truss.
    const Vector in_reach(0, 0, 200);
    measure_.MeasureAt(doc_, in_reach, true, nullptr);
    ASSERT_EQ(measure_.contributions.size(), 1u);
    const Float figure = measure_.total;
    const std::vector<std::string> measured = panel();
    ASSERT_EQ(measured.size(), 1u);
    EXPECT_NE(measured[0].find(" lux | 1.00 m"), std::string::npos) << measured[0];

    const struct {
        const char* name;
        Vector point;
        // -50 is where AddQuad puts this point, so the first two cases leave the truss unchanged
        // and only the third moves a corner out of reach.
        Float truss_x;  // of the truss's first point
        std::string unmeasured;
    } cases[] = {
        {"beyond the reach", Vector(0, 2e15, 0), -50,
         "it stands beyond the occlusion rays' reach (1e15 cm from the origin)"},
        {"not finite", Vector(0, 0, std::nan("")), -50, "its place is not finite"},
        {"behind an occluder beyond the reach", kCentre, -2e15,
         "object \"Truss\" has a point beyond the occlusion rays' reach (1e15 cm)"},
    };
    for (const auto& c : cases) {
        truss->GetPointW()[0].x = c.truss_x;
        // The points are written directly, so the object has to be told about the change before
        // the next measurement.
        truss->Message(kMsgUpdate);
        measure_.MeasureAt(doc_, c.point, true, nullptr);
        EXPECT_EQ(measure_.unmeasured, c.unmeasured) << c.name;
        EXPECT_TRUE(measure_.contributions.empty()) << c.name;
        EXPECT_EQ(measure_.total, 0.0) << c.name;
        EXPECT_EQ(panel(), std::vector<std::string>({"Cannot be measured: too far out"})) << c.name;

        truss->GetPointW()[0].x = -50;
        truss->Message(kMsgUpdate);
        measure_.MeasureAt(doc_, in_reach, true, nullptr);
        EXPECT_TRUE(measure_.unmeasured.empty()) << c.name;
        // Compared exactly: the same scene and point must give the same number, with nothing left
        // over from the unmeasured state.
        EXPECT_EQ(measure_.total, figure) << c.name;
        EXPECT_EQ(panel(), measured) << c.name;
    }
}

TEST_F(LuxMeasureTest, AFailedTextMeasurerDrawsNoPanel) {
    AddProjector(Vector(0, 0, 300));
    measure_.MeasureAt(doc_, kCentre, true, nullptr);
    BaseDraw* view = FrontView();
    view->BeginDrawing();
    // Makes just one allocation fail. The second DrawHud could succeed but does not try, because
    // the failed attempt cleared hud_dirty and the layout waits for the next change.
    FailNextClipMapAllocations(1);
    measure_.DrawHud(view, kCentre, nullptr);
    EXPECT_FALSE(measure_.hud_valid);
    EXPECT_TRUE(view->GetDrawLog().empty());
    measure_.DrawHud(view, kCentre, nullptr);  // not dirty: still nothing
    EXPECT_TRUE(view->GetDrawLog().empty());
    // The cross needs no text measurer, so it still appears when the panel cannot.
    measure_.DrawProbeCross(view, kCentre);
    EXPECT_EQ(Count(view, DrawCallKind::Line), 3);
}

TEST(LuxHudPlacement, PanelsArePushedInsideTheFrame) {
    struct Case {
        Float x, y;
        Int32 w, h;
        Float left, top;
    };
    // The panel's right edge goes 30 left of the anchor and its top 30 below it: 400 - 30 - 100 =
    // 270 and 300 + 30 = 330. It is then pushed inside the frame, as in 590 + 30 = 620, which
    // moves up to 599 - 50 = 549. A panel too large for the frame is held at the left and top, so
    // its first lines stay visible.
    const Case cases[] = {
        {400, 300, 100, 50, 270, 330},  // left of and below the anchor
        {50, 300, 100, 50, 0, 330},     // the left edge
        {400, 590, 100, 50, 270, 549},  // the bottom edge
        {400, -80, 100, 50, 270, 0},    // the top edge
        {900, 300, 100, 50, 699, 330},  // the right edge
        {400, 300, 900, 700, 0, 0},     // larger than the frame: left and top
    };
    for (const Case& c : cases) {
        const HudRect r = PlaceHudPanel(c.x, c.y, c.w, c.h, 0, 0, 799, 599);
        EXPECT_EQ(r.left, c.left) << c.x << ", " << c.y;
        EXPECT_EQ(r.top, c.top) << c.x << ", " << c.y;
        EXPECT_EQ(r.right, c.left + c.w);
        EXPECT_EQ(r.bottom, c.top + c.h);
    }
    EXPECT_EQ(HudOutline({0, 0, 100, 40}).size(), 20u);
    // A rectangle without width has no room for rounded corners, so the outline falls back to its
    // four corner points.
    EXPECT_EQ(HudOutline({0, 0, 0, 40}).size(), 4u);
}

}  // namespace
}  // namespace cinema
