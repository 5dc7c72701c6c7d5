// The occluders of one unchanged document, gathered once in the order OcclusionCache::CastRay walks them,
// with a tree of their world boxes, so that a cast tests only the objects whose boxes the ray crosses: many
// measures of one document (a grid of probes) cost the objects along their rays, not every object of the
// document each. A cast through the index finds what CastRay finds from the document's first object.
// Host world coordinates, centimetres. One caller at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "host/document.h"
#include "host/object.h"
#include "host/polygon_object.h"
#include "host/types.h"

namespace cinema {

struct OcclusionHit;

class OccluderIndex {
public:
    // Walks the document's objects as CastRay does (hidden objects and control objects left out, caches in
    // place of their generators).
    explicit OccluderIndex(BaseDocument* document);

    BaseDocument* GetDocument() const { return document_; }
    std::size_t OccluderCount() const { return occluders_.size(); }

    // The object test CastRay makes for one polygon object: its nearest accepted hit into `hit`.
    using ObjectTest = std::function<void(PolygonObject* object, bool inside_emitter, OcclusionHit& hit)>;
    // The nearest accepted hit of the ray from the document's first object, as CastRay(first, false,
    // slide_mode, excluded, emitter, false, ...) records it: `test` runs for every occluder the ray can meet
    // (and for every occluder too far out to be boxed), nearest boxes first.
    void Cast(bool slide_mode, const BaseObject* excluded, const BaseObject* emitter, const Vector& origin,
              const Vector& direction, const ObjectTest& test, OcclusionHit& hit) const;

private:
    struct Occluder {
        PolygonObject* object = nullptr;
        std::size_t order = 0;  // in CastRay's walk
        bool slide_faces = false;
        Vector lo, hi;  // world box, widened a little
    };
    struct Span {
        std::size_t first = 0, end = 0;  // the walk positions of an object and everything below it
    };
    struct Node {
        Vector lo, hi;
        std::uint32_t first = 0, count = 0;  // occluders of a leaf
        std::uint32_t left = 0, right = 0;   // children of an inner node
    };

    void Walk(BaseObject* first, bool parent_hidden);
    std::uint32_t BuildNode(std::size_t first, std::size_t count);

    BaseDocument* document_ = nullptr;
    std::size_t next_order_ = 0;
    std::vector<Occluder> occluders_;  // boxed ones, in tree order
    std::vector<Occluder> far_;        // too far out to box: tested on every cast
    std::unordered_map<const BaseObject*, Span> spans_;
    std::vector<Node> nodes_;
};

}  // namespace cinema
