/*
 * Measures the box around a document's visible, bounded objects, finds how far lights reach into
 * such a box, and decides whether a stored clearance has to be rewritten. The box is cached once
 * for the whole process, and both functions that touch the cache hold its lock while they do. The
 * reach and the decision keep no state and work from their arguments alone.
 */
#include "projector/object/scene_bounds.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "host/document.h"
#include "host/jobs.h"
#include "host/render.h"

namespace cinema {

namespace {

constexpr Int32 kRecomputeAfterMs = 200;
constexpr Float kSameClearance = 1e-6;
constexpr Float kShrinkFactor = 1.15 * 1.15 * 1.01;
constexpr Int32 kUnboundedTypes[] = {5104, 5105, 5106, 5121, 5122};

struct SceneBoundsCache {
    std::mutex lock;
    UInt64 document = 0;  // the node serial of the document it was computed for; 0 none
    Int32 time = 0;
    Vector min;
    Vector max;
    bool valid = false;
};

// A function-local static is constructed on first use, and the language makes that safe when
// several threads arrive together.
SceneBoundsCache& Cache() {
    static SceneBoundsCache cache;
    return cache;
}

bool Unbounded(const BaseObject* op) {
    return std::find(std::begin(kUnboundedTypes), std::end(kUnboundedTypes), op->GetType()) !=
           std::end(kUnboundedTypes);
}

// Recursion follows children only, siblings are looped over, so stack depth grows with nesting and
// not with the number of objects.
template <typename Visit>
void VisitHierarchy(const BaseObject* first, const Visit& visit) {
    for (const BaseObject* op = first; op; op = op->GetNext()) {
        visit(op);
        VisitHierarchy(op->GetDown(), visit);
    }
}

}  // namespace

void AccumulateSceneBounds(const BaseObject* first, Vector& min, Vector& max, bool& valid) {
    VisitHierarchy(first, [&](const BaseObject* op) {
        // Returning leaves only this visit: the children of a hidden or unbounded object are still
        // walked and can add to the box.
        if (op->GetEditorMode() == MODE_OFF || Unbounded(op)) return;
        const Vector rad = op->GetRad();
        // Written as a negated comparison so that a NaN radius is rejected too; a flat object with
        // one non-zero radius still counts.
        if (!(rad.x + rad.y + rad.z > 0.0)) return;
        const Matrix mg = op->GetMg();
        const Vector centre = mg * op->GetMp();
        // Absolute axis components give the world-aligned half size of the rotated box. Radii (10,
        // 2, 0) turned 90 degrees about Z give half sizes (2, 10, 0).
        Vector half;
        half.x = std::abs(mg.v1.x) * rad.x + std::abs(mg.v2.x) * rad.y + std::abs(mg.v3.x) * rad.z;
        half.y = std::abs(mg.v1.y) * rad.x + std::abs(mg.v2.y) * rad.y + std::abs(mg.v3.y) * rad.z;
        half.z = std::abs(mg.v1.z) * rad.x + std::abs(mg.v2.z) * rad.y + std::abs(mg.v3.z) * rad.z;
        const Vector lo = centre - half;
        const Vector hi = centre + half;
        if (!valid) {
            min = lo;
            max = hi;
            valid = true;
            return;
        }
        min = Vector(std::min(min.x, lo.x), std::min(min.y, lo.y), std::min(min.z, lo.z));
        max = Vector(std::max(max.x, hi.x), std::max(max.y, hi.y), std::max(max.z, hi.z));
    });
}

bool GetSceneBounds(const BaseDocument* document, Vector& min, Vector& max) {
    SceneBoundsCache& cache = Cache();
    const std::lock_guard<std::mutex> guard(cache.lock);
    const Int32 now = GeGetTimer();
    const UInt64 serial = document ? document->GetNodeSerial() : 0;
    // The timer going back is tested separately because the difference would then be negative and
    // never exceed the limit. An age of exactly 200 ms still reuses the box, so scene edits within
    // that span are not seen yet.
    if (serial != cache.document || now < cache.time || now - cache.time > kRecomputeAfterMs) {
        cache.document = serial;
        cache.time = now;
        // Clearing the flag first makes the accumulation start a new box instead of growing the
        // old one.
        cache.valid = false;
        if (document) AccumulateSceneBounds(document->GetFirstObject(), cache.min, cache.max, cache.valid);
    }
    // The outputs are overwritten even when the answer is false, possibly with an earlier box, so
    // only the return value tells whether they count.
    min = cache.min;
    max = cache.max;
    return cache.valid;
}

Float MaxReachAlongLights(const BaseObject* first, const Vector& min, const Vector& max) {
    const Vector centre = (min + max) * 0.5;
    const Vector half = (max - min) * 0.5;
    Float reach = 0.0;
    VisitHierarchy(first, [&](const BaseObject* op) {
        if (op->GetType() != kLightObjectType) return;
        const Matrix mg = op->GetMg();
        const Float length = mg.v3.GetLength();
        if (!(length > 0.0)) return;
        const Vector d = mg.v3 * (1.0 / length);
        // Distance to the box centre along the unit axis plus the box's half size projected on it.
        // A light at the origin facing +Z and a box from z 100 to 300 give 200 + 100 = 300; a box
        // wholly behind gives a negative value, which the starting 0 outranks.
        const Float far = Dot(d, centre - mg.off) + std::abs(d.x) * half.x + std::abs(d.y) * half.y +
                          std::abs(d.z) * half.z;
        reach = std::max(reach, far);
    });
    return reach;
}

ClearanceDecision DecideGateClearance(bool present, Float stored, Float needed) {
    ClearanceDecision d;
    const bool differs = std::abs(needed - stored) >= kSameClearance;
    if (!present) {
        d.write = true;
    } else if (stored < needed) {
        d.write = differs;
    } else {
        // For a need of 100 the limit is about 133.57: a stored 130 stays, a stored 140 is written
        // anew. The gap stops small scene changes from causing repeated writes.
        d.write = stored > needed * kShrinkFactor && differs;
    }
    d.changed = d.write && differs;
    return d;
}

void ResetSceneBoundsCache() {
    SceneBoundsCache& cache = Cache();
    const std::lock_guard<std::mutex> guard(cache.lock);
    cache.document = 0;
    cache.time = 0;
    cache.valid = false;
}

}  // namespace cinema
