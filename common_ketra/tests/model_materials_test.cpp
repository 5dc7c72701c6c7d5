/*
 * Checks which catalogue materials a projector, an accessory or a lens shows on the faces of its
 * 3D model. A small SQLite catalogue is written to a scratch folder and loaded into a
 * ProjectorDatabase; describing a record then yields its material, its slots and a status for
 * each, and those facts plus the geometry yield the face list of each used slot. Projectors and
 * accessories take their slots from catalogue rows, while lenses take theirs from slot names in
 * the model document and materials labelled LensBody, LensOn and LensOff. The expected numbers
 * depend on the ids and face counts set up in the shared catalogue class and model list.
 */
#include "db/model_materials.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "catalogue_fixture.h"

namespace common_ketra {
namespace {

// A mesh document of `faces` triangles over three points whose face materials are given by `slot_of`, with the
// named slots given.
std::string LensModel(int faces, const std::vector<std::pair<int, std::string>>& names, int (*slot_of)(int)) {
    nlohmann::json doc;
    // With no names the "materials" key is absent from the document, which is how the "body" and
    // "unnamed" models are made.
    for (const auto& [index, name] : names) doc["materials"].push_back({{"index", index}, {"name", name}});
    nlohmann::json mesh;
    mesh["vertices"] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < faces; ++i) {
        mesh["faces"].push_back({0, 1, 2});
        // A null slot_of leaves "face_materials" out altogether. That differs from giving every
        // face slot 0: the first case has no index per face, the second has indices that may lack
        // a name.
        if (slot_of) mesh["face_materials"].push_back(slot_of(i));
    }
    doc["meshes"].push_back(mesh);
    return doc.dump();
}

// Makes an SQL text literal by doubling each single quote, so a model document containing one
// would not end the literal early.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

// A catalogue with the given PBR materials ("id, 'label'" rows), a projector 1 with lenses 10 to 15 whose
// models are the documents given, an accessory, and the SQL given last (material zones, say).
class MaterialCatalogue {
public:
    // Fills the database file first and loads it afterwards, so that the loaded catalogue holds
    // all rows, including those of more_sql.
    MaterialCatalogue(const std::string& materials,
                      const std::vector<std::pair<std::string, std::string>>& models,
                      const std::string& more_sql = "") {
        testing::CreateCurrentLayout(file_);
        std::string sql = "INSERT INTO Brands VALUES (1, 'B');";
        // An INSERT with no rows after VALUES is a syntax error in SQL, so an empty material list
        // skips the statement.
        if (!materials.empty()) sql += "INSERT INTO PbrMaterial (IdPbrMaterial, Label) VALUES " + materials + ";";
        // The projectors cover one material case each: P1 refers to 7, P2 has 0 for none, P3
        // refers to 8, which tests insert with an empty label, and P4 refers to 99, which no test
        // inserts.
        sql += "INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref, Model3DName, IdPbrMaterial) VALUES "
               "(1, 1, 'P1', 'P1', 'body', 7), (2, 1, 'P2', 'P2', '', 0), (3, 1, 'P3', 'P3', 'absent', 8),"
               "(4, 1, 'P4', 'P4', 'procedural', 99);";
        // Lenses 10 to 17 pair a model case with a material case. Lens 13 has no model name and
        // lens 16 names a model without a row, so that the two can be told apart.
        sql += "INSERT INTO Lenses (IdLens, Label, Model3DName, IdPbrMaterial) VALUES (10, 'L10', 'on-40', 7),"
               "(11, 'L11', 'on-other', 7), (12, 'L12', 'off', 0), (13, 'L13', '', 8), (14, 'L14', 'procedural', 99),"
               "(15, 'L15', 'no-face-materials', 0), (16, 'L16', 'absent', 7), (17, 'L17', 'unnamed', 7);";
        // Projector 1 has lens 11 as its default and is also related to lens 99, which has no row
        // in Lenses. Projector 2 is related to lens 12 but has no default.
        sql += "INSERT INTO Relations (IdProjector, IdLens, IsDefault) VALUES (1, 10, 0), (1, 11, 1), (1, 99, 0),"
               "(2, 12, 0);";
        sql += "INSERT INTO Accessories (IdAccessory, Label, Model3DName, IdPbrMaterial) VALUES (50, 'A', 'body', 8);";
        for (const auto& [name, doc] : models) {
            sql += "INSERT INTO Model3D (Model3DName, FileFormat, ModelFile) VALUES (" + Quote(name) + ", 'json', " +
                   Quote(doc) + ");";
        }
        testing::RunSql(file_, sql + more_sql);
        db_ = std::make_unique<ProjectorDatabase>(file_);
        // A fatal ASSERT cannot be used here, because it returns from the function and a
        // constructor cannot return a value.
        EXPECT_TRUE(db_->Load());
    }
    const ProjectorDatabase& db() const { return *db_; }
    // Dereferences the lookup directly, so the id must be one of the lenses inserted above, 10 to
    // 17.
    const LensRecord& lens(std::int32_t id) const { return *db_->FindLens(id); }

private:
    // The declaration order matters: file_ is built from folder_, and db_, declared last, is
    // destroyed first, while the folder object still exists.
    testing::ScratchFolder folder_;
    std::filesystem::path file_ = folder_ / "projectors.db";
    std::unique_ptr<ProjectorDatabase> db_;
};

// Faces 0 to 39 of "on-40" lie in slot 0 and faces 40 to 99 in slot 1, which has no name.
// "on-other" names slot 0 LensOn but puts all ten faces in slot 1. "body" must stay the first
// entry, since the zone test replaces it by position.
const std::vector<std::pair<std::string, std::string>> kModels = {
    {"body", LensModel(12, {}, nullptr)},
    {"on-40", LensModel(100, {{0, "LensOn"}}, [](int i) { return i < 40 ? 0 : 1; })},
    {"on-other", LensModel(10, {{0, "LensOn"}, {1, "Rim"}}, [](int) { return 1; })},
    {"off", LensModel(4, {{2, "LensOff"}}, [](int) { return 2; })},
    {"procedural", R"({"format": "halyx.procedural3d", "kind": "lens", "lens": {}})"},
    {"no-face-materials", LensModel(5, {{0, "LensOn"}}, nullptr)},
    {"unnamed", LensModel(6, {}, [](int) { return 0; })},
};

TEST(ModelMaterials, ProjectorAndAccessoryMaterialStatus) {
    const MaterialCatalogue c("(3, 'LensBody'), (5, 'LensOff'), (6, 'LensOn'), (7, 'Anthracite'), (8, '')", kModels);
    const ModelMaterialFacts p1 = DescribeModelMaterials(c.db(), *c.db().FindProjector(1));
    EXPECT_EQ(p1.material_status, kMaterialFound);
    EXPECT_EQ(p1.material_id, 7);
    EXPECT_EQ(p1.model_name, "body");
    EXPECT_TRUE(p1.has_mesh);
    EXPECT_FALSE(p1.procedural);
    EXPECT_EQ(p1.face_count, 12);
    EXPECT_EQ(p1.slots_status, kSlotsNotAnalysed);
    // No zones exist for "body" in this catalogue, so all twelve faces are left to the projector's
    // own material.
    EXPECT_EQ(p1.unassigned_faces, 12);
    EXPECT_EQ(DescribeModelMaterials(c.db(), *c.db().FindProjector(2)).material_status, kMaterialNotSet);
    const ModelMaterialFacts p3 = DescribeModelMaterials(c.db(), *c.db().FindProjector(3));
    EXPECT_EQ(p3.material_status, kMaterialUnlabelled);
    // The row with id 8 exists, but without a label it does not count as a usable material, so the
    // id is given as 0.
    EXPECT_EQ(p3.material_id, 0);
    EXPECT_FALSE(p3.has_mesh);
    const ModelMaterialFacts p4 = DescribeModelMaterials(c.db(), *c.db().FindProjector(4));
    EXPECT_EQ(p4.material_status, kMaterialMissing);
    EXPECT_TRUE(p4.procedural);
    EXPECT_FALSE(p4.has_mesh);
    EXPECT_EQ(DescribeModelMaterials(c.db(), *c.db().FindAccessory(50)).material_status, kMaterialUnlabelled);
}

// A body mesh whose faces name slots 0 (the casing), 1 and 2, with catalogue zones for slots 1, 2 and 5: the
// zones cover their faces and the body keeps its own material for the rest; the projector and the accessory
// that wear the model describe the same zones, and the slots of the faces follow from them.
TEST(ModelMaterials, BodyZonesFromTheCatalogueRows) {
    std::vector<std::pair<std::string, std::string>> models = kModels;
    // Faces 0 to 3 get slot 1, faces 4 and 5 slot 2, and faces 6 to 11 slot 0. The zones thus
    // cover 4 + 2 faces and leave 12 - 6 = 6 unassigned. The change is made to a copy, so other
    // tests keep the plain body.
    models[0].second = LensModel(12, {}, [](int i) { return i < 4 ? 1 : i < 6 ? 2 : 0; });
    const MaterialCatalogue c(
        "(6, 'Indicator On'), (7, 'Anthracite'), (8, '')", models,
        "INSERT INTO Model3DMaterial (Model3DName, SlotIndex, SlotName, IdPbrMaterial, "
        "IdPbrMaterialOn) VALUES ('body', 2, 'Badge', 8, 6), ('body', 1, 'Vents', 7, 0), "
        "('body', 5, 'Unused', 7, 0);");
    for (const ModelMaterialFacts& f : {DescribeModelMaterials(c.db(), *c.db().FindProjector(1)),
                                        DescribeModelMaterials(c.db(), *c.db().FindAccessory(50))}) {
        EXPECT_EQ(f.slots_status, kSlotsUsed);
        EXPECT_EQ(f.unassigned_faces, 6);
        ASSERT_EQ(f.slots.size(), 3u);
        EXPECT_EQ(f.slots[0].slot_name, "Vents");  // in slot order
        EXPECT_EQ(f.slots[0].face_count, 4);
        EXPECT_EQ(f.slots[0].resolved_id, 7);
        EXPECT_EQ(f.slots[0].status, kSlotShowsRest);
        EXPECT_EQ(f.slots[1].slot_name, "Badge");
        EXPECT_EQ(f.slots[1].id_on, 6);
        EXPECT_EQ(f.slots[1].face_count, 2);
        EXPECT_EQ(f.slots[1].status, kSlotNoMaterial);  // its rest material has no label
        EXPECT_EQ(f.slots[2].status, kSlotWithoutFaces);
        EXPECT_FALSE(f.slots[2].used);
    }
    const ModelMaterialFacts body = DescribeModelMaterials(c.db(), *c.db().FindProjector(1));
    EXPECT_EQ(body.material_id, 7);
    EXPECT_EQ(body.material_status, kMaterialFound);
    // The zone for slot 5 is described above but not listed here, because it has no faces. Badge
    // is listed although its rest material has no label, and it keeps the raw ids 8 and 6.
    const std::vector<MaterialSlot> slots = ListModelMaterialSlots(body, *c.db().ModelGeometry("body"));
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0], (MaterialSlot{1, "Vents", 7, 0, {0, 1, 2, 3}}));
    EXPECT_EQ(slots[1], (MaterialSlot{2, "Badge", 8, 6, {4, 5}}));

    // Zones over a mesh without a material index per face, and over a procedural model, are not analysed.
    models[0].second = LensModel(12, {}, nullptr);
    const MaterialCatalogue inconsistent(
        "(7, 'Anthracite')", models,
        "INSERT INTO Model3DMaterial (Model3DName, SlotIndex, SlotName, "
        "IdPbrMaterial) VALUES ('body', 1, 'Vents', 7), ('procedural', 0, 'V', 7);");
    const ModelMaterialFacts unlisted =
        DescribeModelMaterials(inconsistent.db(), *inconsistent.db().FindProjector(1));
    EXPECT_EQ(unlisted.slots_status, kSlotsInconsistent);
    EXPECT_TRUE(unlisted.slots.empty());
    EXPECT_EQ(unlisted.unassigned_faces, 12);
    // Projector 4 wears the procedural model. For a projector this gives the general "not
    // analysed" status, whereas a lens with the same model gets kSlotsProcedural.
    EXPECT_EQ(DescribeModelMaterials(inconsistent.db(), *inconsistent.db().FindProjector(4)).slots_status,
              kSlotsNotAnalysed);
}

