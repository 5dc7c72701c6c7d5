// Lot "L12": a projector model's published data by name: published lumens, catalogue foreign keys,
// commercial throw-ratio windows, the brand menu, the default lens, the reaction to a model pick, the spec
// sheet of a model with a lens and a sweep of the whole shared catalogue. The work is done by the generator
// side of the lot and the info-sheet gadget model; the lot resolves the catalogue and composes the answers.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "db/projector_database.h"

namespace cinema {

// "DbScan", "PublishedLumens", "ParseForeignKey" and "CommercialWindowOf" need no case catalogue. Every other
// name needs a "database" member of the input object (else the name + ": the case carries no database"),
// which is imported once and cached while consecutive cases carry the same value ("database: " + the import's
// message when it cannot be imported; the cache then keeps what it held); only then is a name other than
// "BrandsForMenu", "DefaultLensForProjector", "OnProjectorPicked" and "SpecSheetOf" refused with
// "unknown function: " + the name. Main thread only.
nlohmann::json ParityLotL12(const std::string& function, const nlohmann::json& input);

// The generator side's "Pick" of the model with the lens as the current one.
nlohmann::json OnProjectorPicked(const common_ketra::ProjectorDatabase& database, std::int32_t projector,
                                 std::int32_t lens);
// The Info tab, the info sheet and the data card of the model with the lens and the frame reference (-1 the
// custom frame, below 1 none, else a catalogue accessory), and the fields read from them.
nlohmann::json SpecSheetOf(const common_ketra::ProjectorDatabase& database, std::int32_t projector,
                           std::int32_t lens, bool quad_pixel, std::int32_t frame_reference);
// The text of an Info tab answer under the parameter's decimal id ("-" reads as empty); the JSON library's
// error when the key is missing.
std::string InfoTabText(const nlohmann::json& info_tab, std::int32_t parameter);

// The first integers of a matrix text "1920 x 1080 -> 3840 x 2160" read as the pattern "%d x %d -> %d x %d"
// (a blank is any run of white space), up to the first mismatch; a number beyond 32 bits stops the scan.
// Answers how many were read; the array keeps 0 where none was.
int ScanMatrixText(const std::string& text, std::int32_t (&numbers)[4]);

// The sweep of "DbScan" over the catalogue: "brands", one "models" entry per projector record and
// "unknown_model".
nlohmann::json ScanCatalogue(const common_ketra::ProjectorDatabase& database);

}  // namespace cinema
