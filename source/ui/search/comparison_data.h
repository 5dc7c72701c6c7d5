// What the compare page shows of the pinned models: one header per model the catalogue still knows, one row
// per listable result field (numbers with their best value marked) and a last "Throw coverage" row of range
// bars on the union of the models' throw ranges, optionally reduced to the rows in which the models differ.
// Pure functions of the window's record and its catalogue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/search/search_state.h"

namespace cinema {

// One pinned model: one column of the sheet.
struct ComparePin {
    std::int32_t modelId = 0;
    std::string name;
    std::string brand;  // empty without a brand row
    bool isSelected = false;

    bool operator==(const ComparePin&) const = default;
};

// One value of one row for one pin.
struct CompareCell {
    std::string text;
    std::string unit;
    std::string caption;  // bar cells: the range under the bar
    bool best = false;
    bool missing = false;
    bool isBar = false;
    double scaleMin = 0.0;
    double scaleMax = 0.0;
    double low = 0.0;
    double high = 0.0;

    bool operator==(const CompareCell&) const = default;
};

// One compared field.
struct CompareRow {
    std::string label;
    std::string detail;  // a second line under the label; empty for value rows
    std::vector<CompareCell> cells;
    bool tall = false;  // a bar row

    bool operator==(const CompareRow&) const = default;
};

struct ComparisonData {
    std::vector<ComparePin> pins;
    std::vector<CompareRow> rows;
};

// Appends a row of values; with direction +1 (-1) every cell holding the highest (lowest) value above 0 is
// marked best, unless all values are equal. A cell with an empty text is missing and never best. `units`,
// `values` and `texts` run parallel, one entry per pin.
void AddNumericCompareRow(std::vector<CompareRow>& rows, const std::string& label, std::int32_t direction,
                          const std::vector<std::string>& units, const std::vector<double>& values,
                          const std::vector<std::string>& texts);
// Appends a row of plain texts, one per pin; an empty text is missing.
void AddTextCompareRow(std::vector<CompareRow>& rows, const std::string& label,
                       const std::vector<std::string>& texts);

// The pins and rows of the window's comparison; pinned ids the catalogue lacks are skipped.
ComparisonData BuildComparisonData(const SearchState& dialog);

}  // namespace cinema