// Slot 0 is named LensOn: at rest it shows the material labelled LensOff (5), and lit the one
// labelled LensOn (6).
TEST(ModelMaterials, LensOnSlotCoveringFortyOfAHundredFaces) {
    const MaterialCatalogue c("(5, 'LensOff'), (6, 'LensOn'), (7, 'Anthracite')", kModels);
    for (bool lit : {false, true}) {
        const ModelMaterialFacts f = DescribeLensModelMaterials(c.db(), c.lens(10), lit);
        ASSERT_EQ(f.slots.size(), 1u);
        const LensSlotFact& slot = f.slots[0];
        EXPECT_EQ(slot.slot_name, "LensOn");
        EXPECT_EQ(slot.id_rest, 5);
        EXPECT_EQ(slot.id_on, 6);
        EXPECT_EQ(slot.face_count, 40);
        EXPECT_TRUE(slot.used);
        EXPECT_EQ(slot.resolved_id, lit ? 6 : 5);
        EXPECT_EQ(slot.status, lit ? kSlotShowsOn : kSlotShowsRest);
        // The other 60 faces are in slot 1, which the document does not name, so no slot claims
        // them.
        EXPECT_EQ(f.unassigned_faces, 60);
        EXPECT_EQ(f.slots_status, kSlotsUsed);
        EXPECT_EQ(f.material_status, kLensMaterialsFromSlots);
        // Once a slot is used, the materials come from the slots, and the lens's own material 7 is
        // not reported.
        EXPECT_EQ(f.material_id, 0);
        EXPECT_EQ(f.face_count, 100);
    }
}

