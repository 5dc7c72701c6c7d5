// A projector casing: a box body with a procedural lens on its front face. Keeps the pair buildable and
// resolves where the lens sits and where its light leaves. Casing frame: origin at the centre of the body's
// front face, x right, y up, z out of the front face, metres.
#pragma once

#include "math/vector3d.h"
#include "model/procedural_preset.h"

namespace common_ketra {

struct CasingLensFrame {
    double cx = 0.0;  // lens centre on the front face (clamped offsets)
    double cy = 0.0;
    double roll_rad = 0.0;  // roll of the lens about the face normal
    double l1_eff = 0.0;    // length of the first arm measured to its axis
    Vector3D lens_exit;
    Vector3D proj_dir;
    Vector3D lens_origin;  // root of the lens on the front face
    Vector3D lens_axis_x;
    Vector3D lens_axis_y;
    Vector3D lens_axis_z;
};

// Normalises a procedural casing: sizes at least 0.01, type within 0..2, diameter within the front face, arm
// lengths at least 0.001 (l1 of a bent-90 lens at least 0), a folded lens longer than its diameter, rotation
// folded into [0, 360). The offsets stay.
void SanitizeCasingSpec(BodySpec& body, LensSpec& lens);

// Normalises a custom projector's casing as the user edits it: diameter within the front face (sizes that are
// not > 0 count as 0.8 x 0.4 and are not written), offsets keeping the lens on the face, bent lengths past the
// offset.
void ClampCustomCasingSpec(BodySpec& body, LensSpec& lens);

// Where the lens sits and where its light leaves. At rotation 0 a bent-90 lens projects along +y and a
// bent-180 lens rises by l2 and projects back along -z.
CasingLensFrame ResolveCasingLensFrame(const BodySpec& body, const LensSpec& lens);

}  // namespace common_ketra
