/*
 * Checks the functions of lot L7 by calling them by name with JSON input and comparing the JSON
 * they answer or the error they throw. Answer makes the call, and ErrorOf wraps it to turn an
 * exception into its message. The frame choice, the lens watch and the face groups run without a
 * database. The accessory functions need one, so the last test first provokes their refusals
 * without it and then loads a test catalogue to ask for real accessories.
 */
#include "function_catalogue/generator_lot_l7.h"

#include <gtest/gtest.h>

#include <string>

#include "projector_test_catalogue.h"

namespace cinema {
namespace {

using nlohmann::json;

// The database defaults to null, which the accessory functions must refuse rather than use. The
// last two arguments are zero in each call made here.
json Answer(const std::string& function, const json& input,
            const common_ketra::ProjectorDatabase* database = nullptr) {
    return GeneratorLotL7(function, input, database, 0, 0);
}

std::string ErrorOf(const std::string& function, const json& input,
                    const common_ketra::ProjectorDatabase* database = nullptr) {
    // Only exceptions derived from std::exception are turned into text, which covers the JSON
    // library's own errors too.
    try {
        Answer(function, input, database);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(GeneratorLotL7, ResolveStackFrameChoice) {
    struct Case {
        json input;
        int choice;
    };
    // The legacy switch matters only while the stored choice is 0: it then gives 1, whereas a
    // stored 3 stays 3. A missing switch counts as false. A fractional choice is cut off, so
    // 1503.7 gives 1503.
    const Case cases[] = {
        {{{"stored_choice", 0}, {"legacy_custom_frame_enabled", true}}, 1},
        {{{"stored_choice", 0}}, 0},
        {{{"stored_choice", 0}, {"legacy_custom_frame_enabled", false}}, 0},
        {{{"stored_choice", 3}, {"legacy_custom_frame_enabled", true}}, 3},
        {{{"stored_choice", 3}}, 3},
        {{{"stored_choice", 1503.7}}, 1503},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Answer("ResolveStackFrameChoice", c.input), json({{"choice", c.choice}})) << c.input.dump();
    }
    // The stored choice has no default, and the optional switch must be a real boolean when it is
    // given.
    EXPECT_THROW(Answer("ResolveStackFrameChoice", json::object()), json::out_of_range);
    EXPECT_THROW(
        Answer("ResolveStackFrameChoice", {{"stored_choice", 0}, {"legacy_custom_frame_enabled", 1}}),
        json::type_error);
}

TEST(GeneratorLotL7, WatchLensForClashingAccessories) {
    const auto step = [](int projector, int lens, bool clashing) {
        return json{{"any_clashing", clashing}, {"lens_ref", lens}, {"projector_ref", projector}};
    };
    // The watch starts at -1, -1. Step one meets a new projector and only remembers 5 and 2, step
    // two changes nothing, and step three removes because the lens goes from 2 to 3 on the same
    // projector. Step four has another lens too, but also another projector, so it is only
    // remembered.
    EXPECT_EQ(Answer("WatchLensForClashingAccessories",
                     {{"steps", {step(5, 2, true), step(5, 2, true), step(5, 3, true), step(6, 4, true)}}}),
              json::parse(R"({"remove": [false, false, true, false], "watch": [6, 4]})"));
    // A lens change without clashing accessories removes nothing, but is remembered.
    EXPECT_EQ(Answer("WatchLensForClashingAccessories", {{"steps", {step(5, 2, true), step(5, 3, false)}}}),
              json::parse(R"({"remove": [false, false], "watch": [5, 3]})"));
    EXPECT_EQ(Answer("WatchLensForClashingAccessories", {{"steps", json::array()}}),
              json::parse(R"({"remove": [], "watch": [-1, -1]})"));
    // A step without any_clashing is refused, not taken as false.
    EXPECT_THROW(
        Answer("WatchLensForClashingAccessories", {{"steps", {{{"lens_ref", 1}, {"projector_ref", 1}}}}}),
        json::out_of_range);
}

TEST(GeneratorLotL7, FaceGroupsAndTheirMaterials) {
    // The Body zone has no lit material, which is answered as 0, and the zone that is not applied
    // must yield no group.
    const json zones = json::parse(R"([
        {"slot_index": 0, "slot_name": "Body", "id_pbr_material_rest": 3, "applied": true},
        {"slot_index": 1, "slot_name": "Lens", "id_pbr_material_rest": 5, "id_pbr_material_on": 6,
         "applied": true},
        {"slot_index": 2, "slot_name": "Unused", "applied": false}])");
    const auto part = [&](int face_count) {
        return json{{"part", {{"zones", zones}, {"face_count", face_count}, {"face_materials", {1, 0, 1}}}}};
    };
    // Each entry of face_materials is the slot of the face at that position: 1, 0, 1 puts face 1
    // in slot 0 and faces 0 and 2 in slot 1.
    EXPECT_EQ(Answer("FaceGroupsFromResolution", part(3)), json::parse(R"({"groups": [
        {"slot_index": 0, "slot_name": "Body", "id_pbr_material_rest": 3, "id_pbr_material_on": 0, "faces": [1]},
        {"slot_index": 1, "slot_name": "Lens", "id_pbr_material_rest": 5, "id_pbr_material_on": 6,
         "faces": [0, 2]}]})"));
    // The count must equal the three entries of face_materials. Otherwise the answer is an empty
    // list rather than an error or a partial grouping, also for a negative or a huge count.
    for (const int face_count : {4, 2, -1, 2000000000}) {
        EXPECT_EQ(Answer("FaceGroupsFromResolution", part(face_count)), json({{"groups", json::array()}}))
            << face_count;
    }
    EXPECT_THROW(Answer("FaceGroupsFromResolution", {{"part", {{"zones", {{{"applied", true}}}}}}}),
                 json::out_of_range);

