// The host objects of a procedural casing (CasingParams, projector/record/resolved_projector.h): its body as a
// cube or a UV-mapped box mesh, and its lens as a "Lens Generator" named "Lens".
#include <cmath>
#include <numbers>

#include "model/box_body_mesh.h"
#include "projector/assembly/generator_objects.h"
#include "projector/assembly/polygon_objects.h"
#include "projector/record/casing_frame.h"

namespace cinema {

namespace {

constexpr double kCmPerMetre = 100.0;

}  // namespace

BaseObject* CasingParams::CreateBodyCube(const Vector& origin) const {
    BaseObject* cube = BaseObject::Alloc(kCubeObjectType);
    if (!cube) return nullptr;
    cube->GetDataInstance()->SetVector(kCubeSize, Vector(body_width, body_height, body_depth));
    // The cube fills the space from the front face back to z = +depth.
    cube->SetRelPos(origin + Vector(0.0, 0.0, body_depth / 2.0));
    return cube;
}

PolygonObject* CasingParams::CreateBodyMeshObject(const Vector& origin) const {
    const common_ketra::ModelGeometry mesh = common_ketra::BuildBoxBodyMesh(
        body_width / kCmPerMetre, body_height / kCmPerMetre, body_depth / kCmPerMetre);
    PolygonObject* body = MeshToPolygonObject(mesh, kCmPerMetre);
    if (body) body->SetRelPos(origin);
    return body;
}

BaseObject* CasingParams::CreateLensObject(const CasingFrame& frame, const Vector& origin) const {
    BaseObject* lens = BaseObject::Alloc(kLensGeneratorObjectId);
    if (!lens) return nullptr;
    lens->SetName(String("Lens"));
    BaseContainer& bc = *lens->GetDataInstance();
    bc.SetInt32(kLensGenType, lens_type);
    bc.SetFloat(kLensGenDiameter, lens_diameter);
    bc.SetFloat(kLensGenL1, frame.l1_eff);
    bc.SetFloat(kLensGenL2, lens_l2);
    bc.SetFloat(kLensGenL3, lens_l3);
    // The lens is built along +z; the pitch turns it out of the front face and the bank is the bend's roll.
    Matrix m = HpbRotationMatrix(0.0, std::numbers::pi, -frame.roll);
    m.off = Vector(origin.x + frame.lens_offset_x, origin.y + frame.lens_offset_y, origin.z);
    lens->SetMl(m);
    return lens;
}

}  // namespace cinema
