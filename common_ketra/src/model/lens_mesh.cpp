/*
 * Turns a lens spec into a mesh: the dimensions are checked, rings of points are laid along the
 * tube and each is joined to the one before, then a cap closes the root and a flange, bezel and
 * glass close the front. The builder works in centimetres with the first arm along +Z, and the
 * finished mesh is scaled to metres and mirrored in z, so the exit point and direction must go
 * through the same change. Every ring needs the same point count, because faces are made from
 * index arithmetic alone. Glass faces come last, which lets one face index separate the two
 * materials.
 */
#include "model/lens_mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace common_ketra {
namespace {

constexpr double kPi = std::numbers::pi;

// A zero vector comes back unchanged instead of being divided by its length.
Vector3D NormalizedIfLong(const Vector3D& v) {
    const double length = v.Length();
    return length > 0.0 ? v * (1.0 / length) : v;
}

// The first failing check's message, or empty. Every comparison fails on NaN.
std::string ValidateLens(const LensSpec& lens) {
    const double d = lens.diameter;
    const std::int32_t type = lens.type;
    if (!(d > 0.0)) return "lens diameter must be > 0";
    if (type == 0 && !(lens.l1 > 0.0)) return "straight lens: L1 must be > 0";
    if ((type == 1 || type == 2) && !(lens.l2 > 0.0)) return "bent lens: L2 must be > 0";
    if (type == 2 && !(lens.l1 > 0.0)) return "bent-180 lens: L1 must be > 0";
    // The inner side of the elbow dips to z = l1 - d / 2, so a shorter first arm would push it
    // behind the root at z = 0. With d = 0.2, l1 = 0.1 is just enough.
    if (type == 1 && !(lens.l1 >= d / 2.0)) return "bent-90 lens: L1 must be at least half the diameter";
    // The outgoing and returning arms run parallel with their centre lines l2 apart and a radius
    // of d / 2 each, so they would touch at l2 = d.
    if (type == 2 && !(lens.l2 > d && lens.l3 > 0.0)) {
        return "bent-180 lens: L2 must exceed the diameter and L3 be > 0";
    }
    if (type != 0 && type != 1 && type != 2) return "unknown lens type";
    return {};
}

// The mitred elbow's ring lying in the plane x + z = l1 (first bend), or x - z = l2 - l1 (second bend).
std::vector<Vector3D> MitreRing(double r, std::int32_t n, double l1, double l2, bool second_bend) {
    std::vector<Vector3D> ring;
    ring.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        const double t = 2.0 * kPi * i / n;
        // Point i must sit where MakeRing puts its point i for the adjoining arms: for an axis
        // along +Z that is (-r cos t, -r sin t), for -Z it is (r cos t, -r sin t). Hence the
        // change of sign in x between the bends; without it the joining quads would cross.
        const double x = second_bend ? l2 + r * std::cos(t) : -r * std::cos(t);
        ring.emplace_back(x, -r * std::sin(t), l1 + r * std::cos(t));
    }
    return ring;
}

}  // namespace

std::vector<Vector3D> MakeRing(const Vector3D& centre, const Vector3D& axis_in, double radius, std::int32_t n) {
    n = std::min(n, kMaxLensSegments);
    const Vector3D axis = NormalizedIfLong(axis_in);
    // For an axis in the x-z plane this choice makes v point along -y: +Z gives u = (-1, 0, 0) and
    // +X gives u = (0, 0, 1), both with v = (0, -1, 0). That shared v keeps equal indices aligned
    // around a bend.
    Vector3D u = axis.Cross({0.0, 1.0, 0.0});
    // An axis along y has no cross product with y, so z serves as the reference instead.
    if (u.Length() < 1e-6) u = axis.Cross({0.0, 0.0, 1.0});
    u = NormalizedIfLong(u);
    const Vector3D v = NormalizedIfLong(axis.Cross(u));
    std::vector<Vector3D> ring;
    ring.reserve(static_cast<std::size_t>(std::max(n, 0)));
    for (std::int32_t i = 0; i < n; ++i) {
        const double t = 2.0 * kPi * i / n;
        ring.push_back(centre + u * (radius * std::cos(t)) + v * (radius * std::sin(t)));
    }
    return ring;
}

std::vector<std::vector<Vector3D>> MakeArcRings(const Vector3D& c, double R, double r, std::int32_t n, double a0,
                                                double a1, std::int32_t m) {
    // At least one segment: the rings at both ends of the arc (no count divides by zero).
    m = std::clamp(m, 1, kMaxLensBendSegments);
    std::vector<std::vector<Vector3D>> rings;
    rings.reserve(static_cast<std::size_t>(m) + 1);
    for (std::int32_t j = 0; j <= m; ++j) {
        // Both ends are included: from pi to pi / 2 with m = 2 the angles are pi, 3 pi / 4 and pi
        // / 2.
        const double t = a0 + (static_cast<double>(j) / m) * (a1 - a0);
        const Vector3D centre(c.x + R * std::cos(t), c.y, c.z + R * std::sin(t));
        // The tangent is reversed for a falling angle so that the axis follows the travel. Going
        // from pi down to pi / 2 it turns from +Z to +X, as the first bend needs.
        const Vector3D axis = a1 >= a0 ? Vector3D(-std::sin(t), 0.0, std::cos(t))
                                       : Vector3D(std::sin(t), 0.0, -std::cos(t));
        rings.push_back(MakeRing(centre, axis, r, n));
    }
    return rings;
}

