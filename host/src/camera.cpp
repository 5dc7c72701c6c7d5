/*
 * Builds a perspective or parallel projection from a camera's settings and a view rectangle, and
 * maps screen points back into the world through it.
 */
#include "host/camera.h"

#include <cmath>

#include "host/object.h"

namespace cinema {

namespace {

// Also NaN gives the floor.
Float AtLeast(Float v, Float floor) {
    return v >= floor ? v : floor;
}

}  // namespace

// Screen y grows downwards and camera y upwards, hence cy - s.y. In perspective the offset grows
// with depth: with focal_px 800, 100 pixels right of centre at depth 400 is 50 units.
Vector CameraProjectionFrame::ScreenToCamera(const Vector& s) const {
    if (projection == CameraProjection::Parallel) return {(s.x - cx) / zoom, (cy - s.y) / zoom, s.z};
    return {(s.x - cx) * s.z / focal_px, (cy - s.y) * s.z / focal_px, s.z};
}

Vector CameraProjectionFrame::ScreenToWorld(const Vector& s) const {
    return mg * ScreenToCamera(s);
}

CameraProjectionFrame MakeCameraProjection(const BaseObject* camera, Float left, Float top, Float width,
                                           Float height) {
    CameraProjectionFrame f;
    Float focus = 36.0, aperture = 36.0, offset_x = 0.0, offset_y = 0.0;
    if (camera) {
        f.mg = camera->GetMg();
        if (const BaseContainer* bc = camera->GetDataInstance()) {
            focus = bc->GetFloat(kCameraFocus, 36.0);
            aperture = bc->GetFloat(kCameraAperture, 36.0);
            offset_x = bc->GetFloat(kCameraFilmOffsetX, 0.0);
            offset_y = bc->GetFloat(kCameraFilmOffsetY, 0.0);
            if (bc->GetInt32(kCameraProjection, 0) == 1) f.projection = CameraProjection::Parallel;
            // ScreenToCamera divides by zoom, so it must stay above zero.
            f.zoom = AtLeast(bc->GetFloat(kCameraParallelZoom, 1.0), 1e-9);
            if (bc->GetBool(kCameraNearClipEnable)) f.near_clip = AtLeast(bc->GetFloat(kCameraNearClip), 0.0);
        }
    }
    if (!std::isfinite(offset_x)) offset_x = 0.0;
    if (!std::isfinite(offset_y)) offset_y = 0.0;
    f.inv = Invert(f.mg);
    focus = AtLeast(focus, 0.001);
    aperture = AtLeast(aperture, 0.001);
    // The focal length in pixels: 36 over 36 on a view 800 wide gives 800.
    f.focal_px = focus / aperture * width;
    f.cx = left + 0.5 * width - offset_x * width;
    f.cy = top + 0.5 * height - offset_y * height;
    return f;
}

}  // namespace cinema
