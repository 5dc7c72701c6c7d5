/*
 * Checks how accessory cases are answered through a scratch copy of a test catalogue. A case's own
 * link rows are written into the copy under new ids, the ids in the request are translated to
 * match, and the ids in the answer are translated back to the case's numbering.
 * PrepareAccessoryScratchDatabase has to run before either translation, because it fills the id
 * map both of them use. The later tests send whole cases through ParityLotL7 and cover its errors
 * and the removal of its temporary files.
 */
#include "function_catalogue/lot_l7.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "function_catalogue/scratch_catalogue.h"
#include "lot_call.h"
#include "projector_test_catalogue.h"
#include "scoped_environment.h"
#include "scratch_folder.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;
namespace kt = common_ketra::testing;
using nlohmann::json;

// The case's own rows: 2 a hand accessory, 3 a frame, 4 an automatic cap.
constexpr const char* kLinks = R"([
    {"id_accessory": 2, "label": "Hood", "ref": "H2", "type_label": "Hood"},
    {"id_accessory": 3, "label": "Rig", "ref": "R3", "is_frame": true, "frame_type_label": "Stack frame"},
    {"id_accessory": 4, "label": "Lens cap", "ref": "C4", "type_label": "Cap"}])";

// A test catalogue of its own in the cache: every scratch copy starts from it.
class LotL7 : public ::testing::Test {
protected:
    // Without a loaded catalogue there is nothing to copy, so the test stops here instead of
    // failing later with a less clear error.
    void SetUp() override { ASSERT_TRUE(catalogue_.loaded()); }

    testing::ProjectorTestCatalogue catalogue_;
    // Declared after catalogue_ because it is built from that member's file. Members are destroyed
    // in reverse order, so the cache scope also ends before the catalogue it points to.
    const testing::CatalogueCacheScope shared_{catalogue_.file()};
};

TEST_F(LotL7, RequestIdsGoIntoTheCopy) {
    ScratchCatalogue scratch;
    PrepareAccessoryScratchDatabase(scratch, json::parse(kLinks));
    const std::int32_t copy2 = scratch.probe_to_catalogue.at(2);
    const std::int32_t copy3 = scratch.probe_to_catalogue.at(3);
    // The row has a new id in the copy. If it had kept the 2, the checks below could not tell a
    // translated id from an untouched one.
    EXPECT_NE(copy2, 2);

    struct Case {
        std::int32_t frame_choice;
        std::int32_t forwarded;
    };
    // A choice above 1000 holds 1000 plus an accessory id. 1003 means row 3 and becomes 1000 +
    // copy3; 1005 names id 5, which the case does not have, so it becomes 1000 + 900000 + 5.
    // Values up to 1000 carry no id and pass unchanged.
    const Case cases[] = {{1003, 1000 + copy3},
                          {1005, 1000 + 900005},
                          {1001, 1000 + 900001},
                          {0, 0},
                          {1000, 1000},
                          {1, 1},
                          {-7, -7}};
    for (const Case& c : cases) {
        const json request = AccessoryRequestIntoCopy(
            {{"links", "rows"}, {"frame_choice", c.frame_choice}, {"extra", 1}}, scratch);
        // "links" is dropped, since the rows are already in the copy, and unknown members such as
        // "extra" are kept.
        EXPECT_EQ(request, json({{"frame_choice", c.forwarded}, {"extra", 1}})) << c.frame_choice;
    }
    // Hand ids are plain ids without the 1000: 2 is mapped, the absent 7 is moved up by 900000,
    // and 0 and -1 stay.
    EXPECT_EQ(AccessoryRequestIntoCopy({{"hand_ids", {2, 0, -1, 7}}}, scratch),
              json({{"hand_ids", {copy2, 0, -1, 900007}}}));
    // Numbers are read as 32-bit integers, fractions cut.
    EXPECT_EQ(AccessoryRequestIntoCopy({{"frame_choice", 1003.9}}, scratch)["frame_choice"], 1000 + copy3);
    EXPECT_THROW(AccessoryRequestIntoCopy({{"hand_ids", {"2"}}}, scratch), json::type_error);
    EXPECT_THROW(AccessoryRequestIntoCopy({{"frame_choice", "1003"}}, scratch), json::type_error);
}

