// The host side of a procedural casing (centimetres, host axes: the body's front face in the plane z = 0
// through the casing's origin, the body reaching back to z = +depth, a straight lens pointing along -z):
// the clamp of its parameters, where its lens sits and where the light leaves it. CasingParams itself is in
// resolved_projector.h; its body and lens objects are made in projector/assembly/casing_objects.cpp.
#pragma once

#include "model/casing_spec.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

// Where the lens of a sanitised casing sits and where its light leaves, host units.
struct CasingFrame {
    Float lens_offset_x = 0.0;    // clamped so that |x| <= max(0, (width - diameter) / 2)
    Float lens_offset_y = 0.0;    // clamped so that |y| <= max(0, (height - diameter) / 2)
    Float roll = 0.0;             // radians: -clamp(rotation, 0, 360) x pi / 180 - pi / 2
    Float l1_eff = 0.0;           // L1 + diameter / 2 for a bent-90 lens, else L1
    Vector lens_exit;             // relative to the centre of the front face
    Vector projection_direction;  // unit

    bool operator==(const CasingFrame&) const = default;
};

// The library's records of the casing: every length / 100, the type and the rotation as they are.
common_ketra::BodySpec CasingBodySpec(const CasingParams& casing);
common_ketra::LensSpec CasingLensSpec(const CasingParams& casing);
// The inverse: every length x 100.
CasingParams CasingParamsFromSpecs(const common_ketra::BodySpec& body, const common_ketra::LensSpec& lens);

// Clamps the casing through the library (sizes at least 1 cm, type 0..2, diameter within the front face,
// tube lengths positive, rotation folded into [0, 360)). A length whose clamped metre value equals the old
// centimetre value / 100 keeps the old value bit for bit, so typed values stay free of conversion noise.
void SanitizeProceduralCasing(CasingParams& casing);
// The lens frame of a sanitised casing.
CasingFrame ResolveProceduralCasingFrame(const CasingParams& casing);
// The library's lens frame in host units (lengths x 100, Z negated); its origin and axes are not kept.
CasingFrame CasingFrameFromLibrary(const common_ketra::CasingLensFrame& frame);

// A library length in metres as the objects keep it: 100 x metres, rounded half away from zero to 6
// decimals.
Float MetresToStoredCm(double metres);

// The rotation matrix of the heading, pitch and bank angles (radians) of the host's objects, offset 0.
Matrix HpbRotationMatrix(Float heading, Float pitch, Float bank);

}  // namespace cinema
