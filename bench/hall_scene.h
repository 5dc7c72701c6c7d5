// The benchmarks' hall of 100 000 triangles, in centimetres: a 40 x 30 x 8 m hall (floor, ceiling and four
// walls of 50 x 50 cells, 30 000 triangles) and 1750 seat boxes of 40 triangles each.
#pragma once

#include <random>
#include <vector>

#include "host/polygon_object.h"
#include "host/types.h"

namespace halyx_bench {

struct HallMesh {
    std::vector<cinema::Vector> points;
    std::vector<cinema::CPolygon> triangles;  // d repeats c
};

// An n x n grid of quads over the parallelogram (origin, a, b), as triangles.
inline void AddGrid(HallMesh& h, const cinema::Vector& origin, const cinema::Vector& a,
                    const cinema::Vector& b, int n) {
    using cinema::Float;
    const auto base = static_cast<cinema::Int32>(h.points.size());
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) h.points.push_back(origin + a * (Float(i) / n) + b * (Float(j) / n));
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const cinema::Int32 p = base + j * (n + 1) + i;
            h.triangles.emplace_back(p, p + 1, p + n + 2);
            h.triangles.emplace_back(p, p + n + 2, p + n + 1);
        }
    }
}

// The boxes are placed with `rng`, which goes on from there.
inline void BuildHall(HallMesh& h, std::mt19937& rng) {
    using cinema::Float;
    using cinema::Vector;
    const Vector x(4000, 0, 0), y(0, 800, 0), z(0, 0, 3000);
    AddGrid(h, Vector(), x, z, 50);
    AddGrid(h, y, x, z, 50);
    AddGrid(h, Vector(), x, y, 50);
    AddGrid(h, z, x, y, 50);
    AddGrid(h, Vector(), z, y, 50);
    AddGrid(h, x, z, y, 50);
    std::uniform_real_distribution<Float> ux(100, 3900), uz(100, 2900), us(30, 80);
    for (int k = 0; k < 1750; ++k) {
        const Vector lo(ux(rng), 0, uz(rng));
        const Float s = us(rng);
        AddGrid(h, lo, Vector(s, 0, 0), Vector(0, 0, s), 2);
        AddGrid(h, lo + Vector(0, s, 0), Vector(s, 0, 0), Vector(0, 0, s), 2);
        AddGrid(h, lo, Vector(s, 0, 0), Vector(0, s, 0), 1);
        AddGrid(h, lo + Vector(0, 0, s), Vector(s, 0, 0), Vector(0, s, 0), 1);
        AddGrid(h, lo, Vector(0, 0, s), Vector(0, s, 0), 2);
        AddGrid(h, lo + Vector(s, 0, 0), Vector(0, 0, s), Vector(0, s, 0), 2);
    }
}

}  // namespace halyx_bench
