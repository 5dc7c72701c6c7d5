// The procedural lens: a round tube (straight, bent by 90 or folded back by 180 degrees) closed by a flat
// cap at its root and ending in a flange, a bezel and a recessed, slightly domed glass.
#pragma once

#include "math/vector3d.h"
#include "model/model_geometry.h"
#include "model/procedural_preset.h"

#include <cstdint>
#include <string>
#include <vector>

namespace common_ketra {

struct LensGeometryResult {
    ModelGeometry mesh;  // metres; materials "LensOff" (tube, bezel) and "LensOn" (glass)
    std::int32_t glass_first_face = -1;
    Vector3D exit_point;  // centre of the lens front plane
    Vector3D exit_dir;    // unit direction out of the lens front
    double smooth_angle_deg = 40.0;
    bool ok = false;
    std::string error;  // the validation message when not ok
};

// Most points per ring and steps per rounded bend the builder makes; larger counts are clamped to them.
inline constexpr std::int32_t kMaxLensSegments = 1024;
inline constexpr std::int32_t kMaxLensBendSegments = 256;

// Builds the lens of `lens` (metres; rotationDeg is not used) with `segments` points per ring (3 to
// kMaxLensSegments) and `bend_segments` steps per rounded bend (1 or less: a mitred elbow; at most
// kMaxLensBendSegments). An invalid spec gives ok false,
// its message and an empty mesh. A straight lens with a flange has 8n + 2 points and 9n faces.
LensGeometryResult BuildLensGeometry(const LensSpec& lens, std::int32_t segments, std::int32_t bend_segments);

// Keeps a lens buildable after an edit (metres): a bent-180 lens gets l2 = diameter + 0.01 when its l2 does
// not exceed the diameter, a bent-90 lens l1 = diameter / 2 when l1 is shorter.
void ClampProceduralLensParams(LensSpec& lens);

// Building blocks, in the builder's working frame (centimetres, first arm along +Z, bends towards +X).

// n points (at most kMaxLensSegments) of radius `radius` around `centre` in the plane normal to `axis`;
// every ring starts on the same side, so quads between rings never twist.
std::vector<Vector3D> MakeRing(const Vector3D& centre, const Vector3D& axis, double radius, std::int32_t n);

// m + 1 rings (m from 1 to kMaxLensBendSegments; fewer than 1 counts as 1) of radius r whose centres run on
// an arc of radius R about `arc_centre` in the x-z plane, from angle a0 to a1 (radians), each normal to the
// direction of travel.
std::vector<std::vector<Vector3D>> MakeArcRings(const Vector3D& arc_centre, double R, double r, std::int32_t n,
                                                double a0, double a1, std::int32_t m);

// A mesh under construction that joins each new ring to the one before.
class LensMeshBuilder {
public:
    explicit LensMeshBuilder(std::int32_t n) : n_(n) {}

    // Appends a ring's points; answers the index of its first point.
    std::int32_t AddRing(const std::vector<Vector3D>& ring);
    // Appends a ring and joins it by n quads to the ring starting at `previous`.
    std::int32_t AddJoinedRing(std::int32_t previous, const std::vector<Vector3D>& ring);
    // The flat cap at the root: a centre point and n triangles facing back along the first arm.
    void AddBackCap(std::int32_t ring0, const Vector3D& centre);

    // A ring at end + offset * dir, joined to the current previous ring, which it then becomes.
    void AppendRing(double radius, double offset);
    // Flange, bezel and glass at the end point `end` facing `dir`, after the tube ring at `last_tube_ring`.
    void AddLensFront(std::int32_t last_tube_ring, const Vector3D& end, const Vector3D& dir, double arm_length,
                      double diameter);

    MeshBuffer& Mesh() { return mesh_; }
    std::int32_t GlassFirstFace() const { return glass_first_face_; }
    const Vector3D& ExitPoint() const { return end_; }
    const Vector3D& ExitDir() const { return dir_; }

private:
    std::int32_t n_;
    MeshBuffer mesh_;
    std::int32_t previous_ = 0;
    Vector3D end_;
    Vector3D dir_;
    std::int32_t glass_first_face_ = -1;
};

}  // namespace common_ketra
