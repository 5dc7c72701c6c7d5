/*
 * Builds what a projector shows in front of its lens: a box fitted to the beam, a slide material
 * on its face and a light beside it. AddGateAndLight drives this for one parent, calling
 * FitOpenBoxToBeam, which in turn asks SlideMaterial for the texture. Material and projector are
 * tied by a pair of links, which is how a copied projector is told from the original; changing
 * those links or the document is left to the main thread. The remaining functions turn finished
 * gates, slide the lens anchor and add map cameras, converting between host and library axes where
 * needed.
 */
#include "projector/assembly/gate_box.h"

#include "host/document.h"
#include "host/jobs.h"
#include "host/node_data.h"
#include "host/tags.h"
#include "host_frames.h"
#include "math/aim_geometry.h"
#include "math/projection_cone.h"
#include "preferences.h"
#include "projector/assembly/generator_objects.h"
#include "projector/assembly/material_names.h"
#include "projector/assembly/projection_light.h"
#include "shader/testpattern_shader.h"

namespace cinema {

namespace {

// Stack-unit nulls carry their unit index.
constexpr Int32 kStackUnitIndex = 60020;
// Camera parameters.
constexpr Int32 kCameraFocalLength = 500;
constexpr Int32 kCameraAperture = 1006;
constexpr Int32 kCameraFilmOffsetX = 1118;
constexpr Int32 kCameraFilmOffsetY = 1119;

// The preference is the master switch: when off, no projector maps by camera. When on, a projector
// can opt out through its own flag, and one without a container counts as mapped.
bool MappingByCamera(const BaseObject* projector) {
    if (!ProjectorPreferences::GetFlag1050()) return false;
    if (!projector || !projector->GetDataInstance()) return true;
    return !projector->GetDataInstance()->GetBool(kProjectorCameraMappingOff);
}

// Links the material and the projector both ways (main thread).
BaseMaterial* Own(BaseObject* projector, BaseMaterial* material) {
    material->GetDataInstance()->SetLink(kSlideMaterialOwnerLink, projector);
    projector->GetDataInstance()->SetLink(kProjectorSlideMaterialLink, material);
    return material;
}

// Camera mapping shows the slide through luminance, otherwise through transparency so that light
// can pass it. The channel switched on and the channel given the shader both follow the same flag
// and must stay in step.
BaseMaterial* NewSlideMaterial(BaseObject* projector, BaseDocument* document) {
    BaseMaterial* material = BaseMaterial::Alloc(kMaterialType);
    if (!material) return nullptr;
    const bool mapped = ProjectorPreferences::GetFlag1050();
    material->SetName(SlideMaterialName(projector));
    BaseContainer& data = *material->GetDataInstance();
    data.SetInt32(kMaterialPreviewSize, 12);
    material->SetChannelState(kChannelColour, false);
    material->SetChannelState(kChannelReflection, false);
    material->SetChannelState(kChannelTransparency, !mapped);
    material->SetChannelState(kChannelLuminance, mapped);
    data.SetVector(2400, Vector(1.0, 1.0, 1.0));
    data.SetFloat(2401, 1.0);
    data.SetFloat(1005, 1.0);
    data.SetInt32(2403, 3);
    if (BaseShader* card = BaseShader::Alloc(kTestPatternShaderId)) {
        // The shader is inserted before it is linked: insertion hands it to the material, while a
        // link only refers to it.
        material->InsertShader(card);
        data.SetLink(mapped ? kMaterialLuminanceShader : kMaterialTransparencyShader, card);
    }
    material->Message(kMsgUpdate);
    material->SetBit(BIT_HIDE_IN_MANAGER);
    document->InsertMaterial(material);
    return Own(projector, material);
}

}  // namespace

String SlideMaterialName(const BaseObject* object) {
    return DerivedMaterialName("Diapositive_", object);
}

// Looks in a fixed order: the linked material, then an unowned template, then a new one. A link
// that no longer resolves to a material falls through to the search. Off the main thread the
// answer can be null, and callers must cope with that.
BaseMaterial* SlideMaterial(BaseObject* projector, BaseDocument* document) {
    if (!projector || !projector->GetDataInstance() || !document) return nullptr;
    const bool main = maxon::IsMainThread();
    BaseContainer& data = *projector->GetDataInstance();
    if (auto* linked = dynamic_cast<BaseMaterial*>(data.GetLink(kProjectorSlideMaterialLink, document))) {
        BaseList2D* owner = linked->GetDataInstance()->GetLink(kSlideMaterialOwnerLink, document);
        if (owner == projector) return linked;
        if (!main) return nullptr;
        if (!owner) return Own(projector, linked);
        // A material owned by someone else means this projector is a copy that still carries the
        // original's link. It gets its own clone, since sharing would let a change to one slide
        // show on both; Own then replaces the owner link the clone brought along.
        BaseMaterial* copy = linked->GetClone();
        if (!copy) return nullptr;
        copy->SetBit(BIT_HIDE_IN_MANAGER);
        document->InsertMaterial(copy);
        return Own(projector, copy);
    }
    for (BaseMaterial* material : document->GetMaterials()) {
        const String& name = material->GetName();
        if (name != String("Diapositive_Matrice_Standard") && name != String("Diapositive_Matrice_RS"))
            continue;
        // A template with a living owner is already in use by another projector.
        if (material->GetDataInstance()->GetLink(kSlideMaterialOwnerLink, document)) continue;
        // Off the main thread the template is returned without being linked, so it stays unowned
        // until a main-thread call adopts it.
        return main ? Own(projector, material) : material;
    }
    return main ? NewSlideMaterial(projector, document) : nullptr;
}

// Fits the box first, which needs no document, then attaches the slide if it is shown and a
// material is available.
void FitOpenBoxToBeam(BaseObject* gate, BaseObject* projector, BaseDocument* document, double throwRatio,
                      double aspect, double shiftX, double shiftY, bool showSlide) {
    if (!gate) return;
    const common_ketra::GateBoxFit fit =
        common_ketra::FitGateBoxToBeam(throwRatio, aspect, shiftX, shiftY, kGateReach);
    BaseContainer& data = *gate->GetDataInstance();
    data.SetFloat(kOpenBoxWidth, fit.width);
    data.SetFloat(kOpenBoxHeight, fit.height);
    data.SetFloat(kOpenBoxDepth, fit.depth);
    data.SetFloat(kOpenBoxOffsetRight, fit.offset_right);
    data.SetFloat(kOpenBoxOffsetUp, fit.offset_up);
    data.SetInt32(kOpenBoxShowSlide, showSlide ? 1 : 0);
    if (BaseTag* display = gate->MakeTag(kDisplayTagType)) {
        display->GetDataInstance()->SetInt32(1008, 1);
        display->GetDataInstance()->SetInt32(1001, 1);
    }
    if (!document || !showSlide) return;
    BaseMaterial* slide = SlideMaterial(projector, document);
    if (!slide) return;
    TextureTag* tag = nullptr;
    // An earlier slide tag is recognised by its selection name and reused, so fitting the same
    // gate again does not pile up tags. A new tag must therefore get that restriction below, or
    // the next search would miss it.
    for (BaseTag* candidate : gate->GetTags()) {
        if (candidate->GetType() == kTextureTagType &&
            candidate->GetDataInstance()->GetString(kTextureTagRestriction) == String(kSlideSelection)) {
            tag = dynamic_cast<TextureTag*>(candidate);
            break;
        }
    }
    if (!tag) tag = dynamic_cast<TextureTag*>(gate->MakeTag(kTextureTagType));
    if (!tag) return;
    tag->SetMaterial(slide);
    tag->GetDataInstance()->SetString(kTextureTagRestriction, String(kSlideSelection));
    tag->GetDataInstance()->SetInt32(kTextureTagProjection, kTextureProjectionUvw);
}

// Camera mapping suppresses light and gate alike. InsertUnder puts an object first among the
// children, so the gate, inserted second, ends up ahead of the light.
void AddGateAndLight(const GateBuild& build, BaseObject* parent, double shiftX, double shiftY) {
    if (!parent || MappingByCamera(build.projector)) return;
    if (build.lightWanted) {
        if (BaseObject* light = CreateProjectionLight()) {
            light->InsertUnder(parent);
            // The shared empty vector lets the conditional yield a reference in both cases, so the
            // caller's list is not copied.
            static const std::vector<BaseObject*> none;
            SetLightObjectList(light, build.body, build.lens, build.lightList ? *build.lightList : none);
        }
    }
    if (build.gateWanted) {
        BaseObject* gate = BaseObject::Alloc(kOpenBoxObjectId);
        if (!gate) return;
        gate->SetName(String(build.custom ? "Custom_OpenBox" : "Projection"));
        // Catalogue projectors add their lens centre to the shift: a shift of 0.1 with an extra of
        // 0.05 gives 0.15, while a custom casing keeps 0.1.
        const double x = build.custom ? shiftX : shiftX + build.extraX;
        const double y = build.custom ? shiftY : shiftY + build.extraY;
        FitOpenBoxToBeam(gate, build.projector, build.document, build.throwRatio, build.aspect, x, y,
                         build.showSlide);
        gate->InsertUnder(parent);
    }
}

namespace {

// Host and library axes differ by the swap of Y and Z.
common_ketra::Vector3D ToLibraryAxes(const Vector& v) {
    // The swap is its own inverse, (1, 2, 3) to (1, 3, 2) and back, so both helpers have the same
    // body. It also reverses handedness, so vectors must not be mixed between the two systems.
    return {v.x, v.z, v.y};
}
Vector ToHostAxes(const common_ketra::Vector3D& v) {
    return Vector(v.x, v.z, v.y);
}

}  // namespace

// The anchor is both input and output: it goes in as the old position and is overwritten only on
// success.
bool SlideLensAnchorInHostFrames(const Matrix& frameA, const Matrix& frameB, const Vector& previousDirection,
                                 const Vector& previousPivot, const Vector& newDirection,
                                 const Vector& newPivot, Vector& anchor, Vector& axisDirection,
                                 double& slideDistance, double& offAxisDistance) {
    const Matrix frame = frameA * frameB;
    // Only the axes of the combined matrix are used, not its offset. For an identity frame the
    // three library vectors are (0, -1, 0), (-1, 0, 0) and (0, 0, 1).
    const common_ketra::BeamFrame aim{ToLibraryAxes(-frame.v3), ToLibraryAxes(-frame.v1),
                                      ToLibraryAxes(frame.v2)};
    // The new pivot and direction come before the previous ones, and the pivot before the
    // direction. All are plain vectors, so a swapped pair would still compile.
    const common_ketra::LensAnchorSlide slide = common_ketra::SlideLensAnchorOnBuildChange(
        aim, {ToLibraryAxes(newPivot), ToLibraryAxes(newDirection)},
        {ToLibraryAxes(previousPivot), ToLibraryAxes(previousDirection)}, ToLibraryAxes(anchor));
    if (!slide.slid) return false;
    anchor = ToHostAxes(slide.lens_world);
    axisDirection = ToHostAxes(slide.axis_dir);
    slideDistance = slide.along;
    offAxisDistance = slide.across_left_to_body;
    return true;
}

void PlaceGateBoxChildren(BaseObject* root, const Matrix& frame) {
    if (!root) return;
    // Going through rotation angles keeps only the turn, so scale in the frame does not reach the
    // gates.
    const Matrix turn = HostMatrixFromRotationAngles(RotationAnglesFromHostMatrix(frame));
    const auto turnTo = [&turn](BaseObject* gate) {
        // The position is kept and the axes are replaced rather than multiplied, so repeated calls
        // do not add up turns.
        gate->SetMl(Matrix(gate->GetRelPos(), turn.v1, turn.v2, turn.v3));
    };
    for (BaseObject* child = root->GetDown(); child; child = child->GetNext()) {
        if (child->GetType() == kOpenBoxObjectId) {
            turnTo(child);
        } else if (child->GetType() == kNullObjectType &&
                   child->GetDataInstance()->GetDataPointer(kStackUnitIndex)) {
            // A null counts as a stack unit by the presence of its index entry, so unit 0
            // qualifies as well. Within a unit the search stops at the first gate box.
            for (BaseObject* inner = child->GetDown(); inner; inner = inner->GetNext()) {
                if (inner->GetType() == kOpenBoxObjectId) {
                    turnTo(inner);
                    break;
                }
            }
        }
    }
}

void ApplyCameraIntrinsics(BaseObject* camera, const common_ketra::CameraIntrinsics& intrinsics) {
    if (!camera) return;
    BaseContainer& data = *camera->GetDataInstance();
    data.SetFloat(kCameraAperture, intrinsics.sensor_mm);
    data.SetFloat(kCameraFocalLength, intrinsics.focal_mm);
    data.SetFloat(kCameraFilmOffsetX, intrinsics.offset_x_widths);
    // The host's vertical film offset runs opposite to the library's: 0.25 is stored as -0.25.
    data.SetFloat(kCameraFilmOffsetY, -intrinsics.offset_y_heights);
}

void CreateStackMapCamera(BaseObject* parent, const Vector& beamDirection, double throwRatio, double aspect,
                          double shiftX, double shiftY, Int32 mapKind) {
    BaseObject* camera = BaseObject::Alloc(kCameraObjectType);
    if (!camera) return;
    camera->SetName(String("StackMapCamera"));
    camera->SetMl(BeamFrameMatrix(beamDirection));
    ApplyCameraIntrinsics(camera,
                          common_ketra::ProjectorCameraIntrinsics(throwRatio, aspect, shiftX, shiftY));
    camera->GetDataInstance()->SetInt32(kCameraMapKind, mapKind);
    camera->ChangeNBit(NBIT_EDITOR_HIDE, NBITCONTROL::SET);
    if (parent) {
        // Appending at the end leaves the order of the existing children alone. Without a parent
        // nothing would own the camera, so it is freed instead.
        camera->InsertUnderLast(parent);
    } else {
        BaseObject::Free(camera);
    }
}

}  // namespace cinema
