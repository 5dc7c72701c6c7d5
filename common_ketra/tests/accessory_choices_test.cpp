/*
 * Checks how the accessories linked to a projector are listed for menus and resolved into a fitted
 * selection, against a small catalogue built from the rows below. The tests go from the menus and
 * the raw rows to the full selection with model geometry, then to frame values that match nothing
 * and to single reloads. They share one catalogue, which they only read, so their order does not
 * matter. The last test needs no catalogue: it feeds a sequence of lens changes to a watch that
 * keeps its state between calls.
 */
#include "math/accessory_choices.h"

#include <gtest/gtest.h>

#include "engine_catalogue.h"

namespace common_ketra {
namespace {

// Projector 1 is linked to twelve ids, of which 999 has no accessory row. Accessories 60 to 62
// have a frame row; 61 names frame type 9, which does not exist, and 62 has no label. 63 and 64
// are caps spelled in different case, while 70 is of the near miss 'caps'. 67 and 69 point at the
// absent type 99. Conflicts exist for lens 10 alone: type 2 is reported as a collision, type 1 as
// a shadow. The order of the links matters, because tests index the collected rows.
const char* const kAccessoryRows = R"SQL(
INSERT INTO Brands VALUES (1, 'B');
INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref) VALUES (1, 1, 'P1', 'P1');
INSERT INTO Lenses (IdLens, Ref, Label) VALUES (10, 'L10', 'Zoom'), (11, 'L11', 'Wide');
INSERT INTO AccessoryType VALUES (1, 'Rigging'), (2, 'CAP'), (3, 'Filter'), (4, 'cap'), (5, 'caps');
INSERT INTO FrameType VALUES (1, 'Stack frame');
INSERT INTO PbrMaterial (IdPbrMaterial, Label) VALUES (3, 'Steel');
INSERT INTO Accessories (IdAccessory, Label, Ref, IdAccessoryType, IdBrand, Model3DName, IdPbrMaterial, Weight)
VALUES (60, 'Frame A', 'FA', 1, 1, 'frame-a', 3, 12.5),
       (61, 'Frame Z', NULL, 1, 1, NULL, NULL, NULL),
       (62, '', NULL, 1, 1, NULL, NULL, NULL),
       (63, 'Lens cap', 'LC', 2, 1, NULL, NULL, NULL),
       (64, 'Dust cap', 'DC', 4, 1, NULL, NULL, NULL),
       (65, 'ND filter', 'NDF', 3, 1, 'filter-m', 3, NULL),
       (66, '', '', 3, 1, NULL, NULL, NULL),
       (67, 'Hood', 'H', 99, 1, NULL, NULL, NULL),
       (68, 'Proc', NULL, 3, 1, 'proc-m', NULL, NULL),
       (69, 'adapter', NULL, 99, 1, NULL, NULL, NULL),
       (70, 'Caps', NULL, 5, 1, NULL, NULL, NULL);
INSERT INTO AccessoryFrame VALUES (60, 1, 2, 3, 0.45), (61, 9, NULL, NULL, NULL), (62, 1, NULL, NULL, NULL);
INSERT INTO ProjectorAccessories VALUES (1, 60), (1, 61), (1, 62), (1, 63), (1, 64), (1, 65), (1, 66), (1, 67),
    (1, 68), (1, 999), (1, 69), (1, 70);
INSERT INTO RelationAccessoryConflict VALUES (1, 10, 64, 2), (1, 10, 65, 1), (1, 10, 67, 2), (1, 10, 60, 2);
INSERT INTO Model3D (Model3DName, FileFormat, ModelFile) VALUES
    ('frame-a', 'json', '{"meshes": [{"vertices": [[0, 0, 0], [0.5, 0.2, 0.3], [0.5, 0, 0]], "faces": [[0, 1, 2]]}]}'),
    ('filter-m', 'json', '{"meshes": [{"vertices": [[0, 0, 0]]}]}'),
    ('proc-m', 'procedural', '{"format": "halyx.procedural3d", "kind": "lens", "lens": {}}');
)SQL";

