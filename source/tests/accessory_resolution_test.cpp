/*
 * Checks how the frame and hand accessory chosen in a container become fitted parts of a projector
 * record, and how the same data is answered as JSON. The fixture fills a container with choices
 * and resolves it for projector 1 of a shared test catalogue, either into a ResolvedProjector or
 * through ResolveAccessories with a list of hand ids. Further tests cover the entries that still
 * match the current choices, the reading of id lists and the keys of a written part. Conflict 2
 * means a collision that is listed as clashing; conflict 1 is milder and is not listed.
 */
#include "projector/record/accessory_resolution.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "projector/record/projector_params.h"
#include "projector_test_catalogue.h"

namespace cinema {
namespace {

using nlohmann::json;

class AccessoryResolutionTest : public testing::ProjectorCatalogueTest {
protected:
    // The choices are menu values, the accessory id plus 1000: 1050 selects frame 50 and 1054 hand
    // accessory 54. A choice of 0 selects nothing.
    static BaseContainer Choices(Int32 frame_choice, Int32 hand_choice = 0, bool legacy = false) {
        BaseContainer bc;
        bc.SetInt32(kFrameChoice, frame_choice);
        bc.SetInt32(kHandAccessory, hand_choice);
        bc.SetBool(kLegacyCustomFrame, legacy);
        return bc;
    }
    // The record starts fresh and is marked as a catalogue record before the accessories are
    // resolved. The container may be null, which stands for no choices.
    static ResolvedProjector Resolve(const BaseContainer* bc, Int32 lens, bool meshes) {
        ResolvedProjector r;
        r.from_database = true;
        ResolveProjectorAccessories(bc, catalogue_->db(), 1, lens, r, meshes);
        return r;
    }
    // The container is taken by non-const reference because resolving the hand ids changes its
    // hand choice.
    static json Answer(BaseContainer& bc, Int32 lens, const std::vector<Int32>& hand_ids) {
        return ResolveAccessories(bc, catalogue_->db(), 1, lens, hand_ids);
    }
};

TEST_F(AccessoryResolutionTest, FrameFieldsAndMeshes) {
    const BaseContainer bc = Choices(1050, 1054);
    const ResolvedProjector r = Resolve(&bc, 10, true);
    ASSERT_TRUE(r.frame_valid);
    EXPECT_EQ(r.frame_id, 50);
    EXPECT_EQ(r.frame_label, "Frame A");
    EXPECT_EQ(r.frame_type, 1);
    EXPECT_EQ(r.frame_stack_max_table, 2);
    EXPECT_EQ(r.frame_stack_max_ceiling, 3);
    EXPECT_EQ(r.frame_stack_height, 0.45);
    EXPECT_EQ(r.frame_weight, 12.5);
    EXPECT_EQ(r.frame_conflict, 2);
    EXPECT_EQ(r.frame_pbr_material, 3);
    EXPECT_TRUE(r.frame_has_geometry);
    EXPECT_NEAR(r.frame_size.x, 60.0, 1e-9);
    EXPECT_NEAR(r.frame_size.y, 30.0, 1e-9);
    EXPECT_NEAR(r.frame_size.z, 70.0, 1e-9);
    ASSERT_EQ(r.frame_mesh.points.size(), 3u);
    // The depth is reported as a positive size of 70, while the points themselves run towards
    // negative z.
    EXPECT_NEAR(r.frame_mesh.points[2].z, -70.0, 1e-9);
    ASSERT_TRUE(r.has_hand_accessory);
    EXPECT_EQ(r.hand_accessory.id_accessory, 54);
    EXPECT_EQ(r.hand_accessory.conflict, 2);
    EXPECT_EQ(r.hand_accessory.mesh.points.size(), 3u);
    // The frame first, then the hand accessory.
    EXPECT_EQ(r.clashing, (std::vector<ClashEntry>{{50, true, "Frame A"}, {54, false, "Hood"}}));

    // Without meshes the flags stay and the arrays are empty.
    const ResolvedProjector light = Resolve(&bc, 10, false);
    EXPECT_TRUE(light.frame_has_geometry);
    EXPECT_TRUE(light.frame_mesh.Empty());
    EXPECT_TRUE(light.hand_accessory.has_geometry);
    EXPECT_TRUE(light.hand_accessory.mesh.Empty());
}

// Caps are fitted without being chosen, so a null container still yields them. With lens 10 the
// colliding cap drops out and two remain; with lens 11 all three fit.
TEST_F(AccessoryResolutionTest, CapsSkipBodyConflictsOnly) {
    const ResolvedProjector r = Resolve(nullptr, 10, true);
    EXPECT_FALSE(r.frame_valid);
    EXPECT_FALSE(r.has_hand_accessory);
    ASSERT_EQ(r.caps.size(), 2u);  // the dust cap collides with lens 10
    EXPECT_EQ(r.caps[0].id_accessory, 52);
    EXPECT_EQ(r.caps[0].conflict, 0);
    EXPECT_EQ(r.caps[0].pbr_material, 3);
    EXPECT_EQ(r.caps[0].mesh.points.size(), 3u);
    EXPECT_EQ(r.caps[1].id_accessory, 56);
    EXPECT_EQ(r.caps[1].conflict, 1);  // shadowing caps are still fitted
    EXPECT_FALSE(r.caps[1].has_geometry);
    EXPECT_EQ(Resolve(nullptr, 11, false).caps.size(), 3u);
}

// One record is resolved several times in a row, since fields that a later frame does not set
// could otherwise keep the values of the earlier one.
TEST_F(AccessoryResolutionTest, ARefillLeavesNoStaleFrame) {
    ResolvedProjector r;
    r.from_database = true;
    BaseContainer bc = Choices(1050, 1054);
    ResolveProjectorAccessories(&bc, catalogue_->db(), 1, 10, r, true);
    ASSERT_TRUE(r.frame_valid);
    // The frame without a model: its size, mesh and geometry flag must not be those of the frame before.
    bc.SetInt32(kFrameChoice, 1051);
    ResolveProjectorAccessories(&bc, catalogue_->db(), 1, 10, r, true);
    ASSERT_TRUE(r.frame_valid);
    EXPECT_EQ(r.frame_label, "FB");  // no Label: the Ref
    EXPECT_FALSE(r.frame_has_geometry);
    EXPECT_EQ(r.frame_size, Vector());
    EXPECT_TRUE(r.frame_mesh.Empty());
    EXPECT_EQ(r.frame_stack_max_ceiling, 1);
    // No frame at all: every frame field back to its default.
    for (const Int32 choice : {0, 1}) {
        // Frame 50 is resolved first in each round so that the record holds a full set of frame
        // fields that the next call has to clear.
        bc.SetInt32(kFrameChoice, 1050);
        ResolveProjectorAccessories(&bc, catalogue_->db(), 1, 10, r, true);
        bc.SetInt32(kFrameChoice, choice);
        bc.SetInt32(kHandAccessory, 0);
        ResolveProjectorAccessories(&bc, catalogue_->db(), 1, 10, r, true);
        ResolvedProjector expected;
        expected.from_database = true;
        // Caps do not depend on the choices, so they are taken over from the result; the
        // comparison then covers the remaining fields against their defaults.
        expected.caps = r.caps;
        EXPECT_EQ(r, expected) << choice;
    }
}

// Frame 50 and hand accessory 54 both collide with lens 10. With lens 0 there is nothing to
// collide with, so the conflicts are 0 and the clashing lists stay empty, in the record and in the
// JSON answer.
TEST_F(AccessoryResolutionTest, LensZeroHasNoConflicts) {
    const BaseContainer bc = Choices(1050, 1054);
    const ResolvedProjector r = Resolve(&bc, 0, false);
    EXPECT_EQ(r.frame_conflict, 0);
    EXPECT_EQ(r.hand_accessory.conflict, 0);
    EXPECT_TRUE(r.clashing.empty());
    for (const AccessoryPart& cap : r.caps) EXPECT_EQ(cap.conflict, 0);
    BaseContainer answer_bc = Choices(1050);
    EXPECT_EQ(Answer(answer_bc, 0, {54}).at("clashing"), json::array());
}

// The record is resolved once and only the container changes afterwards. The entries of the record
// are thus filtered against the current choices without a new look into the catalogue.
TEST_F(AccessoryResolutionTest, ChosenEntriesFollowTheChoices) {
    BaseContainer bc = Choices(1050, 1054);
    const ResolvedProjector r = Resolve(&bc, 10, false);
    ASSERT_EQ(r.clashing.size(), 2u);
    EXPECT_EQ(ChosenAccessoryEntries(&bc, &r), r.clashing);
    bc.SetInt32(kHandAccessory, 1055);  // another hand accessory: the hood's entry is no longer chosen
    EXPECT_EQ(ChosenAccessoryEntries(&bc, &r), (std::vector<ClashEntry>{{50, true, "Frame A"}}));
    bc.SetInt32(kFrameChoice, 0);
    bc.SetInt32(kHandAccessory, 1054);
    EXPECT_EQ(ChosenAccessoryEntries(&bc, &r), (std::vector<ClashEntry>{{54, false, "Hood"}}));
    // An entry whose id matches the other kind's choice is not chosen.
    ResolvedProjector swapped = r;
    // Here id 54 is marked as a frame and id 50 as a hand accessory, while the container chooses
    // frame 50 and hand accessory 54. Matching by id alone would wrongly accept both.
    swapped.clashing = {{54, true, "x"}, {50, false, "y"}};
    bc.SetInt32(kFrameChoice, 1050);
    EXPECT_TRUE(ChosenAccessoryEntries(&bc, &swapped).empty());
    // Not a catalogue record, or no container: none.
    ResolvedProjector custom = r;
    custom.from_database = false;
    EXPECT_TRUE(ChosenAccessoryEntries(&bc, &custom).empty());
    EXPECT_TRUE(ChosenAccessoryEntries(nullptr, &r).empty());
    EXPECT_TRUE(ChosenAccessoryEntries(&bc, nullptr).empty());
}

TEST_F(AccessoryResolutionTest, AnswerOfResolveAccessories) {
    BaseContainer bc = Choices(1050, 1057);
    // The list mixes a duplicate, zero, a negative, a cap, a frame and an unknown id with the two
    // usable ids, to show that the answer keeps the order of first appearance.
    const json answer = Answer(bc, 10, {55, 54, 55, 0, -3, 53, 50, 999});
    EXPECT_EQ(answer.at("frame_is_custom"), false);
    EXPECT_EQ(answer.at("frame"),
              (json{{"valid", true}, {"id_accessory", 50}, {"label", "Frame A"}, {"conflict", 2}}));
    EXPECT_EQ(answer.at("caps"),
              (json::array({{{"id_accessory", 52}, {"label", "Lens cap"}, {"conflict", 0}},
                            {{"id_accessory", 56}, {"label", "Shade cap"}, {"conflict", 1}}})));
    // 55 once, then 54; 0 and -3 ignored; a cap, a frame and an unknown id are not hand accessories.
    EXPECT_EQ(answer.at("hand"),
              (json::array({{{"id_accessory", 55}, {"label", "ND filter"}, {"conflict", 1}},
                            {{"id_accessory", 54}, {"label", "Hood"}, {"conflict", 2}}})));
    EXPECT_EQ(answer.at("clashing"),
              (json::array({{{"id_accessory", 50}, {"is_frame", true}, {"label", "Frame A"}},
                            {{"id_accessory", 54}, {"is_frame", false}, {"label", "Hood"}}})));
    // The five keys are those checked above; a new key in the answer has to be added to this test.
    EXPECT_EQ(answer.size(), 5u);
    EXPECT_EQ(bc.GetInt32(kHandAccessory), 0);  // whatever it held before
}

TEST_F(AccessoryResolutionTest, ManyHandIdsAnswerAsEachAlone) {
    // Lists drawn from hand accessories, caps, frames, unknown ids, 0, negatives and ids the menu value
    // cannot hold: the hand and clashing lists are those of each id resolved alone, in order, each id once.
    const std::vector<Int32> pool = {54, 55, 57, 52, 56, 50, 51, 53, 999, 0, -3, 2147483000, 2147483647};
    std::uint32_t seed = 11;
    for (int round = 0; round < 40; ++round) {
        std::vector<Int32> ids;
        for (int i = 0; i < 1 + round % 9; ++i) {
            // The fixed seed gives the same lists on every run, and the unsigned arithmetic wraps
            // at 32 bits by definition. The shift drops the low bits, which vary least in such a
            // generator. The first step turns 11 into 3548745448; shifted by 8 that is 13862286,
            // which modulo 13 gives index 9, the id 0.
            seed = seed * 1103515245u + 12345u;
            ids.push_back(pool[(seed >> 8) % pool.size()]);
        }
        for (const Int32 lens : {0, 10, 11}) {
            BaseContainer bc = Choices(round % 2 ? 1050 : 0);
            const json answer = Answer(bc, lens, ids);
            json hand = json::array();
            // An answer without hand ids supplies the frame's own clash entry, if there is one,
            // which belongs ahead of the entries of the hand accessories.
            json clashing = Answer(bc, lens, {}).at("clashing");
            std::vector<Int32> seen;
            for (const Int32 id : ids) {
                if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
                const json alone = Answer(bc, lens, {id});
                // An empty hand list means that the id is no hand accessory for this projector, so
                // it adds nothing to the expected lists.
                if (alone.at("hand").empty()) continue;
                seen.push_back(id);
                hand.push_back(alone.at("hand").at(0));
                for (const json& entry : alone.at("clashing")) {
                    // The frame's entry returns in each single answer and is already in the list,
                    // so it is left out here.
                    if (!entry.at("is_frame").get<bool>()) clashing.push_back(entry);
                }
            }
            EXPECT_EQ(answer.at("hand"), hand) << json(ids).dump() << " lens " << lens;
            EXPECT_EQ(answer.at("clashing"), clashing) << json(ids).dump() << " lens " << lens;
        }
    }
}

// An invalid frame is still written as a full object with zero values, and it causes no clash.
// Custom frames are reported by their own flag and have no catalogue data either.
TEST_F(AccessoryResolutionTest, FrameChoicesThatNameNoCatalogueFrame) {
    struct Case {
        Int32 choice;
        bool legacy;
        bool custom;
    };
    // 1000 and 1 name no catalogue frame; 1057 is listed but is no frame; 0 with the older flag is custom.
    for (const Case& c : {Case{0, true, true}, Case{1, false, true}, Case{1000, false, false},
                          Case{1057, false, false}, Case{0, false, false}}) {
        BaseContainer bc = Choices(c.choice, 0, c.legacy);
        const json answer = Answer(bc, 10, {});
        EXPECT_EQ(answer.at("frame_is_custom"), c.custom) << c.choice;
        EXPECT_EQ(answer.at("frame"),
                  (json{{"valid", false}, {"id_accessory", 0}, {"label", ""}, {"conflict", 0}}))
            << c.choice;
        EXPECT_EQ(answer.at("clashing"), json::array());
    }
    // The accessory that is listed but is no frame fits as a hand accessory.
    BaseContainer bc = Choices(1057);
    EXPECT_EQ(Answer(bc, 10, {57}).at("hand"),
              (json::array({{{"id_accessory", 57}, {"label", "Ring"}, {"conflict", 0}}})));
}

TEST(ReadIdListJson, ListsNumbersAndSingleValues) {
    struct Case {
        json value;
        std::vector<std::int32_t> ids;
    };
    // Numbers are converted as by a C++ cast: 2.9 becomes 2 and -2.9 becomes -2, true becomes 1,
    // and 4294967297, which is 2^32 + 1, keeps its low 32 bits and becomes 1. An object is read in
    // key order, so "a" comes before "b". Duplicates, zeros and negatives stay in the list, and
    // null gives an empty one.
    for (const Case& c : {Case{json::array({12, 12, 0, -3}), {12, 12, 0, -3}}, Case{12, {12}},
                          Case{nullptr, {}}, Case{json::array({true, false, 2.9, -2.9}), {1, 0, 2, -2}},
                          Case{json{{"b", 2}, {"a", 1}}, {1, 2}}, Case{4294967297LL, {1}}}) {
        EXPECT_EQ(ReadIdListJson(c.value), c.ids) << c.value.dump();
    }
}

TEST(ReadIdListJson, OtherElementsRaiseTheTypeError) {
    struct Case {
        json value;
        const char* type;
    };
    for (const Case& c :
         {Case{json::array({"12"}), "string"}, Case{"12", "string"},
          Case{json::array({json::object()}), "object"}, Case{json::array({json::array()}), "array"},
          Case{json::array({nullptr}), "null"}}) {
        try {
            ReadIdListJson(c.value);
            // Reached when the call returns without throwing; without this line such a case would
            // pass unnoticed.
            ADD_FAILURE() << c.value.dump();
        } catch (const json::type_error& e) {
            // 302 is the JSON library's id for a value of the wrong type.
            EXPECT_EQ(e.id, 302);
            EXPECT_NE(std::string(e.what()).find(std::string("type must be number, but is ") + c.type),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(WriteFittedAccessoryJson, KeysOfAPart) {
    AccessoryPart part;
    part.id_accessory = 7;
    part.label = "Cap";
    part.conflict = 1;
    part.has_geometry = true;
    // The geometry flag is set above but has no key in the output.
    EXPECT_EQ(WriteFittedAccessoryJson(part), (json{{"id_accessory", 7}, {"label", "Cap"}, {"conflict", 1}}));
}

}  // namespace
}  // namespace cinema
