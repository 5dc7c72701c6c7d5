#include "model/sonde_mesh.h"

#include <cmath>
#include <numbers>

namespace common_ketra {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Head: a lathe about the x axis, 18 points per ring, closed by a triangle fan at the back plate and a quad
// fan at the top of the dome. Profile rings (x, radius) from the back to the front.
constexpr int kHeadSides = 18;
constexpr double kBackPoleX = -0.1368;
constexpr double kFrontPoleX = 0.1025;
constexpr double kHeadProfile[][2] = {
    {-0.1368, 0.1950},  // back plate edge
    {-0.1100, 0.2516},  // chamfer up to the rim
    {0.0300, 0.2516},   // front edge of the rim
    {0.0550, 0.2200},   // bezel
    {0.0720, 0.1850},   // sensor edge, foot of the dome
    {0.0950, 0.1050},   // dome
};
constexpr int kHeadRings = sizeof kHeadProfile / sizeof kHeadProfile[0];

// Bracket: a tube of heptagonal section along a rounded-rectangle loop in the plane x = kBracketX, hanging
// from inside the head down to z = -0.7452, within y = +-0.2.
constexpr int kBracketStations = 21;
constexpr int kBracketSides = 7;
constexpr double kBracketX = -0.06;
constexpr double kBracketTube = 0.028;
constexpr double kBracketHalfWidth = 0.2 - kBracketTube;
constexpr double kBracketTop = -0.16;
constexpr double kBracketBottom = -0.7452 + kBracketTube;

static_assert(2 + kHeadRings * kHeadSides + kBracketStations * kBracketSides == kSondePointCount);
static_assert(kHeadSides + (kHeadRings - 1) * kHeadSides + kHeadSides / 2 + kBracketStations * kBracketSides ==
              kSondeFaceCount);

double SignedRoot(double v) { return std::copysign(std::sqrt(std::abs(v)), v); }

void AddHead(MeshData& mesh) {
    const auto pole = static_cast<std::int32_t>(mesh.points.size());
    mesh.points.emplace_back(kBackPoleX, 0.0, 0.0);
    const std::int32_t first_ring = pole + 1;
    for (const auto& ring : kHeadProfile) {
        for (int i = 0; i < kHeadSides; ++i) {
            const double t = kTwoPi * i / kHeadSides;
            mesh.points.emplace_back(ring[0], ring[1] * std::cos(t), ring[1] * std::sin(t));
        }
    }
    const auto front = static_cast<std::int32_t>(mesh.points.size());
    mesh.points.emplace_back(kFrontPoleX, 0.0, 0.0);

    const auto at = [&](int ring, int i) { return first_ring + ring * kHeadSides + i % kHeadSides; };
    for (int i = 0; i < kHeadSides; ++i) mesh.polygons.push_back({pole, at(0, i + 1), at(0, i), at(0, i)});
    for (int ring = 0; ring + 1 < kHeadRings; ++ring) {
        for (int i = 0; i < kHeadSides; ++i) {
            mesh.polygons.push_back({at(ring, i), at(ring, i + 1), at(ring + 1, i + 1), at(ring + 1, i)});
        }
    }
    const int last = kHeadRings - 1;
    for (int i = 0; i < kHeadSides; i += 2) {
        mesh.polygons.push_back({front, at(last, i), at(last, i + 1), at(last, i + 2)});
    }
}

void AddBracket(MeshData& mesh) {
    const auto first = static_cast<std::int32_t>(mesh.points.size());
    const double centre_z = (kBracketTop + kBracketBottom) / 2.0;
    const double half_height = (kBracketTop - kBracketBottom) / 2.0;
    for (int j = 0; j < kBracketStations; ++j) {
        // A superellipse of exponent 4, starting at the bottom and running towards +y.
        const double phi = -std::numbers::pi / 2.0 + kTwoPi * j / kBracketStations;
        const double cy = kBracketHalfWidth * SignedRoot(std::cos(phi));
        const double cz = half_height * SignedRoot(std::sin(phi));
        // Its outward normal in the y-z plane.
        const double ny = std::pow(cy / kBracketHalfWidth, 3) / kBracketHalfWidth;
        const double nz = std::pow(cz / half_height, 3) / half_height;
        const double length = std::hypot(ny, nz);
        for (int k = 0; k < kBracketSides; ++k) {
            const double psi = kTwoPi * k / kBracketSides;
            const double radial = kBracketTube * std::cos(psi);
            mesh.points.emplace_back(kBracketX + kBracketTube * std::sin(psi), cy + radial * ny / length,
                                     centre_z + cz + radial * nz / length);
        }
    }
    const auto at = [&](int j, int k) {
        return first + (j % kBracketStations) * kBracketSides + k % kBracketSides;
    };
    for (int j = 0; j < kBracketStations; ++j) {
        for (int k = 0; k < kBracketSides; ++k) {
            mesh.polygons.push_back({at(j, k), at(j + 1, k), at(j + 1, k + 1), at(j, k + 1)});
        }
    }
}

}  // namespace

MeshData BuildSondeGeometry(double radius) {
    MeshData mesh;
    mesh.points.reserve(kSondePointCount);
    mesh.polygons.reserve(kSondeFaceCount);
    AddHead(mesh);
    AddBracket(mesh);
    for (Vector3D& p : mesh.points) p *= radius;
    return mesh;
}

}  // namespace common_ketra
