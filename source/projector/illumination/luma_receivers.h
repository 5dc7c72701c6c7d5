// The receiver surfaces of the illuminance map: the document's visible polygon faces in world space (library
// metres and axes), cached per object under change keys, the world boxes that changes leave behind, and one
// depth grid per beam of the receivers nearest its lens, rebuilt only for beams that a change may reach.
// Objects are held by identity (their GUID) and never read through a stored reference. One instance is used
// by one thread; nothing here raises (a failed allocation leaves an empty cache or no grids).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "host/document.h"
#include "host/object.h"
#include "host/polygon_object.h"
#include "host/types.h"
#include "math/luma_beams.h"
#include "math/vector3d.h"

namespace cinema {

// Resolution of every beam's depth grid.
inline constexpr std::int32_t kLumaGridResolution = 512;
// Start of the geometry hash (the full key starts at the FNV offset basis).
inline constexpr std::uint64_t kLumaGeometryHashStart = 0x14650fb0739d0383ull;

// Widens the box [lo, hi] to hold p.
inline void GrowLumaBox(common_ketra::Vector3D& lo, common_ketra::Vector3D& hi,
                        const common_ketra::Vector3D& p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
}

struct LumaReceiverRegion {
    std::uint64_t geometry_hash = 0;
    common_ketra::Vector3D box_min;
    common_ketra::Vector3D box_max;
};

struct LumaDirtyBox {
    common_ketra::Vector3D box_min;
    common_ketra::Vector3D box_max;
};

struct LumaReceiverEntry {
    std::uint64_t full_key = 0;
    std::uint64_t geometry_hash = 0;
    UInt64 owner = 0;  // GUID of the projector whose generated geometry this is; 0 for none
    common_ketra::Vector3D box_min{1e300, 1e300, 1e300};
    common_ketra::Vector3D box_max{-1e300, -1e300, -1e300};
    std::vector<common_ketra::ReceiverTriangle> triangles;  // id -1
    bool seen = false;
};

// A receiver outside the projectors, for the overlay: the object, its global matrix (cm) and geometry hash.
struct LumaReceiverRef {
    const PolygonObject* object = nullptr;
    Matrix mg;
    std::uint64_t geometry_hash = 0;
};

struct LumaBeamGridEntry {
    std::uint64_t hash = 0;
    std::uint64_t generation = 0;
    std::shared_ptr<const common_ketra::LumaSpatialGrid> grid;
    bool used = false;
};

class LumaReceiverScene {
public:
    // Walks the document (none: every cached receiver vanishes), refreshes the receiver cache and appends the
    // boxes of changed receivers to the dirty boxes. `refs` (may be null) is refilled with the receivers
    // outside projectors; `scene_hash` takes one step per receiver candidate.
    void Update(const BaseDocument* document, std::vector<LumaReceiverRef>* refs, std::uint64_t& scene_hash);
    // The projector of each beam of the next grid build, in beam order.
    void SetBeamOwners(const std::vector<const BaseObject*>& owners);
    void SetBeamOwnerIds(std::vector<UInt64> owners) { beam_owners = std::move(owners); }
    // One depth grid per beam, reused while its key is unchanged and no dirty box may reach it; the beam
    // set's grid list refers to them.
    void BuildBeamGrids(common_ketra::LumaBeamSet& beams, std::int32_t resolution);
    void Reset();

    std::vector<LumaReceiverRegion> added_regions;                 // empty between calls
    std::vector<LumaReceiverRegion> removed_regions;               // empty between calls
    std::unordered_map<UInt64, LumaReceiverEntry> receiver_cache;  // by object GUID
    // By owner GUID; a beam without an owner of its own by its index with the top bit set.
    std::unordered_map<UInt64, LumaBeamGridEntry> grid_map;
    std::vector<UInt64> beam_owners;
    std::vector<std::uint64_t> grid_generations;
    std::uint64_t next_generation = 1;
    std::vector<LumaDirtyBox> dirty_boxes;
    bool force_rebuild = true;
    std::int32_t rebuilt_grids = 0;

private:
    void Walk(const BaseObject* first, bool parent_hidden, UInt64 owner, bool inside_projector,
              std::vector<LumaReceiverRef>* refs, std::uint64_t& scene_hash);
    void Refresh(const PolygonObject& object, UInt64 owner, bool inside_projector,
                 std::vector<LumaReceiverRef>* refs, std::uint64_t& scene_hash);
    void PairRegions();
};

// The keys of a receiver: its geometry hash (world geometry, sampled points) and full key (with identity and
// dirty count). `owner` is the projector GUID or 0, `has_slides` whether a "diapo" selection was found.
std::uint64_t LumaGeometryHash(const PolygonObject& object, UInt64 owner, bool has_slides);
std::uint64_t LumaFullKey(const PolygonObject& object, UInt64 owner, bool has_slides,
                          std::uint64_t geometry_hash);

}  // namespace cinema
