/*
 * Checks where the machines of a stack stand, how the object is moved when its stack origin
 * changes, and what happens to a request the lens shift cannot meet. ListStackUnitPlacements turns
 * counts and pitches into offsets and shifts around the rig's centre. KeepStackOrigin compares the
 * origin stored in the container with the one the stack needs, moves the object by the difference
 * and corrects the shift so that the picture stays put. CheckStackRequest tries a changed count
 * against the shift zone, lowers it or switches stacking off, and posts a message that appears
 * once the deferred work runs.
 */
#include "projector/record/stack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "deferred_work_scope.h"
#include "math/rig_shift_solvers.h"
#include "optics_test_fixture.h"
#include "projector/object/stack_follow.h"
#include "projector/record/projector_params.h"

namespace cinema {
namespace {

// Compares component by component within the tolerance. A failure is reported at these lines, not
// at the caller's.
void ExpectNear(const Vector& actual, const Vector& expected, Float tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Builds a stack directly, without resolving parameters. The minimum cross pitch equals the cross
// pitch, so the rig has no extra gap.
StackFrameInfo Frame(Int32 units, Int32 units_cross, Float pitch, Float cross_pitch) {
    StackFrameInfo frame;
    frame.stacked = true;
    frame.units = units;
    frame.units_cross = units_cross;
    frame.pitch = pitch;
    frame.cross_pitch = cross_pitch;
    frame.cross_pitch_min = cross_pitch;
    return frame;
}

// A custom projector's parameters: 1920 x 1080, screen width 200 cm, no shift, the shift travel given as
// fractions on every side.
BaseContainer CustomRig(Float travel) {
    BaseContainer bc;
    bc.SetInt32(kProjectorKind, kCustomProjector);
    bc.SetInt32(kCustomMatrixWidth, 1920);
    bc.SetInt32(kCustomMatrixHeight, 1080);
    for (const Int32 id : {kCustomShiftUp, kCustomShiftDown, kCustomShiftLeft, kCustomShiftRight}) {
        bc.SetFloat(id, travel);
    }
    // A width of 200 makes the expected shifts easy to work out: an offset of 50 cm is a shift of
    // 0.25.
    bc.SetFloat(kProjectorScreenWidth, 200.0);
    return bc;
}

// One machine, stacking off or a missing container is no rig, and the answer is an empty list, not
// a list of one.
TEST(StackUnitPlacements, NoRigGivesAnEmptyList) {
    const BaseContainer bc = CustomRig(1.0);
    // The list starts with an entry, and is refilled before later calls, so an empty result proves
    // that the function clears it.
    std::vector<StackUnitPlacement> out{StackUnitPlacement{}};
    ListStackUnitPlacements(&bc, nullptr, Frame(1, 1, 30.0, 80.0), 200.0, true, out);
    EXPECT_TRUE(out.empty());
    out.resize(3);
    StackFrameInfo off = Frame(2, 1, 30.0, 80.0);
    off.stacked = false;
    ListStackUnitPlacements(&bc, nullptr, off, 200.0, true, out);
    EXPECT_TRUE(out.empty());
    out.resize(3);
    ListStackUnitPlacements(nullptr, nullptr, Frame(2, 1, 30.0, 80.0), 200.0, true, out);
    EXPECT_TRUE(out.empty());
    // Counts below 1 count as 1.
    ListStackUnitPlacements(&bc, nullptr, Frame(0, -3, 30.0, 80.0), 200.0, true, out);
    EXPECT_TRUE(out.empty());
}

TEST(StackUnitPlacements, UnitsLieAlongYCrossUnitsAlongX) {
    const BaseContainer bc = CustomRig(1.0);
    std::vector<StackUnitPlacement> out;
    // The fifth argument skips the fit into the shift zone, so the shifts are the plain geometric
    // ones.
    ListStackUnitPlacements(&bc, nullptr, Frame(2, 1, 30.0, 80.0), 200.0, true, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].unit_index, 0);
    EXPECT_EQ(out[1].unit_index, 1);
    // Two units 30 cm apart are centred on the rig: 30 x (0 - 0.5) = -15 and 30 x (1 - 0.5) = 15.
    ExpectNear(out[0].offset, Vector(0, -15, 0));
    ExpectNear(out[1].offset, Vector(0, 15, 0));

    ListStackUnitPlacements(&bc, nullptr, Frame(3, 2, 40.0, 90.0), 200.0, true, out);
    ASSERT_EQ(out.size(), 6u);
    Vector sum;
    for (const StackUnitPlacement& p : out) {
        // Three units at 40 cm stand at -40, 0 and 40; two across at 90 cm stand at -45 and 45.
        ExpectNear(p.offset, Vector(90.0 * (p.cross_index - 0.5), 40.0 * (p.unit_index - 1.0), 0.0));
        // The unit's shift brings its picture onto the rig's.
        EXPECT_NEAR(p.shift_h, p.offset.x / 200.0, 1e-12);
        // The vertical sign is opposite to the horizontal one: the unit at y = -40 needs a shift
        // of +0.2, the one at x = 45 needs +0.225. Both are fractions of the screen width.
        EXPECT_NEAR(p.shift_v, -p.offset.y / 200.0, 1e-12);
        sum += p.offset;
    }
    // The offsets cancel out, which means the rig is centred on its origin.
    ExpectNear(sum, Vector());
    // Each pair of indices must occur exactly once. The order of the list is left open here.
    for (Int32 i = 0; i < 3; ++i) {
        for (Int32 j = 0; j < 2; ++j) {
            EXPECT_EQ(std::count_if(out.begin(), out.end(),
                                    [&](const StackUnitPlacement& p) {
                                        return p.unit_index == i && p.cross_index == j;
                                    }),
                      1);
        }
    }
}

// Runs the same three units through a wide and a narrow zone, with the fit on and off, to show
// that a correction needs both a narrow zone and the fit.
TEST(StackUnitPlacements, ZoneCorrections) {
    // A wide zone holds every unit: no correction, fitted or not.
    const BaseContainer wide = CustomRig(1.0);
    std::vector<StackUnitPlacement> out;
    for (const bool skip_fit : {true, false}) {
        ListStackUnitPlacements(&wide, nullptr, Frame(3, 1, 50.0, 80.0), 200.0, skip_fit, out);
        ASSERT_EQ(out.size(), 3u);
        for (const StackUnitPlacement& p : out) {
            EXPECT_EQ(p.correction_h, 0.0);
            EXPECT_EQ(p.correction_v, 0.0);
        }
    }
    // A narrow one moves the outer units into it when fitting, and only then.
    const BaseContainer narrow = CustomRig(0.1);
    ListStackUnitPlacements(&narrow, nullptr, Frame(3, 1, 50.0, 80.0), 200.0, false, out);
    ASSERT_EQ(out.size(), 3u);
    for (const StackUnitPlacement& p : out) {
        // The middle unit stands on the centre and needs no shift. The outer two stand 50 cm away
        // and need 50 / 200 = 0.25, beyond the narrow zone.
        const bool outer = p.unit_index != 1;
        EXPECT_EQ(std::abs(p.correction_v) > 1e-9, outer) << p.unit_index;
        // Fitting splits the demand and does not change it: the shift held in the zone plus the
        // correction still add up to 0.25 in size.
        EXPECT_NEAR(p.shift_v + p.correction_v, -p.offset.y / 200.0, 1e-12);
    }
    ListStackUnitPlacements(&narrow, nullptr, Frame(3, 1, 50.0, 80.0), 200.0, true, out);
    for (const StackUnitPlacement& p : out) EXPECT_EQ(p.correction_v, 0.0);
}

TEST(StackUnitPlacements, AHugeRigAnswersInBoundedMemory) {
    const BaseContainer bc = CustomRig(1.0);
    std::vector<StackUnitPlacement> out;
    // A hundred million machines would need a huge list, so the function answers with an empty
    // one. Callers cannot tell this from no rig by the list alone.
    ListStackUnitPlacements(&bc, nullptr, Frame(10000, 10000, 50.0, 80.0), 200.0, false, out);
    EXPECT_TRUE(out.empty());
    ListStackUnitPlacements(&bc, nullptr, Frame(64, 64, 50.0, 80.0), 200.0, true, out);
    // 64 x 64 = 4096 machines are still listed in full.
    EXPECT_EQ(out.size(), 4096u);
}

TEST(StackOrigins, FromTheFrameAndFromOlderScenes) {
    const StackFrameInfo three = Frame(3, 1, 50.0, 80.0);
    // The origin lies half the stack's height above the first unit: (3 - 1) / 2 x 50 = 50.
    ExpectNear(StackOriginFromAnchorOnObject(three), Vector(0, 50, 0));
    ExpectNear(StackOriginFromAnchorOnObject(Frame(1, 1, 50.0, 80.0)), Vector());
    StackFrameInfo off = three;
    off.stacked = false;
    ExpectNear(StackOriginFromAnchorOnObject(off), Vector());

    BaseContainer bc;
    // Without an older anchor or a stored origin, the applied origin counts as zero.
    ExpectNear(StackLegacyAppliedOriginOnObject(three, &bc), Vector());
    ExpectNear(StackLegacyAppliedOriginOnObject(three, nullptr), Vector());
    // The older anchor counts units from the bottom: position 1 of three gives 50 and position 2
    // gives 100. A position outside the known ones, such as 7, gives zero.
    const struct {
        Int32 position;
        Vector origin;
    } cases[] = {{0, Vector(0, 0, 0)}, {1, Vector(0, 50, 0)}, {2, Vector(0, 100, 0)}, {7, Vector(0, 0, 0)}};
    for (const auto& c : cases) {
        bc.SetInt32(kStackLegacyAnchor, c.position);
        ExpectNear(StackLegacyAppliedOriginOnObject(three, &bc), c.origin);
    }
    // Two cross units on the middle anchor: the cross offset of the integer half.
    bc.SetInt32(kStackLegacyAnchor, 1);
    // Half of two is index 1, and that unit stands at 80 x (1 - 0.5) = 40 across.
    ExpectNear(StackLegacyAppliedOriginOnObject(Frame(3, 2, 50.0, 80.0), &bc), Vector(40, 50, 0));
    // 60025 wins once stored.
    bc.SetVector(kStackAppliedOrigin, Vector(1, 2, 3));
    // The older anchor is still set to 1 and would give (0, 50, 0), so this shows which of the two
    // keys takes precedence.
    ExpectNear(StackLegacyAppliedOriginOnObject(three, &bc), Vector(1, 2, 3));
}

// Adds a scope for deferred work to the optics fixture, so that a test decides when posted
// messages run and can read the dialogs they raise.
class StackObjectTest : public testing::OpticsObjectTest {
protected:
    void SetUp() override {
        OpticsObjectTest::SetUp();
        deferred_ = std::make_unique<testing::DeferredWorkScope>();
    }
    void TearDown() override {
        // The scope ends before the base fixture is taken down, the reverse of the order in SetUp.
        deferred_.reset();
        OpticsObjectTest::TearDown();
    }

