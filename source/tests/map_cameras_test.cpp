// The light budget (selection stamps, keeps-light flags, the viewports' high-quality transparency) and the
// map cameras that mirror a projector's generated cameras.
#include "projector/illumination/map_cameras.h"

#include <gtest/gtest.h>

#include <string>

#include "host/base_draw.h"
#include "scene_sync_fixture.h"

namespace cinema {
namespace {

using testing::SceneSyncTest;

// Tests here call UpdateLightBudget directly, so state_.projectors has to be filled by hand first.
// The results are then read back from the projectors' own containers, since the call reports no
// more than whether something changed.
class LightBudgetTest : public SceneSyncTest {
protected:
    // Projectors of the given stack units, stamped as given, in scene order.
    void AddStamped(const std::vector<std::pair<Int32, Int32>>& units_and_stamps) {
        for (const auto& [units, stamp] : units_and_stamps) {
            BaseObject* p = AddProjector(("P" + std::to_string(stamp)).c_str(), units);
            p->GetDataInstance()->SetInt32(kProjectorSelectionStamp, stamp);
        }
        // Listed once the objects are in the document. KeepsLight walks the same list, so its
        // answers line up by position with the units and stamps given.
        ListProjectorObjects(document_->GetFirstObject(), state_.projectors);
    }
    // A true kProjectorNoCameraMapping means that the projector keeps its light, although the name
    // reads like something switched off.
    std::vector<bool> KeepsLight() const {
        std::vector<bool> out;
        for (const BaseObject* p : state_.projectors)
            out.push_back(p->GetDataInstance()->GetBool(kProjectorNoCameraMapping));
        return out;
    }
    Int32 Stamp(const BaseObject* p) const {
        return p->GetDataInstance()->GetInt32(kProjectorSelectionStamp);
    }
    // Counts whole-line matches over everything captured so far. A count still at 1 after another
    // pass therefore means that this pass printed nothing.
    static Int32 Notices() {
        Int32 n = 0;
        for (const std::string& line : maxon::CapturedLines(maxon::OutputChannel::Application))
            n += line == kTransparencyNotice ? 1 : 0;
        return n;
    }
};

TEST_F(LightBudgetTest, TheMostRecentlySelectedProjectorsKeepTheirLightWithinTheBudget) {
    struct Case {
        Int32 budget;
        std::vector<std::pair<Int32, Int32>> units_and_stamps;
        std::vector<bool> keeps;
    };
    // The flags are expected in scene order, not in stamp order. In the first case the units 1 + 2
    // use up the budget of 3, which leaves 0 for the projector stamped 3. In the last case 1 + 1
    // would fit the budget of 2, so the stamp 0 alone keeps the first projector out.
    const Case cases[] = {
        {3, {{1, 5}, {2, 4}, {1, 3}}, {true, true, false}},  // 1 + 2 fill the budget
        {3, {{4, 6}, {1, 5}}, {false, true}},                // 4 units never fit, the next one does
        {0, {{1, 2}, {1, 1}}, {false, false}},
        {2, {{1, 0}, {1, 7}}, {false, true}},  // never stamped: never a candidate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        ResetDocuments();
        document_ = BaseDocument::Alloc();
        SetActiveDocument(document_);
        // The old state still lists the projectors of the previous case, so it is replaced
        // together with the document.
        state_ = SceneSyncState();
        SetBudget(c.budget);
        AddStamped(c.units_and_stamps);
        bool changed = false;
        UpdateLightBudget(state_, document_, changed);
        EXPECT_EQ(KeepsLight(), c.keeps);
        // A new projector's flag already reads false, so a case in which nobody gets light, such
        // as a budget of 0, has nothing to write and must report no change.
        EXPECT_EQ(changed, c.keeps != std::vector<bool>(c.keeps.size(), false));
        // Cleared by hand, or a true left over from the first pass would look like a write by the
        // second.
        changed = false;
        UpdateLightBudget(state_, document_, changed);
        EXPECT_FALSE(changed);  // nothing new to write
    }
}

// Both views start with the option on, so a pass that switched it off despite the budget of 0
// would show here.
TEST_F(LightBudgetTest, WithoutABudgetNoViewIsTouchedAndNothingIsPrinted) {
    BaseDraw* second = document_->AddBaseDraw();
    document_->GetActiveBaseDraw()->GetDataInstance()->SetBool(BASEDRAW_HQ_TRANSPARENCY, true);
    second->GetDataInstance()->SetBool(BASEDRAW_HQ_TRANSPARENCY, true);
    SetBudget(0);
    AddStamped({{1, 3}, {1, 2}});
    bool changed = false;
    UpdateLightBudget(state_, document_, changed);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(document_->GetActiveBaseDraw()->GetDataInstance()->GetBool(BASEDRAW_HQ_TRANSPARENCY));
    EXPECT_TRUE(second->GetDataInstance()->GetBool(BASEDRAW_HQ_TRANSPARENCY));
    EXPECT_EQ(Notices(), 0);
}

TEST_F(LightBudgetTest, HighQualityTransparencyGoesOffInEveryViewWithOneNotice) {
    BaseDraw* first = document_->GetActiveBaseDraw();
    BaseDraw* second = document_->AddBaseDraw();
    first->GetDataInstance()->SetBool(BASEDRAW_HQ_TRANSPARENCY, true);
    second->GetDataInstance()->SetBool(BASEDRAW_HQ_TRANSPARENCY, true);
    SetBudget(1);
    AddStamped({{1, 1}});
    bool changed = false;
    UpdateLightBudget(state_, document_, changed);
    EXPECT_TRUE(changed);
    EXPECT_FALSE(first->GetDataInstance()->GetBool(BASEDRAW_HQ_TRANSPARENCY));
    EXPECT_FALSE(second->GetDataInstance()->GetBool(BASEDRAW_HQ_TRANSPARENCY));
    EXPECT_EQ(Notices(), 1);
    // The notice has to be the last line captured. Each captured line also holds the source file
    // it was printed from, matched by a part of its name so that folder and extension do not
    // matter.
    const auto lines = maxon::CapturedOutput();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().file.find("map_cameras"), std::string::npos);

