// Reports and scenes the report tests share: the one-rig scene whose second machine ran out of lens shift,
// the report of one placement table over it, and the demo report changed so that a round trip carries more
// than defaults.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/rb_model.h"

namespace cinema::testing {

// One projector "Left", a rig of 2 x 1 at 3840 x 2400: its second machine's lens had to go to -90 %
// vertically (beyond its range) and lands 12 cm off the shared image, pitched 8.83 degrees.
inline RbSceneData LensRangeScene() {
    RbSceneData scene;
    scene.document_name = "rig";
    RbSceneProjector& p = scene.projectors.emplace_back();
    p.label = "P1";
    p.name = "Left";
    p.rig_rows = 2;
    p.rig_columns = 1;
    p.resolution_width = 3840;
    p.resolution_height = 2400;
    p.shift_fits = true;
    p.image_circle_known = true;
    p.units.emplace_back();
    RbRigUnit& second = p.units.emplace_back();
    second.index = 1;
    second.row = 1;
    second.shift_v = -90.0;
    second.shift_v_beyond_range = true;
    second.lands_off = true;
    second.landing_distance = 12.0;
    second.hpb = Vector(0.0, 8.83, 0.0);
    return scene;
}

// Section 1 "Placement" holding block 1, a placement table with both options on.
inline RbReport LensRangeReport() {
    RbReport report;
    RbSection& section = report.sections.emplace_back();
    section.id = 1;
    section.title = "Placement";
    RbBlock& block = section.blocks.emplace_back();
    block.id = 1;
    block.kind = kRbBlockTable;
    block.table_kind = kRbTablePlacement;
    return report;
}

// The demo report with its second section's flag set and a rigs table, both options off, appended to its
// first section.
inline RbReport ChangedDemoReport(const RbSceneData& scene) {
    RbReport report = RbDemoReport(scene);
    report.sections.at(1).flag = true;
    RbBlock rigs = RbNewBlock(report, kRbBlockTable);
    rigs.table_kind = kRbTableRigs;
    rigs.expand_stacks = false;
    rigs.flag_out_of_range = false;
    report.sections.at(0).blocks.push_back(rigs);
    return report;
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