    struct Case {
        json group;
        bool projecting;
        int id;
    };
    // A lit material of 0 means there is none, so the rest material 12 is used even while
    // projecting. A group without either id gives 0.
    const Case cases[] = {
        {{{"id_pbr_material_on", 0}, {"id_pbr_material_rest", 12}}, true, 12},
        {{{"id_pbr_material_on", 7}, {"id_pbr_material_rest", 12}}, true, 7},
        {{{"id_pbr_material_on", 7}, {"id_pbr_material_rest", 12}}, false, 12},
        {json::object(), true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Answer("FaceGroupMaterialId", {{"group", c.group}, {"projecting", c.projecting}}),
                  json({{"id_pbr_material", c.id}}))
            << c.group.dump() << " " << c.projecting;
    }
    EXPECT_THROW(Answer("FaceGroupMaterialId", {{"group", json::object()}}), json::out_of_range);
}

TEST(GeneratorLotL7, Refusals) {
    struct Case {
        const char* function;
        json input;
        const char* error;
    };
    // Two names are known to the lot but refused with a message of their own, apart from the
    // unknown ones. Names are matched by exact case.
    const Case cases[] = {
        {"X", json::object(), "unknown L7 function: X"},
        {"resolveAccessories", json::object(), "unknown L7 function: resolveAccessories"},
        {"FaceGroupOfEachFace", json::object(), "FaceGroupOfEachFace: no counterpart in this host"},
        {"ListAddableAccessories", json::object(), "ListAddableAccessories: no counterpart in this host"},
        // Two read their input before they look for the catalogue, two do not read it first.
        {"ListAccessoryChoices", {{"frames", true}}, "ListAccessoryChoices: a database is expected"},
        {"ResolveAccessories", {{"frame_choice", 0}}, "ResolveAccessories: a database is expected"},
        {"AccessoryConflictBlocks", json::object(), "AccessoryConflictBlocks: a database is expected"},
        {"IsAutomaticAccessoryType", json::object(), "IsAutomaticAccessoryType: a database is expected"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.function, c.input), c.error) << c.function;
    // No database is passed here either, yet the input error comes first, which shows that these
    // two read their input before they look for the catalogue.
    EXPECT_THROW(Answer("ListAccessoryChoices", json::object()), json::out_of_range);
    EXPECT_THROW(Answer("ResolveAccessories", {{"frame_choice", 0}, {"hand_ids", {"a"}}}), json::type_error);

    const testing::ProjectorTestCatalogue catalogue;
    // Stops the test if the catalogue did not load, since the calls below depend on its contents.
    ASSERT_TRUE(catalogue.loaded());
    // An accessory that the catalogue does not hold is an error, not an answer of false.
    EXPECT_EQ(ErrorOf("IsAutomaticAccessoryType", {{"id_accessory", 123456}}, catalogue.get()),
              "probe accessory missing");
    // The catalogue's own caps and other types.
    EXPECT_EQ(Answer("IsAutomaticAccessoryType", {{"id_accessory", 52}}, catalogue.get()),
              json({{"automatic", true}}));
    EXPECT_EQ(Answer("IsAutomaticAccessoryType", {{"id_accessory", 55}}, catalogue.get()),
              json({{"automatic", false}}));
}

}  // namespace
}  // namespace cinema
