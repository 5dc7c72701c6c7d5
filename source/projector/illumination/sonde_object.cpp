/*
 * Generates a light probe: a small mesh for the scene, plus a light reading taken and painted
 * while the viewport draws. Init and Message prepare the settings container, which Draw and
 * GetVirtualObjects read again at each call, so the measuring object is the only state the class
 * itself keeps. Draw measures first, then sets which readings show, then paints the cross and the
 * panel from that result. Mesh building runs apart from this and takes no part in the measurement.
 */
#include "projector/illumination/sonde_object.h"

#include <new>

#include "host/base_draw.h"
#include "host/description.h"
#include "host/document.h"
#include "host/plugins.h"
#include "host/polygon_object.h"
#include "host/tags.h"
#include "model/sonde_mesh.h"
#include "projector/assembly/gate_box.h"
#include "resources/command_icons.h"

namespace cinema {

namespace {

constexpr Float kSondePhongAngle = 0.6981317007977318;  // 40 degrees

// The default of true agrees with the values Message fills in, so a container without the id draws
// the same as a filled one.
bool ShowFlag(const BaseContainer& bc, Int32 id) {
    return bc.GetBool(id, true);
}

// A tag of the type in front of the object's tags, or null when it cannot be made.
BaseContainer* InsertTagFirst(BaseObject* op, Int32 type) {
    BaseTag* tag = BaseTag::Alloc(type);
    if (!tag) return nullptr;
    // A null predecessor puts the tag at the front, so of several tags inserted this way the last
    // one ends up first. The object owns the tag from here on, and the returned container lives
    // only as long as that tag.
    op->InsertTag(tag, nullptr);
    return tag->GetDataInstance();
}

}  // namespace

NodeData* SondeObject::Alloc() {
    return new (std::nothrow) SondeObject();
}

bool SondeObject::Init(GeListNode* node, bool is_clone_init) {
    // A clone receives its settings from its source, so defaults are not written for it; only a
    // null node makes this branch fail.
    if (!node || is_clone_init) return node != nullptr;
    BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
    if (!bc) return false;
    bc->SetBool(kSondeBuildGeometry, true);
    bc->SetBool(kSondeAlwaysShow, false);
    bc->SetBool(kSondeShowLux, true);
    bc->SetBool(kSondeShowDistance, true);
    bc->SetBool(kSondeShowPixelSize, true);
    bc->SetBool(kSondeOcclusion, true);
    return true;
}

bool SondeObject::Message(GeListNode* node, Int32 type, void* data) {
    if (type != MSG_DOCUMENTINFO || !data || !node) return true;
    const auto* info = static_cast<const DocumentInfoData*>(data);
    if (info->type != MSG_DOCUMENTINFO_TYPE_LOAD && info->type != MSG_DOCUMENTINFO_TYPE_MERGE) return true;
    BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
    if (!bc) return true;
    for (Int32 id : {kSondeShowLux, kSondeShowDistance, kSondeShowPixelSize}) {
        // The pointer test tells a missing entry from a stored false. GetBool would give false for
        // both, and a switch the user had turned off would come back on after loading.
        if (!bc->GetDataPointer(id)) bc->SetBool(id, true);
    }
    return true;
}

DRAWRESULT SondeObject::Draw(BaseObject* op, DRAWPASS pass, BaseDraw* view, BaseDrawHelp* help) {
    if (pass != DRAWPASS::OBJECT || !op || !view || !help) return ObjectData::Draw(op, pass, view, help);
    const BaseContainer* bc = op->GetDataInstance();
    BaseDocument* document = help->GetDocument();
    if (!bc || !document) return ObjectData::Draw(op, pass, view, help);
    if (!bc->GetBool(kSondeAlwaysShow) && !op->GetBit(BIT_ACTIVE))
        return ObjectData::Draw(op, pass, view, help);
    // With several views open, only the active one pays for the measurement and shows the panel.
    if (document->GetActiveBaseDraw() != view) return ObjectData::Draw(op, pass, view, help);

    const Vector position = op->GetMg().off;
    measure.MeasureAt(document, position, bc->GetBool(kSondeOcclusion), op);
    measure.SetShowFlags(ShowFlag(*bc, kSondeShowLux), ShowFlag(*bc, kSondeShowDistance),
                         ShowFlag(*bc, kSondeShowPixelSize));
    measure.DrawProbeCross(view, position);
    measure.DrawHud(view, position, op);
    return ObjectData::Draw(op, pass, view, help);
}

BaseObject* SondeObject::GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) {
    const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
    if (!bc) return nullptr;
    // Unchanged since its last build, the probe keeps its mesh.
    if (!op->CheckCache(hh)) return op->GetCache();
    // An empty Null is a valid result with nothing to show, whereas returning null would report a
    // failed build to the host.
    if (!bc->GetBool(kSondeBuildGeometry)) return BaseObject::Alloc(kNullObjectType);

    const common_ketra::MeshData mesh = common_ketra::BuildSondeGeometry(kSondeRadius);
    PolygonObject* poly = PolygonObject::Alloc(static_cast<Int32>(mesh.points.size()),
                                               static_cast<Int32>(mesh.polygons.size()));
    if (!poly) return nullptr;
    if (Vector* points = poly->GetPointW()) {
        for (std::size_t i = 0; i < mesh.points.size(); ++i) {
            const common_ketra::Vector3D& p = mesh.points[i];
            // The axis change is a pure rotation: (1, 2, 3) becomes (-2, 3, -1). Lengths and face
            // winding survive it, so the indices below are copied in their order.
            points[i] = Vector(-p.y, p.z, -p.x);
        }
    }
    if (CPolygon* polygons = poly->GetPolygonW()) {
        for (std::size_t i = 0; i < mesh.polygons.size(); ++i) {
            const std::vector<std::int32_t>& face = mesh.polygons[i];
            CPolygon& out = polygons[i];
            // A missing corner repeats the one before it. The face {5, 6, 7} becomes 5, 6, 7, 7,
            // the host's form of a triangle; an empty face collapses onto point 0.
            out.a = face.size() > 0 ? face[0] : 0;
            out.b = face.size() > 1 ? face[1] : out.a;
            out.c = face.size() > 2 ? face[2] : out.b;
            out.d = face.size() > 3 ? face[3] : out.c;
        }
    }
    // Each tag is optional: if one cannot be made, the mesh is still returned without it.
    if (BaseContainer* phong = InsertTagFirst(poly, kPhongTagType)) {
        phong->SetBool(kPhongAngleLimit, true);
        phong->SetFloat(kPhongAngle, kSondePhongAngle);
    }
    if (BaseContainer* compositing = InsertTagFirst(poly, kCompositingTagType)) {
        for (Int32 id : {1000, 1001, 1002}) compositing->SetBool(id, false);
    }
    if (BaseContainer* display = InsertTagFirst(poly, kDisplayTagType)) {
        display->SetBool(1007, true);
        display->SetInt32(1000, 4);
        display->SetBool(1013, true);
    }
    // Sent after the points are written, so that the host refreshes what it derives from them,
    // such as the bounding box.
    poly->Message(kMsgUpdate);
    return poly;
}

bool RegisterSondeObject() {
    if (!RegisterDescription(kSondeObjectId, "osonde")) return false;
    BaseBitmap* icon = GetCommandIcon(kIconSonde);
    // The result is kept in a local so that the icon is freed whether or not registration
    // succeeds.
    const bool registered = RegisterObjectPlugin(kSondeObjectId, "Sonde", kSondeInfoFlags,
                                                 &SondeObject::Alloc, "osonde", icon, 0);
    BaseBitmap::Free(icon);
    return registered;
}

}  // namespace cinema
