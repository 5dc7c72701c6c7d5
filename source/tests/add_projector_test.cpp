// Adding a catalogue projector: its name, the values the new object gets, undo and selection, the search
// window's job, on the sample catalogue and on a small catalogue of names.
#include "ui/search/add_projector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalog_fixture.h"
#include "database_access.h"
#include "host/events.h"
#include "host/jobs.h"
#include "host/tags.h"
#include "projector/object/names.h"

namespace cinema {
namespace {

using testing::kOrvel8;
using testing::kOrvel8Name;
using testing::kStandardZoom;

// Brands with and without a label, models and lenses with a Label, only a Ref or neither, a model whose brand
// the catalogue lacks and a relation whose lens it lacks (both set in SQL: the builder refuses them).
const char* const kNamesCatalogue = R"JSON({
"version": "names-1",
"brands": [{"id_brand": 1, "label": "Brandy"}, {"id_brand": 2, "label": ""}],
"projectors": [
  {"id_projector": 1, "id_brand": 1, "label": "Mod", "ref": "R1"},
  {"id_projector": 2, "id_brand": 2, "label": "", "ref": "R2"},
  {"id_projector": 3, "id_brand": 2, "label": "", "ref": ""}
],
"lenses": [
  {"id_lens": 10, "ref": "L10", "label": "Lens L"},
  {"id_lens": 11, "ref": "LR", "label": ""},
  {"id_lens": 12, "ref": "", "label": ""}
],
"relations": [{"id_projo": 1, "id_lens": 10, "commercial_ratio_min": 1.4, "commercial_ratio_max": 2.2, "is_default": 1}]
})JSON";
const char* const kNamesExtraRows =
    "INSERT INTO Relations (IdProjector, IdLens, CommercialRatioMin, CommercialRatioMax) VALUES (1, 13, 0.9, "
    "1.1);";

class AddProjectorTest : public testing::SampleCatalogueTest {
protected:
    static void SetUpTestSuite() {
        names_ = new testing::ProjectorTestCatalogue(kNamesCatalogue, kNamesExtraRows);
    }
    static void TearDownTestSuite() {
        delete names_;
        names_ = nullptr;
    }
    void SetUp() override {
        SampleCatalogueTest::SetUp();
        ASSERT_TRUE(names_->loaded());
    }
    static inline testing::ProjectorTestCatalogue* names_ = nullptr;
};

TEST_F(AddProjectorTest, NamesFollowBrandModelAndLens) {
    const struct {
        Int32 brand, model, lens;
        std::string name;
    } rows[] = {
        {1, 1, 10, "Brandy Mod \xE2\x80\x93 Lens L"},
        {1, 1, 0, "Brandy Mod"},
        {1, 1, 11, "Brandy Mod \xE2\x80\x93 LR"},
        {1, 1, 12, "Brandy Mod \xE2\x80\x93 Lens"},
        {1, 1, 99, "Brandy Mod"},                             // a lens the catalogue lacks
        {2, 2, 10, "R2 \xE2\x80\x93 Lens L"},                 // an empty brand label adds no blank
        {9, 3, 0, "Projector"},                               // no brand row, no Label and no Ref
        {1, 99, 10, "Brandy Projector \xE2\x80\x93 Lens L"},  // a model the catalogue lacks
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ProjectorObjectName(names_->get(), row.brand, row.model, row.lens), row.name)
            << row.brand << " " << row.model << " " << row.lens;
    }
    EXPECT_EQ(ProjectorObjectName(nullptr, 1, 1, 10), "Projector");
    EXPECT_EQ(ProjectorObjectName(AcquireProjectorDatabase().get(), 1, kOrvel8, kStandardZoom), kOrvel8Name);
}

TEST_F(AddProjectorTest, TheNewObjectIsFirstSelectedAndOneUndoStep) {
    BaseObject* before = BaseObject::Alloc(kProjectorObjectId);
    document_->InsertObject(before, nullptr);
    const Int64 events = EventAddCount();
    AddProjectorToScene(document_, 1, kOrvel8, kStandardZoom, 1.2);

    const std::vector<BaseObject*> objects = TopObjects();
    ASSERT_EQ(objects.size(), 2u);
    BaseObject* op = objects[0];
    EXPECT_EQ(objects[1], before);
    ExpectOrvel8Added(op);
    EXPECT_NE(op->GetTag(kProtectionTagType), nullptr);
    // The drag of the axis-centre handle (6) starts from the evaluated object.
    EXPECT_EQ(Generator(op).hold_mode, 6);
    EXPECT_GT(EventAddCount(), events);
    // Evaluated once: the object built its hierarchy; the automatic name keeps the name it was given.
    EXPECT_NE(op->GetCache(), nullptr);
    document_->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
    RefreshProjectorAutoName(op, false);
    EXPECT_EQ(op->GetName().Utf8(), kOrvel8Name);

    // A second add is its own undo step, above the first; undoing it removes it alone.
    EXPECT_EQ(document_->GetUndoStepCount(), 1);
    AddProjectorToScene(document_, 2, 8, 0, 0.0);
    ASSERT_EQ(TopObjects().size(), 3u);
    EXPECT_EQ(TopObjects()[0]->GetName().Utf8(), "Corvessa Lysa 7");
    EXPECT_EQ(TopObjects()[1], op);
    EXPECT_EQ(document_->GetUndoStepCount(), 2);
    ASSERT_TRUE(document_->DoUndo());
    EXPECT_EQ(TopObjects(), (std::vector<BaseObject*>{op, before}));
    ASSERT_TRUE(document_->DoUndo());
    EXPECT_EQ(TopObjects(), (std::vector<BaseObject*>{before}));
}

