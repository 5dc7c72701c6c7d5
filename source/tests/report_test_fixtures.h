// Reports and scenes the report tests share: the one-rig scene whose second machine ran out of lens shift,
// the report of one placement table over it, and the demo report changed so that a round trip carries more
// than defaults.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/batch/unit_checks.h"
#include "report/rb_model.h"

namespace cinema::testing {

// The unit checks' own fixtures (report/batch/unit_checks.h): the one-rig scene whose second machine ran out
// of lens shift, the placement table over it, and the demo report changed for a round trip.
inline RbSceneData LensRangeScene() {
    return LensRangeFixtureScene();
}
inline RbReport LensRangeReport() {
    return LensRangeFixtureReport();
}
inline RbReport ChangedDemoReport(const RbSceneData& scene) {
    return RoundTripFixtureReport(scene);
}

// One expected cell of a table: its row, its column and its text.
struct ExpectedCell {
    std::size_t row;
    std::size_t column;
    std::string text;
};

inline void ExpectCells(const RbTable& table, const std::vector<ExpectedCell>& cells) {
    for (const ExpectedCell& cell : cells) {
        ASSERT_LT(cell.row, table.rows.size()) << cell.text;
        ASSERT_LT(cell.column, table.rows[cell.row].cells.size()) << cell.text;
        EXPECT_EQ(table.rows[cell.row].cells[cell.column].text, cell.text) << cell.row << ", " << cell.column;
    }
}

}  // namespace cinema::testing
