/*
 * Checks how a projector record is filled from the catalogue, and how an object's own choices are
 * reset and paired with a lens after a model pick. The tests build a container with a model and a
 * lens choice, pass it to the fill together with the fixture's catalogue, and compare the record
 * with values known for that model. The fill tests leave their input alone and look at the record,
 * while the pick tests write into an object and read its container back. The threaded test uses a
 * catalogue of its own, so model loading starts there from nothing.
 */
#include "projector/record/catalogue_fill.h"

#include <gtest/gtest.h>

#include <thread>

#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "projector_test_catalogue.h"

namespace cinema {
namespace {

class CatalogueFillTest : public testing::ProjectorCatalogueTest {
protected:
    // Starts from a default record, so fields the fill leaves alone show their defaults to the
    // caller. A failed fill is reported here but still returns the record, and the caller's
    // comparisons then run on it.
    static ResolvedProjector Fill(const BaseContainer& bc) {
        ResolvedProjector r;
        EXPECT_TRUE(FillResolvedProjectorFromDatabase(&bc, r, catalogue_->get()));
        return r;
    }
};

TEST_F(CatalogueFillTest, NothingToFillLeavesTheRecordAsItWas) {
    ResolvedProjector r;
    r.lumens = 123.0;  // a record that is not at its defaults stays as it is
    const ResolvedProjector before = r;
    // The three containers separate the reasons for a refusal: model 0, model 99, and a model that
    // does fill elsewhere and is refused here for its null catalogue.
    const BaseContainer none = CatalogueProjector(0, 10);
    const BaseContainer unknown = CatalogueProjector(99, 10);
    const BaseContainer known = CatalogueProjector(1, 10);
    EXPECT_FALSE(FillResolvedProjectorFromDatabase(&none, r, catalogue_->get()));
    EXPECT_FALSE(FillResolvedProjectorFromDatabase(&unknown, r, catalogue_->get()));
    EXPECT_FALSE(FillResolvedProjectorFromDatabase(&known, r, nullptr));
    // The casts are needed because a bare nullptr would fit both the container and the object
    // overload.
    EXPECT_FALSE(
        FillResolvedProjectorFromDatabase(static_cast<const BaseContainer*>(nullptr), r, catalogue_->get()));
    EXPECT_FALSE(
        FillResolvedProjectorFromDatabase(static_cast<const BaseObject*>(nullptr), r, catalogue_->get()));
    // The same record went through the five refused calls, so a single field written before any of
    // the refusals would show up here.
    EXPECT_EQ(r, before);
}

TEST_F(CatalogueFillTest, ModelAndRelationFields) {
    const ResolvedProjector r = Fill(CatalogueProjector(1, 10));
    EXPECT_TRUE(r.from_database);
    EXPECT_TRUE(r.relation_found);
    EXPECT_EQ(r.id_projector, 1);
    EXPECT_EQ(r.id_lens, 10);
    EXPECT_EQ(r.matrix_h, 1920);
    EXPECT_EQ(r.matrix_v, 1200);
    // Rounding to the nearest even number would give 16 here, so this value pins the rounding rule
    // as well as the field.
    EXPECT_EQ(r.image_ratio_h, 17);  // 16.5 rounds away from zero
    EXPECT_EQ(r.image_ratio_v, 0);   // -2.6 is negative
    EXPECT_TRUE(r.quad_pixel_drive);
    EXPECT_EQ(r.lumens, 4000.0);
    EXPECT_EQ(r.stack_max, 3);
    EXPECT_EQ(r.stack_height, 0.25);
    EXPECT_EQ(r.weight, 20.5);
    EXPECT_EQ(r.power, 800.0);
    EXPECT_EQ(r.tr_min, 1.2);
    EXPECT_EQ(r.tr_max, 2.0);
    EXPECT_EQ(r.formula_lw_sw, "1.2+0.01/SW");
    EXPECT_EQ(r.formula_lt_sw, "2.0+0.01/SW");
    EXPECT_EQ(r.formula_lw_l, "1.2");
    EXPECT_EQ(r.formula_lt_l, "2.0");
    EXPECT_EQ(r.lens_centre_x, 0.1);
    EXPECT_EQ(r.lens_centre_y, -0.05);
    EXPECT_EQ(r.luminosity_loss_w, 3.0);
    EXPECT_EQ(r.luminosity_loss_t, 7.0);
    EXPECT_EQ(r.image_circle_points.size(), 4u);
    // The aspect is the vertical pixel count over the horizontal one, here 0.625, and not the
    // usual width over height.
    EXPECT_EQ(r.aspect, 1200.0 / 1920.0);
    EXPECT_EQ(r.chassis_colour, Vector(1, 1, 1));  // no colour parameter: white
}

TEST_F(CatalogueFillTest, MatrixBelowTwoIsOnePixelAndGivesAspectOne) {
    const ResolvedProjector r = Fill(CatalogueProjector(2, 10));
    EXPECT_EQ(r.matrix_h, 1);
    EXPECT_EQ(r.matrix_v, 1);
    EXPECT_TRUE(r.relation_found);
    EXPECT_EQ(r.aspect, 1.0);
    EXPECT_EQ(r.lumens, 0.0);
}

TEST_F(CatalogueFillTest, BodyColourIsLiftedToHalfBrightness) {
    struct Case {
        Vector colour;
        Vector lifted;
    };
    // Black has no proportions to keep and becomes mid grey. In the second case the largest part,
    // 0.2, is scaled by 2.5 to reach 0.5, and 0.1 follows to 0.25, which keeps the hue. In the
    // third the parts are first held within 0 to 1, and as the largest is then 1.0 no lift
    // follows.
    for (const Case& c : {Case{{0, 0, 0}, {0.5, 0.5, 0.5}}, Case{{0.2, 0.1, 0}, {0.5, 0.25, 0}},
                          Case{{0.9, 2.0, -1.0}, {0.9, 1.0, 0.0}}}) {
        BaseContainer bc = CatalogueProjector(1, 10);
        bc.SetVector(kProjectorCasingColour, c.colour);
        const Vector got = Fill(bc).chassis_colour;
        EXPECT_NEAR(got.x, c.lifted.x, 1e-12);
        EXPECT_NEAR(got.y, c.lifted.y, 1e-12);
        EXPECT_NEAR(got.z, c.lifted.z, 1e-12);
    }
}

// A lens choice only counts as paired if the catalogue relates it to that very model. Lens 10 is
// accepted for model 1 but not for model 3, and lens 13 is replaced by 10 on model 1 yet kept on
// model 5, which has no default relation to fall back on.
TEST_F(CatalogueFillTest, LensChoiceFollowsTheCataloguePairing) {
    struct Case {
        Int32 model;
        Int32 choice;
        Int32 lens;
        bool relation;
        double tr_min;
    };
    for (const Case& c : {Case{1, 0, 10, true, 1.2},    // no choice: the default relation's lens
                          Case{1, 13, 10, true, 1.2},   // unrelated lens: the default relation
                          Case{1, 12, 12, true, 0.01},  // a related lens
                          Case{5, 0, 0, false, 0.8},    // no default relation: nothing paired
                          Case{5, 13, 13, false, 0.8},  // the unrelated choice stays
                          Case{3, 10, 10, false, 0.8}}) {
        const ResolvedProjector r = Fill(CatalogueProjector(c.model, c.choice));
        // The model and choice are added to the message because the rows share these lines and a
        // failure would not tell which row it came from.
        EXPECT_EQ(r.id_lens, c.lens) << c.model << "/" << c.choice;
        EXPECT_EQ(r.relation_found, c.relation) << c.model << "/" << c.choice;
        EXPECT_EQ(r.tr_min, c.tr_min) << c.model << "/" << c.choice;
        // Without a relation the lens-dependent fields stay unfilled: no formula, no image circle,
        // a minimum throw ratio of 0.8 and an aspect of 9/16, whatever the model's own matrix is.
        if (!c.relation) {
            EXPECT_TRUE(r.formula_lw_sw.empty());
            EXPECT_TRUE(r.image_circle_points.empty());
            EXPECT_EQ(r.aspect, 0.5625);
        }
    }
}

TEST_F(CatalogueFillTest, MaterialsAndSlots) {
    const ResolvedProjector mesh = Fill(CatalogueProjector(1, 10));
    EXPECT_EQ(mesh.body_pbr_material, 1);
    // The lens model's named slots carry its materials, so the whole lens has none.
    EXPECT_EQ(mesh.lens_pbr_material, 0);
    // Stops the test on a wrong count, since the next checks index both slots.
    ASSERT_EQ(mesh.lens_material_slots.size(), 2u);
    EXPECT_EQ(mesh.lens_material_slots[0],
              (ModelMaterialSlot{0, "LensOff", 0, 0, {0}}));  // no "LensBody" material in this catalogue
    EXPECT_EQ(mesh.lens_material_slots[1], (ModelMaterialSlot{1, "LensOn", 5, 6, {1}}));
    EXPECT_TRUE(mesh.body_material_slots.empty());  // the body model names no slot

    EXPECT_EQ(Fill(CatalogueProjector(1, 12)).lens_pbr_material, 2);  // its own labelled material
    EXPECT_EQ(Fill(CatalogueProjector(3, 10)).body_pbr_material, 0);  // an unlabelled material counts as none
    EXPECT_EQ(Fill(CatalogueProjector(5, 0)).lens_pbr_material, 0);   // no lens
}

TEST_F(CatalogueFillTest, MeshModelsArePlacedInHostUnits) {
    const ResolvedProjector r = Fill(CatalogueProjector(1, 10));
    ASSERT_TRUE(r.body_mesh_valid);
    EXPECT_EQ(r.body_mesh.points.size(), 5u);
    EXPECT_EQ(r.body_mesh.polygons[0], (HostPolygon{0, 3, 2, 1}));
    // A triangle is held as a four-point polygon whose last index is repeated, so 0, 4, 1, 1 has
    // three corners.
    EXPECT_EQ(r.body_mesh.polygons[1], (HostPolygon{0, 4, 1, 1}));
    EXPECT_EQ(r.body_mesh.points[0], Vector(0, 0, 40));
    EXPECT_NEAR(r.body_size.x, 50.0, 1e-9);
    EXPECT_NEAR(r.body_size.y, 20.0, 1e-9);
    EXPECT_NEAR(r.body_size.z, 40.0, 1e-9);
    ASSERT_TRUE(r.body_centre_valid);
    // Half of the depth of 40: the body reaches from z 0 to z 40, and its first point lies on the
    // far end.
    EXPECT_NEAR(r.body_centre.z, 20.0, 1e-9);
    ASSERT_TRUE(r.lens_mesh_valid);
    EXPECT_EQ(r.lens_mesh.uvs.size(), 4u);
    EXPECT_TRUE(r.lens_size_valid);
    EXPECT_NEAR(r.lens_diameter, 10.0, 1e-9);
    EXPECT_NEAR(r.lens_protrusion, 10.0, 1e-9);
    EXPECT_FALSE(r.fallback_lens);
    EXPECT_FALSE(r.body_is_procedural);
    // The accessories come with their meshes.
    ASSERT_FALSE(r.caps.empty());
    EXPECT_EQ(r.caps[0].label, "Lens cap");
    EXPECT_EQ(r.caps[0].mesh.points.size(), 3u);
    EXPECT_TRUE(r.caps[0].mesh.uvs.empty());
}

TEST_F(CatalogueFillTest, ProceduralModelsGiveTheCasing) {
    // The lens choice is 0, so lens 11 comes from the model's default pairing.
    const ResolvedProjector r = Fill(CatalogueProjector(4, 0));
    EXPECT_EQ(r.id_lens, 11);
    EXPECT_TRUE(r.body_is_procedural);
    EXPECT_TRUE(r.lens_is_procedural);
    EXPECT_TRUE(r.casing_builds_lens);
    EXPECT_FALSE(r.fallback_lens);
    // A procedural body brings no mesh. Its measurements go into the casing spec instead, which is
    // why the checks below read that.
    EXPECT_FALSE(r.body_mesh_valid);
    EXPECT_NEAR(r.casing_spec.body_width, 50.0, 1e-9);
    EXPECT_NEAR(r.casing_spec.body_depth, 60.0, 1e-9);
    EXPECT_NEAR(r.casing_spec.lens_offset_x, 10.0, 1e-9);
    EXPECT_NEAR(r.casing_spec.lens_diameter, 10.0, 1e-9);
    EXPECT_NEAR(r.casing_spec.lens_l1, 8.0, 1e-9);
    EXPECT_NEAR(r.casing_lens_offset.x, 10.0, 1e-9);
    EXPECT_NEAR(r.casing_l1_eff, 8.0, 1e-9);
    // A straight lens projects along the host's -Z.
    EXPECT_NEAR(r.casing_proj_dir.z, -1.0, 1e-12);
    // The record's own projection direction has to agree with the one worked out for the casing.
    EXPECT_TRUE(r.proj_dir_valid);
    EXPECT_NEAR(r.proj_dir.z, -1.0, 1e-12);
}

TEST_F(CatalogueFillTest, ObjectOverloadReadsTheObjectsContainer) {
    BaseObject object(kProjectorObjectId);
    object.SetData(CatalogueProjector(1, 0));
    ResolvedProjector r;
    ASSERT_TRUE(FillResolvedProjectorFromDatabase(&object, r, catalogue_->get()));
    // Filling from the bare container must give an equal record, so the two overloads cannot drift
    // apart.
    EXPECT_EQ(r, Fill(CatalogueProjector(1, 0)));
}

TEST(CatalogueFillThreads, ConcurrentFillsOfOwnRecordsMatchSerialOnes) {
    // A fresh catalogue, so that the threads also race for the first loads of the models.
    testing::ProjectorTestCatalogue catalogue;
    ASSERT_TRUE(catalogue.loaded());
    const std::vector<std::pair<Int32, Int32>> ids = {{1, 10}, {1, 12}, {4, 0}, {2, 10}, {5, 13}, {1, 0}};
    // Sized before the threads start, so the storage never moves while they write. Thread t owns
    // the six places from t * 6 on; thread 2 with pair 3 writes place 15.
    std::vector<ResolvedProjector> results(ids.size() * 4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes it while the threads
        // run. The rest is captured by reference and outlives them, as they are joined before the
        // results are read.
        threads.emplace_back([&, t] {
            for (std::size_t i = 0; i < ids.size(); ++i) {
                BaseContainer bc;
                bc.SetInt32(kProjectorModel, ids[i].first);
                bc.SetInt32(kProjectorLens, ids[i].second);
                bc.SetInt32(kFrameChoice, 1050);
                // The return value is not checked in the thread; a refused fill leaves a default
                // record, which the comparison with the serial one catches.
                FillResolvedProjectorFromDatabase(&bc, results[t * ids.size() + i], catalogue.get());
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        BaseContainer bc;
        bc.SetInt32(kProjectorModel, ids[i].first);
        bc.SetInt32(kProjectorLens, ids[i].second);
        bc.SetInt32(kFrameChoice, 1050);
        // Filled after the join on the same catalogue, when the models are already loaded, so it
        // is the reference for records made during the race.
        ResolvedProjector serial;
        ASSERT_TRUE(FillResolvedProjectorFromDatabase(&bc, serial, catalogue.get()));
        for (std::size_t t = 0; t < 4; ++t) EXPECT_EQ(results[t * ids.size() + i], serial) << i << " " << t;
    }
}

class ModelPickResetsTest : public CatalogueFillTest {};

TEST_F(ModelPickResetsTest, APickResetsTheChoicesAndWritesThePairedLens) {
    struct Case {
        Int32 frame_choice;
        Int32 frame_after;
    };
    // A catalogue frame is cleared; no frame and the custom frame stay.
    for (const Case& c : {Case{1050, 0}, Case{1, 1}, Case{0, 0}}) {
        BaseObject object(kProjectorObjectId);
        BaseContainer bc = CatalogueProjector(1, 0);
        bc.SetInt32(kFrameChoice, c.frame_choice);
        bc.SetInt32(kHandAccessory, 1054);
        bc.SetBool(kProjectorQuadPixel, true);
        bc.SetFloat(kProjectorThrowRatio, 3.0);
        object.SetData(bc);
        // The last argument asks for the resets. The return value tells that a relation was found
        // and its lens and ratio applied.
        EXPECT_TRUE(ApplyModelPickResets(&object, catalogue_->get(), true));
        const BaseContainer& after = *object.GetDataInstance();
        EXPECT_EQ(after.GetInt32(kFrameChoice), c.frame_after);
        EXPECT_EQ(after.GetInt32(kHandAccessory), 0);
        EXPECT_FALSE(after.GetBool(kProjectorQuadPixel));
        EXPECT_EQ(after.GetInt32(kProjectorLens), 10);
        EXPECT_EQ(after.GetFloat(kProjectorThrowRatio), 1.2);  // the commercial minimum
    }
}

TEST_F(ModelPickResetsTest, WithoutARelationOnlyTheResetsHappen) {
    for (const bool custom : {false, true}) {
        BaseObject object(kProjectorObjectId);
        // Two ways to have no relation: model 3 is not related to lens 10, and model 1 is, but its
        // object is marked as a custom projector.
        BaseContainer bc = CatalogueProjector(custom ? 1 : 3, 10);
        if (custom) bc.SetInt32(kProjectorKind, kCustomProjector);
        bc.SetInt32(kFrameChoice, 1051);
        bc.SetInt32(kHandAccessory, 1054);
        bc.SetFloat(kProjectorThrowRatio, 3.0);
        object.SetData(bc);
        // False although the resets below did happen, so a caller cannot take it to mean that the
        // object is unchanged.
        EXPECT_FALSE(ApplyModelPickResets(&object, catalogue_->get(), true));
        const BaseContainer& after = *object.GetDataInstance();
        EXPECT_EQ(after.GetInt32(kFrameChoice), 0);
        EXPECT_EQ(after.GetInt32(kHandAccessory), 0);
        EXPECT_EQ(after.GetInt32(kProjectorLens), 10);
        EXPECT_EQ(after.GetFloat(kProjectorThrowRatio), 3.0);
    }
}

TEST_F(ModelPickResetsTest, WithoutResetsOnlyTheLensAndRatio) {
    BaseObject object(kProjectorObjectId);
    BaseContainer bc = CatalogueProjector(1, 12);
    bc.SetInt32(kFrameChoice, 1050);
    bc.SetInt32(kHandAccessory, 1054);
    object.SetData(bc);
    EXPECT_TRUE(ApplyModelPickResets(&object, catalogue_->get(), false));
    const BaseContainer& after = *object.GetDataInstance();
    EXPECT_EQ(after.GetInt32(kFrameChoice), 1050);
    EXPECT_EQ(after.GetInt32(kHandAccessory), 1054);
    EXPECT_EQ(after.GetInt32(kProjectorLens), 12);
    // The ratio belongs to the lens that was kept: lens 12 starts at 0.01, where the default lens
    // 10 would have given 1.2.
    EXPECT_EQ(after.GetFloat(kProjectorThrowRatio), 0.01);
    // Without a catalogue nothing is paired.
    EXPECT_FALSE(ApplyModelPickResets(&object, nullptr, false));
    EXPECT_FALSE(ApplyModelPickResets(nullptr, catalogue_->get(), true));
}

TEST_F(ModelPickResetsTest, UnchangedValuesAreNotWrittenAgain) {
    BaseObject object(kProjectorObjectId);
    object.SetData(CatalogueProjector(1, 0));
    ASSERT_TRUE(ApplyModelPickResets(&object, catalogue_->get(), true));
    // Read after the first call, which has already written lens 10 and ratio 1.2. The second call
    // finds the same values and must still return true without raising the count.
    const UInt32 dirty = object.GetDirty(DirtyFlags::Data);
    ASSERT_TRUE(ApplyModelPickResets(&object, catalogue_->get(), true));
    EXPECT_EQ(object.GetDirty(DirtyFlags::Data), dirty);
}

}  // namespace
}  // namespace cinema
