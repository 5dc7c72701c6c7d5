/*
 * Turns the window's matches into the columns and rows of the results table. RefreshResults drives
 * the work: it builds the columns, clears the group keys, lets BuildGroupedRows split the models
 * level by level and sort them at the bottom, then stores the finished table in the state. Group
 * headers refer to their keys by index, so the key list and the rows must be rebuilt together.
 * Whenever there are matches the state's database must be set, because the cells and sort keys are
 * read through it.
 */
#include "ui/search/result_rows.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "ui/search/result_fields.h"
#include "ui/search/search_fields.h"

namespace cinema {

namespace {

using common_ketra::ProjectorDatabase;
using common_ketra::ProjectorRecord;

// Grouping levels beyond this many are not used.
constexpr std::size_t kMaxGroupLevels = 3;

std::size_t GroupLevelCount(const SearchState& dialog) {
    return std::min(dialog.groupLevels.size(), kMaxGroupLevels);
}

std::int32_t ModelIndent(const SearchState& dialog) {
    return kResultIndentPerLevel * static_cast<std::int32_t>(GroupLevelCount(dialog));
}

// What a model sorts by, read once per model and sort.
struct SortKey {
    bool numeric = false;
    double value = -1.0;  // numeric: below 0 for no value
    std::string text;     // otherwise: the bare value text
    std::string name;     // the display name, for ties
};

// Id 0 and ids outside the table are refused before the lookup, which would answer with the
// "Model" row. They sort as text; an unknown id has an empty text, so the names alone decide.
bool NumericSortColumn(std::int32_t fieldId) {
    return fieldId >= 1 && fieldId < static_cast<std::int32_t>(kResultFieldCount) &&
           ResultFieldById(fieldId).numeric;
}

// The column comes from the window, not from the model, so all keys of one sort agree on being
// numeric. SortsBefore counts on this and asks only its first key.
SortKey MakeSortKey(const SearchState& dialog, const ProjectorRecord& model) {
    SortKey key;
    key.numeric = NumericSortColumn(dialog.sortColumn);
    if (key.numeric) {
        key.value = FieldNumericValue(*dialog.database, model, dialog.sortColumn);
    } else {
        key.text = FieldValueText(*dialog.database, model, dialog.sortColumn);
    }
    key.name = ProjectorDisplayName(model);
    return key;
}

bool SortsBefore(const SortKey& a, const SortKey& b, bool ascending) {
    std::int32_t c = 0;
    if (a.numeric) {
        const bool a_none = a.value < 0.0;
        const bool b_none = b.value < 0.0;
        // Models without a value come after every model with one, whatever the direction.
        if (a_none != b_none) return b_none;
        // When both models lack a value the result stays 0 and the names decide.
        if (!a_none) c = a.value < b.value ? -1 : (a.value > b.value ? 1 : 0);
    } else {
        c = CompareNoCase(a.text, b.text);
    }
    // The direction turns the column comparison alone; ties are listed by ascending name either
    // way.
    if (!ascending) c = -c;
    if (c != 0) return c < 0;
    return CompareNoCase(a.name, b.name) < 0;
}

// The models are borrowed pointers to catalogue records; a group owns just its list of them.
struct ResultGroup {
    double order = 0.0;
    std::string label;
    std::vector<const ProjectorRecord*> models;
};

}  // namespace

std::vector<ResultTableColumn> BuildResultColumns(const SearchState& dialog) {
    std::vector<ResultTableColumn> columns;
    columns.reserve(dialog.resultColumns.size());
    for (std::size_t p = 0; p < dialog.resultColumns.size(); ++p) {
        const std::int32_t f = dialog.resultColumns[p];
        const ResultField& field = ResultFieldById(f);
        ResultTableColumn column;
        column.fieldId = f;
        column.label = std::string(field.label);
        column.numeric = field.numeric;
        // A column beyond the stored widths gets 0.
        column.width = p < dialog.columnWidths.size() ? dialog.columnWidths[p] : 0;
        for (const ProjectorRecord* model : dialog.matches) {
            std::string text = FieldDisplayText(*dialog.database, *model, f);
            // Length is measured in bytes, so "×" counts as two. Of equally long texts the first
            // is kept.
            if (text.size() > column.widestText.size()) column.widestText = std::move(text);
        }
        columns.push_back(std::move(column));
    }
    return columns;
}

// Builds both keys on every call, which suits a single comparison; BuildGroupedRows prepares its
// keys beforehand instead.
bool CompareResultModels(const SearchState& dialog, const ProjectorRecord& a, const ProjectorRecord& b) {
    return SortsBefore(MakeSortKey(dialog, a), MakeSortKey(dialog, b), dialog.sortAscending);
}

// The cells follow the order of resultColumns, as BuildResultColumns does, so a cell and its
// column share a position.
ResultRow BuildModelRow(const SearchState& dialog, const ProjectorRecord& model) {
    ResultRow row;
    row.modelId = model.IdProjector;
    row.modelName = ProjectorDisplayName(model);
    row.cells.reserve(dialog.resultColumns.size());
    for (const std::int32_t f : dialog.resultColumns)
        row.cells.push_back(FieldDisplayText(*dialog.database, model, f));
    row.indent = ModelIndent(dialog);
    row.pinned = std::find(dialog.pinnedModels.begin(), dialog.pinnedModels.end(), model.IdProjector) !=
                 dialog.pinnedModels.end();
    row.selected = model.IdProjector == dialog.selectedModelId;
    return row;
}

// Works through one grouping level per call and recurses with the members of each open group. Past
// the last level, or with a negative level, it sorts the models it was given and appends their
// rows. Rows and group keys are both appended, so the caller must empty them before the first
// call.
void BuildGroupedRows(SearchState& dialog, std::vector<ResultRow>& rows,
                      std::vector<const ProjectorRecord*> models, std::int32_t level,
                      const std::string& parentKey) {
    if (level >= 0 && static_cast<std::size_t>(level) < GroupLevelCount(dialog)) {
        const std::int32_t f = dialog.groupLevels[level];
        std::vector<ResultGroup> groups;
        std::unordered_map<std::string, std::size_t> byLabel;
        for (const ProjectorRecord* model : models) {
            GroupBucket bucket = GroupValue(*dialog.database, *model, f);
            // The map copies the label, which leaves the original free to be moved into the new
            // group. The index offered is the position that group is about to take.
            const auto [it, added] = byLabel.try_emplace(bucket.label, groups.size());
            // The first model met fixes the group's order.
            if (added) groups.push_back({bucket.order, std::move(bucket.label), {}});
            groups[it->second].models.push_back(model);
        }
        std::stable_sort(groups.begin(), groups.end(), [](const ResultGroup& a, const ResultGroup& b) {
            if (a.order != b.order) return a.order < b.order;
            return CompareNoCase(a.label, b.label) < 0;
        });
        for (ResultGroup& group : groups) {
            // The key is the whole path of labels, so a group "B" under "A" and another "B" under
            // "C" collapse separately. The control character keeps the joined labels apart.
            std::string key = parentKey + '\x1F' + group.label;
            ResultRow header;
            header.level = level;
            header.isGroup = true;
            header.collapsed = dialog.collapsedGroups.count(key) > 0;
            // Taken before the key is appended below, so it is the index of this group's own key.
            header.keyIndex = static_cast<std::int32_t>(dialog.groupKeys.size());
            header.memberCount = static_cast<std::int32_t>(group.models.size());
            header.groupLabel = group.label;
            const bool collapsed = header.collapsed;
            rows.push_back(std::move(header));
            dialog.groupKeys.push_back(key);
            // A collapsed group keeps its header, key and member count, but its subgroups add
            // neither rows nor keys.
            if (!collapsed) BuildGroupedRows(dialog, rows, std::move(group.models), level + 1, key);
        }
        return;
    }
    // The keys are made once per model, because building texts inside the comparison would repeat
    // that work many times over.
    std::vector<std::pair<SortKey, const ProjectorRecord*>> keyed;
    keyed.reserve(models.size());
    for (const ProjectorRecord* model : models) keyed.emplace_back(MakeSortKey(dialog, *model), model);
    const bool ascending = dialog.sortAscending;
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
        return SortsBefore(a.first, b.first, ascending);
    });
    for (const auto& [key, model] : keyed) rows.push_back(BuildModelRow(dialog, *model));
}

