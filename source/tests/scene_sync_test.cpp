// The camera-mapping synchronisation: one marked texture tag per visible object and map view, kept in step
// incrementally, objects a moving view leaves kept until it has stood still, user items never touched,
// deleted objects between passes, and camera mapping switched off.
#include "projector/illumination/scene_sync.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "host/events.h"
#include "host/thread.h"
#include "projector/illumination/receivers_frusta.h"
#include "projector/object/slides.h"
#include "scene_sync_fixture.h"

namespace cinema {
namespace {

using testing::SceneSyncTest;

// Each test builds a small scene with the fixture, lets passes run through Sync or Settle, and
// compares the marked tags on the receivers with the map cameras under the projectors. The passes
// share the fixture's state_, so a result depends on the passes before it as well as on the scene.
// TagsPerView ties the two sides together by counting a receiver's tags per map camera, so a
// missing tag shows as 0 and a duplicate as 2 at that view's position.
class SceneSyncPassTest : public SceneSyncTest {
protected:
    // Tags of `op` per map camera of `projector`, in the projector's camera order.
    std::vector<int> TagsPerView(const BaseObject* op, const BaseObject* projector) {
        std::vector<int> counts;
        for (const BaseObject* map : MapCameras(projector)) {
            int n = 0;
            for (const BaseTag* tag : MarkedTags(op)) n += TagCamera(tag) == map ? 1 : 0;
            counts.push_back(n);
        }
        return counts;
    }
};

// The cameras see half the depth to each side (36 mm lens, 36 mm aperture), so 250 at z 500, plus
// 10 for half a box. Both lies 100 from either projector and is seen twice. Left is 230 from P1
// but 430 from P2, so only P1 maps it.
TEST_F(SceneSyncPassTest, OneMarkedTagPerVisibleObjectAndView) {
    BaseObject* p1 = AddProjector("P1");
    BaseObject* p2 = AddProjector("P2", 1, Vector(200, 0, 0));
    BaseObject* both = AddBox("Both", Vector(100, 0, 500));  // x within +-260 of either camera
    BaseObject* left = AddBox("Left", Vector(-230, 0, 500));
    BaseObject* behind = AddBox("Behind", Vector(0, 0, -500));
    BaseObject* null = BaseObject::Alloc(kNullObjectType);
    document_->InsertObject(null, nullptr);

    EXPECT_TRUE(Sync());
    EXPECT_EQ(TagsPerView(both, p1), std::vector<int>{1});
    EXPECT_EQ(TagsPerView(both, p2), std::vector<int>{1});
    EXPECT_EQ(TagsPerView(left, p1), std::vector<int>{1});
    EXPECT_EQ(TagsPerView(left, p2), std::vector<int>{0});
    EXPECT_TRUE(MarkedTags(behind).empty());
    EXPECT_TRUE(null->GetTags().empty());
    ASSERT_EQ(MarkedTags(both).size(), 2u);
    EXPECT_EQ(TagCamera(MarkedTags(both)[0]), MapCameras(p1)[0]);  // in map view order

    const BaseTag* tag = MarkedTags(left)[0];
    const BaseContainer& bc = *tag->GetDataInstance();
    EXPECT_EQ(bc.GetLink(kTextureTagMaterial, document_), LinkedSlideMaterial(p1));
    EXPECT_EQ(bc.GetInt32(kTextureTagProjection), kTextureProjectionCamera);
    EXPECT_EQ(bc.GetInt32(1009), 1);
    EXPECT_EQ(bc.GetInt32(1007), 0);
    // Reading 0 above would not tell a written zero from an absent entry, so the entry itself is
    // checked too.
    EXPECT_TRUE(bc.Contains(1007));
    EXPECT_EQ(bc.GetInt32(1005), 1);
    EXPECT_EQ(bc.GetFloat(1020), 1.0);
    // No resolution has been set on the projector yet, and the tag then carries 16:9.
    EXPECT_DOUBLE_EQ(bc.GetFloat(kTextureTagCameraAspect), 16.0 / 9.0);
    EXPECT_TRUE(tag->GetNBit(NBIT_EDITOR_HIDE));
    EXPECT_TRUE(tag->GetBit(BIT_HIDE_IN_MANAGER));
    EXPECT_TRUE(CarriesMapMark(tag));

    // Still: nothing is written and the pass reports nothing to do.
    const UInt32 dirty = tag->GetDirty(DirtyFlags::Data);
    // Taken after the first pass, so that an event sent by the still pass would show as a higher
    // count.
    const Int64 events = EventAddCount();
    EXPECT_FALSE(Sync());
    EXPECT_EQ(tag->GetDirty(DirtyFlags::Data), dirty);
    EXPECT_EQ(EventAddCount(), events);
    EXPECT_EQ(MarkedTags(both).size(), 2u);

    // A resolution gives the tags its aspect, written in place.
    p1->GetDataInstance()->SetInt32(kProjectorMatrixH, 1920);
    p1->GetDataInstance()->SetInt32(kProjectorMatrixV, 1200);
    EXPECT_TRUE(Sync());
    ASSERT_EQ(MarkedTags(left).size(), 1u);
    // The same pointer as before the change: the tag was updated, not deleted and made anew. The
    // aspect is 1920 / 1200 = 1.6.
    EXPECT_EQ(MarkedTags(left)[0], tag);
    EXPECT_DOUBLE_EQ(tag->GetDataInstance()->GetFloat(kTextureTagCameraAspect), 1.6);
}

// The mark in the container decides what belongs to the synchronisation, not the camera a tag
// links. The user's tag projects from the same map camera as ours but has no mark, while the clone
// carries the mark along and so counts as a second tag for the same view.
TEST_F(SceneSyncPassTest, UserTagsStayAndASecondMarkedTagForThePairGoes) {
    BaseObject* p = AddProjector("P");
    BaseObject* box = AddBox("Box", Vector(0, 0, 500));
    Settle();
    ASSERT_EQ(MarkedTags(box).size(), 1u);
    BaseTag* ours = MarkedTags(box)[0];
    // The user's own camera mapping onto the same camera, and a copy of ours.
    BaseTag* user = box->MakeTag(kTextureTagType);
    user->GetDataInstance()->SetInt32(kTextureTagProjection, kTextureProjectionCamera);
    user->GetDataInstance()->SetLink(kTextureTagCamera, MapCameras(p)[0]);
    user->GetDataInstance()->SetFloat(kTextureTagCameraAspect, 4.0);
    // The order on the box is now ours, user, clone. Of the two marked tags the pass keeps the
    // first, which leaves ours and user in their places.
    box->InsertTagLast(ours->GetClone());
    ASSERT_EQ(MarkedTags(box).size(), 2u);
    // Asks for a full pass, so that the check of the box's tags does not depend on the pass
    // noticing the inserted ones.
    state_.force_full_pass = true;
    EXPECT_TRUE(Sync());
    EXPECT_EQ(MarkedTags(box), std::vector<BaseTag*>{ours});
    ASSERT_EQ(box->GetTags().size(), 2u);
    EXPECT_EQ(box->GetTags()[1], user);
    EXPECT_EQ(user->GetDataInstance()->GetFloat(kTextureTagCameraAspect), 4.0);

    // Without projectors every marked tag goes, the user's stays.
    BaseObject::Free(p);
    EXPECT_TRUE(Sync());
    EXPECT_TRUE(MarkedTags(box).empty());
    EXPECT_EQ(box->GetTags(), std::vector<BaseTag*>{user});
    // The remembered visibility goes together with the projector, so nothing kept between passes
    // still refers to its views.
    EXPECT_TRUE(state_.view_visibility.empty());
    EXPECT_FALSE(Sync());
}

TEST_F(SceneSyncPassTest, ASweptProjectorKeepsTheTagUntilItHasStoodStillTwice) {
    BaseObject* p = AddProjector("P", 1, Vector(-2000, 0, 0));
    BaseObject* box = AddBox("Box", Vector(0, 0, 500));
    // The first pass has work to do and the second finds none. The box is 2000 away from the
    // view's axis, so no tag comes of it.
    EXPECT_EQ(Settle(), 2);
    EXPECT_TRUE(MarkedTags(box).empty());
    // Sweeping across: the tag comes when the box enters the view and stays while the projector moves on.
    const Float xs[] = {-600, -300, 0, 300, 600, 900, 1200};
    // Set once and not reset, because the tag must outlive the box leaving the view. At -600 and
    // -300 there is no tag, at 0 the box is seen, and from 300 to 1200 it is out of view but still
    // tagged.
    bool had_tag = false;
    for (Float x : xs) {
        p->SetRelPos(Vector(x, 0, 0));
        Sync();
        const bool in_view = std::abs(x) < 260;
        if (in_view) had_tag = true;
        EXPECT_EQ(MarkedTags(box).size(), had_tag ? 1u : 0u) << x;
    }
    // At rest: the first still pass keeps it (and asks for another), the second drops it.
    EXPECT_TRUE(Sync());
    // The true result matters here: a caller that stopped at this pass would leave the tag behind
    // for good.
    EXPECT_EQ(MarkedTags(box).size(), 1u);
    EXPECT_TRUE(Sync());
    EXPECT_TRUE(MarkedTags(box).empty());
    EXPECT_FALSE(Sync());
}

// The delay applies to views that move. Here the projector stands still and the receiver moves, so
// its tag goes in the very next pass, and the second box shows that the view's other tags are left
// alone.
TEST_F(SceneSyncPassTest, AReceiverLeavingAStillViewLosesItsTagAtOnce) {
    AddProjector("P");
    BaseObject* box = AddBox("Box", Vector(0, 0, 500));
    BaseObject* stays = AddBox("Stays", Vector(50, 0, 500));
    Settle();
    ASSERT_EQ(MarkedTags(box).size(), 1u);
    box->SetRelPos(Vector(0, 0, -500));
    EXPECT_TRUE(Sync());
    EXPECT_TRUE(MarkedTags(box).empty());
    EXPECT_EQ(MarkedTags(stays).size(), 1u);
    // Back into view: tagged again in the same pass.
    box->SetRelPos(Vector(0, 0, 400));
    EXPECT_TRUE(Sync());
    EXPECT_EQ(MarkedTags(box).size(), 1u);
}

TEST_F(SceneSyncPassTest, AProjectorThatStopsMappingLetsItsTagsGoAfterTwoStillPasses) {
    BaseObject* p = AddProjector("P");
    BaseObject* box = AddBox("Box", Vector(0, 0, 500));
    Settle();
    ASSERT_EQ(MarkedTags(box).size(), 1u);
    SetBudget(1);
    p->SetBit(BIT_ACTIVE);  // selected: it keeps its light and maps nothing
    EXPECT_TRUE(Sync());
    EXPECT_TRUE(p->GetDataInstance()->GetBool(kProjectorNoCameraMapping));
    // A view that disappears is treated like one that moved: the pass that switches the mapping
    // off still keeps the tag, and later still passes remove it.
    EXPECT_EQ(MarkedTags(box).size(), 1u);
    Settle();
    EXPECT_TRUE(MarkedTags(box).empty());
}

// The state remembers objects from one pass to the next, and here they are freed in between. Each
// round frees a different kind, the last one all three, and the following passes must cope without
// using the freed ones.
TEST_F(SceneSyncPassTest, ObjectsDeletedBetweenPassesAreNeverTouched) {
    for (const char* deleted : {"receiver", "map camera", "projector", "all"}) {
        SCOPED_TRACE(deleted);
        ResetDocuments();
        document_ = BaseDocument::Alloc();
        SetActiveDocument(document_);
        // The old state was gathered from the previous round's document, so a new document needs a
        // fresh one.
        state_ = SceneSyncState();
        BaseObject* p = AddProjector("P");
        BaseObject* q = AddProjector("Q", 2, Vector(100, 0, 0));
        BaseObject* box = AddBox("Box", Vector(0, 0, 500));
        BaseObject* other = AddBox("Other", Vector(80, 0, 500));
        Settle();
        // P gives one view and Q, with two stack units, gives two. The box at x 80 lies within all
        // three.
        ASSERT_EQ(MarkedTags(other).size(), 3u);
        const std::string what = deleted;
        if (what == "receiver" || what == "all") BaseObject::Free(box);
        if (what == "map camera" || what == "all") {
            BaseObject* map = MapCameras(q)[0];
            BaseObject::Free(map);
        }
        // The null test on p further down relies on Free clearing the pointer it is given.
        if (what == "projector" || what == "all") BaseObject::Free(p);
        Settle();
        // One tag per remaining view, each linking a live map camera of the pass.
        const std::size_t views = (p ? MapCameras(p).size() : 0) + MapCameras(q).size();
        // Three tags remain after the receiver or the map camera is deleted, two once P is gone.
        EXPECT_EQ(MarkedTags(other).size(), views);
        for (const BaseTag* tag : MarkedTags(other)) {
            BaseObject* camera = TagCamera(tag);
            ASSERT_NE(camera, nullptr);
            EXPECT_TRUE(camera->GetUp() == q || camera->GetUp() == p);
        }
        // Q has both cameras again even where one was freed: the pass makes a replacement for it.
        EXPECT_EQ(MapCameras(q).size(), 2u);
        EXPECT_FALSE(Sync());
    }
}

// What a pass looked up on a projector is looked up again once it changed: a new generated hierarchy brings
// its cameras, a slide link to another material or a deleted slide material brings the material in use.
TEST_F(SceneSyncPassTest, ANewCacheOrSlideMaterialIsLookedUpAgain) {
    BaseObject* p = AddProjector("P");
    BaseObject* box = AddBox("Box", Vector(0, 0, 500));
    Settle();
    ASSERT_EQ(MapCameras(p).size(), 1u);
    // Collects the tags anew at each call, since a tag may have been replaced between two checks.
    const auto tag_materials = [&] {
        std::vector<BaseList2D*> out;
        for (const BaseTag* tag : MarkedTags(box))
            out.push_back(tag->GetDataInstance()->GetLink(kTextureTagMaterial, document_));
        return out;
    };
    ASSERT_EQ(tag_materials(), std::vector<BaseList2D*>{LinkedSlideMaterial(p)});

    Generate(p, 2);
    Settle();
    // With stack units the unit cameras make the views and the root's ProjectorCamera adds none,
    // so there are two and not three.
    EXPECT_EQ(MapCameras(p).size(), 2u);
    EXPECT_EQ(MarkedTags(box).size(), 2u);

    BaseMaterial* other = BaseMaterial::Alloc();
    document_->InsertMaterial(other);
    p->GetDataInstance()->SetLink(kProjectorSlideMaterial, other);
    Settle();
    EXPECT_EQ(tag_materials(), (std::vector<BaseList2D*>{other, other}));

    BaseMaterial::Free(other);
    Settle();
    BaseMaterial* now = LinkedSlideMaterial(p);
    ASSERT_NE(now, nullptr);
    // After the linked material is freed, the projector must yield a live one again, and both tags
    // must name that same material.
    EXPECT_EQ(tag_materials(), (std::vector<BaseList2D*>{now, now}));
    EXPECT_FALSE(Sync());
}

// A still scene is left alone, and a change of anything a pass reads is seen by the next pass, also where
// no change count shows it (values written straight into containers, matrices set directly).
TEST_F(SceneSyncPassTest, AChangeWithoutChangeCountsStillReachesTheNextPass) {
    BaseObject* p = AddProjector("P");
    BaseObject* box = AddBox("Box", Vector(0, 0, 500));
    Settle();
    ASSERT_EQ(MarkedTags(box).size(), 1u);
    BaseTag* tag = MarkedTags(box)[0];
    // One change to the scene and the check that the passes have dealt with it, either by undoing
    // it (the map camera cases) or by following it (resolution, receiver, muted).
    struct Case {
        const char* what;
        std::function<void()> apply;
        std::function<bool()> mended;
    };
    const auto map = [&] { return MapCameras(p).at(0); };
    // The cases run in order on one scene and build on each other: the receiver must have been
    // moved away before it can come back, and muting comes last because it leaves the box without
    // tags.
    const Case cases[] = {
        {"map camera lens", [&] { map()->GetDataInstance()->SetFloat(kCameraFocus, 50.0); },
         [&] { return map()->GetDataInstance()->GetFloat(kCameraFocus) == 36.0; }},
        {"map camera moved", [&] { map()->SetRelPos(Vector(5, 0, 0)); },
         [&] { return map()->GetMg().off.GetLength() < 1e-6; }},
        {"map camera shown in the managers", [&] { map()->DelBit(BIT_HIDE_IN_MANAGER); },
         [&] { return map()->GetBit(BIT_HIDE_IN_MANAGER); }},
        {"resolution",
         [&] {
             p->GetDataInstance()->SetInt32(kProjectorMatrixH, 1920);
             p->GetDataInstance()->SetInt32(kProjectorMatrixV, 1200);
         },
         [&] { return tag->GetDataInstance()->GetFloat(kTextureTagCameraAspect) == 1.6; }},
        {"receiver moved away", [&] { box->SetRelPos(Vector(0, 0, -500)); },
         [&] { return MarkedTags(box).empty(); }},
        {"receiver back", [&] { box->SetRelPos(Vector(0, 0, 500)); },
         [&] {
             // The earlier tag was deleted when the receiver left the view, so the variable has to
             // take the new one before anything reads it again.
             tag = MarkedTags(box).empty() ? nullptr : MarkedTags(box)[0];
             return tag != nullptr;
         }},
        {"muted", [&] { p->GetDataInstance()->SetBool(kRowMuted, true); },
         [&] { return MarkedTags(box).empty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Shows that the scene is at rest before the change, so whatever is mended afterwards was
        // set off by the change alone.
        EXPECT_FALSE(Sync());
        c.apply();
        Settle();
        EXPECT_TRUE(c.mended());
        EXPECT_FALSE(Sync());
    }
}

TEST_F(SceneSyncPassTest, OffTheMainThreadNothingHappens) {
    BaseObject* p = AddProjector("P");
    BaseObject* box = AddBox("Box", Vector(0, 0, 500));
    // Starts as true, so that the false checked below can only come from the call on the thread.
    bool result = true;
    std::thread([&] { result = Sync(); }).join();
    EXPECT_FALSE(result);
    EXPECT_TRUE(MapCameras(p).empty());
    Settle();
    ASSERT_EQ(MarkedTags(box).size(), 1u);
    // Clearing is refused off the main thread as well, so the tag and the map camera from the
    // passes before are still there.
    std::thread([&] { ClearCameraMapping(state_, document_); }).join();
    EXPECT_EQ(MarkedTags(box).size(), 1u);
    EXPECT_EQ(MapCameras(p).size(), 1u);
}

// Losing the generated hierarchy ends the view and its tags, but the map camera under the
// projector stays.
TEST_F(SceneSyncPassTest, AProjectorWithoutGeneratedCamerasHasNoViewAndKeepsItsMapCameras) {
    BaseObject* p = AddProjector("P");
    BaseObject* box = AddBox("Box", Vector(0, 0, 500));
    Settle();
    ASSERT_EQ(MapCameras(p).size(), 1u);
    p->SetCache(nullptr);
    Settle();
    EXPECT_EQ(MapCameras(p).size(), 1u);
    EXPECT_TRUE(state_.map_views.empty());
    EXPECT_TRUE(MarkedTags(box).empty());
}

TEST_F(SceneSyncPassTest, PurgeDeletesEveryMarkedCameraAndTagAnywhere) {
    BaseObject* p = AddProjector("P", 2);
    BaseObject* null = BaseObject::Alloc(kNullObjectType);
    document_->InsertObject(null, nullptr);
    BaseObject* box = AddBox("Nested", Vector(0, 0, 500), 20.0, null);
    BaseObject* user_camera = BaseObject::Alloc(kCameraObjectType);
    // Has the name of a map camera but no mark, so the purge has to leave it: the name is not what
    // identifies one.
    user_camera->SetName(String(kMapCameraName));
    user_camera->InsertUnder(p);
    BaseTag* user_tag = box->MakeTag(kTextureTagType);
    Settle();
    ASSERT_EQ(MarkedTags(box).size(), 2u);
    Int32 counter = 5;
    PurgeMapCamerasAndTags(document_->GetFirstObject(), counter);
    // Two map cameras and two tags are added to the 5 already there, giving 9. The purge counts
    // onto the value passed in and does not reset it.
    EXPECT_EQ(counter, 5 + 2 + 2);
    EXPECT_TRUE(MapCameras(p).empty());
    EXPECT_EQ(user_camera->GetUp(), p);
    EXPECT_EQ(box->GetTags(), std::vector<BaseTag*>{user_tag});
}

TEST(SetRealParameterIfChanged, WritesOnlyWhatDiffers) {
    BaseTag* tag = BaseTag::Alloc(kTextureTagType);
    struct Case {
        Float value;
        bool written;
    };
    // The cases run on one tag, each compared with the value last written. A fresh tag reads as 0,
    // so 0 and 5e-10 are skipped. After 1.5 is written, a difference of 5e-10 is skipped and one
    // of 2e-9 is written.
    const Case cases[] = {
        {0.0, false}, {5e-10, false}, {1.5, true}, {1.5 + 5e-10, false}, {1.5 - 2e-9, true}};
    for (const Case& c : cases) {
        const UInt32 dirty = tag->GetDirty(DirtyFlags::Data);
        EXPECT_EQ(SetRealParameterIfChanged(tag, 1018, c.value), c.written) << c.value;
        EXPECT_EQ(tag->GetDirty(DirtyFlags::Data) != dirty, c.written);
    }
    EXPECT_FALSE(SetRealParameterIfChanged(nullptr, 1018, 1.0));
    BaseTag::Free(tag);
}

// Through the scene hook's jobs: camera mapping switched off removes everything once.
TEST_F(SceneSyncPassTest, SwitchingCameraMappingOffDeletesEveryMarkedItemOnce) {
    BaseObject* p = AddProjector("P");
    BaseObject* box = AddBox("Box", Vector(0, 0, 500));
    BaseTag* user = box->MakeTag(kTextureTagType);
    // The hook only queues the work and the jobs carry it out, so each round needs both calls.
    // Several rounds let the mapping settle.
    for (int i = 0; i < 4; ++i) {
        Hook().ExecuteHook(document_);
        maxon::RunMainThreadJobs();
    }
    ASSERT_EQ(MarkedTags(box).size(), 1u);
    ASSERT_EQ(MapCameras(p).size(), 1u);

    SetCameraMapping(false);
    const Int64 events = EventAddCount();
    Hook().ExecuteHook(document_);
    EXPECT_GE(maxon::RunMainThreadJobs(), 1u);
    EXPECT_TRUE(MarkedTags(box).empty());
    EXPECT_TRUE(MapCameras(p).empty());
    EXPECT_EQ(box->GetTags(), std::vector<BaseTag*>{user});
    EXPECT_GT(EventAddCount(), events);
    EXPECT_TRUE(Hook().SyncState().view_visibility.empty());
    // Left set by the clearing, so that the first pass after switching on again looks at the whole
    // scene and not just at changes.
    EXPECT_TRUE(Hook().SyncState().force_full_pass);
    Hook().ExecuteHook(document_);
    // With the mapping still off and everything removed, the hook queues no further job.
    EXPECT_EQ(maxon::RunMainThreadJobs(), 0u);

    // On again: a full pass puts the tag back.
    SetCameraMapping(true);
    Hook().ExecuteHook(document_);
    EXPECT_GE(maxon::RunMainThreadJobs(), 1u);
    EXPECT_EQ(MarkedTags(box).size(), 1u);
}

TEST_F(SceneSyncPassTest, TheRedrawJobStopsTheThreadsAndDrawsTheActiveView) {
    BaseObject* p = AddProjector("P");
    Hook().ExecuteHook(document_);
    // Works off what the first hook call queued, so that the stops counted below belong to the
    // selection change.
    maxon::RunMainThreadJobs();
    p->SetBit(BIT_ACTIVE);
    const Int64 stops = StopAllThreadsCount();
    // Run on another thread, the hook only queues the redraw. The flag is up until the main thread
    // runs its jobs, and the threads are stopped exactly once.
    std::thread([&] { Hook().ExecuteHook(document_); }).join();
    ASSERT_TRUE(Hook().RedrawJobQueued());
    maxon::RunMainThreadJobs();
    EXPECT_FALSE(Hook().RedrawJobQueued());
    EXPECT_EQ(StopAllThreadsCount(), stops + 1);
}

}  // namespace
}  // namespace cinema
