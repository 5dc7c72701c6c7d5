/*
 * Computes how much light projectors cast on a point, and the helper values for pixel size, lens
 * aperture and shadow segments. ProjectToImage is the core: it moves the point into the light's
 * own frame, tests it against the shifted image rectangle at that depth and spreads the lumens
 * over the beam's area. SumIlluminanceAtPoint and TotalIlluminanceAtPoint both run it per light
 * and then ask the optional blocking test. For many points, call PrepareLightSources first, so
 * that each frame is inverted once.
 */
#include "math/light_source.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace common_ketra {

bool ProjectorLightSource::IsUsable() const {
    return screen_width > 0.0 && aspect > 0.0 && screen_distance > 0.0;
}

bool ProjectorLightSource::ProjectToImage(const Matrix4x4& inverse_frame, const Vector3D& point,
                                          double& illuminance) const {
    illuminance = 0.0;
    if (!IsUsable()) return false;
    const Vector3D q = inverse_frame.TransformPoint(point);
    if (!(q.z < -1e-6)) return false;  // on or behind the lens plane (NaN included)
    const double depth = -q.z;
    const double w = screen_width;
    const double h = aspect * w;

    double cx = 0.0;
    double cy = 0.0;
    // The shift offset grows in proportion to depth. With a vertical shift of 0.5, a matrix width
    // of 1, a width of 4 and half the nominal distance, cy is 0.5 * 0.5 * 4 = 1. Without a nominal
    // distance the division is skipped and the beam stays centred.
    if (nominal_distance > 1e-6) {
        const double k = depth / nominal_distance;
        cx = -k * (lens_shift_h / matrix_width) * w;
        cy = k * (lens_shift_v / matrix_width) * (shift_base_is_height ? h : w);
    }

    const double s = depth / screen_distance;
    // The edges spread from a single point at the lens; the aperture only enters the area below.
    const bool inside = std::fabs(q.x - cx) <= 0.5 * w * s && std::fabs(q.y - cy) <= 0.5 * h * s;
    if (!inside) return false;

    const double a = std::max(aperture_width, 0.0);
    // The lit area runs from the aperture square at the lens to the full image at screen_distance,
    // which keeps the lux finite close to the lens. For a 4 by 2 image, aperture 0.2 and s = 0.5
    // it is 2.1 by 1.1, so 2310 lumens give 1000 lux.
    const double wd = (w - a) * s + a;
    const double hd = (h - a) * s + a;
    // An aperture larger than the image makes the beam narrow with depth, so a side can reach 0 or
    // below.
    if (!(wd > 0.0) || !(hd > 0.0)) return false;
    if (lumens > 0.0) illuminance = lumens / (wd * hd);
    return true;
}

bool ProjectorLightSource::LocatePoint(const Vector3D& point, double& illuminance, double& distance) const {
    illuminance = 0.0;
    distance = 0.0;
    if (!IsUsable()) return false;
    if (!ProjectToImage(frame.Inverse(), point, illuminance)) return false;
    distance = (point - frame.Translation()).Length();
    return true;
}

ProjectorLightSource MakeProjectorLightSource(std::string name, const Vector3D& position,
                                              const Vector3D& x_axis, const Vector3D& y_axis,
                                              const Vector3D& z_axis, double screen_width, double aspect,
                                              double throw_ratio, double screen_distance, double lens_shift_h,
                                              double lens_shift_v, double lumens, double aperture_width) {
    ProjectorLightSource light;
    light.name = std::move(name);
    // Negating two axes is a half turn, not a mirroring, so the frame keeps its handedness.
    light.frame = Matrix4x4::FromBasis(position, -x_axis, y_axis, -z_axis);
    light.screen_width = screen_width;
    light.aspect = aspect;
    light.nominal_distance = throw_ratio * screen_width;
    light.screen_distance = screen_distance;
    light.lens_shift_h = lens_shift_h;
    light.lens_shift_v = lens_shift_v;
    // With a matrix width of 1 both shifts are plain fractions of the image width, the vertical
    // one too.
    light.matrix_width = 1.0;
    light.lumens = lumens;
    light.aperture_width = aperture_width;
    light.shift_base_is_height = false;
    return light;
}

