// Lot "L8"'s sweep "DbScan": one answer holding the generator side's catalogue scan of the shared catalogue,
// the generator side's and the gadgets' answers over a fixed grid of throw ratios, spans, image ratios and
// renames, and the lot's own answers over fixed grids of gradient positions, illuminances, luma ranges, solo
// masks and group names.
#pragma once

#include <nlohmann/json.hpp>

namespace cinema::l8_sweep {

// a x (b / a)^(i / n) for i = 0 ... n, as floating-point JSON numbers: n + 1 values from exactly a; [a] for
// n = 0, [] for n < 0.
nlohmann::json LogSpacedTicks(double a, double b, int n);

// The sample grid the sweep hands "GridPg" (and, its first two lists, the gadgets' "Grid"): "trs" (415
// throw ratios), "spans" (585 [low, high]), "ratios" (14 [ratio_h, ratio_v, matrix_h, matrix_v]) and
// "renames" (800 [current name, remembered auto name, model label, lens label]).
nlohmann::json SampleGridJson();

// {"db", "pg", "am", "gradient", "lux", "lux_text", "ranges", "solo", "groups"}. The input is not read.
// Raises "no shared database" when no catalogue is loaded, and the errors of what it calls unchanged (no
// partial answer). The solo masks and group names run on scratch host objects and documents; the group names
// need the projector scene hook registered.
nlohmann::json DbScan(const nlohmann::json& input);

}  // namespace cinema::l8_sweep
