// The "Projector Interaction" scene hook: change hashes, queued jobs, links, the per-evaluation projector
// pass, the render resolution that follows a projector, and "Set Up Viewport And Render".
#include "projector/illumination/scene_hook.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include "host/polygon_object.h"
#include "host/render_data.h"
#include "projector/illumination/luma_overlay_draw.h"
#include "projector/illumination/luma_videopost.h"

#include <filesystem>
#include <memory>
#include <thread>

#include "deferred_work_scope.h"
#include "halyx_build_paths.h"
#include "host/base_draw.h"
#include "host/events.h"
#include "host/material.h"
#include "host/module.h"
#include "host/output.h"
#include "host/plugins.h"
#include "host/render_data.h"
#include "host/tags.h"
#include "host/world.h"
#include "image/test_card_params.h"
#include "preferences_scope.h"
#include "projector/assembly/materials.h"
#include "projector/illumination/viewport_setup_command.h"
#include "projector/object/drawn_items.h"
#include "projector/object/projector_generator.h"
#include "projector/object/slides.h"
#include "projector/object/view_refresh.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"
#include "projector_test_catalogue.h"
#include "registration.h"

namespace cinema {
namespace {

namespace card = common_ketra::card_id;

// Gives each test a new active document that carries the real hook, with a catalogue loaded once
// for the suite. Tests mostly stand in for an evaluation by calling ExecuteHook themselves. Work
// the hook puts off stays queued until RunMainThreadJobs, so a test can look at the queued flags,
// change the scene in between and then let the jobs run.
class SceneHookTest : public ::testing::Test {
protected:
    // Loaded once, as a static shared by the suite. The pointer is set to null after deletion, and
    // SetUp checks both the pointer and the load before it uses the file.
    static void SetUpTestSuite() { catalogue_ = new testing::ProjectorTestCatalogue(); }
    static void TearDownTestSuite() {
        delete catalogue_;
        catalogue_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(catalogue_ && catalogue_->loaded());
        cache_ = std::make_unique<testing::CatalogueCacheScope>(catalogue_->file());
        // The tests count on these values: with 1050 on, camera mapping is active, and the 0.1
        // under 1001 is the brightness they expect to find on part materials.
        prefs_ = std::make_unique<testing::PreferencesScope>(
            std::initializer_list<std::pair<Int32, Float>>{{1050, 1.0}, {1000, 0.3}, {1001, 0.1}});
        work_ = std::make_unique<testing::DeferredWorkScope>();
        // Must be read before SetPluginPath replaces it, as TearDown puts it back.
        previous_path_ = GeGetPluginPath();
        PluginRegistry::Instance().Clear();
        SetPluginPath(Filename(HALYX_TEST_PLUGIN_ROOT));
        // The registrations come before the document is allocated, so that the document is made
        // with the hook that Hook() looks up unchecked.
        ASSERT_TRUE(RegisterGadgets());
        ASSERT_TRUE(RegisterProjectorGenerator());
        ASSERT_TRUE(RegisterProjectorSceneHook());
        // The refresh flag and the draw calls live outside the fixture, so leftovers from an
        // earlier test would otherwise be counted in this one.
        ClearViewRefreshFlag();
        ResetDrawViewsCalls();
        ResetDocuments();
        document_ = BaseDocument::Alloc();
        SetActiveDocument(document_);
    }
    void TearDown() override {
        // Order matters here. Queued jobs are dropped unrun first, then the documents go, and the
        // registry that their hook and projectors came from is cleared after that. The three
        // scopes end last, in the reverse of the order in which SetUp made them.
        maxon::ResetJobsAndTimers();
        ResetDocuments();
        ResetWorldContainer();
        ClearViewRefreshFlag();
        PluginRegistry::Instance().Clear();
        SetPluginPath(previous_path_);
        work_.reset();
        prefs_.reset();
        cache_.reset();
    }

    // Without an argument it takes the test's own document. Neither lookup is checked, so it must
    // not be called once document_ has been set to null.
    ProjectorSceneHook& Hook(BaseDocument* document = nullptr) {
        return *(document ? document : document_)
                    ->FindSceneHook(kProjectorSceneHookId)
                    ->GetNodeData<ProjectorSceneHook>();
    }
    BaseObject* AddProjector(const char* name = "P") {
        BaseObject* op = BaseObject::Alloc(kProjectorObjectId);
        op->SetName(String(name));
        document_->InsertObject(op, nullptr);
        // Follows the insertion because the call is handed the object alone, without a document.
        // It adds the link that DocumentLinkedProjectors reads.
        TrackProjectorInSceneHook(op);
        return op;
    }
    // A part material of the document, worn by hand by a cube so that the purge keeps it.
    BaseMaterial* AddWornPartMaterial() {
        BaseMaterial* part = BaseMaterial::Alloc();
        // This marker makes it a part material to the hook, which then applies the brightness
        // preference to it.
        part->GetDataInstance()->SetInt32(kSystemMaterialMarker, kPartMaterialMarker);
        document_->InsertMaterial(part);
        BaseObject* cube = BaseObject::Alloc(5159);
        dynamic_cast<TextureTag*>(cube->MakeTag(kTextureTagType))->SetMaterial(part);
        document_->InsertObject(cube, nullptr);
        return part;
    }
    // Runs the work on another thread and waits for it, so there is no race with the checks that
    // follow. The hook still sees that it is off the main thread, and queues what it would
    // otherwise do at once.
    void OffMainThread(const std::function<void()>& work) {
        std::thread worker(work);
        worker.join();
    }
    static void SetPreference(Int32 id, Float value) {
        // Copies the whole container, changes one entry and writes it back, so the other
        // preferences set by the scope are kept. Writing a container with the one entry alone
        // would lose them.
        BaseContainer prefs = *GetWorldPluginData(1070099);
        prefs.SetFloat(id, value);
        SetWorldPluginData(1070099, prefs);
    }

