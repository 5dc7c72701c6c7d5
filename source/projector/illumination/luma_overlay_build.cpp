// BuildLumaMap: faces, tiles, content hashes and reuse, measuring within the budgets, and the new cache.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <span>

#include "host/output.h"
#include "host/parallel.h"
#include "host_frames.h"
#include "math/fnv_hash.h"
#include "projector/illumination/luma_overlay.h"

namespace cinema {

namespace {

using common_ketra::FnvMix;
using common_ketra::FnvMixDouble;
using common_ketra::kFnvPrime;
using Clock = std::chrono::steady_clock;

// Counts in nanoseconds before dividing, so fractions of a millisecond survive: 1,500,000 ns gives
// 1.5.
double MsSince(Clock::time_point start) {
    return static_cast<double>(
               std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count()) /
           1e6;
}

// Runs body(i) for every index, over the host's parallel loop, or in order here when it cannot start.
void RunLoop(Int64 count, const std::function<void(Int64)>& body) {
    if (count <= 0) return;
    if (!maxon::ParallelFor(0, count, body)) {
        for (Int64 i = 0; i < count; ++i) body(i);
    }
}

// Takes `amount` while at least that much is left.
bool Take(std::atomic<std::int64_t>& budget, std::int64_t amount) {
    // A failed exchange reloads `left`, so the loop tests the amount again against what other
    // threads left over. The budget never goes below zero: with 7 left, a first take of 5 leaves 2
    // and a second is refused. Relaxed order is enough because the counter guards no other data.
    std::int64_t left = budget.load(std::memory_order_relaxed);
    while (left >= amount) {
        if (budget.compare_exchange_weak(left, left - amount, std::memory_order_relaxed)) return true;
    }
    return false;
}

// Bilinear blend of the four corners, so (0, 0) gives A, (1, 0) gives B, (1, 1) gives C and (0, 1)
// gives D, each moved by the lift. A quad that is not flat is followed as a curved patch.
Vector FacePoint(const LumaTile& t, double u, double v) {
    const Vector bottom = t.a * (1.0 - u) + t.b * u;
    const Vector top = t.d * (1.0 - u) + t.c * u;
    return bottom * (1.0 - v) + top * v + t.lift;
}

// The casts through 32 unsigned bits keep a negative `lo` from spreading its sign over the upper
// half. PackPair(1, 2) is 0x100000002.
std::uint64_t PackPair(std::int32_t hi, std::int32_t lo) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(hi)) << 32) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(lo));
}

// What the measuring threads share. Tiles, beam indices and the list of tiles to measure are
// complete before the parallel loop and only read in it; each entry of `to_measure` has its own
// slot in `results`, so only the two budgets and the partial flag need to be atomic.
struct BuildContext {
    const LumaMapSettings& settings;
    const common_ketra::LumaBeamSet& beam_set;
    std::vector<LumaTile> tiles{};
    std::vector<std::int32_t> beam_index{};
    std::vector<std::size_t> to_measure{};
    std::vector<LumaTileResult> results{};
    std::atomic<std::int64_t> sample_budget{0};
    std::atomic<std::int64_t> cell_budget{0};
    std::atomic<bool> partial{false};
};

// One tile's measuring state: samples go into the tile's sample list once each, cells refer to them.
struct TileMeasure {
    BuildContext& context;
    const LumaTile& tile;
    LumaTileResult& result;
    std::int64_t splits = 0;

    // The reference points into a growing vector and dies with the next Evaluate, which is why
    // cells and Refine carry indices instead.
    const LumaSample& At(std::int32_t i) const { return result.lists.samples[static_cast<std::size_t>(i)]; }

    // Appends one sample and returns its index. A tile without beams skips the light query and
    // keeps the sample's lux at 0.
    std::int32_t Evaluate(double u, double v) {
        LumaSample s;
        s.position = FacePoint(tile, u, v);
        ++result.samples;
        if (tile.beam_count > 0) {
            s.lux = common_ketra::SampleLuxAt(context.beam_set, ToKetraPoint(s.position),
                                              context.beam_index.data() + tile.beam_start, tile.beam_count);
        }
        result.lists.samples.push_back(s);
        return static_cast<std::int32_t>(result.lists.samples.size() - 1);
    }

