/*
 * Answers nearest-hit ray queries over a document from a bounding-box tree built once. The
 * constructor runs Walk, which numbers the objects in walk order and collects polygon objects with
 * their world boxes, and then BuildNode, which arranges the boxes into a tree. Cast collects the
 * boxes a ray crosses, sorts them by distance and runs the caller's test until no remaining box
 * can hold a nearer hit. The walk numbers serve three ends: skipping the excluded object,
 * recognising the emitter and settling ties.
 */
#include "projector/illumination/occluder_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/ray_collider.h"
#include "projector/illumination/occlusion_cache.h"

namespace cinema {

namespace {

constexpr std::size_t kLeafSize = 4;

// A hit on an object lies in its box up to the rounding of the single-precision traversal: boxes are widened,
// and a box is passed over only when it starts clearly behind the nearest hit.
Float Widening(const Vector& lo, const Vector& hi) {
    // The margin grows with the largest coordinate, as rounding does: 0.02 for a box reaching to
    // 1000, 1.01 at 100000. The constant part gives a flat object near the origin a box with some
    // thickness.
    const Float reach = std::max(
        {std::abs(lo.x), std::abs(lo.y), std::abs(lo.z), std::abs(hi.x), std::abs(hi.y), std::abs(hi.z)});
    return 1e-5 * reach + 1e-2;
}

Float Behind(Float distance) {
    return 1e-4 * distance + 1e-2;
}

// Where the ray enters the box, as a multiple of the direction; false when it misses it.
bool Enters(const Vector& lo, const Vector& hi, const Vector& origin, const Vector& direction, Float& entry) {
    // Intersects the ray's intervals between the three pairs of box planes. Starting at 0 makes an
    // origin inside the box enter at 0 and rejects a box behind it. For x from 10 to 20 and
    // direction (2, 0, 0) from the origin, the interval is 5 to 10 and the entry 5, which Cast
    // turns into distance 10.
    Float near = 0.0, far = std::numeric_limits<Float>::infinity();
    const Float o[3] = {origin.x, origin.y, origin.z}, d[3] = {direction.x, direction.y, direction.z};
    const Float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to these planes never crosses them, so it must already lie between them;
        // dividing by zero is avoided.
        if (d[a] == 0.0) {
            if (o[a] < l[a] || o[a] > h[a]) return false;
            continue;
        }
        Float t1 = (l[a] - o[a]) / d[a], t2 = (h[a] - o[a]) / d[a];
        if (t1 > t2) std::swap(t1, t2);
        near = std::max(near, t1);
        far = std::min(far, t2);
        if (!(near <= far)) return false;
    }
    entry = near;
    return true;
}

}  // namespace

OccluderIndex::OccluderIndex(BaseDocument* document) : document_(document) {
    if (document) Walk(document->GetFirstObject(), false);
    if (!occluders_.empty()) {
        // Only an estimate: ten occluders reserve six nodes but need seven. Growth is fine because
        // BuildNode addresses nodes by index.
        nodes_.reserve(2 * (occluders_.size() / kLeafSize + 1));
        BuildNode(0, occluders_.size());
    }
}

