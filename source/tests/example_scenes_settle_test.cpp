// Every scene of examples/ opened as the host program opens it, with every plugin registered and the sample
// catalogue: it settles within three evaluation passes, and an evaluation of the settled scene does no work
// (no object rebuilt, no preference applied, no purge, no undo step, no dirty count changed); an edit does
// only its own work.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "db/database_cache.h"
#include "halyx_build_paths.h"
#include "host/document.h"
#include "host/execution.h"
#include "host/jobs.h"
#include "host/material.h"
#include "host/module.h"
#include "host/plugins.h"
#include "startup/plugin_main.h"
#include "preferences_scope.h"
#include "projector/illumination/scene_hook.h"
#include "projector/object/plugin_materials.h"
#include "projector/record/projector_params.h"
#include "projector/record/projector_functions.h"
#include "projector_test_catalogue.h"
#include "projector/record/row_state.h"

namespace cinema {
namespace {

// Every count an evaluation may change: per object (caches left out) its data, matrix, cache and children
// dirty counts, per material its data count, the document's material count and change and undo counts, and
// the material work of its scene hook.
struct SceneCounts {
    std::vector<UInt32> objects;
    std::vector<UInt32> materials;
    Int64 changes = 0;
    Int32 undo_steps = 0;
    Int64 preference_applications = 0;
    Int64 purges = 0;
    bool operator==(const SceneCounts&) const = default;
};

ProjectorSceneHook* HookOf(BaseDocument* document) {
    BaseSceneHook* node = document->FindSceneHook(kProjectorSceneHookId);
    return node ? node->GetNodeData<ProjectorSceneHook>() : nullptr;
}

SceneCounts Count(BaseDocument* document) {
    SceneCounts counts;
    WalkObjectTree(document->GetFirstObject(), [&](BaseObject* op) {
        for (DirtyFlags flag :
             {DirtyFlags::Data, DirtyFlags::Matrix, DirtyFlags::Cache, DirtyFlags::Children})
            counts.objects.push_back(op->GetDirty(flag));
        return true;
    });
    for (const BaseMaterial* m : document->GetMaterials())
        counts.materials.push_back(m->GetDirty(DirtyFlags::Data));
    counts.changes = document->GetChangeCount();
    counts.undo_steps = document->GetUndoStepCount();
    if (const ProjectorSceneHook* hook = HookOf(document)) {
        counts.preference_applications = hook->PreferenceApplications();
        counts.purges = hook->MaterialPurges();
    }
    return counts;
}

// Rebuilt objects between two counts: the objects whose cache count rose.
int Rebuilt(const SceneCounts& before, const SceneCounts& after) {
    int rebuilt = 0;
    for (std::size_t i = 2; i < std::min(before.objects.size(), after.objects.size()); i += 4)
        rebuilt += after.objects[i] != before.objects[i] ? 1 : 0;
    return rebuilt;
}

// One evaluation as the host program runs it: the document's passes, then the jobs they queued.
void Evaluate(BaseDocument* document) {
    ASSERT_TRUE(document->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE));
    maxon::RunMainThreadJobs();
}

std::vector<std::filesystem::path> ExampleScenes() {
    std::vector<std::filesystem::path> scenes;
    for (const char* folder : {"examples/scenes", "examples/venues"}) {
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(HALYX_SOURCE_DIR) / folder))
            if (entry.path().extension() == ".json") scenes.push_back(entry.path());
    }
    std::sort(scenes.begin(), scenes.end());
    return scenes;
}

class ExampleScenesTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_path_ = GeGetPluginPath();
        maxon::SetMainThread();
        maxon::ResetJobsAndTimers();
        PluginRegistry::Instance().Clear();
        SetPluginPath(Filename(HALYX_TEST_PLUGIN_ROOT));
        ASSERT_TRUE(RunRegistrations(RegistrationSequence()));
    }
    void TearDown() override {
        ResetDocuments();
        maxon::ResetJobsAndTimers();
        PluginRegistry::Instance().Clear();
        SetPluginPath(previous_path_);
    }
    // The scene opened as the active document and evaluated until an evaluation changes nothing; the
    // evaluations it took, that one included.
    BaseDocument* OpenSettled(const std::filesystem::path& scene, int& passes) {
        String error;
        BaseDocument* document = LoadDocument(Filename::FromPath(scene), &error);
        EXPECT_NE(document, nullptr) << error.Utf8();
        if (!document) return nullptr;
        SetActiveDocument(document);
        passes = 0;
        for (SceneCounts before = Count(document); passes < 8;) {
            ++passes;
            Evaluate(document);
            const SceneCounts after = Count(document);
            if (after == before) break;
            before = after;
        }
        return document;
    }

    testing::PreferencesScope prefs_;
    testing::CatalogueCacheScope catalogue_{common_ketra::DefaultDatabasePath()};

private:
    Filename previous_path_;
};

