// A row of custom projectors 200 cm apart in one new document, each aimed at a target 300 cm ahead with its
// beam frame, banking ring and lens-shift zone as a build would leave them; every second one a 2-unit rig
// when asked. The view's camera looks at the row from 3000 cm.
#pragma once

#include <vector>

#include "halyx_build_paths.h"
#include "host/base_draw.h"
#include "host/document.h"
#include "host/module.h"
#include "projector/object/projector_generator.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "startup/plugin_main.h"

namespace halyx_bench {

struct ProjectorRow {
    cinema::BaseDocument* document = nullptr;
    cinema::BaseDraw* view = nullptr;
    std::vector<cinema::BaseObject*> projectors;
};

inline ProjectorRow MakeProjectorRow(int count, bool rigs) {
    using namespace cinema;
    SetPluginPath(Filename(HALYX_BENCH_PLUGIN_ROOT));
    PluginStart();
    ProjectorRow row;
    row.document = BaseDocument::Alloc();
    row.view = row.document->GetActiveBaseDraw();
    Matrix camera;
    camera.off = Vector(0.0, 200.0, -3000.0);
    row.view->GetEditorCamera()->SetMg(camera);
    const Matrix beam(Vector(), Vector(-1.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0), Vector(0.0, 0.0, -1.0));
    for (int i = 0; i < count; ++i) {
        BaseObject* op = BaseObject::Alloc(kProjectorObjectId);
        BaseContainer& bc = *op->GetDataInstance();
        bc.SetInt32(kProjectorKind, kCustomProjector);
        bc.SetFloat(kProjectorScreenWidth, 200.0);
        bc.SetFloat(kProjectorThrowRatio, 1.5);
        bc.SetBool(kShowUnselected, true);
        bc.SetBool(kShowNominalScreen, true);
        if (rigs && i % 2 == 0) {
            bc.SetBool(kStackEnabled, true);
            bc.SetInt32(kStackUnits, 2);
        }
        Matrix m;
        m.off = Vector(-100.0 * count + 200.0 * i, 0.0, 0.0);
        op->SetMg(m);
        row.document->InsertObject(op, nullptr);
        ProjectorGenerator& g = *op->GetNodeData<ProjectorGenerator>();
        g.beam_frame = beam;
        g.unbanked_beam_frame = beam;
        g.anchor = m.off + Vector(0.0, 0.0, 300.0);
        g.anchor_valid = true;
        g.RefreshCustomShiftZone(bc);
        row.projectors.push_back(op);
    }
    return row;
}

}  // namespace halyx_bench