void OccluderIndex::Walk(BaseObject* first, bool parent_hidden) {
    for (BaseObject* op = first; op; op = op->GetNext()) {
        // Hidden objects and generators take a number too, so that the span of any object covers
        // everything below it.
        const std::size_t at = next_order_++;
        const bool hidden = IsEditorHidden(op, parent_hidden);
        if (BaseObject* cache = op->GetShownCache()) {
            // The generator's own visibility is settled by now, so its cache starts afresh as not
            // hidden.
            if (!hidden) Walk(cache, false);
        } else if (!hidden && !op->GetBit(BIT_CONTROLOBJECT)) {
            if (auto* polygon = dynamic_cast<PolygonObject*>(op)) {
                Occluder o{polygon, at, FindSlideSelection(op) != nullptr, Vector(), Vector()};
                const Vector* points = polygon->GetPointR();
                const Int32 count = polygon->GetPointCount();
                if (points && count > 0 && polygon->GetPolygonCount() > 0) {
                    Vector lo = points[0], hi = points[0];
                    for (Int32 i = 1; i < count; ++i) {
                        const Vector& p = points[i];
                        lo = Vector(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
                        hi = Vector(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
                    }
                    // Transforming the eight corners of the local box is enough to enclose all the
                    // points, though a rotated object may get a looser box than its points need.
                    const Matrix mg = polygon->GetMg();
                    o.lo = Vector(std::numeric_limits<Float>::infinity());
                    o.hi = -o.lo;
                    // The bits of the corner number choose the sides: corner 5 is binary 101 and
                    // takes hi.x, lo.y, hi.z.
                    for (int corner = 0; corner < 8; ++corner) {
                        const Vector w = mg * Vector(corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y,
                                                     corner & 4 ? hi.z : lo.z);
                        o.lo = Vector(std::min(o.lo.x, w.x), std::min(o.lo.y, w.y), std::min(o.lo.z, w.z));
                        o.hi = Vector(std::max(o.hi.x, w.x), std::max(o.hi.y, w.y), std::max(o.hi.z, w.z));
                    }
                    // A box beyond the rays' reach, or not finite, is not boxed: its object is tested on
                    // every cast, where its refusal is recorded as CastRay records it.
                    if (!RayColliderReaches(o.lo) || !RayColliderReaches(o.hi)) {
                        far_.push_back(o);
                    } else {
                        const Float widen = Widening(o.lo, o.hi);
                        o.lo = o.lo - Vector(widen);
                        o.hi = o.hi + Vector(widen);
                        occluders_.push_back(o);
                    }
                }  // no polygons: nothing to meet
            }
        }
        // Children are visited even below a hidden object, since a child's own editor mode can
        // make it visible again.
        Walk(op->GetDown(), hidden);
        // Recorded after the cache and the children are numbered, as a half-open range. An object
        // at 3 with two cached objects and one child gets 3 to 7.
        spans_[op] = {at, next_order_};
    }
}

// Takes its slot before its children do, so the root is node 0, where Cast starts. The recursion
// may reallocate nodes_, hence the access by index instead of a held reference.
std::uint32_t OccluderIndex::BuildNode(std::size_t first, std::size_t count) {
    const auto at = static_cast<std::uint32_t>(nodes_.size());
    nodes_.emplace_back();
    Vector lo = occluders_[first].lo, hi = occluders_[first].hi;
    Vector clo = (lo + hi) * 0.5, chi = clo;
    for (std::size_t i = first; i < first + count; ++i) {
        const Occluder& o = occluders_[i];
        lo = Vector(std::min(lo.x, o.lo.x), std::min(lo.y, o.lo.y), std::min(lo.z, o.lo.z));
        hi = Vector(std::max(hi.x, o.hi.x), std::max(hi.y, o.hi.y), std::max(hi.z, o.hi.z));
        const Vector c = (o.lo + o.hi) * 0.5;
        clo = Vector(std::min(clo.x, c.x), std::min(clo.y, c.y), std::min(clo.z, c.z));
        chi = Vector(std::max(chi.x, c.x), std::max(chi.y, c.y), std::max(chi.z, c.z));
    }
    nodes_[at].lo = lo;
    nodes_[at].hi = hi;
    // A leaf has a count above 0; inner nodes keep the default 0, by which Cast tells them apart.
    if (count <= kLeafSize) {
        nodes_[at].first = static_cast<std::uint32_t>(first);
        nodes_[at].count = static_cast<std::uint32_t>(count);
        return at;
    }
    // Splits along the axis on which the box centres spread widest, with ties going to x and then
    // y.
    const Vector extent = chi - clo;
    const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : extent.y >= extent.z ? 1 : 2;
    const auto centre = [axis](const Occluder& o) {
        const Vector c = (o.lo + o.hi) * 0.5;
        return axis == 0 ? c.x : axis == 1 ? c.y : c.z;
    };
    // Halving by number keeps both sides filled and the depth logarithmic even when all centres
    // coincide. Ten occluders become 5 and 5, then 2 and 3 on each side. Reordering stays within
    // this node's range, so leaves built earlier stay valid, and each occluder carries its walk
    // number along.
    const std::size_t half = count / 2;
    std::nth_element(occluders_.begin() + static_cast<std::ptrdiff_t>(first),
                     occluders_.begin() + static_cast<std::ptrdiff_t>(first + half),
                     occluders_.begin() + static_cast<std::ptrdiff_t>(first + count),
                     [&](const Occluder& a, const Occluder& b) { return centre(a) < centre(b); });
    const std::uint32_t left = BuildNode(first, half);
    const std::uint32_t right = BuildNode(first + half, count - half);
    nodes_[at].left = left;
    nodes_[at].right = right;
    return at;
}

void OccluderIndex::Cast(bool slide_mode, const BaseObject* excluded, const BaseObject* emitter,
                         const Vector& origin, const Vector& direction, const ObjectTest& test,
                         OcclusionHit& hit) const {
    // A null or unknown object gives the empty span 0 to 0, which matches no occluder.
    const auto span = [this](const BaseObject* object) {
        const auto it = object ? spans_.find(object) : spans_.end();
        return it != spans_.end() ? it->second : Span{};
    };
    const Span skipped = span(excluded), lit = span(emitter);
    // Equal distances keep the hit of the object CastRay meets first; a hit given in stands before all.
    std::int64_t best_order = -1;
    const auto consider = [&](const Occluder& o) {
        if (o.order >= skipped.first && o.order < skipped.end) return;
        const bool inside = o.order >= lit.first && o.order < lit.end;
        if (slide_mode && !OccluderShadowsBeamEntry(inside, o.slide_faces, false)) return;
        // The test fills a hit of its own, so that its distance and walk number can be weighed
        // against the best so far.
        OcclusionHit found;
        test(o.object, inside, found);
        if (!found.valid) return;
        const auto order = static_cast<std::int64_t>(o.order);
        if (!hit.valid || found.distance < hit.distance ||
            (found.distance == hit.distance && order < best_order)) {
            hit = found;
            best_order = order;
        }
    };
    // These have no box to sort by; testing them first may also provide a hit that shortens the
    // pass over the boxes.
    for (const Occluder& o : far_) consider(o);
    const Float length = direction.GetLength();
    if (nodes_.empty() || !(length > 0.0) || !std::isfinite(length)) return;

    struct Candidate {
        Float entry;
        std::uint32_t occluder;
    };
    std::vector<Candidate> met;
    std::vector<std::uint32_t> stack{0};
    while (!stack.empty()) {
        const Node& node = nodes_[stack.back()];
        stack.pop_back();
        Float entry = 0.0;
        if (!Enters(node.lo, node.hi, origin, direction, entry)) continue;
        if (node.count == 0) {
            stack.push_back(node.left);
            stack.push_back(node.right);
            continue;
        }
        for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
            // The entry is a multiple of the direction, so the length turns it into a distance
            // comparable with hit.distance.
            if (Enters(occluders_[i].lo, occluders_[i].hi, origin, direction, entry))
                met.push_back({entry * length, i});
        }
    }
    std::sort(met.begin(), met.end(), [](const Candidate& a, const Candidate& b) {
        return a.entry != b.entry ? a.entry < b.entry : a.occluder < b.occluder;
    });
    for (const Candidate& c : met) {
        // Boxes come in order of entry, so all later ones start at least as far away and the loop
        // can end. With a hit at 1000, it ends at the first box entered beyond 1000.11.
        if (hit.valid && c.entry > hit.distance + Behind(hit.distance)) break;
        consider(occluders_[c.occluder]);
    }
}

}  // namespace cinema