TEST_F(ExampleScenesTest, SettleWithinThreePassesAndThenDoNoWork) {
    const std::vector<std::filesystem::path> scenes = ExampleScenes();
    ASSERT_GE(scenes.size(), 3u);
    for (const std::filesystem::path& scene : scenes) {
        SCOPED_TRACE(scene.filename().string());
        int passes = 0;
        BaseDocument* document = OpenSettled(scene, passes);
        ASSERT_NE(document, nullptr);
        EXPECT_LE(passes, 3);
        const SceneCounts settled = Count(document);
        EXPECT_GE(settled.preference_applications, 1);
        for (int again = 0; again < 2; ++again) {
            Evaluate(document);
            const SceneCounts after = Count(document);
            EXPECT_EQ(Rebuilt(settled, after), 0);
            EXPECT_EQ(after.preference_applications, settled.preference_applications);
            EXPECT_EQ(after.purges, settled.purges);
            EXPECT_EQ(after.undo_steps, settled.undo_steps);
            EXPECT_TRUE(after == settled);
        }
        EXPECT_EQ(document->GetUndoStepCount(), 0);
    }
}

// The small venue's custom projector wears the lens materials its material pass makes: a purge of the
// settled scene keeps every one of them.
TEST_F(ExampleScenesTest, TheMaterialsProjectorsWearOutliveThePurge) {
    int passes = 0;
    BaseDocument* document =
        OpenSettled(std::filesystem::path(HALYX_SOURCE_DIR) / "examples/scenes/small_venue.json", passes);
    ASSERT_NE(document, nullptr);
    std::vector<std::string> names;
    for (const BaseMaterial* m : document->GetMaterials()) names.push_back(m->GetName().Utf8());
    for (const char* worn : {"LensBody", "LensOff", "LensOn"})
        EXPECT_NE(std::find(names.begin(), names.end(), worn), names.end()) << worn;
    EXPECT_TRUE(PurgeUnusedProjectorMaterials(document));
    EXPECT_EQ(document->GetMaterials().size(), names.size());
}

// One projector of every model of the sample catalogue (bodies, mesh zones, lenses, caps and frames) and a
// custom one, settled: every material their passes made and their objects wear is named as used, so that a
// purge finds nothing to delete.
TEST_F(ExampleScenesTest, EveryProjectorOfTheCatalogueNamesWhatItWears) {
    BaseDocument* document = BaseDocument::Alloc();
    SetActiveDocument(document);
    const auto database = common_ketra::ProjectorDatabaseCache::Instance().Acquire();
    ASSERT_NE(database, nullptr);
    for (const common_ketra::ProjectorRecord& model : database->Projectors()) {
        BaseObject* op = BaseObject::Alloc(kProjectorObjectId);
        BaseContainer& bc = *op->GetDataInstance();
        bc.SetInt32(kProjectorKind, kCatalogueProjector);
        bc.SetInt32(kProjectorBrand, model.IdBrand);
        bc.SetInt32(kProjectorModel, model.IdProjector);
        bc.SetInt32(kFrameChoice, model.IdProjector % 2 == 0 ? 1 : 0);
        op->SetRelPos(Vector(300.0 * model.IdProjector, 0.0, 0.0));
        document->InsertObject(op, nullptr);
    }
    document->InsertObject(BaseObject::Alloc(kProjectorObjectId), nullptr);
    for (int pass = 0; pass < 3; ++pass) Evaluate(document);
    const std::size_t materials = document->GetMaterials().size();
    ASSERT_GT(materials, 10u);
    std::vector<std::string> names;
    for (const BaseMaterial* m : document->GetMaterials()) names.push_back(m->GetName().Utf8());
    for (const char* worn : {"Vent Grille", "Indicator Off", "LensBody", "LensOff"})
        EXPECT_NE(std::find(names.begin(), names.end(), worn), names.end()) << worn;
    EXPECT_TRUE(PurgeUnusedProjectorMaterials(document));
    EXPECT_EQ(document->GetMaterials().size(), materials);
}

// An edit of one projector rebuilds that projector alone and applies no preference; a changed preference is
// applied once, by the next evaluation only.
TEST_F(ExampleScenesTest, AnEditDoesItsOwnWorkOnly) {
    int passes = 0;
    BaseDocument* document =
        OpenSettled(std::filesystem::path(HALYX_SOURCE_DIR) / "examples/venues/outdoor_facade.json", passes);
    ASSERT_NE(document, nullptr);
    std::vector<BaseObject*> projectors;
    ListProjectorObjects(document->GetFirstObject(), projectors);
    ASSERT_GE(projectors.size(), 2u);
    const SceneCounts settled = Count(document);
    BaseContainer& bc = *projectors[1]->GetDataInstance();
    bc.SetFloat(kProjectorThrowRatio, bc.GetFloat(kProjectorThrowRatio) + 0.1);
    projectors[1]->SetDirty(DirtyFlags::Data);
    Evaluate(document);
    const SceneCounts edited = Count(document);
    EXPECT_EQ(Rebuilt(settled, edited), 1);
    EXPECT_EQ(edited.preference_applications, settled.preference_applications);

    const testing::PreferencesScope brighter({{1001, 0.6}});
    Evaluate(document);
    const SceneCounts applied = Count(document);
    EXPECT_EQ(applied.preference_applications, settled.preference_applications + 1);
    Evaluate(document);
    EXPECT_EQ(Count(document).preference_applications, applied.preference_applications);
}

}  // namespace
}  // namespace cinema
