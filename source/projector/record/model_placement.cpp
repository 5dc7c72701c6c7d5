/*
 * Carries the library's model placement over to the host: lengths go from metres to centimetres
 * and Z changes sign. PlaceDatabaseModelMeshes runs the placement once and copies its result into
 * the record, using MeshPart for the meshes and StoreProceduralCasing for a generated body or
 * lens. Values behind a flag are written only when it is set, so readers of the record have to
 * test the flag first.
 */
#include "projector/record/model_placement.h"

#include "model/db_model_placement.h"
#include "projector/record/casing_frame.h"

namespace cinema {
namespace {

constexpr double kCmPerMetre = 100.0;

}  // namespace

Vector HostPointFromLibrary(const common_ketra::Vector3D& p) {
    return {p.x * kCmPerMetre, p.y * kCmPerMetre, -p.z * kCmPerMetre};
}

Vector HostDirectionFromLibrary(const common_ketra::Vector3D& d) {
    // Not scaled, so a unit direction stays a unit direction.
    return {d.x, d.y, -d.z};
}

void MeshPart::ToHostArrays(const common_ketra::ModelGeometry& mesh, HostMeshArrays& out, double scale) {
    // The arrays may hold an earlier model; without the clearing its points would stay in front
    // and the face indices would refer to them.
    out.points.clear();
    out.polygons.clear();
    out.uvs.clear();
    out.points.reserve(mesh.vertices.size());
    for (const common_ketra::Vector3D& p : mesh.vertices)
        out.points.push_back({p.x * scale, p.y * scale, -p.z * scale});
    if (mesh.uvs.size() == mesh.vertices.size()) {
        out.uvs.reserve(mesh.uvs.size());
        for (const common_ketra::ModelUv& uv : mesh.uvs) out.uvs.push_back({uv.u, uv.v, 0.0});
    }
    out.polygons.reserve(mesh.faces.size());
    for (const common_ketra::ModelPolygon& f : mesh.faces) {
        // A negative d marks a triangle, while 0 is a valid vertex index. The quad (0, 1, 2, 3)
        // becomes (0, 3, 2, 1) and the triangle (0, 1, 2) becomes (0, 2, 1, 1), the repeated last
        // index being the host's form of a triangle.
        if (f.d >= 0) {
            out.polygons.push_back({f.a, f.d, f.c, f.b});
        } else {
            out.polygons.push_back({f.a, f.c, f.b, f.b});
        }
    }
}

void StoreProceduralCasing(ResolvedProjector& r, const common_ketra::ProceduralDbCasing& casing) {
    r.casing_builds_lens = casing.build_lens;
    r.casing_spec = CasingParamsFromSpecs(casing.body, casing.lens);
    // The frame was resolved by the library along with the casing, so it is only converted here,
    // not computed again.
    const CasingFrame frame = CasingFrameFromLibrary(casing.frame);
    r.casing_lens_offset = {frame.lens_offset_x, frame.lens_offset_y};
    r.casing_roll = frame.roll;
    r.casing_l1_eff = frame.l1_eff;
    r.casing_lens_exit = frame.lens_exit;
    r.casing_proj_dir = frame.projection_direction;
    r.casing_mount = HostPointFromLibrary(casing.mount);
}

void PlaceDatabaseModelMeshes(ResolvedProjector& r, const common_ketra::ModelGeometry* body_geometry,
                              const common_ketra::ModelGeometry* lens_geometry) {
    const common_ketra::DbModelPlacement p =
        common_ketra::ComputeDbModelPlacement(body_geometry, lens_geometry);

    // The pointer test guards the dereference in the next line, as either geometry may be null.
    r.body_mesh_valid = p.has_body_mesh && body_geometry != nullptr;
    if (r.body_mesh_valid) MeshPart::ToHostArrays(*body_geometry, r.body_mesh, kCmPerMetre);
    r.lens_mesh_valid = p.has_lens_mesh && lens_geometry != nullptr;
    if (r.lens_mesh_valid) MeshPart::ToHostArrays(*lens_geometry, r.lens_mesh, kCmPerMetre);

    // Sizes are extents, not positions, so Z is scaled but not negated.
    r.body_size = {p.body_size[0] * kCmPerMetre, p.body_size[1] * kCmPerMetre, p.body_size[2] * kCmPerMetre};
    r.body_centre_valid = p.has_body_center;
    if (p.has_body_center) r.body_centre = HostPointFromLibrary(p.body_center);
    r.body_base_valid = p.has_body_base;
    if (p.has_body_base) r.body_base_point = HostPointFromLibrary(p.body_base);
    r.body_front_point = HostPointFromLibrary(p.body_box_origin);
    r.body_bottom_point = HostPointFromLibrary(p.base_pivot);

    r.lens_size_valid = p.has_lens_geometry;
    if (p.has_lens_geometry) {
        r.lens_diameter = p.lens_diameter * kCmPerMetre;
        r.lens_protrusion = p.lens_protrusion * kCmPerMetre;
    }
    r.mesh_shift_valid = p.has_mesh_shift;
    if (p.has_mesh_shift) r.mesh_shift = HostPointFromLibrary(p.mesh_shift);
    r.proj_dir_valid = p.has_proj_dir;
    if (p.has_proj_dir) r.proj_dir = HostDirectionFromLibrary(p.proj_dir);

    r.body_is_procedural = p.has_procedural_body;
    r.lens_is_procedural = p.has_procedural_lens;
    if (p.has_procedural_body || p.has_procedural_lens) StoreProceduralCasing(r, p.procedural);

    r.fallback_lens = p.fallback_lens;
    if (p.fallback_lens) {
        // The default body with the lens on the centre of its front face.
        common_ketra::BodySpec body;
        body.offsetX = body.offsetY = 0.0;
        // The body sizes here are BodySpec's defaults, not the model's own body size stored above.
        r.fallback_lens_casing = CasingParamsFromSpecs(body, p.fallback_lens_params);
    }
}

}  // namespace cinema
