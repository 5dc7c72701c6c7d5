// Camera objects (host type 5103) and the projection a view or a render makes through one: the camera looks
// along +Z of its global matrix, +Y up; screen x grows to the right and y downwards, in pixels, and a
// screen point's z is its depth along the camera's Z axis.
#pragma once

#include "host/render_sample.h"
#include "host/types.h"

namespace cinema {

class BaseObject;

// Camera parameters.
inline constexpr Int32 kCameraFocus = 500;          // focal length, mm (36)
inline constexpr Int32 kCameraProjection = 1001;    // 0 perspective, 1 parallel (0)
inline constexpr Int32 kCameraParallelZoom = 1003;  // parallel: pixels per unit (1)
inline constexpr Int32 kCameraAperture = 1006;      // aperture (sensor) width, mm (36)
inline constexpr Int32 kCameraFilmOffsetX = 1118;   // picture widths; positive moves the picture right
inline constexpr Int32 kCameraFilmOffsetY = 1119;   // picture heights; positive moves the picture down
inline constexpr Int32 kCameraNearClip = 1122;      // near clipping distance, while 1123 is on
inline constexpr Int32 kCameraNearClipEnable = 1123;

// A camera seen through a frame of pixels.
struct CameraProjectionFrame {
    Matrix mg;   // camera to world
    Matrix inv;  // world to camera
    CameraProjection projection = CameraProjection::Perspective;
    Float focal_px = 1.0;      // perspective: the image-plane distance in pixels
    Float zoom = 1.0;          // parallel: pixels per unit
    Float cx = 0.0, cy = 0.0;  // screen position of the camera's axis
    Float near_clip = 0.0;     // depths below are clipped (renders)

    // World to screen (x, y in pixels, z the camera depth). Inline: a render projects every shaded point
    // through each camera map.
    Vector WorldToScreen(const Vector& p) const { return CameraToScreen(inv * p); }
    // Screen (x, y, depth) to world.
    Vector ScreenToWorld(const Vector& s) const;
    // Camera space to screen, and back.
    Vector CameraToScreen(const Vector& c) const {
        if (projection == CameraProjection::Parallel) return {cx + c.x * zoom, cy - c.y * zoom, c.z};
        const Float z = c.z != 0.0 ? c.z : 1e-30;
        return {cx + focal_px * c.x / z, cy - focal_px * c.y / z, c.z};
    }
    Vector ScreenToCamera(const Vector& s) const;
    // The world size of one pixel at the depth (perspective: depth / focal_px; parallel: 1 / zoom).
    Float PixelWorldSize(Float depth) const {
        return projection == CameraProjection::Parallel ? 1.0 / zoom : depth / focal_px;
    }
};

// The projection through `camera` (null: a default camera at the origin) onto the frame from (left, top)
// of width x height pixels. The camera's parameters are read from its container with the defaults above;
// the focal length and the aperture count at least 0.001, the zoom at least 1e-9.
CameraProjectionFrame MakeCameraProjection(const BaseObject* camera, Float left, Float top, Float width,
                                           Float height);

}  // namespace cinema
