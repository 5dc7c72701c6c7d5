// Builds the throw-ratio windows of a projector's lenses from the catalogue relations: the commercial range,
// replaced end by end by the lens formulas evaluated at the current screen width or throw distance.
#pragma once

#include <cstdint>
#include <vector>

#include "db/catalogue_records.h"
#include "math/lens_window.h"

namespace common_ketra {

class ProjectorDatabase;

// Mode 1 evaluates the distance formulas at `l_m`; every other mode the screen-width formulas at `sw_m`
// (metres). A formula is evaluated only when its input is above 0.001.
LensWindow EvaluateLensThrowWindow(const RelationRecord& relation, int32_t mode, double sw_m, double l_m,
                                   int32_t matrix_h, int32_t matrix_v);

// The windows of the projector's relations, ordered by PriorityLensesRange, then the default relation
// first, then CommercialRatioMin; ties keep the list order.
std::vector<LensWindow> CollectLensThrowWindows(const std::vector<RelationRecord>& relations,
                                                int32_t projector_id, int32_t mode, double sw_m, double l_m,
                                                int32_t matrix_h, int32_t matrix_v);

// The same over the catalogue's relations; empty for a projector id of 0 or less.
std::vector<LensWindow> CollectDatabaseLensWindows(const ProjectorDatabase& database, int32_t projector_id,
                                                   int32_t mode, double sw_m, double l_m, int32_t matrix_h,
                                                   int32_t matrix_v);

}  // namespace common_ketra
