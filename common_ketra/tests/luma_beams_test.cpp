#include "math/luma_beams.h"

#include <gtest/gtest.h>

#include "engine_math_checks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "math/lit_area.h"
#include "math/projected_rect.h"
#include "reference/luma_grid_reference.h"
#include "reference/luma_sampling_reference.h"

namespace common_ketra {
namespace {

ProjectorLightSource Light(double aperture = 0.0) {
    return engine_math_checks::AxisLight(aperture);
}

LumaBeamSet SetOf(const std::vector<ProjectorLightSource>& lights) {
    LumaBeamSet set;
    for (const ProjectorLightSource& l : lights) set.beams.push_back(MakeLumaBeam(l));
    return set;
}

double Lux(const LumaBeamSet& set, const Vector3D& p) {
    return SampleLuxAt(set, p, nullptr, 0);
}

TEST(LumaBeam, IlluminanceOnTheAxis) {
    EXPECT_DOUBLE_EQ(Lux(SetOf({Light()}), {0, 0, -4}), 2000.0);
    EXPECT_DOUBLE_EQ(Lux(SetOf({Light()}), {0, 0, -2}), 8000.0);
    EXPECT_NEAR(Lux(SetOf({Light(0.1)}), {0, 0, -2}), 6926.41, 0.01);
    EXPECT_DOUBLE_EQ(Lux(SetOf({Light(), Light()}), {0, 0, -4}), 4000.0);
    ProjectorLightSource dim = Light();
    dim.lumens = -5.0;
    EXPECT_EQ(Lux(SetOf({dim}), {0, 0, -4}), 0.0);
}

TEST(LumaBeam, PictureEdgesAndLensPlane) {
    const LumaBeamSet set = SetOf({Light()});
    EXPECT_GT(Lux(set, {1.0, 0, -4}), 0.0);  // on the right edge: lit
    EXPECT_EQ(Lux(set, {1.0001, 0, -4}), 0.0);
    EXPECT_GT(Lux(set, {0, -0.5, -4}), 0.0);
    EXPECT_EQ(Lux(set, {0, -0.5001, -4}), 0.0);
    EXPECT_EQ(Lux(set, {0, 0, 0}), 0.0);
    EXPECT_EQ(Lux(set, {0, 0, -1e-7}), 0.0);
    EXPECT_EQ(Lux(set, {0, 0, 3}), 0.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Lux(set, {nan, 0, -4}), 0.0);
    EXPECT_EQ(Lux(set, {0, 0, nan}), 0.0);
}

TEST(LumaBeam, IndexListsAndEmptySets) {
    const LumaBeamSet set = SetOf({Light(), Light()});
    const std::int32_t some[] = {-1, 1, 7};
    EXPECT_DOUBLE_EQ(SampleLuxAt(set, {0, 0, -4}, some, 3), 2000.0);
    EXPECT_EQ(SampleLuxAt(set, {0, 0, -4}, some, 0), 0.0);
    EXPECT_EQ(Lux(LumaBeamSet{}, {0, 0, -4}), 0.0);
    EXPECT_DOUBLE_EQ(SampleLuxAt(set, {0, 0, -4}, nullptr, -3), 4000.0);  // no list: the count is ignored
}

TEST(LumaBeam, DegenerateLightsGiveInvalidBeams) {
    ProjectorLightSource flat = Light();
    flat.frame = Matrix4x4::FromBasis({1, 2, 3}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1});  // scaled to zero
    const LumaBeam b = MakeLumaBeam(flat);
    EXPECT_FALSE(b.valid);
    EXPECT_EQ(b.position, Vector3D(1, 2, 3));
    EXPECT_FALSE(b.CoversBox({-9, -9, -9}, {9, 9, 9}));
    ProjectorLightSource no_size = Light();
    no_size.aspect = 0.0;
    EXPECT_FALSE(MakeLumaBeam(no_size).valid);
    EXPECT_EQ(Lux(SetOf({flat, no_size, Light()}), {0, 0, -4}), 2000.0);

