// The sweep of the throw-ratio gauge over the catalogue: every projector model, in catalogue order, through
// the lens windows, bar spans and order, gauge layouts on a 1600 x 900 canvas, lens picks, throw-ratio scales
// and scale recalculations on a scratch projector, into one JSON document. The document depends only on the
// catalogue, the gauge preferences and the host's text measurement.
#pragma once

#include <nlohmann/json.hpp>

#include "db/catalogue_records.h"

namespace cinema::gauge_sweep {

// {"models": [...]}. Raises "the shared database is not loaded" without a catalogue, and the first error of
// a recalculation (the partial document is dropped).
nlohmann::json DbScan();

// The relation's twelve catalogue columns ("IsDefault" as 0 or 1).
nlohmann::json LensRelationToJson(const common_ketra::RelationRecord& relation);

}  // namespace cinema::gauge_sweep
