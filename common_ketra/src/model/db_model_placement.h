// How the projector build places a catalogue projector's body and lens models (each a mesh or a procedural
// preset): body size and reference points, lens size, the shift that brings the lens exit to the projector
// origin, the projection direction, the procedural casing to build, and a straight fallback lens. Metres,
// model frame (y up, z out of the front of the body).
#pragma once

#include "math/vector3d.h"
#include "model/casing_spec.h"
#include "model/model_geometry.h"
#include "model/procedural_preset.h"

#include <array>
#include <optional>

namespace common_ketra {

// Width, height, depth.
using BodySize = std::array<double, 3>;

struct ProceduralDbCasing {
    BodySpec body;
    LensSpec lens;
    CasingLensFrame frame;
    bool build_body = false;
    bool build_lens = false;
    Vector3D mount;  // centre of the body's front face
    Vector3D body_center;
    Vector3D body_base;        // centre of the body's bottom face
    Vector3D body_box_origin;  // the front-face centre again
    bool has_mesh_shift = false;
    Vector3D mesh_shift;  // brings the lens exit to the origin
    bool has_proj_dir = false;
    Vector3D proj_dir;
    double lens_diameter = 0.0;
    double lens_protrusion = 0.0;  // how far the lens reaches out of the front face
};

struct DbModelPlacement {
    BodySize body_size = {0.8, 0.4, 1.1};
    bool has_body_mesh = false;
    bool has_body_center = false;
    Vector3D body_center;
    bool has_body_base = false;
    Vector3D body_base;
    bool fallback_body = false;
    Vector3D body_box_origin;
    Vector3D base_pivot;
    bool has_lens_mesh = false;
    bool has_lens_geometry = false;  // lens_diameter and lens_protrusion are known
    double lens_diameter = 0.0;
    double lens_protrusion = 0.0;
    bool has_box_origin = false;
    Vector3D box_origin;
    bool has_mesh_shift = false;
    Vector3D mesh_shift;
    bool has_proj_dir = false;
    Vector3D proj_dir;
    bool has_procedural_body = false;
    bool has_procedural_lens = false;
    ProceduralDbCasing procedural;
    bool fallback_lens = false;
    LensSpec fallback_lens_params;
    CasingLensFrame fallback_lens_frame = FrameAlongAxes();

    // A lens frame whose axes lie along x, y and z, until the fallback lens fills it.
    static CasingLensFrame FrameAlongAxes() {
        CasingLensFrame frame;
        frame.lens_axis_x = {1, 0, 0};
        frame.lens_axis_y = {0, 1, 0};
        frame.lens_axis_z = {0, 0, 1};
        return frame;
    }
};

// The procedural casing of a catalogue projector: a procedural body brings its own lens unless the catalogue
// has a lens mesh, in which case the body is fitted behind that mesh.
ProceduralDbCasing ResolveProceduralDbCasing(const std::optional<BodySpec>& body_preset,
                                             const std::optional<LensSpec>& lens_preset,
                                             const BodySize& fallback_body_size,
                                             const std::optional<Vector3D>& body_center,
                                             const std::optional<PointBounds>& lens_mesh_bounds, bool has_lens_mesh);

// Either model may be missing (null).
DbModelPlacement ComputeDbModelPlacement(const ModelGeometry* body_model, const ModelGeometry* lens_model);

}  // namespace common_ketra