    LumaSpatialGrid grid;
    grid.Init(8);
    const ReceiverTriangle tri{{-1, -1, -2}, {1, -1, -2}, {0, 1, -2}, 0};
    grid.Build(b, &tri, 1, -1);
    EXPECT_EQ(*std::min_element(grid.cells.begin(), grid.cells.end()), 1e9f);
}

TEST(LumaBeam, ShiftAndPerDepthFields) {
    ProjectorLightSource l = Light();
    l.lens_shift_h = 0.25;
    l.lens_shift_v = 0.1;
    LumaBeam b = MakeLumaBeam(l);
    EXPECT_DOUBLE_EQ(b.shift_x_per_depth, -0.25 * 2 / 4);
    EXPECT_DOUBLE_EQ(b.shift_y_per_depth, 0.1 * 2 / 4);
    l.shift_base_is_height = true;
    l.matrix_width = 2.0;
    b = MakeLumaBeam(l);
    EXPECT_DOUBLE_EQ(b.shift_y_per_depth, 0.1 * 1 / (2 * 4));
    l.nominal_distance = 1e-7;
    b = MakeLumaBeam(l);
    EXPECT_EQ(b.shift_x_per_depth, 0.0);
    EXPECT_DOUBLE_EQ(b.image_width_per_depth, 0.5);
    EXPECT_DOUBLE_EQ(b.image_height_per_depth, 0.25);
}

TEST(LumaBeam, ShadowThresholds) {
    EXPECT_TRUE(ShadowDepthOccludes(3.9, 4.0));
    EXPECT_FALSE(ShadowDepthOccludes(3.95, 4.0));
    EXPECT_FALSE(ShadowDepthOccludes(1e9, 1e12));
    EXPECT_TRUE(ShadowDepthOccludes(0.289, 0.3));
    EXPECT_FALSE(ShadowDepthOccludes(0.291, 0.3));
    EXPECT_FALSE(ShadowDepthOccludes(-1.0, 0.0));
}

TEST(LumaBeam, HashFollowsTheFields) {
    const LumaBeam a = MakeLumaBeam(Light());
    LumaBeam b = MakeLumaBeam(Light());
    EXPECT_EQ(a.Hash(), b.Hash());
    b.lumens += 1.0;
    EXPECT_NE(a.Hash(), b.Hash());
    b = a;
    b.valid = false;
    EXPECT_NE(a.Hash(), b.Hash());
    b = a;
    b.position = {5, 5, 5};  // not hashed on its own
    EXPECT_EQ(a.Hash(), b.Hash());
    b = a;
    b.to_local.m[3] = 0.5;
    EXPECT_NE(a.Hash(), b.Hash());

    // FNV-1a over the words, written out for an all-zero invalid beam with an identity frame.
    LumaBeam zero;
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (int i = 0; i < 22; ++i) {
        const double v = i < 12 ? zero.to_local.m[i] : 0.0;
        h = (h ^ std::bit_cast<std::uint64_t>(v)) * 0x100000001b3ull;
    }
    EXPECT_EQ(zero.Hash(), h);
}

TEST(LumaBeam, PyramidCulling) {
    const LumaBeam b = MakeLumaBeam(Light());
    // A wide box across the beam: none of its corners inside, still true.
    EXPECT_TRUE(b.CoversBox({-10, -0.1, -4.1}, {10, 0.1, -3.9}));
    EXPECT_TRUE(b.CoversBox({-0.1, -0.1, -4.1}, {0.1, 0.1, -3.9}));
    EXPECT_FALSE(b.CoversBox({1.5, -0.1, -4.1}, {2.5, 0.1, -3.9}));  // right of the pyramid
    EXPECT_FALSE(b.CoversBox({-1, -1, 1}, {1, 1, 2}));               // behind the lens
    EXPECT_TRUE(b.CoversBox({1.01, 0.51, -4.1}, {1.2, 0.6, -3.9}));  // beside a corner: conservative
    const Vector3D pts[2] = {{5, 0, -4}, {-5, 0, -4}};
    EXPECT_TRUE(b.CoversAnyPoint(pts, 2));
    EXPECT_FALSE(b.CoversAnyPoint(pts, 1));
    EXPECT_FALSE(b.CoversAnyPoint(nullptr, 2));
    EXPECT_FALSE(b.CoversAnyPoint(pts, 0));

    LumaBeamSet set = SetOf({Light(), Light()});
    set.beams[1].to_local = Matrix4x4::FromBasis({-20, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    std::vector<std::int32_t> out = {9, 9, 9};
    set.BeamsTouching({-0.1, -0.1, -4.1}, {0.1, 0.1, -3.9}, out);
    EXPECT_EQ(out, std::vector<std::int32_t>{0});
}

TEST(LumaSpatialGrid, InitSizes) {
    for (const std::int32_t n : {0, 1, -4}) {
        LumaSpatialGrid g;
        g.Init(n);
        EXPECT_EQ(g.n, 1);
        ASSERT_EQ(g.cells.size(), 1u);
        EXPECT_EQ(g.cells[0], 1e9f);
    }
    LumaSpatialGrid g;
    g.Init(16);
    EXPECT_EQ(g.cells.size(), 256u);
    // A size from outside cannot ask for n^2 cells without end.
    for (const std::int32_t n : {kMaxLumaGridSize + 1, std::numeric_limits<std::int32_t>::max()}) {
        g.Init(n);
        EXPECT_EQ(g.n, kMaxLumaGridSize);
        EXPECT_EQ(g.cells.size(), static_cast<std::size_t>(kMaxLumaGridSize) * kMaxLumaGridSize);
    }
}

std::vector<ReceiverTriangle> Panel(double x0, double x1, double y0, double y1, double z, std::int32_t id) {
    return {{{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, id}, {{x0, y0, z}, {x1, y1, z}, {x0, y1, z}, id}};
}

TEST(LumaSpatialGrid, OccludersShadowPointsBehindThem) {
    const LumaBeam beam = MakeLumaBeam(Light());
    auto grid = std::make_shared<LumaSpatialGrid>();
    grid->Init(256);
    const std::vector<ReceiverTriangle> panel = Panel(-0.2, 0.2, -0.1, 0.1, -2.0, 3);
    grid->Build(beam, panel.data(), panel.size(), -1);
    LumaBeamSet set;
    set.beams = {beam};
    set.grids = {grid};
    EXPECT_EQ(Lux(set, {0, 0, -4}), 0.0);
    EXPECT_EQ(Lux(set, {0.3, 0, -4}), 0.0);            // behind the panel's silhouette
    EXPECT_DOUBLE_EQ(Lux(set, {0.5, 0, -4}), 2000.0);  // beside it
    EXPECT_GT(Lux(set, {0, 0, -1.9}), 0.0);            // in front of it
    EXPECT_GT(Lux(set, {0, 0, -2.0}), 0.0);            // on it: not shadowed by itself

    // The panel's depth is stored perspective-correct.
    const float centre = grid->cells[128 * 256 + 128];
    EXPECT_NEAR(centre, 2.0f, 1e-5f);

    // The excluded receiver does not shadow.
    auto own = std::make_shared<LumaSpatialGrid>();
    own->Init(256);
    own->Build(beam, panel.data(), panel.size(), 3);
    set.grids = {own};
    EXPECT_DOUBLE_EQ(Lux(set, {0, 0, -4}), 2000.0);
    // Nothing is built from an empty list.
    own->Build(beam, nullptr, 2, -1);
    own->Build(beam, panel.data(), 0, -1);
    EXPECT_EQ(*std::min_element(own->cells.begin(), own->cells.end()), 1e9f);
}

TEST(LumaSpatialGrid, NearLensClipping) {
    const LumaBeam beam = MakeLumaBeam(Light());
    LumaSpatialGrid grid;
    grid.Init(512);
    // Entirely within 2 cm of the lens: skipped.
    const ReceiverTriangle close{{-0.001, 0, -0.01}, {0.001, 0, -0.01}, {0, 0.001, -0.015}, 0};
    grid.Build(beam, &close, 1, -1);
    EXPECT_EQ(*std::min_element(grid.cells.begin(), grid.cells.end()), 1e9f);
    // Partly closer than 2 cm: the clipped edge gets depth 0.02.
    const ReceiverTriangle partly{{0, 0, -0.01}, {0.5, 0, -4}, {0, 0.5, -4}, 0};
    grid.Build(beam, &partly, 1, -1);
    const float nearest = *std::min_element(grid.cells.begin(), grid.cells.end());
    EXPECT_GE(nearest, 0.02f * (1 - 1e-6f));
    EXPECT_LT(nearest, 0.0205f);
}

// The grid build tests only the columns of each row that its triangle's edges may reach; every cell still
// holds exactly what testing the whole bounding box gives, and bands of rows built apart give the whole grid.
TEST(LumaSpatialGrid, BuildMatchesThePlainRasterCellForCell) {
    ProjectorLightSource shifted = Light();
    shifted.lens_shift_h = 0.3;
    shifted.lens_shift_v = -0.2;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> across(-3.0, 3.0), depth(-9.0, 0.5), tiny(-1e-3, 1e-3);
    std::vector<ReceiverTriangle> triangles;
    for (int i = 0; i < 150; ++i) {
        const Vector3D a{across(rng), across(rng), depth(rng)};
        switch (i % 5) {
            case 0:  // a sliver
                triangles.push_back(
                    {a, {a.x + across(rng), a.y + tiny(rng), a.z}, {a.x, a.y + tiny(rng), a.z}, -1});
                break;
            case 1:  // across the whole picture and past the lens plane
                triangles.push_back({a, {-40, 30, -6}, {35, -25, 2}, -1});
                break;
            case 2:  // an edge along a row or a column of the grid
                triangles.push_back({{a.x, a.y, -4}, {a.x + 1, a.y, -4}, {a.x, a.y + 1, -4}, -1});
                break;
            default:
                triangles.push_back(
                    {a, {across(rng), across(rng), depth(rng)}, {across(rng), across(rng), depth(rng)}, -1});
        }
    }
    triangles.push_back({{-1, -1, -4}, {1, -1, -4}, {1, -1, -4}, -1});  // no area
    for (const ProjectorLightSource& light : {Light(), shifted}) {
        const LumaBeam beam = MakeLumaBeam(light);
        for (const std::int32_t n : {1, 37, 256}) {
            const std::vector<float> expected = reference::LumaDepthGrid(beam, triangles, n);
            LumaSpatialGrid whole;
            whole.Init(n);
            whole.Build(beam, triangles.data(), triangles.size(), -1);
            EXPECT_TRUE(whole.cells == expected) << n;
            LumaSpatialGrid banded;
            banded.Init(n);
            for (std::int32_t row = -5; row < n + 5; row += 7)
                banded.BuildRows(beam, triangles.data(), triangles.size(), -1, row, row + 7);
            EXPECT_TRUE(banded.cells == expected) << n;
            EXPECT_LT(*std::min_element(expected.begin(), expected.end()), 1e9f) << n;
        }
    }
}

// The picture of the projected-rectangle geometry (shift to +right) and the beam of the light built from the
// same cone axes (shift to -X of the light frame) cover the same points.
TEST(LumaBeam, PictureLandsWhereTheBeamDoes) {
    const Vector3D apex(1, 2, 3);
    const Vector3D right(std::cos(0.3), std::sin(0.3), 0), up(0, 0, 1);
    const Vector3D forward = right.Cross(up);
    const ConeOptics optics{1.5, 0.5625, 3.0, 0.2, -0.15};
    const ProjectorLightSource light =
        MakeProjectorLightSource("P", apex, right, up, forward, optics.screen_width, optics.aspect,
                                 optics.throw_ratio, 4.5, optics.shift_h, optics.shift_v, 5000.0, 0.0);
    const LumaBeamSet set = SetOf({light});
    const Matrix4x4 inverse = light.frame.Inverse();
    for (const double d : {2.0, 4.5, 7.0}) {
        for (const double u : {-0.49, 0.0, 0.49}) {
            for (const double v : {-0.49, 0.0, 0.49}) {
                const Vector3D p = ImagePoint(apex, right, up, forward, optics, d, u, v);
                EXPECT_GT(Lux(set, p), 0.0) << d << " " << u << " " << v;
                double lux = 0;
                EXPECT_TRUE(light.ProjectToImage(inverse, p, lux));
            }
        }
        for (const double u : {-0.51, 0.51}) {
            EXPECT_EQ(Lux(set, ImagePoint(apex, right, up, forward, optics, d, u, 0.0)), 0.0)
                << d << " " << u;
            EXPECT_EQ(Lux(set, ImagePoint(apex, right, up, forward, optics, d, 0.0, u)), 0.0)
                << d << " " << u;
        }
    }
    // The lit-area kernel puts the picture there too: a wall over the right half of the picture at 4.5 m.
    LitAreaReceiver wall;
    for (const auto& [u, v] : {std::pair{0.0, -0.7}, {0.7, -0.7}, {0.7, 0.7}, {0.0, 0.7}}) {
        wall.points.push_back(ImagePoint(apex, right, up, forward, optics, 4.5, u, v));
    }
    wall.triangles = {{0, 1, 2}, {0, 2, 3}};
    EXPECT_NEAR(ComputeLitArea({light}, {wall}, {}, 6000, 400, 30000).area, 0.5 * 3.0 * 3.0 * 0.5625, 1e-9);
}

// Beams of assorted frames, shifts, apertures and grid sizes over a field of occluding panels, some
// invalid, some without a grid; points inside and around the pyramids, and points placed on cell borders.
struct SamplingField {
    std::vector<ReceiverTriangle> panels;
    LumaBeamSet set;
    std::vector<Vector3D> points;

    explicit SamplingField(std::uint32_t seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int k = 0; k < 40; ++k) {
            const double x = -3 + 6 * u(rng), y = -2 + 4 * u(rng), z = -1 - 5 * u(rng);
            const double s = 0.05 + 0.4 * u(rng);
            for (const ReceiverTriangle& t : Panel(x, x + s, y, y + s, z, k)) panels.push_back(t);
        }
        for (int i = 0; i < 7; ++i) {
            ProjectorLightSource l = Light(i % 3 == 0 ? 0.05 * u(rng) : 0.0);
            l.screen_width = 1 + 3 * u(rng);
            l.aspect = 0.4 + 0.6 * u(rng);
            l.lens_shift_h = -0.3 + 0.6 * u(rng);
            l.lens_shift_v = -0.3 + 0.6 * u(rng);
            l.lumens = i == 5 ? 0.0 : 1000 + 9000 * u(rng);
            const double a = -0.4 + 0.8 * u(rng);
            const Vector3D right(std::cos(a), 0, std::sin(a)), up(0, 1, 0);
            l.frame =
                Matrix4x4::FromBasis({u(rng) - 0.5, u(rng) - 0.5, 0.5 * u(rng)}, right, up, right.Cross(up));
            if (i == 4) l.screen_distance = 0.0;  // invalid
            set.beams.push_back(MakeLumaBeam(l));
            if (i == 3) {
                set.grids.push_back(nullptr);  // an empty entry
                continue;
            }
            auto grid = std::make_shared<LumaSpatialGrid>();
            grid->Init(i == 6 ? 1 : 37 + 53 * i);
            grid->Build(set.beams.back(), panels.data(), panels.size(), -1);
            if (i == 2) grid->cells.pop_back();  // cells that do not match the size: not used
            set.grids.push_back(grid);
        }
        set.grids.pop_back();  // the list may be shorter than the beams' list
        for (int k = 0; k < 20000; ++k) {
            points.push_back({-4 + 8 * u(rng), -3 + 6 * u(rng), 1 - 9 * u(rng)});
        }
        // On cell borders of beam 0: local x' = (c / n - 0.5) 1.25 t w per depth, and the same for y'.
        const LumaBeam& b = set.beams[0];
        const Matrix4x4 frame = b.to_local.Inverse();
        const double n = set.grids[0]->n;
        for (int k = 0; k < 4000; ++k) {
            const double t = 0.5 + 6 * u(rng);
            const double c = std::floor(u(rng) * (n + 1)), r = std::floor(u(rng) * (n + 1));
            const double x = (c / n - 0.5) * 1.25 * t * b.image_width_per_depth - b.shift_x_per_depth * -t;
            const double y = (r / n - 0.5) * 1.25 * t * b.image_height_per_depth - b.shift_y_per_depth * -t;
            points.push_back(frame.TransformPoint({x, y, -t}));
        }
    }
};

std::uint64_t Bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

// The sampling with one division for the cell gives the bits of the direct formulas, also on cell borders.
TEST(LumaBeam, SamplingMatchesTheDirectFormulasBitForBit) {
    const SamplingField field(77);
    const std::int32_t some[] = {6, 0, -1, 3, 0, 9, 1};
    int lit = 0, dark = 0;
    for (const Vector3D& p : field.points) {
        const double want = reference::SampleLuxAt(field.set, p, nullptr, 0);
        ASSERT_EQ(Bits(SampleLuxAt(field.set, p, nullptr, 0)), Bits(want)) << p.x << " " << p.y << " " << p.z;
        ASSERT_EQ(Bits(SampleLuxAt(field.set, p, some, 7)),
                  Bits(reference::SampleLuxAt(field.set, p, some, 7)));
        lit += want > 0.0;
        dark += want == 0.0;
    }
    // A fair share of points of both kinds, and shadows that change the answer.
    EXPECT_GT(lit, 3000);
    EXPECT_GT(dark, 3000);
    LumaBeamSet open = field.set;
    open.grids.clear();
    int shadowed = 0;
    for (const Vector3D& p : field.points) shadowed += Lux(open, p) > Lux(field.set, p);
    EXPECT_GT(shadowed, 500);
}

TEST(LumaBeam, SamplingManyPointsGivesEachPointsOwnValue) {
    const SamplingField field(5);
    const std::int32_t some[] = {1, 1, 7, 0, -2};
    for (const std::int32_t* list : {static_cast<const std::int32_t*>(nullptr), some}) {
        std::vector<double> out(field.points.size() + 3, -1.0);
        SampleLuxAtPoints(field.set, field.points, list, 5, out);
        for (std::size_t i = 0; i < field.points.size(); ++i) {
            ASSERT_EQ(Bits(out[i]), Bits(SampleLuxAt(field.set, field.points[i], list, 5))) << i;
        }
        EXPECT_EQ(out[field.points.size()], -1.0);  // beyond the points: untouched
    }
    // A shorter output fills only its own length; no beams listed gives zeros.
    std::vector<double> two(2, -1.0);
    SampleLuxAtPoints(field.set, field.points, some, 0, two);
    EXPECT_EQ(two, (std::vector<double>{0.0, 0.0}));
    // Points that all coincide, or lie in a plane, or are not numbers still come out one by one.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Vector3D> odd = {{0, 0, -4}, {0, 0, -4}, {nan, 0, -4}, {0.5, 0.1, -4}, {0, 0, -4}};
    std::vector<double> got(odd.size());
    const LumaBeamSet one = SetOf({Light()});
    SampleLuxAtPoints(one, odd, nullptr, 0, got);
    EXPECT_EQ(got, (std::vector<double>{2000.0, 2000.0, 0.0, 2000.0, 2000.0}));
}

}  // namespace
}  // namespace common_ketra