    // A custom projector after its first build, with a generated root: a stack of `units` on a 50 cm body,
    // screen width 200 cm, shift travel `travel` on every side.
    BaseObject* MakeRig(Int32 units, Float travel = 1.0) {
        BaseObject* op = Make();
        BaseContainer& bc = Data(op);
        // Merging overwrites what Make stored under the same ids, so the lines that follow must
        // come after it.
        bc.MergeContainer(CustomRig(travel));
        bc.SetFloat(kCustomBodyHeight, 50.0);
        // With no typed pitch the body height sets the spacing, so the units stand 50 cm apart.
        bc.SetFloat(kStackTypedPitch, 0.0);
        bc.SetBool(kStackEnabled, true);
        bc.SetInt32(kStackUnits, units);
        bc.SetInt32(kStackUnitsCross, 1);
        // Non-zero shifts let the tests see both a correction and the absence of one.
        bc.SetFloat(kProjectorShiftH, 0.1);
        bc.SetFloat(kProjectorShiftV, 0.2);
        // Both origin keys are removed so that the object looks like one whose stack origin has
        // not been stored yet.
        bc.RemoveData(kStackAppliedOrigin);
        bc.RemoveData(kStackLegacyAnchor);
        // KeepStackOrigin needs a known hold state and a generated root. A test further down takes
        // them away one at a time.
        Generator(op).hold_state_known = true;
        op->SetCache(BaseObject::Alloc(kNullObjectType));
        return op;
    }
    static std::vector<std::string> Dialogs() { return testing::DeferredWorkScope::Dialogs(); }

private:
    std::unique_ptr<testing::DeferredWorkScope> deferred_;
};

TEST_F(StackObjectTest, ASingleMachineStoresTheZeroOriginAndNeverMoves) {
    BaseObject* op = MakeRig(1);
    EXPECT_FALSE(Generator(op).KeepStackOrigin(op));
    // The key is checked as well as the value, because a zero vector alone would not show that
    // anything was stored.
    ASSERT_TRUE(Data(op).Contains(kStackAppliedOrigin));
    ExpectNear(Data(op).GetVector(kStackAppliedOrigin), Vector());
    EXPECT_EQ(op->GetMg().off, Vector());
    // Stacking off is a single machine too.
    BaseObject* off = MakeRig(3);
    // The count of 3 stays in the container; the switch alone makes this a single machine.
    Data(off).SetBool(kStackEnabled, false);
    EXPECT_FALSE(Generator(off).KeepStackOrigin(off));
    ExpectNear(Data(off).GetVector(kStackAppliedOrigin), Vector());
}

// Follows one move through all the state it touches: object position, shift, stored origin, held
// points and the marks that record the move.
TEST_F(StackObjectTest, AnOlderRigMovesOntoItsStackOrigin) {
    BaseObject* op = MakeRig(3);
    BaseContainer& bc = Data(op);
    // Anchor 0 means an applied origin of zero, while three units at 50 cm need (0, 50, 0). The
    // object therefore has to travel 50 cm along the stack's own Y axis.
    bc.SetInt32(kStackLegacyAnchor, 0);
    // The generated root is turned a quarter about Z: its Y axis points along world -X.
    Matrix turned;
    turned.v1 = Vector(0, 1, 0);
    turned.v2 = Vector(-2, 0, 0);  // not of unit length: only its direction counts
    op->GetCache()->SetMl(turned);
    Matrix placement;
    placement.off = Vector(10, 20, 30);
    op->SetMg(placement);
    ProjectorGenerator& g = Generator(op);
    // The held points get distinct values, so the checks below can tell whether each was carried
    // along with the object.
    g.held = true;
    g.held_position = Vector(1, 1, 1);
    g.anchor_valid = true;
    g.anchor = Vector(0, 0, 500);
    g.build_hold_frame.lens_point_known = true;
    g.build_hold_frame.lens_world_point = Vector(5, 5, 5);
    const UInt32 dirty = op->GetDirty(DirtyFlags::Data);

    EXPECT_TRUE(g.KeepStackOrigin(op));
    // 50 cm along world -X takes x from 10 to -40. A step of 100 would mean that the axis length
    // of 2 had been used.
    ExpectNear(op->GetMg().off, Vector(-40, 20, 30));
    // The shift makes up for the move: 50 / 200 = 0.25 comes off 0.2, which leaves -0.05 and keeps
    // the picture in place.
    EXPECT_NEAR(bc.GetFloat(kProjectorShiftV), 0.2 - 50.0 / 200.0, 1e-12);
    EXPECT_NEAR(bc.GetFloat(kProjectorShiftH), 0.1, 1e-12);
    ExpectNear(bc.GetVector(kStackAppliedOrigin), Vector(0, 50, 0));
    // The held position, the anchor and the lens point are world points, so they take the same
    // step of -50 in x. Left behind, they would pull against the new position.
    ExpectNear(g.held_position, Vector(-49, 1, 1));
    ExpectNear(g.anchor, Vector(-50, 0, 500));
    ExpectNear(g.build_hold_frame.lens_world_point, Vector(-45, 5, 5));
    // The last known position is already the new one and the move is marked as the build's own, so
    // both must be set together with the move.
    EXPECT_TRUE(g.last_position_valid);
    ExpectNear(g.last_position, Vector(-40, 20, 30));
    EXPECT_TRUE(g.moved_by_build);
    EXPECT_GT(op->GetDirty(DirtyFlags::Data), dirty);
    // The held position is kept in the container as well as in the generator, and the two must
    // agree.
    ExpectNear(bc.GetContainer(kAxisHoldContainer).GetVector(kAxisHoldPosition), Vector(-49, 1, 1));

    // Once applied, the origin holds.
    EXPECT_FALSE(g.KeepStackOrigin(op));
    // The second call finds the stored origin equal to the needed one. Without that the object
    // would creep by 50 cm on each call.
    ExpectNear(op->GetMg().off, Vector(-40, 20, 30));
}

TEST_F(StackObjectTest, AMoveUnderAParentStaysInTheParentsSpace) {
    BaseObject* parent = Make();
    Matrix pm;
    pm.off = Vector(0, 100, 0);
    pm.v1 = Vector(0, 0, 1);
    pm.v3 = Vector(-1, 0, 0);
    // The parent is turned about Y, so the stack's Y axis still points along world Y.
    parent->SetMl(pm);
    BaseObject* op = MakeRig(3);
    op->InsertUnder(parent);
    EXPECT_TRUE(Generator(op).KeepStackOrigin(op));
    // The child starts at its parent's position, y = 100, and rises by the stack origin of 50.
    // Writing a world position as a local one would count the parent's 100 twice.
    ExpectNear(op->GetMg().off, Vector(0, 150, 0));
    EXPECT_EQ(op->GetUp(), parent);
    op->Remove();  // each is freed on its own
}

// Anchor 1 of three units gives (0, 50, 0), which is just what the stack needs. The object stays
// put, but the origin is still stored under the newer key.
TEST_F(StackObjectTest, TheMiddleAnchorOfAnOlderSceneIsAlreadyApplied) {
    BaseObject* op = MakeRig(3);
    Data(op).SetInt32(kStackLegacyAnchor, 1);
    EXPECT_FALSE(Generator(op).KeepStackOrigin(op));
    EXPECT_EQ(op->GetMg().off, Vector());
    EXPECT_NEAR(Data(op).GetFloat(kProjectorShiftV), 0.2, 1e-15);
    ASSERT_TRUE(Data(op).Contains(kStackAppliedOrigin));
    ExpectNear(Data(op).GetVector(kStackAppliedOrigin), Vector(0, 50, 0));
}

TEST_F(StackObjectTest, ATinyDifferenceIsIgnored) {
    BaseObject* op = MakeRig(3);
    // The difference of 0.000005 cm is below the threshold for a move.
    const Vector almost(0, 50.0 + 0.5e-5, 0);
    Data(op).SetVector(kStackAppliedOrigin, almost);
    EXPECT_FALSE(Generator(op).KeepStackOrigin(op));
    // The stored value is compared exactly: it is left as it was and not rounded to 50.
    EXPECT_EQ(Data(op).GetVector(kStackAppliedOrigin), almost);
    EXPECT_EQ(op->GetMg().off, Vector());
}

TEST_F(StackObjectTest, NothingMovesBeforeTheFirstBuildOrWithoutAHierarchy) {
    BaseObject* op = MakeRig(3);
    Generator(op).hold_state_known = false;
    EXPECT_FALSE(Generator(op).KeepStackOrigin(op));
    // Nothing is stored when the move cannot be made yet. A stored origin would make a later call
    // believe that the move had been done.
    EXPECT_FALSE(Data(op).Contains(kStackAppliedOrigin));
    Generator(op).hold_state_known = true;
    // With the hold state known again, the missing generated root alone must hold the move back.
    op->SetCache(nullptr);
    EXPECT_FALSE(Generator(op).KeepStackOrigin(op));
    EXPECT_FALSE(Data(op).Contains(kStackAppliedOrigin));
    EXPECT_NEAR(Data(op).GetFloat(kProjectorShiftV), 0.2, 1e-15);
    EXPECT_EQ(op->GetMg().off, Vector());
    EXPECT_FALSE(Generator(op).KeepStackOrigin(nullptr));
}

TEST_F(StackObjectTest, StackingOnThatTheShiftCannotReachIsSwitchedOff) {
    BaseObject* op = MakeRig(3, 0.2);
    // A centred picture leaves the whole travel to the stack, so the refusal comes from the rig
    // and not from a shift already in use.
    Data(op).SetFloat(kProjectorShiftH, 0.0);
    Data(op).SetFloat(kProjectorShiftV, 0.0);
    // Confirms the precondition that the rig does not hold; otherwise the request below would pass
    // without a change.
    EXPECT_FALSE(RigHoldsThePictureOnObject(&Data(op), nullptr));
    const UInt32 description = op->GetDirty(DirtyFlags::Description);
    // The id tells which parameter was changed. For the stacking switch the answer is to turn it
    // off again, with the count left at 3.
    CheckStackRequest(&Generator(op), op, kStackEnabled, nullptr);
    EXPECT_FALSE(Data(op).GetBool(kStackEnabled));
    EXPECT_EQ(Data(op).GetInt32(kStackUnits), 3);
    // The description must be marked as changed along with the value.
    EXPECT_GT(op->GetDirty(DirtyFlags::Description), description);
    EXPECT_TRUE(Dialogs().empty());  // posted, shown later
    maxon::RunUntilIdle();
    EXPECT_EQ(Dialogs(),
              std::vector<std::string>{
                  "This projector cannot be stacked as asked: its lens shift cannot reach the image "
                  "from where it would stand.\n\nThe projectors already in place and the image are "
                  "left untouched. Use a wider image, a lens with more shift, or fewer machines."});
}

TEST_F(StackObjectTest, ARaisedCountTakesTheLargestThatHolds) {
    // The rig was two units (origin applied for them); the travel holds three units but not four.
    BaseObject* op = MakeRig(5, 1.78);
    BaseContainer& bc = Data(op);
    bc.SetFloat(kProjectorShiftH, 0.0);
    bc.SetFloat(kProjectorShiftV, 0.0);
    // The origin applied for two units is (2 - 1) / 2 x 50 = 25.
    bc.SetVector(kStackAppliedOrigin, Vector(0, 25, 0));
    CheckStackRequest(&Generator(op), op, kStackUnits, nullptr);
    // Five were asked for and three hold, so the count is lowered to the largest that works, not
    // set back to the two from before.
    EXPECT_EQ(bc.GetInt32(kStackUnits), 3);
    EXPECT_TRUE(bc.GetBool(kStackEnabled));
    EXPECT_TRUE(RigHoldsThePictureOnObject(&bc, nullptr));
    maxon::RunUntilIdle();
    // A refused count opens with a different first sentence from a refused switch; the advice
    // after it is the same.
    EXPECT_EQ(Dialogs(), std::vector<std::string>{
                             std::string("Cannot add a projector to the stack") +
                             ": its lens shift cannot reach the image from where it would stand.\n\n"
                             "The projectors already in place and the image are left untouched. "
                             "Use a wider image, a lens with more shift, or fewer machines."});
    // Across the stack the same.
    bc.SetInt32(kStackUnits, 1);
    bc.SetInt32(kStackUnitsCross, 9);
    // One unit high means a zero origin, so the earlier rig's value must not carry over into this
    // case.
    bc.SetVector(kStackAppliedOrigin, Vector());
    EXPECT_FALSE(RigHoldsThePictureOnObject(&bc, nullptr));
    // The count is asked for before the request changes the container, then compared with what the
    // request stores. No exact number is fixed here, only that it lies from 1 to 8.
    const Int32 across = RefusedStackCountOnObject(&bc, nullptr, kStackUnitsCross);
    EXPECT_GE(across, 1);
    EXPECT_LT(across, 9);
    CheckStackRequest(&Generator(op), op, kStackUnitsCross, nullptr);
    EXPECT_EQ(bc.GetInt32(kStackUnitsCross), across);
    // Only the count named in the request is changed.
    EXPECT_EQ(bc.GetInt32(kStackUnits), 1);
}

TEST_F(StackObjectTest, RequestsThatHoldOrWithStackingOffDoNothing) {
    // Five units on a travel of 0.2 stand for a rig out of reach, so the stacking switch is what
    // keeps the requests from acting.
    BaseObject* op = MakeRig(5, 0.2);
    Data(op).SetBool(kStackEnabled, false);
    // A full copy, so that the comparison at the end catches a change to any parameter.
    const BaseContainer before = Data(op);
    for (const Int32 id : {kStackUnits, kStackEnabled, kStackUnitsCross}) {
        CheckStackRequest(&Generator(op), op, id, nullptr);
    }
    BaseObject* wide = MakeRig(3, 5.0);
    Data(wide).SetFloat(kProjectorShiftH, 0.0);
    Data(wide).SetFloat(kProjectorShiftV, 0.0);
    EXPECT_TRUE(RigHoldsThePictureOnObject(&Data(wide), nullptr));
    CheckStackRequest(&Generator(wide), wide, kStackUnits, nullptr);
    // A missing generator and object must be accepted without effect.
    CheckStackRequest(nullptr, nullptr, kStackUnits, nullptr);
    EXPECT_EQ(Data(op), before);
    EXPECT_EQ(Data(wide).GetInt32(kStackUnits), 3);
    // No message may even be waiting, which an empty dialog list alone would not show.
    EXPECT_FALSE(DeferredMessageArmed());
    maxon::RunUntilIdle();
    EXPECT_TRUE(Dialogs().empty());
}

TEST(RigHoldOnObject, SingleMachinesAndEmptyZonesHold) {
    // Zero travel leaves no room to shift, yet one machine holds because it needs no shift for a
    // stack.
    BaseContainer bc = CustomRig(0.0);
    EXPECT_TRUE(RigHoldsThePictureOnObject(&bc, nullptr));
    EXPECT_TRUE(RigHoldsThePictureOnObject(nullptr, nullptr));
    // Without a container the count falls back to one machine.
    EXPECT_EQ(RefusedStackCountOnObject(nullptr, nullptr, kStackUnits), 1);
    // A catalogue projector without an image circle has no zone: any rig holds.
    bc.SetInt32(kProjectorKind, kCatalogueProjector);
    bc.SetBool(kStackEnabled, true);
    bc.SetInt32(kStackUnits, 8);
    EXPECT_TRUE(RigHoldsThePictureOnObject(&bc, nullptr));
    // Nothing is refused, so the count comes back as asked.
    EXPECT_EQ(RefusedStackCountOnObject(&bc, nullptr, kStackUnits), 8);
}

}  // namespace
}  // namespace cinema
