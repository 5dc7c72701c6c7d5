// "Frame": a tube frame around a box, a projector's chassis.
#include <new>

#include "host/plugins.h"
#include "host/tags.h"
#include "model/procedural_preset.h"
#include "model/tube_frame_mesh.h"
#include "projector/assembly/generator_objects.h"
#include "projector/assembly/polygon_objects.h"
#include "projector/record/casing_frame.h"
#include "registration.h"

namespace cinema {

namespace {

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

}  // namespace

// The non-throwing new reports exhausted memory as a null pointer instead of an exception.
NodeData* FrameObject::Alloc() {
    return new (std::nothrow) FrameObject();
}

bool FrameObject::Init(GeListNode* node, bool is_clone_init) {
    if (!node) return false;
    // A clone receives its values from its source, so writing the defaults here could replace
    // them.
    if (is_clone_init) return true;
    BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
    if (!bc) return false;
    const common_ketra::TubeFrameParams d = common_ketra::DefaultTubeFrameParams();
    bc->SetFloat(kFrameWidth, MetresToStoredCm(d.width));
    bc->SetFloat(kFrameHeight, MetresToStoredCm(d.height));
    bc->SetFloat(kFrameDepth, MetresToStoredCm(d.depth));
    bc->SetFloat(kFrameTubeDiameter, MetresToStoredCm(d.tubeDiameter));
    return true;
}

// The container holds centimetres and the library works in metres, so sizes are divided by 100
// going in and the mesh is scaled by 100 coming out: 120 cm goes in as 1.2 and returns as 120.
// Sizes the library rejects give no object.
BaseObject* FrameObject::GetVirtualObjects(BaseObject* op, const HierarchyHelp*) {
    const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
    if (!bc) return nullptr;
    const common_ketra::TubeFrameResult frame = common_ketra::BuildTubeFrameGeometry(
        bc->GetFloat(kFrameWidth) / 100.0, bc->GetFloat(kFrameHeight) / 100.0,
        bc->GetFloat(kFrameDepth) / 100.0, bc->GetFloat(kFrameTubeDiameter) / 100.0);
    if (!frame.ok) return nullptr;
    PolygonObject* mesh = MeshToPolygonObject(frame.mesh, 100.0);
    if (!mesh) return nullptr;
    // Smoothing is optional: if the tag cannot be made, the mesh is still returned. The library
    // gives its angle in degrees and the tag stores radians, so 30 becomes about 0.524.
    if (BaseTag* phong = BaseTag::Alloc(kPhongTagType)) {
        BaseContainer& pc = *phong->GetDataInstance();
        pc.SetBool(kPhongAngleLimit, true);
        pc.SetFloat(kPhongAngle, frame.smooth_angle_deg * kDegreesToRadians);
        pc.SetBool(kPhongUseEdges, true);
        mesh->InsertTag(phong);
    }
    // Sent after the points and tags are in place, so the host refreshes what it caches from the
    // finished mesh.
    mesh->Message(kMsgUpdate);
    return mesh;
}

bool RegisterFrameObject() {
    return RegisterSmallGenerator(kFrameObjectId, "Frame", &FrameObject::Alloc, "frame");
}

}  // namespace cinema