// Lens 11 has ten faces, all in the slot "Rim", which is not a lens slot name, while its LensOn
// slot has no faces. With no slot used, the whole lens takes one material: LensBody if the
// catalogue has it, otherwise the lens's own.
TEST(ModelMaterials, UnusedLensSlotsFallBackToTheBodyOrOwnMaterial) {
    const MaterialCatalogue with_body("(3, 'LensBody'), (5, 'LensOff'), (6, 'LensOn'), (7, 'Anthracite')", kModels);
    const ModelMaterialFacts f = DescribeLensModelMaterials(with_body.db(), with_body.lens(11), true);
    ASSERT_EQ(f.slots.size(), 2u);
    EXPECT_EQ(f.slots[0].status, kSlotWithoutFaces);
    EXPECT_EQ(f.slots[1].status, kSlotNotALensSlot);
    EXPECT_EQ(f.slots[1].id_rest, 0);
    EXPECT_EQ(f.slots_status, kSlotsUnused);
    EXPECT_EQ(f.unassigned_faces, f.face_count);
    EXPECT_EQ(f.material_status, kLensBodyMaterial);
    EXPECT_EQ(f.material_id, 3);

    const MaterialCatalogue without_body("(5, 'LensOff'), (7, 'Anthracite'), (8, '')", kModels);
    const ModelMaterialFacts own = DescribeLensModelMaterials(without_body.db(), without_body.lens(11), false);
    EXPECT_EQ(own.material_status, kLensOwnMaterial);
    EXPECT_EQ(own.material_id, 7);
    // Lens 13 refers to material 8, whose label is empty, and lens 15 has material id 0. These are
    // the two ways the last fallback can end without a material, and each has its own status.
    EXPECT_EQ(DescribeLensModelMaterials(without_body.db(), without_body.lens(13), false).material_status,
              kLensOwnUnlabelled);
    EXPECT_EQ(DescribeLensModelMaterials(without_body.db(), without_body.lens(15), false).material_status,
              kLensNoMaterial);
}