    // Switched on again: off again in the next pass, without a second notice.
    second->GetDataInstance()->SetBool(BASEDRAW_HQ_TRANSPARENCY, true);
    changed = false;
    UpdateLightBudget(state_, document_, changed);
    // The projector's flag was written by the first pass and has not changed since, so this change
    // can come from the view alone.
    EXPECT_TRUE(changed);
    EXPECT_FALSE(second->GetDataInstance()->GetBool(BASEDRAW_HQ_TRANSPARENCY));
    EXPECT_EQ(Notices(), 1);
}

TEST_F(LightBudgetTest, SelectionsAreStampedInSceneOrderOncePerSelection) {
    SetBudget(1);
    BaseObject* a = AddProjector("A");
    BaseObject* b = AddProjector("B");
    BaseObject* c = AddProjector("C");
    ListProjectorObjects(document_->GetFirstObject(), state_.projectors);
    // C starts with the highest stamp, 4, without being selected. New stamps go on from there: A,
    // first in the scene, gets 4 + 1 = 5 and B gets 6, so with a budget of 1 the light goes to B.
    c->GetDataInstance()->SetInt32(kProjectorSelectionStamp, 4);
    a->SetBit(BIT_ACTIVE);
    b->SetBit(BIT_ACTIVE);
    bool changed = false;
    UpdateLightBudget(state_, document_, changed);
    EXPECT_EQ(Stamp(a), 5);
    EXPECT_EQ(Stamp(b), 6);
    EXPECT_EQ(KeepsLight(), (std::vector<bool>{false, true, false}));
    // Staying selected stamps nothing anew.
    for (int i = 0; i < 3; ++i) UpdateLightBudget(state_, document_, changed);
    EXPECT_EQ(Stamp(a), 5);
    EXPECT_EQ(Stamp(b), 6);
    // Deselected for a pass and selected again: the highest stamp, and so the light.
    a->DelBit(BIT_ACTIVE);
    // This pass has to see A deselected. Without it A would count as selected all along and would
    // get no new stamp below.
    UpdateLightBudget(state_, document_, changed);
    EXPECT_EQ(Stamp(a), 5);  // a stamp stays when deselected
    a->SetBit(BIT_ACTIVE);
    UpdateLightBudget(state_, document_, changed);
    // One above the highest stamp in the scene, B's 6, and not one above A's own 5. B is still
    // selected, but that does not protect its light: the higher stamp wins.
    EXPECT_EQ(Stamp(a), 7);
    EXPECT_EQ(KeepsLight(), (std::vector<bool>{true, false, false}));
}

class MapCamerasTest : public SceneSyncTest {
protected:
    // Runs one pass and returns its pairs: first the map camera, second the generated camera it
    // follows. The change flag starts at false in each call, so changed_out speaks for this pass
    // alone.
    std::vector<std::pair<BaseObject*, BaseObject*>> SyncOnce(BaseObject* projector,
                                                              bool* changed_out = nullptr) {
        UnitCameraList cameras;
        // Read from the cache at each call, so that a stack regenerated with another number of
        // units is seen by the next pass.
        ListProjectorCameras(projector->GetCache(), cameras);
        bool changed = false;
        auto pairs = SyncMapCameras(projector, cameras, changed);
        if (changed_out) *changed_out = changed;
        return pairs;
    }
};

TEST_F(MapCamerasTest, OneMarkedMapCameraPerUnitFollowingItsCamera) {
    BaseObject* p = AddProjector("Stack", 3, Vector(100, 50, -20));
    bool changed = false;
    const auto pairs = SyncOnce(p, &changed);
    EXPECT_TRUE(changed);
    ASSERT_EQ(pairs.size(), 3u);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        BaseObject* map = pairs[i].first;
        EXPECT_EQ(map->GetUp(), p);
        EXPECT_EQ(map->GetName().Utf8(), kUnitMapCameraName);
        // Units count from 1 in a stack: pairs[0] carries index 1 and pairs[2] carries 3. Index 0
        // is left for the lone camera further down.
        EXPECT_EQ(map->GetDataInstance()->GetInt32(kProjectorUnitIndex), static_cast<Int32>(i + 1));
        EXPECT_TRUE(CarriesMapMark(map));
        // Compared in global space, because the map camera hangs under the projector and its local
        // offset leaves out the projector's own position.
        EXPECT_NEAR((map->GetMg().off - pairs[i].second->GetMg().off).GetLength(), 0.0, 1e-9);
        EXPECT_EQ(map->GetDataInstance()->GetFloat(kCameraFocus), 36.0);
    }
    // The first unit sits at the projector's own place. A position away from the origin shows that
    // it was really copied.
    EXPECT_NEAR((pairs[0].first->GetMg().off - Vector(100, 50, -20)).GetLength(), 0.0, 1e-9);
    SyncOnce(p, &changed);
    EXPECT_FALSE(changed);

