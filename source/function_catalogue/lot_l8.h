// Lot "L8": axis ticks and the throw-ratio scale, throw-ratio and image-ratio texts, auto names (one of them
// on a scratch copy of the catalogue), the brand catalogue, the luma map's gradient and display range, lux
// texts, solo flags on scratch objects and group names in a scratch document, answered by name, and the sweep
// "DbScan" over the shared catalogue and fixed grids of all of them (l8_sweep::DbScan). Most names go to the
// generator side (GeneratorLotL8) or to the attribute-manager gadgets (GadgetL8Function).
#pragma once

#include <span>
#include <string>

#include <nlohmann/json.hpp>

namespace cinema {

// Raises "unknown L8 function " + the name for a name it does not answer (matched exactly), the refusals of
// the cases this host cannot replay, the scratch catalogue's "scratch database: " errors, and the errors of
// the generator side, the gadgets and the JSON library unchanged.
nlohmann::json ParityLotL8(const std::string& function, const nlohmann::json& input);

// {"rgb", "rgb_lut"}: the default luma gradient's colour at the position and that of its colour table.
// Raises "the default Luma gradient could not be rendered" when either cannot be made.
nlohmann::json SampleLumaGradientJson(double position);
// The array of those objects, one per position in order, the gradient prepared once; the same error.
nlohmann::json SampleLumaGradientsJson(std::span<const double> positions);

// [minimum, maximum] of the luma map's display range.
nlohmann::json LumaRangeJson(double peak, double minimum, double maximum, bool auto_range);

// The muted flags the solo rule gives scratch null objects with these solo flags (a JSON list of booleans),
// in order. Raises "no null object" when the host refuses one, and the JSON library's type error when `solo`
// is no array.
nlohmann::json ReconcileSoloOnScratchObjects(const nlohmann::json& solo);

// The group name a scratch document whose group table holds `taken` (a JSON array of texts; any other kind
// raises the JSON library's type error) gives for `wanted`. Raises "no document" when the host refuses the
// document, and "the group table did not reach the scratch document" when the table does not read back (no
// projector scene hook in the document).
std::string UniqueGroupNameInScratchDocument(const nlohmann::json& taken, const std::string& wanted);

}  // namespace cinema
