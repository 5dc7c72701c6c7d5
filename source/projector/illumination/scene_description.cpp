/*
 * Turns a saved scene file into one JSON object by opening it as a temporary document and visiting
 * its top-level projectors. Each projector with generator data and a container gives its handle
 * and draw geometry; one that is lit also gives its cone, from which a grid of points is computed
 * and measured. At each grid point two calculations of the light run side by side, and a few
 * points are also read with the lux meter, with occlusion off and on. The lit area is measured
 * once for the whole document. The two measures live through the whole run, and their caches must
 * be emptied before the document closes.
 */
#include "projector/illumination/scene_description.h"

#include <array>
#include <stdexcept>

#include "host/handles.h"
#include "host_frames.h"
#include "json/parity_json.h"
#include "math/light_source.h"
#include "projector/illumination/lit_area_measure.h"
#include "projector/illumination/lux_measure.h"
#include "projector/illumination/scene_document.h"
#include "projector/object/handles.h"
#include "projector/object/lookups.h"
#include "projector/object/projector_generator.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"

namespace cinema {

namespace {

// These three lists span 4 x 7 x 5 = 140 points per lit projector. Offsets of 0.6 fall outside the
// image, whose edges lie at 0.5 from its centre, so the grid covers misses as well as hits.
constexpr std::array<double, 4> kProbeDistances{0.02, 0.3, 1.0, 1.6};
constexpr std::array<double, 7> kProbeAcross{-0.6, -0.45, -0.25, 0.0, 0.25, 0.45, 0.6};
constexpr std::array<double, 5> kProbeUp{-0.6, -0.4, 0.0, 0.4, 0.6};
constexpr Int32 kTopEdgeHandle = 3;

// Exact comparison works here because the arguments come unchanged from the probe lists. Three
// points of the grid pass: the middle height of the screen plane at u = -0.25, 0 and 0.25.
bool IsMeterPoint(double s, double u, double w) {
    return s == 1.0 && w == 0.0 && (u == -0.25 || u == 0.0 || u == 0.25);
}

nlohmann::json ConeJson(const common_ketra::ConeDescription& cone, const BaseContainer& bc) {
    nlohmann::json out;
    out["world"] = WriteMatrixJson(Matrix(AsHostVector(cone.apex), AsHostVector(cone.right),
                                          AsHostVector(cone.up), AsHostVector(cone.forward)));
    out["sw"] = cone.screen_width;
    out["aspect"] = cone.aspect;
    out["d_scr"] = cone.screen_distance;
    out["h"] = cone.shift_h;
    out["v"] = cone.shift_v;
    out["lumens"] = cone.lumens;
    out["aperture"] = cone.aperture_width;
    // The throw ratio comes from the projector's container, while the other values come from the
    // computed cone.
    out["tr"] = bc.GetFloat(kProjectorThrowRatio);
    return out;
}

// Reads the results that the last MeasureAt left in the measure, so it must be called before the
// next measurement.
nlohmann::json MeterJson(const LuxSceneMeasure& measure, bool occlusion) {
    nlohmann::json rows = nlohmann::json::array();
    for (const LuxContribution& c : measure.contributions) {
        rows.push_back({ContainerStringToStd(c.name), c.lux, c.distance, c.pixel_size});
    }
    return {{"occlusion", occlusion}, {"total", measure.total}, {"rows", std::move(rows)}};
}

// The probe grid of one lit projector with its meter readings.
void WriteProbes(const common_ketra::ConeDescription& cone, BaseDocument* document, LuxSceneMeasure& measure,
                 nlohmann::json& entry) {
    const ConeLightSource source = LightSourceFromCone(cone);
    // Raised before any probe is written. It ends the whole description, not just this projector's
    // entry, and the scene document closes as the stack unwinds.
    if (!source.valid) throw std::runtime_error("Matrix4x4: singular matrix, cannot invert");
    nlohmann::json probes = nlohmann::json::array();
    nlohmann::json meter = nlohmann::json::array();
    for (double s : kProbeDistances) {
        for (double u : kProbeAcross) {
            for (double w : kProbeUp) {
                const Vector point = ConePoint(cone, s, u, w);
                Float lux = 0.0;
                Float distance = 0.0;
                const bool inside = IlluminanceAtPoint(cone, point, lux, distance);
                double engine = 0.0;
                // Converts world centimetres to metres and swaps the y and z axes: (100, 200, 300)
                // becomes (1, 3, 2).
                const common_ketra::Vector3D q{0.01 * point.x, 0.01 * point.z, 0.01 * point.y};
                if (!source.light.ProjectToImage(source.inverse_frame, q, engine)) engine = 0.0;
                probes.push_back({inside, lux, distance, engine});
                if (!IsMeterPoint(s, u, w)) continue;
                // One measure serves both settings, so each reading is turned into JSON before the
                // next one starts. Three points with two settings give six meter entries per
                // projector.
                for (bool occlusion : {false, true}) {
                    measure.MeasureAt(document, point, occlusion, nullptr);
                    meter.push_back(MeterJson(measure, occlusion));
                }
            }
        }
    }
    entry["probes"] = std::move(probes);
    entry["meter"] = std::move(meter);
}

}  // namespace

// The offsets run against the right and forward axes, hence the two minus signs. Everything scales
// with s, so s = 0 gives the apex. With width 200, distance 400, aspect 0.5 and no shifts, s =
// 0.3, u = 0.25, w = 0.4 gives a = -15, b = 12 and c = -120.
Vector ConePoint(const common_ketra::ConeDescription& cone, double s, double u, double w) {
    const double a = -s * cone.screen_width * (u + cone.shift_h);
    const double b = s * cone.screen_width * (w * cone.aspect + cone.shift_v);
    const double c = -s * cone.screen_distance;
    return AsHostVector(cone.apex) + AsHostVector(cone.right) * a + AsHostVector(cone.up) * b +
           AsHostVector(cone.forward) * c;
}

// The projector must not be null. The type is tested first, so the lamp state and the generator
// data are read from projector objects only.
bool ReadLitCone(const BaseObject* projector, common_ketra::ConeDescription& cone) {
    if (projector->GetType() != kProjectorObjectId || !IsProjectorLit(projector)) return false;
    const auto* generator = projector->GetNodeData<ProjectorGenerator>();
    return generator != nullptr && generator->ReadConeDescription(projector, cone);
}

nlohmann::json SceneDescription(const std::string& path) {
    // Both measures are declared before the scene: locals are destroyed in reverse order, so they
    // still exist when the scene's closing step resets them.
    LuxSceneMeasure lux;
    LitAreaMeasure lit_area;
    SceneDocument scene(path);
    scene.BeforeClose([&] {
        lux.OcclusionCache::Reset();
        lit_area.Reset();
    });
    BaseDocument* document = scene.Get();

    nlohmann::json result;
    result["path"] = path;
    nlohmann::json projectors = nlohmann::json::array();
    for (BaseObject* op : scene.TopLevelProjectors()) {
        nlohmann::json entry;
        entry["name"] = ContainerStringToStd(op->GetName());
        auto* generator = op->GetNodeData<ProjectorGenerator>();
        const BaseContainer* bc = op->GetDataInstance();
        // Such a projector keeps its place in the list with nothing but its name.
        if (generator == nullptr || bc == nullptr) {
            projectors.push_back(std::move(entry));
            continue;
        }
        HandleInfo handle;
        generator->GetHandle(op, kTopEdgeHandle, handle);
        entry["handle"] = {{"position", WriteVec3Json(handle.position)},
                           {"direction", WriteVec3Json(handle.direction)}};
        entry["draw"] = generator->WriteDrawGeometryJson(op, bc);
        common_ketra::ConeDescription cone;
        if (!ReadLitCone(op, cone)) {
            // An explicit null marks a projector without a usable cone; its entry has no probes or
            // meter readings.
            entry["cone"] = nullptr;
            projectors.push_back(std::move(entry));
            continue;
        }
        entry["cone"] = ConeJson(cone, *bc);
        WriteProbes(cone, document, lux, entry);
        projectors.push_back(std::move(entry));
    }
    result["projectors"] = std::move(projectors);
    // Measured while the scene is still open, since the document is killed when this function
    // returns.
    const LitAreaResult area = lit_area.Measure(document);
    result["lit_area"] = {{"area", area.area}, {"approximate", area.approximate}};
    return result;
}

}  // namespace cinema
