/*
 * Checks how a ResolvedProjector is filled from a scene object's container and a projector
 * catalogue. The light fill, FillFromObject, and the fuller FillResolvedProjectorFromDatabase both
 * start from the defaults and overwrite what the catalogue knows, so most tests compare the result
 * with the defaults or with the other fill. Tests on the small test catalogue each pin one rule:
 * the throw ratio window, the lumens fallback, the choice of relation, the accessories and the
 * aspect. The last test runs both fills over the whole sample catalogue and compares the fields
 * that both write.
 */
#include "projector/record/resolved_projector.h"

#include <gtest/gtest.h>

#include "database_access.h"
#include "projector/record/catalogue_fill.h"
#include "projector/record/projector_params.h"
#include "projector_test_catalogue.h"

namespace cinema {
namespace {

class ResolvedProjectorTest : public testing::ProjectorCatalogueTest {
protected:
    // Passes the fixture's catalogue explicitly, so the result does not depend on which catalogue
    // is currently shared. Init comes before the fill, and the record leaves by value, so what it
    // owns must survive being returned.
    static ResolvedProjector LightFill(const BaseContainer& bc) {
        ResolvedProjector r;
        r.Init();
        r.FillFromObject(&bc, catalogue_->get());
        return r;
    }
};

// These values matter beyond this test: a fill that finds nothing is recognised elsewhere by
// comparing the record with a newly constructed one.
TEST_F(ResolvedProjectorTest, DefaultsOfTheRecord) {
    const ResolvedProjector r;
    EXPECT_FALSE(r.from_database);
    EXPECT_EQ(r.matrix_h, 1920);
    EXPECT_EQ(r.matrix_v, 1080);
    EXPECT_EQ(r.lumens, 5000.0);
    EXPECT_EQ(r.body_size, Vector(80, 40, 110));
    // The offsets are half the body size: -20 is half of the height 40 and 55 is half of the depth
    // 110.
    EXPECT_EQ(r.body_bottom_point, Vector(0, -20, 55));
    EXPECT_EQ(r.proj_dir, Vector(0, 0, 1));
    EXPECT_EQ(r.chassis_colour, Vector(1, 1, 1));
    EXPECT_EQ(r.tr_min, 0.8);
    EXPECT_EQ(r.tr_max, 1.5);
    // The same ratio as the default matrix, 1080 / 1920.
    EXPECT_EQ(r.aspect, 0.5625);
    EXPECT_EQ(r.frame_stack_max_table, -1);
    EXPECT_EQ(r.frame_stack_max_ceiling, -1);
    EXPECT_EQ(r.stack_height, -1.0);
    EXPECT_TRUE(r.fallback_lens);
    // The casing defaults: written as exactly 110, and 1.1 m x 100 for the fallback lens casing.
    EXPECT_EQ(r.casing_spec, (CasingParams{80, 40, 110, 0, 0, 0, 10, 5, 20, 15, 0}));
    EXPECT_EQ(r.casing_spec.body_depth, 110.0);
    // In double arithmetic 1.1 * 100 gives 110.00000000000001, not 110. The exact comparison keeps
    // the two casings apart, so folding them into one constant, or reordering the multiplication,
    // would fail here.
    EXPECT_EQ(r.fallback_lens_casing.body_depth, 110.00000000000001);
    EXPECT_NE(r.fallback_lens_casing.body_depth, 110.0);
    EXPECT_EQ(r.fallback_lens_casing.lens_l2, 20.0);
}

TEST_F(ResolvedProjectorTest, InitAndReleaseInAnyOrder) {
    ResolvedProjector r;
    r.Release();  // straight after construction
    r.Init();
    r.Release();
    r.Release();  // twice
    r.Init();
    // Repeated releases must leave nothing behind that makes the record differ from a new one.
    EXPECT_EQ(r, ResolvedProjector{});

    const BaseContainer bc = CatalogueProjector(1, 10);
    ASSERT_TRUE(FillResolvedProjectorFromDatabase(&bc, r, catalogue_->get()));
    EXPECT_FALSE(r.body_mesh.Empty());
    // Taken while the buffers are still filled. If a copy shared them with the original, the
    // release below would empty the copy too and the checks on it would fail.
    ResolvedProjector copy = r;  // a deep copy outlives the original's release
    r.Release();
    EXPECT_TRUE(r.body_mesh.Empty());
    EXPECT_TRUE(r.formula_lw_sw.empty());
    EXPECT_TRUE(r.image_circle_points.empty());
    EXPECT_TRUE(r.clashing.empty());
    EXPECT_FALSE(copy.body_mesh.Empty());
    EXPECT_EQ(copy.image_circle_points.size(), 4u);
    // Release empties the mesh and the lists; the comparison with a new record is made only after
    // Init has run again.
    r.Init();
    EXPECT_EQ(r, ResolvedProjector{});
}

TEST_F(ResolvedProjectorTest, CustomAndUnknownProjectorsKeepTheDefaults) {
    BaseContainer custom = CatalogueProjector(1, 10);
    custom.SetInt32(kProjectorKind, kCustomProjector);
    // A frame choice is set as well, so equality with the defaults shows that a custom projector's
    // accessories are not looked up in the catalogue either.
    custom.SetInt32(kFrameChoice, 1050);
    EXPECT_EQ(LightFill(custom), ResolvedProjector{});
    EXPECT_EQ(LightFill(CatalogueProjector(0, 10)), ResolvedProjector{});
    EXPECT_EQ(LightFill(CatalogueProjector(99, 10)), ResolvedProjector{});
    ResolvedProjector r;
    // Either argument may be null: the call returns with the record untouched. No Init precedes
    // it, so a newly constructed record is a valid target.
    r.FillFromObject(nullptr, catalogue_->get());
    r.FillFromObject(&custom, nullptr);
    EXPECT_EQ(r, ResolvedProjector{});
}

TEST_F(ResolvedProjectorTest, ThrowRatioWindowIsOrderedAndFloored) {
    struct Case {
        Int32 lens;
        double tr_min;
        double tr_max;
    };
    // (2.0, 1.2) swapped; (-0.5, 1.5) floored; (0.005, 0.004) and (0, 0) both to 0.01.
    for (const Case& c :
         {Case{10, 1.2, 2.0}, Case{11, 0.01, 1.5}, Case{12, 0.01, 0.01}, Case{14, 0.01, 0.01}}) {
        // The pair is put in order and each end is raised to at least 0.01. Lens 11 with (-0.5,
        // 1.5) becomes (0.01, 1.5), while lens 12 with (0.005, 0.004) has both ends below the
        // floor and collapses to a single point.
        const ResolvedProjector r = LightFill(CatalogueProjector(1, c.lens));
        EXPECT_EQ(r.tr_min, c.tr_min) << c.lens;
        EXPECT_EQ(r.tr_max, c.tr_max) << c.lens;
    }
}

TEST_F(ResolvedProjectorTest, LightFillCopiesTheModelAndRelation) {
    const ResolvedProjector r = LightFill(CatalogueProjector(1, 10));
    EXPECT_TRUE(r.from_database);
    EXPECT_EQ(r.lumens, 4000.0);  // ISO 0, ANSI 4000
    EXPECT_EQ(r.stack_max, 3);
    EXPECT_EQ(r.stack_height, 0.25);
    EXPECT_EQ(r.weight, 20.5);
    EXPECT_EQ(r.power, 800.0);
    EXPECT_EQ(r.luminosity_loss_w, 3.0);
    EXPECT_EQ(r.luminosity_loss_t, 7.0);
    // Stops the test on a wrong size, since indexing an empty list below would be undefined.
    ASSERT_EQ(r.image_circle_points.size(), 4u);
    EXPECT_EQ(r.image_circle_points[0], (common_ketra::Point2D{-0.5, 0.4}));
    // The aspect is 0.625, from the catalogue's matrix, although matrix_h and matrix_v of the same
    // record keep 1920 and 1080, which would give 0.5625. After a light fill, read the aspect
    // field and do not derive it from the matrix fields.
    EXPECT_EQ(r.aspect, 1200.0 / 1920.0);
    // What only the catalogue fill writes stays at its default.
    EXPECT_FALSE(r.relation_found);
    EXPECT_EQ(r.id_projector, 0);
    EXPECT_EQ(r.id_lens, 0);
    EXPECT_EQ(r.matrix_h, 1920);
    EXPECT_EQ(r.matrix_v, 1080);
    EXPECT_TRUE(r.formula_lw_sw.empty());
    EXPECT_EQ(r.lens_centre_x, 0.0);
    EXPECT_FALSE(r.body_mesh_valid);
    // Accessories without meshes: the automatic caps with their geometry flag only.
    ASSERT_EQ(r.caps.size(), 2u);
    // The flag says that the accessory has geometry, not that a mesh was loaded, so code using a
    // light record must test the mesh itself.
    EXPECT_TRUE(r.caps[0].has_geometry);
    EXPECT_TRUE(r.caps[0].mesh.Empty());
}

TEST_F(ResolvedProjectorTest, LumensFallBackFromIsoToAnsiToZero) {
    // An ANSI value of -1 must end as 0, not reach the record as a negative brightness.
    EXPECT_EQ(LightFill(CatalogueProjector(2, 0)).lumens, 0.0);     // ISO 0, ANSI -1
    EXPECT_EQ(LightFill(CatalogueProjector(1, 0)).lumens, 4000.0);  // ISO 0, ANSI 4000
    EXPECT_EQ(LightFill(CatalogueProjector(3, 0)).lumens, 6000.0);
}

TEST_F(ResolvedProjectorTest, LensWithoutRelationTakesTheDefaultRelation) {
    // Lens 13 has no relation with projector 1: its default relation (lens 10) decides, accessories included.
    const ResolvedProjector r = LightFill(CatalogueProjector(1, 13));
    // The window is lens 10's, already put in order: its stored pair is (2.0, 1.2).
    EXPECT_EQ(r.tr_min, 1.2);
    EXPECT_EQ(r.tr_max, 2.0);
    EXPECT_EQ(r.image_circle_points.size(), 4u);
    EXPECT_EQ(r.caps.size(), 2u);  // the cap colliding with lens 10 is left out
    // Lens 0 takes the default relation too.
    EXPECT_EQ(LightFill(CatalogueProjector(1, 0)).tr_min, 1.2);
}

TEST_F(ResolvedProjectorTest, WithoutADefaultRelationTheAccessoriesUseTheObjectsLens) {
    // Projector 5 has no default relation; its hood collides with lens 13 only.
    BaseContainer bc = CatalogueProjector(5, 13);
    // The choice is the accessory's id plus 1000: 1054 selects the accessory that appears as id 54
    // in the clash list below.
    bc.SetInt32(kHandAccessory, 1054);
    const ResolvedProjector r = LightFill(bc);
    // The flag stands for the model being found; a missing relation does not clear it.
    EXPECT_TRUE(r.from_database);
    EXPECT_EQ(r.tr_min, 0.8);  // the window keeps its default
    EXPECT_EQ(r.tr_max, 1.5);
    EXPECT_EQ(r.aspect, 0.5625);
    ASSERT_TRUE(r.has_hand_accessory);
    EXPECT_EQ(r.hand_accessory.conflict, 2);
    ASSERT_EQ(r.clashing.size(), 1u);
    EXPECT_EQ(r.clashing[0], (ClashEntry{54, false, "Hood"}));
}

TEST_F(ResolvedProjectorTest, AspectNeedsBothMatrixSides) {
    // Projector 3 has no relation; projector 2 has a relation but a 0 x 1 matrix.
    EXPECT_EQ(LightFill(CatalogueProjector(3, 0)).aspect, 0.5625);
    // With a side of 0 there is no usable quotient, so the default 0.5625 stays.
    EXPECT_EQ(LightFill(CatalogueProjector(2, 10)).aspect, 0.5625);
}

TEST_F(ResolvedProjectorTest, FillFromObjectUsesTheSharedCatalogue) {
    // Makes the fixture's file the shared catalogue while the scope lives; the overload without a
    // catalogue argument reads from there.
    const testing::CatalogueCacheScope scope(catalogue_->file());
    ResolvedProjector r;
    const BaseContainer bc = CatalogueProjector(1, 10);
    r.FillFromObject(&bc);
    EXPECT_EQ(r, LightFill(bc));
    EXPECT_TRUE(r.from_database);
    ResolvedProjector none;
    // The shared catalogue is still available here, so the null container alone prevents the fill.
    none.FillFromObject(nullptr);
    EXPECT_EQ(none, ResolvedProjector{});
}

TEST_F(ResolvedProjectorTest, WithoutACatalogueNothingIsFilled) {
    const testing::CatalogueCacheScope scope(catalogue_->file().parent_path() / "missing.db");
    ResolvedProjector r;
    const BaseContainer bc = CatalogueProjector(1, 10);
    r.FillFromObject(&bc);
    EXPECT_EQ(r, ResolvedProjector{});
}

// The light fill and the catalogue fill agree on what both write, for every model and lens of the sample
// catalogue; the catalogue fill places the sample's procedural models.
TEST(SampleCatalogueRecords, BothFillsAgreeOnEveryModelAndLens) {
    common_ketra::ProjectorDatabase db(common_ketra::DefaultDatabasePath());
    ASSERT_TRUE(db.Load()) << common_ketra::DefaultDatabasePath();
    int records = 0, frames = 0, clashes = 0;
    for (const common_ketra::ProjectorRecord& projector : db.Projectors()) {
        // Lens 0 comes first, so the default relation is compared for each projector as well as
        // its listed lenses.
        std::vector<Int32> lenses = {0};
        for (const common_ketra::LensRecord* lens : db.LensesOfProjector(projector.IdProjector)) {
            lenses.push_back(lens->IdLens);
        }
        for (const Int32 lens : lenses) {
            SCOPED_TRACE(std::to_string(projector.IdProjector) + "/" + std::to_string(lens));
            BaseContainer bc;
            bc.SetInt32(kProjectorKind, kCatalogueProjector);
            bc.SetInt32(kProjectorModel, projector.IdProjector);
            bc.SetInt32(kProjectorLens, lens);
            // Varies the frame with the running count: record 0 gets 1000, record 1 gets 1000 +
            // 501 + 1 = 1502, and record 7 gets 1000 again. Outside those multiples of seven the
            // choices stay within 1501 to 1512, so different models meet different frames.
            bc.SetInt32(kFrameChoice, 1000 + (records % 7 == 0 ? 0 : 501 + records % 12));
            ResolvedProjector light;
            light.FillFromObject(&bc, &db);
            ResolvedProjector full;
            ASSERT_TRUE(FillResolvedProjectorFromDatabase(&bc, full, &db));
            ++records;
            frames += full.frame_valid;
            clashes += !full.clashing.empty();
            EXPECT_TRUE(light.from_database);
            EXPECT_TRUE(full.relation_found);
            EXPECT_EQ(light.lumens, full.lumens);
            EXPECT_GT(full.lumens, 0.0);
            EXPECT_EQ(light.tr_min, full.tr_min);
            EXPECT_EQ(light.tr_max, full.tr_max);
            EXPECT_GE(full.tr_min, 0.01);
            EXPECT_LE(full.tr_min, full.tr_max);
            EXPECT_EQ(light.luminosity_loss_w, full.luminosity_loss_w);
            EXPECT_EQ(light.luminosity_loss_t, full.luminosity_loss_t);
            EXPECT_EQ(light.stack_max, full.stack_max);
            EXPECT_EQ(light.stack_height, full.stack_height);
            EXPECT_EQ(light.weight, full.weight);
            EXPECT_EQ(light.power, full.power);
            EXPECT_EQ(light.image_circle_points, full.image_circle_points);
            EXPECT_EQ(light.aspect, full.aspect);
            // Compared exactly, so both fills must divide the same way, in double, with no
            // rounding through float.
            EXPECT_EQ(full.aspect, double(projector.MatrixV) / projector.MatrixH);
            EXPECT_EQ(light.frame_valid, full.frame_valid);
            EXPECT_EQ(light.frame_id, full.frame_id);
            EXPECT_EQ(light.frame_size, full.frame_size);
            EXPECT_EQ(light.clashing, full.clashing);
            EXPECT_EQ(light.caps.size(), full.caps.size());
            // With lens 0 the object names no lens, so there is no requested id to compare with.
            if (lens > 0) {
                EXPECT_EQ(full.id_lens, lens);
            }
            // The sample's models are procedural presets (a casing, no meshes and no fallback lens) but for
            // the Studio's mesh body, whose vents and status light are its two material slots.
            const bool mesh_body = !db.ModelGeometry(projector.Model3DName)->procedural;
            EXPECT_EQ(full.body_is_procedural, !mesh_body);
            EXPECT_EQ(full.body_mesh_valid, mesh_body);
            EXPECT_EQ(full.body_material_slots.size(), mesh_body ? 2u : 0u);
            if (!mesh_body) {
                EXPECT_EQ(full.casing_spec.body_width, full.body_size.x);
            }
            EXPECT_GT(full.casing_spec.lens_diameter, 0.0);
            EXPECT_TRUE(full.casing_builds_lens);
            EXPECT_FALSE(full.fallback_lens);
            EXPECT_TRUE(full.proj_dir_valid);
        }
    }
    // Lower bounds on the work done. Without them the test could pass on a catalogue that offers
    // few records, no valid frame or no clash.
    EXPECT_GT(records, 100);
    EXPECT_GT(frames, 5);
    EXPECT_GT(clashes, 0);
}

}  // namespace
}  // namespace cinema
