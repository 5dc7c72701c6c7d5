/*
 * Draws projectors into a view that logs each call with its geometry and state, then counts the
 * calls that match a kind, a colour or a position. Most tests add a projector, set by hand the
 * generator state that drawing reads, such as the beam frame, anchor and shift zone, run one pass
 * and inspect the log. BeginDrawing starts a new log, so it has to come before each drawing that
 * is counted by itself. Other tests call the pad, strip, gauge, dash and panel routines directly,
 * inject lens windows for the cone colour, check the cone corner arithmetic, or save a picture for
 * a person to judge.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "halyx_build_paths.h"
#include "host/bitmap.h"
#include "host/view_painter.h"
#include "preferences_scope.h"
#include "projector/object/emission.h"
#include "projector/object/projector_generator.h"
#include "projector/object/screen_drawing.h"
#include "projector/object/shift_pad.h"
#include "projector/object/viewport_icons.h"
#include "projector/optics/gauge_layout.h"
#include "projector/optics/optics_update.h"
#include "projector/optics/tr_scale_data.h"
#include "projector/record/row_state.h"
#include "projector_handles_fixture.h"

namespace cinema {
namespace {

using testing::ProjectorHandlesTest;

// A half turn about the y axis: x and z are negated, y is kept. A point at z = -300 in this frame
// lies at z = +300 outside it, which is why the helpers below look for corners at negative z.
const Matrix kBeamFrame(Vector(), Vector(-1.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0), Vector(0.0, 0.0, -1.0));

// Compares by distance with a small tolerance, for points and colours alike, since both may carry
// rounding from their calculation.
bool Same(const Vector& a, const Vector& b) {
    return (a - b).GetLength() < 1e-9;
}

// Looks at the whole current log, which holds everything since the last BeginDrawing.
Int32 Count(const BaseDraw* view, const std::function<bool(const DrawCall&)>& match) {
    const auto& log = view->GetDrawLog();
    return static_cast<Int32>(std::count_if(log.begin(), log.end(), match));
}

// Drawing calls (state calls left out).
Int32 Drawn(const BaseDraw* view) {
    // A pass that sets pens or matrices but draws nothing has to count as zero, hence the explicit
    // list of kinds.
    return Count(view, [](const DrawCall& c) {
        return c.kind == DrawCallKind::Line || c.kind == DrawCallKind::Polygon ||
               c.kind == DrawCallKind::Texture || c.kind == DrawCallKind::HUDText;
    });
}

// Lines from an apex at z = 0 to a corner in front (the cone edges, the target line aside) in the colour.
Int32 ConeEdges(const BaseDraw* view, const Vector& colour) {
    return Count(view, [&](const DrawCall& c) {
        // The direction matters: the apex must be the first point and lie exactly at z = 0. Lines
        // flagged as screen space are left out, so pads and gauges cannot be mistaken for edges.
        return c.kind == DrawCallKind::Line && !c.state.screen && c.points[0].z == 0.0 &&
               c.points[1].z < -1.0 && Same(c.state.pen, colour);
    });
}

Int32 FadeFaces(const BaseDraw* view) {
    return Count(view, [](const DrawCall& c) {
        // The interpolation flag tells the fade faces from other textures in the log, such as
        // icons.
        return c.kind == DrawCallKind::Texture &&
               c.flags == static_cast<Int32>(DRAW_TEXTUREFLAGS::INTERPOLATION_NEAREST);
    });
}

// Adds to the handles fixture a projector that is ready to draw and a way to run a single pass on
// it.
class ProjectorDrawingTest : public ProjectorHandlesTest {
protected:
    // Switches drawing on for unselected projectors, so tests need no selection, and sets the beam
    // frame by hand because the tests call Draw directly.
    BaseObject* AddDrawn() {
        BaseObject* op = Add();
        ProjectorGenerator& g = Generator(op);
        g.beam_frame = kBeamFrame;
        op->GetDataInstance()->SetBool(kShowUnselected, true);
        return op;
    }
    // Calls the generator of this object alone, so other projectors in the document leave nothing
    // in the log. The log is restarted first and describes just this pass when the call returns.
    DRAWRESULT Pass(BaseObject* op, DRAWPASS pass) {
        view_->BeginDrawing();
        BaseDrawHelp help(doc_, view_, op);
        return Generator(op).Draw(op, pass, view_, &help);
    }
};

TEST_F(ProjectorDrawingTest, InactiveOrUnselectedProjectorsDrawNothing) {
    // An inactive projector stays undrawn even when it is selected. An active one needs either the
    // selection or the switch for unselected projectors.
    const struct {
        bool active;
        bool unselected_shown;
        bool selected;
        bool draws;
    } cases[] = {
        {false, true, true, false},
        {true, false, false, false},
        {true, false, true, true},
        {true, true, false, true},
    };
    for (const auto& c : cases) {
        BaseObject* op = AddDrawn();
        BaseContainer& bc = *op->GetDataInstance();
        bc.SetBool(kRowActive, c.active);
        bc.SetBool(kShowUnselected, c.unselected_shown);
        if (c.selected) doc_->SetActiveObject(op);
        for (const DRAWPASS pass : {DRAWPASS::OBJECT, DRAWPASS::HANDLES}) {
            Pass(op, pass);
            EXPECT_EQ(Drawn(view_) > 0, c.draws) << c.active << c.unselected_shown << c.selected;
        }
        // The highlights pass is skipped in all four cases, also for a projector that has just
        // drawn in the other two passes.
        EXPECT_EQ(Pass(op, DRAWPASS::HIGHLIGHTS), DRAWRESULT::SKIP);
        EXPECT_EQ(Drawn(view_), 0);
        // Clears the selection before the next case, whose object must start out unselected.
        doc_->SetActiveObject(nullptr);
    }
}

TEST_F(ProjectorDrawingTest, ACustomProjectorDrawsItsConeInTheBeamColourWithoutAGauge) {
    BaseObject* op = AddDrawn();
    ProjectorGenerator& g = Generator(op);
    // Set to true beforehand, so the check below proves that Draw resets the gauge and does not
    // merely leave it at its default.
    g.tr_gauge.valid = true;
    const BaseContainer before = *op->GetDataInstance();
    // SKIP does not mean that nothing was drawn: the same pass logs the four cone edges counted
    // next.
    EXPECT_EQ(Pass(op, DRAWPASS::OBJECT), DRAWRESULT::SKIP);
    EXPECT_EQ(ConeEdges(view_, BeamColourOfProjector(op)), 4);
    EXPECT_FALSE(g.tr_gauge.valid);
    EXPECT_EQ(*op->GetDataInstance(), before);  // Draw changes no parameter
}

TEST_F(ProjectorDrawingTest, ARigDrawsOneConePerUnitOntoOneRectangle) {
    // Per-unit cones give 2 units x 4 edges = 8 lines from two apexes; with the switch off, one
    // cone of 4 lines from one apex stands for the rig.
    for (const bool per_unit : {true, false}) {
        BaseObject* op = AddDrawn();
        BaseContainer& bc = *op->GetDataInstance();
        bc.SetBool(kStackEnabled, true);
        bc.SetInt32(kStackUnits, 2);
        bc.SetBool(kStackUnitCones, per_unit);
        Pass(op, DRAWPASS::OBJECT);
        const Vector beam = BeamColourOfProjector(op);
        std::vector<Vector> apexes, corners;
        for (const DrawCall& c : view_->GetDrawLog()) {
            // Keeps world-space lines in the beam colour; the next line applies the same apex and
            // corner test as ConeEdges.
            if (c.kind != DrawCallKind::Line || c.state.screen || !Same(c.state.pen, beam)) continue;
            if (c.points[0].z != 0.0 || c.points[1].z > -1.0) continue;
            // Collects distinct points with the tolerance of Same, as two edges may reach one
            // corner with slightly different rounding.
            if (std::none_of(apexes.begin(), apexes.end(),
                             [&](const Vector& a) { return Same(a, c.points[0]); })) {
                apexes.push_back(c.points[0]);
            }
            if (std::none_of(corners.begin(), corners.end(),
                             [&](const Vector& a) { return Same(a, c.points[1]); })) {
                corners.push_back(c.points[1]);
            }
        }
        EXPECT_EQ(ConeEdges(view_, beam), per_unit ? 8 : 4);
        EXPECT_EQ(apexes.size(), per_unit ? 2u : 1u);
        // Eight edges still end on four corners, so the two units' beams meet on the same picture.
        EXPECT_EQ(corners.size(), 4u);  // one image rectangle
    }
}

TEST_F(ProjectorDrawingTest, TheBeamFadeNeedsALitProjectorAndThePreference) {
    // Each of the two conditions is switched off in turn; the fade appears only with both on.
    const struct {
        bool lamp;
        Float fade_preference;
        bool faded;
    } cases[] = {{true, 1.0, true}, {false, 1.0, false}, {true, 0.0, false}};
    for (const auto& c : cases) {
        // Scoped to the loop body, so each case has its own preference value and the scope ends
        // before the next begins.
        const testing::PreferencesScope prefs({{kPrefBeamFadeEnabled, c.fade_preference}});
        BaseObject* op = AddDrawn();
        op->GetDataInstance()->SetBool(kRowLamp, c.lamp);
        Pass(op, DRAWPASS::OBJECT);
        if (c.faded) {
            EXPECT_EQ(FadeFaces(view_), 4);
        } else {
            EXPECT_EQ(FadeFaces(view_), 0);
        }
        // The edges do not depend on the fade: four are drawn in every case.
        EXPECT_EQ(ConeEdges(view_, BeamColourOfProjector(op)), 4);
    }
}

TEST_F(ProjectorDrawingTest, DashedEdgesSplitIntoEqualDashesAndGaps) {
    // The count is n = floor(L / 1.8d + 0.5). Dashes keep their length and the gaps share the
    // rest, (L - n d) / (n - 1). For L = 100 and d = 20 the gaps are (100 - 60) / 2 = 20, giving
    // dashes at 0-20, 40-60 and 80-100. For L = 188.1 and d = 10, 10.45 + 0.5 rounds down to 10;
    // for 189.9, 10.55 + 0.5 gives 11.
    const struct {
        Float length;
        Float dash;
        Int32 lines;
        Float first_end;
    } cases[] = {
        {100.0, 20.0, 3, 20.0},  // n = floor(100 / 36 + 0.5) = 3, gaps of 20
        {30.0, 20.0, 1, 30.0},   // n = 1: one solid line
        {0.00005, 1.0, 0, 0.0},  // shorter than 1e-4: nothing
        {1e6, 1.0, 1, 1e6},      // more than 256 dashes: solid
        // Either side of a rounding step of L / 1.8 d: 10.45 and 10.55 dashes' worth.
        {188.1, 10.0, 10, 10.0},
        {189.9, 10.0, 11, 10.0},
    };
    for (const auto& c : cases) {
        view_->BeginDrawing();
        DrawDashedLine(view_, Vector(), Vector(c.length, 0.0, 0.0), c.dash);
        ASSERT_EQ(Drawn(view_), c.lines) << c.length;
        // Nothing was logged for this case, so front() below would read an empty log.
        if (c.lines == 0) continue;
        const auto& log = view_->GetDrawLog();
        // The log is read by index without filtering, which works as long as DrawDashedLine logs
        // nothing but its lines.
        EXPECT_NEAR(log.front().points[1].x, c.first_end, 1e-9);
        if (c.lines == 3) {
            EXPECT_NEAR(log[1].points[0].x, 40.0, 1e-9);
            EXPECT_NEAR(log[2].points[1].x, 100.0, 1e-9);
        }
    }
}

TEST_F(ProjectorDrawingTest, HandleIconsFollowTheSwitchesAndTheOwnCamera) {
    // Switching the target icons off removes two of the four icons; looking through the
    // projector's own camera removes one.
    const struct {
        bool icons_shown;
        bool own_camera;
        Int32 icons;
    } cases[] = {{true, false, 4}, {false, false, 2}, {true, true, 3}};
    for (const auto& c : cases) {
        BaseObject* op = AddDrawn();
        ProjectorGenerator& g = Generator(op);
        BaseContainer& bc = *op->GetDataInstance();
        // With the pad off, the texture count covers the handle icons alone.
        bc.SetBool(kShowShiftPad, false);
        bc.SetBool(kShowTargetIcons, c.icons_shown);
        g.unbanked_beam_frame = Matrix();
        // The anchor is set by hand 300 in front of the projector, along the z axis of the
        // identity frame set above, and has to be marked valid as well.
        g.anchor = Vector(0.0, 0.0, 300.0);
        g.anchor_valid = true;
        // The camera returned here belongs to the cache given to this projector; one case then
        // looks through it.
        BaseObject* camera = GiveCache(op, Vector(0.0, 0.0, -10000.0));
        view_->SetSceneCamera(c.own_camera ? camera : nullptr);
        EXPECT_EQ(Pass(op, DRAWPASS::HANDLES), DRAWRESULT::OK);
        EXPECT_EQ(Count(view_, [](const DrawCall& d) { return d.kind == DrawCallKind::Texture; }), c.icons)
            << c.icons_shown << c.own_camera;
    }
    // The view outlives the loop and must not go on pointing at a projector's camera.
    view_->SetSceneCamera(nullptr);
}

TEST_F(ProjectorDrawingTest, PanelBackgroundTransparencyFollowsTheOpacity) {
    // The value is 255 x (1 - opacity), negated: 0.2 gives -204. Full opacity gives -5 rather than
    // 0, and an opacity of 0 draws no background at all.
    const struct {
        Float opacity;
        Int32 transparency;  // 0: no background
    } cases[] = {{0.2, -204}, {1.0, -5}, {0.0, 0}};
    for (const auto& c : cases) {
        const testing::PreferencesScope prefs({{kPrefOverlayOpacity, c.opacity}});
        view_->BeginDrawing();
        DrawPanelBackground(view_, 0.0, 0.0, 10.0, 10.0);
        if (c.transparency == 0) {
            EXPECT_EQ(Drawn(view_), 0);
            continue;
        }
        // The background consists of two polygon calls, and both must carry the transparency.
        EXPECT_EQ(Count(view_,
                        [&](const DrawCall& d) {
                            return d.kind == DrawCallKind::Polygon && d.state.transparency == c.transparency;
                        }),
                  2);
    }
}

TEST_F(ProjectorDrawingTest, AnEmptyShiftZoneDrawsTheCompactPad) {
    BaseObject* op = AddDrawn();
    ProjectorGenerator& g = Generator(op);
    // An empty zone is what selects the compact pad, so it is cleared before the pad is placed and
    // drawn.
    g.shift_zone_points.clear();
    // Gives the pad's centre and size on screen, against which the circle's points are measured
    // below.
    const ShiftPadPlacement p = g.PlaceShiftPad(op, view_);
    view_->BeginDrawing();
    BaseDrawHelp help(doc_, view_, op);
    g.DrawShiftPadOverlay(op, view_, &help, *op->GetDataInstance());
    Int32 circle = 0, image = 0;
    for (const DrawCall& c : view_->GetDrawLog()) {
        if (c.kind != DrawCallKind::Line) continue;
        if (Same(c.state.pen, Vector(1.0, 0.8, 0.0))) {
            ++circle;
            // Every segment has to start on a circle of 0.65 pad sizes about the centre; the
            // sixteen segments are counted after the loop.
            EXPECT_NEAR(std::hypot(c.points[0].x - p.x, c.points[0].y - p.y), 0.65 * p.size, 1e-6);
        }
        if (Same(c.state.pen, Vector(1.0, 0.4, 0.7))) ++image;
    }
    EXPECT_EQ(circle, 16);
    EXPECT_EQ(image, 4);
}

TEST_F(ProjectorDrawingTest, PadsOfARigAndTheirGripAndImageColours) {
    const Vector grip(0.45, 0.45, 0.5), grey(0.78, 0.78, 0.78), orange(1.0, 0.8, 0.0);
    BaseObject* rig = AddDrawn();
    BaseObject* first = AddDrawn();  // inserted in front: the first pad
    BaseContainer& bc = *rig->GetDataInstance();
    bc.SetBool(kStackEnabled, true);
    bc.SetInt32(kStackUnits, 3);
    // The zones must be computed before drawing, because an empty zone would give the compact pad
    // of the test above, without zone edges to count.
    for (BaseObject* op : {first, rig}) Generator(op).RefreshCustomShiftZone(*op->GetDataInstance());
    BaseDrawHelp help(doc_, view_, rig);
    // Restarts the log for each pad, so the line counts that follow belong to the object drawn
    // last.
    const auto draw = [&](BaseObject* op) {
        view_->BeginDrawing();
        Generator(op).DrawShiftPadOverlay(op, view_, &help, *op->GetDataInstance());
    };
    const auto lines = [&](const Vector& colour) {
        return Count(view_, [&](const DrawCall& c) {
            return c.kind == DrawCallKind::Line && Same(c.state.pen, colour);
        });
    };
    draw(first);
    // Taken from the generator, not written as a number, so the test does not depend on the shape
    // of the default zone.
    const Int32 edges = static_cast<Int32>(Generator(first).shift_zone_edges.size());
    EXPECT_EQ(lines(grip), 3);
    EXPECT_EQ(lines(orange), edges);  // a single projector: orange edges, no unit outlines
    EXPECT_EQ(lines(grey), 0);
    draw(rig);
    EXPECT_EQ(lines(grip), 0);  // only the first pad draws the grip
    // Both objects are custom projectors with the same default data, so the rig's zone has as many
    // edges as the first one's. Only the colour differs: grey for a rig, orange for a single
    // projector.
    EXPECT_EQ(lines(grey), edges);
    EXPECT_GT(lines(orange), 0);  // the units' shift-limit outlines
    // The image turns orange while the lens shift is dragged.
    for (const bool dragged : {false, true}) {
        // The flag alone is enough to recolour the four image lines, and clearing it brings their
        // normal colour back.
        Generator(first).lens_shift_drag_active = dragged;
        draw(first);
        EXPECT_EQ(lines(Vector(1.0, 0.6, 0.1)), dragged ? 4 : 0);
        EXPECT_EQ(lines(Vector(1.0, 0.4, 0.7)), dragged ? 0 : 4);
    }
    Generator(first).lens_shift_drag_active = false;
    // The second way to the same colour: the held handle is the lens shift while the drag flag is
    // off again.
    Generator(first).hold_mode = kHandleLensShift;
    draw(first);
    EXPECT_EQ(lines(Vector(1.0, 0.6, 0.1)), 4);
}

TEST_F(ProjectorDrawingTest, TheIconStripHighlightsTheDraggedHandlesSlot) {
    const Vector box(0.17254901960784313, 0.23529411764705882, 0.3058823529411765);
    // Banking has a slot in the strip and gets its box. A lens-shift drag highlights none,
    // although all six icons are drawn. With the strip off, nothing appears even during a drag.
    const struct {
        bool strip;
        Int32 handle;
        Int32 boxes;  // triangles of the highlight box
        Int32 textures;
    } cases[] = {{true, kHandleBanking, 2, 6}, {true, kHandleLensShift, 0, 6}, {false, kHandleBanking, 0, 0}};
    for (const auto& c : cases) {
        BaseObject* op = AddDrawn();
        ProjectorGenerator& g = Generator(op);
        op->GetDataInstance()->SetBool(kShowPadStrip, c.strip);
        g.RefreshCustomShiftZone(*op->GetDataInstance());
        // Done here because the strip is called directly; the icons must be loaded for its
        // textures to be drawn.
        LoadHandleIcons(g);
        g.hold_mode = c.handle;
        // The drag object is kept outside the generator and the fixture, so it is cleared straight
        // after drawing, before a check or the next case can see it.
        SetHandleDragObject(op);
        view_->BeginDrawing();
        BaseDrawHelp help(doc_, view_, op);
        g.DrawShiftPadStrip(op, view_, &help, *op->GetDataInstance());
        SetHandleDragObject(nullptr);
        EXPECT_EQ(Count(view_,
                        [&](const DrawCall& d) {
                            // Both triangles of the box are recognised by the colour of their
                            // first corner.
                            return d.kind == DrawCallKind::Polygon && Same(d.colours[0], box);
                        }),
                  c.boxes);
        EXPECT_EQ(Count(view_, [](const DrawCall& d) { return d.kind == DrawCallKind::Texture; }),
                  c.textures);
        if (c.boxes) {
            // With a highlight, the last call of the strip is in a second, brighter colour than
            // the box.
            const DrawCall& fifth = view_->GetDrawLog().back();
            EXPECT_TRUE(
                Same(fifth.colours[0], Vector(0.3411764705882353, 0.6470588235294118, 0.9176470588235294)));
        }
    }
}

TEST_F(ProjectorDrawingTest, GaugeBarsAndMarkers) {
    // Pins the bar thickness, so the gauge is drawn from a known preference.
    const testing::PreferencesScope prefs({{kPrefGaugeBarThickness, 4.0}});
    // One zoom lens from 1.0 to 2.0 and one whose minimum and maximum are both 3.0. The second has
    // no width on the scale, so it is shown as a marker instead of a bar.
    std::vector<common_ketra::LensWindow> windows(2);
    windows[0].lens_id = 7;
    windows[0].tr_min = 1.0;
    windows[0].tr_max = 2.0;
    windows[1].lens_id = 8;
    windows[1].tr_min = 3.0;
    windows[1].tr_max = 3.0;  // a fixed-throw lens
    // Mode 1 draws two white lines and no grey one; modes 3 and 4 draw one grey line and no white.
    // The marker is measured in mode 1 only.
    for (const Int32 mode : {1, 3, 4}) {
        BaseObject* op = AddDrawn();
        ProjectorGenerator& g = Generator(op);
        op->GetDataInstance()->SetInt32(kProjectorCalcMode, mode);
        view_->BeginDrawing();
        g.DrawTrGaugeOverlay(op, view_, *op->GetDataInstance(), windows, Matrix());
        ASSERT_TRUE(g.tr_gauge.valid);
        const Int32 white = Count(view_, [](const DrawCall& d) {
            return d.kind == DrawCallKind::Line && Same(d.state.pen, Vector(1.0, 1.0, 1.0));
        });
        const Int32 grey = Count(view_, [](const DrawCall& d) {
            return d.kind == DrawCallKind::Line && Same(d.state.pen, Vector(0.62, 0.62, 0.66));
        });
        EXPECT_EQ(white, mode == 1 ? 2 : 0) << mode;
        EXPECT_EQ(grey, mode == 1 ? 0 : 1) << mode;
        if (mode != 1) continue;
        // The slot is found by its fixed flag, not by its index, so the test does not rely on the
        // order of the slots.
        const auto fixed = std::find_if(g.tr_gauge.slots.begin(), g.tr_gauge.slots.end(),
                                        [](const GaugeSlot& s) { return s.fixed; });
        ASSERT_NE(fixed, g.tr_gauge.slots.end());
        // The marker is centred on the slot's rectangle, and this centre identifies its triangles
        // in the log.
        const Vector q((fixed->rect.x0 + fixed->rect.x1) / 2.0, (fixed->rect.y0 + fixed->rect.y1) / 2.0, 0.0);
        Float radius = 0.0;
        Int32 disc = 0;
        const DrawCall* line = nullptr;
        const auto& log = view_->GetDrawLog();
        for (std::size_t i = 0; i < log.size(); ++i) {
            const DrawCall& d = log[i];
            // Disc triangles have the centre as their third point. A polygon whose second point is
            // also the centre is not one of them.
            if (d.kind != DrawCallKind::Polygon || !Same(d.points[2], q) || Same(d.points[1], q)) continue;
            ++disc;
            // Each rim point is measured from the centre and the largest distance is kept as the
            // radius, 5 pixels here.
            radius = std::max(radius, std::hypot(d.points[0].x - q.x, d.points[0].y - q.y));
            // Overwritten at each triangle, so after the loop it points two entries past the last
            // one. The bound keeps the index inside the log.
            if (i + 2 < log.size()) line = &log[i + 2];
        }
        EXPECT_EQ(disc, 20);
        EXPECT_NEAR(radius, 5.0, 1e-9);
        ASSERT_NE(line, nullptr);
        // The line across the axis: 2 x 16 pixels (the rectangle after the disc).
        const Float w = std::abs(line->points[2].x - line->points[0].x);
        // Points 0 and 2 are opposite corners, so their differences give the full width and
        // height.
        const Float h = std::abs(line->points[2].y - line->points[0].y);
        // Which side is the thin one depends on the gauge's direction: on a horizontal gauge the
        // marker line is 2 wide and 16 high, on a vertical one the other way round.
        EXPECT_NEAR(g.tr_gauge.horizontal ? w : h, 2.0, 1e-9);
        EXPECT_NEAR(g.tr_gauge.horizontal ? h : w, 16.0, 1e-9);
    }
}

// For a person to look at: two projectors, one a stacked rig, with their cones, screens, previews, rings,
// icons and pads, the selected one with its gauge.
TEST_F(ProjectorDrawingTest, AViewportWithTwoProjectorsAsAPicture) {
    view_->SetFrame(0, 0, 959, 539);
    Matrix camera;
    camera.off = Vector(250.0, 350.0, -700.0);
    // The view direction. From (250, 350, -700), a thousand times (-0.25, -0.35, 1) leads to (0,
    // 0, 300), the rig's anchor, so the camera looks straight at it.
    camera.v3 = Vector(-0.25, -0.35, 1.0).GetNormalized();
    camera.v1 = Cross(Vector(0.0, 1.0, 0.0), camera.v3).GetNormalized();
    // Needs no normalising, since v3 and v1 are already unit vectors at right angles to each
    // other.
    camera.v2 = Cross(camera.v3, camera.v1);
    view_->GetEditorCamera()->SetMg(camera);
    BaseObject* a = AddDrawn();
    BaseObject* b = NewProjector();
    b->GetDataInstance()->SetInt32(kProjectorKind, kCatalogueProjector);
    b->GetDataInstance()->SetInt32(kProjectorModel, 1);
    b->GetDataInstance()->SetInt32(kProjectorLens, 10);
    b->GetDataInstance()->SetFloat(kProjectorScreenWidth, 200.0);
    b->GetDataInstance()->SetFloat(kProjectorThrowRatio, 1.5);
    doc_->InsertObject(b, nullptr, a);
    Matrix at;
    // Places the second projector 250 to the side, so that the two beams do not start from the
    // same point.
    at.off = Vector(250.0, 0.0, 0.0);
    b->SetMg(at);
    BaseContainer& rig = *a->GetDataInstance();
    rig.SetBool(kStackEnabled, true);
    rig.SetInt32(kStackUnits, 2);
    for (BaseObject* op : {a, b}) {
        ProjectorGenerator& g = Generator(op);
        BaseContainer& bc = *op->GetDataInstance();
        bc.SetBool(kShowUnselected, true);
        bc.SetBool(kShowNominalScreen, true);
        g.beam_frame = kBeamFrame;
        g.unbanked_beam_frame = kBeamFrame;
        // The anchor is a world position, so the object's matrix is applied; otherwise both
        // projectors would aim at the rig's target.
        g.anchor = op->GetMg() * Vector(0.0, 0.0, 300.0);
        g.anchor_valid = true;
        // The zone is computed here for the custom rig alone; the catalogue projector is left out.
        if (IsCustomProjector(&bc)) g.RefreshCustomShiftZone(bc);
    }
    b->SetName(String("Selected"));
    a->SetName(String("Rig"));
    doc_->SetActiveObject(b);
    // Draws the document as a whole, unlike Pass, so both projectors end up in one log and one
    // picture.
    DrawView(doc_, view_);
    // PaintView hands over a bitmap that the caller must delete, hence the unique_ptr.
    std::unique_ptr<BaseBitmap> picture(PaintView(*view_, doc_));
    ASSERT_NE(picture, nullptr);
    const std::filesystem::path folder = std::filesystem::path(HALYX_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(folder);
    EXPECT_EQ(picture->Save(Filename::FromPath(folder / "projector_viewport.png"), kImageFormatPng),
              ImageResult::Ok);
    // A coarse check that something substantial was drawn; the appearance itself is left to the
    // person looking at the file.
    EXPECT_GT(Count(view_, [](const DrawCall& d) { return d.kind == DrawCallKind::Line; }), 50);
}

}  // namespace
}  // namespace cinema

namespace cinema {
namespace {

// Replaces the catalogue's lens relations by two records for projector 41, so that the windows,
// and with them the cone colours and distances, are known to the test.
class LensWindowDrawingTest : public ProjectorDrawingTest {
protected:
    // Lens 7 covers 1.2 to 2.0 and lens 8 covers 3.0 to 4.0, leaving a gap between 2.0 and 3.0
    // that one of the tests aims at. The scope receives a pointer to the vector, so the vector is
    // filled first.
    void SetUp() override {
        ProjectorDrawingTest::SetUp();
        common_ketra::RelationRecord mounted, other;
        mounted.IdProjector = other.IdProjector = 41;
        mounted.IdLens = 7;
        mounted.CommercialRatioMin = 1.2;
        mounted.CommercialRatioMax = 2.0;
        other.IdLens = 8;
        other.CommercialRatioMin = 3.0;
        other.CommercialRatioMax = 4.0;
        relations_ = {mounted, other};
        injected_ = std::make_unique<ScopedInjectedOpticsRelations>(&relations_);
    }
    // The injection ends before the base fixture is taken down and while the records it points to
    // still exist.
    void TearDown() override {
        injected_.reset();
        ProjectorDrawingTest::TearDown();
    }
    // Model 41 and lens 7 must match the ids of the injected records, or no window would be found.
    // The object is made active because the gauge is drawn for the active projector alone.
    BaseObject* AddCatalogue(Float throw_ratio) {
        BaseObject* op = AddDrawn();
        BaseContainer& bc = *op->GetDataInstance();
        bc.SetInt32(kProjectorKind, kCatalogueProjector);
        bc.SetInt32(kProjectorModel, 41);
        bc.SetInt32(kProjectorLens, 7);
        bc.SetFloat(kProjectorThrowRatio, throw_ratio);
        bc.SetBool(kShowNominalScreen, true);
        bc.SetBool(kShowShiftPad, false);
        doc_->SetActiveObject(op);
        return op;
    }
    // Declared before the scope that points to it, so that it would also be destroyed after it.
    std::vector<common_ketra::RelationRecord> relations_;
    std::unique_ptr<ScopedInjectedOpticsRelations> injected_;
};

// Lines of the object pass in a plane z = -d of the drawing frame, not white (the preview's dashes).
Int32 PreviewLinesAt(const BaseDraw* view, Float distance) {
    // Both ends must lie in the plane, which rules out cone edges crossing it. Leaving out white
    // also ignores the nominal screen if it happens to stand at that distance.
    return Count(view, [&](const DrawCall& c) {
        return c.kind == DrawCallKind::Line && !c.state.screen && std::abs(c.points[0].z + distance) < 1e-6 &&
               std::abs(c.points[1].z + distance) < 1e-6 && !Same(c.state.pen, Vector(1.0, 1.0, 1.0));
    });
}

TEST_F(LensWindowDrawingTest, TheMountedLensWindowColoursTheConeAndPlacesThePreviews) {
    BaseObject* op = AddCatalogue(1.5);
    Pass(op, DRAWPASS::OBJECT);
    // The colour comes from the limits of the mounted lens's window, not from the beam colour that
    // a custom projector uses.
    const common_ketra::RgbColour c = LensWindowSpectralColour(1.2, 2.0);
    EXPECT_EQ(ConeEdges(view_, Vector(c.r, c.g, c.b)), 4);
    // The full screen at the throw distances 1.2 x 200 and 2.0 x 200.
    EXPECT_GT(PreviewLinesAt(view_, 240.0), 3);
    EXPECT_GT(PreviewLinesAt(view_, 400.0), 3);
    EXPECT_TRUE(Generator(op).tr_gauge.valid);  // the active projector in the active view
}

TEST_F(LensWindowDrawingTest, AThrowRatioOutsideEveryWindowDrawsScreenAndGaugeOnly) {
    // 2.5 lies in the gap between the two injected windows, so no lens covers it.
    BaseObject* op = AddCatalogue(2.5);
    Pass(op, DRAWPASS::OBJECT);
    const common_ketra::RgbColour c = LensWindowSpectralColour(1.2, 2.0);
    EXPECT_EQ(ConeEdges(view_, Vector(c.r, c.g, c.b)), 0);
    EXPECT_EQ(PreviewLinesAt(view_, 240.0) + PreviewLinesAt(view_, 400.0), 0);
    EXPECT_EQ(Count(view_,
                    [](const DrawCall& d) {
                        return d.kind == DrawCallKind::Line && !d.state.screen &&
                               std::abs(d.points[0].z + 500.0) < 1e-6 &&
                               Same(d.state.pen, Vector(1.0, 1.0, 1.0));
                    }),
              4);  // the nominal screen at 200 x 2.5
    EXPECT_TRUE(Generator(op).tr_gauge.valid);
    // Not the active object: no gauge.
    doc_->SetActiveObject(nullptr);
    // The gauge was valid after the first pass, so this second one shows that drawing an inactive
    // selection resets it.
    Pass(op, DRAWPASS::OBJECT);
    EXPECT_FALSE(Generator(op).tr_gauge.valid);
}

TEST_F(ProjectorDrawingTest, TheBankingIconTurnsWithTheRingsTangentOnScreen) {
    // Seen from the front, a bank of 0.3 tilts the tangent and the icon with it. In the side view
    // the camera stands at x = -1000 and looks along +x, so the tangent shrinks to almost nothing
    // on screen, gives no usable direction, and the icon stays level.
    const struct {
        bool side_view;  // looking along the tangent: under 2 pixels on screen
        Float bank;
        bool turned;
    } cases[] = {{false, 0.3, true}, {true, 0.0, false}};
    for (const auto& c : cases) {
        BaseObject* op = AddDrawn();
        ProjectorGenerator& g = Generator(op);
        BaseContainer& bc = *op->GetDataInstance();
        bc.SetBool(kShowShiftPad, false);
        bc.SetFloat(kProjectorBank, c.bank);
        g.unbanked_beam_frame = Matrix();
        g.anchor = Vector(0.0, 0.0, 300.0);
        g.anchor_valid = true;
        Matrix camera;
        if (c.side_view) {
            camera = Matrix(Vector(-1000.0, 0.0, 300.0), Vector(0.0, 0.0, -1.0), Vector(0.0, 1.0, 0.0),
                            Vector(1.0, 0.0, 0.0));
        } else {
            camera.off = Vector(0.0, 0.0, -1000.0);
        }
        view_->GetEditorCamera()->SetMg(camera);
        Pass(op, DRAWPASS::HANDLES);
        std::vector<const DrawCall*> icons;
        for (const DrawCall& d : view_->GetDrawLog()) {
            if (d.kind == DrawCallKind::Texture) icons.push_back(&d);
        }
        // Asserted first, because the banking icon is picked by its position in the drawing order.
        ASSERT_EQ(icons.size(), 4u);  // 2, 3, 5, 6 in that order
        const DrawCall& banking = *icons[2];
        // The icon is level if both ends of its first edge have the same height on screen.
        const bool level = std::abs(banking.points[0].y - banking.points[1].y) < 1e-9;
        EXPECT_EQ(level, !c.turned) << c.side_view;
    }
}

}  // namespace
}  // namespace cinema

namespace cinema {
namespace {

TEST(ConeCorners, MirroredRectanglesAndAUnitsOwnRectangle) {
    // A 200 x 112.5 picture at 300 with a shift of 0.1 widths to the right.
    const common_ketra::ConeOptics optics{1.5, 0.5625, 200.0, 0.1, 0.0};
    // The shift is 0.1 x 200 = 20 and half the width is 100, so the library's picture runs from
    // -80 to 120. Mirrored, it runs from -120 to 80.
    const std::array<Vector, 4> rect = MirrorCornersToHost(common_ketra::ProjectedRectAt(optics, 300.0));
    // Host x is the library's x negated: the shift goes to -x; corners 1, 0, 3, 2 of the library's order.
    EXPECT_NEAR(rect[0].x, -(20.0 + 100.0), 1e-9);
    EXPECT_NEAR(rect[1].x, -(20.0 - 100.0), 1e-9);
    EXPECT_NEAR(rect[0].y, 56.25, 1e-9);
    EXPECT_NEAR(rect[2].y, -56.25, 1e-9);
    EXPECT_NEAR(rect[0].z, -300.0, 1e-9);
    // A unit without a correction shares the rectangle; a corrected one throws its own from its apex.
    const Vector apex(0.0, 30.0, 0.0);
    const std::array<Vector, 4> shared =
        StackUnitConeOnObject(apex, 0.1, 0.0, 1.5, 0.5625, 300.0, rect, false);
    // An exact comparison: without a correction the rectangle is handed back as it is, regardless
    // of the raised apex.
    EXPECT_EQ(shared, rect);
    const std::array<Vector, 4> own = StackUnitConeOnObject(apex, 0.1, 0.0, 1.5, 0.5625, 300.0, rect, true);
    // The library's corner order, mirrored: the rectangle's corners 1, 0, 3, 2, raised with the apex.
    constexpr int kOrder[4] = {1, 0, 3, 2};
    // The two results list their corners in different orders, so the index is mapped before
    // comparing: own[0] pairs with rect[1], whose x is 80. Moving the apex up by 30 raises the
    // whole picture by 30, for example its top from 56.25 to 86.25.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(own[i].x, rect[kOrder[i]].x, 1e-9);
        EXPECT_NEAR(own[i].y, rect[kOrder[i]].y + 30.0, 1e-9);
        EXPECT_NEAR(own[i].z, -300.0, 1e-9);
    }
}

}  // namespace
}  // namespace cinema

namespace cinema {
namespace {

// Works on a bare view and a layout filled in by hand, so the label spacing is tested without a
// projector or lens windows.
TEST(GaugeDrawing, TickLabelsKeepClearOfTheLastDrawnLabel) {
    BaseDraw view;
    TrGaugeLayout gauge;
    gauge.valid = true;
    gauge.horizontal = true;
    // The track is 1000 pixels long and starts at 0, so a tick's pixel position is simply 1000
    // times the logarithm of its ratio.
    gauge.track = {0.0, 100.0, 1000.0, 110.0};
    gauge.range_lo = 1.0;
    gauge.range_hi = 10.0;  // 1000 pixels a decade
    // Ticks at 0, 22, 24 and 46 pixels, every label 20 pixels wide: a label needs 23 pixels from the last.
    gauge.ticks = {1.0, std::pow(10.0, 0.022), std::pow(10.0, 0.024), std::pow(10.0, 0.046)};
    gauge.tick_labels = {String("a"), String("b"), String("c"), String("d")};
    // The labels and their widths run parallel to the ticks, one entry for each.
    gauge.tick_label_widths = {20.0, 20.0, 20.0, 20.0};
    view.BeginDrawing();
    DrawTrGauge(&view, gauge, 0);
    std::vector<std::string> labels;
    Int32 ticks = 0;
    for (const DrawCall& c : view.GetDrawLog()) {
        // Collected in drawing order, so the comparison also checks that the "TR" caption comes
        // after the tick labels.
        if (c.kind == DrawCallKind::HUDText) labels.push_back(c.text.Utf8());
        if (c.kind == DrawCallKind::Line && Same(c.state.pen, Vector(0.24, 0.24, 0.28))) ++ticks;
    }
    // The distance counts from the last label drawn, not from the last tick: d is 24 pixels from
    // b, which would be enough, but b was dropped and c is only 22 away.
    EXPECT_EQ(labels, (std::vector<std::string>{"a", "c", "TR"}));  // b is 22 from a, d 22 from c
    EXPECT_EQ(ticks, 4);                                            // the ticks themselves always
}

}  // namespace
}  // namespace cinema
