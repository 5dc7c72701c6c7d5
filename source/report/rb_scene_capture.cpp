// The scene capture: the document's projectors (catalogue names and figures, optics, row state, rig and
// machines) and the views a frame can show (the top view, the viewport, the scene's cameras, the view from
// each projector). Reads the document only.
#include <memory>

#include "database_access.h"
#include "db/database_cache.h"
#include "host/document.h"
#include "projector/illumination/scene_hook.h"
#include "projector/illumination/scene_sync_state.h"
#include "projector/object/names.h"
#include "projector/record/projector_params.h"
#include "projector/object/report_capture.h"
#include "projector/record/asked_and_used.h"
#include "projector/record/resolved_projector.h"
#include "projector/record/projector_functions.h"
#include "report/rb_model.h"
#include "report/rb_numbers.h"
#include "projector/record/row_state.h"

namespace cinema {

namespace {

// Projector keys ("proj:") and camera view keys ("cam:") both end in this text. It comes from the
// object's GUID, not from its name or its place in the tree, so renaming or moving an object does
// not enter into it.
std::string ObjectKey(const BaseObject* object) {
    return RbObjectKey(ObjectGuidHash(object));
}

// Catalogue name, brand, brightness, power, range and resolution of a catalogue projector.
void CaptureCatalogueModel(const BaseObject* object, const BaseContainer& bc,
                           const common_ketra::ProjectorDatabase* database, RbSceneProjector& p) {
    // The names are read before the catalogue is checked, so model and lens are filled even when
    // no catalogue could be acquired.
    const ProjectorNamePair names = GetDatabaseProjectorNames(object);
    p.model = names.model;
    p.lens = names.lens;
    if (!database) return;
    const common_ketra::ProjectorRecord* model = database->FindProjector(bc.GetInt32(kProjectorModel));
    if (!model) return;
    if (const common_ketra::LookupRow* brand = database->FindBrand(model->IdBrand)) p.brand = brand->Label;
    p.resolution_width = model->MatrixH;
    p.resolution_height = model->MatrixV;
    ResolvedProjector record;
    // Release has to follow Init on every path, which is why the copying below sits inside the
    // `if` and does not return early.
    record.Init();
    record.FillFromObject(&bc, database);
    if (record.from_database) {
        p.lumens = record.lumens;
        p.power_watts = record.power;
        p.tr_min = record.tr_min;
        p.tr_max = record.tr_max;
    }
    record.Release();
}

// Brand, lens and power are not touched here and keep the defaults of RbSceneProjector.
void CaptureCustomModel(const BaseContainer& bc, RbSceneProjector& p) {
    p.model = "Custom projector";
    p.lumens = bc.GetFloat(kCustomLumens);
    p.tr_min = bc.GetFloat(kCustomTrMin);
    p.tr_max = bc.GetFloat(kCustomTrMax);
    p.resolution_width = bc.GetInt32(kCustomMatrixWidth);
    p.resolution_height = bc.GetInt32(kCustomMatrixHeight);
}

void CaptureRig(const BaseObject* object, RbSceneProjector& p) {
    ReportRigCapture rig;
    // When the capture fails, aim, shifts and units all keep their defaults; tilt_known, set only
    // past this line, tells the two cases apart.
    if (!CaptureProjectorForReport(object, rig)) return;
    p.lens_exit = rig.rig_position;
    p.hpb = rig.rotation;
    p.tilt_known = true;
    p.tilt = rig.rotation.y;
    p.shift_h = rig.shift_h_pct;
    p.shift_v = rig.shift_v_pct;
    p.shift_fits = rig.within_image_circle;
    p.image_circle_known = rig.outline_valid;
    // A single machine leaves `units` empty, and the tables then print no machine lines for it.
    if (!rig.stacked) return;
    p.rig_rows = rig.units;
    p.rig_columns = rig.units_cross;
    for (const ReportRigUnit& u : rig.rig_units) {
        RbRigUnit& unit = p.units.emplace_back();
        // The unit is already in the list here, so its index is the size less one: the first gets
        // 0, which the tables turn into the letter a.
        unit.index = static_cast<Int32>(p.units.size() - 1);
        unit.row = u.row;
        unit.column = u.column;
        unit.offset_h = u.offset.x;
        unit.offset_v = u.offset.y;
        unit.lens_exit = u.world_position;
        unit.shift_h = u.shift_h_pct;
        unit.shift_v = u.shift_v_pct;
        unit.lands_off = u.residual;
        unit.landing_distance = u.miss_distance;
        unit.hpb = u.rotation;
        unit.shift_h_beyond_range = u.residual_h;
        unit.shift_v_beyond_range = u.residual_v;
    }
}

// `number` counts from 1 and makes the label: the first projector is "P1". The label changes when
// the projectors are listed in another order; the key, made from the GUID, does not depend on the
// number.
RbSceneProjector CaptureProjector(const BaseObject* object, std::size_t number,
                                  const common_ketra::ProjectorDatabase* database) {
    RbSceneProjector p;
    // Built by appending: GCC's -Wrestrict misreads a short literal copied in here.
    p.label.push_back('P');
    p.label += std::to_string(number);
    p.name = object->GetName().Utf8();
    p.key = "proj:";
    p.key += ObjectKey(object);
    const BaseContainer* bc = object->GetDataInstance();
    // Without a container only label, name and key are filled.
    if (!bc) return p;
    p.custom = IsCustomProjector(bc);
    if (p.custom)
        CaptureCustomModel(*bc, p);
    else
        CaptureCatalogueModel(object, *bc, database, p);
    // The resolution the last build resolved, when it wrote one.
    if (bc->GetInt32(kProjectorMatrixH) > 0 && bc->GetInt32(kProjectorMatrixV) > 0) {
        // Has to run after the model capture above, whose size it replaces. Both sides must be
        // above 0, so a half-written pair such as 1920 x 0 leaves the earlier size whole.
        p.resolution_width = bc->GetInt32(kProjectorMatrixH);
        p.resolution_height = bc->GetInt32(kProjectorMatrixV);
    }
    p.throw_ratio = bc->GetFloat(kProjectorThrowRatio);
    // Keeps the asked figures beside the used ones; the placement table writes its notes and marks
    // from them.
    p.asked = ReadAskedAndUsed(*bc, database);
    // The lens the projector uses, which may stand in for the one asked.
    if (!p.custom && !p.asked.lens.used_label.empty()) p.lens = p.asked.lens.used_label;
    const ProjectorThrowFigures figures = ReadProjectorThrowFigures(*bc);
    p.throw_distance = figures.throw_distance;
    p.image_width = figures.image_width;
    p.image_height = figures.image_height;
    p.lux = figures.lux;
    const ProjectorRowState row = ReadProjectorRowState(object);
    p.group = row.group;
    p.active = row.active;
    p.lit = IsProjectorLit(object);
    CaptureRig(object, p);
    return p;
}

// The view shares the projector's key, so one key finds both. A projector P2 named Left gives
// "Camera: from P2 (Left)" and the short name "From P2"; without a name the brackets are dropped.
RbSceneView ProjectorView(const RbSceneProjector& p) {
    RbSceneView view;
    view.key = p.key;
    view.label = "Camera: from " + p.label + (p.name.empty() ? std::string() : " (" + p.name + ")");
    view.short_name = "From " + p.label;
    view.resolution_width = p.resolution_width;
    view.resolution_height = p.resolution_height;
    return view;
}

}  // namespace

RbSceneData RbCaptureScene(BaseDocument* document) {
    RbSceneData scene;
    if (!document) return scene;
    scene.document_name = document->GetDocumentName().Utf8();
    // Held for the capture, so that every projector is read against one catalogue.
    const std::shared_ptr<common_ketra::ProjectorDatabase> database = AcquireProjectorDatabase();
    if (database) scene.database_version = common_ketra::ReadLocalDatabaseVersion(ProjectorDatabasePath());

    // The order of the views is fixed here: top view, viewport, cameras in the order of the walk,
    // then the projectors. The views that are not projectors carry the resolution 0 x 0.
    scene.views.push_back({"top", "Camera: top view", "Top view", 0, 0});
    scene.views.push_back({"view", "Camera: current viewport", "Viewport", 0, 0});
    WalkObjectTree(document->GetFirstObject(), [&scene](BaseObject* op) {
        // May be null; a camera without a container carries no mark and so still becomes a view.
        const BaseContainer* bc = op->GetDataInstance();
        // The cameras the system makes (map cameras) carry its mark and are no views of their own.
        if (op->GetType() == kCameraObjectType && !(bc && bc->GetInt32(kMapItemMark) == 1)) {
            const std::string name = op->GetName().Utf8();
            scene.views.push_back({"cam:" + ObjectKey(op), "Camera: " + name, name, 0, 0});
        }
        return true;
    });

    const std::vector<BaseObject*> projectors = ListDocumentProjectors(document);
    // The raw pointer stays valid because `database` above outlives the loop. It may be null, in
    // which case the catalogue figures are left at their defaults.
    for (std::size_t i = 0; i < projectors.size(); ++i)
        scene.projectors.push_back(CaptureProjector(projectors[i], i + 1, database.get()));
    for (const RbSceneProjector& p : scene.projectors) scene.views.push_back(ProjectorView(p));
    return scene;
}

}  // namespace cinema
