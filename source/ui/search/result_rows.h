// The rows of the search window's results table: the matches grouped by up to three levels (group header
// rows with their member counts; collapsed groups keep their models out), the models of each group sorted by
// the sort column, the columns with their headers and widest texts, and the count text. Sorts are stable:
// groups and models that compare equal keep the catalogue order, so rows never reshuffle between keystrokes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/projector_database.h"
#include "ui/search/search_state.h"

namespace cinema {

// Unscaled pixels of indent per grouping level.
inline constexpr std::int32_t kResultIndentPerLevel = 14;

// Rebuilds the columns, `groupKeys`, the rows, the grouping labels, the tab counts and the count text into
// the state; answers the id of the first model row, 0 when there is none.
std::int32_t RefreshResults(SearchState& dialog, bool keepScroll);

// One column per entry of `resultColumns`: its field's label and numeric flag, the stored width of its
// position (0 beyond `columnWidths`), and the longest display text over the matches (the first of equal
// length).
std::vector<ResultTableColumn> BuildResultColumns(const SearchState& dialog);

// Appends the rows of one level: at a grouping level a header per group (ordered by the group's order, then
// by label without regard to case) with its models' rows below unless its key is collapsed; below the last
// level the models, sorted. The key of a group is its parent's key, 0x1F and its label.
void BuildGroupedRows(SearchState& dialog, std::vector<ResultRow>& rows,
                      std::vector<const common_ketra::ProjectorRecord*> models, std::int32_t level,
                      const std::string& parentKey);

ResultRow BuildModelRow(const SearchState& dialog, const common_ketra::ProjectorRecord& model);

// a before b: by the sort column (numbers with the models without a value last in both directions, texts
// without regard to case, an empty text first), ties by display name ascending.
bool CompareResultModels(const SearchState& dialog, const common_ketra::ProjectorRecord& a,
                         const common_ketra::ProjectorRecord& b);

// "N of M": the matches out of the catalogue's models.
void UpdateResultCountText(SearchState& dialog);

}  // namespace cinema
