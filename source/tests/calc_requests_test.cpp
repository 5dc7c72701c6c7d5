/*
 * Feeds calculator requests to a projector generator and checks both the returned "changed" flag
 * and the parameters left in its container. MakeInMode builds a projector with a known start
 * state, Request packs the block, and ApplyCalcBlockRequest routes it by mode. For screen widths
 * the expected container mostly comes from running ApplyScreenWidthInputOnObject on a copy taken
 * beforehand, so the tests pin down which width and distance reach that solver. The last two tests
 * cover stacked rigs, where probe offsets stored on the generator must be refreshed before a shift
 * is clamped against them.
 */
#include "projector/object/calc_requests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/jobs.h"
#include "math/stack_grid.h"
#include "optics_test_fixture.h"
#include "projector/optics/width_functions.h"
#include "projector/record/stack_frame.h"

namespace cinema {
namespace {

// NaN compares unequal even to itself, so one constant serves both as a stored value that never
// matches and as an unreadable request.
constexpr Float kNaN = std::numeric_limits<Float>::quiet_NaN();

// Slot 4 carries the screen width, 5 the pixel size and 6 the illuminance. Slot 7, the throw
// distance, is not covered here; the test that needs it fills it in itself.
CalcBlockData Request(Int32 mode, Float width, Float pixel_mm, Float lux) {
    CalcBlockData block;
    block.input_mode = mode;
    block.values[4] = width;
    block.values[5] = pixel_mm;
    block.values[6] = lux;
    return block;
}

class CalcRequestsTest : public testing::OpticsObjectTest {
protected:
    void SetUp() override {
        OpticsObjectTest::SetUp();
        maxon::SetMainThread();
    }
    // A custom projector with the throw range 1 to 2, screen width 300 cm at throw ratio 1.5, in the mode.
    BaseObject* MakeInMode(Int32 mode) {
        // The numbers agree with each other: 300 cm x 1.5 gives the 450 cm throw distance, and the
        // width request equals the width. A change seen later therefore comes from the request
        // under test.
        BaseObject* op = Make();
        BaseContainer& bc = Data(op);
        bc.SetInt32(kProjectorCalcMode, mode);
        bc.SetFloat(kCustomTrMin, 1.0);
        bc.SetFloat(kCustomTrMax, 2.0);
        bc.SetFloat(kProjectorThrowRatio, 1.5);
        bc.SetFloat(kProjectorScreenWidth, 300.0);
        bc.SetFloat(kProjectorWidthRequest, 300.0);
        bc.SetFloat(kProjectorThrowDistance, 450.0);
        // With no block stored in the container, the one passed as an argument is the only request
        // in play.
        bc.RemoveData(kProjectorCalcBlock);
        return op;
    }
};

TEST_F(CalcRequestsTest, IlluminanceAndPixelSizeAreFlooredAndWrittenWhenTheyDiffer) {
    // The floor is applied before the comparison, which decides whether a write happens. A request
    // of 0.02 becomes 0.1, differs from 5.0 and is written; -3.0 also becomes 0.1 but equals the
    // stored 0.1, so nothing is reported. The floor is 0.1 for illuminance and 0.001 for pixel
    // size.
    const struct {
        Int32 mode;
        Int32 id;
        Float stored;
        Float requested;
        bool writes;
        Float written;
    } cases[] = {
        {4, kProjectorIlluminance, 100.0, 250.0, true, 250.0},
        {4, kProjectorIlluminance, 250.0, 250.0, false, 250.0},
        {4, kProjectorIlluminance, 5.0, 0.02, true, 0.1},
        {4, kProjectorIlluminance, 0.1, -3.0, false, 0.1},
        // A stored NaN never equals; an unreadable request is raised to the floor.
        {4, kProjectorIlluminance, kNaN, kNaN, true, 0.1},
        {4, kProjectorIlluminance, kNaN, 12.0, true, 12.0},
        {4, kProjectorIlluminance, 12.0, kNaN, true, 0.1},
        {3, kProjectorPixelSize, 1.2, 0.8, true, 0.8},
        {3, kProjectorPixelSize, 0.8, 0.8, false, 0.8},
        {3, kProjectorPixelSize, 0.5, 0.0002, true, 0.001},
    };
    for (const auto& c : cases) {
        // Each row gets its own object, so a value written by one row cannot decide the next.
        BaseObject* op = MakeInMode(c.mode);
        BaseContainer& bc = Data(op);
        bc.SetFloat(c.id, c.stored);
        const Float width = bc.GetFloat(kProjectorScreenWidth);
        // The width 999 is a decoy that must not reach the container. Pixel size and illuminance
        // get the same number, and the mode selects the slot.
        EXPECT_EQ(
            Generator(op).ApplyCalcBlockRequest(&bc, Request(c.mode, 999.0, c.requested, c.requested), op),
            c.writes)
            << c.mode << " " << c.stored << " " << c.requested;
        EXPECT_DOUBLE_EQ(bc.GetFloat(c.id), c.written);
        // Only the mode's own parameter is touched.
        EXPECT_EQ(bc.GetFloat(kProjectorScreenWidth), width);
    }
    // A missing container gives false, even with a valid illuminance request.
    EXPECT_FALSE(Generator(MakeInMode(4)).ApplyCalcBlockRequest(nullptr, Request(4, 0, 0, 7.0), nullptr));
}

TEST_F(CalcRequestsTest, AScreenWidthEqualToTheStoredRequestChangesNothing) {
    BaseObject* op = MakeInMode(1);
    BaseContainer& bc = Data(op);
    const BaseContainer before = bc;
    // A difference of 0.9e-6 still counts as equal. Comparing the whole container also catches
    // side writes that the returned flag would not show.
    EXPECT_FALSE(Generator(op).ApplyCalcBlockRequest(&bc, Request(1, 300.0 + 0.9e-6, 0, 0), op));
    EXPECT_EQ(bc, before);
    // Without a stored request (60015 not above 0.001) the width 2002 is the stored one.
    bc.SetFloat(kProjectorWidthRequest, 0.0);
    EXPECT_FALSE(Generator(op).ApplyCalcBlockRequest(&bc, Request(1, 300.0 - 0.9e-6, 0, 0), op));
    // 310 differs from the stored 300, so both the request and the resolved width are updated.
    EXPECT_TRUE(Generator(op).ApplyCalcBlockRequest(&bc, Request(1, 310.0, 0, 0), op));
    EXPECT_DOUBLE_EQ(bc.GetFloat(kProjectorWidthRequest), 310.0);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kProjectorScreenWidth), 310.0);
    // Modes other than 2 to 4 count as screen width.
    bc.SetInt32(kProjectorCalcMode, 9);
    // The container now holds mode 9 while the block still carries 1, and the request takes the
    // width path. 320 is used because 310 is already stored and would count as unchanged.
    EXPECT_TRUE(Generator(op).ApplyCalcBlockRequest(&bc, Request(1, 320.0, 0, 0), op));
    EXPECT_DOUBLE_EQ(bc.GetFloat(kProjectorWidthRequest), 320.0);
}

