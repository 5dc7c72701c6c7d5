// How many square metres of the document's surfaces the projectors light, their light stopped by other
// geometry: the lights and receiving meshes of the document handed to the library's lit-area kernel, with
// an occlusion test through this record's occlusion cache. Runs on the caller's thread; raises nothing.
#pragma once

#include <vector>

#include "host/document.h"
#include "host/object.h"
#include "host/polygon_object.h"
#include "math/light_source.h"
#include "math/lit_area.h"
#include "projector/illumination/occlusion_cache.h"

namespace cinema {

// Occlusion sample budget, samples of one piece and occlusion queries in all.
inline constexpr std::int32_t kLitAreaSampleBudget = 6000;
inline constexpr std::int32_t kLitAreaSamplesPerPiece = 400;
inline constexpr std::int32_t kLitAreaMaxQueries = 30000;

struct LitAreaResult {
    double area = 0.0;  // square metres
    bool approximate = false;
};

// The light source of every projector that lights, in document order, and its projector at the same
// index; a projector whose cone has no invertible frame is left out.
void GatherLitAreaBeams(BaseDocument* document, std::vector<common_ketra::ProjectorLightSource>& lights,
                        std::vector<const BaseObject*>& owners);
// The receiving polygon objects in walk order: visible, not control objects, with polygons, without a
// "diapo" selection; projector and Sonde subtrees are skipped, generators stand in by their caches.
std::vector<const PolygonObject*> CollectLitAreaReceivers(BaseDocument* document);
// The receiver's mesh in library metres and axes: every quad as (a, b, c) and (a, c, d), a polygon whose c
// equals d as one triangle; polygons with an index outside the points are left out.
common_ketra::LitAreaReceiver LitAreaMeshOf(const PolygonObject& receiver);

// The area one projector lights on its own.
struct ProjectorLitArea {
    const BaseObject* projector = nullptr;
    LitAreaResult lit;
};

class LitAreaMeasure {
public:
    // What the projectors light together.
    LitAreaResult Measure(BaseDocument* document);
    // What each projector that lights reaches alone, in the order of GatherLitAreaBeams, without occlusion
    // (geometry that blocks an image is lit by it, so an area of 0 is an image that lands on no surface);
    // empty when nothing could be measured.
    std::vector<ProjectorLitArea> MeasureEach(BaseDocument* document);
    void Reset() { cache_.Reset(); }
    const OcclusionCache& Cache() const { return cache_; }

private:
    static std::vector<common_ketra::LitAreaReceiver> ReceiverMeshes(BaseDocument* document);
    LitAreaResult Compute(BaseDocument* document,
                          const std::vector<common_ketra::ProjectorLightSource>& lights,
                          const std::vector<const BaseObject*>& owners,
                          const std::vector<common_ketra::LitAreaReceiver>& meshes, bool occlusion);

    OcclusionCache cache_;
};

}  // namespace cinema
