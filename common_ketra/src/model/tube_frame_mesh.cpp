/*
 * Builds a box-shaped frame of tubes from one corner piece that is mirrored into all eight
 * corners. The corner points are computed first, then points that coincide are welded and the rest
 * renumbered, and after that the faces are written through the new numbers. Along an axis with
 * enough room, four tubes join the open stub rings of facing corners; along a short axis the rings
 * meet in the middle plane and are welded instead.
 */
#include "model/tube_frame_mesh.h"

#include <algorithm>
#include <array>
#include <vector>

namespace common_ketra {
namespace {

constexpr int kCornerPoints = 42;
constexpr int kCornerFaces = 32;
// Compared with == further down, so the table must hold exactly this value for stub ends; 3.5 has
// an exact binary form.
constexpr double kStub = 3.5;  // factor marking the open end of a corner's tube stub

// Point k of the corner whose coordinates are all positive: per axis, coordinate = half size - factor * t.
constexpr std::array<std::array<double, 3>, kCornerPoints> kCornerFactors = {{
    {3.5, 0.892, 0},     {3.5, 1, 0.108},     {3.5, 0, 0.108},     {3.5, 0.108, 0},     {3.5, 0.108, 1},
    {3.5, 0, 0.892},     {3.5, 1, 0.892},     {3.5, 0.892, 1},     {0.108, 1, 3.5},     {0, 0.892, 3.5},
    {0, 0.108, 3.5},     {0.108, 0, 3.5},     {1, 0.892, 3.5},     {0.892, 1, 3.5},     {0.892, 0, 3.5},
    {1, 0.108, 3.5},     {0, 0.108, 0.108},   {0.108, 0.108, 0},   {0.108, 0, 0.108},   {0, 0.892, 0.108},
    {0.892, 1, 1},       {1, 1, 0.892},       {1, 0.892, 1},       {0, 3.5, 0.108},     {0.108, 3.5, 0},
    {0, 0.108, 0.892},   {0.108, 0, 0.892},   {0.892, 3.5, 0},     {1, 3.5, 0.108},     {0.108, 1, 1},
    {0.892, 0.108, 0},   {0, 0.892, 0.892},   {0.108, 0.892, 0},   {1, 3.5, 0.892},     {0.892, 3.5, 1},
    {0.892, 0, 0.108},   {0.892, 0, 0.892},   {0.892, 0.892, 0},   {1, 0.108, 1},       {0.108, 3.5, 1},
    {0, 3.5, 0.892},     {1, 1, 0.108},
}};

// Faces of that corner; a repeated last index marks a triangle.
constexpr std::array<std::array<int, 4>, kCornerFaces> kCornerFaceTable = {{
    {32, 37, 27, 24}, {41, 21, 33, 28}, {20, 29, 39, 34}, {31, 19, 23, 40}, {37, 32, 17, 30}, {26, 36, 35, 18},
    {35, 36, 5, 2},   {22, 12, 13, 20}, {21, 41, 1, 6},   {22, 38, 15, 12}, {19, 31, 25, 16}, {25, 31, 9, 10},
    {29, 20, 13, 8},  {11, 14, 36, 26}, {37, 30, 3, 0},   {15, 38, 36, 14}, {38, 22, 7, 4},   {21, 6, 7, 22},
    {20, 21, 22, 22}, {9, 31, 29, 8},   {16, 25, 26, 18}, {25, 10, 11, 26}, {18, 17, 16, 16}, {27, 37, 41, 28},
    {32, 24, 23, 19}, {33, 21, 20, 34}, {39, 29, 31, 40}, {30, 17, 18, 35}, {5, 36, 38, 4},   {35, 2, 3, 30},
    {17, 32, 19, 16}, {1, 41, 37, 0},
}};

// The open ring at the end of the stub along x, y and z, in ring order.
constexpr std::array<std::array<int, 8>, 3> kStubRings = {{
    {5, 2, 3, 0, 1, 6, 7, 4},
    {27, 24, 23, 40, 39, 34, 33, 28},
    {12, 13, 8, 9, 10, 11, 14, 15},
}};

// Bits 0, 1 and 2 of the corner number mirror x, y and z. An odd number of mirrorings turns faces
// inside out, so their index order must be reversed: corner 1 needs it, corner 3 does not.
bool OddMirror(int corner) { return ((corner & 1) + ((corner >> 1) & 1) + ((corner >> 2) & 1)) % 2 == 1; }

}  // namespace

TubeFrameResult BuildTubeFrameGeometry(double width, double height, double depth, double thickness) {
    TubeFrameResult result;
    if (!(width > 0.0) || !(height > 0.0) || !(depth > 0.0)) return result;

    const double smallest = std::min({width, height, depth});
    // A thickness that is not positive, is NaN or reaches half the smallest side is replaced by a
    // quarter of that side: a cube of side 2 keeps 0.09, but 1.0 becomes 0.5.
    const double t = thickness > 0.0 && thickness < smallest / 2.0 ? thickness : smallest / 4.0;
    const std::array<double, 3> half = {width / 2.0, height / 2.0, depth / 2.0};
    std::array<bool, 3> collapsed{};
    // With half size 1, a thickness of 0.09 leaves the stub end at 0.685; 0.3 would put it at
    // -0.05, beyond the middle, so that axis collapses.
    for (int axis = 0; axis < 3; ++axis) collapsed[axis] = half[axis] - kStub * t <= 0.0;

    // Points of every corner under 42 c + k; a welded point refers to its twin of the unmirrored corner.
    std::vector<Vector3D> raw(8 * kCornerPoints);
    std::vector<int> alias(raw.size());
    for (int c = 0; c < 8; ++c) {
        for (int k = 0; k < kCornerPoints; ++k) {
            double coord[3];
            for (int axis = 0; axis < 3; ++axis) {
                const double factor = kCornerFactors[k][axis];
                // Clamping to 0 puts a collapsed stub exactly on the middle plane, where its
                // mirrored twin has the same position.
                const double value = factor == kStub ? std::max(0.0, half[axis] - kStub * t) : half[axis] - factor * t;
                coord[axis] = (c >> axis) & 1 ? -value : value;
            }
            raw[c * kCornerPoints + k] = {coord[0], coord[1], coord[2]};
            alias[c * kCornerPoints + k] = c * kCornerPoints + k;
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        if (!collapsed[axis]) continue;
        const int bit = 1 << axis;
        for (int c = 0; c < 8; ++c) {
            if (c & bit) continue;
            // The three stub rings share no point number, so a point is redirected at most once
            // and its target still refers to itself. One alias lookup is therefore enough, even
            // when several axes collapse.
            for (const int k : kStubRings[axis]) alias[(c + bit) * kCornerPoints + k] = c * kCornerPoints + k;
        }
    }
    MeshBuffer mesh;
    std::vector<int> renumbered(raw.size(), -1);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Welded points get no number of their own and keep -1; index goes through alias first and
        // so does not meet that value.
        if (alias[i] != static_cast<int>(i)) continue;
        renumbered[i] = static_cast<int>(mesh.points.size());
        mesh.points.push_back(raw[i]);
    }
    const auto index = [&](int corner, int k) { return renumbered[alias[corner * kCornerPoints + k]]; };

    // The 96 are the tube quads: 3 axes with 4 tubes of 8 sides.
    mesh.faces.reserve(8 * kCornerFaces + 96);
    for (int c = 0; c < 8; ++c) {
        const bool odd = OddMirror(c);
        for (const auto& f : kCornerFaceTable) {
            const int a = index(c, f[0]), b = index(c, f[1]), cc = index(c, f[2]), d = index(c, f[3]);
            // A triangle is recognised by its table entry. Its mirrored form must again repeat the
            // last index.
            if (f[2] == f[3]) {
                mesh.faces.push_back(odd ? MeshFace{cc, b, a, a, true} : MeshFace{a, b, cc, cc, true});
            } else {
                mesh.faces.push_back(odd ? MeshFace{d, cc, b, a, false} : MeshFace{a, b, cc, d, false});
            }
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        if (collapsed[axis]) continue;
        const int bit = 1 << axis;
        for (int c = 0; c < 8; ++c) {
            // Starting from the unmirrored end visits each tube once; its other end is corner c +
            // bit.
            if (c & bit) continue;
            const bool odd = OddMirror(c);
            const auto& ring = kStubRings[axis];
            for (int j = 0; j < 8; ++j) {
                const int a = index(c, ring[j]), b = index(c, ring[(j + 1) % 8]);
                // The same ring entry in both corners differs in this axis alone, so the quads run
                // straight along the tube.
                const int pc = index(c + bit, ring[j]), pd = index(c + bit, ring[(j + 1) % 8]);
                mesh.faces.push_back(odd ? MeshFace{pd, pc, a, b, false} : MeshFace{b, a, pc, pd, false});
            }
        }
    }
    result.mesh = ModelGeometryFromMesh(mesh, 1.0);
    result.ok = true;
    return result;
}

}  // namespace common_ketra
