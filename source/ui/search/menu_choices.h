// The entries of the search window's pop-up menus (result columns, searchable fields, grouping levels) and
// what a chosen entry changes in the window's record; also the search text without one of its terms. A
// dismissed menu (answer 0) or an answer no entry holds changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/search/search_fields.h"
#include "ui/search/search_state.h"

namespace cinema {

struct MenuItem {
    std::int32_t id = 0;
    std::string text;

    bool operator==(const MenuItem&) const = default;
};

// Ids of the column menu.
inline constexpr std::int32_t kColumnMenuBase = 900600;  // + result field id 1..24
inline constexpr std::int32_t kColumnMenuAddAll = 900627;
inline constexpr std::int32_t kColumnMenuRemoveAll = 900628;
// Ids of the field menu: four submenus and one entry per search field row.
inline constexpr std::int32_t kFieldMenuText = 900001;
inline constexpr std::int32_t kFieldMenuNumbers = 900002;
inline constexpr std::int32_t kFieldMenuOptions = 900003;
inline constexpr std::int32_t kFieldMenuLenses = 900004;
inline constexpr std::int32_t kFieldMenuBase = 900100;  // + search field row 0..27
// Ids of the grouping-level menu.
inline constexpr std::int32_t kGroupLevelMenuBase = 900200;  // + result field id 1..26
inline constexpr std::int32_t kMaxGroupLevels = 3;
inline constexpr std::string_view kGroupLevelsFull =
    "Three levels is as deep as the tree goes. Drop one to add another.";

// "Add all", "Remove all", then every listable field with "• " before those shown as columns.
std::vector<MenuItem> ColumnMenuItems(const SearchState& dialog);
// Applies a column menu answer and rebuilds the results; false (nothing changed) for any other answer.
bool ApplyColumnMenuChoice(SearchState& dialog, std::int32_t answer);

// The rows of one kind of search field as "key:   Label".
std::vector<MenuItem> FieldMenuItems(SearchFieldKind kind);
// The search field row of a field menu answer, or none.
const SearchField* FieldMenuChoice(std::int32_t answer);

// Every result field but the model name that is not a grouping level yet.
std::vector<MenuItem> GroupLevelMenuItems(const SearchState& dialog);
// Appends the chosen grouping level, expands every group and rebuilds the results; false for an answer that
// names no offered field or when three levels are in use.
bool ApplyGroupLevelChoice(SearchState& dialog, std::int32_t answer);

// The terms joined by blanks, without the one at skipIndex; a term holding a blank is quoted again.
std::string QueryTextWithoutTerm(const std::vector<QueryTerm>& terms, std::int32_t skipIndex);

}  // namespace cinema
