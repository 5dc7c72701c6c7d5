/*
 * Builds the entries of the column, search-field and grouping menus and evaluates the answers. An
 * entry's id is a base constant plus a field's id or index, and the matching function subtracts
 * the same base to get it back. Column and grouping choices change the search state and then
 * refresh the results; a rejected answer leaves both as they were. The search-field menu merely
 * looks up its entry, and the last function writes query terms back as text.
 */
#include "ui/search/menu_choices.h"

#include <algorithm>

#include "ui/search/result_fields.h"
#include "ui/search/result_rows.h"

namespace cinema {

namespace {

bool Contains(const std::vector<std::int32_t>& ids, std::int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void SortByNameWhenGone(SearchState& dialog) {
    // Sorting must not depend on a column that has just been removed, so this runs after the
    // columns have changed and before the results are refreshed.
    if (Contains(dialog.resultColumns, dialog.sortColumn)) return;
    dialog.sortColumn = 0;
    dialog.sortAscending = true;
}

}  // namespace

std::vector<MenuItem> ColumnMenuItems(const SearchState& dialog) {
    std::vector<MenuItem> items{{kColumnMenuAddAll, "Add all"}, {kColumnMenuRemoveAll, "Remove all"}};
    for (const ResultField& field : ResultFields()) {
        if (!field.listable) continue;
        std::string text = Contains(dialog.resultColumns, field.id) ? "\xE2\x80\xA2 " : "";
        text += field.label;
        items.push_back({kColumnMenuBase + field.id, std::move(text)});
    }
    return items;
}

bool ApplyColumnMenuChoice(SearchState& dialog, std::int32_t answer) {
    if (answer == kColumnMenuAddAll || answer == kColumnMenuRemoveAll) {
        dialog.resultColumns.clear();
        if (answer == kColumnMenuAddAll) {
            for (const ResultField& field : ResultFields()) {
                if (field.listable) dialog.resultColumns.push_back(field.id);
            }
        }
        // Every column starts again with a width entry of 0, which also discards the widths of
        // columns that were already there.
        dialog.columnWidths.assign(dialog.resultColumns.size(), 0);
        SortByNameWhenGone(dialog);
        RefreshResults(dialog, false);
        return true;
    }
    const std::int32_t fieldId = answer - kColumnMenuBase;
    // The range is tested first, so that ResultFieldById is reached only with an id from 1 to
    // kResultFieldCount - 1.
    if (fieldId < 1 || fieldId >= static_cast<std::int32_t>(kResultFieldCount) ||
        !ResultFieldById(fieldId).listable) {
        return false;
    }
    const auto it = std::find(dialog.resultColumns.begin(), dialog.resultColumns.end(), fieldId);
    // The widths run parallel to the columns; a short list is padded first so that both stay in step.
    dialog.columnWidths.resize(dialog.resultColumns.size(), 0);
    if (it == dialog.resultColumns.end()) {
        dialog.resultColumns.push_back(fieldId);
        dialog.columnWidths.push_back(0);
    } else {
        // The width goes first, because its position is computed from `it`, which the erase on the
        // next line invalidates.
        dialog.columnWidths.erase(dialog.columnWidths.begin() + (it - dialog.resultColumns.begin()));
        dialog.resultColumns.erase(it);
        SortByNameWhenGone(dialog);
    }
    RefreshResults(dialog, true);
    return true;
}

std::vector<MenuItem> FieldMenuItems(SearchFieldKind kind) {
    std::vector<MenuItem> items;
    const auto& fields = SearchFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].kind != kind) continue;
        std::string text(fields[i].key);
        text += ":   ";
        text += fields[i].label;
        // The id holds the index in the whole table, not the place in this menu. If the first two
        // fields are of another kind, the first entry is kFieldMenuBase + 2, and FieldMenuChoice
        // finds row 2 again.
        items.push_back({kFieldMenuBase + static_cast<std::int32_t>(i), std::move(text)});
    }
    return items;
}

const SearchField* FieldMenuChoice(std::int32_t answer) {
    const std::int32_t row = answer - kFieldMenuBase;
    if (row < 0 || row >= static_cast<std::int32_t>(kSearchFieldCount)) return nullptr;
    return &SearchFields()[row];
}

std::vector<MenuItem> GroupLevelMenuItems(const SearchState& dialog) {
    std::vector<MenuItem> items;
    for (const ResultField& field : ResultFields()) {
        if (field.id == 0 || Contains(dialog.groupLevels, field.id)) continue;
        items.push_back({kGroupLevelMenuBase + field.id, std::string(field.label)});
    }
    return items;
}

bool ApplyGroupLevelChoice(SearchState& dialog, std::int32_t answer) {
    const std::int32_t fieldId = answer - kGroupLevelMenuBase;
    // At the limit a further level is refused before the answer is looked at.
    if (static_cast<std::int32_t>(dialog.groupLevels.size()) >= kMaxGroupLevels) return false;
    if (fieldId < 1 || fieldId >= static_cast<std::int32_t>(kResultFieldCount)) return false;
    // Only an offered entry counts: a level already in use is not added twice.
    if (Contains(dialog.groupLevels, fieldId)) return false;
    dialog.groupLevels.push_back(fieldId);
    dialog.collapsedGroups.clear();
    RefreshResults(dialog, false);
    return true;
}

std::string QueryTextWithoutTerm(const std::vector<QueryTerm>& terms, std::int32_t skipIndex) {
    std::string text;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        // An index that matches no term, such as -1, leaves nothing out.
        if (static_cast<std::int32_t>(i) == skipIndex) continue;
        if (!text.empty()) text += ' ';
        // A term with a space is quoted to keep it in one piece. Leaving out index 0 of the raw
        // terms a, b c and d gives "b c" d, without a leading space.
        const bool quote = terms[i].raw.find(' ') != std::string::npos;
        if (quote) text += '"';
        text += terms[i].raw;
        if (quote) text += '"';
    }
    return text;
}

}  // namespace cinema