    // The samples at u = (col0 + i) / nu, i = 0 .. width, at v, measured in one pass; `row` takes their
    // indices.
    void EvaluateRow(std::int32_t width, double v, std::array<std::int32_t, kLumaTileColumns + 1>& row) {
        // The fixed arrays hold nine points, which is enough because a tile is at most
        // kLumaTileColumns cells wide.
        std::array<common_ketra::Vector3D, kLumaTileColumns + 1> points;
        std::array<double, kLumaTileColumns + 1> lux{};
        const auto count = static_cast<std::size_t>(width) + 1;
        std::vector<LumaSample>& samples = result.lists.samples;
        const auto first = static_cast<std::int32_t>(samples.size());
        for (std::size_t i = 0; i < count; ++i) {
            LumaSample& s = samples.emplace_back();
            // Dividing the whole column number by the face's count makes neighbouring tiles meet
            // exactly: with 20 columns, the last sample of the tile at column 8 is 16 / 20, the
            // same as the first sample of the tile at column 16.
            s.position = FacePoint(tile, (tile.col0 + static_cast<double>(i)) / tile.nu, v);
            points[i] = ToKetraPoint(s.position);
            row[i] = first + static_cast<std::int32_t>(i);
        }
        result.samples += static_cast<std::int64_t>(count);
        if (tile.beam_count > 0) {
            common_ketra::SampleLuxAtPoints(context.beam_set, std::span(points.data(), count),
                                            context.beam_index.data() + tile.beam_start, tile.beam_count,
                                            std::span(lux.data(), count));
        }
        // Written even when no beam reaches the tile; `lux` was zeroed above, so those samples
        // read 0.
        for (std::size_t i = 0; i < count; ++i) samples[static_cast<std::size_t>(first) + i].lux = lux[i];
    }

    void Emit(std::int32_t i00, std::int32_t i10, std::int32_t i11, std::int32_t i01) {
        // A cell with four dark corners is left out unless unlit surfaces are coloured. Its
        // samples stay in the list, since neighbouring cells may refer to them.
        if (!context.settings.colourUnlit && At(i00).lux <= 0.0 && At(i10).lux <= 0.0 && At(i11).lux <= 0.0 &&
            At(i01).lux <= 0.0) {
            return;
        }
        result.lists.corners.push_back({i00, i10, i11, i01});
    }

    // Splits a cell into four until LumaCellWantsSplit refuses or a budget runs out, then emits
    // it. Corners go round the cell in the order (ua, va), (ub, va), (ub, vb), (ua, vb), and each
    // recursive call keeps that order for its own quarter.
    void Refine(double ua, double va, double ub, double vb, std::int32_t i00, std::int32_t i10,
                std::int32_t i11, std::int32_t i01, std::int32_t depth) {
        if (LumaCellWantsSplit(depth, context.settings.refineLevels, At(i00), At(i10), At(i11), At(i01))) {
            // A split needs both budgets or neither. When the cells are refused, the five samples
            // already taken are given back so that other splits can use them.
            bool granted = Take(context.sample_budget, kLumaSamplesPerSplit);
            if (granted && !Take(context.cell_budget, kLumaCellsPerSplit)) {
                context.sample_budget.fetch_add(kLumaSamplesPerSplit, std::memory_order_relaxed);
                granted = false;
            }
            if (granted) {
                ++splits;
                const double um = (ua + ub) * 0.5;
                const double vm = (va + vb) * 0.5;
                // Four edge midpoints and the centre are the five samples paid for; four quarters
                // in place of one cell are the three extra cells.
                const std::int32_t bottom = Evaluate(um, va);
                const std::int32_t top = Evaluate(um, vb);
                const std::int32_t left = Evaluate(ua, vm);
                const std::int32_t right = Evaluate(ub, vm);
                const std::int32_t centre = Evaluate(um, vm);
                Refine(ua, va, um, vm, i00, bottom, centre, left, depth + 1);
                Refine(um, va, ub, vm, bottom, i10, right, centre, depth + 1);
                Refine(um, vm, ub, vb, centre, right, i11, top, depth + 1);
                Refine(ua, vm, um, vb, left, centre, top, i01, depth + 1);
                return;
            }
            // The cell is still emitted below at its present size, so a spent budget makes the map
            // coarser and leaves no hole.
            result.partial = true;
        }
        Emit(i00, i10, i11, i01);
    }

