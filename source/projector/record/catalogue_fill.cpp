/*
 * Builds a catalogue projector's record from the model and lens in its container, and resets
 * dependent choices after a model pick. The fill runs in a fixed order: projector data, then the
 * relation that settles the lens, then the geometry of that lens, the placement, the material
 * slots and the accessories. The pick resets share one template, and the two overloads differ only
 * in how they write: through an object's parameters or straight into a container.
 */
#include "projector/record/catalogue_fill.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "db/model_materials.h"
#include "math/colour_ramps.h"
#include "math/frame_choice.h"
#include "projector/record/accessory_resolution.h"
#include "projector/record/model_placement.h"
#include "projector/record/projector_params.h"

namespace cinema {
namespace {

// Pixel counts below 2 are stored as 1.
Int32 MatrixCount(Int32 value) {
    return value < 2 ? 1 : value;
}

// A ratio term to the nearest integer, halves away from zero; negative (and NaN) as 0, huge values capped.
Int32 RatioTerm(double value) {
    // Written as a negated test because a comparison with NaN is false, so NaN ends here too.
    if (!(value > 0.0)) return 0;
    // The cap has to come before the rounding, since a larger value would not fit the cast to
    // Int32. Below it, 2.5 becomes 3 and 0.4 becomes 0.
    if (value >= static_cast<double>(std::numeric_limits<Int32>::max()))
        return std::numeric_limits<Int32>::max();
    return static_cast<Int32>(std::lround(value));
}

const common_ketra::ModelGeometry* GeometryOf(const common_ketra::ProjectorDatabase& database,
                                              const std::string& model_name) {
    return model_name.empty() ? nullptr : database.ModelGeometry(model_name);
}

// Writes the value only when it differs, so that an unchanged object is not marked changed.
void SetInt32Parameter(BaseObject& object, const BaseContainer& bc, Int32 id, Int32 value) {
    // A missing entry reads as 0, so without the Contains test a value of 0 would never be written
    // explicitly.
    if (!bc.Contains(id) || bc.GetInt32(id) != value) object.SetParameter(DescID(id), GeData(value));
}

void SetBoolParameter(BaseObject& object, const BaseContainer& bc, Int32 id, bool value) {
    if (!bc.Contains(id) || bc.GetBool(id) != value) object.SetParameter(DescID(id), GeData(value));
}

void SetFloatParameter(BaseObject& object, const BaseContainer& bc, Int32 id, Float value) {
    // The comparison is exact: a ratio that differs only in its last bits is written again.
    if (!bc.Contains(id) || bc.GetFloat(id) != value) object.SetParameter(DescID(id), GeData(value));
}

}  // namespace

bool FillResolvedProjectorFromDatabase(const BaseContainer* bc, ResolvedProjector& r,
                                       const common_ketra::ProjectorDatabase* database) {
    // Each rejection comes before the first write to the record, which is what leaves it untouched
    // on false.
    if (bc == nullptr || database == nullptr) return false;
    const Int32 model = bc->GetInt32(kProjectorModel);
    if (model <= 0) return false;
    const common_ketra::ProjectorRecord* projector = database->FindProjector(model);
    if (projector == nullptr) return false;

    r.id_projector = model;
    // A value: whatever leaves the fill, it is released with the scope.
    const common_ketra::ProjectorModelMaterials materials =
        common_ketra::ResolveProjectorModelMaterials(*database, model, bc->GetInt32(kProjectorLens), false);
    r.body_pbr_material = materials.projector.material_id;

    // The colour comes from the container, not from the catalogue, so it follows the user's
    // setting.
    r.chassis_colour = LiftedChassisColour(*bc);

    // The matrix has to be in the record before the relation is applied, because
    // ApplyRelationToRecord is given these counts.
    r.matrix_h = MatrixCount(projector->MatrixH);
    r.matrix_v = MatrixCount(projector->MatrixV);
    r.image_ratio_h = RatioTerm(projector->ImageRatioH);
    r.image_ratio_v = RatioTerm(projector->ImageRatioV);
    r.quad_pixel_drive = projector->HasQuadPixelDrive;
    const common_ketra::ModelGeometry* body_geometry = GeometryOf(*database, projector->Model3DName);

    r.lumens = common_ketra::PublishedLumens(*projector);
    r.stack_max = projector->StackMaxWNF;
    r.stack_height = projector->StackHeightWNF;
    r.weight = projector->Weight;
    r.power = projector->PowerNormal220;
    r.from_database = true;
    // The asked lens stands until a relation is found; without one the record keeps it.
    r.id_lens = bc->GetInt32(kProjectorLens);

    // The relation is looked up with the lens the material resolution settled on, which may differ
    // from the one in the container.
    const common_ketra::RelationRecord* relation =
        materials.lens_id > 0 ? database->FindRelation(model, materials.lens_id) : nullptr;
    if (relation != nullptr) {
        // From here on the relation's lens replaces the asked one: if lens 7 was asked and the
        // relation found carries lens 12, the geometry and the accessories below use 12.
        r.id_lens = relation->IdLens;
        ApplyRelationToRecord(r, *relation, r.matrix_h, r.matrix_v);
        r.formula_lw_sw = relation->FormulaRatioLWSW;
        r.formula_lt_sw = relation->FormulaRatioLTSW;
        r.formula_lw_l = relation->FormulaRatioLWL;
        r.formula_lt_l = relation->FormulaRatioLTL;
        r.lens_centre_x = relation->CenterLensX;
        r.lens_centre_y = relation->CenterLensY;
        r.relation_found = true;
    }

    const common_ketra::ModelGeometry* lens_geometry = nullptr;
    // Has to follow the relation, which may have changed the lens id. A lens the catalogue does
    // not know leaves the geometry null, and the placement accepts that.
    if (r.id_lens > 0) {
        r.lens_pbr_material = materials.lens.material_id;
        if (const common_ketra::LensRecord* lens = database->FindLens(r.id_lens)) {
            lens_geometry = GeometryOf(*database, lens->Model3DName);
        }
    }
    // Sets body_mesh_valid and lens_mesh_valid, so it has to run before the material slots, which
    // are listed only for a mesh that was stored.
    PlaceDatabaseModelMeshes(r, body_geometry, lens_geometry);
    if (r.body_mesh_valid && body_geometry != nullptr) {
        r.body_material_slots = common_ketra::ListModelMaterialSlots(materials.projector, *body_geometry);
    }
    if (r.lens_mesh_valid && lens_geometry != nullptr) {
        r.lens_material_slots = common_ketra::ListModelMaterialSlots(materials.lens, *lens_geometry);
    }
    ResolveProjectorAccessories(bc, *database, model, r.id_lens, r, true);
    return r.from_database;
}

bool FillResolvedProjectorFromDatabase(const BaseObject* object, ResolvedProjector& record,
                                       const common_ketra::ProjectorDatabase* database) {
    // A null object turns into a null container, which the other overload rejects.
    return FillResolvedProjectorFromDatabase(object ? object->GetDataInstance() : nullptr, record, database);
}

namespace {

// The pick resets over the container `bc`, each change made through the writers (which write only what
// differs); one rule for a projector object and for a bare container.
template <typename WriteInt32, typename WriteBool, typename WriteFloat>
bool ApplyModelPickResetsWith(const BaseContainer& bc, const common_ketra::ProjectorDatabase* database,
                              bool reset_choices, WriteInt32 write_int32, WriteBool write_bool,
                              WriteFloat write_float) {
    // Stays as constructed for a custom projector or without a catalogue; the choice resets below
    // run all the same.
    common_ketra::ModelPickResult pick;
    if (database != nullptr && bc.GetInt32(kProjectorKind) == kCatalogueProjector) {
        // Resolved before anything is written, because with the bare container overload `bc` is
        // the same container the writers change.
        pick = database->ResolveThrowRatio(bc.GetInt32(kProjectorModel), bc.GetInt32(kProjectorLens), 0.0);
    }
    if (reset_choices) {
        if (common_ketra::AccessoryIdFromFrameChoice(bc.GetInt32(kFrameChoice)) > 0)
            write_int32(kFrameChoice, 0);
        write_int32(kHandAccessory, 0);
        write_bool(kProjectorQuadPixel, false);
    }
    // The choices may already have been reset here, so false does not mean that nothing changed.
    if (!pick.relation_found) return false;
    write_float(kProjectorThrowRatio, pick.throw_ratio);
    write_int32(kProjectorLens, pick.lens_id);
    return true;
}

}  // namespace

bool ApplyModelPickResets(BaseObject* object, const common_ketra::ProjectorDatabase* database,
                          bool reset_choices) {
    const BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (bc == nullptr) return false;
    // These writers compare with the object's own container first, so a pick that leads to the
    // same values sets no parameter.
    return ApplyModelPickResetsWith(
        *bc, database, reset_choices,
        [&](Int32 id, Int32 value) { SetInt32Parameter(*object, *bc, id, value); },
        [&](Int32 id, bool value) { SetBoolParameter(*object, *bc, id, value); },
        [&](Int32 id, Float value) { SetFloatParameter(*object, *bc, id, value); });
}

bool ApplyModelPickResets(BaseContainer& container, const common_ketra::ProjectorDatabase* database,
                          bool reset_choices) {
    // Here the container is both read and written, and the values are set without a comparison.
    return ApplyModelPickResetsWith(
        container, database, reset_choices, [&](Int32 id, Int32 value) { container.SetInt32(id, value); },
        [&](Int32 id, bool value) { container.SetBool(id, value); },
        [&](Int32 id, Float value) { container.SetFloat(id, value); });
}

}  // namespace cinema