// The names are easy to confuse: a slot called LensOff shows the material labelled LensBody (3),
// not the one labelled LensOff (5), which is the rest material of the LensOn slot.
TEST(ModelMaterials, LensOffAndLensOnWithoutTheirMaterials) {
    const MaterialCatalogue with_body("(3, 'LensBody'), (5, 'LensOff')", kModels);
    for (bool lit : {false, true}) {
        const ModelMaterialFacts off = DescribeLensModelMaterials(with_body.db(), with_body.lens(12), lit);
        ASSERT_EQ(off.slots.size(), 1u);
        EXPECT_EQ(off.slots[0].resolved_id, 3);  // the body material in both states
        EXPECT_EQ(off.slots[0].status, kSlotShowsRest);
        // No "LensOn" material: the LensOn slot shows its rest material also when lit.
        const ModelMaterialFacts on = DescribeLensModelMaterials(with_body.db(), with_body.lens(10), lit);
        EXPECT_EQ(on.slots[0].id_on, 0);
        EXPECT_EQ(on.slots[0].resolved_id, 5);
        EXPECT_EQ(on.slots[0].status, kSlotShowsRest);
    }
    const MaterialCatalogue no_body("(5, 'LensOff')", kModels);
    const ModelMaterialFacts off = DescribeLensModelMaterials(no_body.db(), no_body.lens(12), false);
    // Without a LensBody material the slot resolves to 0, yet it still counts as used, since use
    // depends on its faces and not on finding a material.
    EXPECT_EQ(off.slots[0].status, kSlotNoMaterial);
    EXPECT_EQ(off.slots[0].resolved_id, 0);
    EXPECT_EQ(off.slots_status, kSlotsUsed);
}

