/*
 * Turns the pinned ids into a table of plain values for the compare sheet. The ids are first
 * resolved to catalogue records, which fixes the columns; then the result fields are walked in
 * their order, and each listable one except the throw range adds a row with one cell per record.
 * The throw ranges get their own row at the end, and the filter for differences runs last, on the
 * finished rows. Pins and cells match by position alone, so both must keep the same order.
 */
#include "ui/search/comparison_data.h"

#include <algorithm>

#include "ui/search/query_texts.h"
#include "ui/search/result_fields.h"

namespace cinema {

namespace {

using common_ketra::ProjectorRecord;

constexpr std::int32_t kThrowRangeField = 24;
constexpr std::string_view kRangeDash = " \xE2\x80\x93 ";  // " – "

// A row the models differ in: some cell's text, caption or missing flag is not the first cell's.
bool RowDiffers(const CompareRow& row) {
    // The early return keeps begin() + 1 valid. A row with a single cell has nothing to compare
    // and counts as equal.
    if (row.cells.empty()) return false;
    const CompareCell& first = row.cells.front();
    return std::any_of(row.cells.begin() + 1, row.cells.end(), [&](const CompareCell& c) {
        return c.text != first.text || c.caption != first.caption || c.missing != first.missing;
    });
}

void AddThrowCoverageRow(std::vector<CompareRow>& rows, const SearchState& dialog,
                         const std::vector<const ProjectorRecord*>& models) {
    // Two passes are needed, because a bar cell stores the scale of the whole row, which is known
    // only after the last model. Ranges of 1.2 to 1.8 and 1.5 to 3.0 put both bars on a scale from
    // 1.2 to 3.0.
    std::vector<ThrowRange> ranges;
    ranges.reserve(models.size());
    double lo = 0.0;
    double hi = 1.0;
    bool any = false;
    for (const ProjectorRecord* model : models) {
        const ThrowRange range = ProjectorThrowRange(*dialog.database, model->IdProjector);
        ranges.push_back(range);
        // A range whose upper end is not above its lower end leaves the scale alone, and its cell
        // becomes missing in the second pass.
        if (range.max <= range.min) continue;
        lo = any ? std::min(lo, range.min) : range.min;
        hi = any ? std::max(hi, range.max) : range.max;
        any = true;
    }
    CompareRow row;
    row.label = "Throw coverage";
    row.tall = true;
    if (any) row.detail = RangeText(lo, hi, kRangeDash);
    for (const ThrowRange& range : ranges) {
        CompareCell cell;
        if (range.max > range.min) {
            cell.isBar = true;
            cell.scaleMin = lo;
            cell.scaleMax = hi;
            cell.low = range.min;
            cell.high = range.max;
            cell.caption = RangeText(range.min, range.max, kRangeDash);
        } else {
            cell.missing = true;
        }
        row.cells.push_back(std::move(cell));
    }
    rows.push_back(std::move(row));
}

}  // namespace

void AddNumericCompareRow(std::vector<CompareRow>& rows, const std::string& label, std::int32_t direction,
                          const std::vector<std::string>& units, const std::vector<double>& values,
                          const std::vector<std::string>& texts) {
    bool has_best = false;
    double best = 0.0;
    if (direction != 0 && !values.empty()) {
        for (const double v : values) {
            // Zero, negative and NaN values cannot become the best. With direction -1 the values
            // 0, 3, 2, 2 give 2, and both cells holding it are marked if they have a text.
            if (!(v > 0.0)) continue;
            if (!has_best || (direction > 0 ? v > best : v < best)) best = v;
            has_best = true;
        }
        // Zeros do count here: 0 and 5 are not equal, so the 5 keeps its mark, while the value of
        // a lone pin gets none.
        const bool all_equal =
            std::all_of(values.begin(), values.end(), [&](double v) { return v == values.front(); });
        if (all_equal) has_best = false;
    }
    CompareRow row;
    row.label = label;
    for (std::size_t i = 0; i < values.size(); ++i) {
        CompareCell cell;
        cell.text = i < texts.size() ? texts[i] : std::string();
        cell.missing = cell.text.empty();
        if (!cell.missing && i < units.size()) cell.unit = units[i];
        // An exact comparison is enough, as `best` is a copy of one of these values.
        cell.best = has_best && !cell.missing && values[i] == best;
        row.cells.push_back(std::move(cell));
    }
    rows.push_back(std::move(row));
}

void AddTextCompareRow(std::vector<CompareRow>& rows, const std::string& label,
                       const std::vector<std::string>& texts) {
    CompareRow row;
    row.label = label;
    for (const std::string& text : texts) {
        CompareCell cell;
        cell.text = text;
        cell.missing = text.empty();
        row.cells.push_back(std::move(cell));
    }
    rows.push_back(std::move(row));
}

ComparisonData BuildComparisonData(const SearchState& dialog) {
    ComparisonData data;
    const common_ketra::ProjectorDatabase& database = *dialog.database;
    std::vector<const ProjectorRecord*> models;
    for (const std::int32_t id : dialog.pinnedModels) {
        const ProjectorRecord* model = database.FindProjector(id);
        if (model == nullptr) continue;
        // The record and its pin are added together, after the lookup, so that column i of the
        // sheet belongs to cell i of every row.
        models.push_back(model);
        const auto* brand = database.FindBrand(model->IdBrand);
        data.pins.push_back({model->IdProjector, ProjectorDisplayName(*model),
                             brand != nullptr ? brand->Label : std::string(),
                             model->IdProjector == dialog.selectedModelId});
    }
    if (models.empty()) return data;

    for (const ResultField& field : ResultFields()) {
        if (!field.listable || field.id == kThrowRangeField) continue;
        std::vector<std::string> texts;
        std::vector<std::string> units;
        std::vector<double> values;
        for (const ProjectorRecord* model : models) {
            texts.push_back(FieldValueText(database, *model, field.id));
            values.push_back(FieldNumericValue(database, *model, field.id));
            units.emplace_back(FieldUnit(field.id));
        }
        if (field.numeric) {
            AddNumericCompareRow(data.rows, std::string(field.label), field.preferredDirection, units, values,
                                 texts);
        } else {
            AddTextCompareRow(data.rows, std::string(field.label), texts);
        }
    }
    AddThrowCoverageRow(data.rows, dialog, models);

    // With one pin no row differs, so no rows remain. In the throw row the captions and missing
    // flags decide, since its cells have no text.
    if (dialog.differencesOnly)
        std::erase_if(data.rows, [](const CompareRow& row) { return !RowDiffers(row); });
    return data;
}

}  // namespace cinema
