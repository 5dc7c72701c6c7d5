/*
 * Fits the light and gate box under a parent to the projected image and, for the gobo renderer,
 * adds a second light that throws a picture. BuildProjectionLight drives it: the renderer step
 * comes first and may take over the rendering from the standard light, then the standard light and
 * the collar are fitted from the same throw ratio, aspect and shift. The parts are found by type
 * among the parent's direct children, so they must be inserted before the call. The standard
 * light's object list must also be set by then, since the gobo light copies it.
 */
#include "projector/assembly/projection_light.h"

#include <cmath>
#include <numbers>

#include "host/document.h"
#include "host/in_exclude.h"
#include "host/material.h"
#include "host/render.h"
#include "host/shader.h"
#include "image/test_card_raster.h"
#include "math/aim_geometry.h"
#include "math/projection_cone.h"
#include "projector/assembly/generator_objects.h"
#include "projector/assembly/gobo_cache.h"
#include "shader/testpattern_shader.h"

namespace cinema {

namespace {

constexpr Int32 kLightListFlags = 15;

// A zero vector comes back as zero instead of being divided by its length.
Vector Normalised(const Vector& v) {
    const double length = std::sqrt(Dot(v, v));
    return length > 0.0 ? v * (1.0 / length) : Vector();
}

// Swaps Y and Z between library and host axes, so (1, 2, 3) becomes (1, 3, 2). The swap is its own
// inverse, and BeamFrameOf applies the same one to the direction on its way in.
Vector HostAxis(const common_ketra::Vector3D& v) {
    return Vector(v.x, v.z, v.y);
}

struct HostBeamFrame {
    Vector forward, right, up;  // F', T', W'
};

HostBeamFrame BeamFrameOf(const Vector& beamDirection) {
    const Vector d = Normalised(beamDirection);
    const common_ketra::BeamFrame frame = common_ketra::BodyBeamFrame(common_ketra::Vector3D{d.x, d.z, d.y});
    return {HostAxis(frame.forward), HostAxis(frame.right), HostAxis(frame.up)};
}

// The first standard light and the first gate box among the parent's direct children.
void FindLightAndGate(BaseObject* parent, BaseObject*& light, BaseObject*& gate) {
    // Both are cleared first, so a caller reads null for whatever is not found.
    light = nullptr;
    gate = nullptr;
    for (BaseObject* child = parent->GetDown(); child; child = child->GetNext()) {
        if (child->GetType() == kLightObjectType) {
            if (!light) light = child;
        } else if (child->GetType() == kOpenBoxObjectId && !gate) {
            gate = child;
        }
    }
}

// Adds the gobo light as the parent's last child and switches the standard light and gate off for
// rendering. The switch comes last, so a failed allocation leaves the standard light rendering.
void AddRendererLight(BaseObject* parent, BaseObject* light, BaseObject* gate, const Vector& beamDirection,
                      double tangent, const String& filePath) {
    BaseObject* gobo = BaseObject::Alloc(kRendererLightType);
    if (!gobo) return;
    gobo->SetName(String("ProjectionLight Redshift"));
    BaseContainer& data = *gobo->GetDataInstance();
    data.SetInt32(10000, 2);
    // The tangent belongs to half the cone: a tangent of 1 gives 2 * atan(1), a full angle of 90
    // degrees, stored in radians.
    data.SetFloat(GOBOLIGHT_CONEANGLE, 2.0 * std::atan(tangent));
    data.SetFloat(11020, 0.0);
    data.SetInt32(11007, 1);
    data.SetFloat(11004, std::numbers::pi);
    BaseContainer picture(kRendererLightPictureType);
    picture.SetFilename(GOBOLIGHT_PICTURE_PATH, Filename(filePath));
    data.SetContainer(GOBOLIGHT_PICTURE, picture);
    GeData list;
    // The gobo light takes over the objects of the standard light; its list mode is set only when
    // there was a list to read.
    if (light->GetParameter(DescID(LIGHT_EXCLUSION_LIST), list)) {
        data.SetData(GOBOLIGHT_LIST, list);
        data.SetInt32(GOBOLIGHT_LISTMODE, 1);
    }
    const HostBeamFrame frame = BeamFrameOf(beamDirection);
    gobo->SetMl(Matrix(Vector(0.0, 0.0, kGateZOffset), frame.right, frame.up, frame.forward));
    gobo->InsertUnderLast(parent);
    gobo->SetEditorMode(MODE_OFF);
    // The standard light stays on in the editor, where the gobo light is hidden, and goes off only
    // for rendering, so that the two do not both light the image.
    light->SetRenderMode(MODE_OFF);
    if (gate) gate->SetRenderMode(MODE_OFF);
}

// Steps of the gobo renderer: the picture of the card window, then its light.
void BuildRendererLight(BaseObject* parent, const Vector& beamDirection, double throwRatio, double aspect,
                        double shiftX, double shiftY, const RendererRecord& renderer) {
    // Each early return in this function leaves the scene with its standard light alone, still
    // visible to the renderer.
    if (!renderer.projector || !renderer.document || renderer.renderMode == 0 || !parent->GetDown()) return;
    BaseObject* light = nullptr;
    BaseObject* gate = nullptr;
    FindLightAndGate(parent, light, gate);
    if (!light) return;
    BaseShader* shader = FindProjectorTestPatternShader(renderer.projector, renderer.document);
    if (!shader) return;
    const common_ketra::GoboSquare window =
        common_ketra::UntiltedGoboWindow(throwRatio, aspect, shiftX, shiftY);
    GoboRequest request;
    // The request carries its own copy of the shader's settings, along with the document and
    // projector identities and the slot.
    request.settings = *shader->GetDataInstance();
    if (const BaseDocument* owner = shader->GetDocument()) request.documentFolder = owner->GetDocumentPath();
    request.document = renderer.document->GetNodeSerial();
    request.projector = renderer.projector->GetGUID();
    request.slot = renderer.slot;
    request.renderBuild = renderer.renderMode == 2;
    request.windowU0 = window.u0;
    request.windowV0 = window.v0;
    request.side = window.side;
    request.aspect = aspect;
    // The picture's edge length depends on the window's side, the card width and whether this is a
    // build for rendering, so those are settled first.
    request.edge = common_ketra::GoboEdge(window.side, renderer.cardWidth, request.renderBuild);
    String filePath;
    if (!AcquireGoboPicture(request, filePath) || filePath.IsEmpty()) return;
    AddRendererLight(parent, light, gate, beamDirection, window.cone_tangent, filePath);
}

// Sets angles, aspect, axes and brightness of the square spot from one cone that is tilted to
// enclose the shifted image.
void FitStandardLight(BaseObject* light, const Vector& beamDirection, double throwRatio, double aspect,
                      double shiftX, double shiftY, double brightness) {
    const common_ketra::TiltedCone cone = common_ketra::FitTiltedProjectionCone(
        throwRatio, aspect, shiftX, shiftY, kConeMargin, kConeTangentCap);
    BaseContainer& data = *light->GetDataInstance();
    // With max_u 0.5 and max_v 0.25 both angles are 2 * atan(0.5), about 53.1 degrees, and the
    // aspect ratio below is 0.5. A max_u of zero gives ratio 1 instead of a division by zero.
    const double angle = 2.0 * std::atan(cone.max_u);
    data.SetFloat(LIGHT_INNERANGLE, angle);
    data.SetFloat(LIGHT_OUTERANGLE, angle);
    data.SetFloat(LIGHT_ASPECTRATIO, cone.max_u > 0.0 ? cone.max_v / cone.max_u : 1.0);
    const HostBeamFrame f = BeamFrameOf(beamDirection);
    const auto& p = cone.tilt_x;
    const auto& q = cone.tilt_y;
    const auto& s = cone.tilt_z;
    // The tilt axes are given in the beam frame with their third component running against
    // forward, hence the minus signs. For tilt axes (1, 0, 0), (0, 1, 0) and (0, 0, 1) the results
    // are exactly right, up and forward.
    const Vector x = f.right * p.x + f.up * p.y - f.forward * p.z;
    const Vector y = f.right * q.x + f.up * q.y - f.forward * q.z;
    const Vector z = -(f.right * s.x) - f.up * s.y + f.forward * s.z;
    light->SetMl(Matrix(Vector(0.0, 0.0, kGateZOffset), x, y, z));
    data.SetFloat(LIGHT_BRIGHTNESS, brightness);
}

void FitGateCollar(BaseObject* gate, double throwRatio, double aspect, double shiftX, double shiftY,
                   double clearance) {
    const common_ketra::CollarCornerSet collar =
        common_ketra::CollarCorners(throwRatio, aspect, shiftX, shiftY, clearance, kCollarWidening);
    // Without a valid collar the gate keeps the corners and scale it already has.
    if (!collar.ok) return;
    BaseContainer& data = *gate->GetDataInstance();
    for (Int32 i = 0; i < 4; ++i) {
        const common_ketra::Vector3D& k = collar.corners[static_cast<std::size_t>(i)];
        // OpenBoxObject::GetVirtualObjects undoes this component order when it reads the corners.
        data.SetVector(kOpenBoxCorner0 + i, Vector(-k.z, k.x, k.y));
    }
    data.SetFloat(kOpenBoxCollarScale,
                  common_ketra::ProjectionGateScale(throwRatio, aspect, shiftX, shiftY, clearance) /
                      common_ketra::OpenBoxCacheScale(throwRatio, kGateReach));
}

}  // namespace

// Follows the projector's link 9010 to its slide material and that material's slot 8003 to the
// shader. A missing link, a link to something other than a material and a shader of another type
// all give null.
BaseShader* FindProjectorTestPatternShader(BaseObject* projector, BaseDocument* document) {
    if (!projector || !projector->GetDataInstance()) return nullptr;
    auto* material = dynamic_cast<BaseMaterial*>(
        projector->GetDataInstance()->GetLink(kProjectorSlideMaterialLink, document));
    if (!material) return nullptr;
    BaseShader* shader = material->GetSlotShader(kSlideMaterialShaderLink);
    return shader && shader->GetType() == kTestPatternShaderId ? shader : nullptr;
}

// Returns a free light that the caller must insert; angles, axes and brightness are left to
// BuildProjectionLight.
BaseObject* CreateProjectionLight() {
    BaseObject* light = BaseObject::Alloc(kLightObjectType);
    if (!light) return nullptr;
    BaseContainer& data = *light->GetDataInstance();
    data.SetInt32(LIGHT_TYPE, LIGHT_TYPE_SQUARESPOT);
    data.SetInt32(LIGHT_SHADOWTYPE, 2);
    light->SetName(String("ProjectionLight"));
    light->SetEditorMode(MODE_ON);
    light->SetRenderMode(MODE_ON);
    light->SetRelPos(Vector(0.0, 0.0, kGateZOffset));
    return light;
}

void SetLightObjectList(BaseObject* light, BaseObject* first, BaseObject* second,
                        const std::vector<BaseObject*>& list) {
    if (!light || light->GetType() != kLightObjectType) return;
    // With nothing to list, the light keeps the list and mode it has.
    if (!first && !second && list.empty()) return;
    InExcludeData objects;
    for (BaseObject* object : {first, second}) {
        if (object) objects.InsertObject(object, kLightListFlags);
    }
    for (BaseObject* object : list) {
        if (object) objects.InsertObject(object, kLightListFlags);
    }
    light->GetDataInstance()->SetData(LIGHT_EXCLUSION_LIST, MakeInExcludeData(objects));
    light->GetDataInstance()->SetInt32(LIGHT_EXCLUSION_MODE, 1);
}

void BuildProjectionLight(BaseObject* parent, const Vector& beamDirection, double throwRatio, double aspect,
                          double shiftX, double shiftY, double clearance, const RendererRecord* renderer,
                          double brightness) {
    if (!parent) return;
    // The gobo light reads only the standard light's object list, not its angles, so it does not
    // depend on the fitting below.
    if (renderer) BuildRendererLight(parent, beamDirection, throwRatio, aspect, shiftX, shiftY, *renderer);
    BaseObject* light = nullptr;
    BaseObject* gate = nullptr;
    FindLightAndGate(parent, light, gate);
    // The standard light is fitted even when the gobo light renders in its place, because it still
    // shows in the editor.
    if (light) FitStandardLight(light, beamDirection, throwRatio, aspect, shiftX, shiftY, brightness);
    if (gate) FitGateCollar(gate, throwRatio, aspect, shiftX, shiftY, clearance);
}

Matrix BeamFrameMatrix(const Vector& beamDirection) {
    const HostBeamFrame f = BeamFrameOf(beamDirection);
    return Matrix(Vector(), f.right, f.up, f.forward);
}

}  // namespace cinema
