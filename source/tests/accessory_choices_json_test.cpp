/*
 * Checks the JSON choice lists that WriteAccessoryChoicesJson makes for a projector, a lens and
 * one of two kinds, frames or hand accessories. One test catalogue is loaded for the whole suite
 * and shared by the tests, which read it through two helpers: one returns the raw pairs of menu
 * value and object, the other reduces them to names. The tests cover naming, sort order, conflict
 * suffixes and inputs that have no choices.
 */
#include "projector/cones/accessory_choices_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accessory_test_catalogue.h"

namespace cinema {
namespace {

using nlohmann::json;

class AccessoryChoicesJsonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { catalogue_ = new testing::AccessoryTestCatalogue(); }
    static void TearDownTestSuite() {
        delete catalogue_;
        catalogue_ = nullptr;
    }
    // A catalogue that failed to load stops each test here, before a helper dereferences the
    // pointer.
    void SetUp() override { ASSERT_TRUE(catalogue_ != nullptr && catalogue_->loaded()); }

    static std::vector<std::pair<std::int32_t, json>> Choices(std::int32_t projector, std::int32_t lens,
                                                              bool frames) {
        return WriteAccessoryChoicesJson(catalogue_->db(), projector, lens, frames);
    }
    // Besides collecting the names in list order, this checks the fields that agree in every
    // entry, so the tests that compare names cover them too.
    static std::vector<std::string> Names(std::int32_t projector, std::int32_t lens, bool frames) {
        std::vector<std::string> names;
        for (const auto& [value, object] : Choices(projector, lens, frames)) {
            EXPECT_EQ(object.at("value"), value);
            // The menu value is the accessory id plus 1000: id 43 is offered as 1043.
            EXPECT_EQ(object.at("id_accessory"), value - 1000);
            EXPECT_EQ(object.at("is_frame"), frames);
            names.push_back(object.at("name").get<std::string>());
        }
        return names;
    }

    static inline testing::AccessoryTestCatalogue* catalogue_ = nullptr;
};

TEST_F(AccessoryChoicesJsonTest, AFrameCollidingWithTheLens) {
    const auto pairs = Choices(4, 20, true);
    ASSERT_EQ(pairs.size(), 2u);
    // A frame without label, ref and frame-type label is named "Frame", which sorts before its neighbour.
    EXPECT_EQ(pairs[0].first, 1043);
    EXPECT_EQ(pairs[0].second,
              (json{{"id_accessory", 43}, {"value", 1043}, {"is_frame", true}, {"name", "Frame"}}));
    EXPECT_EQ(pairs[1].first, 1042);
    EXPECT_EQ(pairs[1].second, (json{{"id_accessory", 42},
                                     {"value", 1042},
                                     {"is_frame", true},
                                     {"name", "Frame A (Stack frame) -- collides with the lens"}}));
}

TEST_F(AccessoryChoicesJsonTest, HandAccessoriesSortByteByByteWithoutFramesOrCaps) {
    // No frame and no "cap" type in any letter case; "caps" is not automatic. Upper-case letters sort before
    // lower-case ones, and a suffixed name right after its prefix.
    EXPECT_EQ(Names(4, 20, false),
              (std::vector<std::string>{"Accessory", "Filter - ND", "Filter - ND -- shadowed by the lens",
                                        "Zeta", "caps - alpha"}));
    const auto pairs = Choices(4, 20, false);
    ASSERT_EQ(pairs.size(), 5u);
    // Accessory 71 comes before 70, so the order follows the names and not the ids.
    EXPECT_EQ(pairs[1].first, 1071);
    EXPECT_EQ(pairs[2].second, (json{{"id_accessory", 70},
                                     {"value", 1070},
                                     {"is_frame", false},
                                     {"name", "Filter - ND -- shadowed by the lens"}}));
}

// With lens 0 or -1 the two ND filters share one name, yet both stay in the list: equal names are
// not merged.
TEST_F(AccessoryChoicesJsonTest, NoLensGivesNoConflictSuffix) {
    for (const std::int32_t lens : {0, -1}) {
        EXPECT_EQ(Names(4, lens, true), (std::vector<std::string>{"Frame", "Frame A (Stack frame)"}));
        EXPECT_EQ(Names(4, lens, false), (std::vector<std::string>{"Accessory", "Filter - ND", "Filter - ND",
                                                                   "Zeta", "caps - alpha"}));
    }
}

// An empty list is the answer for ids that are zero, negative or unknown, and no error is raised.
TEST_F(AccessoryChoicesJsonTest, UnknownOrBareProjectorsGiveNoChoices) {
    for (const std::int32_t projector : {99, 1, 0, -4}) {
        for (const bool frames : {true, false})
            EXPECT_TRUE(Choices(projector, 20, frames).empty()) << projector;
    }
}

}  // namespace
}  // namespace cinema