TEST(ModelMaterials, SlotAnalysisStatuses) {
    const MaterialCatalogue c("(7, 'Anthracite')", kModels);
    struct Case {
        std::int32_t lens;
        std::int32_t slots_status;
    };
    // Lens 17 has face indices but no slot names, so there is nothing to analyse. Lens 15 is the
    // reverse, a named slot without an index per face, which is reported as inconsistent.
    for (const Case& k : {Case{13, kSlotsNotAnalysed}, Case{17, kSlotsNotAnalysed}, Case{15, kSlotsInconsistent},
                          Case{14, kSlotsProcedural}, Case{16, kSlotsModelMissing}}) {
        const ModelMaterialFacts f = DescribeLensModelMaterials(c.db(), c.lens(k.lens), false);
        EXPECT_EQ(f.slots_status, k.slots_status) << k.lens;
        EXPECT_TRUE(f.slots.empty()) << k.lens;
    }
    EXPECT_EQ(DescribeLensModelMaterials(c.db(), c.lens(15), false).unassigned_faces, 5);
    EXPECT_TRUE(DescribeLensModelMaterials(c.db(), c.lens(14), false).procedural);
}

TEST(ModelMaterials, ResolveLensOfProjector) {
    const MaterialCatalogue c("", kModels);
    struct Case {
        std::int32_t projector, asked, lens, status;
    };
    // An asked lens wins if it is related to the projector, and an id of 0 or below counts as not
    // asked. Lens 12 is not related to projector 1, so its default 11 is returned; projector 2 has
    // no default, so the unrelated lens 13 is kept.
    for (const Case& k : {Case{1, 10, 10, kLensAsked}, Case{1, 0, 11, kLensDefault}, Case{1, -2, 11, kLensDefault},
                          Case{1, 12, 11, kLensDefaultInstead}, Case{2, 13, 13, kLensAskedUnrelated},
                          Case{2, 0, 0, kLensNotAskedNoDefault}, Case{9, 0, 0, kLensNotAskedNoDefault}}) {
        // Starts at -1, a value that no case expects, so that a call which leaves the status
        // unwritten fails the check.
        std::int32_t status = -1;
        EXPECT_EQ(c.db().ResolveLensOfProjector(k.projector, k.asked, &status), k.lens) << k.projector << "/" << k.asked;
        EXPECT_EQ(status, k.status) << k.projector << "/" << k.asked;
    }
    EXPECT_EQ(c.db().ResolveLensOfProjector(1, 10), 10);
}

