// The viewport handles of the "Custom Projector" object: their identifiers, the banking ring and the icon
// points they share with the drawing, and the screen geometry of the hit test (own camera, body, gauge) and
// of the axis pick of a drag. The handle methods themselves are ProjectorGenerator's (handles.cpp,
// handle_hit_test.cpp, handle_drags.cpp).
#pragma once

#include <array>
#include <vector>

#include "host/types.h"

namespace cinema {

class BaseDraw;
class BaseObject;
struct TrGaugeLayout;

enum ProjectorHandleId : Int32 {
    kHandleProjector = 0,
    kHandleReserved = 1,
    kHandleTarget = 2,
    kHandleScreenWidth = 3,
    kHandleLensShift = 4,
    kHandleBanking = 5,
    kHandleAxisCentre = 6,
    kHandleGaugeThrowRatio = 7,
    kHandleGaugeMove = 8,
    kHandleGaugeResize = 9,
};
inline constexpr Int32 kProjectorHandleCount = 10;

// The banking ring: centre, unit axes in its plane and normal (object coordinates), radius (cm).
struct BankingRingGeometry {
    Vector centre;
    Vector u1;
    Vector u2;
    Vector n;
    Float radius = 0.0;
};

// The icons of the handles 2, 5, 3 and 6, in that order: placed, moved off the handle's own screen point,
// and the screen point (x, y, depth).
inline constexpr Int32 kHandleIconSlots = 4;
inline constexpr std::array<Int32, kHandleIconSlots> kHandleIconHandles = {
    kHandleTarget, kHandleBanking, kHandleScreenWidth, kHandleAxisCentre};
struct HandleIconLayout {
    std::array<bool, kHandleIconSlots> present{};
    std::array<bool, kHandleIconSlots> displaced{};
    std::array<Vector, kHandleIconSlots> point{};
};

// The keyboard's qualifier bits (QUALIFIER_SHIFT, QUALIFIER_CTRL); false when the state cannot be read.
bool ReadKeyboardQualifier(Int32& qualifier);
// The left button's pointer position in the view; false when it cannot be read.
bool ReadMousePosition(Float& x, Float& y);

// Focal length and aperture of a camera (parameters 500 and 1006; 36 each without data, at least 0.001).
void ProjectorCameraLens(const BaseObject* camera, Float& focal, Float& aperture);

// The view looks through the projector's own camera ("ProjectorCamera" of its generated cache).
bool IsOwnCameraView(const BaseObject* object, const BaseDraw* view);
// Through the own camera, the handles 2 (the frame's centre) and 3 (110 pixels above it) stand at fixed
// screen points; false for other handles or views.
bool CameraViewHandlePoint(const BaseObject* object, const BaseDraw* view, Int32 id, Vector& point);
// Appends the objects named "Body" of the hierarchy from `first` (siblings and, below the others, children).
void CollectBodyObjects(BaseObject* first, std::vector<BaseObject*>& out);
// The index of the gauge bar under (x, y), the later of equally near bars; -1 for none or no gauge.
Int32 FindGaugeBarAt(const TrGaugeLayout& gauge, Float x, Float y);
// The throw ratio at a position along the gauge's logarithmic axis, and a dragged throw ratio snapped to a
// fixed-throw lens within 6 pixels.
Float GaugeThrowRatioAtPosition(const TrGaugeLayout& gauge, Float position);
Float SnapGaugeThrowRatio(const TrGaugeLayout& gauge, Float throw_ratio);
// The axis a body drag from (x, y) follows: of the object's axes, then the world axes, one whose screen
// arrow from the origin passes within 9 pixels of the mouse at 22 to 150 pixels along it (the nearest,
// a later one winning a tie). False without an object, a view, or when the origin lies behind the camera.
bool PickDragAxis(const BaseObject* object, const BaseDraw* view, Float x, Float y, Vector& axis);

}  // namespace cinema