TEST_F(LotL7, TranslationsThatLeaveThe32BitRangeAreRefused) {
    ScratchCatalogue scratch;
    PrepareAccessoryScratchDatabase(scratch, json::array());
    // The largest unmapped id that still fits: adding 900000 gives exactly the 32-bit maximum.
    // Negative ids are not moved, so the minimum passes too.
    EXPECT_EQ(AccessoryIdIntoCopy(scratch, 2147483647 - 900000), 2147483647);
    EXPECT_EQ(AccessoryIdIntoCopy(scratch, -2147483647 - 1), -2147483647 - 1);
    const json links = json::parse(kLinks);
    EXPECT_EQ(LotErrorOf(ParityLotL7, "ResolveAccessories",
                         {{"links", links}, {"frame_choice", 0}, {"hand_ids", {2, 2147483000}}}),
              "accessory id out of range: 2147483000");
    // The id inside this choice is 2147482000, which also leaves the range once 900000 is added.
    // The message nevertheless gives the choice as it was sent.
    EXPECT_EQ(LotErrorOf(ParityLotL7, "ResolveAccessories", {{"links", links}, {"frame_choice", 2147483000}}),
              "accessory id out of range: 2147483000");
}

TEST_F(LotL7, AnswerIdsComeBackInTheCaseNumbering) {
    ScratchCatalogue scratch;
    PrepareAccessoryScratchDatabase(scratch, json::parse(kLinks));
    const std::int32_t copy2 = scratch.probe_to_catalogue.at(2);
    const std::int32_t copy3 = scratch.probe_to_catalogue.at(3);
    // 52 is an accessory of the copied catalogue itself, as one fitted automatically would be.
    json answer = {
        {"frame", {{"id_accessory", copy3}, {"label", "Rig"}}},
        {"frame_choice", 1000 + 900005},
        {"hand", {{{"id_accessory", 900007}}, {{"id_accessory", copy2}}, {{"id_accessory", 52}}}},
        {"choices", {{{"id_accessory", copy3}, {"value", 1000 + copy3}}, {{"value", 1000}}}},
        {"hand_ids", {copy2, 900007}},
        {"value", "text"},
        {"id_accessory", 900000},
    };
    // Works in place, at any depth, and by member name. 900007 goes back to 7 and 1000 + copy3 to
    // 1003, while 52 is in no map and stays. "hand_ids" is not translated, nor is 900000 itself,
    // which would give id 0.
    MapAccessoryIdsBack(answer, scratch);
    EXPECT_EQ(answer, json({
                          {"frame", {{"id_accessory", 3}, {"label", "Rig"}}},
                          {"frame_choice", 1005},
                          {"hand", {{{"id_accessory", 7}}, {{"id_accessory", 2}}, {{"id_accessory", 52}}}},
                          {"choices", {{{"id_accessory", 3}, {"value", 1003}}, {{"value", 1000}}}},
                          {"hand_ids", {copy2, 900007}},
                          {"value", "text"},
                          {"id_accessory", 900000},
                      }));
    json unsigned_id = json::parse(R"({"id_accessory": 18446744073709551615, "frame_choice": 900990})");
    MapAccessoryIdsBack(unsigned_id, scratch);
    // Compared as text because JSON equality casts between signed and unsigned, so an id wrongly
    // narrowed to -1 would count as equal. The choice 900990 holds 899990, which is below the
    // moved ids, so it stays as well.
    EXPECT_EQ(unsigned_id.dump(), R"({"frame_choice":900990,"id_accessory":18446744073709551615})");
}

TEST_F(LotL7, ResolveAccessoriesWithTheCasesOwnRows) {
    const json answer =
        ParityLotL7("ResolveAccessories",
                    {{"links", json::parse(kLinks)}, {"frame_choice", 1003}, {"hand_ids", {2, 0, -1, 7}}});
    EXPECT_EQ(answer.at("frame_choice"), 1003);
    EXPECT_EQ(answer.at("frame").at("id_accessory"), 3);
    EXPECT_EQ(answer["frame"]["valid"], true);
    // Row 4 was not asked for: a cap is fitted automatically. Of the hand ids only 2 names a row,
    // so 0, -1 and 7 add nothing.
    ASSERT_EQ(answer.at("caps").size(), 1u);
    EXPECT_EQ(answer["caps"][0]["id_accessory"], 4);
    ASSERT_EQ(answer.at("hand").size(), 1u);
    EXPECT_EQ(answer["hand"][0]["id_accessory"], 2);

    const json none =
        ParityLotL7("ResolveAccessories", {{"links", json::parse(kLinks)}, {"frame_choice", 1005}});
    // The choice makes the trip into the copy and back even though no row matches it.
    EXPECT_EQ(none.at("frame_choice"), 1005);
    EXPECT_EQ(none["frame"]["valid"], false);
    EXPECT_EQ(none["hand"], json::array());

    const json frames =
        ParityLotL7("ListAccessoryChoices", {{"links", json::parse(kLinks)}, {"frames", true}});
    ASSERT_EQ(frames.at("choices").size(), 1u);
    EXPECT_EQ(frames["choices"][0]["id_accessory"], 3);
    EXPECT_EQ(frames["choices"][0]["value"], 1003);
    const json hand =
        ParityLotL7("ListAccessoryChoices", {{"links", json::parse(kLinks)}, {"frames", false}});
    // The cap is missing here because it is fitted automatically and not offered by hand.
    ASSERT_EQ(hand.at("choices").size(), 1u);
    EXPECT_EQ(hand["choices"][0]["id_accessory"], 2);
}