TEST_F(CalcRequestsTest, ANegativeWidthGoesOnAsZero) {
    // NaN must end up like a negative number, as width 0.
    for (const Float requested : {-50.0, kNaN}) {
        BaseObject* op = MakeInMode(1);
        BaseContainer expected = Data(op);
        // The solver itself decides whether a zero width is accepted. The test only demands the
        // same answer and the same container, so the stored request becomes 0 on acceptance and
        // stays 300 otherwise.
        const bool applied = ApplyScreenWidthInputOnObject(expected, nullptr, 0.0, 0.0);
        EXPECT_EQ(Generator(op).ApplyCalcBlockRequest(&Data(op), Request(1, requested, 0, 0), op), applied);
        EXPECT_EQ(Data(op), expected) << requested;
        EXPECT_EQ(Data(op).GetFloat(kProjectorWidthRequest), applied ? 0.0 : 300.0);
    }
}

TEST_F(CalcRequestsTest, TheRequestedWidthIsSolvedAtTheAnchorDistance) {
    // Without an anchor the scene distance is 0: the width keeps the nominal distance of 300 cm x 1.5.
    BaseObject* free = MakeInMode(1);
    // The copy has to be taken before the request is applied, or it would already contain the
    // result.
    BaseContainer expected = Data(free);
    ASSERT_TRUE(ApplyScreenWidthInputOnObject(expected, nullptr, 1000.0, 0.0));
    EXPECT_TRUE(Generator(free).ApplyRequestedScreenWidth(&Data(free), 1000.0, free));
    EXPECT_EQ(Data(free), expected);

    // Anchored 400 cm in front of the lens pivot (the held position while one is held).
    BaseObject* anchored = MakeInMode(1);
    ProjectorGenerator& g = Generator(anchored);
    g.anchor_valid = true;
    g.anchor = Vector(0, 0, 400);
    BaseContainer at_anchor = Data(anchored);
    ASSERT_TRUE(ApplyScreenWidthInputOnObject(at_anchor, nullptr, 1000.0, 400.0));
    EXPECT_TRUE(g.ApplyRequestedScreenWidth(&Data(anchored), 1000.0, anchored));
    EXPECT_EQ(Data(anchored), at_anchor);
    // A width of 1000 at 400 cm would need the ratio 0.4, below the range 1 to 2, so the width
    // stops at 400 / 1.
    EXPECT_NEAR(Data(anchored).GetFloat(kProjectorScreenWidth), 400.0, 1e-9);  // 400 cm at the lowest ratio 1
    EXPECT_NE(Data(anchored), expected);

    BaseObject* held = MakeInMode(1);
    ProjectorGenerator& h = Generator(held);
    h.anchor_valid = true;
    h.anchor = Vector(0, 0, 400);
    h.held = true;
    // The held position lies on the far side of the origin from the anchor, so the distance is 500
    // rather than the 400 measured from the origin. That shows which point was used.
    h.held_position = Vector(0, 0, -100);  // 500 cm from the anchor
    BaseContainer at_held = Data(held);
    ASSERT_TRUE(ApplyScreenWidthInputOnObject(at_held, nullptr, 1000.0, 500.0));
    EXPECT_TRUE(h.ApplyRequestedScreenWidth(&Data(held), 1000.0, nullptr));  // held: no object needed
    EXPECT_EQ(Data(held), at_held);

    // An anchor without an object or held position cannot be measured: distance 0.
    BaseObject* alone = MakeInMode(1);
    Generator(alone).anchor_valid = true;
    Generator(alone).anchor = Vector(0, 0, 400);
    EXPECT_TRUE(Generator(alone).ApplyRequestedScreenWidth(&Data(alone), 1000.0, nullptr));
    // Distance 0 leads to the same width as the projector without an anchor, so a set anchor flag
    // alone does not change the solution.
    EXPECT_DOUBLE_EQ(Data(alone).GetFloat(kProjectorScreenWidth), expected.GetFloat(kProjectorScreenWidth));
    EXPECT_FALSE(Generator(alone).ApplyRequestedScreenWidth(nullptr, 1000.0, alone));
}