IlluminanceSum SumIlluminanceAtPoint(const std::vector<ProjectorLightSource>& lights, const Vector3D& point,
                                     const LightBlockingTest& blocked) {
    IlluminanceSum sum;
    sum.contributions.reserve(lights.size());  // the list allocated once, not grown
    for (size_t i = 0; i < lights.size(); ++i) {
        const ProjectorLightSource& light = lights[i];
        // Tested before the inversion, so an unusable light with a singular frame does not throw.
        if (!light.IsUsable()) continue;
        double lux = 0.0;
        if (!light.ProjectToImage(light.frame.Inverse(), point, lux)) continue;
        const auto index = static_cast<int64_t>(i);
        // Asked only for points inside the beam, as a shadow test may be costly. The index is the
        // place in `lights`, skipped ones counted.
        if (blocked && blocked(index, light, point)) continue;
        // A light without lumens whose beam reaches the point is still listed, with 0 lux.
        sum.contributions.push_back({index, light.name, lux, (point - light.frame.Translation()).Length()});
        sum.total += lux;
    }
    // Lights of equal lux may come out in any order, since the sort is not stable.
    std::sort(
        sum.contributions.begin(), sum.contributions.end(),
        [](const IlluminanceContribution& a, const IlluminanceContribution& b) { return a.lux > b.lux; });
    return sum;
}

std::vector<PreparedLightSource> PrepareLightSources(const std::vector<ProjectorLightSource>& lights) {
    std::vector<PreparedLightSource> prepared;
    prepared.reserve(lights.size());
    for (const ProjectorLightSource& light : lights) {
        PreparedLightSource p;
        p.light = &light;
        p.usable = light.IsUsable();
        if (p.usable) p.inverse_frame = light.frame.Inverse();
        // Unusable lights get an entry too, so the indices passed to the blocking test match those
        // of `lights`.
        prepared.push_back(p);
    }
    return prepared;
}

double TotalIlluminanceAtPoint(const std::vector<PreparedLightSource>& lights, const Vector3D& point,
                               const LightBlockingTest& blocked) {
    double total = 0.0;
    for (size_t i = 0; i < lights.size(); ++i) {
        const PreparedLightSource& p = lights[i];
        if (!p.usable) continue;
        double lux = 0.0;
        if (!p.light->ProjectToImage(p.inverse_frame, point, lux)) continue;
        if (blocked && blocked(static_cast<int64_t>(i), *p.light, point)) continue;
        total += lux;
    }
    return total;
}

double PixelSizeMmAtPoint(const ProjectorLightSource& light, const Vector3D& point, int32_t columns) {
    if (columns <= 0 || !(light.screen_distance > 0.0)) return 0.0;
    const Vector3D q = light.frame.Inverse().TransformPoint(point);
    const double a = std::max(light.aperture_width, 0.0);
    // q.z is negative in front of the lens, so the width grows with depth. At screen_distance it
    // equals screen_width: 4 m over 2000 columns gives 2 mm. Whether the point lies inside the
    // beam is not tested.
    const double x = a - (q.z / light.screen_distance) * (light.screen_width - a);
    return x > 0.0 ? x * 1000.0 / columns : 0.0;
}

double LensApertureWidth(bool custom_projector, double custom_lens_diameter, bool catalogue_lens_known,
                         double catalogue_lens_diameter) {
    if (custom_projector) return custom_lens_diameter > 0.0 ? custom_lens_diameter : 0.1;
    // A known catalogue diameter of 0 or less passes through; the beam calculations above clamp
    // negative ones to 0.
    return catalogue_lens_known ? catalogue_lens_diameter : 0.1;
}

Segment MakeSegment(const Vector3D& from, const Vector3D& to, double minimum_length) {
    const Vector3D v = to - from;
    const double length = v.Length();
    Segment s;
    // The second test matters for a negative minimum, where coinciding points would otherwise lead
    // to a division by zero.
    if (!(length > minimum_length) || !(length > 0.0)) return s;
    s.valid = true;
    s.length = length;
    s.direction = v.Divide(length);
    // Trimming both ends keeps the surfaces the points lie on from counting as blockers. A 10 m
    // segment starts at 0.01 m and, with a reach of 9.98 m, ends at 9.99 m.
    s.origin = from + s.direction * (0.001 * length);
    s.reach = 0.998 * length;
    return s;
}

bool OccluderShadowsBeam(bool hit_is_emitter, bool hit_is_gate_box, bool hit_on_slide_face) {
    // The gate box is decided first, so the emitter flag has no effect on such a hit.
    if (hit_is_gate_box) return !hit_on_slide_face;
    return !hit_is_emitter;
}

}  // namespace common_ketra
