/*
 * Compares the answers of the catalogue queries with values worked out from a small database. The
 * suite setup writes the file, adds rows for awkward cases and loads it once; the fixture's tests
 * then share that one loaded ProjectorDatabase. They follow a projector from the pick lists to its
 * default lens, throw ratio, description, accessories and lens models. The geometry cache is part
 * of the shared object, so its load count covers the whole suite and not one test. The last test
 * needs no database and checks plain value helpers.
 */
#include "db/catalogue_queries.h"

#include <gtest/gtest.h>

#include "catalogue_fixture.h"

namespace common_ketra {
namespace {

// The members are static because the suite hooks are static and run once, before the first test
// and after the last. A test that changed the database would change what the others see.
class CatalogueQueries : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new testing::ScratchFolder();
        const auto file = *folder_ / "projectors.db";
        testing::CreateSmallCatalogue(file);
        // Projector 5 has neither name nor relation. Projector 6 shares its label with projector 1
        // and has its commercial range stored in reverse (2.5 to 1.5). Projector 7 has a default
        // relation to lens 98, which is not in Lenses. The relation of projector 3 and lens 13 has
        // an empty range of 0 to 0.
        testing::RunSql(file, R"SQL(
            INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref) VALUES (5, 1, '', ''), (6, 2, 'AX-10', 'AX09'),
                (7, 1, 'Seven', 'S7');
            INSERT INTO Relations (IdProjector, IdLens, CommercialRatioMin, CommercialRatioMax, IsDefault,
                PriorityLensesRange) VALUES (7, 98, 1, 2, 1, 0), (7, 12, 2, 4, 0, 3), (7, 11, 0.8, 1.0, 0, 1),
                (3, 13, 0, 0, 0, 0), (6, 12, 2.5, 1.5, 1, 0);
            INSERT INTO Model3D (Model3DName, FileFormat, ModelFile) VALUES
                ('lens-a', 'json', '{"meshes": [{"vertices": [[0, 0, 0]]}]}'),
                ('lens-b', 'procedural', '{"format": "halyx.procedural3d", "kind": "lens", "lens": {}}');
        )SQL");
        // Loading comes after the last insert, when RunSql has already closed its own connection
        // to the file.
        db_ = new ProjectorDatabase(file);
        ASSERT_TRUE(db_->Load());
    }
    static void TearDownTestSuite() {
        // The database goes before the folder that holds its file.
        delete db_;
        delete folder_;
    }
    static testing::ScratchFolder* folder_;
    static ProjectorDatabase* db_;
};
testing::ScratchFolder* CatalogueQueries::folder_ = nullptr;
ProjectorDatabase* CatalogueQueries::db_ = nullptr;

TEST_F(CatalogueQueries, PickListsSortByLabel) {
    const std::vector<CatalogueEntry> all = db_->ListProjectors(0);
    const std::vector<CatalogueEntry> expected_all = {{6, "AX-10"}, {1, "AX-10"}, {5, "Projector"},
                                                      {7, "Seven"}, {2, "ZB-5"},  {3, "ZC1"}};
    // Equal labels keep the catalogue's Ref order (AX09 before AX10); an unnamed model reads "Projector".
    EXPECT_EQ(all, expected_all);
    // Brand ids 0 and -1 both mean no brand filter, whereas 42, an id that no brand has, gives an
    // empty list.
    EXPECT_EQ(db_->ListProjectors(-1), expected_all);
    EXPECT_EQ(db_->ListProjectors(2), (std::vector<CatalogueEntry>{{6, "AX-10"}, {1, "AX-10"}}));
    EXPECT_TRUE(db_->ListProjectors(42).empty());
    EXPECT_EQ(ListBrands(*db_), (std::vector<CatalogueEntry>{{2, "Aurora"}, {1, "Zephyr"}}));
    // Capitals sort before small letters, so "B" precedes "a", and the two equal "b" entries keep
    // their incoming order, 1 then 5.
    EXPECT_EQ(SortEntriesByLabel({{1, "b"}, {2, "B"}, {3, "ab"}, {4, "a"}, {5, "b"}}),
              (std::vector<CatalogueEntry>{{2, "B"}, {4, "a"}, {3, "ab"}, {1, "b"}, {5, "b"}}));
}