TEST_F(AddProjectorTest, NoRatioAndNoLensLeaveTheObjectsOwnValues) {
    const struct {
        Int32 lens;
        double ratio;
        bool lensWritten;
        bool ratioWritten;
    } rows[] = {{104, 1.2, true, true},
                {104, 0.0, true, false},
                {104, -1.5, true, false},
                {0, 1.2, false, true},
                {-3, 0.0, false, false}};
    for (const auto& row : rows) {
        BaseContainer data;
        WritePickedProjectorValues(data, 1, kOrvel8, row.lens, row.ratio, "P");
        EXPECT_EQ(data.Contains(kProjectorLens), row.lensWritten) << row.lens << " " << row.ratio;
        EXPECT_EQ(data.Contains(kProjectorThrowRatio), row.ratioWritten) << row.lens << " " << row.ratio;
        EXPECT_EQ(data.GetInt32(kProjectorKind, -1), 0);
        EXPECT_EQ(data.GetString(kProjectorShownName).Utf8(), "P");
    }
    // Without a lens the name has no lens part.
    AddProjectorToScene(document_, 1, kOrvel8, 0, 0.0);
    ASSERT_EQ(TopObjects().size(), 1u);
    EXPECT_EQ(TopObjects()[0]->GetName().Utf8(), "Aldrion Orvel 8");
}

TEST_F(AddProjectorTest, WithoutCatalogueOrObjectTheCatalogPathDegrades) {
    // No catalogue: named "Projector", with the values given.
    UseCatalogue(testing::SampleCatalogueFile().parent_path() / "missing.db");
    AddProjectorToScene(document_, 1, kOrvel8, kStandardZoom, 1.2);
    ASSERT_EQ(TopObjects().size(), 1u);
    EXPECT_EQ(TopObjects()[0]->GetName().Utf8(), "Projector");
    EXPECT_EQ(TopObjects()[0]->GetData().GetInt32(kProjectorLens), kStandardZoom);

    // The host refuses the object: nothing is inserted, no undo step.
    FailNextObjectAllocations(1);
    AddProjectorToScene(document_, 1, kOrvel8, kStandardZoom, 1.2);
    EXPECT_EQ(TopObjects().size(), 1u);
    EXPECT_EQ(document_->GetUndoStepCount(), 1);
    AddProjectorToScene(nullptr, 1, kOrvel8, kStandardZoom, 1.2);
    InsertProjectorObject(nullptr, 1, kOrvel8, kStandardZoom, 1.2, "x");
}

TEST_F(AddProjectorTest, TheSearchPathQueuesValuesForTheDocumentActiveWhenTheJobRuns) {
    {
        SearchState state;
        state.database = AcquireProjectorDatabase();
        ASSERT_NE(state.database, nullptr);
        EXPECT_TRUE(AddSelectedProjector(state, kOrvel8, kStandardZoom));
        // The window and its catalogue reference may go; the job holds its values.
    }
    EXPECT_TRUE(TopObjects().empty());
    EXPECT_EQ(maxon::PendingMainThreadJobs(), 1u);
    BaseDocument* other = BaseDocument::Alloc();
    SetActiveDocument(other);
    maxon::RunMainThreadJobs();
    EXPECT_TRUE(TopObjects().empty());
    ASSERT_NE(other->GetFirstObject(), nullptr);
    EXPECT_EQ(other->GetFirstObject()->GetName().Utf8(), kOrvel8Name);
    EXPECT_GE(other->GetFirstObject()->GetData().GetFloat(kProjectorThrowRatio), 1.2);
    EXPECT_EQ(other->GetUndoStepCount(), 1);
}

TEST_F(AddProjectorTest, TheSearchPathDropsALensWithoutRelationAndRefusesWhatItCannotAdd) {
    UseCatalogue(names_->file());
    SearchState state;
    state.database = names_->shared();
    // Nothing queued for no model, an unknown model, or a queue that refuses.
    EXPECT_FALSE(AddSelectedProjector(state, 0, 10));
    EXPECT_FALSE(AddSelectedProjector(state, 42, 10));
    maxon::FailNextMainThreadJobs(1);
    EXPECT_FALSE(AddSelectedProjector(state, 1, 10));
    EXPECT_EQ(maxon::PendingMainThreadJobs(), 0u);

    const struct {
        Int32 lens;
        Int32 lensCarried;
        double ratio;
        std::string name;
    } rows[] = {
        {10, 10, 1.4, "Brandy Mod \xE2\x80\x93 Lens L"},
        {11, 0, 0.0, "Brandy Mod"},   // no relation: the lens is dropped
        {13, 13, 0.9, "Brandy Mod"},  // a relation without its lens row: kept, but not named
        {0, 0, 0.0, "Brandy Mod"},
        {-2, 0, 0.0, "Brandy Mod"},
    };
    for (const auto& row : rows) {
        const std::optional<AddProjectorJob> job = MakeAddProjectorJob(state, 1, row.lens);
        ASSERT_TRUE(job.has_value()) << row.lens;
        EXPECT_EQ(job->projectorId, 1);
        EXPECT_EQ(job->brandId, 1);
        EXPECT_EQ(job->lensId, row.lensCarried) << row.lens;
        EXPECT_DOUBLE_EQ(job->throwRatio, row.ratio) << row.lens;
        EXPECT_EQ(job->name.Utf8(), row.name) << row.lens;
    }
    // The job inserts what it carries.
    ASSERT_TRUE(AddSelectedProjector(state, 1, 10));
    maxon::RunMainThreadJobs();
    ASSERT_EQ(TopObjects().size(), 1u);
    EXPECT_EQ(ShownName(TopObjects()[0]), "Brandy Mod \xE2\x80\x93 Lens L");
}

}  // namespace
}  // namespace cinema
