// "Lens Generator": a straight or bent lens tube, a projector's lens.
#include <algorithm>
#include <new>

#include "host/plugins.h"
#include "host/tags.h"
#include "model/lens_mesh.h"
#include "model/procedural_preset.h"
#include "projector/assembly/generator_objects.h"
#include "projector/assembly/polygon_objects.h"
#include "projector/record/casing_frame.h"
#include "registration.h"

namespace cinema {

namespace {

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;
// The segment counts size the mesh: bounded, whatever the container holds.
constexpr Int32 kMaxLensSegments = 256;
constexpr Int32 kMaxLensBendSegments = 64;

// The stored centimetre value when the clamp kept it, else the clamped one.
Float ClampedLength(Float stored_cm, double clamped_metres) {
    // Divides exactly as the caller did, so an untouched value compares equal and keeps its stored
    // form. Converting back would not: 7 / 100 * 100 gives 7.000000000000001 in doubles, which
    // would look like a change and be written to the object.
    return clamped_metres == stored_cm / 100.0 ? stored_cm : 100.0 * clamped_metres;
}

}  // namespace

NodeData* LensGeneratorObject::Alloc() {
    return new (std::nothrow) LensGeneratorObject();
}

bool LensGeneratorObject::Init(GeListNode* node, bool is_clone_init) {
    if (!node) return false;
    // A clone takes its values from its source, so the defaults are not written for it.
    if (is_clone_init) return true;
    BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
    if (!bc) return false;
    const common_ketra::ProceduralLensParams d = common_ketra::DefaultProceduralLensParams();
    // Types other than 1 and 2 are stored as 0.
    bc->SetInt32(kLensGenType, d.lens.type == 1 || d.lens.type == 2 ? d.lens.type : 0);
    bc->SetFloat(kLensGenDiameter, MetresToStoredCm(d.lens.diameter));
    bc->SetFloat(kLensGenL1, MetresToStoredCm(d.lens.l1));
    bc->SetFloat(kLensGenL2, MetresToStoredCm(d.lens.l2));
    bc->SetFloat(kLensGenL3, MetresToStoredCm(d.lens.l3));
    bc->SetInt32(kLensGenSegments, d.segments);
    bc->SetInt32(kLensGenBendSegments, d.bendSegments);
    return true;
}

// When the description is validated, fits L1 and L2 to the current type and diameter. Only these
// two are read back from the clamp. Every path returns true, including messages that are not
// handled.
bool LensGeneratorObject::Message(GeListNode* node, Int32 type, void*) {
    if (type != kMsgDescriptionValidate || !node) return true;
    auto* op = static_cast<BaseList2D*>(node);
    const BaseContainer* bc = op->GetDataInstance();
    if (!bc) return true;
    const Float l1 = bc->GetFloat(kLensGenL1);
    const Float l2 = bc->GetFloat(kLensGenL2);
    common_ketra::LensSpec spec;
    spec.type = bc->GetInt32(kLensGenType);
    spec.diameter = bc->GetFloat(kLensGenDiameter) / 100.0;
    spec.l1 = l1 / 100.0;
    spec.l2 = l2 / 100.0;
    common_ketra::ClampProceduralLensParams(spec);
    const Float new_l1 = ClampedLength(l1, spec.l1);
    const Float new_l2 = ClampedLength(l2, spec.l2);
    // Writes only a length that really changed, so a validation that finds nothing to correct does
    // not touch the object.
    if (new_l1 != l1) op->SetParameter(DescID(kLensGenL1), GeData(new_l1));
    if (new_l2 != l2) op->SetParameter(DescID(kLensGenL2), GeData(new_l2));
    return true;
}

// Turns a lens result in metres into an unattached polygon object in centimetres; a result that is
// not ok gives null.
PolygonObject* LensMeshObject(const common_ketra::LensGeometryResult& lens) {
    if (!lens.ok) return nullptr;
    PolygonObject* mesh = MeshToPolygonObject(lens.mesh, 100.0);
    if (!mesh) return nullptr;
    if (BaseTag* phong = BaseTag::Alloc(kPhongTagType)) {
        phong->GetDataInstance()->SetInt32(kPhongAngleLimit, 1);
        phong->GetDataInstance()->SetFloat(kPhongAngle, lens.smooth_angle_deg * kDegreesToRadians);
        mesh->InsertTagLast(phong);
    }
    // The glass has to be the tail of the mesh, since the selection runs from its first face to
    // the last one: with 500 polygons and a first face of 480 it holds 480 to 499. An index that
    // is negative or past the end means no glass selection.
    if (lens.glass_first_face >= 0 && lens.glass_first_face < mesh->GetPolygonCount()) {
        if (SelectionTag* glass = NewSelectionTag(kGlassSelectionName)) {
            glass->GetBaseSelect()->SelectRange(lens.glass_first_face, mesh->GetPolygonCount() - 1);
            mesh->InsertTagLast(glass);
        }
    }
    mesh->Message(kMsgUpdate);
    return mesh;
}

// Builds the lens anew from the container, converting centimetres to metres, and hands the new
// object to the caller.
BaseObject* LensGeneratorObject::GetVirtualObjects(BaseObject* op, const HierarchyHelp*) {
    const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
    if (!bc) return nullptr;
    common_ketra::LensSpec spec;
    spec.type = bc->GetInt32(kLensGenType);
    spec.diameter = bc->GetFloat(kLensGenDiameter) / 100.0;
    spec.l1 = bc->GetFloat(kLensGenL1) / 100.0;
    spec.l2 = bc->GetFloat(kLensGenL2) / 100.0;
    spec.l3 = bc->GetFloat(kLensGenL3) / 100.0;
    spec.rotationDeg = 0.0;
    // Segment counts are limited from above only, and the stored setting is not changed: 1000
    // segments build as 256. Low or negative counts go on to the mesh builder as they are.
    const Int32 segments = std::min(bc->GetInt32(kLensGenSegments), kMaxLensSegments);
    const Int32 bend_segments = std::min(bc->GetInt32(kLensGenBendSegments), kMaxLensBendSegments);
    return LensMeshObject(common_ketra::BuildLensGeometry(spec, segments, bend_segments));
}

bool RegisterLensGeneratorObject() {
    return RegisterSmallGenerator(kLensGeneratorObjectId, "Lens Generator", &LensGeneratorObject::Alloc,
                                  "lens_generator");
}

}  // namespace cinema
