// The projection gate of a projector: the gate box ("OpenBox") sized to the beam with the slide on its face,
// the projection light beside it, the slide material found, adopted or made, and the cameras the build pass
// adds (camera intrinsics, per-unit map cameras).
#pragma once

#include <vector>

#include "host/material.h"
#include "host/object.h"
#include "host/string.h"
#include "math/projector_camera.h"

namespace cinema {

class BaseDocument;

inline constexpr Int32 kDisplayTagType = 5613;
inline constexpr Int32 kCameraMapKind = 9030;
inline constexpr Int32 kSlideMaterialOwnerLink = 1067157;
inline constexpr Int32 kProjectorCameraMappingOff = 9021;
inline constexpr Int32 kProjectorShowSlide = 4011;
inline constexpr const char* kSlideSelection = "diapo";

// What a hierarchy build hands its gate step.
struct GateBuild {
    bool lightWanted = false;
    bool gateWanted = false;
    BaseObject* projector = nullptr;
    BaseDocument* document = nullptr;
    BaseObject* body = nullptr;
    BaseObject* lens = nullptr;
    const std::vector<BaseObject*>* lightList = nullptr;
    bool custom = false;  // gate box "Custom_OpenBox", no extra offset; else "Projection"
    double extraX = 0.0;  // catalogue projectors: the lens centre added to the shift
    double extraY = 0.0;
    double throwRatio = 1.0;
    double aspect = 1.0;
    bool showSlide = true;
};

// Puts the projection light and the gate box in front under `parent`, unless mapping by camera is in force.
void AddGateAndLight(const GateBuild& build, BaseObject* parent, double shiftX, double shiftY);
void FitOpenBoxToBeam(BaseObject* gate, BaseObject* projector, BaseDocument* document, double throwRatio,
                      double aspect, double shiftX, double shiftY, bool showSlide);

// The projector's own slide material: its linked one (cloned for a copied projector), an unowned template,
// else a new one. Off the main thread only what needs no change of the document is answered.
BaseMaterial* SlideMaterial(BaseObject* projector, BaseDocument* document);
// "Diapositive_" and the object's name (DerivedMaterialName).
String SlideMaterialName(const BaseObject* object);

// Turns the gate boxes of the root and of its stack-unit nulls by the frame's rotation.
void PlaceGateBoxChildren(BaseObject* root, const Matrix& frame);

// Slides the lens anchor along the beam axis when the build's base pivot or direction changes: the host side
// of the library's slide, in the rotation of frame A x frame B. False (nothing written) when the axis is not
// usable; else the new anchor, the axis, the distance along it and the distance off it.
bool SlideLensAnchorInHostFrames(const Matrix& frameA, const Matrix& frameB, const Vector& previousDirection,
                                 const Vector& previousPivot, const Vector& newDirection,
                                 const Vector& newPivot, Vector& anchor, Vector& axisDirection,
                                 double& slideDistance, double& offAxisDistance);

void ApplyCameraIntrinsics(BaseObject* camera, const common_ketra::CameraIntrinsics& intrinsics);
void CreateStackMapCamera(BaseObject* parent, const Vector& beamDirection, double throwRatio, double aspect,
                          double shiftX, double shiftY, Int32 mapKind);

}  // namespace cinema
