/*
 * Projects the scene's triangles onto the screen once, then shades the picture one row at a time.
 * SetUpScreen clips and projects the triangles and files their indices by band of rows; RenderRow
 * reads that setup, keeps the nearest triangle at each sample and calls ShadePoint once per
 * visible polygon and pixel. The setup must come first, and both steps need the same scene, camera
 * and width, since triangles carry indices into the scene's objects.
 */
#include "render_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "raster.h"

namespace cinema::render {

namespace {

// Lower limit for the near plane, so that a camera whose near clip is 0 still has depths above
// zero to divide by.
constexpr Float kMinNear = 0.1;

}  // namespace

ScreenSetup SetUpScreen(const Scene& scene, const CameraProjectionFrame& camera, Int32 width, Int32 height) {
    ScreenSetup setup;
    // Rounds up so that a last, partly filled band gets its list: 20 rows give (20 + 7) / 8 = 3
    // bands.
    setup.bands.resize(
        static_cast<std::size_t>((height + ScreenSetup::kBandRows - 1) / ScreenSetup::kBandRows));
    const Float near = std::max(camera.near_clip, kMinNear);
    for (std::size_t o = 0; o < scene.objects.size(); ++o) {
        const RayObject& ray = scene.objects[o].ray;
        const auto np = static_cast<Int32>(ray.points.size());
        for (std::size_t f = 0; f < ray.polygons.size(); ++f) {
            const RayPolygon& poly = ray.polygons[f];
            // A polygon with an index outside the points is skipped, but f still counts it, so the
            // stored polygon number stays the object's own.
            if (std::min({poly.a, poly.b, poly.c, poly.d}) < 0 ||
                std::max({poly.a, poly.b, poly.c, poly.d}) >= np)
                continue;
            const Int32 corners[2][3] = {{poly.a, poly.b, poly.c}, {poly.a, poly.c, poly.d}};
            for (int t = 0; t < (poly.c == poly.d ? 1 : 2); ++t) {
                const Vector& a = ray.points[static_cast<std::size_t>(corners[t][0])];
                const Vector& b = ray.points[static_cast<std::size_t>(corners[t][1])];
                const Vector& c = ray.points[static_cast<std::size_t>(corners[t][2])];
                const Vector n = Cross(b - a, c - a);
                // Drops triangles without area, which have no normal; written as a negation so
                // that a length that is not a number is dropped too.
                if (!(n.GetLength() > 0.0)) continue;
                raster::ClipVertex in[3], out[5];
                in[0].c = camera.inv * a;
                in[1].c = camera.inv * b;
                in[2].c = camera.inv * c;
                const int m = raster::ClipNear(in, 3, near, out);
                // The clipped outline is split as a fan around its first corner: four corners give
                // (0, 1, 2) and (0, 2, 3), and fewer than three give nothing.
                for (int k = 1; k + 1 < m; ++k) {
                    ScreenTriangle tri;
                    const raster::ClipVertex* v[3] = {&out[0], &out[k], &out[k + 1]};
                    Float lo = std::numeric_limits<Float>::max(), hi = -lo;
                    for (int i = 0; i < 3; ++i) {
                        const Vector s = camera.CameraToScreen(v[i]->c);
                        tri.sx[i] = s.x;
                        tri.sy[i] = s.y;
                        tri.z[i] = v[i]->c.z;
                        lo = std::min(lo, s.y);
                        hi = std::max(hi, s.y);
                    }
                    const Float lx = std::min({tri.sx[0], tri.sx[1], tri.sx[2]});
                    const Float hx = std::max({tri.sx[0], tri.sx[1], tri.sx[2]});
                    if (hx < 0.0 || lx >= width || hi < 0.0 || lo >= height) continue;
                    tri.y0 = static_cast<Int32>(std::max(std::floor(lo), 0.0));
                    tri.y1 = static_cast<Int32>(std::min(std::floor(hi), height - 1.0));
                    tri.n = n.GetNormalized();
                    tri.object = static_cast<Int32>(o);
                    tri.polygon = static_cast<Int32>(f);
                    const auto index = static_cast<Int32>(setup.triangles.size());
                    setup.triangles.push_back(tri);
                    // A triangle is listed in each band it touches: rows 6 to 17 put it in bands
                    // 0, 1 and 2.
                    for (Int32 band = tri.y0 / ScreenSetup::kBandRows;
                         band <= tri.y1 / ScreenSetup::kBandRows; ++band)
                        setup.bands[static_cast<std::size_t>(band)].push_back(index);
                }
            }
        }
    }
    return setup;
}

// Finds the nearest triangle of each sample first and shades afterwards, so hidden surfaces cost
// no shading. The row must lie within the height given to SetUpScreen, and whatever out held
// before is replaced.
void RenderRow(const Scene& scene, const ScreenSetup& setup, const CameraProjectionFrame& camera, Int32 width,
               Int32 y, int grid, bool keep_fragments, RowResult& out) {
    const int samples = grid * grid;
    const auto count = static_cast<std::size_t>(width) * samples;
    std::vector<float> depth(count, std::numeric_limits<float>::infinity());
    std::vector<Int32> hit(count, -1);
    const bool perspective = camera.projection == CameraProjection::Perspective;
    for (Int32 index : setup.bands[static_cast<std::size_t>(y / ScreenSetup::kBandRows)]) {
        const ScreenTriangle& t = setup.triangles[static_cast<std::size_t>(index)];
        if (y < t.y0 || y > t.y1) continue;
        raster::ForEachSample(
            t.sx, t.sy, 0, width - 1, y, y, grid, [&](int x, int, int s, Float l0, Float l1, Float l2) {
                // In perspective the reciprocal of depth, not depth, is linear on the screen:
                // halfway between depths 1 and 3 the result is 1 / (0.5 + 0.1667) = 1.5, not 2.
                const Float z = perspective ? 1.0 / (l0 / t.z[0] + l1 / t.z[1] + l2 / t.z[2])
                                            : l0 * t.z[0] + l1 * t.z[1] + l2 * t.z[2];
                const std::size_t k = static_cast<std::size_t>(x) * samples + s;
                if (z < depth[k]) {
                    depth[k] = static_cast<float>(z);
                    hit[k] = index;
                }
            });
    }

    out.rgba.assign(4 * static_cast<std::size_t>(width), 0.0f);
    out.fragments.clear();
    out.offsets.assign(static_cast<std::size_t>(width) + 1, 0);
    const Float step = 1.0 / grid;
    struct Group {
        Int32 object, polygon, triangle, count;
        Vector sum;
        float depth;
    };
    // One group per sample is the worst case, so 16 entries serve a grid of at most 4.
    Group groups[16];
    for (Int32 x = 0; x < width; ++x) {
        int used = 0;
        for (int s = 0; s < samples; ++s) {
            const std::size_t k = static_cast<std::size_t>(x) * samples + s;
            if (hit[k] < 0) continue;
            const ScreenTriangle& t = setup.triangles[static_cast<std::size_t>(hit[k])];
            // Rebuilds the sample's centre from its number, row by row: with a grid of 4, sample 6
            // lies at (0.625, 0.375) in the pixel. This has to agree with the numbering
            // ForEachSample passes on.
            const Float sx = x + (s % grid + 0.5) * step, sy = y + (s / grid + 0.5) * step;
            const Vector world = camera.ScreenToWorld(Vector(sx, sy, depth[k]));
            int g = 0;
            while (g < used && (groups[g].object != t.object || groups[g].polygon != t.polygon)) ++g;
            if (g == used) {
                // Grouping by polygon joins both halves of a quad and the pieces left by clipping;
                // the triangle of the first sample supplies the normal for them all.
                groups[used++] = {t.object, t.polygon, hit[k], 0, Vector(), depth[k]};
            }
            groups[g].count += 1;
            groups[g].sum += world;
            groups[g].depth = std::min(groups[g].depth, depth[k]);
        }
        std::sort(groups, groups + used, [](const Group& a, const Group& b) { return a.depth < b.depth; });
        Vector colour;
        int covered = 0;
        out.offsets[static_cast<std::size_t>(x)] = static_cast<Int32>(out.fragments.size());
        for (int g = 0; g < used; ++g) {
            const ScreenTriangle& t = setup.triangles[static_cast<std::size_t>(groups[g].triangle)];
            const Vector p = groups[g].sum * (1.0 / groups[g].count);
            // A parallel camera has no single eye point, so one is placed far back along its
            // viewing axis.
            const Vector eye = perspective ? camera.mg.off : p - camera.mg.v3 * 1e6;
            Vector n = t.n;
            // Turns the normal towards the eye, so a polygon is lit on whichever side is seen.
            if (Dot(n, eye - p) < 0.0) n = -n;
            const SceneObject& object = scene.objects[static_cast<std::size_t>(t.object)];
            Vector shade = ShadePoint(scene, p, n, t.object, eye);
            if (!object.maps.empty()) {
                const Ray ray{eye, (p - eye).GetNormalized()};
                VolumeData hit;
                hit.ray = &ray;
                hit.p = p;
                hit.n = n;
                hit.op = &object.ray;
                hit.lhit = t.polygon;
                shade =
                    ApplyCameraMaps(object.maps, shade, p, n, camera.PixelWorldSize(groups[g].depth), hit);
            }
            // Weighted by samples and later divided by all samples, not the covered ones, so
            // colour comes out multiplied by coverage: a shade of 0.8 on 4 of 16 samples gives 0.2
            // with alpha 0.25.
            colour += shade * groups[g].count;
            covered += groups[g].count;
            if (keep_fragments) {
                VPFragment f;
                f.p = p;
                f.n = n;
                f.op = &object.ray;
                f.polygon = t.polygon;
                // Coverage in 256ths of the pixel: 5 of 16 samples weigh 80.
                f.weight = static_cast<float>(256.0 * groups[g].count / samples);
                out.fragments.push_back(f);
            }
        }
        float* px = &out.rgba[4 * static_cast<std::size_t>(x)];
        const Float inv = 1.0 / samples;
        px[0] = static_cast<float>(colour.x * inv);
        px[1] = static_cast<float>(colour.y * inv);
        px[2] = static_cast<float>(colour.z * inv);
        px[3] = static_cast<float>(covered * inv);
    }
    // The closing offset lets a reader take pixel x's fragments as offsets[x] up to offsets[x +
    // 1], the last pixel included; an empty pixel has two equal offsets.
    out.offsets[static_cast<std::size_t>(width)] = static_cast<Int32>(out.fragments.size());
}

}  // namespace cinema::render