std::int32_t LensMeshBuilder::AddRing(const std::vector<Vector3D>& ring) {
    const auto first = static_cast<std::int32_t>(mesh_.points.size());
    mesh_.points.insert(mesh_.points.end(), ring.begin(), ring.end());
    return first;
}

std::int32_t LensMeshBuilder::AddJoinedRing(std::int32_t p, const std::vector<Vector3D>& ring) {
    const std::int32_t q = AddRing(ring);
    // Expects n_ points in both rings; the modulo joins the last point back to the first. The
    // index order makes the quads face away from the tube's centre line.
    for (std::int32_t i = 0; i < n_; ++i) {
        const std::int32_t next = (i + 1) % n_;
        mesh_.faces.push_back({p + i, p + next, q + next, q + i, false});
    }
    return q;
}

void LensMeshBuilder::AddBackCap(std::int32_t ring0, const Vector3D& centre) {
    const auto c = static_cast<std::int32_t>(mesh_.points.size());
    mesh_.points.push_back(centre);
    for (std::int32_t i = 0; i < n_; ++i) {
        // The rim is walked backwards, opposite to the glass fan in AddLensFront, so the cap faces
        // away from the lens front. The fourth index is only a filler for a triangle.
        mesh_.faces.push_back({c, ring0 + (i + 1) % n_, ring0 + i, c, true});
    }
}

// Relies on AddLensFront having set previous_, end_ and dir_. A negative offset lies behind the
// front plane.
void LensMeshBuilder::AppendRing(double radius, double offset) {
    previous_ = AddJoinedRing(previous_, MakeRing(end_ + dir_ * offset, dir_, radius, n_));
}

void LensMeshBuilder::AddLensFront(std::int32_t last_tube_ring, const Vector3D& end, const Vector3D& dir,
                                   double arm_length, double diameter) {
    previous_ = last_tube_ring;
    end_ = end;
    dir_ = NormalizedIfLong(dir);
    const double r = diameter / 2.0;
    // On a bent-180 lens the bend may use up more than l3, which makes the arm length negative; it
    // then counts as zero and no flange is built.
    const double arm = std::max(0.0, arm_length);

    // With a diameter of 20 and an arm of 30 the flange starts min(15, 6) = 6 behind the front and
    // widens the radius from 10 to 11.
    const double d1 = std::min(0.5 * arm, 0.3 * diameter);
    double r2 = r;
    if (d1 > 0.0001) {  // flange
        // Two rings at the same offset form the flat step from the tube out to the flange.
        AppendRing(r, -d1);
        AppendRing(1.1 * r, -d1);
        r2 = 1.1 * r;
    }
    AppendRing(r2, 0.0);
    // Depth of the recess, 2 for the sizes above. The lower limit keeps some depth when the arm is
    // zero.
    const double d2 = std::max(0.001, std::min(0.4 * arm, 0.1 * diameter));
    AppendRing(0.88 * r2, 0.0);  // bezel
    AppendRing(0.84 * r2, -d2);
    AppendRing(0.78 * r2, -d2);

    // Must be taken after the last bezel ring and before the first glass ring, since AppendRing
    // adds faces straight away.
    glass_first_face_ = static_cast<std::int32_t>(mesh_.faces.size());
    // The dome rises from the rim at -d2 through this ring to a centre at -0.2 * d2. With d2 = 2
    // the offsets are -2, about -0.87 and -0.4, so the glass stays behind the front plane.
    AppendRing(0.78 * 0.7071 * r2, 0.8 * 0.7071 * d2 - d2);
    const std::int32_t last = previous_;
    const auto centre = static_cast<std::int32_t>(mesh_.points.size());
    mesh_.points.push_back(end_ + dir_ * (0.8 * d2 - d2));
    for (std::int32_t i = 0; i < n_; ++i) {
        mesh_.faces.push_back({centre, last + i, last + (i + 1) % n_, centre, true});
    }
}