    // Measures the tile row by row. Each inner row of samples serves the cells below and above it,
    // so a full tile of 8 x 4 cells takes 9 x 5 = 45 base samples rather than four for each of its
    // 32 cells.
    void Run() {
        const std::int32_t width = tile.col1 - tile.col0;  // at most 8
        const std::int32_t height = tile.row1 - tile.row0;
        std::array<std::int32_t, kLumaTileColumns + 1> lower;
        std::array<std::int32_t, kLumaTileColumns + 1> upper;
        // The lists may be spares from an earlier tile; clearing keeps their memory for this one.
        result.lists.clear();
        result.lists.samples.reserve(static_cast<std::size_t>(width + 1) * (height + 1));
        result.lists.corners.reserve(static_cast<std::size_t>(width) * height);
        const double nu = tile.nu;
        const double nv = tile.nv;
        EvaluateRow(width, tile.row0 / nv, lower);
        for (std::int32_t r = tile.row0; r < tile.row1; ++r) {
            EvaluateRow(width, (r + 1) / nv, upper);
            for (std::int32_t i = 0; i < width; ++i) {
                Refine((tile.col0 + i) / nu, r / nv, (tile.col0 + i + 1) / nu, (r + 1) / nv, lower[i],
                       lower[i + 1], upper[i + 1], upper[i], 0);
            }
            // The row just measured becomes the lower edge of the next row of cells, and the old
            // one is overwritten.
            std::swap(lower, upper);
        }
        result.content_hash = tile.content_hash;
        result.geometry_hash = tile.geometry_hash;
        result.polygon_index = tile.polygon_index;
        // Counts what was charged, including cells Emit left out as dark, because a later build
        // subtracts this number from its budget when it reuses the tile. A full tile with two
        // splits counts 32 + 6 = 38.
        result.cells = static_cast<std::int64_t>(width) * height + kLumaCellsPerSplit * splits;
        if (result.partial) context.partial.store(true, std::memory_order_relaxed);
    }
};

// The faces of the receivers (step 5), with the face-level beam index list; adds the base grid points.
void CollectFaces(const common_ketra::LumaBeamSet& set, const std::vector<LumaReceiverRef>& receivers,
                  double cell, bool colour_unlit, std::vector<LumaTile>& faces,
                  std::vector<std::int32_t>& beams, std::int64_t& grid_points) {
    std::vector<std::int32_t> touching;
    for (const LumaReceiverRef& ref : receivers) {
        const PolygonObject* object = ref.object;
        const Vector* points = object ? object->GetPointR() : nullptr;
        const CPolygon* polygons = object ? object->GetPolygonR() : nullptr;
        if (!points || !polygons) continue;
        const Int32 point_count = object->GetPointCount();
        auto inside = [point_count](Int32 i) { return i >= 0 && i < point_count; };
        for (Int32 i = 0; i < object->GetPolygonCount(); ++i) {
            const CPolygon& p = polygons[i];
            if (!inside(p.a) || !inside(p.b) || !inside(p.c) || !inside(p.d)) continue;
            LumaTile face;
            face.a = ref.mg * points[p.a];
            face.b = ref.mg * points[p.b];
            face.c = ref.mg * points[p.c];
            face.d = ref.mg * points[p.d];
            const Vector n = Cross(face.b - face.a, face.c - face.a);
            const Float n_length = n.GetLength();
            // Written as a negated comparison so that a NaN length is rejected together with a
            // degenerate face.
            if (!(n_length >= 1e-12)) continue;
            const double eu = std::max((face.b - face.a).GetLength(), (face.c - face.d).GetLength());
            const double ev = std::max((face.d - face.a).GetLength(), (face.c - face.b).GetLength());
            const double longest = std::max(eu, ev);
            if (!(longest >= 1e-9)) continue;
            // Moves the samples along the face normal by 0.2 % of the longest edge, but at least
            // 0.002 cm. A 100 cm edge gives 0.2 cm; a 0.5 cm edge would give 0.001 cm and gets the
            // minimum. Dividing by the length is needed because the cross product is not
            // normalised.
            face.lift = n * (std::max(0.002 * longest, 0.002) / n_length);

            // The box is built from corners without the lift, so it has to be widened past it.
            // This margin is in the library's metres: a 100 cm edge gives 0.0101 m, about 1 cm,
            // against a lift of 0.2 cm. It also gives flat faces some thickness.
            const double widen = longest * 1e-4 + 1e-4;
            common_ketra::Vector3D lo{1e300, 1e300, 1e300};
            common_ketra::Vector3D hi{-1e300, -1e300, -1e300};
            for (const Vector& corner : {face.a, face.b, face.c, face.d})
                GrowLumaBox(lo, hi, ToKetraPoint(corner));
            lo = {lo.x - widen, lo.y - widen, lo.z - widen};
            hi = {hi.x + widen, hi.y + widen, hi.z + widen};
            set.BeamsTouching(lo, hi, touching);
            if (touching.empty() && !colour_unlit) continue;

            face.beam_start = static_cast<std::int32_t>(beams.size());
            face.beam_count = static_cast<std::int32_t>(touching.size());
            beams.insert(beams.end(), touching.begin(), touching.end());
            // Without beams every sample of the face would be 0 lux, so one cell shows it as well
            // as many.
            if (touching.empty()) {
                face.nu = face.nv = 1;
            } else {
                // Rounded up so that no base cell is longer than asked, until the limit per side
                // applies: an edge of 25 cm with 10 cm cells gives 3 cells.
                face.nu = static_cast<std::int32_t>(
                    std::clamp(std::ceil(eu / cell), 1.0, double(kLumaMaxCellsPerSide)));
                face.nv = static_cast<std::int32_t>(
                    std::clamp(std::ceil(ev / cell), 1.0, double(kLumaMaxCellsPerSide)));
            }
            face.geometry_hash = ref.geometry_hash;
            face.polygon_index = i;
            grid_points += static_cast<std::int64_t>(face.nu + 1) * (face.nv + 1);
            faces.push_back(face);
        }
    }
}