// Builds the catalogue once for the whole suite instead of once per test. The static pointer owns
// it from SetUpTestSuite to TearDownTestSuite.
class AccessoryChoices : public ::testing::Test {
protected:
    static void SetUpTestSuite() { catalogue_ = new testing::EngineCatalogue(kAccessoryRows); }
    static void TearDownTestSuite() {
        delete catalogue_;
        catalogue_ = nullptr;
    }
    // A fatal failure here keeps the test body from running on a catalogue that did not load.
    void SetUp() override { ASSERT_TRUE(catalogue_->loaded()); }
    const ProjectorDatabase& db() const { return catalogue_->db(); }

    static testing::EngineCatalogue* catalogue_;
};
testing::EngineCatalogue* AccessoryChoices::catalogue_ = nullptr;

std::vector<std::string> Names(const std::vector<AccessoryChoice>& choices) {
    std::vector<std::string> names;
    for (const AccessoryChoice& c : choices) names.push_back(c.name);
    return names;
}

// A frame's menu value is 1000 plus its accessory id, so 62 is offered as 1062. The unlabelled
// frame 62 falls back to "Frame" and sorts first, because '(' comes before 'A' in byte order.
TEST_F(AccessoryChoices, FrameMenu) {
    const std::vector<AccessoryChoice> frames = ListAccessoryChoices(db(), 1, 10, true);
    EXPECT_EQ(Names(frames),
              (std::vector<std::string>{"Frame (Stack frame)",
                                        "Frame A (Stack frame) -- collides with the lens", "Frame Z"}));
    EXPECT_EQ(frames[0].value, 1062);
    EXPECT_EQ(frames[0].label, "Frame");
    EXPECT_EQ(frames[1].value, 1060);
    EXPECT_EQ(frames[1].kind_label, "Stack frame");
    EXPECT_TRUE(frames[1].collides);
    EXPECT_EQ(frames[1].conflict_type, 2);
    EXPECT_TRUE(frames[1].is_frame);
    EXPECT_EQ(frames[2].kind_label, "");  // the frame type row is missing
    // Lens 0 stands for no lens: no conflict row matches it, and the collision suffix disappears
    // from frame A.
    EXPECT_EQ(Names(ListAccessoryChoices(db(), 1, 0, true)),
              (std::vector<std::string>{"Frame (Stack frame)", "Frame A (Stack frame)", "Frame Z"}));
}

// The type label is put before the name when there is one, so 67 with its absent type is plain
// "Hood", while 66 with neither label nor ref becomes "Filter - Accessory".
TEST_F(AccessoryChoices, AccessoryMenu) {
    const std::vector<AccessoryChoice> menu = ListAccessoryChoices(db(), 1, 10, false);
    // No frames and no automatic ("cap" in any case) accessories; byte order puts upper case first.
    EXPECT_EQ(Names(menu), (std::vector<std::string>{
                               "Filter - Accessory", "Filter - ND filter -- shadowed by the lens",
                               "Filter - Proc", "Hood -- collides with the lens", "adapter", "caps - Caps"}));
    EXPECT_EQ(menu[1].value, 1065);
    EXPECT_FALSE(menu[1].collides);
    EXPECT_EQ(menu[1].conflict_type, 1);
    EXPECT_FALSE(menu[1].is_frame);
    EXPECT_EQ(menu[0].label, "Accessory");
    // Neither projector 0 nor projector 2, which has no row, gives a menu; the result is empty,
    // not an error.
    EXPECT_TRUE(ListAccessoryChoices(db(), 0, 10, false).empty());
    EXPECT_TRUE(ListAccessoryChoices(db(), 2, 10, false).empty());
}

// Twelve links less the one to 999 leave eleven rows, frames and caps included, in link order.
// That makes rows[7] accessory 67, whose empty type label comes from the absent type 99.
TEST_F(AccessoryChoices, RowsSkipMissingAccessories) {
    const std::vector<AccessoryRow> rows = CollectAccessoryRows(db(), 1, 11);
    ASSERT_EQ(rows.size(), 11u);  // the link to 999 has no accessory record
    EXPECT_EQ(rows[0].id_accessory, 60);
    EXPECT_TRUE(rows[0].is_frame);
    EXPECT_EQ(rows[0].frame_type_label, "Stack frame");
    EXPECT_EQ(rows[0].type_label, "Rigging");
    EXPECT_EQ(rows[0].conflict_type, 0);  // lens 11 has no conflicts
    EXPECT_EQ(rows[7].type_label, "");
    EXPECT_TRUE(CollectAccessoryRows(db(), 0, 10).empty());
    // The comparison ignores case but takes the whole label, so "Cap" matches and "caps" does not.
    EXPECT_TRUE(IsAutomaticTypeLabel("Cap"));
    EXPECT_FALSE(IsAutomaticTypeLabel("caps"));
    EXPECT_FALSE(IsAutomaticTypeLabel(""));
    EXPECT_TRUE(IsAutomaticAccessoryType(db(), *db().FindAccessory(63)));
    EXPECT_FALSE(IsAutomaticAccessoryType(db(), *db().FindAccessory(67)));
}

