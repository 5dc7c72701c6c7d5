/*
 * Fills the light form of a projector record from its object's container and the catalogue, and
 * gives the record's storage back. The container-only fill checks kind and model before it
 * acquires the catalogue, then hands over to the fill with a given catalogue, which looks up the
 * model, picks a lens relation and ends with the accessories. Nothing is reset on the way in, and
 * a fill that stops early leaves the record as it was, so a record used again needs Init first.
 */
#include "projector/record/resolved_projector.h"

#include <algorithm>
#include <memory>

#include "database_access.h"
#include "projector/record/accessory_resolution.h"
#include "projector/record/projector_params.h"

namespace cinema {
namespace {

// Empties the vector and gives its storage back.
template <typename T>
void FreeVector(std::vector<T>& v) {
    // clear() would keep the capacity; the swap hands the buffer to a temporary that frees it at
    // the end of the statement.
    std::vector<T>().swap(v);
}

void FreeString(std::string& s) {
    std::string().swap(s);
}

void FreeMesh(HostMeshArrays& mesh) {
    FreeVector(mesh.points);
    FreeVector(mesh.polygons);
    FreeVector(mesh.uvs);
}

void FreeAccessory(AccessoryPart& part) {
    FreeString(part.label);
    FreeMesh(part.mesh);
}

}  // namespace

void ResolvedProjector::Init() {
    *this = ResolvedProjector{};
}

void ResolvedProjector::FillFromObject(const BaseContainer* container) {
    if (container == nullptr || container->GetInt32(kProjectorKind) != kCatalogueProjector ||
        container->GetInt32(kProjectorModel) <= 0) {
        return;
    }
    // Held until the fill ends, so that the records and geometries it reads stay alive.
    const std::shared_ptr<common_ketra::ProjectorDatabase> database = AcquireProjectorDatabase();
    FillFromObject(container, database.get());
}

void ResolvedProjector::FillFromObject(const BaseContainer* container,
                                       const common_ketra::ProjectorDatabase* database) {
    if (container == nullptr || database == nullptr) return;
    if (container->GetInt32(kProjectorKind) != kCatalogueProjector) return;
    const Int32 model = container->GetInt32(kProjectorModel);
    if (model <= 0) return;
    const common_ketra::ProjectorRecord* projector = database->FindProjector(model);
    if (projector == nullptr) return;

    from_database = true;
    stack_max = projector->StackMaxWNF;
    stack_height = projector->StackHeightWNF;
    weight = projector->Weight;
    power = projector->PowerNormal220;
    lumens = common_ketra::PublishedLumens(*projector);

    Int32 lens = container->GetInt32(kProjectorLens);
    const common_ketra::RelationRecord* relation = lens > 0 ? database->FindRelation(model, lens) : nullptr;
    // A lens number of 0 or less, or one with no relation to this model, falls back to the model's
    // default relation. `lens` then takes that relation's lens, so the accessories are resolved
    // for the lens whose window was applied.
    if (relation == nullptr) relation = database->DefaultRelation(model);
    if (relation != nullptr) {
        ApplyRelationToRecord(*this, *relation, projector->MatrixH, projector->MatrixV);
        lens = relation->IdLens;
    }
    ResolveProjectorAccessories(container, *database, model, lens, *this, false);
}

void ApplyRelationToRecord(ResolvedProjector& r, const common_ketra::RelationRecord& relation, Int32 matrix_h,
                           Int32 matrix_v) {
    const common_ketra::CommercialWindow window = common_ketra::CommercialThrowWindow(relation);
    r.tr_min = window.min;
    r.tr_max = window.max;
    r.luminosity_loss_w = relation.LuminosityLossW;
    r.luminosity_loss_t = relation.LuminosityLossT;
    // Appends, so a second relation applied to the same record would mix both sets of points.
    for (const common_ketra::ImageCirclePoint& p : relation.ImageCirclePoints)
        r.image_circle_points.push_back({p.x, p.y});
    // Both sides must be positive for a usable quotient, and the casts keep it real: 1080 / 1920
    // gives 0.5625, where integers would give 0.
    if (matrix_h > 0 && matrix_v > 0)
        r.aspect = static_cast<double>(matrix_v) / static_cast<double>(matrix_h);
}

// Numbers and flags keep their values, so `body_mesh_valid` can stay true over an emptied mesh;
// Init resets those.
void ResolvedProjector::Release() {
    FreeVector(body_material_slots);
    FreeVector(lens_material_slots);
    FreeMesh(body_mesh);
    FreeString(frame_label);
    FreeMesh(frame_mesh);
    FreeVector(caps);
    FreeAccessory(hand_accessory);
    FreeVector(clashing);
    FreeString(formula_lw_sw);
    FreeString(formula_lt_sw);
    FreeString(formula_lw_l);
    FreeString(formula_lt_l);
    FreeMesh(lens_mesh);
    FreeVector(image_circle_points);
}

}  // namespace cinema