TEST_F(CatalogueQueries, DefaultLensAndRatio) {
    // The default flag wins over priority: lens 10 has priority value 2, and lens 11 with 0 would
    // come first.
    EXPECT_EQ(db_->DefaultLensOfProjector(1), 10);
    // The default relation names a missing lens: the first lens by priority.
    EXPECT_EQ(db_->DefaultLensOfProjector(7), 11);
    EXPECT_EQ(db_->DefaultLensOfProjector(5), 0);
    std::int32_t lens = -1;
    double ratio = -1;
    db_->DefaultLensAndRatio(1, lens, ratio);
    EXPECT_EQ(lens, 10);
    EXPECT_DOUBLE_EQ(ratio, 1.2);
    // The outputs still hold 10 and 1.2 from the call before, so the zeros show that they are
    // overwritten even when the projector has no relation.
    db_->DefaultLensAndRatio(5, lens, ratio);
    EXPECT_EQ(lens, 0);
    EXPECT_DOUBLE_EQ(ratio, 0);
}

TEST_F(CatalogueQueries, ResolveThrowRatioClampsIntoTheCommercialRange) {
    struct Case {
        std::int32_t projector, lens;
        double wanted;
        bool relation;
        std::int32_t lens_used;
        double ratio;
    };
    // With the range 1.2 to 2.0, a wish of 0 or 0.5 gives 1.2, 3 gives 2.0 and 1.5 stays. Lens 0
    // and the unrelated lens 55 fall back to the default lens 10. The 0 to 0 range is raised to
    // 0.01, and the reversed range is ordered first, so 9 gives 2.5. Without relations the lens id
    // comes back as given, with ratio 0. Projector 7 keeps lens 98 here, although
    // DefaultLensOfProjector answers 11 for it.
    for (const Case& c : {Case{1, 10, 0, true, 10, 1.2}, Case{1, 10, 3, true, 10, 2.0}, Case{1, 10, 0.5, true, 10, 1.2},
                          Case{1, 10, 1.5, true, 10, 1.5}, Case{1, 0, 0, true, 10, 1.2}, Case{1, 55, 0, true, 10, 1.2},
                          Case{3, 13, 0, true, 13, 0.01}, Case{3, 13, 2, true, 13, 0.01},
                          Case{6, 12, 9, true, 12, 2.5}, Case{5, 0, 1, false, 0, 0}, Case{5, 12, 1, false, 12, 0},
                          Case{7, 0, 0, true, 98, 1}}) {  // a default relation whose lens is missing
        const ModelPickResult r = db_->ResolveThrowRatio(c.projector, c.lens, c.wanted);
        EXPECT_TRUE(r.projector_found);
        EXPECT_EQ(r.relation_found, c.relation) << c.projector << "/" << c.lens;
        EXPECT_EQ(r.lens_id, c.lens_used) << c.projector << "/" << c.lens;
        EXPECT_DOUBLE_EQ(r.throw_ratio, c.ratio) << c.projector << "/" << c.lens << "/" << c.wanted;
        // The three resets are asked for in every case of the table, also where no relation was
        // found.
        EXPECT_TRUE(r.reset_stack_frame && r.reset_accessory && r.reset_quad_pixel);
    }
    // An unknown projector also hands the lens id back unchanged.
    const ModelPickResult none = db_->ResolveThrowRatio(99, 4, 1);
    EXPECT_FALSE(none.projector_found);
    EXPECT_EQ(none.lens_id, 4);
}