TEST(ModelMaterials, ProjectorModelMaterialsAndSlotsOfFaces) {
    const MaterialCatalogue c("(5, 'LensOff'), (6, 'LensOn'), (7, 'Anthracite')", kModels);
    const ProjectorModelMaterials m = ResolveProjectorModelMaterials(c.db(), 1, 10, true);
    EXPECT_TRUE(m.has_projector);
    EXPECT_EQ(m.lens_id, 10);
    EXPECT_EQ(m.lens_status, kLensAsked);
    EXPECT_TRUE(m.has_lens);
    EXPECT_TRUE(m.lit);
    EXPECT_EQ(m.projector.material_id, 7);
    EXPECT_EQ(m.lens.slots[0].resolved_id, 6);

    // Lens 99 passes as a relation of projector 1, but it has no record, so the lens facts keep
    // their empty values.
    const ProjectorModelMaterials missing_lens = ResolveProjectorModelMaterials(c.db(), 1, 99, false);
    EXPECT_EQ(missing_lens.lens_status, kLensNotInCatalogue);
    EXPECT_FALSE(missing_lens.has_lens);
    EXPECT_EQ(missing_lens.lens.material_id, 0);
    // With an unknown projector no lens is resolved, even though lens 10 exists; the asked id is
    // still reported back.
    const ProjectorModelMaterials no_projector = ResolveProjectorModelMaterials(c.db(), 77, 10, false);
    EXPECT_FALSE(no_projector.has_projector);
    EXPECT_EQ(no_projector.lens_id, 0);
    EXPECT_EQ(no_projector.lens_status, 0);
    EXPECT_EQ(no_projector.lens_asked, 10);

    const ModelGeometry* geometry = c.db().ModelGeometry("on-40");
    ASSERT_NE(geometry, nullptr);
    const std::vector<MaterialSlot> slots = ListModelMaterialSlots(m.lens, *geometry);
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(slots[0].slot_name, "LensOn");
    EXPECT_EQ(slots[0].id_pbr_material_rest, 5);
    EXPECT_EQ(slots[0].id_pbr_material_on, 6);
    ASSERT_EQ(slots[0].faces.size(), 40u);
    EXPECT_EQ(slots[0].faces.front(), 0);
    EXPECT_EQ(slots[0].faces.back(), 39);
    // Without any used slot, or with face lists of other lengths, there are none.
    EXPECT_TRUE(ListModelMaterialSlots(ModelMaterialFacts{}, *geometry).empty());
    // The database hands out a pointer to const geometry, so a copy is changed instead: 99 face
    // materials against the 100 faces described in m.lens.
    ModelGeometry shorter = *geometry;
    shorter.face_materials.pop_back();
    EXPECT_TRUE(ListModelMaterialSlots(m.lens, shorter).empty());

    // A lit slot whose on material is 0 falls back to its rest material. The outer parentheses are
    // needed because the macro would otherwise split its arguments at the commas inside the
    // braces.
    EXPECT_EQ((MaterialSlot{0, "LensOn", 5, 0, {}}.PbrMaterialId(true)), 5);
    EXPECT_EQ((MaterialSlot{0, "LensOn", 5, 6, {}}.PbrMaterialId(true)), 6);
    EXPECT_EQ((MaterialSlot{0, "LensOn", 5, 6, {}}.PbrMaterialId(false)), 5);
}

TEST(ModelMaterials, LensMaterialIds) {
    // LensOn appears twice, with ids 0 and 12. The lookup stops at the first, and as 0 also means
    // no material, the lit glass falls back to LensOff without trying 12.
    const MaterialCatalogue c("(0, 'LensOn'), (3, 'LensBody'), (9, 'LensOff'), (12, 'LensOn')", {});
    EXPECT_EQ(LensBodyMaterialId(c.db()), 3);
    EXPECT_EQ(LensOnMaterialId(c.db()), 0);  // the first in id order
    EXPECT_EQ(LensOffMaterialId(c.db()), 9);
    // Lit, with a "LensOn" material of id 0 first: the glass is the "LensOff" one.
    const std::uint64_t lit = FindLensMaterialIds(c.db(), true);
    EXPECT_EQ(LensBodyIdOf(lit), 3);
    EXPECT_EQ(LensGlassIdOf(lit), 9);
    // The two ids are packed into one value, glass in the upper 32 bits and body in the lower 32.
    // Here 9 and 3 give 9 * 4294967296 + 3 = 38654705667.
    EXPECT_EQ(lit, (std::uint64_t{9} << 32) | 3u);
    const MaterialCatalogue d("(6, 'LensOn'), (9, 'LensOff')", {});
    EXPECT_EQ(LensGlassIdOf(FindLensMaterialIds(d.db(), true)), 6);
    EXPECT_EQ(LensGlassIdOf(FindLensMaterialIds(d.db(), false)), 9);
    EXPECT_EQ(LensBodyIdOf(FindLensMaterialIds(d.db(), false)), 0);
    const MaterialCatalogue none("", {});
    EXPECT_EQ(FindLensMaterialIds(none.db(), true), 0u);
}

}  // namespace
}  // namespace common_ketra
