// What a shader is given for one sample: the channel data (texture coordinates, their footprint and the
// render context) and, inside a render, the volume data of the ray that hit the surface: the ray, the hit
// object and polygon, the render's lights and its camera. Positions are world coordinates in centimetres.
#pragma once

#include <vector>

#include "host/types.h"

namespace cinema {

struct Ray {
    Vector p;  // origin
    Vector v;  // direction (unit length)
};

// A quadrangle by its corner indices; a triangle repeats its third corner as d.
struct RayPolygon {
    Int32 a = 0, b = 0, c = 0, d = 0;
};

class BaseObject;

// A render object: its points in world coordinates and its polygons, and the scene object it comes from.
struct RayObject {
    std::vector<Vector> points;
    std::vector<RayPolygon> polygons;
    const BaseObject* link = nullptr;
};

// The part of the picture a render computes, in pixels (right and bottom included), and its size.
struct RayParameter {
    Int32 left = 0, top = 0, right = 0, bottom = 0;
    Int32 xres = 0, yres = 0;
};

// One surface seen in a pixel: the hit position and normal (world), the object and polygon, and the share
// of the pixel it covers in 1/256 (256: the whole pixel). A pixel's fragments form a chain, nearest first.
struct VPFragment {
    VPFragment* next = nullptr;
    Vector p;
    Vector n;
    const RayObject* op = nullptr;
    Int32 polygon = -1;
    float weight = 0.0f;
};

// What GetFragments is to fill (positions are always given).
enum class VPGETFRAGMENTS : Int32 { NONE = 0, Z_P = 1, N = 2 };

class RenderFragments;

// A light of the render; its position is m.off.
struct RayLight {
    Matrix m;
};

enum class CameraProjection : Int32 { Perspective = 0, Parallel = 1 };

// The render camera: its frame in the world (the camera looks along +Z of m) and its zoom, the image plane
// distance in pixels (a perspective pixel at depth z covers z / zoom).
struct RayCamera {
    Matrix m;
    Float zoom = 1.0;
    CameraProjection projection = CameraProjection::Perspective;
};

// The render context of a sample. Everything it points at stays valid for the length of the sample.
struct VolumeData {
    const Ray* ray = nullptr;
    Vector p;                       // the shaded point
    Vector n;                       // its normal
    const RayObject* op = nullptr;  // the object that was hit
    Int32 lhit = -1;                // the polygon of op that was hit
    std::vector<RayLight> lights;   // the render's lights, in scene order
    const RayCamera* camera = nullptr;
    const RayParameter* ray_parameter = nullptr;  // inside a render
    const RenderFragments* fragments = nullptr;   // kept when a video post asked for them

    const RayParameter* GetRayParameter() const { return ray_parameter; }
    // The fragment chains of `count` pixels of row y from column x (null entries: nothing seen there), or
    // null when the render keeps no fragments or the span leaves the picture; free with FreeFragments.
    VPFragment** GetFragments(Int32 x, Int32 y, Int32 count, VPGETFRAGMENTS flags) const;
    void FreeFragments(VPFragment** fragments) const;

    Int32 GetLightCount() const { return static_cast<Int32>(lights.size()); }
    const RayLight* GetLight(Int32 i) const {
        return i >= 0 && i < GetLightCount() ? &lights[static_cast<std::size_t>(i)] : nullptr;
    }
    const RayCamera* GetRayCamera() const { return camera; }
    // The hit polygon, or null when there is no hit object or the index is out of its range.
    const RayPolygon* GetHitPolygon() const {
        if (!op || lhit < 0 || static_cast<std::size_t>(lhit) >= op->polygons.size()) return nullptr;
        return &op->polygons[static_cast<std::size_t>(lhit)];
    }
};

// One sample of a shader channel.
struct ChannelData {
    Vector p;                  // texture coordinates (u, v, w); v = 0 is the top of a texture
    Vector n;                  // surface normal
    Vector d;                  // texture delta: the sample's footprint in texture coordinates
    Float t = 0.0;             // document time in seconds
    VolumeData* vd = nullptr;  // null outside a render (material previews, the viewport)
};

}  // namespace cinema
