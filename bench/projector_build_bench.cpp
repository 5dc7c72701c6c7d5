// Projector builds: the body of a catalogue model with its materials, alone and as a 3 x 2 rig (one drag
// step each: the screen width moves, the tree is built and the previous one freed), the same with a
// 20 000-quad body mesh in the cached record (the sample catalogue's models are procedural), and the viewport
// gobo picture of the gobo renderer while the user drags (a quarter-size preview of a 2048-pixel picture, 512
// pixels) beside the full-size picture it stands in for.
#include <benchmark/benchmark.h>

#include "db/database_cache.h"
#include "db/projector_database.h"
#include "host/document.h"
#include "host/jobs.h"
#include "host/material.h"
#include "host/module.h"
#include "host/polygon_object.h"
#include "host/shader.h"
#include "plugin_start.h"
#include "projector/assembly/gobo_cache.h"
#include "projector/assembly/hierarchy_build.h"
#include "projector/assembly/projection_light.h"
#include "projector/object/projector_generator.h"
#include "projector/optics/optics_update.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "ratio_reporter.h"
#include "shader/testpattern_shader.h"
#include "startup/plugin_main.h"

namespace {

using namespace cinema;

struct GoboScene {
    BaseDocument* document = nullptr;
    BaseObject* projector = nullptr;
    BaseObject* parent = nullptr;
};

Int32 CountObjects(const BaseObject* object) {
    Int32 n = 0;
    for (; object; object = object->GetNext()) n += 1 + CountObjects(object->GetDown());
    return n;
}

// The polygons of the tree's polygon objects.
Int64 CountPolygons(const BaseObject* object) {
    Int64 n = 0;
    for (; object; object = object->GetNext()) {
        if (const auto* mesh = dynamic_cast<const PolygonObject*>(object)) n += mesh->GetPolygonCount();
        n += CountPolygons(object->GetDown());
    }
    return n;
}

// A curved sheet of `columns` x `rows` quads with a UV per point, in centimetres.
HostMeshArrays SheetMesh(Int32 columns, Int32 rows) {
    HostMeshArrays mesh;
    for (Int32 j = 0; j <= rows; ++j) {
        for (Int32 i = 0; i <= columns; ++i) {
            const double u = static_cast<double>(i) / columns;
            const double v = static_cast<double>(j) / rows;
            mesh.points.emplace_back(60.0 * u - 30.0, 27.0 * v - 13.5, 80.0 * (u - 0.5) * (u - 0.5));
            mesh.uvs.emplace_back(u, v, 0.0);
        }
    }
    for (Int32 j = 0; j < rows; ++j) {
        for (Int32 i = 0; i < columns; ++i) {
            const Int32 a = j * (columns + 1) + i;
            mesh.polygons.push_back({a, a + 1, a + columns + 2, a + columns + 1});
        }
    }
    return mesh;
}

// Model 26 (mesh body, PBR chassis and lens materials) with its default lens and the stacking frame, lit and
// with its own projection light and gate (camera mapping off), in a document of its own; `units` x `cross`
// machines (1 x 1 is not stacked). The catalogue's model is procedural (a few dozen polygons); with
// `polygons` the cached record's body mesh is replaced by a sheet of that many quads, the size of a scanned
// catalogue mesh. The build runs on the main thread, where it evaluates in the host.
template <Int32 units, Int32 cross, Int32 polygons = 0>
void BM_BuildProjectorBody(benchmark::State& state) {
    halyx_bench::StartPlugin();
    BaseDocument* document = BaseDocument::Alloc();
    BaseObject* projector = BaseObject::Alloc(kProjectorObjectId);
    document->InsertObject(projector, nullptr);
    BaseContainer& bc = *projector->GetDataInstance();
    bc.SetInt32(kProjectorKind, kCatalogueProjector);
    bc.SetInt32(kProjectorModel, 26);
    bc.SetInt32(kProjectorLens, 136);
    bc.SetInt32(kFrameChoice, 1518);
    bc.SetFloat(kProjectorThrowRatio, 1.6);
    bc.SetBool(kProjectorNoCameraMapping, true);
    bc.SetBool(kStackEnabled, units * cross > 1);
    bc.SetInt32(kStackUnits, units);
    bc.SetInt32(kStackUnitsCross, cross);
    auto& generator = *projector->GetNodeData<ProjectorGenerator>();
    const ResolvedProjector* resolved = generator.GetCachedModelRecord(&bc);
    if (resolved == nullptr || !resolved->from_database) {
        state.SkipWithError("model 26 is not in the catalogue");
        BaseDocument::Free(document);
        return;
    }
    // The optics of the build pass mount the lens (its cover count) before the body is built.
    UpdateProjectorOptics(projector, resolved, false);
    if (polygons > 0) {
        generator.model_record.body_mesh = SheetMesh(polygons / 100, 100);
        generator.model_record.body_mesh_valid = true;
    }
    // The first build makes the document's materials; every later one finds them.
    BaseObject* tree =
        BuildProjectorBody(projector, generator.GetCachedModelRecord(&bc), nullptr, nullptr, nullptr);
    const Int32 objects = CountObjects(tree);
    const auto treePolygons = static_cast<double>(CountPolygons(tree));
    int step = 0;
    for (auto _ : state) {
        bc.SetFloat(kProjectorScreenWidth, 300.0 + (step++ % 50));
        const ResolvedProjector* record = generator.GetCachedModelRecord(&bc);
        BaseObject* next = BuildProjectorBody(projector, record, nullptr, nullptr, nullptr);
        BaseObject::Free(tree);
        tree = next;
    }
    state.counters["objects"] = objects;
    state.counters["polygons"] = treePolygons;
    state.counters["materials"] = static_cast<double>(document->GetMaterials().size());
    BaseObject::Free(tree);
    BaseDocument::Free(document);
}

GoboScene& Scene() {
    static GoboScene scene = [] {
        halyx_bench::StartPlugin();
        GoboScene s;
        s.document = BaseDocument::Alloc();
        s.projector = BaseObject::Alloc(kNullObjectType);
        s.document->InsertObject(s.projector, nullptr);
        BaseMaterial* slide = BaseMaterial::Alloc();
        BaseShader* card = BaseShader::Alloc(kTestPatternShaderId);
        slide->InsertShader(card);
        slide->GetDataInstance()->SetLink(kSlideMaterialShaderLink, card);
        s.document->InsertMaterial(slide);
        s.projector->GetDataInstance()->SetLink(kProjectorSlideMaterialLink, slide);
        s.parent = BaseObject::Alloc(kNullObjectType);
        CreateProjectionLight()->InsertUnder(s.parent);
        return s;
    }();
    return scene;
}

// Every iteration asks for a changed picture: in preview mode the viewport entry already holds a picture, so
// a quarter-size one is written; in full mode the caches are emptied first, so the full size is written.
template <bool kPreview>
void BM_ViewportGobo(benchmark::State& state) {
    GoboScene& s = Scene();
    ResetGoboCaches();
    RendererRecord record{s.projector, s.document, 0, 1920, 1};
    BuildProjectionLight(s.parent, Vector(0, 0, -1), 1.0, 0.5625, 0.0, 0.0, 5.0, &record, 1.0);
    int n = 0;
    for (auto _ : state) {
        if (!kPreview) {
            state.PauseTiming();
            ResetGoboCaches();
            state.ResumeTiming();
        }
        const double shift = 0.01 * (++n % 50);
        BuildProjectionLight(s.parent, Vector(0, 0, -1), 1.0, 0.5625, shift, 0.0, 5.0, &record, 1.0);
        state.PauseTiming();
        while (BaseObject* gobo = s.parent->GetDownLast()) {
            if (gobo->GetType() != kRendererLightType) break;
            BaseObject::Free(gobo);
        }
        state.ResumeTiming();
    }
    state.counters["edge"] = FindViewGobo(s.document->GetNodeSerial(), s.projector->GetGUID(), 0).edge;
    ResetGoboCaches();
}
#define STEP(fn, name) \
    BENCHMARK(fn)->Name(name)->Unit(benchmark::kMillisecond)->Repetitions(halyx_bench::Repetitions())
STEP((BM_BuildProjectorBody<1, 1>), "BuildProjectorBody/catalogue_model");
STEP((BM_BuildProjectorBody<3, 2>), "BuildProjectorBody/rig_3x2");
STEP((BM_BuildProjectorBody<1, 1, 20000>), "BuildProjectorBody/catalogue_model_20k_polygons");
STEP((BM_BuildProjectorBody<3, 2, 20000>), "BuildProjectorBody/rig_3x2_20k_polygons");
STEP(BM_ViewportGobo<true>, "ViewportGobo/preview_512");
STEP(BM_ViewportGobo<false>, "ViewportGobo/full_2048");

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"viewport gobo: preview / full size", "ViewportGobo/preview_512", "ViewportGobo/full_2048", 0},
         {"body build: 3 x 2 rig / one machine", "BuildProjectorBody/rig_3x2",
          "BuildProjectorBody/catalogue_model", 0}},
        {{"catalogue body with materials (drag step)", "BuildProjectorBody/catalogue_model", 1e-3},
         {"3 x 2 rig (drag step)", "BuildProjectorBody/rig_3x2", 3e-3},
         {"catalogue body, 20 000-quad mesh (drag step)", "BuildProjectorBody/catalogue_model_20k_polygons",
          1e-3},
         {"3 x 2 rig, 20 000-quad mesh (drag step)", "BuildProjectorBody/rig_3x2_20k_polygons", 3e-3},
         {"viewport gobo preview, 512 px (drag step)", "ViewportGobo/preview_512", 20e-3}});
}
