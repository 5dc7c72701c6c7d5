/*
 * Works out where a projector's body and lens sit when each may be a mesh, a procedural preset or
 * absent. ComputeDbModelPlacement first gathers sizes, centres and marker nodes from the models,
 * then has ResolveProceduralDbCasing place the parts that have to be built, and lets that result
 * override what was gathered. Box origin, pivot and fallback lens come last because they depend on
 * the flags as they stand after the override.
 */
#include "model/db_model_placement.h"

#include <algorithm>
#include <cmath>

namespace common_ketra {
namespace {

// The double cosine of 90 degrees, as the model files' node rotation leaves it.
constexpr double kCos90 = 6.123233995736766e-17;

// A marker node position turned by -90 degrees about y.
Vector3D TurnNode(const Vector3D& p) { return {p.x * kCos90 - p.z, p.y, p.z * kCos90 + p.x}; }

Vector3D Centre(const PointBounds& b) { return (b.min + b.max) * 0.5; }

bool HasMesh(const ModelGeometry& g) { return !g.vertices.empty() && !g.faces.empty(); }

}  // namespace

ProceduralDbCasing ResolveProceduralDbCasing(const std::optional<BodySpec>& body_preset,
                                             const std::optional<LensSpec>& lens_preset,
                                             const BodySize& fallback_body_size,
                                             const std::optional<Vector3D>& body_center,
                                             const std::optional<PointBounds>& lens_mesh_bounds, bool has_lens_mesh) {
    ProceduralDbCasing casing;
    // Without a body preset the size still matters, because the lens is clamped to this front face
    // and mounted half its depth ahead of the body centre.
    casing.body = body_preset.value_or(BodySpec{fallback_body_size[0], fallback_body_size[1], fallback_body_size[2], 0, 0});
    casing.lens = lens_preset.value_or(LensSpec{});
    casing.build_body = body_preset.has_value();
    // A procedural body without a lens mesh gets a lens built from the LensSpec defaults, so the
    // casing is not left without one.
    casing.build_lens = lens_preset.has_value() || (body_preset.has_value() && !has_lens_mesh);
    // Must run before the frame is resolved, which relies on sizes in range and a folded rotation.
    SanitizeCasingSpec(casing.body, casing.lens);
    casing.frame = ResolveCasingLensFrame(casing.body, casing.lens);

    const double depth = casing.body.depth;
    if (casing.build_body) {
        if (lens_mesh_bounds.has_value() && !casing.build_lens) {
            // The lens mount under the middle of the lens mesh, the front face at the mesh's back end.
            const Vector3D centre = Centre(*lens_mesh_bounds);
            // Subtracting the lens offset makes mount + (cx, cy) land on the middle of the mesh:
            // with the middle at x = 0.5 and cx = 0.1 the mount is at 0.4.
            casing.mount = {centre.x - casing.frame.cx, centre.y - casing.frame.cy, lens_mesh_bounds->min.z};
        }
        // The mount lies on the front face and the box extends towards -z, so its centre is half a
        // depth behind.
        casing.body_center = casing.mount - Vector3D(0, 0, depth / 2.0);
        casing.body_base = casing.mount - Vector3D(0, casing.body.height / 2.0, depth / 2.0);
        casing.body_box_origin = casing.mount;
    } else if (body_center.has_value()) {
        // Only the lens is built here; the front face is taken as half a depth ahead of the known
        // body centre.
        casing.mount = *body_center + Vector3D(0, 0, depth / 2.0);
    }
    if (casing.build_lens) {
        // Moves the point where the light leaves the lens to the origin.
        casing.mesh_shift = -(casing.mount + casing.frame.lens_exit);
        casing.has_mesh_shift = true;
        casing.proj_dir = casing.frame.proj_dir;
        casing.has_proj_dir = true;
        casing.lens_diameter = casing.lens.diameter;
        casing.lens_protrusion = std::max(casing.frame.l1_eff, 1e-5);
    }
    return casing;
}

DbModelPlacement ComputeDbModelPlacement(const ModelGeometry* body_model, const ModelGeometry* lens_model) {
    DbModelPlacement placement;
    const double defaults[3] = {0.8, 0.4, 1.1};

    std::optional<BodySpec> body_preset;
    BodySize candidate = {0.0, 0.0, 0.0};
    // A preset of kind 0 describes a body; the lens branch below asks for kind 1.
    if (body_model != nullptr && body_model->procedural && body_model->preset.kind == 0) {
        placement.has_procedural_body = true;
        body_preset = body_model->preset.body;
        candidate = {body_preset->width, body_preset->height, body_preset->depth};
    }
    if (body_model != nullptr && HasMesh(*body_model)) {
        placement.has_body_mesh = true;
        const PointBounds b = ComputePointBounds(body_model->vertices);
        const Vector3D extent = b.max - b.min;
        const double extents[3] = {std::abs(extent.x), std::abs(extent.y), std::abs(extent.z)};
        for (int axis = 0; axis < 3; ++axis) {
            // The preset size wins, and the mesh fills in only the axes where it is too small to
            // use. Each axis is decided alone, so extents of 0.6, 0.005 and 0.9 without a preset
            // end as 0.6, the default 0.4, and 0.9.
            if (candidate[axis] <= 0.01 && extents[axis] > 0.01) candidate[axis] = extents[axis];
        }
        const Vector3D centre = Centre(b);
        placement.body_center = centre;
        placement.body_base = {centre.x, b.min.y, centre.z};
        placement.has_body_center = placement.has_body_base = true;
    }
    for (int axis = 0; axis < 3; ++axis) {
        placement.body_size[axis] = candidate[axis] > 0.01 ? candidate[axis] : defaults[axis];
    }
    // Taken before the casing overrides anything, so it is the centre of the body mesh or nothing.
    const std::optional<Vector3D> known_centre =
        placement.has_body_center ? std::optional<Vector3D>(placement.body_center) : std::nullopt;

    std::optional<ProceduralDbCasing> casing;
    if (lens_model != nullptr && lens_model->procedural && lens_model->preset.kind == 1) {
        placement.has_procedural_lens = true;
        // No mesh bounds are passed, since this lens is built from its preset and any vertices in
        // its model are not looked at.
        casing = ResolveProceduralDbCasing(body_preset, lens_model->preset.lens, placement.body_size, known_centre,
                                           std::nullopt, false);
    } else if (lens_model != nullptr) {
        std::optional<PointBounds> lens_bounds;
        if (HasMesh(*lens_model)) {
            placement.has_lens_mesh = true;
            lens_bounds = ComputePointBounds(lens_model->vertices);
            const Vector3D extent = lens_bounds->max - lens_bounds->min;
            placement.lens_diameter = std::max(0.01, std::min(std::abs(extent.x), std::abs(extent.y)));
            placement.lens_protrusion = std::max(1e-5, std::abs(extent.z));
            placement.has_lens_geometry = true;
        }
        if (lens_model->has_box_origin) {
            placement.box_origin = TurnNode(lens_model->box_origin);
            placement.has_box_origin = true;
            placement.mesh_shift = -placement.box_origin;
            placement.has_mesh_shift = true;
            if (lens_model->has_direction_node) {
                const Vector3D d = TurnNode(lens_model->direction_node) - placement.box_origin;
                // Nodes closer than 1e-6 give no usable direction; the test also keeps the
                // division by the length away from zero.
                if (d.SquaredLength() > 1e-12) {
                    placement.proj_dir = d * (1.0 / d.Length());
                    placement.has_proj_dir = true;
                }
            }
        }
        if (placement.has_procedural_body) {
            // With a lens mesh the bounds place the body behind it. Without one the call builds a
            // lens as well, and its shift and direction then replace those from the marker nodes.
            casing = ResolveProceduralDbCasing(body_preset, std::nullopt, placement.body_size, known_centre, lens_bounds,
                                               placement.has_lens_mesh);
        }
    } else if (placement.has_procedural_body) {
        casing = ResolveProceduralDbCasing(body_preset, std::nullopt, placement.body_size, known_centre, std::nullopt,
                                           false);
    }

    if (casing.has_value()) {
        placement.procedural = *casing;
        if (casing->build_body) {
            // Clearing the flag makes fallback_body true below, so a procedural body counts as a
            // box to be built even if its model carried a mesh.
            placement.has_body_mesh = false;
            placement.body_center = casing->body_center;
            placement.body_base = casing->body_base;
            placement.has_body_center = placement.has_body_base = true;
        }
        if (casing->build_lens) {
            placement.has_lens_mesh = false;
            placement.mesh_shift = casing->mesh_shift;
            placement.proj_dir = casing->proj_dir;
            placement.lens_diameter = casing->lens_diameter;
            placement.lens_protrusion = casing->lens_protrusion;
            placement.has_mesh_shift = placement.has_proj_dir = placement.has_lens_geometry = true;
        }
    }

    const double height = placement.body_size[1], depth = placement.body_size[2];
    placement.fallback_body = !placement.has_body_mesh;
    // With no known centre the front face is put at the origin, and the pivot below uses the
    // matching centre at -depth / 2.
    placement.body_box_origin =
        placement.has_body_center ? placement.body_center + Vector3D(0, 0, depth / 2.0) : Vector3D();
    if (placement.has_body_base) {
        placement.base_pivot = placement.body_base;
    } else {
        const Vector3D p = placement.has_body_center ? placement.body_center : Vector3D(0, 0, -depth / 2.0);
        placement.base_pivot = {p.x, p.y - height / 2.0, p.z};
    }

    // Needed only when there is neither a lens mesh nor a procedural lens; a straight lens on the
    // z axis then takes its place.
    placement.fallback_lens = !(placement.has_lens_mesh || (casing.has_value() && casing->build_lens));
    if (placement.fallback_lens) {
        LensSpec& lens = placement.fallback_lens_params;
        lens.type = 0;
        lens.diameter = placement.has_lens_geometry ? placement.lens_diameter : 0.1;
        lens.l1 = placement.has_lens_geometry ? placement.lens_protrusion : 0.05;
        lens.l2 = lens.l3 = std::max(lens.l1, 1e-5);
        lens.rotationDeg = 0.0;
        // Filled in by hand because ResolveCasingLensFrame gives another roll at rotation 0:
        // roll_rad would be -pi / 2 and lens_axis_x (0, 1, 0), where this frame has 0 and (1, 0,
        // 0).
        CasingLensFrame& frame = placement.fallback_lens_frame;
        frame.cx = frame.cy = frame.roll_rad = 0.0;
        frame.l1_eff = lens.l1;
        frame.lens_exit = {0, 0, lens.l1};
        frame.proj_dir = {0, 0, 1};
        frame.lens_origin = {};
        frame.lens_axis_x = {1, 0, 0};
        frame.lens_axis_y = {0, -1, 0};
        frame.lens_axis_z = {0, 0, -1};
    }
    return placement;
}

}  // namespace common_ketra
