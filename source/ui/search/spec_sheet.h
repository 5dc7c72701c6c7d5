// The selected model's panels of the search window: its datasheet (label, value and unit rows: the standard
// rows always, marked not communicated without a value; the optional rows only with one; one row per
// accessory), its lens rows in display order with the selected lens settled, and its accessory rows with
// their conflicts with the selected lens. The query's free words narrow the lens and accessory lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/projector_database.h"
#include "ui/search/search_state.h"

namespace cinema {

// One accessory allowed for a model, with its conflict with the lens: "Shadow" (conflict type 1),
// "Collides" (2) or empty.
struct AccessoryConflict {
    std::int32_t accessoryId = 0;
    std::string_view label;

    bool operator==(const AccessoryConflict&) const = default;
};
struct AccessoryConflictLabel {
    std::int32_t accessoryId = 0;
    std::string label;

    bool operator==(const AccessoryConflictLabel&) const = default;
};

// One entry per accessory the catalogue offers the model (and, with a lens, the model-lens pair), in the
// catalogue's order.
std::vector<AccessoryConflict> AccessoryConflictList(const common_ketra::ProjectorDatabase& database,
                                                     std::int32_t projectorId, std::int32_t lensId);
// The same with owned labels.
std::vector<AccessoryConflictLabel> AccessoryConflictLabels(const common_ketra::ProjectorDatabase& database,
                                                            std::int32_t projectorId, std::int32_t lensId);

// Rebuilds the datasheet of the selected model into `specRows` and the lens list's data (rows with the
// selected lens marked, the model's throw range and its text) into `lensList`; both empty, with the range
// (0, 1) and "-", without a model the catalogue knows.
void RefreshSpecSheet(SearchState& dialog);

// A standard row (not communicated when the value is empty), and an optional row (only with a value).
void AddSpecRow(std::vector<SpecRow>& rows, std::string label, std::string value, std::string unit);
void AddSpecRowIfPresent(std::vector<SpecRow>& rows, std::string label, std::string value, std::string unit);

// The model's lenses (narrowed to those that hold every free word that matches one of them), in display
// order; keeps the selected lens while it is listed, else selects the default relation's lens, else the
// first listed, else none.
void BuildLensRows(SearchState& dialog, std::int32_t modelId);

// The accessories of the model with their conflicts with the lens, narrowed by the free words that match
// one of them; all of them when none passes.
void BuildAccessoryRows(SearchState& dialog, std::int32_t modelId, std::int32_t lensId);

// The free words, in their order, that some accessory of the list (one the catalogue has) holds in its Label,
// Ref or 3D model name.
std::vector<std::string> WordsMatchingAccessories(const SearchState& dialog,
                                                  const std::vector<AccessoryConflict>& accessories);

// Appends the accessory's row (its Label, else Ref, else "Accessory"; its type's label, "-" without a type
// row); nothing for an accessory the catalogue does not have.
void AddAccessoryRow(SearchState& dialog, std::int32_t accessoryId, std::string_view note);

}  // namespace cinema