TEST_F(CalcRequestsTest, TheThrowDistanceModeMovesOrWritesTheDistance) {
    BaseObject* op = MakeInMode(2);
    // With this flag on, the requested distance lands in the throw distance parameter, which is
    // what the test reads back.
    Data(op).SetBool(kProjectorFreeFromTarget, true);
    CalcBlockData block = Request(2, 0, 0, 0);
    block.values[7] = 620.0;
    EXPECT_TRUE(Generator(op).ApplyCalcBlockRequest(&Data(op), block, op));
    EXPECT_DOUBLE_EQ(Data(op).GetFloat(kProjectorThrowDistance), 620.0);
    // The repeated call has no object, and 620 is already stored; it must report no change.
    EXPECT_FALSE(Generator(op).ApplyCalcBlockRequest(&Data(op), block, nullptr));
}

TEST_F(CalcRequestsTest, TheStackUnitOffsetsFollowTheRig) {
    BaseObject* op = MakeInMode(1);
    BaseContainer& bc = Data(op);
    bc.SetBool(kStackEnabled, true);
    bc.SetInt32(kStackUnits, 3);
    bc.SetInt32(kStackUnitsCross, 2);
    bc.SetFloat(kCustomBodyHeight, 50.0);
    ProjectorGenerator& g = Generator(op);
    g.RefreshStackUnitOffsets(&bc);
    std::vector<common_ketra::Point2D> expected;
    // The offsets are expressed as fractions of the 300 cm screen width, so the expected list is
    // built from the same grid with that width.
    ResolveStackFrame(&bc, nullptr).Grid().UnitOffsets(300.0, expected);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(g.shift_zone_probes, expected);
    // Every probe sits one body height, 50 / 300 or about 0.167, above or below the centre. A unit
    // at centre height contributes none.
    for (const common_ketra::Point2D& p : g.shift_zone_probes)
        EXPECT_NEAR(std::abs(p.y), 50.0 / 300.0, 1e-12);

    bc.SetBool(kStackEnabled, false);
    g.RefreshStackUnitOffsets(&bc);
    EXPECT_TRUE(g.shift_zone_probes.empty());
    // The list is filled again so that the null container has something to clear; after the
    // previous step it would be empty anyway.
    g.shift_zone_probes = expected;
    g.RefreshStackUnitOffsets(nullptr);
    EXPECT_TRUE(g.shift_zone_probes.empty());
}

