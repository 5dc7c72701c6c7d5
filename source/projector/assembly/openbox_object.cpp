// "OpenBox": the projection gate in front of a lens, with its collar and slide face.
#include <new>

#include "host/plugins.h"
#include "host/tags.h"
#include "model/projection_gate_mesh.h"
#include "projector/assembly/generator_objects.h"
#include "projector/assembly/polygon_objects.h"
#include "registration.h"

namespace cinema {

NodeData* OpenBoxObject::Alloc() {
    return new (std::nothrow) OpenBoxObject();
}

bool OpenBoxObject::Init(GeListNode* node, bool is_clone_init) {
    if (!node) return false;
    // A clone returns before the writes, so the defaults do not overwrite its values. The corner
    // vectors and the collar scale get no default here; FitGateCollar in projection_light.cpp
    // writes them.
    if (is_clone_init) return true;
    BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
    if (!bc) return false;
    bc->SetFloat(kOpenBoxWidth, 100.0);
    bc->SetFloat(kOpenBoxHeight, 100.0);
    bc->SetFloat(kOpenBoxDepth, 100.0);
    bc->SetFloat(kOpenBoxOffsetRight, 0.0);
    bc->SetFloat(kOpenBoxOffsetUp, 0.0);
    bc->SetBool(kOpenBoxShowSlide, true);
    return true;
}

// Copies the container into a gate spec, builds the mesh from it and hands the caller a new
// polygon object; without a container, faces or an object it returns null.
BaseObject* OpenBoxObject::GetVirtualObjects(BaseObject* op, const HierarchyHelp*) {
    const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
    if (!bc) return nullptr;
    common_ketra::GateSpec spec;
    spec.width = bc->GetFloat(kOpenBoxWidth);
    spec.height = bc->GetFloat(kOpenBoxHeight);
    spec.depth = bc->GetFloat(kOpenBoxDepth);
    spec.offset_right = bc->GetFloat(kOpenBoxOffsetRight);
    spec.offset_up = bc->GetFloat(kOpenBoxOffsetUp);
    spec.show_slide = bc->GetBool(kOpenBoxShowSlide);
    spec.collar = true;
    for (Int32 k = 0; k < 4; ++k) {
        // The inverse of the host vector (-k_z, k_x, k_y) written for the corner k.
        const Vector v = bc->GetVector(kOpenBoxCorner0 + k);
        // FitGateCollar stores a corner (0.3, 0.2, -1) as (1, 0.3, 0.2), and this line turns it
        // back into (0.3, 0.2, -1). Both orders must change together.
        spec.corners[k] = common_ketra::Vector3D(v.y, v.z, -v.x);
    }
    // A gate whose collar was never fitted has no stored scale and takes 1.
    spec.collar_scale = bc->GetFloat(kOpenBoxCollarScale, 1.0);
    // Built in centimetres: converted at scale 1.
    const common_ketra::GateGeometryResult gate = common_ketra::BuildProjectionGateGeometry(spec);
    if (gate.mesh.faces.empty()) return nullptr;
    PolygonObject* mesh = MeshToPolygonObject(gate.mesh, 1.0);
    if (!mesh) return nullptr;
    // The face index is tested against the finished object, so a negative or too large one leaves
    // the gate without a slide selection.
    if (gate.slide_face >= 0 && gate.slide_face < mesh->GetPolygonCount()) {
        if (SelectionTag* slide = NewSelectionTag(kSlideSelectionName)) {
            slide->GetBaseSelect()->Select(gate.slide_face);
            mesh->InsertTag(slide, mesh->GetTag(kUvwTagType));
        }
    }
    mesh->Message(kMsgUpdate);
    return mesh;
}

bool RegisterOpenBoxObject() {
    return RegisterSmallGenerator(kOpenBoxObjectId, "OpenBox", &OpenBoxObject::Alloc, "oopenbox");
}

}  // namespace cinema