TEST_F(CatalogueQueries, DescribeProjector) {
    const ProjectorDescription off = db_->DescribeProjector(1, 0, false);
    EXPECT_TRUE(off.found);
    EXPECT_EQ(off.brand, "Aurora");
    EXPECT_EQ(off.series, "Nimbus");
    EXPECT_EQ(off.display_name, "AX-10");
    EXPECT_EQ(off.chip_technology, "DLP");
    EXPECT_EQ(off.lamp_type, "Laser");
    EXPECT_EQ(off.chassis_color, "Black");
    EXPECT_EQ(off.lens_mounting, "Interchangeable");
    EXPECT_TRUE(off.has_quad_pixel);
    EXPECT_FALSE(off.quad_pixel_on);
    // The quad resolution is twice the matrix on each axis (1920 to 3840, 1080 to 2160) and is
    // reported even while the mode is off; only the working resolution below depends on the
    // switch.
    EXPECT_EQ(off.quad_resolution_h, 3840);
    EXPECT_EQ(off.quad_resolution_v, 2160);
    EXPECT_EQ(off.resolution_h, 1920);
    EXPECT_EQ(off.resolution_v, 1080);
    // The row has 10000 ISO and 9500 ANSI lumens, and the ISO figure is the one published.
    // Projector 3 further down has only the ANSI value, 3000, which is then used.
    EXPECT_DOUBLE_EQ(off.published_lumens, 10000);
    EXPECT_EQ(off.stack_max, 2);
    // Lens id 0 leaves every lens and relation field at its start value.
    const ProjectorDescription blank;
    EXPECT_FALSE(off.lens_found);
    EXPECT_FALSE(off.relation_found);
    EXPECT_EQ(off.lens_display_name, blank.lens_display_name);
    // A start value of 0.01 keeps the throw ratio above zero, while -1 marks a loss or weight that
    // is not known.
    EXPECT_DOUBLE_EQ(off.throw_ratio_min, 0.01);
    EXPECT_DOUBLE_EQ(off.throw_ratio_max, 0.01);
    EXPECT_DOUBLE_EQ(off.light_loss_wide, -1);
    EXPECT_DOUBLE_EQ(off.lens_weight, -1);

    const ProjectorDescription on = db_->DescribeProjector(1, 10, true);
    EXPECT_TRUE(on.quad_pixel_on);
    EXPECT_EQ(on.resolution_h, 3840);
    EXPECT_EQ(on.resolution_v, 2160);
    EXPECT_TRUE(on.lens_found);
    EXPECT_EQ(on.lens_display_name, "Standard zoom");
    EXPECT_EQ(on.lens_type, "Zoom");
    EXPECT_DOUBLE_EQ(on.min_f_value, 1.8);
    EXPECT_TRUE(on.relation_found);
    EXPECT_DOUBLE_EQ(on.commercial_min, 1.2);
    EXPECT_DOUBLE_EQ(on.throw_ratio_max, 2.0);
    EXPECT_DOUBLE_EQ(on.light_loss_tele, 7);

    // Unordered commercial ends are ordered; a lens without relation is still described.
    const ProjectorDescription swapped = db_->DescribeProjector(6, 12, false);
    EXPECT_DOUBLE_EQ(swapped.commercial_min, 1.5);
    EXPECT_DOUBLE_EQ(swapped.commercial_max, 2.5);
    const ProjectorDescription unrelated = db_->DescribeProjector(6, 13, false);
    EXPECT_TRUE(unrelated.lens_found);
    EXPECT_EQ(unrelated.lens_display_name, "Fixed short");
    EXPECT_FALSE(unrelated.relation_found);
    // A (0, 0) range gives the 0.01 floor.
    EXPECT_DOUBLE_EQ(db_->DescribeProjector(3, 13, false).throw_ratio_max, 0.01);

    const ProjectorDescription zb = db_->DescribeProjector(2, 0, true);
    EXPECT_DOUBLE_EQ(zb.published_lumens, 0);  // NULL lumen columns
    EXPECT_EQ(zb.resolution_h, 0);             // no horizontal matrix
    EXPECT_EQ(zb.resolution_v, 800);
    // Quad pixel was asked for, but this projector's row has no such drive, so the request is
    // ignored and the height above stays 800 and is not doubled.
    EXPECT_FALSE(zb.quad_pixel_on);
    EXPECT_EQ(zb.series, "");
    EXPECT_DOUBLE_EQ(db_->DescribeProjector(3, 0, false).published_lumens, 3000);
    EXPECT_EQ(db_->DescribeProjector(3, 0, false).display_name, "ZC1");
    // Lens 10 exists, yet it is not reported as found: without the projector only the two ids are
    // passed back.
    const ProjectorDescription missing = db_->DescribeProjector(44, 10, false);
    EXPECT_FALSE(missing.found);
    EXPECT_EQ(missing.projector_id, 44);
    EXPECT_EQ(missing.lens_id, 10);
    EXPECT_FALSE(missing.lens_found);
}

