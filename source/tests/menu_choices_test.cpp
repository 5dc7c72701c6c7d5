// The search window's menu entries and what a chosen entry changes: result columns, grouping levels, the
// field menu's rows, and the search text without one term.
#include "ui/search/menu_choices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/search/result_fields.h"

namespace cinema {
namespace {

// The trailing space belongs to the prefix, so a shown entry reads as this prefix directly
// followed by the field's label.
const std::string kBullet = "\xE2\x80\xA2 ";

// A default state shows columns 3 and 6. The two bulk entries come first, so column id sits at
// index id + 1: column 1 at items[2] and column 24 at items[25], which makes 26 entries.
TEST(SearchMenuChoices, ColumnMenuMarksTheShownColumns) {
    SearchState state;
    const std::vector<MenuItem> items = ColumnMenuItems(state);
    ASSERT_EQ(items.size(), 26u);
    EXPECT_EQ(items[0], (MenuItem{900627, "Add all"}));
    EXPECT_EQ(items[1], (MenuItem{900628, "Remove all"}));
    for (std::int32_t id = 1; id <= 24; ++id) {
        const MenuItem& item = items[id + 1];
        EXPECT_EQ(item.id, 900600 + id);
        const bool shown = id == 3 || id == 6;
        EXPECT_EQ(item.text, (shown ? kBullet : "") + std::string(ResultFieldById(id).label)) << id;
    }
}

// Each row applies one menu answer to a prepared state and compares the return value and all four
// fields. An answer minus 900600 is the column to toggle, while 900627 and 900628 act on the whole
// list. A refused answer must return false and leave the state as it was.
TEST(SearchMenuChoices, ColumnChoicesKeepWidthsParallelAndTheSortValid) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> columns;
        std::vector<std::int32_t> widths;
        // 0 is the sort that needs no listed column, and the sort falls back to it, ascending,
        // when the sorted column goes away.
        std::int32_t sortColumn;
        bool ascending;
        std::int32_t answer;
        bool applied;
        std::vector<std::int32_t> wantColumns;
        std::vector<std::int32_t> wantWidths;
        std::int32_t wantSort;
        bool wantAscending;
    };
    std::vector<std::int32_t> all;
    for (std::int32_t id = 1; id <= 24; ++id) all.push_back(id);
    // For "removes the sorted column", 900603 gives column 3, so index 0 leaves both lists and {6}
    // with {40} remains; the sort pointed at 3 and becomes 0, ascending. In "short widths are
    // padded" the missing widths count as 0, so column 3 still has a width after 6 is removed.
    const std::vector<Case> cases = {
        {"adds Power", {3, 6}, {90, 0}, 3, false, 900612, true, {3, 6, 12}, {90, 0, 0}, 3, false},
        {"removes the sorted column", {3, 6}, {90, 40}, 3, false, 900603, true, {6}, {40}, 0, true},
        {"removes another column", {3, 6}, {90, 40}, 3, false, 900606, true, {3}, {90}, 3, false},
        {"add all sorted by name descending",
         {3},
         {90},
         0,
         false,
         900627,
         true,
         all,
         std::vector<std::int32_t>(24, 0),
         0,
         true},
        {"add all keeps a listed sort",
         {},
         {},
         6,
         true,
         900627,
         true,
         all,
         std::vector<std::int32_t>(24, 0),
         6,
         true},
        {"remove all", {3, 6}, {90, 40}, 3, false, 900628, true, {}, {}, 0, true},
        {"dismissed", {3, 6}, {90, 40}, 3, false, 0, false, {3, 6}, {90, 40}, 3, false},
        {"the model name is no entry", {3, 6}, {90, 40}, 3, false, 900600, false, {3, 6}, {90, 40}, 3, false},
        {"a band is no column", {3, 6}, {90, 40}, 3, false, 900625, false, {3, 6}, {90, 40}, 3, false},
        {"short widths are padded", {3, 6}, {}, 3, false, 900606, true, {3}, {0}, 3, false},
    };
    // A fresh state per row keeps one choice from influencing the next.
    for (const Case& c : cases) {
        SearchState state;
        state.resultColumns = c.columns;
        state.columnWidths = c.widths;
        state.sortColumn = c.sortColumn;
        state.sortAscending = c.ascending;
        EXPECT_EQ(ApplyColumnMenuChoice(state, c.answer), c.applied) << c.name;
        EXPECT_EQ(state.resultColumns, c.wantColumns) << c.name;
        EXPECT_EQ(state.columnWidths, c.wantWidths) << c.name;
        EXPECT_EQ(state.sortColumn, c.wantSort) << c.name;
        EXPECT_EQ(state.sortAscending, c.wantAscending) << c.name;
    }
}