    // The stack shrinks to two units: the third unit's map camera goes at the next pass.
    Generate(p, 2);
    const auto shrunk = SyncOnce(p, &changed);
    EXPECT_TRUE(changed);
    ASSERT_EQ(shrunk.size(), 2u);
    EXPECT_EQ(MapCameras(p).size(), 2u);
    // Pointers are compared: units 1 and 2 must keep the very map cameras they had, not get new
    // ones in the same place.
    EXPECT_EQ(shrunk[0].first, pairs[0].first);
    EXPECT_EQ(shrunk[1].first, pairs[1].first);

    // One camera, no units: a map camera of unit 0.
    Generate(p, 1);
    // Going from a stack to a single camera changes both name and index, so the map cameras of the
    // two units give way to one with the plain name.
    const auto single = SyncOnce(p);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].first->GetName().Utf8(), kMapCameraName);
    EXPECT_EQ(MapCameras(p).size(), 1u);
}

TEST_F(MapCamerasTest, SmallMovesOfTheCameraAreNotCopied) {
    BaseObject* p = AddProjector("P", 1, Vector(10, 20, 30));
    const auto pairs = SyncOnce(p);
    ASSERT_EQ(pairs.size(), 1u);
    BaseObject* map = pairs[0].first;
    BaseObject* camera = pairs[0].second;
    struct Case {
        Vector move;
        bool copied;
    };
    // The limit lies somewhere between 0.00009, which is ignored, and 0.001, which is copied. Each
    // move has a single component that is not zero, so the sum in the trace names the case.
    const Case cases[] = {
        {Vector(0.00005, 0, 0), false}, {Vector(0, 0, 0.001), true}, {Vector(0, 0.00009, 0), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move.x + c.move.y + c.move.z);
        const Matrix before = map->GetMg();
        camera->SetRelPos(camera->GetRelPos() + c.move);
        bool changed = false;
        KeepMapCameraInStep(map, camera, changed);
        EXPECT_EQ(changed, c.copied);
        // An exact comparison on purpose: a move that is too small must leave the matrix
        // untouched, not nearly the same.
        EXPECT_EQ(map->GetMg() != before, c.copied);
        if (c.copied) {
            EXPECT_NEAR((map->GetMg().off - camera->GetMg().off).GetLength(), 0.0, 1e-9);
        }
        // Without this the ignored 0.00005 of the first case would stay as a gap and be added to
        // the move of the next one.
        camera->SetMg(map->GetMg());  // start the next case level again
    }
    // A turn of the Z axis is copied; the lens follows value by value.
    camera->SetMl(Matrix(camera->GetMl().off, Vector(1, 0, 0), Vector(0, 0.8, -0.6), Vector(0, 0.6, 0.8)));
    camera->GetDataInstance()->SetFloat(kCameraFilmOffsetX, 0.25);
    bool changed = false;
    KeepMapCameraInStep(map, camera, changed);
    // Either the turn or the film offset could set this flag, so both are checked one by one
    // below.
    EXPECT_TRUE(changed);
    EXPECT_NEAR((map->GetMg().v3 - camera->GetMg().v3).GetLength(), 0.0, 1e-12);
    EXPECT_EQ(map->GetDataInstance()->GetFloat(kCameraFilmOffsetX), 0.25);
}

