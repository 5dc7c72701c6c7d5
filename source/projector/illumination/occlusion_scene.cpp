/*
 * Tests, for each top-level projector of a scene, whether a fixed grid of points around its cone
 * is hidden from the lens, and returns the answers as JSON. Each point is tested twice, with the
 * projector as emitter and without one, and a few points also get a lux reading. One measuring
 * object serves the whole scene, so colliders built for one projector are reused for the next.
 */
#include <array>

#include "host_frames.h"
#include "json/parity_json.h"
#include "projector/illumination/lux_measure.h"
#include "projector/illumination/scene_description.h"
#include "projector/illumination/scene_document.h"
#include "projector/record/row_state.h"

namespace cinema {

namespace {

// The loops flatten this 9 x 7 x 5 grid into 315 answers with the last list running fastest:
// indices 5, 3 and 2 land at (5 * 7 + 3) * 5 + 2 = 192.
constexpr std::array<double, 9> kSampleDistances{-0.3, -0.05, 0.004, 0.01, 0.03, 0.1, 0.3, 1.0, 1.5};
constexpr std::array<double, 7> kSampleAcross{-0.7, -0.5, -0.3, 0.0, 0.3, 0.5, 0.7};
constexpr std::array<double, 5> kSampleUp{-0.7, -0.4, 0.0, 0.4, 0.7};

// Exact comparison works because t and v come unchanged from the sample lists; 2 distances by 7
// across values give 14 readings.
bool IsMeterPoint(double t, double v) {
    return v == 0.0 && (t == 0.1 || t == 1.0);
}

nlohmann::json MeterJson(const LuxSceneMeasure& measure) {
    nlohmann::json rows = nlohmann::json::array();
    for (const LuxContribution& c : measure.contributions)
        rows.push_back({ContainerStringToStd(c.name), c.lux});
    return {{"total", measure.total}, {"rows", std::move(rows)}};
}

}  // namespace

nlohmann::json OcclusionScene(const std::string& path) {
    LuxSceneMeasure lux;
    SceneDocument scene(path);
    // lux is declared before scene and so is destroyed after it; the callback makes it drop its
    // colliders and document pointer before the document goes.
    scene.BeforeClose([&] { lux.OcclusionCache::Reset(); });
    BaseDocument* document = scene.Get();

    nlohmann::json result;
    result["path"] = path;
    nlohmann::json projectors = nlohmann::json::array();
    for (BaseObject* op : scene.TopLevelProjectors()) {
        nlohmann::json entry;
        entry["name"] = ContainerStringToStd(op->GetName());
        common_ketra::ConeDescription cone;
        if (!ReadLitCone(op, cone)) {
            entry["cone"] = nullptr;
            projectors.push_back(std::move(entry));
            continue;
        }
        const Vector apex = AsHostVector(cone.apex);
        entry["lens_exit"] = WriteVec3Json(cone.apex);
        nlohmann::json as_emitter = nlohmann::json::array();
        nlohmann::json no_emitter = nlohmann::json::array();
        nlohmann::json meter = nlohmann::json::array();
        for (double t : kSampleDistances) {
            for (double u : kSampleAcross) {
                for (double v : kSampleUp) {
                    const Vector point = ConePoint(cone, t, u, v);
                    as_emitter.push_back(lux.SegmentBlocked(document, apex, point, nullptr, op));
                    no_emitter.push_back(lux.SegmentBlocked(document, apex, point, nullptr, nullptr));
                    if (!IsMeterPoint(t, v)) continue;
                    lux.MeasureAt(document, point, true, nullptr);
                    meter.push_back(MeterJson(lux));
                }
            }
        }
        entry["occluded_as_emitter"] = std::move(as_emitter);
        entry["occluded_no_emitter"] = std::move(no_emitter);
        entry["meter"] = std::move(meter);
        projectors.push_back(std::move(entry));
    }
    result["projectors"] = std::move(projectors);
    return result;
}

}  // namespace cinema