    BaseDocument* document_ = nullptr;
    static inline testing::ProjectorTestCatalogue* catalogue_ = nullptr;

private:
    std::unique_ptr<testing::CatalogueCacheScope> cache_;
    std::unique_ptr<testing::PreferencesScope> prefs_;
    std::unique_ptr<testing::DeferredWorkScope> work_;
    Filename previous_path_;
};

TEST_F(SceneHookTest, EveryDocumentGetsItsHook) {
    BaseDocument* other = BaseDocument::Alloc();
    ASSERT_NE(other->GetSceneHooks().size(), 0u);
    // Two documents have two hook instances, so the stored hashes, queued flags and name entries
    // of one do not mix with the other's.
    EXPECT_NE(&Hook(other), &Hook());
    BaseDocument::Free(other);
}

TEST_F(SceneHookTest, AnInactiveDocumentIsLeftAlone) {
    BaseDocument* other = BaseDocument::Alloc();
    BaseMaterial* part = BaseMaterial::Alloc();
    part->GetDataInstance()->SetInt32(kSystemMaterialMarker, kPartMaterialMarker);
    other->InsertMaterial(part);
    BaseObject* op = BaseObject::Alloc(kProjectorObjectId);
    other->InsertObject(op, nullptr);
    // The active document is document_, not this one. It has both a part material and a projector
    // to work on, so the zero counts below show that the hook left them alone and not that it
    // found nothing.
    Hook(other).ExecuteHook(other);
    EXPECT_FALSE(Hook(other).SyncJobQueued());
    EXPECT_EQ(Hook(other).NameEntries(), 0u);
    EXPECT_EQ(part->GetUpdateCount(), 0u);
    EXPECT_EQ(maxon::PendingMainThreadJobs(), 0u);
    BaseDocument::Free(other);
}

TEST_F(SceneHookTest, TheDocumentsEvaluationRunsTheHook) {
    BaseMaterial* part = AddWornPartMaterial();
    // Goes through the document's own evaluation, where the other tests call ExecuteHook directly.
    // The brightness below can then be 0.1 only if the document reached its hook.
    ASSERT_TRUE(document_->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE));
    EXPECT_EQ(part->GetDataInstance()->GetFloat(kMaterialLuminanceBrightness), 0.1);
}

TEST_F(SceneHookTest, MaterialPreferencesAreAppliedOncePerChange) {
    BaseMaterial* part = AddWornPartMaterial();
    Hook().ExecuteHook(document_);
    EXPECT_EQ(part->GetDataInstance()->GetFloat(kMaterialLuminanceBrightness), 0.1);
    EXPECT_EQ(Hook().PreferenceApplications(), 1);
    // The update count is the witness for the evaluations that follow: it must stand still while
    // nothing changes and rise by one when the preference does.
    const UInt32 updates = part->GetUpdateCount();
    Hook().ExecuteHook(document_);
    EXPECT_EQ(part->GetUpdateCount(), updates);
    EXPECT_EQ(Hook().PreferenceApplications(), 1);  // nothing changed: not applied again
    SetPreference(1001, 0.4);
    Hook().ExecuteHook(document_);
    EXPECT_EQ(part->GetDataInstance()->GetFloat(kMaterialLuminanceBrightness), 0.4);
    EXPECT_EQ(part->GetUpdateCount(), updates + 1);
    EXPECT_EQ(Hook().PreferenceApplications(), 2);
    Hook().ExecuteHook(document_);
    EXPECT_EQ(part->GetUpdateCount(), updates + 1);
    EXPECT_EQ(Hook().PreferenceApplications(), 2);
    // A material's own edit is a change too.
    part->SetDirty(DirtyFlags::Data);
    Hook().ExecuteHook(document_);
    EXPECT_EQ(Hook().PreferenceApplications(), 3);
}

TEST_F(SceneHookTest, SwitchingCameraMappingOffSyncsOnceAndThenRests) {
    BaseObject* op = AddProjector();
    Hook().ExecuteHook(document_);
    EXPECT_TRUE(Hook().SyncJobQueued());
    // A second evaluation before the job has run must not queue another, so exactly one job is run
    // below.
    Hook().ExecuteHook(document_);
    EXPECT_EQ(maxon::RunMainThreadJobs(), 1u);
    EXPECT_EQ(Hook().LastCameraMapping(), 1);
    EXPECT_NE(Hook().StoredProjectorListHash(), 0u);

    // From here camera mapping is off. The next evaluation queues one last synchronisation, which
    // marks the projector's data as changed, sets the stored list hash to 0 and remembers this
    // document as the one already handled.
    SetPreference(1050, 0.0);
    const UInt32 dirty = op->GetDirty(DirtyFlags::Data);
    const Int64 events = EventAddCount();
    Hook().ExecuteHook(document_);
    ASSERT_EQ(maxon::RunMainThreadJobs(), 1u);
    EXPECT_GT(op->GetDirty(DirtyFlags::Data), dirty);
    EXPECT_EQ(Hook().StoredProjectorListHash(), 0u);
    EXPECT_EQ(Hook().MappingOffDocument(), document_);
    EXPECT_EQ(Hook().LastCameraMapping(), 0);
    EXPECT_GT(EventAddCount(), events);
    // Without the remembered document, each of these evaluations would find mapping off with a
    // stored hash of 0 and could queue the synchronisation again.
    for (int i = 0; i < 3; ++i) Hook().ExecuteHook(document_);
    EXPECT_FALSE(Hook().SyncJobQueued());
    EXPECT_EQ(maxon::PendingMainThreadJobs(), 0u);
}

TEST_F(SceneHookTest, ASelectionQueuesOneRedrawOffTheMainThread) {
    BaseObject* op = AddProjector();
    Hook().ExecuteHook(document_);
    maxon::RunMainThreadJobs();  // the synchronisation stores the list hash
    ASSERT_NE(Hook().StoredProjectorListHash(), 0u);
    // A control run: the stored hash matches the list, so an evaluation on a worker thread queues
    // no redraw. What is queued after the selection is then due to the selection.
    OffMainThread([&] { Hook().ExecuteHook(document_); });
    EXPECT_FALSE(Hook().RedrawJobQueued());
    op->SetBit(BIT_ACTIVE);
    // Four evaluations see the changed list, but the flag set by the first holds back the others.
    // The check at the end finds exactly one draw call.
    for (int i = 0; i < 4; ++i) OffMainThread([&] { Hook().ExecuteHook(document_); });
    EXPECT_TRUE(Hook().RedrawJobQueued());
    ResetDrawViewsCalls();
    maxon::RunMainThreadJobs();
    EXPECT_FALSE(Hook().RedrawJobQueued());
    EXPECT_EQ(DrawViewsCalls(), (std::vector<Int32>{DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_THREAD}));
}

// The list hash sees each projector's moves, edits and rebuilds (its matrix, data and cache counts), so an
// edit off the main thread queues one redraw; an unchanged list queues none.
TEST_F(SceneHookTest, AProjectorsEditQueuesOneRedrawOffTheMainThread) {
    BaseObject* op = AddProjector();
    AddProjector("Other");
    // Each pass first synchronises so that the stored hash equals the current one. Otherwise the
    // edit of the previous pass would still count as a difference and hide a kind of change that
    // the hash misses.
    for (const DirtyFlags edit : {DirtyFlags::Data, DirtyFlags::Matrix, DirtyFlags::Cache}) {
        SCOPED_TRACE(static_cast<int>(edit));
        Hook().ExecuteHook(document_);
        maxon::RunMainThreadJobs();  // the synchronisation stores the list hash
        const UInt64 stored = Hook().StoredProjectorListHash();
        ASSERT_EQ(stored, ProjectorListHash(document_));
        OffMainThread([&] { Hook().ExecuteHook(document_); });
        EXPECT_FALSE(Hook().RedrawJobQueued());
        // Raises one change count and leaves the values as they are, which is enough to change the
        // hash. The second projector stays untouched, so a change to a single entry of the list
        // has to show.
        op->SetDirty(edit);
        EXPECT_NE(ProjectorListHash(document_), stored);
        OffMainThread([&] { Hook().ExecuteHook(document_); });
        EXPECT_TRUE(Hook().RedrawJobQueued());
        maxon::RunMainThreadJobs();
        EXPECT_FALSE(Hook().RedrawJobQueued());
    }
}

TEST_F(SceneHookTest, ARefusedJobLeavesTheFlagClearAndARedrawForAnotherDocumentOnlyClearsIt) {
    BaseObject* op = AddProjector();
    Hook().ExecuteHook(document_);
    maxon::RunMainThreadJobs();
    op->SetBit(BIT_ACTIVE);
    // The first job is refused when it is handed over. If the flag were set regardless, the next
    // evaluation would believe that a redraw was waiting and would not queue one again.
    maxon::FailNextMainThreadJobs(1);
    OffMainThread([&] { Hook().ExecuteHook(document_); });
    EXPECT_FALSE(Hook().RedrawJobQueued());
    OffMainThread([&] { Hook().ExecuteHook(document_); });
    EXPECT_TRUE(Hook().RedrawJobQueued());
    BaseDocument* other = BaseDocument::Alloc();
    // The active document changes between queuing and running. The job then clears its flag, so
    // later redraws are not blocked, but it draws nothing.
    SetActiveDocument(other);
    ResetDrawViewsCalls();
    maxon::RunMainThreadJobs();
    EXPECT_FALSE(Hook().RedrawJobQueued());
    EXPECT_TRUE(DrawViewsCalls().empty());
    // A job whose hook went with its document does nothing.
    SetActiveDocument(document_);
    OffMainThread([&] { Hook().ExecuteHook(document_); });
    ASSERT_GE(maxon::PendingMainThreadJobs(), 1u);
    // Frees the document and its hook while the job is still waiting, so the job has to notice
    // that its hook is gone. The pointer is set to null because it would otherwise dangle.
    ResetDocuments();
    document_ = nullptr;
    maxon::RunMainThreadJobs();
    EXPECT_TRUE(DrawViewsCalls().empty());
}

TEST_F(SceneHookTest, TheDrawPassOfTheActiveViewUpdatesTheLumaMap) {
    // The video post has to be registered before it can be allocated by its id further down.
    ASSERT_TRUE(RegisterLumaMapVideoPost());
    BaseObject* p = AddProjector();
    BaseContainer& bc = *p->GetDataInstance();
    bc.SetInt32(kProjectorKind, kCustomProjector);
    // A width of 200 at a throw ratio of 1.5 needs a distance of 1.5 x 200 = 300. The projector is
    // put at z 300 and the wall at z 0, so the image meets the wall at its nominal size, narrower
    // than the wall's 300 units.
    bc.SetFloat(kProjectorScreenWidth, 200.0);
    bc.SetFloat(kProjectorThrowRatio, 1.5);
    bc.SetFloat(kCustomLumens, 5000.0);
    p->SetRelPos(Vector(0, 0, 300));
    PolygonObject* wall = PolygonObject::Alloc(4, 1);
    Vector* pt = wall->GetPointW();
    pt[0] = Vector(-150, -100, 0), pt[1] = Vector(150, -100, 0), pt[2] = Vector(150, 100, 0),
    pt[3] = Vector(-150, 100, 0);
    wall->GetPolygonW()[0] = CPolygon{0, 1, 2, 3};
    // The points and the polygon were written directly into the object's arrays, and this message
    // tells the object that they have changed.
    wall->Message(kMsgUpdate);
    document_->InsertObject(wall, nullptr);
    BaseDraw* view = document_->GetActiveBaseDraw();
    BaseSceneHook* node = document_->FindSceneHook(kProjectorSceneHookId);
    // Without a "Luma Map" the overlay stays empty.
    Hook().Draw(node, document_, view, nullptr, nullptr, SCENEHOOKDRAW::DRAW_PASS);
    // The overlay exists after the first draw pass even without a video post, but it has not been
    // rebuilt. The later checks rely on this count starting at 0.
    ASSERT_NE(Hook().LumaOverlay(), nullptr);
    EXPECT_EQ(Hook().LumaOverlay()->rebuilds, 0);
    document_->GetActiveRenderData()->InsertVideoPostLast(BaseVideoPost::Alloc(kLumaMapVideoPostId));
    Hook().Draw(node, document_, view, nullptr, nullptr, SCENEHOOKDRAW::HIGHLIGHT_PASS);  // not the draw pass
    EXPECT_EQ(Hook().LumaOverlay()->rebuilds, 0);
    Hook().Draw(node, document_, view, nullptr, nullptr, SCENEHOOKDRAW::DRAW_PASS);
    // One rebuild with one beam and one receiver: the projector and the wall have both been found.
    EXPECT_EQ(Hook().LumaOverlay()->rebuilds, 1);
    EXPECT_EQ(Hook().LumaOverlay()->beams, 1);
    EXPECT_EQ(Hook().LumaOverlay()->receivers, 1);
    EXPECT_EQ(Hook().LumaOverlay()->document, document_);
}

TEST_F(SceneHookTest, ADeletedProjectorsLinkStaysAndReadersSkipIt) {
    BaseObject* kept = AddProjector("kept");
    BaseObject* gone = AddProjector("gone");
    TrackProjectorInSceneHook(kept);  // once per key
    EXPECT_EQ(DocumentProjectorLinkCount(document_), 2u);
    gone->Remove();
    BaseObject::Free(gone);
    // The link of the freed projector still counts. Readers have to resolve each link and skip the
    // dead ones, so the link count must not be taken for the number of projectors.
    EXPECT_EQ(DocumentProjectorLinkCount(document_), 2u);
    EXPECT_EQ(DocumentLinkedProjectors(document_), (std::vector<BaseObject*>{kept}));
    BaseObject* camera = BaseObject::Alloc(kCameraObjectType);
    camera->SetName(String("ProjectorCamera"));
    camera->InsertUnder(kept);
    // The ProjectorCamera under a projector leads to that projector, and a projector leads to
    // itself. A camera without a projector above it gives null, as does a null camera.
    EXPECT_EQ(Hook().FindViewProjector(camera, document_), kept);
    EXPECT_EQ(Hook().FindViewProjector(kept, document_), kept);
    BaseObject* plain = BaseObject::Alloc(kCameraObjectType);
    document_->InsertObject(plain, nullptr);
    EXPECT_EQ(Hook().FindViewProjector(plain, document_), nullptr);
    EXPECT_EQ(Hook().FindViewProjector(nullptr, document_), nullptr);
}

TEST_F(SceneHookTest, ANewCatalogueTriggersOnePurge) {
    // No catalogue can be loaded from this path. The unworn part material therefore survives the
    // first evaluation, although it would be purged with a catalogue present.
    const testing::CatalogueCacheScope none("/nonexistent/halyx/none.db");
    BaseMaterial* stale = BaseMaterial::Alloc();
    stale->SetName(String("Stale"));
    stale->GetDataInstance()->SetInt32(kSystemMaterialMarker, kPartMaterialMarker);
    document_->InsertMaterial(stale);
    Hook().ExecuteHook(document_);
    EXPECT_NE(document_->SearchMaterial(String("Stale")), nullptr);
    {
        // The inner scope makes the real catalogue current for this block. The change from none to
        // one is what sets off the purge.
        const testing::CatalogueCacheScope back(catalogue_->file());
        Hook().ExecuteHook(document_);
        EXPECT_EQ(document_->SearchMaterial(String("Stale")), nullptr);
        // Taken after the purge, so that an equal value later shows that the next evaluation left
        // the material list alone.
        const UInt32 purged = document_->GetHDirty(HDIRTYFLAGS::MATERIAL);
        Hook().ExecuteHook(document_);
        EXPECT_EQ(document_->GetHDirty(HDIRTYFLAGS::MATERIAL),
                  purged);  // once: the next evaluation finds nothing to do
        // The purge leaves no undo step, so the user's undo does not stop at it.
        EXPECT_EQ(document_->GetUndoStepCount(), 0);
    }
}

TEST_F(SceneHookTest, ObjectKeysAreTheMarkersFnvAndSurviveSaveAndLoad) {
    EXPECT_EQ(ObjectGuidHash(nullptr), 0u);
    BaseObject* op = AddProjector("Kept key");
    const UInt64 key = ObjectGuidHash(op);
    // This number is the 64-bit FNV offset basis, the hash of no bytes at all. A key that differs
    // from it shows that the marker had bytes to hash, while a null object gives 0 instead.
    EXPECT_NE(key, 0xcbf29ce484222325ull);
    // A clone gets a marker of its own and so a different key. Otherwise the per-projector entries
    // of the original and its copy would fall together.
    BaseObject* copy = op->GetClone();
    EXPECT_NE(ObjectGuidHash(copy), key);
    BaseObject::Free(copy);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("halyx-hook-key-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const Filename file = Filename::FromPath(folder / "scene.json");
    ASSERT_TRUE(SaveDocument(document_, file));
    BaseDocument* loaded = LoadDocument(file);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(ObjectGuidHash(loaded->GetFirstObject()), key);
    BaseDocument::Free(loaded);
    std::filesystem::remove_all(folder);
    // An empty marker adds no bytes, so the hash stays at the offset basis. It is still not 0, the
    // key of a null object.
    op->SetMarker(GeMarker());
    EXPECT_EQ(ObjectGuidHash(op), 0xcbf29ce484222325ull);
}

// ---- the projector pass and the render resolution ----

class ResolutionTest : public SceneHookTest {
protected:
    void SetUp() override {
        SceneHookTest::SetUp();
        // These starting values differ from what the tests expect while a projector's camera is in
        // use, so both the switch and the return are visible.
        BaseContainer& rc = Render();
        rc.SetInt32(6002, 3);
        rc.SetInt32(5008, 800);
        rc.SetInt32(5009, 600);
        rc.SetFloat(6006, 4.0 / 3.0);
        rc.SetFloat(6008, 1.25);
    }
    // A reference into the live settings and not a copy: a caller that keeps it sees later
    // changes, and one that needs the old state must copy it.
    BaseContainer& Render() { return *document_->GetActiveRenderData()->GetDataInstance(); }
    BaseObject* ProjectorWithCamera(const char* name, Int32 w, Int32 h) {
        BaseObject* op = AddProjector(name);
        op->GetDataInstance()->SetInt32(kProjectorMatrixH, w);
        op->GetDataInstance()->SetInt32(kProjectorMatrixV, h);
        BaseObject* camera = BaseObject::Alloc(kCameraObjectType);
        camera->SetName(String("ProjectorCamera"));
        camera->InsertUnder(op);
        return op;
    }
    void LookThrough(BaseObject* camera) {
        // The camera is set first, since the evaluation that follows looks up the view's projector
        // from it. On the main thread the render settings change within this call.
        document_->GetActiveBaseDraw()->SetSceneCamera(camera);
        Hook().ExecuteHook(document_);
    }
};

TEST_F(ResolutionTest, TheRenderFollowsAProjectorsCameraAndComesBack) {
    BaseObject* a = ProjectorWithCamera("A", 1920, 1080);
    BaseObject* b = ProjectorWithCamera("B", 1280, 800);
    LookThrough(a->GetDown());
    const BaseContainer& rc = Render();
    EXPECT_EQ(rc.GetInt32(5008), 1920);
    EXPECT_EQ(rc.GetInt32(5009), 1080);
    // The film aspect follows from the new size: 1920 / 1080 = 1.777..., where 800 by 600 had 4 /
    // 3.
    EXPECT_EQ(rc.GetFloat(6006), 1.7777777777777777);
    EXPECT_EQ(rc.GetInt32(6002), 0);
    EXPECT_EQ(rc.GetFloat(6008), 1.0);
    // The former values are kept inside the render settings themselves, in a sub-container under
    // the hook's id. Its presence marks that a projector's resolution is in force.
    const BaseContainer* saved = rc.GetContainerInstance(kProjectorSceneHookId);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetInt32(6002), 3);
    EXPECT_EQ(saved->GetInt32(5008), 800);
    EXPECT_EQ(saved->GetFloat(6008), 1.25);
    // Another projector keeps the first saved values; the object itself counts as its view.
    LookThrough(b);
    EXPECT_EQ(rc.GetInt32(5008), 1280);
    // Still 800 and not 1920. The values are saved when none are stored yet; saving again on the
    // change from A to B would make the return below end at A's resolution.
    EXPECT_EQ(rc.GetContainerInstance(kProjectorSceneHookId)->GetInt32(5008), 800);
    BaseObject* plain = BaseObject::Alloc(kCameraObjectType);
    document_->InsertObject(plain, nullptr);
    LookThrough(plain);
    EXPECT_EQ(rc.GetInt32(5008), 800);
    EXPECT_EQ(rc.GetInt32(5009), 600);
    EXPECT_EQ(rc.GetInt32(6002), 3);
    EXPECT_EQ(rc.GetFloat(6006), 4.0 / 3.0);
    // Removed once the values are back. If it stayed, the next switch would keep these old values
    // and lose what the user had set since.
    EXPECT_EQ(rc.GetContainerInstance(kProjectorSceneHookId), nullptr);
}

TEST_F(ResolutionTest, AResolutionOfZeroChangesNothing) {
    BaseObject* op = ProjectorWithCamera("Z", 0, 1080);
    // A copy, where the test above holds a reference. Comparing the whole container also shows
    // that no saved values were added, and that the valid height of 1080 was not applied alone.
    const BaseContainer before = Render();
    LookThrough(op->GetDown());
    EXPECT_EQ(Render(), before);
}

TEST_F(ResolutionTest, OffTheMainThreadTheRenderSettingsWaitForTheMainThread) {
    BaseObject* op = ProjectorWithCamera("W", 1920, 1080);
    document_->GetActiveBaseDraw()->SetSceneCamera(op->GetDown());
    OffMainThread([&] { Hook().ExecuteHook(document_); });
    // The worker's evaluation has noticed the projector's camera but has not touched the render
    // settings, which are written by the job run below.
    EXPECT_EQ(Render().GetInt32(5008), 800);
    maxon::RunMainThreadJobs();
    EXPECT_EQ(Render().GetInt32(5008), 1920);
}

TEST_F(SceneHookTest, RenamingAProjectorResyncsTheTestCards) {
    BaseObject* a = AddProjector("A");
    BaseObject* b = AddProjector("B");
    // Gives both projectors a slide material with a test card, which carries the projector's name.
    // The evaluation and jobs that follow record the current names, so that a later rename stands
    // out.
    for (BaseObject* op : {a, b}) op->GetNodeData<ProjectorGenerator>()->SyncSlide(op, document_);
    Hook().ExecuteHook(document_);
    maxon::RunMainThreadJobs();
    BaseShader* card_b = FirstTestCardShader(LinkedSlideMaterial(b));
    ASSERT_NE(card_b, nullptr);
    a->SetName(String("A2"));
    // Three evaluations on a worker thread see the rename, but the card is left alone until the
    // queued synchronisation runs on the main thread.
    OffMainThread([&] {
        for (int i = 0; i < 3; ++i) Hook().ExecuteHook(document_);
    });
    EXPECT_TRUE(TestCardSyncQueued());
    maxon::RunMainThreadJobs();
    EXPECT_FALSE(TestCardSyncQueued());
    EXPECT_EQ(FirstTestCardShader(LinkedSlideMaterial(a))->GetDataInstance()->GetString(card::kName).Utf8(),
              "A2");
    // On the main thread the pass does it at once.
    b->SetName(String("B2"));
    Hook().ExecuteHook(document_);
    // Reads through the pointer taken before the rename, so the synchronisation has to edit the
    // existing shader and not replace it.
    EXPECT_EQ(card_b->GetDataInstance()->GetString(card::kName).Utf8(), "B2");
    EXPECT_FALSE(TestCardSyncQueued());
}

// A queued sync that is dropped unrun (its queue flushed) waits no more: the next rename queues one again.
TEST_F(SceneHookTest, ADroppedTestCardSyncIsQueuedAgainByTheNextRename) {
    BaseObject* a = AddProjector("A");
    a->GetNodeData<ProjectorGenerator>()->SyncSlide(a, document_);
    Hook().ExecuteHook(document_);
    maxon::RunMainThreadJobs();
    a->SetName(String("A2"));
    OffMainThread([&] { Hook().ExecuteHook(document_); });
    ASSERT_TRUE(TestCardSyncQueued());
    // Discards the job without running it. The flag must fall when the job is destroyed and not
    // just when it runs; otherwise it would stay set, and the rename to A3 would queue nothing.
    maxon::ResetJobsAndTimers();
    EXPECT_FALSE(TestCardSyncQueued());
    a->SetName(String("A3"));
    OffMainThread([&] { Hook().ExecuteHook(document_); });
    EXPECT_TRUE(TestCardSyncQueued());
    maxon::RunMainThreadJobs();
    EXPECT_FALSE(TestCardSyncQueued());
    EXPECT_EQ(FirstTestCardShader(LinkedSlideMaterial(a))->GetDataInstance()->GetString(card::kName).Utf8(),
              "A3");
}

TEST_F(SceneHookTest, ThePerProjectorMapsAreEmptiedPastFourPerProjectorPlusSixteen) {
    std::vector<BaseObject*> projectors;
    // The limit grows with the number of projectors: for 21 it is 4 x 21 + 16 = 100, so these
    // entries all stay. With one projector left it is 4 x 1 + 16 = 20, and 21 is the smallest
    // number of entries that exceeds it.
    for (int i = 0; i < 21; ++i) projectors.push_back(AddProjector());
    Hook().ExecuteHook(document_);
    EXPECT_EQ(Hook().DataDirtyEntries(), 21u);
    EXPECT_EQ(Hook().NameEntries(), 21u);
    for (int i = 1; i < 21; ++i) {
        projectors[i]->Remove();
        BaseObject::Free(projectors[i]);
    }
    Hook().ExecuteHook(document_);  // 21 entries > 4 x 1 + 16
    // The maps are emptied whole, so the entry of the surviving projector goes too. It is not put
    // back in the same evaluation but in the next one, which is why that one finds a single entry.
    EXPECT_EQ(Hook().DataDirtyEntries(), 0u);
    EXPECT_EQ(Hook().NameEntries(), 0u);
    Hook().ExecuteHook(document_);
    EXPECT_EQ(Hook().DataDirtyEntries(), 1u);
    // Without projectors both maps are empty.
    projectors[0]->Remove();
    BaseObject::Free(projectors[0]);
    Hook().ExecuteHook(document_);
    EXPECT_EQ(Hook().NameEntries(), 0u);
}

TEST_F(SceneHookTest, TheSlideFollowsADataChangeAndSoloFlagsAreApplied) {
    BaseObject* a = AddProjector("A");
    BaseObject* b = AddProjector("B");
    a->GetDataInstance()->SetBool(kRowSolo, true);
    // Evaluated on a worker thread, so the solo flag is seen but b is not muted yet. The job then
    // mutes b and leaves a, the soloed projector, unmuted.
    OffMainThread([&] { Hook().ExecuteHook(document_); });
    EXPECT_FALSE(b->GetDataInstance()->GetBool(kRowMuted));
    maxon::RunMainThreadJobs();
    EXPECT_TRUE(b->GetDataInstance()->GetBool(kRowMuted));
    EXPECT_FALSE(a->GetDataInstance()->GetBool(kRowMuted));
}

// ---- "Set Up Viewport And Render" ----

class ViewportSetupTest : public SceneHookTest {
protected:
    void SetUp() override {
        SceneHookTest::SetUp();
        view_ = document_->GetActiveBaseDraw();
        maxon::ClearCapturedOutput();
    }
    void Projectors(int n) {
        for (int i = 0; i < n; ++i) AddProjector();
    }
    // Writes both ceilings in one edit of the world container, so each test knows what the setup
    // command will find.
    static void Ceilings(Int32 shadow, Int32 viewport) {
        EditWorldContainer([&](BaseContainer& world) {
            world.SetInt32(kWorldShadowLightCeiling, shadow);
            world.SetInt32(kWorldViewportLightCeiling, viewport);
        });
    }
    // Clears the captured output first, so the line returned belongs to this run, and expects
    // exactly one line. As an EXPECT does not stop the method, an empty capture has to be handled
    // before back() is called.
    std::string Run() {
        maxon::ClearCapturedOutput();
        RunViewportSetup(*document_, *view_);
        const auto lines = maxon::CapturedLines(maxon::OutputChannel::Application);
        EXPECT_EQ(lines.size(), 1u);
        return lines.empty() ? std::string() : lines.back();
    }
    static bool Has(const std::string& line, const std::string& part) {
        return line.find(part) != std::string::npos;
    }
    BaseDraw* view_ = nullptr;
};

TEST_F(ViewportSetupTest, TwelveProjectorsRaiseTheShadowCeilingToThirty) {
    Projectors(12);
    // Twelve projectors are fewer than the 30 the command asks for at least, so the shadow ceiling
    // goes from 8 to 30 and not to 12. The viewport ceiling of 40 is already higher and is not
    // lowered.
    Ceilings(8, 40);
    const Int64 saves = WorldPreferencesSaveCount();
    const std::string line = Run();
    // Searching backwards from position 0 can match only at the start of the line, so this checks
    // its prefix.
    EXPECT_EQ(line.rfind("[Projector] viewport set up for 12 projector(s): shadows -> Colored Layered", 0),
              0u)
        << line;
    EXPECT_TRUE(Has(line, "shadow-casting lights 8 -> 30 (saved)")) << line;
    EXPECT_TRUE(Has(line, "viewport lights already 40")) << line;
    EXPECT_TRUE(Has(line, "render anti-aliasing -> Best")) << line;
    EXPECT_EQ(WorldPreferencesSaveCount(), saves + 1);
    EXPECT_EQ(GetWorldContainer()->GetInt32(kWorldShadowLightCeiling), 30);
    EXPECT_EQ(GetWorldContainer()->GetInt32(kWorldViewportLightCeiling), 40);
    const BaseContainer& v = *view_->GetDataInstance();
    EXPECT_EQ(v.GetInt32(6221), 3);
    EXPECT_EQ(v.GetInt32(1071), 1);
    EXPECT_EQ(v.GetInt32(6222), 2048);
    EXPECT_EQ(v.GetInt32(8010), 2);
    EXPECT_EQ(document_->GetActiveRenderData()->GetDataInstance()->GetInt32(5002), 2);
}

TEST_F(ViewportSetupTest, FortyFiveProjectorsRaiseBothAndASecondRunFindsEverythingInPlace) {
    Projectors(45);
    Ceilings(8, 8);
    const std::string first = Run();
    // With 45 projectors the count exceeds 30 and becomes the target for both ceilings, so the
    // command aims at the larger of 30 and the number of projectors.
    EXPECT_TRUE(Has(first, "shadow-casting lights 8 -> 45 (saved), viewport lights 8 -> 45 (saved)"))
        << first;
    EXPECT_EQ(ViewportSetupState(document_), CMD_ENABLED | CMD_VALUE);
    // Counted between the two runs: the second finds everything in place and must not save the
    // world preferences again.
    const Int64 saves = WorldPreferencesSaveCount();
    const std::string second = Run();
    EXPECT_TRUE(Has(second,
                    "shadows already Colored Layered, high quality already on, shadow map already 2048, "
                    "supersampling already 2x, shadow-casting lights already 45, viewport lights already 45, "
                    "render anti-aliasing already Best."))
        << second;
    EXPECT_EQ(WorldPreferencesSaveCount(), saves);
}

TEST_F(ViewportSetupTest, MapSizeAndSupersamplingAreRaisedOnlyWhenTooLow) {
    struct Case {
        Int32 map, supersampling;
        const char* map_text;
        const char* supersampling_text;
        Int32 map_after, supersampling_after;
    };
    // The first case lies above the targets of 2048 and 2 and has to keep its values. The second
    // lies below and is raised to exactly those.
    for (const Case& c : {Case{4096, 3, "shadow map already 4096", "supersampling already 3x", 4096, 3},
                          Case{1024, 1, "shadow map 1024 -> 2048", "supersampling 1 -> 2x2", 2048, 2}}) {
        // Both values are set in each pass, because the run of the previous case leaves its own
        // result in the view.
        view_->GetDataInstance()->SetInt32(6222, c.map);
        view_->GetDataInstance()->SetInt32(8010, c.supersampling);
        const std::string line = Run();
        EXPECT_TRUE(Has(line, c.map_text)) << line;
        EXPECT_TRUE(Has(line, c.supersampling_text)) << line;
        EXPECT_EQ(view_->GetDataInstance()->GetInt32(6222), c.map_after);
        EXPECT_EQ(view_->GetDataInstance()->GetInt32(8010), c.supersampling_after);
    }
}

TEST_F(ViewportSetupTest, UndoBringsBackOnlyTheAntiAliasing) {
    Ceilings(8, 8);
    // Starts from 1 so that the run really changes the value to 2 and the undo has something to
    // bring back.
    document_->GetActiveRenderData()->GetDataInstance()->SetInt32(5002, 1);
    Run();
    ASSERT_TRUE(document_->DoUndo());
    EXPECT_EQ(document_->GetActiveRenderData()->GetDataInstance()->GetInt32(5002), 1);
    // The view and the world container keep their new values, as the command's undo step covers
    // the render settings alone. The ceiling is 30 here although no projector was added, since 30
    // is the lower bound.
    EXPECT_EQ(view_->GetDataInstance()->GetInt32(6221), 3);
    EXPECT_EQ(GetWorldContainer()->GetInt32(kWorldShadowLightCeiling), 30);
}

TEST_F(ViewportSetupTest, TheStateIsCheckedOnlyWithEveryCeilingInPlace) {
    Ceilings(8, 8);
    EXPECT_EQ(ViewportSetupState(document_), CMD_ENABLED);
    Run();
    EXPECT_EQ(ViewportSetupState(document_), CMD_ENABLED | CMD_VALUE);
    // One ceiling stands exactly at the needed 30 and the other one below it, and that single
    // shortfall is enough to clear the check mark.
    Ceilings(30, 29);
    EXPECT_EQ(ViewportSetupState(document_), CMD_ENABLED);
    // Without a document the command stays enabled but is not shown as checked.
    EXPECT_EQ(ViewportSetupState(nullptr), CMD_ENABLED);
}

TEST_F(ViewportSetupTest, WithoutAWorldContainerOrRenderSettingsTheLineSaysSo) {
    // With no container the ceilings read as 0 and there is nowhere to write a higher value. The
    // command then reports them as they are, and neither claims nor performs a save.
    RemoveWorldContainer();
    const Int64 saves = WorldPreferencesSaveCount();
    const std::string line = Run();
    EXPECT_TRUE(Has(line, "shadow-casting lights already 0, viewport lights already 0")) << line;
    EXPECT_FALSE(Has(line, "(saved)")) << line;
    EXPECT_EQ(WorldPreferencesSaveCount(), saves);
}

}  // namespace
}  // namespace cinema