TEST_F(LotL7, ProbeRowsReadOnlyTheirOwnMember) {
    struct Case {
        const char* type_label;
        bool automatic;
    };
    // The whole label has to be "cap" in any mix of cases; longer and shorter labels do not count.
    // The extra id and the invalid "links" must have no effect.
    for (const Case& c : {Case{"Cap", true}, Case{"cap", true}, Case{"CAP", true}, Case{"cAp", true},
                          Case{"Caps", false}, Case{"Capping", false}, Case{"Ca", false}, Case{"", false}}) {
        EXPECT_EQ(ParityLotL7("IsAutomaticAccessoryType",
                              {{"type_label", c.type_label}, {"id_accessory", 52}, {"links", "ignored"}}),
                  json({{"automatic", c.automatic}}))
            << c.type_label;
    }
    // A cap is fitted unless it clashes with the lens body.
    for (const auto& [conflict, blocks] : {std::pair{0, false}, std::pair{1, false}, std::pair{2, true}}) {
        EXPECT_EQ(ParityLotL7("AccessoryConflictBlocks", {{"conflict", conflict}, {"type_label", "Filter"}}),
                  json({{"blocks", blocks}}))
            << conflict;
    }
    EXPECT_THROW(ParityLotL7("IsAutomaticAccessoryType", json::object()), json::out_of_range);
    EXPECT_THROW(ParityLotL7("AccessoryConflictBlocks", {{"conflict", "2"}}), json::type_error);
    // The refusal comes from the scratch database, which shows that the value is written there and
    // read back.
    EXPECT_EQ(LotErrorOf(ParityLotL7, "AccessoryConflictBlocks", {{"conflict", 3}}),
              "scratch database: conflict 1: ConflictType must be 1 (shadow) or 2 (body), got 3");
}

TEST_F(LotL7, OtherNamesGoToTheGeneratorSideWithoutACatalogue) {
    EXPECT_EQ(
        ParityLotL7("ResolveStackFrameChoice", {{"stored_choice", 0}, {"legacy_custom_frame_enabled", true}}),
        json({{"choice", 1}}));
    EXPECT_EQ(LotErrorOf(ParityLotL7, "X", json::object()), "unknown L7 function: X");
    // Only the exact name takes the scratch path.
    EXPECT_EQ(LotErrorOf(ParityLotL7, "resolveAccessories", json::object()),
              "unknown L7 function: resolveAccessories");
    // This name is known but refused with a message of its own, unlike the unknown names above.
    EXPECT_EQ(LotErrorOf(ParityLotL7, "ListAddableAccessories", json::object()),
              "ListAddableAccessories: no counterpart in this host");
}

TEST_F(LotL7, AMissingLinkListIsRefusedBeforeAnyScratchFolder) {
    const kt::ScratchFolder temporary;
    // Temporary files now go to an empty folder, where a leftover is easy to see. Declared after
    // the folder, so the variable is restored before the folder is removed.
    const kt::ScopedEnvironment tmpdir("TMPDIR", temporary.path().string());
    EXPECT_THROW(ParityLotL7("ResolveAccessories", {{"frame_choice", 0}}), json::out_of_range);
    EXPECT_THROW(ParityLotL7("ListAccessoryChoices", {{"frames", true}}), json::out_of_range);
    EXPECT_TRUE(fs::is_empty(temporary.path()));
    // The copies of answered cases go with them too.
    ParityLotL7("ListAccessoryChoices", {{"links", json::parse(kLinks)}, {"frames", true}});
    EXPECT_TRUE(fs::is_empty(temporary.path()));
}

TEST(LotL7Catalogue, WithoutALoadedCatalogue) {
    // A plain TEST, so the fixture's catalogue is not in place. Even a check of one label needs
    // the copy and therefore fails.
    const testing::CatalogueCacheScope none(fs::path("/nonexistent/halyx/projectors.db"));
    EXPECT_EQ(LotErrorOf(ParityLotL7, "IsAutomaticAccessoryType", {{"type_label", "Cap"}}),
              "scratch database: copy of the catalogue: no catalogue is loaded");
}

TEST(WriteAccessoryRowJson, OneProbeRow) {
    // Only the type label and the conflict come from the arguments; the rest of the row is fixed.
    EXPECT_EQ(WriteAccessoryRowJson("Cap", 2),
              json::parse(R"([{"id_accessory": 1, "label": "Probe", "ref": "P1",
        "type_label": "Cap", "is_frame": false, "frame_type_label": "", "conflict": 2}])"));
}

}  // namespace
}  // namespace cinema
