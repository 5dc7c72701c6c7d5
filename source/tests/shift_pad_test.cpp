/*
 * Pins the geometry of the on-screen shift pads: the grid that holds one cell per shown projector,
 * the icon strip above a pad, the pad itself and its grip point. The layout runs from the outside
 * in: view and preferences give a grid, the projector's rank among the shown pads gives its cell,
 * and the cell with the projector's shift zone gives scale and origin. Expected values are worked
 * out by hand in pixels on a 640 x 480 view. The last test draws whole grids into a picture, since
 * overlap and crowding are easier to judge by eye.
 */
#include "projector/object/shift_pad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "halyx_build_paths.h"
#include "host/clip_map.h"
#include "json/host_handles.h"
#include "preferences_scope.h"
#include "projector/record/projector_params.h"
#include "projector_object_fixture.h"

namespace cinema {
namespace {

// A view of the frame (left, top, right, bottom).
std::unique_ptr<BaseDraw> View(Int32 left, Int32 top, Int32 right, Int32 bottom) {
    auto view = std::make_unique<BaseDraw>();
    view->SetFrame(left, top, right, bottom);
    return view;
}
std::unique_ptr<BaseDraw> SmallView() {
    return View(0, 0, 640, 480);
}

TEST(ShiftPadGrid, OnePadInTheDefaultCorner) {
    const auto small_view = SmallView();
    const testing::PreferencesScope prefs;
    // The placement is read while the preferences scope is alive, so the result does not hang on
    // values left by another test.
    const ShiftPadGridLayout grid =
        LayoutShiftPadGrid(small_view.get(), 1, ProjectorPreferences::OverlayPlacement());
    EXPECT_TRUE(grid.valid);
    EXPECT_TRUE(grid.ranges_valid);
    EXPECT_DOUBLE_EQ(grid.header_height, 57.0);
    EXPECT_DOUBLE_EQ(grid.size, 76.0);
    // A cell is 1.7 times the pad size, 76 x 1.7 = 129.2, so that a zone reaching beyond the image
    // still fits. Adding the 57 pixel header gives the full height of 186.2.
    EXPECT_NEAR(2.0 * grid.half_cell, 129.2, 1e-9);
    EXPECT_NEAR(grid.full_width, 129.2, 1e-9);
    EXPECT_NEAR(grid.full_height, 186.2, 1e-9);
    EXPECT_DOUBLE_EQ(grid.x_low, 12.0);
    EXPECT_NEAR(grid.x_high, 640 - 12 - 129.2, 1e-9);
    EXPECT_DOUBLE_EQ(grid.y_low, 40.0);
    EXPECT_NEAR(grid.y_high, 480 - 42 - 186.2, 1e-9);
    EXPECT_DOUBLE_EQ(grid.anchored_x, 12.0);
    // The default corner is at the lower left: x sits at its low limit of 12 and y at its high
    // limit, 480 - 42 - 186.2 = 251.8.
    EXPECT_NEAR(grid.anchored_y, 251.8, 1e-9);
    EXPECT_FALSE(grid.right_side);
    EXPECT_TRUE(grid.lower_side);
    EXPECT_EQ(grid.count, 1);
    EXPECT_EQ(grid.columns, 1);
    EXPECT_NEAR(grid.step_x, 129.2 + 6.0, 1e-9);
    EXPECT_NEAR(grid.step_y, 57.0 + 129.2 + 12.0, 1e-9);

    // Without a view the same numbers on 640 x 480, but not valid.
    const ShiftPadGridLayout none = LayoutShiftPadGrid(nullptr, 0, ProjectorPreferences::OverlayPlacement());
    EXPECT_FALSE(none.valid);
    EXPECT_FALSE(none.ranges_valid);
    // A count of 0 is raised to 1, so the grid has a cell even without projectors.
    EXPECT_EQ(none.count, 1);
    EXPECT_NEAR(none.anchored_y, 251.8, 1e-9);
}

TEST(ShiftPadGrid, PreferencesMoveAndScaleTheGrid) {
    const auto small_view = SmallView();
    const testing::PreferencesScope prefs({{1060, 1.0}, {1061, 0.0}, {1062, 0.5}, {1011, 30.0}});
    const ShiftPadGridLayout grid =
        LayoutShiftPadGrid(small_view.get(), 1, ProjectorPreferences::OverlayPlacement());
    EXPECT_DOUBLE_EQ(grid.header_height, 65.0);
    EXPECT_NEAR(grid.full_width, 64.6, 1e-9);
    // These preferences halve the pad to 38, so the cell is 38 x 1.7 = 64.6 wide. The grid moves
    // to the upper right, where x takes its high limit, 640 - 12 - 64.6 = 563.4, and y its low
    // one.
    EXPECT_NEAR(grid.anchored_x, 640 - 12 - 64.6, 1e-9);
    EXPECT_DOUBLE_EQ(grid.anchored_y, 40.0);
    EXPECT_TRUE(grid.right_side);
    EXPECT_FALSE(grid.lower_side);
    EXPECT_DOUBLE_EQ(grid.size, 38.0);
    // A view too small for a pad keeps the pad at the low corner.
    const auto tiny = View(0, 0, 20, 30);
    const ShiftPadGridLayout squeezed =
        LayoutShiftPadGrid(tiny.get(), 3, ProjectorPreferences::OverlayPlacement());
    // In a view 20 pixels wide the high limit would be negative, so it is raised to the low limit
    // and the range stays ordered.
    EXPECT_DOUBLE_EQ(squeezed.x_high, squeezed.x_low);
    EXPECT_DOUBLE_EQ(squeezed.y_high, squeezed.y_low);
    EXPECT_GE(squeezed.columns, 1);
    // The halved size of 38 shrinks further to make room, but stops at 34.
    EXPECT_DOUBLE_EQ(squeezed.size, 34.0);
}

TEST(ShiftPadGrid, ColumnsAndRowsOfManyPads) {
    const auto small_view = SmallView();
    const auto wide_view = View(0, 0, 1920, 1080);
    const testing::PreferencesScope prefs;
    const OverlayPlacement placement = ProjectorPreferences::OverlayPlacement();
    const struct {
        Int32 count;
        Int32 columns;
    } cases[] = {{1, 1}, {2, 2}, {10, 10}, {14, 10}, {30, 10}, {31, 11}, {40, 14}};
    // Ten columns are enough for 30 pads in three rows. Beyond that the columns grow to keep three
    // rows: 31 pads need 11 columns and 40 need 14.
    for (const auto& c : cases) {
        const ShiftPadGridLayout grid = LayoutShiftPadGrid(wide_view.get(), c.count, placement);
        EXPECT_EQ(grid.columns, c.columns) << c.count;
        // Integer division rounded up: 14 pads in 10 columns give (14 + 9) / 10 = 2 rows.
        const Int32 rows = (c.count + grid.columns - 1) / grid.columns;
        EXPECT_LE(rows, 3) << c.count;
        EXPECT_GE(grid.size, 34.0) << c.count;
        EXPECT_LE(grid.size, 76.0) << c.count;
    }
    // A narrow view fits fewer columns.
    EXPECT_EQ(LayoutShiftPadGrid(small_view.get(), 14, placement).columns, 9);
    // A huge count still gives a third of it rounded up: 2^30 is 3 x 357913941 + 1, hence the
    // added 1.
    EXPECT_EQ(LayoutShiftPadGrid(wide_view.get(), 1 << 30, placement).columns, (1 << 30) / 3 + 1);
}

TEST(HandleStrip, FiveIconsAboveThePad) {
    const testing::PreferencesScope prefs;
    // The third argument is the pad's radius, here 64.6, half of a full cell.
    const HandleStripLayout strip = LayoutHandleStrip(100.0, 200.0, 64.6, false);
    EXPECT_DOUBLE_EQ(strip.icon_size, 22.0);
    // The strip is 2 x 64.6 + 2 = 131.2 wide and the icons take 5 x 22 = 110 of it, which leaves
    // 21.2 for four gaps of 5.3.
    EXPECT_NEAR(strip.gap, (131.2 - 110.0) / 4.0, 1e-9);
    EXPECT_NEAR(strip.first_icon_x, 100.0 - (110.0 + 4.0 * strip.gap) / 2.0 + 11.0, 1e-9);
    // The five icons span the pad's width plus one pixel on each side.
    EXPECT_NEAR(strip.first_icon_x - 11.0, 100.0 - 65.6, 1e-9);
    EXPECT_NEAR(strip.first_icon_x + 4.0 * (22.0 + strip.gap) + 11.0, 100.0 + 65.6, 1e-9);
    // Coordinates are icon centres: from the pad's top edge it is 4 pixels of air and half an icon
    // up, 200 - 64.6 - 4 - 11 = 120.4.
    EXPECT_NEAR(strip.icon_y, 200.0 - 64.6 - 4.0 - 11.0, 1e-9);
    EXPECT_NEAR(strip.title_y, 200.0 - 64.6 - 4.0 - 13.0, 1e-9);
    EXPECT_NEAR(strip.secondary_y, 200.0 - 64.6 - 4.0 + 10.0, 1e-9);
    EXPECT_NEAR(strip.frame_left, 100.0 - 68.6, 1e-9);
    EXPECT_NEAR(strip.frame_right, 100.0 + 68.6, 1e-9);
    EXPECT_NEAR(strip.frame_top, strip.title_y - 3.0, 1e-9);
    EXPECT_NEAR(strip.frame_bottom, 200.0 + 68.6, 1e-9);
    EXPECT_NEAR(strip.pad_left, 100.0 - 64.6, 1e-9);
    EXPECT_NEAR(strip.pad_diameter, 129.2, 1e-9);

    const HandleStripLayout expanded = LayoutHandleStrip(100.0, 200.0, 64.6, true);
    // Expanding lifts the title from 118.4 to 86.4, one icon height plus 10 pixels, to make room
    // for a further row.
    EXPECT_NEAR(expanded.title_y, 200.0 - 64.6 - 4.0 - 22.0 - 10.0 - 13.0, 1e-9);
    EXPECT_NEAR(expanded.secondary_y, 200.0 - 64.6 - 4.0 - 22.0 - 2.0, 1e-9);
    // A small pad keeps icons of 10 pixels with gaps of 4.
    const HandleStripLayout small = LayoutHandleStrip(0.0, 0.0, 10.0, false);
    // The minimum sizes win over the pad's width here: five icons and four gaps span 5 x 10 + 4 x
    // 4 = 66 pixels above a pad 20 wide.
    EXPECT_DOUBLE_EQ(small.icon_size, 10.0);
    EXPECT_DOUBLE_EQ(small.gap, 4.0);
    EXPECT_EQ(kHandleStripHandles[0], 0);
    // Slot number and handle number differ: the last slot, 4, holds handle 5. Look handles up in
    // the table instead of using the slot index.
    EXPECT_EQ(kHandleStripHandles[4], 5);
}

// Supplies a document with projectors whose pads are shown. The document is not made active here,
// so the handle keeps ownership and frees it with the objects in it.
class ShiftPadObjectTest : public testing::ProjectorObjectTest {
protected:
    void SetUp() override {
        ProjectorObjectTest::SetUp();
        prefs_ = std::make_unique<testing::PreferencesScope>();
        document_.reset(BaseDocument::Alloc());
        ASSERT_NE(document_, nullptr);
    }
    void TearDown() override {
        // The document and its objects go before the preferences scope and the base fixture that
        // they were set up on.
        document_.reset();
        prefs_.reset();
        ProjectorObjectTest::TearDown();
    }
    // A custom projector in the document (last at the top level, or under `parent`) with its pad on and
    // drawn unselected, its shift zone refreshed from the travel on every side.
    BaseObject* AddProjector(Float travel = 0.2, BaseObject* parent = nullptr) {
        BaseObject* op = NewProjector();
        BaseContainer& bc = *op->GetDataInstance();
        bc.SetBool(kShowShiftPad, true);
        bc.SetBool(kShowUnselected, true);
        // These pixel counts give the image its aspect, 1080 / 1920 = 0.5625.
        bc.SetInt32(kCustomMatrixWidth, 1920);
        bc.SetInt32(kCustomMatrixHeight, 1080);
        for (const Int32 id : {kCustomShiftUp, kCustomShiftDown, kCustomShiftLeft, kCustomShiftRight}) {
            bc.SetFloat(id, travel);
        }
        if (parent) {
            op->InsertUnderLast(parent);
        } else {
            // In an empty document this is null, the loop is skipped and the projector becomes the
            // first object. Otherwise it goes in after the last one, so that document order equals
            // the order of creation, which the cell checks rely on.
            BaseObject* last = document_->GetFirstObject();
            while (last && last->GetNext()) last = last->GetNext();
            document_->InsertObject(op, nullptr, last);
        }
        // Called for its effect on the generator's shift zone, so it has to come after the
        // container is filled; the returned record is not needed.
        Generator(op).GetCachedModelRecord(&bc);
        return op;
    }
    DocumentHandle document_;

private:
    std::unique_ptr<testing::PreferencesScope> prefs_;
};

TEST_F(ShiftPadObjectTest, OnlyShownPadsTakeACellAndTheOthersCloseUp) {
    const auto small_view = SmallView();
    BaseObject* a = AddProjector();
    BaseObject* off = AddProjector();
    off->GetDataInstance()->SetBool(kShowShiftPad, false);
    BaseObject* unselected = AddProjector();
    unselected->GetDataInstance()->SetBool(kShowUnselected, false);
    BaseObject* b = AddProjector();
    BaseObject* child = AddProjector(0.2, b);
    BaseObject* plain = BaseObject::Alloc(kNullObjectType);
    // An object that is not a projector sits between the others to show that it takes no cell.
    document_->InsertObject(plain, nullptr, b);

    std::vector<BaseObject*> pads;
    CollectShiftPadProjectors(document_->GetFirstObject(), pads);
    // The walk is depth first: a child comes straight after its parent and takes a cell of its
    // own.
    EXPECT_EQ(pads, (std::vector<BaseObject*>{a, b, child}));
    EXPECT_EQ(Generator(b).PlaceShiftPad(b, small_view.get()).index, 1);
    EXPECT_EQ(Generator(child).PlaceShiftPad(child, small_view.get()).index, 2);
    EXPECT_EQ(Generator(child).PlaceShiftPad(child, small_view.get()).count, 3);
    // One not among them takes the first cell.
    EXPECT_EQ(Generator(off).PlaceShiftPad(off, small_view.get()).index, 0);

    // Selecting the unselected one gives it its cell.
    document_->SetActiveObject(unselected, 1);
    pads.clear();
    CollectShiftPadProjectors(document_->GetFirstObject(), pads);
    EXPECT_EQ(pads, (std::vector<BaseObject*>{a, unselected, b, child}));
    // The index moves from 1 to 2 without any refresh call, so placement follows the current
    // selection.
    EXPECT_EQ(Generator(b).PlaceShiftPad(b, small_view.get()).index, 2);
    pads.clear();
    CollectShiftPadProjectors(nullptr, pads);
    EXPECT_TRUE(pads.empty());
}

TEST_F(ShiftPadObjectTest, CellsOfTheGridFromTheAnchoredCorner) {
    const auto small_view = SmallView();
    std::vector<BaseObject*> ops;
    for (int i = 0; i < 3; ++i) ops.push_back(AddProjector());
    const ShiftPadGridLayout grid =
        LayoutShiftPadGrid(small_view.get(), 3, ProjectorPreferences::OverlayPlacement());
    // Three full-size cells need 3 x 129.2 + 2 x 6 = 399.6 pixels, so they fit in one row.
    ASSERT_EQ(grid.columns, 3);
    for (Int32 i = 0; i < 3; ++i) {
        const ShiftPadPlacement p = Generator(ops[i]).PlaceShiftPad(ops[i], small_view.get());
        EXPECT_NEAR(p.x, 12.0 + grid.half_cell + i * grid.step_x, 1e-9);
        // With the grid anchored at the bottom, the single row is measured from the lower edge of
        // the grid, half a cell up.
        EXPECT_NEAR(p.y, grid.anchored_y + grid.full_height - grid.half_cell, 1e-9);
        EXPECT_DOUBLE_EQ(p.size, grid.size);
    }
    // The top-right corner: the grid grows leftwards and downwards.
    const testing::PreferencesScope corner({{1060, 1.0}, {1061, 0.0}});
    const ShiftPadGridLayout right =
        LayoutShiftPadGrid(small_view.get(), 3, ProjectorPreferences::OverlayPlacement());
    const ShiftPadPlacement last = Generator(ops[2]).PlaceShiftPad(ops[2], small_view.get());
    // The first cell touches the right margin at 628 and further ones step left: 628 - 64.6 - 2 x
    // 135.2 = 293 for the third.
    EXPECT_NEAR(last.x, right.anchored_x + right.full_width - right.half_cell - 2 * right.step_x, 1e-9);
    // From the top, the header comes before the cell: 40 + 57 + 64.6 = 161.6.
    EXPECT_NEAR(last.y, 40.0 + right.header_height + right.half_cell, 1e-9);
}

TEST_F(ShiftPadObjectTest, TheAnchoredPadOfOneProjector) {
    const auto small_view = SmallView();
    BaseObject* op = AddProjector();
    ProjectorGenerator& g = Generator(op);
    const ShiftPadPlacement p = g.PlaceShiftPad(op, small_view.get());
    EXPECT_NEAR(p.x, 12.0 + 64.6, 1e-9);
    EXPECT_NEAR(p.y, 251.8 + 186.2 - 64.6, 1e-9);
    EXPECT_DOUBLE_EQ(p.size, 76.0);

    const ShiftPadLayout pad = g.LayoutShiftPad(op, small_view.get());
    ASSERT_TRUE(pad.valid);
    EXPECT_DOUBLE_EQ(pad.scale, 76.0);  // the zone stays within the cell: no reduction
    EXPECT_DOUBLE_EQ(pad.centre_x, p.x);
    EXPECT_DOUBLE_EQ(pad.centre_y, p.y);
    // The zone is centred on the image: shift (0, 0) is the cell centre at the nearest pixel.
    EXPECT_DOUBLE_EQ(pad.origin_x, std::round(p.x));
    // The centre keeps its fraction at (76.6, 373.4) while the origin is rounded to (77, 373), so
    // shapes drawn from the origin start on a whole pixel.
    EXPECT_DOUBLE_EQ(pad.origin_y, std::round(p.y));
    EXPECT_EQ(pad.count, 1);
    EXPECT_GT(pad.mean_radius, 38.0);
    Float x = 0.0, y = 0.0;
    ASSERT_TRUE(g.ShiftPadGripPoint(op, small_view.get(), x, y));
    // The grip lies 4 pixels beyond the pad's mean radius along both axes, measured from the
    // unrounded centre.
    EXPECT_DOUBLE_EQ(x, p.x + pad.mean_radius + 4.0);
    EXPECT_DOUBLE_EQ(y, p.y + pad.mean_radius + 4.0);

    // The image rectangle of shift (0.1, 0) at the pad's scale.
    const ShiftPadRect rect = ShiftPadImageRect(pad, 0.1, 0.0, 0.5625);
    // The image is one width wide, so a shift of 0.1 puts its edges at -0.4 and 0.6. Each edge is
    // rounded apart from the origin: round(-30.4) = -30 and round(45.6) = 46.
    EXPECT_DOUBLE_EQ(rect.left, pad.origin_x + std::round(-0.4 * 76.0));
    EXPECT_DOUBLE_EQ(rect.right, pad.origin_x + std::round(0.6 * 76.0));
    // Half the height is 0.5625 / 2 = 0.28125 widths, 21.375 pixels, rounded to 21 above and below
    // the origin.
    EXPECT_DOUBLE_EQ(rect.top, pad.origin_y - std::round(0.28125 * 76.0));
    EXPECT_DOUBLE_EQ(rect.bottom, pad.origin_y + std::round(0.28125 * 76.0));

    // No view: no layout, and a zone without a layout has no grip.
    EXPECT_FALSE(g.LayoutShiftPad(op, nullptr).valid);
    EXPECT_FALSE(g.ShiftPadGripPoint(op, nullptr, x, y));
}

TEST_F(ShiftPadObjectTest, AnEmptyZoneHasNoLayoutButAGrip) {
    const auto small_view = SmallView();
    BaseObject* op = AddProjector();
    ProjectorGenerator& g = Generator(op);
    // Cleared after the record was cached, so the generator is left without a zone while its
    // placement still works.
    g.shift_zone_points.clear();
    EXPECT_FALSE(g.LayoutShiftPad(op, small_view.get()).valid);
    const ShiftPadPlacement p = g.PlaceShiftPad(op, small_view.get());
    Float x = 0.0, y = 0.0;
    ASSERT_TRUE(g.ShiftPadGripPoint(op, small_view.get(), x, y));
    // Without a zone there is no mean radius, so the grip uses 0.65 of the pad size: 49.4 + 4 =
    // 53.4 pixels from the centre.
    EXPECT_NEAR(x, p.x + 0.65 * 76.0 + 4.0, 1e-9);
    EXPECT_NEAR(y, p.y + 0.65 * 76.0 + 4.0, 1e-9);
    // Also without a view: the placement on the default frame.
    ASSERT_TRUE(g.ShiftPadGripPoint(op, nullptr, x, y));
    // The default frame is 640 x 480 like the small view, so the placement found above still
    // applies.
    EXPECT_NEAR(x, p.x + 0.65 * 76.0 + 4.0, 1e-9);
}

TEST_F(ShiftPadObjectTest, AWideCustomZoneIsScaledIntoItsCell) {
    const auto small_view = SmallView();
    // Three image widths of travel left and right: the zone reaches two image widths from its centre.
    BaseObject* op = AddProjector(3.0);
    ProjectorGenerator& g = Generator(op);
    const ShiftPadPlacement p = g.PlaceShiftPad(op, small_view.get());
    const ShiftPadLayout pad = g.LayoutShiftPad(op, small_view.get());
    ASSERT_TRUE(pad.valid);
    EXPECT_LT(pad.scale, p.size);
    Float reach = 0.0;
    // The farthest corner gives the reach of the whole zone, because no point on a straight edge
    // lies farther out than both of its ends.
    for (const common_ketra::Point2D& q : g.shift_zone_points) reach = std::max(reach, std::hypot(q.x, q.y));
    EXPECT_GT(reach, 2.0);
    // The scale is chosen so that the farthest corner just touches the half cell, 0.85 x 76 = 64.6
    // pixels.
    EXPECT_NEAR(reach * pad.scale, 0.85 * p.size, 1e-9);
    // The same zone on a catalogue projector is drawn at the full scale.
    op->GetDataInstance()->SetInt32(kProjectorKind, kCatalogueProjector);
    // The reduction depends on the projector's kind: the same points on a catalogue projector may
    // reach beyond the cell.
    EXPECT_DOUBLE_EQ(g.LayoutShiftPad(op, small_view.get()).scale, p.size);
    // A zone without an image width uses its own width.
    g.shift_zone_width = 0.0;
    // The zone spans two widths to each side, four in all, so the whole of it is fitted to the pad
    // size: 76 / 4 = 19.
    EXPECT_NEAR(g.LayoutShiftPad(op, small_view.get()).scale, p.size / (2.0 * 2.0), 1e-5);
}

// Pads of 1, 14 and 40 projectors, with their cells, zones, images, icon strips and grips, drawn into a
// picture for a person to look at.
TEST_F(ShiftPadObjectTest, DrawsThePadGrids) {
    GeClipMap sheet;
    ASSERT_EQ(sheet.Init(960, 1560), ImageResult::Ok);
    sheet.BeginDraw();
    sheet.SetColor(24, 26, 32);
    sheet.FillRect(0, 0, 959, 1559);
    const struct {
        Int32 count;
        Int32 top, right, bottom;
    } panels[] = {{1, 0, 640, 480}, {14, 480, 960, 1020}, {40, 1020, 960, 1560}};
    for (const auto& panel : panels) {
        // Each panel's view carries its own offset within the sheet, so the layout returns sheet
        // coordinates and the drawing adds none.
        const auto view = View(0, panel.top, panel.right, panel.bottom);
        // A new document for each panel, because pads left from the previous one would count as
        // cells. This frees the earlier projectors, whose pointers went out of scope with that
        // round.
        document_.reset(BaseDocument::Alloc());
        std::vector<BaseObject*> ops;
        // The travel runs from 0.05 to 0.40 and repeats after eight, so that neighbouring pads
        // show zones of different sizes.
        for (Int32 i = 0; i < panel.count; ++i) ops.push_back(AddProjector(0.05 + 0.05 * (i % 8)));
        sheet.SetColor(90, 90, 100);
        sheet.Rect(0, panel.top, panel.right - 1, panel.bottom - 1);
        sheet.SetColor(220, 220, 220);
        sheet.TextAt(8, panel.top + 8, String(std::to_string(panel.count) + " pads"));
        for (BaseObject* op : ops) {
            ProjectorGenerator& g = Generator(op);
            const ShiftPadPlacement p = g.PlaceShiftPad(op, view.get());
            const ShiftPadLayout pad = g.LayoutShiftPad(op, view.get());
            // A failed assertion ends the test here, so no picture is written.
            ASSERT_TRUE(pad.valid);
            const Float half = 0.85 * p.size;
            sheet.SetColor(60, 64, 76);
            sheet.FillRect(static_cast<Int32>(p.x - half), static_cast<Int32>(p.y - half),
                           static_cast<Int32>(p.x + half), static_cast<Int32>(p.y + half));
            std::vector<ClipPoint> zone;
            // Rounding the scaled offset and adding it to the whole-pixel origin lines the zone up
            // with the image rectangle. Y is subtracted because a positive shift points up while
            // screen rows count down.
            for (const common_ketra::Point2D& q : g.shift_zone_points) {
                zone.push_back({static_cast<Int32>(pad.origin_x + std::round(q.x * pad.scale)),
                                static_cast<Int32>(pad.origin_y - std::round(q.y * pad.scale))});
            }
            sheet.SetColor(70, 140, 200);
            sheet.FillPolygon(zone);
            const ShiftPadRect image = ShiftPadImageRect(pad, 0.0, 0.0, g.shift_zone_aspect);
            sheet.SetColor(250, 250, 250);
            sheet.Rect(static_cast<Int32>(image.left), static_cast<Int32>(image.top),
                       static_cast<Int32>(image.right), static_cast<Int32>(image.bottom));
            const HandleStripLayout strip = LayoutHandleStrip(p.x, p.y, pad.mean_radius, false);
            sheet.SetColor(200, 170, 60);
            for (Int32 i = 0; i < kHandleStripSlots; ++i) {
                // Icons are placed by their centres, so the rectangle reaches half an icon to each
                // side.
                const Float cx = strip.first_icon_x + i * (strip.icon_size + strip.gap);
                const Float k = strip.icon_size / 2.0;
                sheet.Rect(static_cast<Int32>(cx - k), static_cast<Int32>(strip.icon_y - k),
                           static_cast<Int32>(cx + k), static_cast<Int32>(strip.icon_y + k));
            }
            Float gx = 0.0, gy = 0.0;
            ASSERT_TRUE(g.ShiftPadGripPoint(op, view.get(), gx, gy));
            sheet.SetColor(230, 80, 80);
            sheet.FillRect(static_cast<Int32>(gx) - 3, static_cast<Int32>(gy) - 3, static_cast<Int32>(gx) + 3,
                           static_cast<Int32>(gy) + 3);
        }
    }
    sheet.EndDraw();
    const std::filesystem::path out = std::filesystem::path(HALYX_TEST_OUTPUT_DIR) / "shift_pads";
    // The folder is made first so that saving does not depend on an earlier run.
    std::filesystem::create_directories(out);
    // Success here means that the picture was saved; how it looks is not compared with anything.
    EXPECT_EQ(sheet.GetBitmap().Save(Filename::FromPath(out / "shift_pad_grids.png"), kImageFormatPng),
              ImageResult::Ok);
}

}  // namespace
}  // namespace cinema
