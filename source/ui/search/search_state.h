// The record of the "Projector Search" window without its gadgets and drawing areas: the catalogue it
// searches, the matches of the last query, the selection, the comparison pins, the result columns, the
// grouping and the lumens ceiling, with the values a new window starts from, and the data its rebuilds hand
// to the drawing areas (result rows, datasheet, lens list). It lives as long as the window's command, so
// everything here survives closing and re-opening the window.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "db/projector_database.h"

namespace cinema {

// One chip of the chip row: the chip text of an accepted term and the index of that term in the line.
struct FilterChip {
    std::string text;
    std::int32_t termIndex = 0;
    bool muted = false;  // true for a term on a known field, false for a free word

    bool operator==(const FilterChip&) const = default;
};

// One lens of the selected model.
struct LensRow {
    std::int32_t lensId = 0;
    std::string name;
    std::string typeText;
    std::string throwText;
    std::string apertureText;
    bool isDefault = false;
    bool isSelected = false;
    double throwMin = 0.0;
    double throwMax = 0.0;
    double lossWide = -1.0;  // -1: no value
    double lossTele = -1.0;

    bool operator==(const LensRow&) const = default;
};

// One accessory allowed for the selected model.
struct AccessoryRow {
    std::string name;
    std::string typeText;
    std::string note;  // the conflict with the selected lens: "Shadow", "Collides" or empty
};

// One visible column of the results table.
struct ResultTableColumn {
    std::int32_t fieldId = 0;
    std::string label;
    std::string widestText;  // the longest display text of the field over the matches
    bool numeric = false;
    std::int32_t width = 0;  // 0: automatic

    bool operator==(const ResultTableColumn&) const = default;
};

// One row of the results table: a group header or a model.
struct ResultRow {
    std::int32_t level = 0;  // a group's depth, 0 the outermost
    bool isGroup = false;
    bool collapsed = false;
    std::int32_t keyIndex = 0;     // a group's key in `groupKeys`
    std::int32_t memberCount = 0;  // every model of the group, also in collapsed subgroups
    std::string groupLabel;
    std::int32_t modelId = 0;
    std::string modelName;
    std::vector<std::string> cells;  // a model's display text per result column
    std::int32_t indent = 0;         // unscaled pixels
    bool pinned = false;
    bool selected = false;
};

// What the results table shows.
struct ResultsTableData {
    std::vector<ResultRow> rows;
    std::vector<ResultTableColumn> columns;
    std::string widestName;
    std::int32_t indent = 0;
    std::int32_t sortColumn = 0;
    bool sortAscending = false;
    bool keepScroll = false;
};

// One datasheet row.
struct SpecRow {
    std::string label;
    std::string value;
    std::string note;  // the unit after the value, or empty
    bool notCommunicated = false;

    bool operator==(const SpecRow&) const = default;
};

// What the lens list shows.
struct LensListData {
    std::vector<LensRow> rows;
    double scaleMin = 0.0;
    double scaleMax = 1.0;
    std::string rangeText = "-";
};

struct SearchState {
    // The catalogue searched: the cache's at the last opening, or an empty placeholder that is never loaded.
    std::shared_ptr<const common_ketra::ProjectorDatabase> database =
        std::make_shared<const common_ketra::ProjectorDatabase>(common_ketra::DefaultDatabasePath());
    bool databaseAvailable = false;
    std::string databaseVersion;
    std::int32_t activeTab = 0;  // 0 the results page, 1 the compare page
    // The models that pass the query, in catalogue order; they point into `database`.
    std::vector<const common_ketra::ProjectorRecord*> matches;
    std::vector<LensRow> lensRows;
    std::vector<std::string> freeWords;  // lower-cased
    std::vector<AccessoryRow> accessoryRows;
    std::vector<std::int32_t> pinnedModels;
    bool differencesOnly = false;
    std::int32_t selectedModelId = 0;  // 0: none
    std::int32_t selectedLensId = 0;   // 0: none
    std::int32_t specModelId = 0;
    std::int32_t sortColumn = 3;  // "Lumens"
    bool sortAscending = false;
    std::vector<std::int32_t> resultColumns{3, 6};  // "Lumens", "Resolution"
    std::vector<std::int32_t> columnWidths{0, 0};   // 0: automatic
    std::int32_t specListWidth = 0;
    std::int32_t lensListWidth = 0;
    bool lensLossApplied = false;
    std::vector<std::int32_t> groupLevels{1, 6};  // "Brand", "Resolution"; at most three
    std::vector<std::string> groupKeys;
    std::set<std::string> collapsedGroups;
    std::vector<std::int32_t> brandIds;
    std::int32_t lumensCeiling = 50000;
    // The chips the chip row shows, one per accepted term of the last query.
    std::vector<FilterChip> chips;

    // What the last rebuild of the results gave the results table, the grouping bar (its levels' labels),
    // the tabs (results and compare counts) and the count text.
    ResultsTableData resultsTable;
    std::vector<std::string> groupingLabels;
    std::int32_t resultsCount = 0;
    std::int32_t compareCount = 0;
    std::string resultCountText;
    // What the last datasheet rebuild (of `specModelId`) gave the datasheet list and the lens list.
    std::vector<SpecRow> specRows;
    LensListData lensList;
};

}  // namespace cinema