// Every listed id is resolved back through FieldMenuChoice, so the menu and the lookup must agree
// on ids, kind and text.
TEST(SearchMenuChoices, FieldMenuListsEachKindAsKeyAndLabel) {
    std::size_t total = 0;
    for (const SearchFieldKind kind :
         {SearchFieldKind::Text, SearchFieldKind::Number, SearchFieldKind::YesNo, SearchFieldKind::Lens}) {
        const std::vector<MenuItem> items = FieldMenuItems(kind);
        EXPECT_FALSE(items.empty());
        for (const MenuItem& item : items) {
            const SearchField* field = FieldMenuChoice(item.id);
            // Stops the test here, because the next lines dereference the field.
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->kind, kind);
            EXPECT_EQ(item.text, std::string(field->key) + ":   " + std::string(field->label));
        }
        total += items.size();
    }
    // Each entry resolved to a field of the kind asked for, so no field is counted under two
    // kinds. The ids refused below, 900099 and 900128, leave room for exactly 28 between them.
    EXPECT_EQ(total, 28u);
    EXPECT_EQ(FieldMenuItems(SearchFieldKind::Text).front().text, "brand:   Brand");
    EXPECT_EQ(FieldMenuChoice(900099), nullptr);
    EXPECT_EQ(FieldMenuChoice(900128), nullptr);
    EXPECT_EQ(FieldMenuChoice(0), nullptr);
}

// Ids are 900200 plus the field number. Of 26 fields the default levels 1 and 6 are left out,
// which gives 24 entries.
TEST(SearchMenuChoices, GroupLevelsOfferTheOtherFieldsUpToThree) {
    SearchState state;  // Brand, Resolution
    const std::vector<MenuItem> items = GroupLevelMenuItems(state);
    ASSERT_EQ(items.size(), 24u);
    EXPECT_EQ(items.front(), (MenuItem{900202, "Series"}));
    EXPECT_EQ(items[items.size() - 2], (MenuItem{900225, "Brightness band"}));
    EXPECT_EQ(items.back(), (MenuItem{900226, "Power band"}));
    for (const MenuItem& item : items) EXPECT_TRUE(item.id != 900201 && item.id != 900206) << item.text;

    // A collapsed group is planted to show that refused choices keep it and an accepted one clears
    // it.
    state.collapsedGroups = {"Aldrion"};
    EXPECT_FALSE(ApplyGroupLevelChoice(state, 900201));  // already a level
    EXPECT_FALSE(ApplyGroupLevelChoice(state, 0));
    // One past the last field, 26.
    EXPECT_FALSE(ApplyGroupLevelChoice(state, 900227));
    EXPECT_EQ(state.groupLevels, (std::vector<std::int32_t>{1, 6}));
    EXPECT_EQ(state.collapsedGroups.size(), 1u);

    ASSERT_TRUE(ApplyGroupLevelChoice(state, 900226));
    EXPECT_EQ(state.groupLevels, (std::vector<std::int32_t>{1, 6, 26}));
    EXPECT_TRUE(state.collapsedGroups.empty());
    // The tree is full.
    EXPECT_FALSE(ApplyGroupLevelChoice(state, 900203));
    // Field 3 is not a level yet, so only the limit of three levels can refuse it.
    EXPECT_EQ(state.groupLevels.size(), 3u);
}

// The text is rebuilt from the remaining terms, not cut out of the original string. A term
// containing a space is quoted as a whole, so brand="Aldrion X" comes back as "brand=Aldrion X"
// with the quotes around key and value.
TEST(SearchMenuChoices, QueryTextWithoutOneTerm) {
    const std::vector<QueryTerm> three = TokenizeQuery("a \"b c\" d");
    ASSERT_EQ(three.size(), 3u);
    const std::vector<QueryTerm> two = TokenizeQuery("a \"b c\"");
    const std::vector<QueryTerm> fields = TokenizeQuery("lumens>5000 brand=\"Aldrion X\" zoom");
    struct Case {
        const std::vector<QueryTerm>* terms;
        // Zero-based; an index outside the list, such as -1 or 7, removes nothing.
        std::int32_t skip;
        std::string want;
    };
    const std::vector<Case> cases = {
        {&three, 1, "a d"},
        {&two, 0, "\"b c\""},
        {&two, 1, "a"},
        {&two, 7, "a \"b c\""},
        {&two, -1, "a \"b c\""},
        {&fields, 0, "\"brand=Aldrion X\" zoom"},
        {&fields, 2, "lumens>5000 \"brand=Aldrion X\""},
    };
    for (const Case& c : cases) EXPECT_EQ(QueryTextWithoutTerm(*c.terms, c.skip), c.want) << c.skip;
    EXPECT_EQ(QueryTextWithoutTerm(TokenizeQuery("a"), 0), "");
}

}  // namespace
}  // namespace cinema
