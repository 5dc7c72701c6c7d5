/*
 * Turns a projector's custom parameters into a parentless object tree. The parameters become a
 * casing with defaults filled in, the casing resolves to a frame, and the frame's lens exit fixes
 * the offset shared by body, lens and chassis. The parts are built and dressed first because the
 * stack-unit step reads them as originals; the gate step then needs the resulting units and
 * copies, and inactive parts are removed last. Materials may be unavailable when the build runs,
 * so the body can fall back to a plain display colour.
 */
#include "projector/assembly/custom_casing_build.h"

#include <vector>

#include "database_access.h"
#include "db/model_materials.h"
#include "host/document.h"
#include "projector/assembly/gate_box.h"
#include "projector/assembly/generator_objects.h"
#include "projector/assembly/materials.h"
#include "projector/assembly/stack_units.h"
#include "projector/record/casing_frame.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"

namespace cinema {

namespace {

constexpr Int32 kRootDisplay = 1000;
constexpr Int32 kRootDisplayNone = 14;
constexpr Int32 kRootRadius = 1001;

// Zero and negative values select the fallback, and so does NaN, because its comparison with 0 is
// false.
Float PositiveOr(Float value, Float fallback) {
    return value > 0.0 ? value : fallback;
}

// Sizes and lens lengths get a default when not positive: a stored width of 0 becomes 80 cm.
// Offsets, lens type and rotation are read as they stand, since zero or a negative value can be
// meant there. The sanitising call has to stay last so that it sees the defaults already filled
// in.
CasingParams ReadProjectorCasing(const BaseContainer& bc) {
    CasingParams casing;
    casing.body_width = PositiveOr(bc.GetFloat(kCustomBodyWidth), 80.0);
    casing.body_height = PositiveOr(bc.GetFloat(kCustomBodyHeight), 40.0);
    casing.body_depth = PositiveOr(bc.GetFloat(kCustomBodyDepth), 110.0);
    casing.lens_offset_x = bc.GetFloat(kCustomLensOffsetX);
    casing.lens_offset_y = bc.GetFloat(kCustomLensOffsetY);
    casing.lens_type = bc.GetInt32(kCustomLensType);
    casing.lens_diameter = PositiveOr(bc.GetFloat(kCustomLensDiameter), 10.0);
    casing.lens_l1 = PositiveOr(bc.GetFloat(kCustomLensL1), 5.0);
    casing.lens_l2 = PositiveOr(bc.GetFloat(kCustomLensL2), 20.0);
    casing.lens_l3 = PositiveOr(bc.GetFloat(kCustomLensL3), 15.0);
    casing.lens_rotation = bc.GetFloat(kCustomLensRotation);
    SanitizeProceduralCasing(casing);
    return casing;
}

// The textured casing once the stored casing looks like the current one; else the casing colour.
void DressCustomBody(BaseObject* body, BaseDocument* document, const BaseContainer& bc,
                     const CasingParams& casing, const CasingFrame& frame) {
    // The spec comes from the frame, whose lens offsets are already clamped, and is then switched
    // from the unbranded white default to branded and the projector's lifted colour. Both feed the
    // material name compared below.
    CasingMaterialSpec spec = CasingMaterialSpecFromParams(casing, frame);
    spec.branded = true;
    spec.colour = LiftedChassisColour(bc);
    const CasingMaterialSpec settled = ReadBodyBox(bc);
    if (document && CasingMaterialNameUnchanged(settled, spec)) {
        // Equal names mean equal looks, so the settled spec can stand for the current one. Off the
        // main thread a missing material cannot be made; the null answer then leads to the display
        // colour below.
        if (BaseMaterial* material = CustomCasingMaterial(document, settled, settled.colour)) {
            ApplyMaterialTag(body, material, String(), nullptr);
            return;
        }
    }
    SetObjectDisplayColour(body, spec.colour);
}

// Gives the lens a material for its body and a second one for the glass selection. Both ids come
// packed in one 64-bit value, looked up for the projector's present lit state. Without a document
// or database the lens stays undressed.
void DressCustomLens(BaseObject* lens, BaseObject* projector, BaseDocument* document) {
    if (!document) return;
    const auto database = AcquireProjectorDatabase();
    if (!database) return;
    const std::uint64_t ids = common_ketra::FindLensMaterialIds(*database, IsProjectorLit(projector));
    const std::uint64_t offIds = common_ketra::FindLensMaterialIds(*database, false);
    const Vector white(1.0, 1.0, 1.0);
    const Int32 bodyId = common_ketra::LensBodyIdOf(ids);
    if (BaseMaterial* material =
            bodyId > 0 ? ProjectorMaterialForPbr(document, bodyId, false, white) : nullptr) {
        ApplyMaterialTag(lens, material, String(), nullptr);
    }
    BaseMaterial* glass = nullptr;
    // The glass ids differ only when the projector is lit and the database has a separate lit
    // glass; the projector's own lit lens material is then tried first. For an unlit projector
    // both lookups are the same, so the catalogue glass is used directly.
    if (common_ketra::LensGlassIdOf(ids) != common_ketra::LensGlassIdOf(offIds)) {
        glass = FindLensOnMaterial(projector, document);
    }
    if (!glass) glass = ProjectorMaterialForPbr(document, common_ketra::LensGlassIdOf(ids), false, white);
    if (!glass) return;
    const std::vector<BaseTag*>& tags = lens->GetTags();
    // The tag list is tested first because back() on an empty vector is undefined.
    ApplyMaterialTag(lens, glass, String(kGlassSelectionName), tags.empty() ? nullptr : tags.back());
}

}  // namespace

// The settled flag alone is not enough: a stored casing with any zero dimension is passed over,
// and the current parameters answer instead.
CasingMaterialSpec ReadBodyBox(const BaseContainer& container) {
    if (container.GetBool(kCasingSettled)) {
        const CasingMaterialSpec stored = ReadStoredCasing(container);
        if (stored.width > 0.0 && stored.height > 0.0 && stored.depth > 0.0) return stored;
    }
    return ReadCustomCasing(container);
}

// Each frame size falls back on its own to 1.2 times the matching body size. A body of 80 x 40 x
// 110 cm with no sizes set gives a frame of 96 x 48 x 132 cm with a 3 cm tube.
BaseObject* MakeCustomChassis(const BaseContainer& bc, const Vector& bodySize, const Vector& position) {
    BaseObject* chassis = BaseObject::Alloc(kFrameObjectId);
    if (!chassis) return nullptr;
    chassis->SetName(String("Chassis (Custom)"));
    BaseContainer* data = chassis->GetDataInstance();
    data->SetFloat(kFrameWidth, PositiveOr(bc.GetFloat(kCustomFrameWidth), 1.2 * bodySize.x));
    data->SetFloat(kFrameHeight, PositiveOr(bc.GetFloat(kCustomFrameHeight), 1.2 * bodySize.y));
    data->SetFloat(kFrameDepth, PositiveOr(bc.GetFloat(kCustomFrameDepth), 1.2 * bodySize.z));
    data->SetFloat(kFrameTubeDiameter, PositiveOr(bc.GetFloat(kCustomFrameTube), 3.0));
    chassis->SetRelPos(position);
    return chassis;
}

BaseObject* BuildCustomProjectorBody(BaseObject* projector, Vector* lensDirection) {
    const BaseContainer* bcp = projector ? projector->GetDataInstance() : nullptr;
    if (!bcp) return nullptr;
    const BaseContainer& bc = *bcp;
    BaseObject* root = BaseObject::Alloc(kNullObjectType);
    if (!root) return nullptr;
    root->SetName(String("BoxOrigin"));
    root->GetDataInstance()->SetInt32(kRootDisplay, kRootDisplayNone);
    root->GetDataInstance()->SetFloat(kRootRadius, 10.0);
    BaseDocument* document = projector->GetDocument();

    const CasingParams casing = ReadProjectorCasing(bc);
    const CasingFrame frame = ResolveProceduralCasingFrame(casing);
    // Written only once the root exists, so an early null return leaves the caller's vector
    // untouched.
    if (lensDirection) *lensDirection = frame.projection_direction;
    // Shifting every part by the negated exit brings the lens exit to the root's origin. With an
    // exit at (5, 2, -20) the front face centre moves to (-5, -2, 20), and the exit lands on (0,
    // 0, 0).
    const Vector anchor = -frame.lens_exit;

    BaseObject* body = casing.CreateBodyMeshObject(anchor);
    // Remembers which body was made: only the UV-mapped mesh is dressed, while the fallback cube
    // gets neither casing texture nor casing colour.
    const bool meshBody = body != nullptr;
    if (!body) body = casing.CreateBodyCube(anchor);
    if (body) {
        body->SetName(String("Body (Custom)"));
        body->InsertUnder(root);
        if (meshBody) DressCustomBody(body, document, bc, casing, frame);
    }

    BaseObject* lens = casing.CreateLensObject(frame, anchor);
    if (lens) {
        lens->InsertUnder(root);
        DressCustomLens(lens, projector, document);
    }

    BaseObject* chassis = nullptr;
    if (EffectiveFrameChoice(&bc) == 1) {
        // The anchor is on the front face, but the frame is placed by its centre, hence the half
        // depth: a 110 cm deep body puts it 55 cm further along z.
        chassis = MakeCustomChassis(bc, Vector(casing.body_width, casing.body_height, casing.body_depth),
                                    Vector(anchor.x, anchor.y, anchor.z + casing.body_depth / 2.0));
        if (chassis) chassis->InsertUnder(root);
    }

    const BuildValues values = ReadBuildValues(bc, nullptr);
    std::vector<BaseObject*> bodyLensCopies;
    std::vector<BaseObject*> partCopies;
    std::vector<StackUnitRecord> units;
    BuildStackUnits(root, body, lens, values.placements, bodyLensCopies, partCopies, units, chassis, nullptr);
    // In a stack the units hold copies, so the originals are freed, and only after BuildStackUnits
    // has read them. Without a stack the chassis itself joins the part list, so the removal at the
    // end covers it too.
    if (values.stacked) {
        FreePart(body);
        FreePart(lens);
        FreePart(chassis);
    } else if (chassis) {
        partCopies.push_back(chassis);
    }

    // The light follows the lit state and the gate the active state, so either can be present
    // alone. The light list points at a local vector, which must stay alive until the gate step
    // has returned.
    GateBuild gate;
    gate.lightWanted = IsProjectorLit(projector);
    gate.gateWanted = IsProjectorActive(projector);
    gate.projector = projector;
    gate.document = document;
    gate.body = body;
    gate.lens = lens;
    gate.lightList = &bodyLensCopies;
    gate.custom = true;
    gate.throwRatio = values.throwRatio;
    gate.aspect = values.aspect;
    gate.showSlide = values.showSlide;
    RunGateStep(root, bc, values, units, gate);

    if (!IsProjectorActive(projector)) RemoveInactiveParts(body, lens, bodyLensCopies, partCopies);
    return root;
}

}  // namespace cinema