void UpdateResultCountText(SearchState& dialog) {
    // Without a database the total is written as 0.
    dialog.resultCountText = std::to_string(dialog.matches.size()) + " of " +
                             std::to_string(dialog.database ? dialog.database->Projectors().size() : 0);
}

// Answers the id of the first model row in display order, or 0 when there is none, as when all
// groups are collapsed.
std::int32_t RefreshResults(SearchState& dialog, bool keepScroll) {
    ResultsTableData table;
    table.columns = BuildResultColumns(dialog);
    dialog.groupKeys.clear();
    // The list of matches is passed as a copy, so grouping and sorting leave the window's own
    // catalogue order untouched.
    BuildGroupedRows(dialog, table.rows, dialog.matches, 0, std::string());
    std::int32_t first = 0;
    for (const ResultRow& row : table.rows) {
        if (row.isGroup) continue;
        if (first == 0) first = row.modelId;
        // Measures the model rows that were built, so names inside collapsed groups do not count.
        if (row.modelName.size() > table.widestName.size()) table.widestName = row.modelName;
    }
    table.indent = ModelIndent(dialog);
    table.sortColumn = dialog.sortColumn;
    table.sortAscending = dialog.sortAscending;
    table.keepScroll = keepScroll;
    // The table is completed locally and moved in as a whole, replacing the old one in a single
    // step.
    dialog.resultsTable = std::move(table);
    dialog.groupingLabels.clear();
    // Stops at the levels really used for grouping, so the labels match the headers in the rows.
    for (std::size_t i = 0; i < GroupLevelCount(dialog); ++i)
        dialog.groupingLabels.emplace_back(ResultFieldById(dialog.groupLevels[i]).label);
    dialog.resultsCount = static_cast<std::int32_t>(dialog.matches.size());
    dialog.compareCount = static_cast<std::int32_t>(dialog.pinnedModels.size());
    UpdateResultCountText(dialog);
    return first;
}

}  // namespace cinema