TEST_F(CalcRequestsTest, AnEditedShiftAxisStaysInsideTheZoneOfEveryUnit) {
    BaseObject* op = MakeInMode(1);
    BaseContainer& bc = Data(op);
    for (const Int32 id : {kCustomShiftUp, kCustomShiftDown, kCustomShiftLeft, kCustomShiftRight}) {
        bc.SetFloat(id, 1.0);
    }
    bc.SetInt32(kCustomMatrixWidth, 1920);
    bc.SetInt32(kCustomMatrixHeight, 1080);
    ProjectorGenerator& g = Generator(op);
    // Called for its side effect: it fills the zone points the clamp works with, so it has to run
    // after the shift limits and matrix size are set.
    g.GetCachedModelRecord(&bc);
    ASSERT_FALSE(g.shift_zone_points.empty());

    // Inside the zone the edit stands; far outside it stops at the zone's edge.
    EXPECT_NEAR(ClampShiftAxisFollowOnObject(g, false, 0.0, 0.0, 0.1).y, 0.1, 1e-4);
    // The flag picks the edited axis, false for y and true for x. Half a picture height is 0.5 x
    // 1080 / 1920 = 0.281 picture widths, which lies within the bracket of 0.2 to 0.3, while the
    // sideways limit is half a width, 0.5.
    const Float alone = ClampShiftAxisFollowOnObject(g, false, 0.0, 0.0, 5.0).y;
    EXPECT_GT(alone, 0.2);
    EXPECT_LT(alone, 0.3);
    const Float sideways = ClampShiftAxisFollowOnObject(g, true, 0.0, 0.0, 5.0).x;
    EXPECT_NEAR(sideways, 0.5, 1e-3);

    // A three-unit rig leaves each unit's shift less room.
    bc.SetBool(kStackEnabled, true);
    bc.SetInt32(kStackUnits, 3);
    bc.SetFloat(kCustomBodyHeight, 20.0);
    // The clamp is handed the generator and no container, so the probes must match the new rig
    // before it runs.
    g.RefreshStackUnitOffsets(&bc);
    ASSERT_FALSE(g.shift_zone_probes.empty());
    const Float rig = ClampShiftAxisFollowOnObject(g, false, 0.0, 0.0, 5.0).y;
    // One body height is 20 / 300 = 0.067 of the width, so a loss of more than 0.05 shows that the
    // outer units limit the shift. Some upward room must still remain.
    EXPECT_LT(rig, alone - 0.05);
    EXPECT_GT(rig, 0.0);
}

}  // namespace
}  // namespace cinema
