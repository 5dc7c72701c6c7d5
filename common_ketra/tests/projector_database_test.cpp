/*
 * Checks the lookups of the projector catalogue against a small database made for the tests. The
 * fixture writes that file, loads it once and lets its tests read the same object, so a test must
 * not change it. Lookups go from single ids to projector and lens pairs, and from there to ordered
 * lens lists, accessories, conflicts and material slots. The last tests need no catalogue: they
 * cover a database that was never loaded and the packing of schema versions.
 */
#include "db/projector_database.h"

#include <gtest/gtest.h>

#include "catalogue_fixture.h"

namespace common_ketra {
namespace {

class ProjectorDatabaseFinders : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The catalogue has to be on disk before Load
    // reads it.
    static void SetUpTestSuite() {
        folder_ = new testing::ScratchFolder();
        testing::CreateSmallCatalogue(*folder_ / "projectors.db");
        db_ = new ProjectorDatabase(*folder_ / "projectors.db");
        ASSERT_TRUE(db_->Load());
    }
    static void TearDownTestSuite() {
        // Reverse order of creation: the database was built on a file inside the folder, so it
        // goes first.
        delete db_;
        delete folder_;
    }
    // Static because the suite's set-up is static and each test gets a fixture object of its own.
    static testing::ScratchFolder* folder_;
    static ProjectorDatabase* db_;
};
testing::ScratchFolder* ProjectorDatabaseFinders::folder_ = nullptr;
ProjectorDatabase* ProjectorDatabaseFinders::db_ = nullptr;

TEST_F(ProjectorDatabaseFinders, FindByIdentifier) {
    const ProjectorDatabase& db = *db_;
    ASSERT_NE(db.FindBrand(2), nullptr);
    EXPECT_EQ(db.FindBrand(2)->Label, "Aurora");
    EXPECT_EQ(db.FindSeries(1)->IdBrand, 2);
    EXPECT_EQ(db.FindChassisColor(2)->Label, "White");
    EXPECT_EQ(db.FindLensMounting(1)->Label, "Interchangeable");
    EXPECT_EQ(db.FindChipTechnology(3)->Label, "DLP");
    EXPECT_EQ(db.FindLampType(7)->Label, "Laser");
    EXPECT_EQ(db.FindLensType(1)->Label, "Zoom");
    EXPECT_EQ(db.FindFrameType(2)->Label, "Half frame");
    EXPECT_EQ(db.FindAccessoryType(2)->Label, "Filter");
    EXPECT_EQ(db.FindProjector(3)->Ref, "ZC1");
    EXPECT_EQ(db.FindLens(12)->Label, "Long zoom");
    EXPECT_EQ(db.FindAccessory(50)->Model3DName, "frame-a");
    EXPECT_EQ(db.FindPbrMaterial(6)->Label, "LensOn");
    // Frames are looked up by accessory id: 50 is found both as an accessory and as a frame.
    EXPECT_EQ(db.FindAccessoryFrame(50)->StackMaxCeilingMount, 3);
    // Ids never loaded, 0 and negative ids find nothing.
    for (std::int32_t id : {0, -1, 4, 1000}) {
        EXPECT_EQ(db.FindProjector(id), nullptr) << id;
        EXPECT_EQ(db.FindBrand(id), nullptr) << id;
        EXPECT_EQ(db.FindAccessoryFrame(id), nullptr) << id;
    }
    EXPECT_EQ(db.FindAccessoryFrame(51), nullptr);  // an accessory that is no frame
}

TEST_F(ProjectorDatabaseFinders, RelationsByPair) {
    const ProjectorDatabase& db = *db_;
    const RelationRecord* r = db.FindRelation(1, 12);
    // Ends the test here if the pair is missing, before r is dereferenced.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->IdProjector, 1);
    EXPECT_EQ(r->IdLens, 12);
    EXPECT_EQ(db.FindRelation(12, 1), nullptr);  // swapped ids
    // A relation whose lens is missing is still found by pair.
    EXPECT_NE(db.FindRelation(1, 99), nullptr);
    EXPECT_EQ(db.FindRelation(3, 10), nullptr);
}

TEST_F(ProjectorDatabaseFinders, DefaultRelationIsTheFirstDefaultByLens) {
    const ProjectorDatabase& db = *db_;
    ASSERT_NE(db.DefaultRelation(1), nullptr);
    EXPECT_EQ(db.DefaultRelation(1)->IdLens, 10);
    // Projector 2 marks lenses 10 and 11 as default: the smaller lens id wins.
    EXPECT_EQ(db.DefaultRelation(2)->IdLens, 10);
    // Without a default the result is null, so callers have to check it before use.
    EXPECT_EQ(db.DefaultRelation(3), nullptr);
}

TEST_F(ProjectorDatabaseFinders, LensesOfProjectorFollowPriority) {
    const ProjectorDatabase& db = *db_;
    // Priorities 2, 0, 1, 2 for lenses 10, 11, 12, 13 (and a missing lens 99 at 1) give 11, 12, 10, 13.
    std::vector<std::int32_t> order;
    // Lenses 10 and 13 share priority 2, so the smaller id goes first. Lens 99 has a relation but
    // no lens record and is left out, which keeps null pointers out of the list.
    for (const LensRecord* lens : db.LensesOfProjector(1)) order.push_back(lens->IdLens);
    EXPECT_EQ(order, (std::vector<std::int32_t>{11, 12, 10, 13}));
    // A stored -3 counts as 0 and comes first.
    order.clear();
    for (const LensRecord* lens : db.LensesOfProjector(2)) order.push_back(lens->IdLens);
    EXPECT_EQ(order, (std::vector<std::int32_t>{10, 11}));
    EXPECT_TRUE(db.LensesOfProjector(3).empty());
    // An id that matches no projector gives an empty list, the same as a projector without lenses.
    EXPECT_TRUE(db.LensesOfProjector(0).empty());
}

TEST_F(ProjectorDatabaseFinders, AccessoriesConflictsAndMaterialSlots) {
    const ProjectorDatabase& db = *db_;
    const auto offered = db.ProjectorAccessories(1);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0]->IdAccessory, 50);
    EXPECT_EQ(offered[1]->IdAccessory, 51);
    EXPECT_TRUE(db.ProjectorAccessories(2).empty());
    ASSERT_EQ(db.RelationAccessories(1, 10).size(), 1u);
    // Accessory 51 is listed for projector 1 and also for its pair with lens 10; the two lists are
    // queried separately.
    EXPECT_EQ(db.RelationAccessories(1, 10)[0]->IdAccessory, 51);
    EXPECT_TRUE(db.RelationAccessories(1, 11).empty());
    ASSERT_EQ(db.ConflictsOf(1, 10).size(), 1u);
    EXPECT_EQ(db.ConflictType(1, 10, 51), kShadowConflict);
    // 0 means no conflict. Projector, lens and accessory must all match: changing only the
    // accessory, or only the lens as in the next line, gives 0.
    EXPECT_EQ(db.ConflictType(1, 10, 50), 0);
    EXPECT_EQ(db.ConflictType(1, 11, 51), 0);

    const auto slots = db.MaterialSlotsOfModel("lens-a");
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0]->SlotName, "Body");
    EXPECT_EQ(slots[1]->SlotName, "LensOn");
    // Material 6 is the one labelled LensOn in the lookup test above.
    EXPECT_EQ(slots[1]->IdPbrMaterialOn, 6);
    EXPECT_TRUE(db.MaterialSlotsOfModel("LENS-A").empty());  // case-sensitive
    EXPECT_TRUE(db.MaterialSlotsOfModel("").empty());
}