TEST_F(MapCamerasTest, UnmarkedCamerasAreLeftAlone) {
    BaseObject* p = AddProjector("P", 1, Vector(0, 0, 100));
    // Two cameras with exactly the names the sync gives its own, one even with a unit index, but
    // without kMapItemMark. The mark decides, not the name.
    BaseObject* user = BaseObject::Alloc(kCameraObjectType);
    user->SetName(String(kMapCameraName));
    user->InsertUnder(p);
    BaseObject* user_unit = BaseObject::Alloc(kCameraObjectType);
    user_unit->SetName(String(kUnitMapCameraName));
    user_unit->GetDataInstance()->SetInt32(kProjectorUnitIndex, 0);
    user_unit->InsertUnder(p);
    const Matrix user_place = user->GetMg();
    const auto pairs = SyncOnce(p);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_NE(pairs[0].first, user);
    EXPECT_NE(pairs[0].first, user_unit);
    EXPECT_EQ(user->GetUp(), p);
    EXPECT_EQ(user_unit->GetUp(), p);
    EXPECT_FALSE(user->GetDataInstance()->Contains(kMapItemMark));
    EXPECT_FALSE(user_unit->GetDataInstance()->Contains(kMapItemMark));
    EXPECT_FALSE(user->GetNBit(NBIT_EDITOR_HIDE));
    EXPECT_EQ(user->GetMg(), user_place);
    // A second marked camera of the same unit is one too many.
    BaseObject* extra = pairs[0].first->GetClone();
    extra->InsertUnderLast(p);
    bool changed = false;
    SyncOnce(p, &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(MapCameras(p).size(), 1u);
}

}  // namespace
}  // namespace cinema