// Cuts one face into tiles of 8 x 4 cells that keep the beams reaching their corners (step 8).
void TileLumaFace(const common_ketra::LumaBeamSet& set, const LumaTile& face,
                  const std::vector<std::int32_t>& beams, bool colour_unlit, std::vector<LumaTile>& tiles,
                  std::vector<std::int32_t>& tile_beams) {
    // The key names a tile by its geometry hash, polygon and position in the face, so it survives
    // a change of light and lets Build find the earlier result. Unsigned overflow here simply
    // wraps. Adding row * 1024 + column keeps the tiles of one face apart, as a column is below
    // 64: row 4, column 8 adds 4104.
    const std::uint64_t k0 = (face.geometry_hash * 1000003ull +
                              static_cast<std::uint64_t>(static_cast<std::int64_t>(face.polygon_index))) *
                             0x100007ull;
    for (std::int32_t m = 0; m < face.nv; m += kLumaTileRows) {
        for (std::int32_t o = 0; o < face.nu; o += kLumaTileColumns) {
            // The last tile of a row or column may be smaller: 20 columns become tiles 0 to 8, 8
            // to 16 and 16 to 20.
            const std::int32_t row1 = std::min(m + kLumaTileRows, face.nv);
            const std::int32_t col1 = std::min(o + kLumaTileColumns, face.nu);
            const double u0 = double(o) / face.nu, u1 = double(col1) / face.nu;
            const double v0 = double(m) / face.nv, v1 = double(row1) / face.nv;
            const common_ketra::Vector3D corners[4] = {
                ToKetraPoint(FacePoint(face, u0, v0)), ToKetraPoint(FacePoint(face, u1, v0)),
                ToKetraPoint(FacePoint(face, u0, v1)), ToKetraPoint(FacePoint(face, u1, v1))};
            // Counts from the start of this face's own list; Build shifts it when the lists are
            // joined.
            const auto start = static_cast<std::int32_t>(tile_beams.size());
            for (std::int32_t k = 0; k < face.beam_count; ++k) {
                const std::int32_t beam = beams[static_cast<std::size_t>(face.beam_start + k)];
                if (set.beams[static_cast<std::size_t>(beam)].CoversAnyPoint(corners, 4))
                    tile_beams.push_back(beam);
            }
            const auto stayed = static_cast<std::int32_t>(tile_beams.size()) - start;
            if (stayed == 0 && !colour_unlit) continue;
            // The copy keeps the corners, lift and cell counts of the whole face, since tile
            // samples are placed by their column and row in that face.
            LumaTile tile = face;
            tile.row0 = m;
            tile.row1 = row1;
            tile.col0 = o;
            tile.col1 = col1;
            tile.beam_start = start;
            tile.beam_count = stayed;
            tile.key = k0 + static_cast<std::uint64_t>(m) * 1024u + static_cast<std::uint64_t>(o);
            tiles.push_back(tile);
        }
    }
}

