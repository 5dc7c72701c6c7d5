// Read-only questions asked of a loaded catalogue by the windows, objects and engine functions: pick lists,
// lens model names for the prefetch, and small helpers for catalogue values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/projector_database.h"
#include "math/vector3d.h"

namespace common_ketra {

// Every brand as (Id, Label), stably sorted by label.
std::vector<CatalogueEntry> ListBrands(const ProjectorDatabase& db);
// A stable sort by label, byte by byte (a prefix first; case matters).
std::vector<CatalogueEntry> SortEntriesByLabel(std::vector<CatalogueEntry> entries);

// The distinct non-empty model names of the projector's lenses in priority order, leaving out one lens.
std::vector<std::string> LensModelNamesOfProjector(const ProjectorDatabase& db, std::int32_t id_projector,
                                                   std::int32_t skip_lens);

// Whether a catalogue value is unknown: below 0, or 0 when `zero_too` is set.
bool IsUnknownSpec(double value, bool zero_too);
// The fallback for an unknown value, else the value.
double SpecValue(double value, double fallback, bool zero_too);

struct ModelExtents {
    bool valid = false;
    Vector3D min;
    Vector3D max;
};

// Component-wise minimum and maximum; not valid and both corners at the origin for an empty list.
ModelExtents ComputeModelExtents(const std::vector<Vector3D>& points);

}  // namespace common_ketra
