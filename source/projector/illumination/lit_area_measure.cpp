/*
 * Finds the surface area lit by a document's projectors by gathering two things, the light sources
 * with their owning objects and the world-space meshes of the visible polygon objects, and passing
 * them to the library's kernel. Lights and owners are parallel lists: the light index handed to
 * the occlusion test is used to look up the owner. Measure makes one kernel call for all lights
 * with that test, while MeasureEach gathers the meshes once and makes one call per light without
 * it. The occlusion cache is the only state kept between calls.
 */
#include "projector/illumination/lit_area_measure.h"

#include <exception>

#include "host_frames.h"
#include "projector/illumination/lux_measure.h"
#include "projector/illumination/sonde_object.h"
#include "projector/record/projector_functions.h"

namespace cinema {

namespace {

void WalkReceivers(const BaseObject* first, bool parent_hidden, std::vector<const PolygonObject*>& out) {
    for (const BaseObject* op = first; op; op = op->GetNext()) {
        // The skip comes before the descent below, so nothing under a projector or Sonde is
        // visited either.
        if (op->GetType() == kProjectorObjectId || op->GetType() == kSondeObjectId) continue;
        const bool hidden = IsEditorHidden(op, parent_hidden);
        if (const BaseObject* cache = op->GetShownCache()) {
            // The cache stands in for its generator, whose own visibility has just been tested, so
            // the cache walk starts as not hidden.
            if (!hidden) WalkReceivers(cache, false, out);
        } else if (!hidden && !op->GetBit(BIT_CONTROLOBJECT)) {
            const auto* polygon = dynamic_cast<const PolygonObject*>(op);
            if (polygon && !FindSlideSelection(op) && polygon->GetPolygonCount() > 0) out.push_back(polygon);
        }
        // Children are walked even under a hidden object, with its state passed down as input to
        // their own visibility test.
        WalkReceivers(op->GetDown(), hidden, out);
    }
}

}  // namespace

void GatherLitAreaBeams(BaseDocument* document, std::vector<common_ketra::ProjectorLightSource>& lights,
                        std::vector<const BaseObject*>& owners) {
    GatherProjectorLights(document, lights, owners);
}

std::vector<const PolygonObject*> CollectLitAreaReceivers(BaseDocument* document) {
    std::vector<const PolygonObject*> out;
    if (document) WalkReceivers(document->GetFirstObject(), false, out);
    return out;
}

common_ketra::LitAreaReceiver LitAreaMeshOf(const PolygonObject& receiver) {
    common_ketra::LitAreaReceiver mesh;
    const Vector* points = receiver.GetPointR();
    const CPolygon* polygons = receiver.GetPolygonR();
    const Int32 point_count = receiver.GetPointCount();
    // The mesh returned here has no points, which is the mark ReceiverMeshes uses to drop it.
    if (!points || !polygons || point_count <= 0) return mesh;
    const Matrix mg = receiver.GetMg();
    mesh.points.reserve(static_cast<std::size_t>(point_count));
    for (Int32 i = 0; i < point_count; ++i) mesh.points.push_back(ToKetraPoint(mg * points[i]));
    auto inside = [point_count](Int32 index) { return index >= 0 && index < point_count; };
    for (Int32 i = 0; i < receiver.GetPolygonCount(); ++i) {
        const CPolygon& p = polygons[i];
        if (!inside(p.a) || !inside(p.b) || !inside(p.c) || !inside(p.d)) continue;
        mesh.triangles.push_back({p.a, p.b, p.c});
        // Corners 0, 1, 2, 3 give (0, 1, 2) and (0, 2, 3); with corners 0, 1, 2, 2 the second
        // triangle would have no area, so it is not added.
        if (p.c != p.d) mesh.triangles.push_back({p.a, p.c, p.d});
    }
    return mesh;
}

LitAreaResult LitAreaMeasure::Measure(BaseDocument* document) {
    LitAreaResult result;
    if (!document) return result;
    try {
        std::vector<common_ketra::ProjectorLightSource> lights;
        std::vector<const BaseObject*> owners;
        GatherLitAreaBeams(document, lights, owners);
        if (lights.empty()) return result;
        result = Compute(document, lights, owners, ReceiverMeshes(document), true);
    } catch (const std::exception&) {
        // An allocation that fails: nothing measured.
        result = LitAreaResult();
    }
    return result;
}

std::vector<ProjectorLitArea> LitAreaMeasure::MeasureEach(BaseDocument* document) {
    std::vector<ProjectorLitArea> out;
    if (!document) return out;
    try {
        std::vector<common_ketra::ProjectorLightSource> lights;
        std::vector<const BaseObject*> owners;
        GatherLitAreaBeams(document, lights, owners);
        if (lights.empty()) return out;
        const std::vector<common_ketra::LitAreaReceiver> meshes = ReceiverMeshes(document);
        // Each call gets lists of one light and one owner, so index 0 refers to both; the meshes
        // are shared by all the calls.
        for (std::size_t i = 0; i < lights.size(); ++i)
            out.push_back({owners[i], Compute(document, {lights[i]}, {owners[i]}, meshes, false)});
    } catch (const std::exception&) {
        // A failure part way drops the entries already made, so a caller never gets a list that
        // lacks some of the projectors.
        out.clear();
    }
    return out;
}

std::vector<common_ketra::LitAreaReceiver> LitAreaMeasure::ReceiverMeshes(BaseDocument* document) {
    std::vector<common_ketra::LitAreaReceiver> meshes;
    for (const PolygonObject* receiver : CollectLitAreaReceivers(document)) {
        common_ketra::LitAreaReceiver mesh = LitAreaMeshOf(*receiver);
        if (!mesh.points.empty()) meshes.push_back(std::move(mesh));
    }
    return meshes;
}

LitAreaResult LitAreaMeasure::Compute(BaseDocument* document,
                                      const std::vector<common_ketra::ProjectorLightSource>& lights,
                                      const std::vector<const BaseObject*>& owners,
                                      const std::vector<common_ketra::LitAreaReceiver>& meshes,
                                      bool occlusion) {
    common_ketra::LightBlockingTest blocked;
    if (occlusion) {
        blocked = [&](int64_t index, const common_ketra::ProjectorLightSource& light,
                      const common_ketra::Vector3D& point) {
            return cache_.SegmentBlocked(document, FromKetraPoint(light.frame.Translation()),
                                         FromKetraPoint(point), nullptr,
                                         owners[static_cast<std::size_t>(index)]);
        };
    }
    const common_ketra::LitArea lit = common_ketra::ComputeLitArea(
        lights, meshes, blocked, kLitAreaSampleBudget, kLitAreaSamplesPerPiece, kLitAreaMaxQueries);
    LitAreaResult result;
    result.area = lit.area;
    result.approximate = lit.approximate;
    return result;
}

}  // namespace cinema