LensGeometryResult BuildLensGeometry(const LensSpec& lens, std::int32_t segments, std::int32_t bend_segments) {
    LensGeometryResult result;
    result.error = ValidateLens(lens);
    if (!result.error.empty()) return result;

    // Working units: centimetres.
    const double d = lens.diameter * 100.0;
    const double l1 = lens.l1 * 100.0;
    const double l2 = lens.l2 * 100.0;
    const double l3 = lens.l3 * 100.0;
    // Fewer than three points enclose no area. The builder and the ring makers must all get this
    // clamped count.
    const std::int32_t n = std::clamp(segments, 3, kMaxLensSegments);
    const std::int32_t m = std::clamp(bend_segments, 1, kMaxLensBendSegments);
    const double r = d / 2.0;

    LensMeshBuilder builder(n);
    const std::int32_t ring0 = builder.AddRing(MakeRing({}, {0.0, 0.0, 1.0}, r, n));
    std::int32_t last = ring0;
    // These values already describe the straight lens, whose front is joined directly to the root
    // ring.
    Vector3D end(0.0, 0.0, l1);
    Vector3D dir(0.0, 0.0, 1.0);
    double arm = l1;
    if (lens.type == 1) {
        if (bend_segments <= 1) {
            last = builder.AddJoinedRing(last, MitreRing(r, n, l1, l2, false));
        } else {
            // The bend radius is the diameter unless the first arm is too short; the 0.01 keeps
            // the arc's first ring ahead of the root. With d = 20 and l1 = 30 the arc runs from
            // (0, 0, 10) to (20, 0, 30); with l1 = 15 the radius drops to 14.99.
            const double bend = std::min(d, std::max(0.01, l1 - 0.01));
            for (const auto& ring : MakeArcRings({bend, 0.0, l1 - bend}, bend, r, n, kPi, kPi / 2.0, m)) {
                last = builder.AddJoinedRing(last, ring);
            }
        }
        // The second arm is measured from x = d, whatever radius the bend got.
        end = {d + l2, 0.0, l1};
        dir = {1.0, 0.0, 0.0};
        arm = l2;
    } else if (lens.type == 2) {
        double bend = 0.0;
        if (bend_segments <= 1) {
            last = builder.AddJoinedRing(last, MitreRing(r, n, l1, l2, false));
            last = builder.AddJoinedRing(last, MitreRing(r, n, l1, l2, true));
            // The mitre reaches r below the middle arm's centre line, and that part of l3 is not
            // free for the flange.
            bend = r;
        } else {
            // Each arm limits the radius, and half of l2 keeps the two arcs apart: with l2 = 30
            // and d = 20, given long enough outer arms, the radius is 14.99, so the first arc ends
            // at x = 14.99 and the second begins at 15.01.
            bend = std::min({std::max(0.01, l3 - 0.01), std::max(0.01, l1 - 0.01), std::max(0.01, l2 / 2.0 - 0.01), d});
            for (const auto& ring : MakeArcRings({bend, 0.0, l1 - bend}, bend, r, n, kPi, kPi / 2.0, m)) {
                last = builder.AddJoinedRing(last, ring);
            }
            for (const auto& ring : MakeArcRings({l2 - bend, 0.0, l1 - bend}, bend, r, n, kPi / 2.0, 0.0, m)) {
                last = builder.AddJoinedRing(last, ring);
            }
        }
        end = {l2, 0.0, l1 - l3};
        dir = {0.0, 0.0, -1.0};
        arm = l3 - bend;
    }
    // The cap has to come before the front: faces added after the glass would be given the glass
    // material.
    builder.AddBackCap(ring0, {});
    builder.AddLensFront(last, end, dir, arm, d);

    result.mesh = ModelGeometryFromMesh(builder.Mesh(), 0.01);
    result.glass_first_face = builder.GlassFirstFace();
    result.mesh.materials = {"LensOff", "LensOn"};
    result.mesh.face_materials.resize(result.mesh.faces.size());
    for (std::size_t i = 0; i < result.mesh.face_materials.size(); ++i) {
        // Works because ModelGeometryFromMesh keeps the order of the faces.
        result.mesh.face_materials[i] = static_cast<std::int32_t>(i) >= result.glass_first_face ? 1 : 0;
    }
    const Vector3D& e = builder.ExitPoint();
    const Vector3D& u = builder.ExitDir();
    // Same scale and mirror as the vertices: a straight lens with l1 = 0.3 ends at z = -0.3. The
    // direction is mirrored but not scaled, so it stays a unit vector.
    result.exit_point = {e.x * 0.01, e.y * 0.01, -e.z * 0.01};
    result.exit_dir = {u.x, u.y, -u.z};
    result.ok = true;
    return result;
}

void ClampProceduralLensParams(LensSpec& lens) {
    // Equality counts as too short because ValidateLens wants l2 strictly greater: a diameter of
    // 0.2 with l2 = 0.2 gives 0.21. Lengths that merely have to be positive are left to
    // ValidateLens.
    if (lens.type == 2 && lens.diameter >= lens.l2) lens.l2 = lens.diameter + 0.01;
    if (lens.type == 1 && lens.l1 < lens.diameter / 2.0) lens.l1 = lens.diameter / 2.0;
}

}  // namespace common_ketra