TEST(ProjectorDatabase, StartsEmptyAndDefaultPathNamesTheDevelopmentCatalogue) {
    ProjectorDatabase db("/nowhere/projectors.db");
    // The constructor does not load anything, so a path that does not exist is no error yet and
    // the finders simply return null.
    EXPECT_FALSE(db.Loaded());
    EXPECT_EQ(db.Status(), 0);
    EXPECT_EQ(db.Schema(), (SchemaVersion{1, 0}));
    EXPECT_EQ(db.FindProjector(1), nullptr);
    EXPECT_TRUE(db.Brands().empty());
    const std::filesystem::path path = DefaultDatabasePath();
    EXPECT_EQ(path.filename(), "projectors.db");
    EXPECT_EQ(path.parent_path().filename(), "db");
    EXPECT_EQ(path.parent_path().parent_path().filename(), "data");
    EXPECT_TRUE(path.is_absolute());
}

TEST(SchemaVersion, PacksMajorLowMinorHigh) {
    const SchemaVersion v{1, 10};
    // Minor 10 sits in the upper 32 bits and major 1 in the lower, giving 42949672961. Comparing
    // packed values as numbers would therefore rank the minor version first.
    EXPECT_EQ(v.Packed(), (std::uint64_t{10} << 32) | 1u);
    EXPECT_EQ(SchemaVersion::FromPacked(v.Packed()), v);
    // The user version is decimal: 1010 = 1 * 1000 + 10. The value 0 is read as version 1.0, not
    // 0.0.
    EXPECT_EQ(SchemaVersion::FromUserVersion(1010), v);
    EXPECT_EQ(SchemaVersion::FromUserVersion(0), (SchemaVersion{1, 0}));
}

}  // namespace
}  // namespace common_ketra
