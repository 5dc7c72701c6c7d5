/*
 * Turns the document's visible polygon objects into cached world-space triangles and builds one
 * depth grid per beam from them, redoing only what a change can reach. Update walks the object
 * tree, refills entries whose key changed, sweeps out objects it did not meet and leaves the
 * affected boxes in dirty_boxes. SetBeamOwners then records the owners, and BuildBeamGrids tests
 * each beam against those boxes, builds the stale grids in parallel and clears the boxes. Until
 * such a build the boxes of several updates add up.
 */
#include "projector/illumination/luma_receivers.h"

#include <algorithm>
#include <exception>

#include "host/parallel.h"
#include "host/tags.h"
#include "host_frames.h"
#include "math/fnv_hash.h"
#include "projector/illumination/occlusion_cache.h"
#include "projector/illumination/sonde_object.h"
#include "projector/record/projector_functions.h"

namespace cinema {

namespace {

using common_ketra::FnvMix;
using common_ketra::FnvMixDouble;
using common_ketra::Vector3D;

// Grid-map keys of beams without a distinct owner: the top bit and the beam's index.
constexpr UInt64 kOwnerlessGridSlot = UInt64(1) << 63;
// Most row bands one depth grid is built in.
constexpr Int64 kLumaGridBands = 16;

std::uint64_t MixMatrix(std::uint64_t h, const Matrix& m) {
    for (const Vector& v : {m.off, m.v1, m.v2, m.v3}) {
        h = FnvMixDouble(h, v.x);
        h = FnvMixDouble(h, v.y);
        h = FnvMixDouble(h, v.z);
    }
    return h;
}

std::uint64_t SlideMarker(bool has_slides) {
    return has_slides ? 1u : 2u;
}

}  // namespace

// Holds neither the GUID nor the dirty count, so an object recreated with the same counts, matrix,
// owner and sampled points gets the same hash; PairRegions relies on that to recognise it.
std::uint64_t LumaGeometryHash(const PolygonObject& object, UInt64 owner, bool has_slides) {
    const Int32 points = object.GetPointCount();
    std::uint64_t h = kLumaGeometryHashStart;
    h = FnvMix(h, static_cast<std::uint64_t>(static_cast<std::int64_t>(object.GetPolygonCount())));
    h = FnvMix(h, static_cast<std::uint64_t>(static_cast<std::int64_t>(points)));
    h = FnvMix(h, owner);
    h = FnvMix(h, SlideMarker(has_slides));
    h = MixMatrix(h, object.GetMg());
    const Vector* p = object.GetPointR();
    if (p) {
        // At most 31 points are hashed, whatever the mesh size: 100 points give a stride of 6 and
        // the 17 indices 0, 6 and so on to 96. The lower bound of 1 keeps the loop moving below 16
        // points.
        const Int32 stride = std::max<Int32>(points / 16, 1);
        for (Int32 i = 0; i < points; i += stride) {
            h = FnvMixDouble(h, p[i].x);
            h = FnvMixDouble(h, p[i].y);
            h = FnvMixDouble(h, p[i].z);
        }
    }
    return h;
}

// Adds the GUID and the dirty count to the geometry hash, so an edit between the sampled points
// still gives the entry a new key once the host counts it.
std::uint64_t LumaFullKey(const PolygonObject& object, UInt64 owner, bool has_slides,
                          std::uint64_t geometry_hash) {
    std::uint64_t h = common_ketra::kFnvOffsetBasis;
    h = FnvMix(h, object.GetGUID());
    h = FnvMix(h, object.GetDirty(DirtyFlags::Matrix | DirtyFlags::Data | DirtyFlags::Cache));
    h = FnvMix(h, static_cast<std::uint64_t>(static_cast<std::int64_t>(object.GetPolygonCount())));
    h = FnvMix(h, static_cast<std::uint64_t>(static_cast<std::int64_t>(object.GetPointCount())));
    h = FnvMix(h, owner);
    h = FnvMix(h, SlideMarker(has_slides));
    h = MixMatrix(h, object.GetMg());
    return FnvMix(h, geometry_hash);
}

void LumaReceiverScene::Refresh(const PolygonObject& object, UInt64 owner, bool inside_projector,
                                std::vector<LumaReceiverRef>* refs, std::uint64_t& scene_hash) {
    const BaseSelect* slides = FindSlideSelection(&object);
    // Geometry inside a projector keeps its owner only without a slide selection. With one it gets
    // owner 0, which makes BuildBeamGrids treat it as a receiver for every beam, that of its own
    // projector included.
    const UInt64 entry_owner = inside_projector && !slides ? owner : 0;
    const std::uint64_t geometry = LumaGeometryHash(object, entry_owner, slides != nullptr);
    const std::uint64_t key = LumaFullKey(object, entry_owner, slides != nullptr, geometry);
    scene_hash = FnvMix(scene_hash, key);

    // The lookup creates a blank entry for an object met for the first time, and its empty
    // triangle list forces the fill below.
    LumaReceiverEntry& entry = receiver_cache[object.GetGUID()];
    if (entry.full_key != key || entry.triangles.empty()) {
        // The old hash and box must be saved before they are overwritten, since the region the
        // object leaves has to be reported as well as the one it enters.
        if (!entry.triangles.empty())
            removed_regions.push_back({entry.geometry_hash, entry.box_min, entry.box_max});
        entry.full_key = key;
        entry.geometry_hash = geometry;
        entry.owner = entry_owner;
        entry.triangles.clear();
        entry.box_min = {1e300, 1e300, 1e300};
        entry.box_max = {-1e300, -1e300, -1e300};
        const Int32 count = object.GetPolygonCount();
        const Int32 points = object.GetPointCount();
        entry.triangles.reserve(2 * static_cast<std::size_t>(count));
        const Vector* p = object.GetPointR();
        const CPolygon* polygons = object.GetPolygonR();
        const Matrix mg = object.GetMg();
        auto inside = [points](Int32 i) { return i >= 0 && i < points; };
        for (Int32 i = 0; i < count; ++i) {
            if (slides && slides->IsSelected(i)) continue;
            const CPolygon& poly = polygons[i];
            // A face with an index outside the point array is dropped whole, not in part.
            if (!inside(poly.a) || !inside(poly.b) || !inside(poly.c) || !inside(poly.d)) continue;
            const Vector3D a = ToKetraPoint(mg * p[poly.a]);
            const Vector3D b = ToKetraPoint(mg * p[poly.b]);
            const Vector3D c = ToKetraPoint(mg * p[poly.c]);
            entry.triangles.push_back({a, b, c, -1});
            GrowLumaBox(entry.box_min, entry.box_max, a);
            GrowLumaBox(entry.box_min, entry.box_max, b);
            GrowLumaBox(entry.box_min, entry.box_max, c);
            // A quad a, b, c, d is split along a-c into (a, b, c) and (a, c, d); a triangle, with
            // c equal to d, adds only the first. Hence the reservation of two per polygon.
            if (poly.c != poly.d) {
                const Vector3D d = ToKetraPoint(mg * p[poly.d]);
                entry.triangles.push_back({a, c, d, -1});
                GrowLumaBox(entry.box_min, entry.box_max, d);
            }
        }
        if (!entry.triangles.empty()) added_regions.push_back({geometry, entry.box_min, entry.box_max});
    }
    entry.seen = true;
    if (refs && !inside_projector) refs->push_back({&object, object.GetMg(), entry.geometry_hash});
}

// Goes along the siblings in the loop and down by recursion, carrying the hidden state and the
// owner. A projector nested in another replaces the owner for its own cache and children.
void LumaReceiverScene::Walk(const BaseObject* first, bool parent_hidden, UInt64 owner, bool inside_projector,
                             std::vector<LumaReceiverRef>* refs, std::uint64_t& scene_hash) {
    for (const BaseObject* op = first; op; op = op->GetNext()) {
        if (op->GetType() == kSondeObjectId) continue;
        UInt64 here_owner = owner;
        bool here_inside = inside_projector;
        if (op->GetType() == kProjectorObjectId) {
            here_owner = op->GetGUID();
            here_inside = true;
        }
        const bool hidden = IsEditorHidden(op, parent_hidden);
        // An object with a cache is represented by that cache, and its own polygons are not read.
        // The cache is entered only for a visible object, so its walk starts with parent_hidden
        // false.
        if (const BaseObject* cache = op->GetShownCache()) {
            if (!hidden) Walk(cache, false, here_owner, here_inside, refs, scene_hash);
        } else if (!hidden && !op->GetBit(BIT_CONTROLOBJECT)) {
            const auto* polygon = dynamic_cast<const PolygonObject*>(op);
            if (polygon && polygon->GetPolygonCount() > 0 && polygon->GetPointR() && polygon->GetPolygonR()) {
                Refresh(*polygon, here_owner, here_inside, refs, scene_hash);
            }
        }
        // Children are visited even below a hidden object, because IsEditorHidden decides for each
        // one from the state passed down.
        Walk(op->GetDown(), hidden, here_owner, here_inside, refs, scene_hash);
    }
}

// Cancels each added region against one removed region of equal geometry hash; what stays unpaired
// becomes a dirty box. With A and B removed and A and C added, A cancels and the boxes of C and B
// are left. Each removed region is used once, so a second added copy of A would still be reported.
void LumaReceiverScene::PairRegions() {
    std::vector<bool> paired(removed_regions.size(), false);
    for (const LumaReceiverRegion& added : added_regions) {
        bool found = false;
        for (std::size_t r = 0; r < removed_regions.size(); ++r) {
            if (!paired[r] && removed_regions[r].geometry_hash == added.geometry_hash) {
                paired[r] = true;
                found = true;
                break;
            }
        }
        if (!found) dirty_boxes.push_back({added.box_min, added.box_max});
    }
    for (std::size_t r = 0; r < removed_regions.size(); ++r) {
        if (!paired[r]) dirty_boxes.push_back({removed_regions[r].box_min, removed_regions[r].box_max});
    }
    added_regions.clear();
    removed_regions.clear();
}

void LumaReceiverScene::Update(const BaseDocument* document, std::vector<LumaReceiverRef>* refs,
                               std::uint64_t& scene_hash) {
    try {
        if (refs) refs->clear();
        for (auto& [guid, entry] : receiver_cache) entry.seen = false;
        if (document) Walk(document->GetFirstObject(), false, 0, false, refs, scene_hash);
        for (auto it = receiver_cache.begin(); it != receiver_cache.end();) {
            if (it->second.seen) {
                ++it;
                continue;
            }
            if (!it->second.triangles.empty()) {
                removed_regions.push_back({it->second.geometry_hash, it->second.box_min, it->second.box_max});
            }
            it = receiver_cache.erase(it);
        }
        // Must follow the sweep, as an object that came back under a new GUID can be matched with
        // its old region only once the old entry has been removed.
        PairRegions();
    } catch (const std::exception&) {
        // Out of memory: start again from nothing at the next update.
        if (refs) refs->clear();
        receiver_cache.clear();
        added_regions.clear();
        removed_regions.clear();
        dirty_boxes.clear();
        // The boxes of earlier changes are lost here, so every grid has to be rebuilt.
        force_rebuild = true;
    }
}

void LumaReceiverScene::SetBeamOwners(const std::vector<const BaseObject*>& owners) {
    beam_owners.clear();
    // A null owner still takes a place, which keeps index i of the list matched to beam i.
    for (const BaseObject* op : owners) beam_owners.push_back(op ? op->GetGUID() : 0);
}

void LumaReceiverScene::BuildBeamGrids(common_ketra::LumaBeamSet& set, std::int32_t resolution) {
    const std::size_t count = set.beams.size();
    try {
        set.grids.assign(count, nullptr);
        rebuilt_grids = 0;
        for (auto& [owner, entry] : grid_map) entry.used = false;

        // These pointers stay valid while later beams insert entries, because an unordered_map
        // does not move its elements on a rehash.
        std::vector<LumaBeamGridEntry*> entries(count, nullptr);
        std::vector<std::size_t> rebuild;
        for (std::size_t i = 0; i < count; ++i) {
            // A beam without an owner, or whose owner an earlier beam already has, keeps its own entry.
            UInt64 slot = i < beam_owners.size() ? beam_owners[i] : 0;
            if (slot == 0 || (grid_map.contains(slot) && grid_map[slot].used)) slot = kOwnerlessGridSlot | i;
            LumaBeamGridEntry& entry = grid_map[slot];
            entry.used = true;
            entries[i] = &entry;
            const common_ketra::LumaBeam& beam = set.beams[i];
            const std::uint64_t key =
                (beam.Hash() ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(resolution))) *
                common_ketra::kFnvPrime;
            bool stale = force_rebuild || key != entry.hash || !entry.grid || entry.grid->n != resolution;
            for (std::size_t d = 0; !stale && d < dirty_boxes.size(); ++d) {
                stale = beam.CoversBox(dirty_boxes[d].box_min, dirty_boxes[d].box_max);
            }
            if (stale) {
                entry.hash = key;
                entry.generation = next_generation++;
                rebuild.push_back(i);
            }
        }

        std::vector<const LumaReceiverEntry*> receivers;
        if (!rebuild.empty()) {
            for (const auto& [guid, entry] : receiver_cache) {
                if (!entry.triangles.empty()) receivers.push_back(&entry);
            }
        }
        // Each grid in bands of rows, so that a few beams still keep every worker busy; the bands of a grid
        // write disjoint rows and together give the whole grid.
        std::vector<std::shared_ptr<common_ketra::LumaSpatialGrid>> built(rebuild.size());
        for (auto& grid : built) {
            grid = std::make_shared<common_ketra::LumaSpatialGrid>();
            grid->Init(resolution);
        }
        const auto beams_to_build = static_cast<Int64>(rebuild.size());
        // Aims at about two items per worker: 8 workers and 3 beams give (16 + 2) / 3 = 6 bands
        // and so 18 items. The inner max avoids a division by zero when no grid is stale.
        const Int64 bands = std::clamp<Int64>(
            (2 * maxon::ParallelWorkerCount() + beams_to_build - 1) / std::max<Int64>(beams_to_build, 1), 1,
            kLumaGridBands);
        const auto build_band = [&](Int64 item) {
            // Item 7 with 6 bands is beam 1 and band 1, which covers rows 85 to 169 of 512. Both
            // bounds use the same formula, so each band ends where the next begins.
            const auto k = static_cast<std::size_t>(item / bands);
            const std::size_t i = rebuild[k];
            const common_ketra::LumaBeam& beam = set.beams[i];
            const UInt64 owner = i < beam_owners.size() ? beam_owners[i] : 0;
            common_ketra::LumaSpatialGrid& grid = *built[k];
            const Int64 band = item % bands;
            const auto row_begin = static_cast<std::int32_t>(band * grid.n / bands);
            const auto row_end = static_cast<std::int32_t>((band + 1) * grid.n / bands);
            for (const LumaReceiverEntry* r : receivers) {
                // Compares the owner and not the grid slot, so a projector's second beam also
                // ignores the geometry its own projector generates.
                if (owner != 0 && r->owner == owner) continue;
                if (!beam.CoversBox(r->box_min, r->box_max)) continue;
                grid.BuildRows(beam, r->triangles.data(), r->triangles.size(), -1, row_begin, row_end);
            }
        };
        if (!rebuild.empty()) {
            const Int64 items = beams_to_build * bands;
            if (!maxon::ParallelFor(0, items, build_band)) {
                for (Int64 item = 0; item < items; ++item) build_band(item);
            }
        }
        for (std::size_t k = 0; k < rebuild.size(); ++k) entries[rebuild[k]]->grid = std::move(built[k]);
        rebuilt_grids = static_cast<std::int32_t>(rebuild.size());

        grid_generations.assign(count, 0);
        for (std::size_t i = 0; i < count; ++i) {
            grid_generations[i] = entries[i]->generation;
            set.grids[i] = entries[i]->grid;
        }
        for (auto it = grid_map.begin(); it != grid_map.end();) {
            it = it->second.used ? std::next(it) : grid_map.erase(it);
        }
        dirty_boxes.clear();
        force_rebuild = false;
    } catch (const std::exception&) {
        // Out of memory: no grid this time (nothing shadowed) and every grid anew next time.
        set.grids.assign(set.grids.size(), nullptr);
        // Some entries may already carry the new key without the grid built for it, so the whole
        // map goes.
        grid_map.clear();
        grid_generations.clear();
        rebuilt_grids = 0;
        force_rebuild = true;
    }
}

// next_generation keeps counting, so a number handed out before the reset is not used again for a
// different grid.
void LumaReceiverScene::Reset() {
    receiver_cache.clear();
    grid_map.clear();
    beam_owners.clear();
    grid_generations.clear();
    dirty_boxes.clear();
    added_regions.clear();
    removed_regions.clear();
    force_rebuild = true;
    rebuilt_grids = 0;
}

}  // namespace cinema
