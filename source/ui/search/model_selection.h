// The search window's selection and the filter gadgets' half of the query: selecting a model brings its
// lens and accessory rows, the results' selected mark and the datasheet up to date; the brand combo and the
// lumens range show what the typed terms say; the gadgets write their brand and lumens back as terms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/projector_database.h"
#include "ui/search/search_fields.h"
#include "ui/search/search_state.h"

namespace cinema {

// Makes the model the selected one (nothing when it already is): its lens rows settle the lens, then its
// accessory rows, the result rows (keeping the view) and the datasheet are rebuilt.
void SelectModel(SearchState& dialog, std::int32_t modelId);

// Whether "Add to Scene" may be pressed: a selected model the catalogue knows.
bool AddButtonEnabled(const SearchState& dialog);

// What the brand combo and the lumens gadgets show for the terms.
struct FilterGadgetValues {
    std::int32_t brandIndex = 0;  // an entry of `brandIds`; 0 "All brands"
    std::int32_t min = 0;
    std::int32_t max = 0;

    bool operator==(const FilterGadgetValues&) const = default;
};
// The brand entry whose label equals the last "brand" term's value without regard to case (whole text),
// and the lumens range of the "lumens" terms (a later term overrides an earlier one), clamped into the
// gadgets' range. Terms without an operator never count.
FilterGadgetValues FilterGadgetsFromQuery(const SearchState& dialog, const std::vector<QueryTerm>& terms);

// The brand combo's entries after "All brands": the brands with a label, sorted by label without regard to
// case (stable), with their ids.
struct BrandComboEntry {
    std::string label;
    std::int32_t brandId = 0;
};
std::vector<BrandComboEntry> BrandComboEntries(const common_ketra::ProjectorDatabase& database);

// The upper bound of the lumens gadgets: the brightest model's ISO lumens, at least 5000, rounded up to a
// multiple of 5000; at most the largest multiple of 5000 an int32 holds.
std::int32_t LumensCeiling(const common_ketra::ProjectorDatabase& database);

// The search line with its "brand" terms replaced by one naming the brand of combo entry `brandEntry`
// (none for entry 0 or an unknown one). Every other term stays as typed.
std::string BrandComboQueryText(const SearchState& dialog, std::string_view line, std::int32_t brandEntry);
// The search line with its "lumens" terms replaced by "min-max" (none when both ends are at their defaults).
// Every other term stays as typed, a partly typed brand among them. A maximum below the minimum is raised to
// it; `max` answers the value the maximum gadgets then show.
std::string LumensGadgetsQueryText(const SearchState& dialog, std::string_view line, std::int32_t min,
                                   std::int32_t& max);

// The line with "key=" appended (after a blank unless the line is empty or ends in one); the caret goes to
// its end.
std::string AppendFieldText(std::string_view line, std::string_view key);

}  // namespace cinema