TEST_F(CatalogueQueries, AccessoriesAndFrames) {
    // Lens 0 leaves out the offers of a projector and lens pair, and with them the conflicts,
    // which are stored per pair.
    EXPECT_EQ(db_->AccessoriesWithConflicts(1, 0),
              (std::vector<AccessoryOffer>{{50, kOfferedForProjector, 0}, {51, kOfferedForProjector, 0}}));
    // With the lens: the pair's conflict on the projector's accessories, then the pair's own (listed twice).
    EXPECT_EQ(db_->AccessoriesWithConflicts(1, 10),
              (std::vector<AccessoryOffer>{{50, kOfferedForProjector, 0},
                                           {51, kOfferedForProjector, kShadowConflict},
                                           {51, kOfferedForRelation, 0}}));
    EXPECT_TRUE(db_->AccessoriesWithConflicts(0, 10).empty());
    EXPECT_TRUE(db_->AccessoriesWithConflicts(2, 10).empty());

    const ProjectorFrame frame = db_->FindProjectorFrame(1, 50);
    // ASSERT and not EXPECT, because the lines below dereference both pointers.
    ASSERT_NE(frame.accessory, nullptr);
    ASSERT_NE(frame.frame, nullptr);
    EXPECT_EQ(frame.accessory->Label, "Frame A");
    EXPECT_EQ(frame.frame->StackMaxTableMount, 2);
    // A frame needs a link to the projector and a row in AccessoryFrame: accessory 51 is linked
    // but has no such row, and 50 is not linked to projector 2. Both pointers are then null
    // together.
    for (const auto& [projector, accessory] : std::vector<std::pair<int, int>>{{1, 51}, {2, 50}, {0, 50}, {1, 0}}) {
        const ProjectorFrame none = db_->FindProjectorFrame(projector, accessory);
        EXPECT_EQ(none.accessory, nullptr);
        EXPECT_EQ(none.frame, nullptr);
    }
}

TEST_F(CatalogueQueries, LensModelsForThePrefetch) {
    // Priority order 11 (lens-b), 12 (lens-a), 10 (lens-a), 13 (no model); names once each.
    EXPECT_EQ(LensModelNamesOfProjector(*db_, 1, 0), (std::vector<std::string>{"lens-b", "lens-a"}));
    // The last argument names a lens to leave out, here 11, the only one that uses lens-b.
    EXPECT_EQ(LensModelNamesOfProjector(*db_, 1, 11), (std::vector<std::string>{"lens-a"}));
    EXPECT_TRUE(LensModelNamesOfProjector(*db_, 0, 0).empty());
    EXPECT_EQ(db_->LoadProjectorModels(1, 0), 2);
    EXPECT_EQ(db_->LoadProjectorModels(7, 11), 1);  // lens-a of lens 12
    // The second call counted lens-a in its result, but the first had already loaded it, so the
    // cache stays at two loads. Geometry loaded through db_ in another test of this suite could
    // change this number.
    EXPECT_EQ(db_->GeometryCache().Loads(), 2);
}

// A negative value such as -1 is unknown whatever the flag says, while 0 is unknown only when the
// flag is set. SpecValue returns its second argument in place of an unknown value.
TEST(CatalogueValues, UnknownSpecsAndExtents) {
    EXPECT_FALSE(IsUnknownSpec(0, false));
    EXPECT_TRUE(IsUnknownSpec(0, true));
    EXPECT_TRUE(IsUnknownSpec(-1, false));
    EXPECT_FALSE(IsUnknownSpec(3, true));
    EXPECT_DOUBLE_EQ(SpecValue(-1, 5, false), 5);
    EXPECT_DOUBLE_EQ(SpecValue(0, 5, true), 5);
    EXPECT_DOUBLE_EQ(SpecValue(0, 5, false), 0);
    EXPECT_DOUBLE_EQ(SpecValue(2, 5, true), 2);

    const ModelExtents empty = ComputeModelExtents({});
    EXPECT_FALSE(empty.valid);
    EXPECT_EQ(empty.min, Vector3D());
    EXPECT_EQ(empty.max, Vector3D());
    // Each axis is taken on its own, so a corner need not be one of the points: the minimum has x
    // and z from the second point and y from the first, and the maximum takes one axis from each
    // of the three.
    const ModelExtents e = ComputeModelExtents({{1, -2, 3}, {-4, 5, 0.5}, {0, 0, 9}});
    EXPECT_TRUE(e.valid);
    EXPECT_EQ(e.min, Vector3D(-4, -2, 0.5));
    EXPECT_EQ(e.max, Vector3D(1, 5, 9));
}

}  // namespace
}  // namespace common_ketra
