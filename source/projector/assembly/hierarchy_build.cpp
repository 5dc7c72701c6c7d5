/*
 * Assembles the object tree of one projector under a new null. Each part comes from the resolved
 * catalogue record when there is one and otherwise from the dimensions in the projector's
 * container, with simpler shapes standing in when a mesh cannot be made. The record's mesh shift
 * is applied to the parts as one common anchor, which keeps them aligned. The finished parts then
 * go to the stack step, which fills the lists of copies that the gate step and the final removal
 * for inactive projectors work on, so these steps have to run in that order.
 */
#include "projector/assembly/hierarchy_build.h"

#include <algorithm>
#include <numbers>
#include <vector>

#include "host/document.h"
#include "host/polygon_object.h"
#include "host/tags.h"
#include "math/throw_ratio_gauge.h"
#include "model/box_body_mesh.h"
#include "projector/assembly/custom_casing_build.h"
#include "projector/assembly/gate_box.h"
#include "projector/assembly/generator_objects.h"
#include "projector/assembly/materials.h"
#include "projector/assembly/polygon_objects.h"
#include "projector/assembly/stack_units.h"
#include "projector/optics/optics_update.h"
#include "projector/record/casing_frame.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"

namespace cinema {

namespace {

constexpr Int32 kRootDisplay = 1000;
constexpr Int32 kRootDisplayNone = 14;
constexpr Int32 kRootRadius = 1001;
constexpr Int32 kRootOrientation = 1003;
// Model meshes are in metres and the scene is in centimetres: a width of 80 goes into the box
// builder as 0.8, and the same factor scales the mesh back to 80.
constexpr double kCmPerM = 100.0;

// Zero, negative values and NaN all give the fallback, since none of them compares greater than
// zero.
Float PositiveOr(Float value, Float fallback) {
    return value > 0.0 ? value : fallback;
}

bool IsPolygonObject(const BaseObject* object) {
    return object && object->GetType() == kPolygonObjectType;
}

// The object simply stays without a material when there is no document, the id is not positive or
// the lookup gives nothing. The lookup creates materials on the main thread only, so a build on
// another thread gets just those that exist already.
void PutPbrMaterial(BaseObject* object, BaseDocument* document, Int32 id, bool bodyMaterial,
                    const Vector& tint) {
    if (!document || id <= 0) return;
    if (BaseMaterial* material = ProjectorMaterialForPbr(document, id, bodyMaterial, tint)) {
        ApplyMaterialTag(object, material, String(), nullptr);
    }
}

// Rebuilds the lens frame the record keeps of its procedural casing.
CasingFrame RecordCasingFrame(const ResolvedProjector& r) {
    CasingFrame frame;
    frame.lens_offset_x = r.casing_lens_offset.x;
    frame.lens_offset_y = r.casing_lens_offset.y;
    frame.roll = r.casing_roll;
    frame.l1_eff = r.casing_l1_eff;
    frame.lens_exit = r.casing_lens_exit;
    frame.projection_direction = r.casing_proj_dir;
    return frame;
}

// With a record the casing values are taken as they are; without one the container's values are
// bounded first. The new object is unattached and belongs to the caller.
BaseObject* MakeLensGenerator(const BaseContainer& bc, const ResolvedProjector* record,
                              const Vector& anchor) {
    BaseObject* lens = BaseObject::Alloc(kLensGeneratorObjectId);
    if (!lens) return nullptr;
    BaseContainer* data = lens->GetDataInstance();
    if (record) {
        const CasingParams& c = record->fallback_lens_casing;
        data->SetInt32(kLensGenType, c.lens_type);
        data->SetFloat(kLensGenDiameter, c.lens_diameter);
        data->SetFloat(kLensGenL1, c.lens_l1);
        data->SetFloat(kLensGenL2, c.lens_l2);
        data->SetFloat(kLensGenL3, c.lens_l3);
    } else {
        data->SetInt32(kLensGenType, bc.GetInt32(kCustomLensType));
        // An unusable diameter falls back to 10, while a length is only raised to the minimum: an
        // L2 of 0 or -5 becomes 0.001, so a section can be practically absent without being
        // degenerate.
        data->SetFloat(kLensGenDiameter, PositiveOr(bc.GetFloat(kCustomLensDiameter), 10.0));
        data->SetFloat(kLensGenL1, std::max(bc.GetFloat(kCustomLensL1), 0.001));
        data->SetFloat(kLensGenL2, std::max(bc.GetFloat(kCustomLensL2), 0.001));
        data->SetFloat(kLensGenL3, std::max(bc.GetFloat(kCustomLensL3), 0.001));
    }
    // Half a turn in pitch reverses the Y and Z axes and keeps X. The anchor goes into the same
    // matrix because SetMl replaces the position together with the rotation.
    Matrix m = HpbRotationMatrix(0.0, std::numbers::pi, 0.0);
    m.off = anchor;
    lens->SetMl(m);
    return lens;
}

// The body is unattached until the caller inserts it. The size is in centimetres and is filled in
// even when no body could be allocated.
struct BodyResult {
    BaseObject* body = nullptr;
    Vector size;
};

// Tries three shapes in turn: the record's mesh, a box mesh of the body size, and a parametric
// cube. A record mesh that fails to convert falls through to the box, which then still has the
// record's size.
BodyResult MakeBody(const BaseContainer& bc, const ResolvedProjector* r, const Vector& anchor) {
    BodyResult result;
    if (r && r->body_mesh_valid) {
        if (PolygonObject* mesh = PolygonObjectFromArrays(r->body_mesh)) {
            mesh->SetRelPos(anchor);
            AddPhongTag(mesh, 80.0);
            result.body = mesh;
            result.size = r->body_size;
            return result;
        }
    }
    result.size = r ? r->body_size
                    : Vector(PositiveOr(bc.GetFloat(kCustomBodyWidth), 80.0),
                             PositiveOr(bc.GetFloat(kCustomBodyHeight), 40.0),
                             PositiveOr(bc.GetFloat(kCustomBodyDepth), 110.0));
    const common_ketra::ModelGeometry box = common_ketra::BuildBoxBodyMesh(
        result.size.x / kCmPerM, result.size.y / kCmPerM, result.size.z / kCmPerM);
    if (PolygonObject* mesh = MeshToPolygonObject(box, kCmPerM)) {
        // The box is placed by its front point, which is the origin when there is no record; the
        // cube further down is placed by its centre instead.
        mesh->SetRelPos((r ? r->body_front_point : Vector()) + anchor);
        result.body = mesh;
        return result;
    }
    BaseObject* cube = BaseObject::Alloc(kCubeObjectType);
    if (!cube) return result;
    cube->GetDataInstance()->SetVector(kCubeSize, result.size);
    // A cube object is centred on its own origin, so without a known centre it moves back by half
    // its depth: a depth of 110 gives z = 55 and a body from 0 to 110.
    const Vector centre = r && r->body_centre_valid ? r->body_centre : Vector(0.0, 0.0, result.size.z / 2.0);
    cube->SetRelPos(centre + anchor);
    result.body = cube;
    return result;
}

// Prefers the lens made by the casing, then the record's mesh, then a Lens Generator, which also
// steps in when the mesh fails to convert. The caller inserts the result.
BaseObject* MakeLens(BaseObject* projector, const BaseContainer& bc, const ResolvedProjector* r,
                     BaseDocument* document, bool lit, const Vector& anchor) {
    const Vector white(1.0, 1.0, 1.0);
    if (r && r->casing_builds_lens) {
        // A lens from the casing is returned at once with its material only; the naming and the
        // material zones below are not applied to it.
        if (BaseObject* lens =
                r->casing_spec.CreateLensObject(RecordCasingFrame(*r), r->casing_mount + anchor)) {
            PutPbrMaterial(lens, document, r->lens_pbr_material, false, white);
            return lens;
        }
    }
    BaseObject* lens = nullptr;
    if (r && r->lens_mesh_valid) {
        lens = PolygonObjectFromArrays(r->lens_mesh);
        if (lens) {
            lens->SetRelPos(anchor);
            AddPhongTag(lens, 70.0);
        }
    }
    if (!lens) lens = MakeLensGenerator(bc, r, anchor);
    if (!lens) return nullptr;
    lens->SetName(String("Lens"));
    if (r) {
        PutPbrMaterial(lens, document, r->lens_pbr_material, false, white);
        // Zones are lists of polygon indices, so they fit only a lens that is a polygon object; a
        // generator has no polygons of its own to select.
        if (IsPolygonObject(lens)) {
            AddMaterialZones(lens, document, r->lens_material_slots, lit,
                             lit ? FindLensOnMaterial(projector, document) : nullptr);
        }
    }
    return lens;
}

// The accessories null with one object per accessory mesh; none when there is none.
BaseObject* MakeAccessories(const ResolvedProjector& r, BaseDocument* document, const Vector& anchor) {
    // These pointers refer to parts inside the record, so they are valid only while it lives and
    // its caps are not changed.
    std::vector<const AccessoryPart*> entries;
    for (const AccessoryPart& part : r.caps) entries.push_back(&part);
    if (r.has_hand_accessory) entries.push_back(&r.hand_accessory);
    BaseObject* accessories = nullptr;
    for (const AccessoryPart* entry : entries) {
        if (!entry->has_geometry || entry->mesh.polygons.empty()) continue;
        BaseObject* object = PolygonObjectFromArrays(entry->mesh);
        if (!object) continue;
        // The null is made with the first accessory that converts, so no empty group is left when
        // none of them does.
        if (!accessories) {
            accessories = BaseObject::Alloc(kNullObjectType);
            if (!accessories) {
                // The object is not in any tree yet, so nothing else would free it.
                BaseObject::Free(object);
                break;
            }
            accessories->SetName(String("Accessories"));
            accessories->GetDataInstance()->SetInt32(kRootDisplay, kRootDisplayNone);
            // Only the group carries the anchor. The accessories keep their own coordinates below
            // it; setting it on them too would shift them twice.
            accessories->SetRelPos(anchor);
        }
        object->SetName(String(entry->label));
        AddPhongTag(object, 80.0);
        object->InsertUnderLast(accessories);
        PutPbrMaterial(object, document, entry->pbr_material, false, r.chassis_colour);
    }
    return accessories;
}

}  // namespace

void AddPhongTag(BaseObject* object, double angleDegrees) {
    if (!object) return;
    BaseTag* tag = BaseTag::Alloc(kPhongTagType);
    if (!tag) return;
    tag->GetDataInstance()->SetBool(kPhongAngleLimit, true);
    // The tag stores radians: 80 degrees is written as about 1.396.
    tag->GetDataInstance()->SetFloat(kPhongAngle, angleDegrees * std::numbers::pi / 180.0);
    object->InsertTag(tag, nullptr);
}

BaseObject* BuildProjectorBody(BaseObject* projector, const ResolvedProjector* cachedRecord,
                               Vector* lensDirection, Vector* basePivot, bool* basePivotValid) {
    // The pivot outputs are reset before the first return, so a caller never reads stale values
    // after a failure. They also stay reset for a custom casing, whose builder is given only the
    // lens direction.
    if (basePivot) *basePivot = Vector();
    if (basePivotValid) *basePivotValid = false;
    const BaseContainer* bcp = projector ? projector->GetDataInstance() : nullptr;
    if (!bcp) return nullptr;
    const BaseContainer& bc = *bcp;
    if (bc.GetInt32(kProjectorKind) != 0) return BuildCustomProjectorBody(projector, lensDirection);

    // Releases the local record on every way out. The record in use may be this one, so the scope
    // has to outlive all uses of it below.
    struct RecordScope {
        ResolvedProjector record;
        ~RecordScope() { record.Release(); }
    } scope;
    scope.record.Init();
    // The cached record is read in place (a catalogue mesh is not copied on every build).
    const ResolvedProjector* r = CatalogueRecordInUse(&bc, cachedRecord, scope.record);
    // R always refers to a live record, even when none is in use, but its values count only when
    // `r` is set. Test `r`, not R, before relying on them.
    const ResolvedProjector& R = r ? *r : scope.record;
    const Vector anchor = r && R.mesh_shift_valid ? R.mesh_shift : Vector();

    BaseObject* root = BaseObject::Alloc(kNullObjectType);
    if (!root) return nullptr;
    BaseDocument* document = projector->GetDocument();
    root->SetName(String("BoxOrigin"));
    root->GetDataInstance()->SetInt32(kRootDisplay, kRootDisplayNone);
    root->GetDataInstance()->SetFloat(kRootRadius, 10.0);
    root->GetDataInstance()->SetInt32(kRootOrientation, 1);
    if (lensDirection) *lensDirection = r && R.proj_dir_valid ? R.proj_dir : Vector(0.0, 0.0, -1.0);

    // A projector without a mounted lens is never treated as lit here, whatever its own state
    // says.
    const bool mounted = common_ketra::LensMounted(bc.GetBool(kProjectorLensLock), MountedLensIndex(&bc));
    const bool lit = mounted && IsProjectorLit(projector);

    const BodyResult made = MakeBody(bc, r, anchor);
    BaseObject* body = made.body;
    if (body) {
        body->SetName(String("Body"));
        if (basePivot && basePivotValid) {
            *basePivot =
                (r ? R.body_bottom_point : Vector(0.0, -made.size.y / 2.0, made.size.z / 2.0)) + anchor;
            *basePivotValid = true;
        }
        body->InsertUnder(root);
        if (r) {
            PutPbrMaterial(body, document, R.body_pbr_material, true, R.chassis_colour);
            if (IsPolygonObject(body)) AddMaterialZones(body, document, R.body_material_slots, lit, nullptr);
        }
    }

    BaseObject* lens = mounted ? MakeLens(projector, bc, r, document, lit, anchor) : nullptr;
    // InsertUnder makes the lens the first child, ahead of the body, while chassis and accessories
    // are appended behind.
    if (lens) lens->InsertUnder(root);

    const BuildValues values = ReadBuildValues(bc, r);
    const double centreX = r ? R.lens_centre_x : 0.0;
    const double centreY = r ? R.lens_centre_y : 0.0;

    BaseObject* chassis = nullptr;
    // Choice 1 builds a frame around the body from the container's settings and takes precedence
    // over the record's frame mesh.
    if (EffectiveFrameChoice(&bc) == 1) {
        const Vector size = r ? R.body_size
                              : Vector(PositiveOr(bc.GetFloat(kCustomBodyWidth), 80.0),
                                       PositiveOr(bc.GetFloat(kCustomBodyHeight), 40.0),
                                       PositiveOr(bc.GetFloat(kCustomBodyDepth), 110.0));
        const Vector centre = r && R.body_centre_valid ? R.body_centre : Vector(0.0, 0.0, size.z / 2.0);
        chassis = MakeCustomChassis(bc, size, centre + anchor);
    } else if (r && R.frame_valid && !R.frame_mesh.polygons.empty()) {
        chassis = PolygonObjectFromArrays(R.frame_mesh);
        if (chassis) {
            chassis->SetName(String("Chassis"));
            chassis->SetRelPos(anchor);
            AddPhongTag(chassis, 80.0);
        }
    }
    if (chassis) {
        chassis->InsertUnderLast(root);
        // A frame object does not get the record's frame material; other chassis do, untinted,
        // unlike the body with its chassis colour.
        if (chassis->GetType() != kFrameObjectId) {
            ApplyPbrMaterial(chassis, document, R.frame_pbr_material, false, Vector(1.0, 1.0, 1.0));
        }
    }

    BaseObject* accessories = r ? MakeAccessories(R, document, anchor) : nullptr;
    if (accessories) accessories->InsertUnderLast(root);

    std::vector<BaseObject*> bodyLensCopies;
    std::vector<BaseObject*> partCopies;
    std::vector<StackUnitRecord> units;
    // Runs while the original parts still exist, since they are what it is given to place.
    BuildStackUnits(root, body, lens, values.placements, bodyLensCopies, partCopies, units, chassis,
                    accessories);
    // In a stack the originals are dropped once the units are built. The code below goes on using
    // the same variables, so a freed part must not remain in them.
    if (values.stacked) {
        FreePart(body);
        FreePart(lens);
        FreePart(chassis);
        FreePart(accessories);
    }
    // What is left of the originals joins the copies, so that the removal for an inactive
    // projector covers a single unit as well.
    if (chassis) partCopies.push_back(chassis);
    if (accessories) partCopies.push_back(accessories);

    const bool active = IsProjectorActive(projector);
    GateBuild gate;
    gate.lightWanted = lit;
    // The gate does not depend on the light: a mounted, active projector that is not lit still
    // asks for one.
    gate.gateWanted = mounted && active;
    gate.projector = projector;
    gate.document = document;
    gate.body = body;
    gate.lens = lens;
    // Points to a local list, so the gate data must not be kept beyond this call.
    gate.lightList = &bodyLensCopies;
    gate.extraX = centreX;
    gate.extraY = centreY;
    gate.throwRatio = values.throwRatio;
    gate.aspect = values.aspect;
    gate.showSlide = values.showSlide;
    RunGateStep(root, bc, values, units, gate);

    // Comes after the gate step because that step was handed the same body, lens and list of
    // copies.
    if (!active) RemoveInactiveParts(body, lens, bodyLensCopies, partCopies);
    return root;
}

}  // namespace cinema
