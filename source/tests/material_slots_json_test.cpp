/*
 * Checks how a model's material zones become a JSON list of face groups, and which material id
 * such a group shows at rest or while projecting. Small builders make the zones and the geometry
 * in memory, so no catalogue or document is needed. Zones and faces meet through the slot index:
 * entry i of face_materials names the slot of face i, and an applied zone gathers the faces that
 * name its slot.
 */
#include "projector/cones/material_slots_json.h"

#include <gtest/gtest.h>

#include <vector>

namespace cinema {
namespace {

using common_ketra::LensSlotFact;
using nlohmann::json;

TEST(FaceGroupMaterialId, RestUnlessProjectingWithALitMaterial) {
    struct Case {
        std::int32_t slot, rest, on;
        bool projecting;
        std::int32_t expected;
    };
    // The lit id counts only while projecting and only above 0; otherwise the rest id comes back
    // as it is, even when it is 0.
    const Case cases[] = {
        {1, 5, 6, true, 6},  {1, 5, 0, true, 5},  {1, 5, -3, true, 5},
        {1, 5, 6, false, 5}, {1, 5, 0, false, 5}, {42, 5, 6, true, 6},  // the slot index plays no part
        {-7, 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FaceGroupMaterialId(c.slot, c.rest, c.on, c.projecting), c.expected)
            << c.slot << " " << c.rest << " " << c.on << " " << c.projecting;
    }
}

common_ketra::ModelMaterialFacts Facts(std::vector<LensSlotFact> zones) {
    common_ketra::ModelMaterialFacts facts;
    facts.slots = std::move(zones);
    return facts;
}

LensSlotFact Zone(std::int32_t slot, const char* name, std::int32_t rest, std::int32_t on, bool applied) {
    LensSlotFact zone;
    zone.slot_index = slot;
    zone.slot_name = name;
    zone.id_rest = rest;
    zone.id_on = on;
    zone.used = applied;
    return zone;
}

// The number of faces and the slot list are given separately so that a test can make them
// disagree.
common_ketra::ModelGeometry Geometry(std::size_t face_count, std::vector<std::int32_t> face_materials) {
    common_ketra::ModelGeometry geometry;
    geometry.faces.resize(face_count);
    geometry.face_materials = std::move(face_materials);
    return geometry;
}

TEST(WriteMaterialSlotsJson, AppliedZonesWithTheirFaces) {
    const auto facts =
        Facts({Zone(1, "LensOn", 5, 6, true), Zone(0, "LensOff", 8, 0, true), Zone(2, "Rim", 3, 0, false)});
    // Face 4 names a slot no zone has, face 5 the zone that is not applied.
    const json groups = WriteMaterialSlotsJson(facts, Geometry(6, {0, 1, 1, 0, 9, 2}));
    // Groups keep the order of the zones, so slot 1 comes before slot 0 here. Key order within an
    // object does not affect the comparison.
    EXPECT_EQ(groups, json::parse(R"([
        {"slot_index": 1, "slot_name": "LensOn", "id_pbr_material_rest": 5, "id_pbr_material_on": 6,
         "faces": [1, 2]},
        {"slot_index": 0, "slot_name": "LensOff", "id_pbr_material_rest": 8, "id_pbr_material_on": 0,
         "faces": [0, 3]}])"));
}

TEST(WriteMaterialSlotsJson, EmptyGroupLists) {
    const auto applied = Facts({Zone(0, "LensOff", 8, 0, true)});
    struct Case {
        const char* what;
        common_ketra::ModelMaterialFacts facts;
        common_ketra::ModelGeometry geometry;
    };
    // Lists of unequal length give no groups at all, not groups for the faces that do have a slot.
    const Case cases[] = {
        {"no zone applied", Facts({Zone(0, "LensOff", 8, 0, false)}), Geometry(2, {0, 0})},
        {"no zones", Facts({}), Geometry(2, {0, 0})},
        {"fewer slot indices than faces", applied, Geometry(3, {0, 0})},
        {"more slot indices than faces", applied, Geometry(1, {0, 0})},
        {"no face uses the zone", applied, Geometry(2, {1, -1})},
        {"no faces", applied, Geometry(0, {})},
    };
    for (const Case& c : cases) {
        const json groups = WriteMaterialSlotsJson(c.facts, c.geometry);
        // A null JSON value counts as empty too, so the type is checked first.
        EXPECT_TRUE(groups.is_array()) << c.what;
        EXPECT_TRUE(groups.empty()) << c.what;
    }
}

TEST(WriteMaterialSlotsJson, TwoZonesOfOneSlotShareTheFaces) {
    // Faces 0, 2 and 3 name slot 3 and go to both zones; face 1 goes to neither.
    const json groups = WriteMaterialSlotsJson(Facts({Zone(3, "A", 1, 0, true), Zone(3, "B", 2, 4, true)}),
                                               Geometry(4, {3, 0, 3, 3}));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].at("slot_name"), "A");
    EXPECT_EQ(groups[1].at("slot_name"), "B");
    EXPECT_EQ(groups[0].at("faces"), json({0, 2, 3}));
    EXPECT_EQ(groups[1].at("faces"), json({0, 2, 3}));
}

}  // namespace
}  // namespace cinema