// Steps h over what the faces depend on: each receiver's identity, change count, sizes, geometry hash and
// matrix. Points are edited under a change count, so equal steps mean equal faces.
std::uint64_t MixReceiverInputs(std::uint64_t h, const std::vector<LumaReceiverRef>& receivers) {
    for (const LumaReceiverRef& ref : receivers) {
        const PolygonObject* object = ref.object;
        // Mixed before the null test, so an empty entry still changes the hash and its place in
        // the list counts.
        h = FnvMix(h, reinterpret_cast<std::uintptr_t>(object));
        if (!object) continue;
        h = FnvMix(h, object->GetGUID());
        h = FnvMix(h, object->GetDirty(DirtyFlags::Matrix | DirtyFlags::Data | DirtyFlags::Cache));
        h = FnvMix(h, PackPair(object->GetPointCount(), object->GetPolygonCount()));
        h = FnvMix(h, ref.geometry_hash);
        for (const Vector& v : {ref.mg.off, ref.mg.v1, ref.mg.v2, ref.mg.v3}) {
            h = FnvMixDouble(FnvMixDouble(FnvMixDouble(h, v.x), v.y), v.z);
        }
    }
    return h;
}

// Prepares the shadow grids, then works from coarse to fine: faces, tiles, reuse against the
// cache, measuring of the rest, and a new cache with the cell list laid over it. It can return
// early in two places, with an empty map or with the last one untouched. An exception may leave
// the overlay half changed, which BuildLumaMap cleans up.
void Build(LumaMapOverlay& overlay, const LumaMapSettings& settings,
           const std::vector<LumaReceiverRef>& receivers) {
    Clock::time_point start = Clock::now();

    common_ketra::LumaBeamSet& set = overlay.beam_set;
    LumaReceiverScene& scene = overlay.receiver_scene;
    if (settings.shadows) {
        scene.BuildBeamGrids(set, kLumaGridResolution);
    } else {
        // Without shadows the scene's record of earlier grids is dropped, and each beam gets a
        // null grid so that the grid list stays as long as the beam list.
        scene.grid_generations.clear();
        scene.dirty_boxes.clear();
        scene.force_rebuild = true;
        set.grids.assign(set.beams.size(), nullptr);
    }
    overlay.maps_ms = MsSince(start);
    overlay.maps_rebuilt = settings.shadows ? scene.rebuilt_grids : 0;
    overlay.beams = static_cast<std::int32_t>(set.beams.size());
    overlay.receivers = static_cast<std::int32_t>(receivers.size());
    start = Clock::now();

    // Nothing can be lit. DropTileCache also zeroes the input key, so the next build with beams
    // and receivers cannot take the early return for equal inputs.
    if (set.beams.empty() || receivers.empty()) {
        overlay.partial = false;
        overlay.cell_count = overlay.samples = overlay.tasks = overlay.measured = 0;
        overlay.cells.clear();
        overlay.tile_order.clear();
        overlay.DropTileCache();
        overlay.sample_ms = MsSince(start);
        return;
    }

    // Beam and settings hashes.
    std::vector<std::uint64_t> beam_hash(set.beams.size());
    // The grid generation is part of the hash so that a rebuilt shadow grid invalidates the tiles
    // its beam reaches, although the beam itself is the same. A beam without a listed owner mixes
    // 0.
    for (std::size_t i = 0; i < set.beams.size(); ++i) {
        const UInt64 owner = i < overlay.beam_owners.size() ? overlay.beam_owners[i] : 0;
        const std::uint64_t generation =
            settings.shadows && i < scene.grid_generations.size() ? scene.grid_generations[i] : 0;
        beam_hash[i] = FnvMix(FnvMix(set.beams[i].Hash(), owner), generation);
    }
    std::uint64_t settings_hash =
        FnvMix(common_ketra::kFnvOffsetBasis,
               static_cast<std::uint64_t>(static_cast<std::int64_t>(settings.refineLevels)));
    settings_hash = FnvMix(settings_hash, settings.colourUnlit ? 1u : 2u);
    settings_hash = FnvMixDouble(settings_hash, settings.cellSize);

    // Inputs equal to the last build's: its cells, cache and totals stand, nothing is measured.
    std::uint64_t input_key = FnvMix(settings_hash, settings.shadows ? 1u : 2u);
    for (const std::uint64_t h : beam_hash) input_key = FnvMix(input_key, h);
    input_key = MixReceiverInputs(input_key, receivers);
    // Returns before the totals are reset below, so the partial flag and the counts still describe
    // the cells that are kept. Key 0 is excluded because it means that no inputs are recorded.
    if (input_key == overlay.input_key && overlay.input_key != 0) {
        overlay.measured = 0;
        overlay.sample_ms = MsSince(start);
        return;
    }
    overlay.partial = false;
    overlay.cell_count = overlay.samples = overlay.tasks = overlay.measured = 0;

    const double cell = std::max(settings.cellSize, kLumaSmallestCell);

    // Faces and the grid budget.
    BuildContext context{settings, set};
    std::vector<LumaTile> faces;
    std::vector<std::int32_t> face_beams;
    std::int64_t grid_points = 0;
    CollectFaces(set, receivers, cell, settings.colourUnlit, faces, face_beams, grid_points);
    bool partial = false;
    if (grid_points > kLumaGridPointBudget) {
        partial = true;
        // The number of points grows with the product of both directions, hence the square root:
        // 880,000 points against 220,000 give s = 0.5, and a face of 40 x 40 cells becomes 20 x
        // 20.
        const double s =
            std::sqrt(static_cast<double>(kLumaGridPointBudget) / static_cast<double>(grid_points));
        for (LumaTile& f : faces) {
            f.nu = ScaleLumaCells(f.nu, s);
            f.nv = ScaleLumaCells(f.nv, s);
        }
    }

    // Tiles, face by face in parallel, then joined in face order.
    std::vector<std::vector<LumaTile>> face_tiles(faces.size());
    std::vector<std::vector<std::int32_t>> tile_beams(faces.size());
    // Each index writes only its own entry of the two outer vectors, which are sized beforehand,
    // so the loop needs no lock.
    RunLoop(static_cast<Int64>(faces.size()), [&](Int64 f) {
        const auto i = static_cast<std::size_t>(f);
        TileLumaFace(set, faces[i], face_beams, settings.colourUnlit, face_tiles[i], tile_beams[i]);
    });
    // Joining in face order makes the tile order independent of how the threads ran, which the
    // comparison with the last build's order relies on.
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const auto offset = static_cast<std::int32_t>(context.beam_index.size());
        context.beam_index.insert(context.beam_index.end(), tile_beams[f].begin(), tile_beams[f].end());
        for (LumaTile& t : face_tiles[f]) {
            // If earlier faces put 12 entries in the joined list, a tile starting at 3 in its own
            // list now starts at 15.
            t.beam_start += offset;
            context.tiles.push_back(t);
        }
    }
    face_tiles.clear();
    tile_beams.clear();

    // Content hashes and reuse.
    std::int64_t new_points = 0, new_cells = 0, reused_samples = 0, reused_cells = 0;
    for (std::size_t i = 0; i < context.tiles.size(); ++i) {
        LumaTile& t = context.tiles[i];
        // The hash covers whatever decides the tile's samples: corners, grid, the tile's range,
        // its beams and the settings. The lift is left out because it follows from the corners.
        std::uint64_t h = (std::bit_cast<std::uint64_t>(t.a.x) ^ settings_hash) * kFnvPrime;
        for (const double w : {t.a.y, t.a.z, t.b.x, t.b.y, t.b.z, t.c.x, t.c.y, t.c.z, t.d.x, t.d.y, t.d.z}) {
            h = FnvMixDouble(h, w);
        }
        h = FnvMix(h, PackPair(t.nu, t.nv));
        h = FnvMix(h, PackPair(t.row0, t.row1));
        h = FnvMix(h, PackPair(t.col0, t.col1));
        for (std::int32_t k = 0; k < t.beam_count; ++k) {
            h = FnvMix(h, beam_hash[static_cast<std::size_t>(
                              context.beam_index[static_cast<std::size_t>(t.beam_start + k)])]);
        }
        t.content_hash = h;
        const auto old = overlay.tile_cache.find(t.key);
        // The key only finds a candidate. Content, geometry and polygon must match as well, so two
        // tiles that happen to share a key do not take each other's result.
        if (old != overlay.tile_cache.end() && old->second.content_hash == h &&
            old->second.geometry_hash == t.geometry_hash && old->second.polygon_index == t.polygon_index) {
            t.reused = true;
            reused_samples += old->second.samples;
            reused_cells += old->second.cells;
        } else {
            new_points += static_cast<std::int64_t>(t.col1 - t.col0 + 1) * (t.row1 - t.row0 + 1);
            new_cells += static_cast<std::int64_t>(t.col1 - t.col0) * (t.row1 - t.row0);
            context.to_measure.push_back(i);
        }
    }
    // Base grids are always measured, so only what they and the reused tiles leave is open to
    // splits. With 100,000 new points and 50,000 reused samples, 250,000 remain, enough for 50,000
    // splits. Reused totals include their earlier refinement.
    context.sample_budget = std::max<std::int64_t>(0, kLumaSampleBudget - new_points - reused_samples);
    context.cell_budget = std::max<std::int64_t>(0, kLumaCellBudget - new_cells - reused_cells);

    // Measuring, in work items of 1 to 16 tiles handed out one at a time.
    const auto n = static_cast<std::int64_t>(context.to_measure.size());
    // Larger items save handing-out work when there are many tiles: below 1024 tiles each item is
    // one tile, 5120 tiles give items of 10, and from 8192 on the size stays at 16.
    std::int64_t g = std::min<std::int64_t>(n / 512, 16);
    if (g < 2) g = 1;
    // Sized before the loop starts, so the slots the threads write to do not move.
    context.results.resize(static_cast<std::size_t>(n));
    for (LumaTileResult& result : context.results) {
        if (overlay.spare_cell_lists.empty()) break;
        result.lists = std::move(overlay.spare_cell_lists.back());
        result.lists.clear();
        overlay.spare_cell_lists.pop_back();
    }
    // The item count is rounded up and the last item cut at n: 5125 tiles in items of 10 make 513
    // items, the last with 5 tiles.
    RunLoop((n + g - 1) / g, [&](Int64 item) {
        const std::int64_t end = std::min((item + 1) * g, n);
        for (std::int64_t k = item * g; k < end; ++k) {
            const LumaTile& tile = context.tiles[context.to_measure[static_cast<std::size_t>(k)]];
            TileMeasure{context, tile, context.results[static_cast<std::size_t>(k)]}.Run();
        }
    });

    // The new cache, and the cell list over the tiles' own lists in tile order. When every tile was reused
    // in the same order as last time, the cache already holds exactly these tiles.
    std::vector<std::uint64_t> order;
    order.reserve(context.tiles.size());
    for (const LumaTile& t : context.tiles) order.push_back(t.key);
    std::vector<LumaTileResult*> tile_results;
    tile_results.reserve(context.tiles.size());
    std::int64_t samples = 0;
    // The order has to match too, since tiles may have vanished or moved in the list without any
    // needing to be measured.
    const bool same_tiles = n == 0 && order == overlay.tile_order;
    if (same_tiles) {
        for (const LumaTile& t : context.tiles) tile_results.push_back(&overlay.tile_cache.at(t.key));
    } else {
        std::unordered_map<std::uint64_t, LumaTileResult> cache;
        cache.reserve(context.tiles.size());
        std::size_t next = 0;
        // `to_measure` was filled in tile order, so taking the next result for each tile that is
        // not reused pairs them correctly.
        for (const LumaTile& t : context.tiles) {
            LumaTileResult result =
                t.reused ? std::move(overlay.tile_cache[t.key]) : std::move(context.results[next++]);
            // Equal keys (identical geometry twice) share the first tile's result.
            const auto [it, fresh] = cache.try_emplace(t.key, std::move(result));
            // try_emplace leaves its argument unmoved when the key exists, so the duplicate's
            // lists are still whole and can be kept as spares.
            if (!fresh) overlay.spare_cell_lists.push_back(std::move(result.lists));
            // Elements of an unordered_map keep their address through rehashing and through the
            // move of the whole map below, so these pointers stay valid.
            tile_results.push_back(&it->second);
        }
        // Has to run before the new cache is moved in: it empties the cell list, which points into
        // the old cache, and saves the lists of tiles that were not carried over.
        overlay.DropTileCache();
        overlay.tile_cache = std::move(cache);
        // Spares beyond one per tile go back to the system.
        if (overlay.spare_cell_lists.size() > context.tiles.size())
            overlay.spare_cell_lists.resize(context.tiles.size());
    }
    overlay.cells.clear();
    overlay.cells.reserve(tile_results.size());
    // A tile listed twice is counted and appended twice. The partial flag is stored with each
    // tile, so a reused tile that was refused a split still marks this map as partial.
    for (LumaTileResult* r : tile_results) {
        samples += r->samples;
        partial = partial || r->partial;
        overlay.cells.Append(r->lists);
    }
    overlay.tile_order = std::move(order);
    // Set again here because DropTileCache zeroes it when the cache is replaced.
    overlay.input_key = input_key;

    overlay.partial = partial || context.partial.load();
    overlay.samples = static_cast<std::int32_t>(std::min<std::int64_t>(samples, INT32_MAX));
    overlay.cell_count = static_cast<std::int32_t>(overlay.cells.size());
    overlay.tasks = static_cast<std::int32_t>(context.tiles.size());
    overlay.measured = static_cast<std::int32_t>(n);
    overlay.sample_ms = MsSince(start);
    if (overlay.partial && !overlay.budget_notice_shown) {
        overlay.budget_notice_shown = true;
        maxon::ApplicationOutput(kLumaBudgetNotice);
    }
}

}  // namespace

