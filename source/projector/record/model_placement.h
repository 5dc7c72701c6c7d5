// Catalogue 3D models in host form: a library mesh turned into host arrays, and the placement of a model's
// body and lens geometries written into a resolved record in host units (cm, Z negated).
#pragma once

#include "model/db_model_placement.h"
#include "model/model_geometry.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

// A library point in host centimetres (x 100, Z negated) and a library direction in host axes (Z negated).
Vector HostPointFromLibrary(const common_ketra::Vector3D& point);
Vector HostDirectionFromLibrary(const common_ketra::Vector3D& direction);

struct MeshPart {
    // Clears `out`, then: every point (x, y, z) as (x, y, -z) x scale; every quad (a, b, c, d) as (a, d, c,
    // b) and every triangle (a, b, c) as (a, c, b, b), since the mirror turns the faces inside out; one (u,
    // v, 0) per point only when the mesh has exactly one UV per point.
    static void ToHostArrays(const common_ketra::ModelGeometry& mesh, HostMeshArrays& out, double scale);
};

// Stores a catalogue model's procedural casing in the record as the projector keeps it: the build-lens flag,
// the clamped body and lens in centimetres, the lens frame and the mount point in host units.
void StoreProceduralCasing(ResolvedProjector& record, const common_ketra::ProceduralDbCasing& casing);

// Runs the database model placement of the two geometries (either may be null) and stores it in the record:
// the mesh flags with their meshes at scale 100, the body size, front point, base pivot and every flag
// always; each value behind a flag only when that flag is set; the procedural casing only for a procedural
// body or lens; the fallback lens only when the model needs it.
void PlaceDatabaseModelMeshes(ResolvedProjector& record, const common_ketra::ModelGeometry* body_geometry,
                              const common_ketra::ModelGeometry* lens_geometry);

}  // namespace cinema
