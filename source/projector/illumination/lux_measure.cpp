/*
 * Computes how much light each projector casts on one point and keeps the last result for the
 * panel. Projector objects become light sources in lists that share one index with their owners
 * and pixel columns. MeasureAt passes the lights to the illuminance sum with a callback that casts
 * occlusion rays, then uses the index to give each contribution its name and pixel size. When the
 * rays cannot cover the scene, a reason replaces the result. Each outcome is compared with the
 * stored one first, so hud_dirty is raised only by a real change.
 */
#include "projector/illumination/lux_measure.h"

#include <cmath>

#include "host_frames.h"
#include "math/cone_description.h"
#include "math/light_source.h"
#include "projector/object/emission.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

// Compares exactly and in order, without a tolerance: two projectors that swap places count as a
// change, since the panel's lines would swap too.
bool SameResult(const std::vector<LuxContribution>& a, const std::vector<LuxContribution>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(a[i].name == b[i].name) || a[i].lux != b[i].lux || a[i].distance != b[i].distance ||
            a[i].pixel_size != b[i].pixel_size) {
            return false;
        }
    }
    return true;
}

}  // namespace

void GatherProjectorLights(BaseDocument* document, std::vector<common_ketra::ProjectorLightSource>& lights,
                           std::vector<const BaseObject*>& owners) {
    lights.clear();
    owners.clear();
    std::vector<BaseObject*> projectors;
    if (document) ListProjectorObjects(document->GetFirstObject(), projectors);
    for (BaseObject* op : projectors) {
        common_ketra::ConeDescription cone;
        // Each skip comes before both pushes, so lights and owners stay the same length and keep
        // matching indices.
        if (!ProjectorSourceLights(op, cone)) continue;  // disabled, unlit or no cone
        const ConeLightSource source = LightSourceFromCone(cone);
        if (!source.valid) continue;
        lights.push_back(source.light);
        owners.push_back(op);
    }
}

LuxSceneMeasure::LuxSceneMeasure() = default;

LuxSceneMeasure::~LuxSceneMeasure() {
    GeClipMap::Free(text_measurer_);
}

LuxLights GatherLuxLights(BaseDocument* document) {
    LuxLights gathered;
    GatherProjectorLights(document, gathered.lights, gathered.owners);
    for (const BaseObject* op : gathered.owners) {
        const BaseContainer* bc = op->GetDataInstance();
        gathered.columns.push_back(bc ? bc->GetInt32(kProjectorMatrixH) : 0);
    }
    return gathered;
}

void LuxSceneMeasure::MeasureAt(BaseDocument* document, const Vector& point, bool occlusion_check,
                                const BaseObject* excluded) {
    if (!document) return;
    MeasureAt(document, GatherLuxLights(document), point, occlusion_check, excluded);
}

// The owners are borrowed pointers, so the objects must still exist when the callback and the name
// lookup use them.
void LuxSceneMeasure::MeasureAt(BaseDocument* document, const LuxLights& gathered, const Vector& point,
                                bool occlusion_check, const BaseObject* excluded) {
    if (!document) return;
    Bind(document);
    const std::vector<common_ketra::ProjectorLightSource>& lights = gathered.lights;
    const std::vector<const BaseObject*>& owners = gathered.owners;
    const std::vector<Int32>& columns = gathered.columns;

    // Declared before the lock on purpose: locals are destroyed in reverse order, so the mutex is
    // released while the cache that holds it is still alive.
    std::shared_ptr<SharedOcclusionCache> shared;
    std::unique_lock<std::mutex> shared_lock;
    OcclusionCache* occlusion = this;
    if (occlusion_check && share_document_occlusion) {
        shared = DocumentOcclusionCache(document);
        shared_lock = std::unique_lock<std::mutex>(shared->lock);
        shared->cache.Bind(document);
        occlusion = &shared->cache;
    }
    std::string refusal;
    // Only rays have a limited reach. Without the occlusion check, a distant point is still
    // measured.
    if (occlusion_check && !RayColliderReaches(point)) {
        const bool finite = std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
        refusal = finite ? "it stands beyond the occlusion rays' reach (1e15 cm from the origin)"
                         : "its place is not finite";
    }
    // Removes a refusal left by an earlier measure, which would otherwise be read below as this
    // one's.
    occlusion->ClearRefusal();
    common_ketra::LightBlockingTest blocked;
    if (occlusion_check && refusal.empty()) {
        blocked = [&](int64_t index, const common_ketra::ProjectorLightSource& light,
                      const common_ketra::Vector3D& p) {
            const common_ketra::Segment segment =
                OcclusionSegment(FromKetraPoint(light.frame.Translation()), FromKetraPoint(p));
            if (!segment.valid) return false;
            OcclusionHit hit;
            occlusion->CastRay(document->GetFirstObject(), false, true, excluded,
                               owners[static_cast<std::size_t>(index)], false, AsHostVector(segment.origin),
                               AsHostVector(segment.direction), hit);
            // A hit counts only if it lies on the stretch between lens and point; a surface behind
            // the point casts no shadow on it.
            return hit.valid && segment.Reaches(hit.distance);
        };
    }
    const common_ketra::Vector3D at = ToKetraPoint(point);
    common_ketra::IlluminanceSum sum;
    if (refusal.empty()) sum = common_ketra::SumIlluminanceAtPoint(lights, at, blocked);
    // Read while the shared cache is still locked, because another measure could clear or replace
    // the refusal once the lock is gone.
    if (refusal.empty()) refusal = occlusion->Refusal();
    shared_lock = {};
    if (!refusal.empty()) {
        if (refusal == unmeasured && contributions.empty() && total == 0.0) return;
        unmeasured = std::move(refusal);
        contributions.clear();
        total = 0.0;
        hud_dirty = true;
        return;
    }

    std::vector<LuxContribution> measured;
    measured.reserve(sum.contributions.size());
    for (const common_ketra::IlluminanceContribution& c : sum.contributions) {
        const auto i = static_cast<std::size_t>(c.index);
        LuxContribution entry;
        entry.name = owners[i]->GetName();
        entry.lux = c.lux;
        // The library works in metres, the stored result in centimetres: 3.5 becomes 350.
        entry.distance = c.distance * 100.0;
        entry.pixel_size = common_ketra::PixelSizeMmAtPoint(lights[i], at, columns[i]);
        measured.push_back(std::move(entry));
    }
    // The check of `unmeasured` matters: a refused point also has total 0 and no contributions, so
    // a following unlit point would compare equal and the panel would keep the refusal text.
    if (unmeasured.empty() && sum.total == total && SameResult(measured, contributions)) return;
    unmeasured.clear();
    contributions = std::move(measured);
    total = sum.total;
    hud_dirty = true;
}

// Hides the base class's Reset and therefore calls it explicitly. The document's shared cache is
// not touched.
void LuxSceneMeasure::Reset() {
    OcclusionCache::Reset();
    contributions.clear();
    unmeasured.clear();
    total = 0.0;
    hud_dirty = true;
}

void LuxSceneMeasure::SetShowFlags(bool lux, bool distance, bool pixel_size) {
    // Compared before the flags are overwritten. A change needs only a new layout, not a new
    // measure, because contributions hold all three values whatever is shown.
    if (lux != show_lux || distance != show_distance || pixel_size != show_pixel_size) hud_dirty = true;
    show_lux = lux;
    show_distance = distance;
    show_pixel_size = pixel_size;
}

}  // namespace cinema
