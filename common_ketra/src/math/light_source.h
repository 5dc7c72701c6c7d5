// One projector seen as a light: which world points its beam reaches, the illuminance it gives there, the
// size of a projected pixel, and the short segment used for shadow tests between a lens and a point.
// Lengths in metres, illuminance in lux.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "math/matrix4x4.h"
#include "math/vector3d.h"

namespace common_ketra {

struct ProjectorLightSource {
    std::string name;
    // Columns right, up, forward and the lens position. The beam leaves along the negative forward axis.
    Matrix4x4 frame;
    double screen_width = 0.0;      // image width at screen_distance
    double aspect = 1.0;            // image height / image width
    double nominal_distance = 0.0;  // throw ratio x screen_width: where the lens shift is measured
    double screen_distance = 0.0;   // distance at which the image is screen_width wide
    double lens_shift_h = 0.0;      // in matrix_width image widths
    double lens_shift_v = 0.0;      // in matrix_width image widths (heights with shift_base_is_height)
    double matrix_width = 1.0;
    double lumens = 0.0;
    double aperture_width = 0.0;  // beam width at the lens (LensApertureWidth)
    bool shift_base_is_height = false;

    // Width, aspect and screen distance all above 0.
    bool IsUsable() const;

    // Whether the point lies inside the beam; `illuminance` is 0 unless the point is inside and the light
    // has lumens. Takes the inverse of `frame` so that a caller testing many points inverts it once.
    // Allocation-free.
    bool ProjectToImage(const Matrix4x4& inverse_frame, const Vector3D& point, double& illuminance) const;

    // ProjectToImage with the frame inverted here, plus the distance from the lens to the point. Both
    // outputs are 0 when the result is false. Throws the matrix error for a singular frame.
    bool LocatePoint(const Vector3D& point, double& illuminance, double& distance) const;
};

// `frame` is the cone frame (position, X, Y, Z) turned half a turn about Y: FromBasis(position, -X, Y, -Z),
// so that the beam runs along the cone's +Z.
ProjectorLightSource MakeProjectorLightSource(std::string name, const Vector3D& position,
                                              const Vector3D& x_axis, const Vector3D& y_axis,
                                              const Vector3D& z_axis, double screen_width, double aspect,
                                              double throw_ratio, double screen_distance, double lens_shift_h,
                                              double lens_shift_v, double lumens, double aperture_width);

struct IlluminanceContribution {
    int64_t index = 0;  // position of the light in the list given
    std::string name;
    double lux = 0.0;
    double distance = 0.0;  // from the lens position to the point
};

struct IlluminanceSum {
    double total = 0.0;
    std::vector<IlluminanceContribution> contributions;  // largest illuminance first
};

// Answers true when the light (at `index` in the list) is blocked at the point.
using LightBlockingTest =
    std::function<bool(int64_t index, const ProjectorLightSource& light, const Vector3D& point)>;

// Allocates the list once and each contribution's name that does not fit in the string itself; the
// allocation-free path for many points is TotalIlluminanceAtPoint.
IlluminanceSum SumIlluminanceAtPoint(const std::vector<ProjectorLightSource>& lights, const Vector3D& point,
                                     const LightBlockingTest& blocked = {});

// A light with its frame inverted once, for callers that evaluate many points against the same lights.
struct PreparedLightSource {
    const ProjectorLightSource* light = nullptr;
    Matrix4x4 inverse_frame;
    bool usable = false;
};

// Inverts the frame of every usable light (throws the matrix error for a singular one). The result points
// into `lights`, which must outlive it.
std::vector<PreparedLightSource> PrepareLightSources(const std::vector<ProjectorLightSource>& lights);

// The `total` of SumIlluminanceAtPoint over prepared lights, without building the contribution list.
// Allocation-free.
double TotalIlluminanceAtPoint(const std::vector<PreparedLightSource>& lights, const Vector3D& point,
                               const LightBlockingTest& blocked = {});

// Millimetres covered by one of `columns` pixels at the point's depth; 0 when not applicable.
double PixelSizeMmAtPoint(const ProjectorLightSource& light, const Vector3D& point, int32_t columns);

// Beam width at the lens: the custom lens diameter (0.1 when not above 0) for a custom projector, the
// catalogue lens diameter unchanged when that lens is known, else 0.1.
double LensApertureWidth(bool custom_projector, double custom_lens_diameter, bool catalogue_lens_known,
                         double catalogue_lens_diameter);

// A shadow-test segment from a first point towards a second, trimmed at both ends.
struct Segment {
    bool valid = false;
    Vector3D origin;
    Vector3D direction;  // unit length
    double length = 0.0;
    double reach = 0.0;

    // A hit at distance t from `origin` blocks the segment.
    bool Reaches(double t) const { return valid && t < reach; }
};

// Invalid (all zero) when the points are not more than `minimum_length` apart, or coincide.
Segment MakeSegment(const Vector3D& from, const Vector3D& to, double minimum_length);

// Whether a hit object shadows the beam: a gate box unless the hit lies on its slide face; anything else
// unless it is the emitting projector itself.
bool OccluderShadowsBeam(bool hit_is_emitter, bool hit_is_gate_box, bool hit_on_slide_face);

}  // namespace common_ketra
