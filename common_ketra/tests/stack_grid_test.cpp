/*
 * Tests the arithmetic of stacked rigs, from the grid of units to the totals of a whole rig. A
 * StackGrid gives counts and positions directly, while ResolveStack turns a StackRequest into
 * usable counts and pitches by falling back through frame, datasheet, typed and body values. Many
 * cases feed zero, negative or huge counts, because these must be brought into range before
 * anything is multiplied. The ResolveStack tests start from one shared request and change fields
 * step by step, so later expectations within a test depend on the earlier assignments.
 */
#include "math/stack_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace common_ketra {
namespace {

// The switch comes last here so that it can default to on, although it is the first member of the
// aggregate.
StackGrid Grid(int units, int cross, double pitch, double cross_pitch, std::uint8_t enabled = 1) {
    return {enabled, units, cross, pitch, cross_pitch};
}

TEST(StackGrid, CountsAndMultiUnit) {
    // A count below one is taken as one, so 0 rows by 3 columns is 3 units, and 1 by -4 further
    // down is a single unit.
    const StackGrid zero_rows = Grid(0, 3, 0.4, 0.6);
    EXPECT_EQ(zero_rows.UnitCount(), 3);
    EXPECT_TRUE(zero_rows.IsMultiUnit());
    EXPECT_EQ(MachineCount(zero_rows), 3);
    EXPECT_FALSE(Grid(0, 3, 0.4, 0.6, 0).IsMultiUnit());
    EXPECT_FALSE(Grid(3, 3, 0.4, 0.6, 2).IsMultiUnit());  // only 1 switches stacking on
    EXPECT_EQ(MachineCount(Grid(3, 2, 0.4, 0.6, 0)), 1);
    EXPECT_EQ(MachineCount(Grid(3, 2, 0.4, 0.6)), 6);
    EXPECT_FALSE(Grid(1, -4, 0.4, 0.6).IsMultiUnit());
    // Counts whose product leaves 32 bits stop at the largest count.
    EXPECT_EQ(Grid(100000, 100000, 0.4, 0.6).UnitCount(), 2147483647);
    EXPECT_EQ(Grid(2147483647, 2147483647, 0.4, 0.6).UnitCount(), 2147483647);
    // 46341 * 46340 = 2147441940 is just below the 32-bit limit and must come out exact, not
    // capped. 65536 * 65536 is 2^32, which would wrap to 0 in 32 bits.
    EXPECT_EQ(Grid(46341, 46340, 0.4, 0.6).UnitCount(), 46341 * 46340);
    EXPECT_EQ(MachineCount(Grid(65536, 65536, 0.4, 0.6)), 2147483647);
}

TEST(StackGrid, UnitPositionAndOffsets) {
    // Positions are centred on the grid: row 0, column 1 of 2 by 2 lies at x = (1 - 0.5) * 0.6 =
    // 0.3 and y = (0 - 0.5) * 0.5 = -0.25.
    const StackGrid g = Grid(2, 2, 0.5, 0.6);
    const Point2D p = g.UnitPosition(0, 1);
    EXPECT_DOUBLE_EQ(p.x, 0.3);
    EXPECT_DOUBLE_EQ(p.y, -0.25);

    std::vector<Point2D> off;
    g.UnitOffsets(3.0, off);
    ASSERT_EQ(off.size(), 4u);
    // Offsets are positions divided by the argument, with y turned over: 0.3 / 3 = 0.1, and row 0
    // at -0.25 becomes +1/12. They run row by row.
    const Point2D want[4] = {{-0.1, 1.0 / 12}, {0.1, 1.0 / 12}, {-0.1, -1.0 / 12}, {0.1, -1.0 / 12}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(off[i].x, want[i].x, 1e-15) << i;
        EXPECT_NEAR(off[i].y, want[i].y, 1e-15) << i;
    }

    // The middle row sits at the centre, where the offset is zero, and is left out; row 0 gives
    // 0.5 / 3 = 1/6.
    Grid(3, 1, 0.5, 0.6).UnitOffsets(3.0, off);  // rows 0 and 2 only
    ASSERT_EQ(off.size(), 2u);
    EXPECT_NEAR(off[0].y, 1.0 / 6, 1e-15);
    EXPECT_NEAR(off[1].y, -1.0 / 6, 1e-15);

    // Old entries are put in first to show that the call empties the vector even when it has
    // nothing to add. A divisor as small as 1e-6 also yields no offsets.
    off.assign(3, {});
    Grid(2, 2, 0.5, 0.6, 0).UnitOffsets(3.0, off);
    EXPECT_TRUE(off.empty());
    Grid(2, 2, 0.5, 0.6).UnitOffsets(1e-6, off);
    EXPECT_TRUE(off.empty());
    Grid(1, 1, 0.5, 0.6).UnitOffsets(3.0, off);
    EXPECT_TRUE(off.empty());
}

// The common starting point: two rows in one column, a datasheet pitch of 0.42, a body 0.3 high
// and 0.55 wide, and no frame chosen.
StackRequest CatalogueRequest() {
    StackRequest r;
    r.enabled = 1;
    r.units = 2;
    r.units_cross = 1;
    r.has_database = 1;
    r.datasheet_pitch_m = 0.42;
    r.datasheet_max = 3;
    r.body_h_m = 0.3;
    r.body_w_m = 0.55;
    return r;
}

TEST(ResolveStack, DatasheetPitch) {
    const ResolvedStack s = ResolveStack(CatalogueRequest(), 0.01);
    EXPECT_EQ(s.enabled, 1);
    EXPECT_EQ(s.units, 2);
    EXPECT_EQ(s.units_cross, 1);
    EXPECT_DOUBLE_EQ(s.pitch, 0.42);
    EXPECT_EQ(s.pitch_source, kPitchDatasheet);
    EXPECT_STREQ(PitchSourceName(s.pitch_source), "DATASHEET");
    // Without a frame the body width is the least column spacing, and with no extra gap it is also
    // the spacing used. The lumens factor is the unit count, 2 * 1.
    EXPECT_DOUBLE_EQ(s.cross_pitch_min_m, 0.55);
    EXPECT_DOUBLE_EQ(s.cross_pitch, 0.55);
    EXPECT_EQ(s.model_max, 3);
    EXPECT_EQ(s.has_frame, 0);
    EXPECT_DOUBLE_EQ(s.lumens_factor, 2.0);
}

TEST(ResolveStack, LowCustomFrameFallsBackToDatasheetOrBody) {
    StackRequest r = CatalogueRequest();
    r.frame_choice_id = 1;
    r.custom_frame_w_m = 0.7;
    // 0.005 is below the minimum of 0.01 passed to ResolveStack, so this height can't serve as a
    // pitch. The frame still counts as present: its width sets the column spacing, 0.7 + 0.05 =
    // 0.75, and the datasheet's maximum no longer applies.
    r.custom_frame_h_m = 0.005;
    r.extra_gap_cross_m = 0.05;
    ResolvedStack s = ResolveStack(r, 0.01);
    EXPECT_EQ(s.has_frame, 1);
    EXPECT_EQ(s.frame_is_custom, 1);
    EXPECT_EQ(s.model_max, 0);
    EXPECT_DOUBLE_EQ(s.pitch, 0.42);
    EXPECT_EQ(s.pitch_source, kPitchDatasheet);
    EXPECT_DOUBLE_EQ(s.cross_pitch_min_m, 0.7);
    EXPECT_DOUBLE_EQ(s.cross_pitch, 0.75);

    r.is_custom = 1;  // no catalogue values: typed pitch, else body height
    r.typed_pitch_m = 0.33;
    s = ResolveStack(r, 0.01);
    EXPECT_DOUBLE_EQ(s.pitch, 0.33);
    EXPECT_EQ(s.pitch_source, kPitchTyped);
    // A typed pitch of zero means none was given, so the body height of 0.3 is next in line.
    r.typed_pitch_m = 0.0;
    s = ResolveStack(r, 0.01);
    EXPECT_DOUBLE_EQ(s.pitch, 0.3);
    EXPECT_EQ(s.pitch_source, kPitchBodyHeight);

    r.custom_frame_h_m = 0.5;  // a proper custom frame gives the pitch
    s = ResolveStack(r, 0.01);
    EXPECT_DOUBLE_EQ(s.pitch, 0.5);
    EXPECT_EQ(s.pitch_source, kPitchCustomFrame);
}

TEST(ResolveStack, CatalogueFrame) {
    StackRequest r = CatalogueRequest();
    r.db_frame_accessory_id = 7;
    // The choice must name the same accessory as the frame data in the request, or the frame is
    // ignored. The frame's pitch of 0.45 is then raised to its height of 0.5 so that stacked
    // frames don't overlap.
    r.frame_choice_id = FrameChoiceFromAccessoryId(7);
    r.db_frame_pitch_m = 0.45;
    r.db_frame_has_mesh = 1;
    r.db_frame_w_m = 0.8;
    r.db_frame_h_m = 0.5;
    r.db_frame_max_table = 3;
    r.db_frame_max_ceiling = 2;
    ResolvedStack s = ResolveStack(r, 0.01);
    EXPECT_EQ(s.has_frame, 1);
    EXPECT_EQ(s.frame_is_custom, 0);
    EXPECT_EQ(s.frame_max_table, 3);
    EXPECT_EQ(s.frame_max_ceiling, 2);
    EXPECT_EQ(s.model_max, 0);
    EXPECT_EQ(s.pitch_source, kPitchFrame);
    EXPECT_DOUBLE_EQ(s.pitch, 0.5);  // never below the frame's own height
    EXPECT_DOUBLE_EQ(s.cross_pitch_min_m, 0.8);

    r.frame_choice_id = FrameChoiceFromAccessoryId(8);  // another frame than the resolved one: none
    s = ResolveStack(r, 0.01);
    EXPECT_EQ(s.has_frame, 0);
    EXPECT_EQ(s.pitch_source, kPitchDatasheet);

    r.frame_choice_id = -1;  // negative choice: the fallback kind
    r.fallback_frame_kind = 2;
    r.is_custom = 1;  // a catalogue frame without catalogue values is no frame
    s = ResolveStack(r, 0.01);
    EXPECT_EQ(s.has_frame, 0);
}

// Switching stacking off reduces the counts to 1 by 1 and clears both column spacings, even with
// an extra gap of 0.1 set. The row pitch is still resolved from the datasheet.
TEST(ResolveStack, StackingOffKeepsPitchButNotUnits) {
    StackRequest r = CatalogueRequest();
    r.enabled = 0;
    r.units = 4;
    r.units_cross = 2;
    r.extra_gap_cross_m = 0.1;
    const ResolvedStack s = ResolveStack(r, 0.01);
    EXPECT_EQ(s.enabled, 0);
    EXPECT_EQ(s.units, 1);
    EXPECT_EQ(s.units_cross, 1);
    EXPECT_DOUBLE_EQ(s.pitch, 0.42);
    EXPECT_EQ(s.pitch_source, kPitchDatasheet);
    EXPECT_DOUBLE_EQ(s.cross_pitch, 0.0);
    EXPECT_DOUBLE_EQ(s.cross_pitch_min_m, 0.0);
    EXPECT_DOUBLE_EQ(s.lumens_factor, 1.0);
}

TEST(ResolveStack, CountsAtTheEndsOf32BitsStayDefined) {
    // The largest counts multiply out to the largest 32-bit count, never past it; the smallest count as 1.
    StackRequest r = CatalogueRequest();
    r.units = 2147483647;
    r.units_cross = 2147483647;
    ResolvedStack s = ResolveStack(r, 0.01);
    EXPECT_EQ(s.units, 2147483647);
    EXPECT_DOUBLE_EQ(s.lumens_factor, 2147483647.0);
    // Written as a subtraction because 2147483648 doesn't fit an int and so can't simply be
    // negated.
    r.units = -2147483647 - 1;
    r.units_cross = -2147483647 - 1;
    s = ResolveStack(r, 0.01);
    EXPECT_EQ(s.units, 1);
    EXPECT_EQ(s.units_cross, 1);
    EXPECT_DOUBLE_EQ(s.lumens_factor, 1.0);
    // A grid of the smallest rows with columns is walked without leaving 32 bits.
    std::vector<Point2D> off;
    // The row count is taken as 1, and of the three columns the middle one is at the centre, which
    // leaves two offsets.
    Grid(-2147483647 - 1, 3, 0.5, 0.6).UnitOffsets(3.0, off);
    EXPECT_EQ(off.size(), 2u);
}

// Each side is first raised to at least 1, and rows are also held to a datasheet maximum above 0.
// If the product still exceeds 64, the flag decides which side gives way: 32 by 32 becomes 32 by
// 2, or 2 by 32 when the columns are kept. For 9 by 8 with columns kept, 64 / 8 leaves 8 rows.
TEST(StackGrid, HeldCountsStayWithinWhatARigMayHold) {
    const struct {
        const char* name;
        StackCounts asked;
        std::int32_t datasheet_max;
        bool keep_cross;
        StackCounts held;
    } cases[] = {
        {"within every bound", {3, 2}, 0, false, {3, 2}},
        {"below one", {0, -7}, 0, false, {1, 1}},
        {"the largest counts", {2147483647, 2147483647}, 0, false, {64, 1}},
        {"the smallest counts", {-2147483647 - 1, -2147483647 - 1}, 0, false, {1, 1}},
        {"rows beyond either direction's most", {65, 1}, 0, false, {64, 1}},
        {"32 x 32 lowers the columns", {32, 32}, 0, false, {32, 2}},
        {"32 x 32 keeps the columns just set", {32, 32}, 0, true, {2, 32}},
        {"8 x 8 is the most in all", {8, 8}, 0, false, {8, 8}},
        {"9 x 8 is one row too many", {9, 8}, 0, true, {8, 8}},
        {"the datasheet piles up 2", {5, 3}, 2, false, {2, 3}},
        {"a datasheet of 1 piles up none", {5, 3}, 1, true, {1, 3}},
        {"a datasheet of 0 sets no bound", {40, 1}, 0, false, {40, 1}},
    };
    for (const auto& c : cases) {
        const StackCounts held = HoldStackCounts(c.asked, c.datasheet_max, c.keep_cross);
        EXPECT_EQ(held, c.held) << c.name << ": " << held.units << " x " << held.units_cross;
        // Widened before multiplying so that the check itself can't overflow if a count came back
        // too large.
        EXPECT_LE(std::int64_t{held.units} * held.units_cross, kMaxStackMachines) << c.name;
        // Holding again changes nothing.
        EXPECT_EQ(HoldStackCounts(held, c.datasheet_max, c.keep_cross), held) << c.name;
    }
}

// Catalogue frames are encoded as 1000 plus the accessory id, so 7 becomes 1007. Id 0 stands for
// no accessory: neither 1, the custom frame's choice, nor 1000 matches it. Pitch sources outside
// the known range read as "?".
TEST(StackGrid, FrameChoiceValuesAndNames) {
    EXPECT_EQ(AccessoryIdFromFrameChoice(1000), 0);
    EXPECT_EQ(AccessoryIdFromFrameChoice(1001), 1);
    EXPECT_EQ(AccessoryIdFromFrameChoice(1), 0);
    EXPECT_EQ(FrameChoiceFromAccessoryId(7), 1007);
    EXPECT_TRUE(FrameChoiceIs(1007, 7));
    EXPECT_FALSE(FrameChoiceIs(1, 0));
    EXPECT_FALSE(FrameChoiceIs(1000, 0));
    EXPECT_STREQ(PitchSourceName(1), "TYPED");
    EXPECT_STREQ(PitchSourceName(2), "BODY_HEIGHT");
    EXPECT_STREQ(PitchSourceName(3), "FRAME");
    EXPECT_STREQ(PitchSourceName(4), "CUSTOM_FRAME");
    EXPECT_STREQ(PitchSourceName(5), "?");
    EXPECT_STREQ(PitchSourceName(-1), "?");
}

TEST(StackGrid, EmitterAndGatePlan) {
    EXPECT_TRUE(RigNodeEmits(false, 1.2));
    EXPECT_FALSE(RigNodeEmits(true, 1.2));
    EXPECT_FALSE(RigNodeEmits(false, 0.0));
    // With the first argument true, the last one picks between a single gate for the whole image
    // and one per unit; the two aren't set together. With the first argument false, neither case
    // below opens its gate.
    const ProjectionGates whole = ProjectionGatePlan(true, 0.3, false);
    EXPECT_TRUE(whole.whole_image);
    EXPECT_FALSE(whole.per_unit);
    const ProjectionGates units = ProjectionGatePlan(true, 0.3, true);
    EXPECT_FALSE(units.whole_image);
    EXPECT_TRUE(units.per_unit);
    EXPECT_FALSE(ProjectionGatePlan(false, 0.0, true).whole_image);
    EXPECT_FALSE(ProjectionGatePlan(false, 0.3, true).per_unit);
}

TEST(RigLoad, Totals) {
    // Per-machine values are multiplied by the count: 5000 * 3 lumens, 20 * 3 kg and 400 * 3 W.
    // The loss of 150 percent is capped at 100, leaving nothing on screen.
    RigLoadTotals t = RigLoad(5000, 20, 400, 150, 3);
    EXPECT_EQ(t.machines, 3);
    EXPECT_TRUE(t.lumens_published);
    EXPECT_DOUBLE_EQ(t.rig_lumens, 15000);
    EXPECT_DOUBLE_EQ(t.loss_percent, 100);
    EXPECT_DOUBLE_EQ(t.on_screen_lumens, 0);
    EXPECT_DOUBLE_EQ(t.weight_kg, 60);
    EXPECT_DOUBLE_EQ(t.power_w, 1200);
    EXPECT_TRUE(t.has_weight && t.has_power && t.load_published);

    // A count of 0 is taken as one machine, and a 20 percent loss leaves 5000 * 0.8 = 4000. Zero
    // weight and power mean unknown, so no load is published.
    t = RigLoad(5000, 0, 0, 20, 0);
    EXPECT_EQ(t.machines, 1);
    EXPECT_DOUBLE_EQ(t.on_screen_lumens, 4000);
    EXPECT_FALSE(t.load_published);
    EXPECT_DOUBLE_EQ(t.weight_kg, 0);

    // Weight alone is enough to publish a load, 12 * 2 = 24. A negative loss is raised to 0, and
    // zero lumens count as unpublished.
    t = RigLoad(0, 12, 0, -5, 2);
    EXPECT_FALSE(t.lumens_published);
    EXPECT_DOUBLE_EQ(t.rig_lumens, 0);
    EXPECT_DOUBLE_EQ(t.on_screen_lumens, 0);
    EXPECT_DOUBLE_EQ(t.loss_percent, 0);
    EXPECT_TRUE(t.has_weight && t.load_published && !t.has_power);
    EXPECT_DOUBLE_EQ(t.weight_kg, 24);
}

TEST(StackGrid, Origins) {
    const StackGrid g = Grid(4, 2, 0.5, 0.8);
    // Half the height between the first and last rows: (4 - 1) / 2 * 0.5 = 0.75.
    const Point2D anchor = StackOriginFromAnchor(g);
    EXPECT_DOUBLE_EQ(anchor.x, 0.0);
    EXPECT_DOUBLE_EQ(anchor.y, 0.75);
    // The second argument selects the row: 0 the first, 1 row 2 of the four, 2 the last at 3 *
    // 0.5. An even column count shifts x by half a column spacing, an odd one doesn't.
    const Point2D middle = StackLegacyAppliedOrigin(g, 1);
    EXPECT_DOUBLE_EQ(middle.x, 0.8 * 0.5);
    EXPECT_DOUBLE_EQ(middle.y, 0.5 * 2);
    EXPECT_DOUBLE_EQ(StackLegacyAppliedOrigin(g, 2).y, 0.5 * 3);
    EXPECT_DOUBLE_EQ(StackLegacyAppliedOrigin(g, 0).y, 0.0);
    EXPECT_DOUBLE_EQ(StackLegacyAppliedOrigin(Grid(3, 3, 0.5, 0.8), 1).x, 0.0);  // odd columns
    EXPECT_EQ(StackLegacyAppliedOrigin(Grid(4, 2, 0.5, 0.8, 0), 2), Point2D{});
    EXPECT_EQ(StackOriginFromAnchor(Grid(1, 1, 0.5, 0.8)), Point2D{});
    // A row count of 0 counts as one row: the origin stays on that row.
    EXPECT_DOUBLE_EQ(StackOriginFromAnchor(Grid(0, 3, 0.5, 0.8)).y, 0.0);
}

TEST(StackGrid, FrameSizing) {
    double w = 0, h = 0, d = 0;
    // All three sizes are multiplied by 1.2, and the return value is the scaled first one, 0.8 *
    // 1.2 = 0.96.
    EXPECT_DOUBLE_EQ(ScaleDimensions(0.8, 0.4, 1.1, 1.2, w, h, d), 0.96);
    EXPECT_DOUBLE_EQ(h, 0.48);
    EXPECT_DOUBLE_EQ(d, 1.32);

    // Zero width and depth are filled in at 1.2 times the second box, giving 1.0 * 1.2 and 1.1 *
    // 1.2 = 1.32. The height was already set and the two boxes agree on it, so 0.5 stays. The
    // return value is the new depth.
    BoxDimensions frame{0.0, 0.5, 0.0};
    const double depth = RefitCustomFrame({0.8, 0.4, 1.1}, {1.0, 0.4, 1.1}, frame, 0.01);
    EXPECT_DOUBLE_EQ(frame.width, 1.2);
    EXPECT_DOUBLE_EQ(frame.height, 0.5);
    EXPECT_DOUBLE_EQ(frame.depth, 1.32);
    EXPECT_DOUBLE_EQ(depth, 1.32);

    // A zero width or depth in the first box gives nothing to refit from, so the frame keeps 0.3
    // and 0.9 and the call returns 0. Height is still refitted, and the tiny 0.0001 would take it
    // under the minimum.
    BoxDimensions kept{0.3, 0.2, 0.9};
    EXPECT_DOUBLE_EQ(RefitCustomFrame({0.0, 0.4, 0.0}, {1.0, 0.0001, 2.0}, kept, 0.01), 0.0);
    EXPECT_DOUBLE_EQ(kept.width, 0.3);
    EXPECT_DOUBLE_EQ(kept.height, 0.01);  // never below the minimum
    EXPECT_DOUBLE_EQ(kept.depth, 0.9);
}

}  // namespace
}  // namespace common_ketra