TEST_F(AccessoryChoices, SelectionWithGeometry) {
    // The hand-picked list mixes good ids with ones that must drop out: the second 65, the cap 63
    // (fitted automatically), the frame 60, the non-positive ids and the unknown 999. What remains
    // keeps the order of the request: 65, 67, 66, 68.
    const AccessorySelection s =
        ResolveFittedAccessories(db(), 1, 10, 1060, {65, 65, 67, 63, 60, 0, -1, 999, 66, 68});
    EXPECT_EQ(s.frame_choice, 1060);
    EXPECT_FALSE(s.legacy_custom_frame);
    ASSERT_TRUE(s.frame.has_frame);
    EXPECT_EQ(s.frame.id_accessory, 60);
    EXPECT_EQ(s.frame.name, "Frame A");
    EXPECT_EQ(s.frame.conflict_type, 2);
    EXPECT_EQ(s.frame.id_frame_type, 1);
    EXPECT_EQ(s.frame.stack_max_table, 2);
    EXPECT_EQ(s.frame.stack_max_ceiling, 3);
    EXPECT_DOUBLE_EQ(s.frame.stack_height, 0.45);
    EXPECT_DOUBLE_EQ(s.frame.weight, 12.5);
    EXPECT_EQ(s.frame.id_pbr_material, 3);
    EXPECT_EQ(s.frame.model_name, "frame-a");
    // The bounds are the extent of the model's vertices, from (0, 0, 0) to (0.5, 0.2, 0.3).
    EXPECT_TRUE(s.frame.has_bounds);
    EXPECT_DOUBLE_EQ(s.frame.size_x, 0.5);
    EXPECT_DOUBLE_EQ(s.frame.size_y, 0.2);
    EXPECT_DOUBLE_EQ(s.frame.size_z, 0.3);
    EXPECT_TRUE(s.frame.has_faces);

    ASSERT_EQ(s.automatic.size(), 1u);  // the dust cap collides with lens 10 and is left off
    EXPECT_EQ(s.automatic[0].id_accessory, 63);
    EXPECT_FALSE(s.automatic[0].has_geometry);

    std::vector<int32_t> hand;
    for (const FittedAccessory& a : s.hand) hand.push_back(a.id_accessory);
    EXPECT_EQ(hand, (std::vector<int32_t>{65, 67, 66, 68}));
    // The model of 65 has one vertex and no faces, and that is enough to count as geometry.
    EXPECT_EQ(s.hand[0].model_name, "filter-m");
    EXPECT_TRUE(s.hand[0].has_geometry);
    EXPECT_EQ(s.hand[0].id_pbr_material, 3);
    EXPECT_EQ(s.hand[1].conflict_type, 2);  // stays fitted although it collides
    EXPECT_EQ(s.hand[2].name, "");
    EXPECT_FALSE(s.hand[3].has_geometry);  // procedural model

    // Collisions list the frame first, then the hand-picked accessories. 65 is missing because its
    // conflict is of type 1, and the dust cap because it was never fitted.
    ASSERT_EQ(s.collisions.size(), 2u);
    EXPECT_EQ(s.collisions[0].id_accessory, 60);
    EXPECT_TRUE(s.collisions[0].is_frame);
    EXPECT_EQ(s.collisions[1].id_accessory, 67);
    EXPECT_FALSE(s.collisions[1].is_frame);
    EXPECT_EQ(s.collisions[1].name, "Hood");
}

