/*
 * Pins down small rules for emitting, soloing, grouping and colouring the rows of a manager table,
 * with every expected value written out by hand. The rule functions take plain flags, names, lists
 * and colours and are judged on the value they return. No state passes from one test to the next,
 * so the order in which they run does not matter. Much of the weight lies on the corners: empty
 * lists, empty names, duplicate entries, moves past the end and colours outside 0 to 1.
 */
#include "math/manager_rules.h"

#include <gtest/gtest.h>

namespace common_ketra {
namespace {

using Groups = std::vector<ManagerGroup>;

TEST(ManagerRules, LightSoloAndCounts) {
    EXPECT_TRUE(ProjectorEmits(true, true, false));
    EXPECT_FALSE(ProjectorEmits(true, true, true));
    EXPECT_FALSE(ProjectorEmits(false, true, false));
    EXPECT_FALSE(ProjectorEmits(true, false, false));
    EXPECT_TRUE(SourceLights(true, true, true));
    EXPECT_FALSE(SourceLights(false, true, true));
    EXPECT_FALSE(SourceLights(true, false, true));
    EXPECT_FALSE(SourceLights(true, true, false));

    // The result is the inverse of the input as soon as one flag is set. With no flag set it stays
    // all false, since inverting there would set every entry.
    EXPECT_EQ(ReconcileSolo({false, true, false}), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(ReconcileSolo({false, false}), (std::vector<bool>{false, false}));
    EXPECT_EQ(ReconcileSolo({true, true}), (std::vector<bool>{false, false}));
    EXPECT_TRUE(ReconcileSolo({}).empty());

    const ManagerCounts none = CountManager({});
    EXPECT_EQ(none.live, 0);
    EXPECT_EQ(none.total, 0);
    // An empty table counts as all cut, which agrees with ManagerCutAllTarget({}) being true
    // below.
    EXPECT_TRUE(none.all_cut);
    const std::vector<ManagerRow> rows = {{true, true, false}, {true, true, true}, {true, false, false}};
    // Only the first row is live: the second has its third flag set and the third lacks its second
    // flag. That gives live 1 of total 3.
    const ManagerCounts c = CountManager(rows);
    EXPECT_EQ(c.live, 1);
    EXPECT_EQ(c.total, 3);
    EXPECT_FALSE(c.all_cut);
    EXPECT_FALSE(ManagerCutAllTarget(rows));
    EXPECT_TRUE(ManagerCutAllTarget({{true, true, true}, {false, true, false}}));
    EXPECT_TRUE(ManagerCutAllTarget({}));
    // The target is true only if some switch is still off, so an empty list gives false.
    EXPECT_FALSE(SwitchToggleTarget({}));
    EXPECT_FALSE(SwitchToggleTarget({true, true}));
    EXPECT_TRUE(SwitchToggleTarget({true, false}));
}

TEST(ManagerRules, TriStates) {
    // With 0 of 0 the count equals the total as well, so the zero case has to win over the All
    // case.
    EXPECT_EQ(GroupTriState(0, 0), TriState::None);
    EXPECT_EQ(GroupTriState(3, 3), TriState::All);
    EXPECT_EQ(GroupTriState(1, 3), TriState::Mixed);
    EXPECT_EQ(GroupTriState(0, 3), TriState::None);
    // The first state counts rows with the first flag, here 1 of 2. The second counts rows with
    // the first and second flags together, also 1 of 2, although both rows have the second flag
    // set.
    EXPECT_EQ(GroupTriStates({{true, true, false}, {false, true, false}}),
              std::make_pair(TriState::Mixed, TriState::Mixed));
    EXPECT_EQ(GroupTriStates({{false, true, false}, {false, true, false}}),
              std::make_pair(TriState::None, TriState::None));
    EXPECT_EQ(GroupTriStates({{true, true, true}, {true, false, false}}),
              std::make_pair(TriState::All, TriState::Mixed));  // muted does not count against
    EXPECT_STREQ(TriStateName(TriState::Mixed), "Mixed");
}

TEST(ManagerRules, UniqueGroupName) {
    // An empty wish falls back to "Group", and the suffix counts up from 1 to the first free
    // number. The comparison is case-sensitive, so "stage" is free beside "Stage".
    EXPECT_EQ(UniqueGroupName({"Group", "Group.1"}, ""), "Group.2");
    EXPECT_EQ(UniqueGroupName({"Stage"}, "stage"), "stage");
    EXPECT_EQ(UniqueGroupName({}, "Truss"), "Truss");
    EXPECT_EQ(UniqueGroupName({}, ""), "Group");
    std::vector<std::string> all = {"A"};
    for (int i = 1; i <= 999; ++i) all.push_back("A." + std::to_string(i));
    // Once .1 to .999 are all taken the wished name comes back unchanged, so a caller cannot rely
    // on the result being unique.
    EXPECT_EQ(UniqueGroupName(all, "A"), "A");
    // Index 0 holds the bare "A", so index 500 is "A.500", and the gap is filled again.
    all.erase(all.begin() + 500);
    EXPECT_EQ(UniqueGroupName(all, "A"), "A.500");
}

TEST(ManagerRules, GroupListOperations) {
    const Groups table = {{"A", true}, {"", false}, {"B", false}};
    // Known entries keep their order and flag, even "B", which is not in the names. The unnamed
    // entry goes, and "C" is appended once although listed twice.
    EXPECT_EQ(ReconcileGroups(table, {"C", "A", "", "C"}), (Groups{{"A", true}, {"B", false}, {"C", false}}));
    EXPECT_EQ(ReconcileGroups({{"A", false}, {"A", true}}, {"A"}), (Groups{{"A", false}, {"A", true}}));

    EXPECT_EQ(PruneEmptyGroups(table, {"B", "B"}), (Groups{{"B", false}}));
    EXPECT_EQ(PruneEmptyGroups(table, {"A", ""}), (Groups{{"A", true}, {"", false}}));

    const Groups abc = {{"A", false}, {"B", true}, {"C", false}};
    EXPECT_EQ(AddGroup(abc, ""), abc);
    EXPECT_EQ(AddGroup(abc, "B"), abc);
    EXPECT_EQ(AddGroup(abc, "D").back(), (ManagerGroup{"D", false}));
    // Each entry of that name is renamed and keeps its own flag; entries that now share a name are
    // not merged.
    EXPECT_EQ(RenameGroup({{"A", true}, {"B", false}, {"A", false}}, "A", "B"),
              (Groups{{"B", true}, {"B", false}, {"B", false}}));
    EXPECT_EQ(DeleteGroup({{"A", true}, {"B", false}, {"A", false}}, "A"), (Groups{{"B", false}}));
    EXPECT_EQ(MoveGroup(abc, "A", -1), abc);
    EXPECT_EQ(MoveGroup(abc, "C", 1), abc);
    EXPECT_EQ(MoveGroup(abc, "Z", 1), abc);
    // The move swaps the two ends of the step and leaves "B" in the middle; taking "A" out and
    // inserting it again would give B, C, A.
    EXPECT_EQ(MoveGroup(abc, "A", 2), (Groups{{"C", false}, {"B", true}, {"A", false}}));
    EXPECT_EQ(MoveGroup(abc, "B", -1), (Groups{{"B", true}, {"A", false}, {"C", false}}));
    EXPECT_EQ(ToggleGroupCollapsed({{"A", true}, {"B", false}, {"A", false}}, "A"),
              (Groups{{"A", false}, {"B", false}, {"A", true}}));
}

TEST(ManagerRules, Colours) {
    const RgbColour flat{0.1, 0.2, 0.3}, body{0.7, 0.6, 0.5}, white{1, 1, 1};
    EXPECT_EQ(BeamColour(false, false, 2, flat, body), white);
    EXPECT_EQ(BeamColour(false, true, 0, flat, body), white);
    EXPECT_EQ(BeamColour(true, false, 0, flat, body), body);
    EXPECT_EQ(BeamColour(true, true, 0, flat, body), white);
    EXPECT_EQ(BeamColour(true, true, 2, flat, body), flat);
    EXPECT_EQ(ScreenColour(2, flat, body), flat);
    EXPECT_EQ(ScreenColour(1, flat, body), body);

    // The largest channel, 0.2, is scaled to 0.5, and the same factor 2.5 takes 0.1 to 0.25, which
    // keeps the hue.
    EXPECT_EQ(LiftColourToHalfBrightness({0.2, 0.1, 0}), (RgbColour{0.5, 0.25, 0}));
    // Without a positive channel there is nothing to scale, so the result is mid grey.
    EXPECT_EQ(LiftColourToHalfBrightness({-1, 0, 0}), (RgbColour{0.5, 0.5, 0.5}));
    // A colour already bright enough is not scaled; only the channel above 1 is clamped.
    EXPECT_EQ(LiftColourToHalfBrightness({2, 0.3, 0.1}), (RgbColour{1, 0.3, 0.1}));
    EXPECT_EQ(LiftColourToHalfBrightness({0.5, 0.0, 0.2}), (RgbColour{0.5, 0.0, 0.2}));
}

}  // namespace
}  // namespace common_ketra
