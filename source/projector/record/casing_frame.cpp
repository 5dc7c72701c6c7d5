/*
 * Converts casing parameters between host centimetres and the library's metre records, and leaves
 * the clamping and the lens geometry to the library. Both the clamp and the frame go through
 * CasingBodySpec and CasingLensSpec, then scale the results back. ResolveProceduralCasingFrame
 * does not clamp, so SanitizeProceduralCasing has to run on the parameters first.
 */
#include "projector/record/casing_frame.h"

#include <cmath>

#include "host_frames.h"
#include "projector/record/model_placement.h"

namespace cinema {

namespace {

constexpr double kCmPerMetre = 100.0;

// The clamped value in centimetres, or the old one when the clamp left it (compared exactly).
void StoreClamped(Float& cm, double clamped_metres) {
    // Repeats the division CasingBodySpec and CasingLensSpec made, so a length the clamp left
    // alone matches exactly; a NaN on either side counts as changed.
    if (!(clamped_metres == cm / kCmPerMetre)) cm = clamped_metres * kCmPerMetre;
}

}  // namespace

common_ketra::BodySpec CasingBodySpec(const CasingParams& c) {
    return {c.body_width / kCmPerMetre, c.body_height / kCmPerMetre, c.body_depth / kCmPerMetre,
            c.lens_offset_x / kCmPerMetre, c.lens_offset_y / kCmPerMetre};
}

common_ketra::LensSpec CasingLensSpec(const CasingParams& c) {
    return {c.lens_type,
            c.lens_diameter / kCmPerMetre,
            c.lens_l1 / kCmPerMetre,
            c.lens_l2 / kCmPerMetre,
            c.lens_l3 / kCmPerMetre,
            c.lens_rotation};
}

CasingParams CasingParamsFromSpecs(const common_ketra::BodySpec& body, const common_ketra::LensSpec& lens) {
    CasingParams c;
    c.body_width = body.width * kCmPerMetre;
    c.body_height = body.height * kCmPerMetre;
    c.body_depth = body.depth * kCmPerMetre;
    c.lens_offset_x = body.offsetX * kCmPerMetre;
    c.lens_offset_y = body.offsetY * kCmPerMetre;
    c.lens_type = lens.type;
    c.lens_diameter = lens.diameter * kCmPerMetre;
    c.lens_l1 = lens.l1 * kCmPerMetre;
    c.lens_l2 = lens.l2 * kCmPerMetre;
    c.lens_l3 = lens.l3 * kCmPerMetre;
    c.lens_rotation = lens.rotationDeg;
    return c;
}

void SanitizeProceduralCasing(CasingParams& c) {
    common_ketra::BodySpec body = CasingBodySpec(c);
    common_ketra::LensSpec lens = CasingLensSpec(c);
    // Body and lens are clamped together because the lens limits depend on the front face.
    common_ketra::SanitizeCasingSpec(body, lens);
    StoreClamped(c.body_width, body.width);
    StoreClamped(c.body_height, body.height);
    StoreClamped(c.body_depth, body.depth);
    StoreClamped(c.lens_offset_x, body.offsetX);
    StoreClamped(c.lens_offset_y, body.offsetY);
    StoreClamped(c.lens_diameter, lens.diameter);
    StoreClamped(c.lens_l1, lens.l1);
    StoreClamped(c.lens_l2, lens.l2);
    StoreClamped(c.lens_l3, lens.l3);
    // Type and rotation were never scaled, so they are copied back without the comparison.
    c.lens_type = lens.type;
    c.lens_rotation = lens.rotationDeg;
}

CasingFrame ResolveProceduralCasingFrame(const CasingParams& c) {
    return CasingFrameFromLibrary(common_ketra::ResolveCasingLensFrame(CasingBodySpec(c), CasingLensSpec(c)));
}

CasingFrame CasingFrameFromLibrary(const common_ketra::CasingLensFrame& f) {
    CasingFrame frame;
    frame.lens_offset_x = f.cx * kCmPerMetre;
    frame.lens_offset_y = f.cy * kCmPerMetre;
    frame.roll = f.roll_rad;
    frame.l1_eff = f.l1_eff * kCmPerMetre;
    // The exit is a point, scaled and mirrored; the direction below is only mirrored, so it keeps
    // its length.
    frame.lens_exit = HostPointFromLibrary(f.lens_exit);
    frame.projection_direction = HostDirectionFromLibrary(f.proj_dir);
    return frame;
}

Float MetresToStoredCm(double metres) {
    // For example 0.123456789 m gives 12345678.9 before rounding, then 12345679, and is stored as
    // 12.345679 cm.
    return std::round(kCmPerMetre * metres * 1000000.0) / 1000000.0;
}

Matrix HpbRotationMatrix(Float heading, Float pitch, Float bank) {
    return HostMatrixFromRotationAngles(Vector(heading, pitch, bank));
}

}  // namespace cinema