// Value 1 is no catalogue id but the older custom frame: it sets its own flag and leaves has_frame
// false.
TEST_F(AccessoryChoices, FrameValuesThatFitNoCatalogueFrame) {
    const AccessorySelection legacy = ResolveFittedAccessories(db(), 1, 0, 1, {});
    EXPECT_TRUE(legacy.legacy_custom_frame);
    EXPECT_FALSE(legacy.frame.has_frame);
    ASSERT_EQ(legacy.automatic.size(), 2u);  // without a lens the dust cap fits too
    // None of these leads to a frame: 1000 gives id 0, 1063 gives the lens cap, which has no frame
    // row, and 1999 gives the unknown 999. Unset stack limits and weight read -1, which keeps them
    // apart from a real 0.
    for (const int32_t value : {0, 1000, 999, 1063, 1999}) {
        const AccessorySelection s = ResolveFittedAccessories(db(), 1, 10, value, {});
        EXPECT_FALSE(s.frame.has_frame) << value;
        EXPECT_EQ(s.frame.stack_max_table, -1);
        EXPECT_EQ(s.frame.weight, -1.0);
    }
    // Frame 61 stays valid with its catalogue data incomplete: the frame type id is passed on
    // although no such type exists, and without a model there are no bounds.
    const AccessorySelection bare = ResolveFittedAccessories(db(), 1, 10, 1061, {});
    ASSERT_TRUE(bare.frame.has_frame);
    EXPECT_EQ(bare.frame.id_frame_type, 9);
    EXPECT_FALSE(bare.frame.has_bounds);
    EXPECT_TRUE(bare.collisions.empty());
    // Without a projector nothing is fitted, even though the frame value and accessory 65 would be
    // valid for projector 1.
    const AccessorySelection none = ResolveFittedAccessories(db(), 0, 10, 1060, {65});
    EXPECT_FALSE(none.frame.has_frame);
    EXPECT_TRUE(none.automatic.empty() && none.hand.empty() && none.collisions.empty());
}

TEST_F(AccessoryChoices, FrameOfChoiceAndReloading) {
    // This call takes the plain accessory id, 60, not the menu value 1060.
    const FittedFrame f = ResolveFrameOfChoice(db(), 1, 11, 60);
    EXPECT_TRUE(f.has_frame);
    EXPECT_EQ(f.conflict_type, 0);
    EXPECT_TRUE(f.has_bounds);
    EXPECT_FALSE(ResolveFrameOfChoice(db(), 1, 11, 0).has_frame);
    EXPECT_FALSE(ResolveFrameOfChoice(db(), 1, 11, 65).has_frame);

    // Reloading a frame whose id has no frame row resets the whole record, so stale fields such as
    // the name do not outlive it.
    FittedFrame missing;
    missing.has_frame = true;
    missing.id_accessory = 65;  // an accessory without frame row
    missing.name = "x";
    LoadFrameAccessoryGeometry(db(), missing);
    EXPECT_FALSE(missing.has_frame);
    EXPECT_EQ(missing.id_accessory, 0);
    EXPECT_EQ(missing.name, "");

    // A hand-fitted accessory behaves differently from a frame: when its id is unknown, the record
    // is left as it was.
    FittedAccessory unknown;
    unknown.id_accessory = 4242;
    unknown.model_name = "kept";
    LoadHandAccessoryGeometry(db(), unknown);
    EXPECT_EQ(unknown.model_name, "kept");
}

// The calls build on each other through w, so their order is part of the test.
TEST(WatchLensForClashingAccessories, ReportsLensChangesOfTheSameProjector) {
    AccessoryLensWatch w;
    EXPECT_FALSE(WatchLensForClashingAccessories(w, 1, 10, true));  // first sight
    EXPECT_FALSE(WatchLensForClashingAccessories(w, 1, 10, true));  // unchanged
    EXPECT_TRUE(WatchLensForClashingAccessories(w, 1, 11, true));
    // Even when the answer is false the watch takes in the new lens; otherwise a change made with
    // nothing fitted would be reported later.
    EXPECT_FALSE(WatchLensForClashingAccessories(w, 1, 12, false));  // nothing fitted
    EXPECT_EQ(w.lens_id, 12);
    EXPECT_FALSE(WatchLensForClashingAccessories(w, 2, 13, true));  // another projector
    EXPECT_TRUE(WatchLensForClashingAccessories(w, 2, 0, true));
    EXPECT_TRUE(WatchLensForClashingAccessories(w, 2, 14, true));  // from lens 0, which counts
}

}  // namespace
}  // namespace common_ketra
