/*
 * Keeps the selected model in step with the views built from it, and translates between the typed
 * query and the filter gadgets in both directions. FilterGadgetsFromQuery reads parsed terms into
 * gadget values, while BrandComboQueryText and LumensGadgetsQueryText turn gadget values back into
 * a new line through QueryToText. Both directions index `brandIds` and compare with
 * `lumensCeiling` in the record, so these must be filled before either is used. BrandComboEntries
 * and LumensCeiling derive such values from the catalogue.
 */
#include "ui/search/model_selection.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "db/catalogue_json.h"
#include "ui/search/query_texts.h"
#include "ui/search/result_rows.h"
#include "ui/search/spec_sheet.h"

namespace cinema {

using common_ketra::ProjectorDatabase;

namespace {

constexpr std::int32_t kLumensStep = 5000;
constexpr std::int32_t kSearchFieldBrand = 0;
constexpr std::int32_t kSearchFieldLumens = 10;

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

void SelectModel(SearchState& dialog, std::int32_t modelId) {
    // Choosing the selected model again rebuilds nothing, so this is no way to force a refresh.
    if (modelId == dialog.selectedModelId) return;
    dialog.selectedModelId = modelId;
    // The old model's lens must not carry over. BuildLensRows settles the new one, and the
    // accessory rows read it, hence the order of the calls.
    dialog.selectedLensId = 0;
    BuildLensRows(dialog, modelId);
    BuildAccessoryRows(dialog, modelId, dialog.selectedLensId);
    RefreshResults(dialog, true);
    RefreshSpecSheet(dialog);
}

bool AddButtonEnabled(const SearchState& dialog) {
    return dialog.selectedModelId > 0 && dialog.database != nullptr &&
           dialog.database->FindProjector(dialog.selectedModelId) != nullptr;
}

FilterGadgetValues FilterGadgetsFromQuery(const SearchState& dialog, const std::vector<QueryTerm>& terms) {
    std::int32_t min = 0;
    // Without a usable lumens term the gadgets show the full range, 0 up to the ceiling.
    std::int32_t max = dialog.lumensCeiling;
    std::string brand;
    for (const QueryTerm& term : terms) {
        if (!term.hasOperator) continue;
        const SearchField* field = FindSearchField(term.field);
        if (field == nullptr) continue;
        if (field->id == kSearchFieldLumens) {
            const NumericCondition c = ParseNumericCondition(term.value, DefaultOpForTerm(term, field->kind));
            if (!c.valid) continue;
            // Whole numbers by cutting off the fraction, saturated into int32.
            const std::int32_t a = common_ketra::TruncateToInt32(c.a);
            // One-sided conditions move only their own end: at least 5000 followed by at most
            // 20000 gives 5000..20000. Strict and inclusive comparisons look the same in the
            // gadgets, and any other operator leaves both ends alone.
            switch (c.op) {
                case CompareOp::Between:
                    min = a;
                    max = common_ketra::TruncateToInt32(c.b);
                    break;
                case CompareOp::LessEqual:
                case CompareOp::Less:
                    max = a;
                    break;
                case CompareOp::GreaterEqual:
                case CompareOp::Greater:
                    min = a;
                    break;
                default:
                    break;
            }
        } else if (field->id == kSearchFieldBrand) {
            brand = LowerAscii(term.value);
        }
    }
    FilterGadgetValues values;
    if (!brand.empty() && dialog.database != nullptr) {
        // Entry 0 is "All brands" and holds no brand to compare; it stays the answer when no label
        // matches.
        for (std::size_t i = 1; i < dialog.brandIds.size(); ++i) {
            const common_ketra::LookupRow* row = dialog.database->FindBrand(dialog.brandIds[i]);
            if (row != nullptr && LowerAscii(row->Label) == brand) {
                values.brandIndex = static_cast<std::int32_t>(i);
                break;
            }
        }
    }
    const LumensGadgetValues clamped = ClampLumensGadgetValues(min, max, dialog.lumensCeiling);
    values.min = clamped.min;
    values.max = clamped.max;
    return values;
}

std::vector<BrandComboEntry> BrandComboEntries(const ProjectorDatabase& database) {
    std::vector<BrandComboEntry> entries;
    for (const common_ketra::LookupRow& row : database.Brands()) {
        if (!row.Label.empty()) entries.push_back({row.Label, row.Id});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const BrandComboEntry& a, const BrandComboEntry& b) {
        return CompareNoCase(a.label, b.label) < 0;
    });
    return entries;
}

std::int32_t LumensCeiling(const ProjectorDatabase& database) {
    double largest = kLumensStep;
    for (const common_ketra::ProjectorRecord& model : database.Projectors()) {
        // An infinite value would otherwise push the ceiling to its top.
        if (std::isfinite(model.LumensNormalISO)) largest = std::max(largest, model.LumensNormalISO);
    }
    // The integer division drops the remainder: 2147483647 / 5000 is 429496, which makes
    // 2147480000.
    constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max() / kLumensStep * kLumensStep;
    const double steps = std::ceil(largest / kLumensStep);
    // Compared as doubles before the cast, because converting a double beyond int32 is undefined.
    // A brightest model of 12300 lumens gives ceil(2.46) = 3 steps, so 15000.
    if (steps * kLumensStep >= kTop) return kTop;
    return static_cast<std::int32_t>(steps) * kLumensStep;
}

std::string BrandComboQueryText(const SearchState& dialog, std::string_view line, std::int32_t brandEntry) {
    std::string brand;
    if (brandEntry > 0 && brandEntry < static_cast<std::int32_t>(dialog.brandIds.size()) &&
        dialog.database != nullptr) {
        const common_ketra::LookupRow* row = dialog.database->FindBrand(dialog.brandIds[brandEntry]);
        if (row != nullptr) brand = row->Label;
    }
    return QueryToText(line, "brand", brand);
}

std::string LumensGadgetsQueryText(const SearchState& dialog, std::string_view line, std::int32_t min,
                                   std::int32_t& max) {
    // Raised through the clamp rather than set to min directly, so that the maximum stays within
    // the gadgets' range.
    if (max < min) max = ClampLumensGadgetValues(min, min, dialog.lumensCeiling).max;
    std::string lumens;
    // With a ceiling of 30000, the range 0 to 30000 writes no term, while 5000 to 30000 writes
    // "5000-30000".
    if (min > 0 || max < dialog.lumensCeiling) lumens = std::to_string(min) + "-" + std::to_string(max);
    return QueryToText(line, "lumens", lumens);
}

std::string AppendFieldText(std::string_view line, std::string_view key) {
    std::string text(line);
    if (!text.empty() && text.back() != ' ') text += ' ';
    text.append(key);
    text += '=';
    return text;
}

}  // namespace cinema