bool LumaCellWantsSplit(std::int32_t depth, std::int32_t refine_levels, const LumaSample& s00,
                        const LumaSample& s10, const LumaSample& s11, const LumaSample& s01) {
    if (depth >= refine_levels) return false;
    // The light first: most cells are evenly lit, and their edges need no square roots.
    const double lo = std::min({s00.lux, s10.lux, s11.lux, s01.lux});
    const double hi = std::max({s00.lux, s10.lux, s11.lux, s01.lux});
    // Either a dark corner lies beside a lit one, or the spread exceeds 6 % of the brightest:
    // corners of 100, 100, 100 and 93 lux split, while 95 in place of 93 does not. Four dark
    // corners never split.
    if (!((lo <= 0.0 && 0.0 < hi) || (hi > 0.0 && hi - lo > kLumaSplitContrast * hi))) return false;
    // Takes the longer of the two edges that meet at s00, one along u and one along v, so a thin
    // cell still splits while its long side allows.
    const double edge =
        std::max((s10.position - s00.position).GetLength(), (s01.position - s00.position).GetLength());
    return edge >= kLumaShortestSplitEdge;
}

std::int32_t ScaleLumaCells(std::int32_t cells, double s) {
    // The cast cuts off the fraction, so 10 cells at 0.75 become 7, and 1 cell at 0.5 would become
    // 0 and is held at 1.
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(cells * s));
}

// The cell list goes first because it points into the cached results. `tile_order` is not touched
// here: Build clears or replaces it itself.
void LumaMapOverlay::DropTileCache() {
    cells.clear();
    input_key = 0;
    for (auto& [key, result] : tile_cache) {
        // Lists whose memory has already been moved into a new cache have no capacity left and are
        // not worth keeping as spares.
        if (result.lists.capacity() > 0) spare_cell_lists.push_back(std::move(result.lists));
    }
    tile_cache.clear();
}

void BuildLumaMap(LumaMapOverlay& overlay, const LumaMapSettings& settings,
                  const std::vector<LumaReceiverRef>& receivers) {
    try {
        Build(overlay, settings, receivers);
    } catch (const std::exception&) {
        // Out of memory: an empty, partial map; every tile is measured again next time.
        overlay.cells.clear();
        // The cache and spares are emptied directly rather than through DropTileCache, which may
        // allocate while collecting spares and could throw again.
        overlay.input_key = 0;
        overlay.tile_order.clear();
        overlay.tile_cache.clear();
        overlay.spare_cell_lists.clear();
        overlay.partial = true;
        overlay.cell_count = 0;
    }
}

}  // namespace cinema
