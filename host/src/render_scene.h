// What the renderer takes from a document: the render objects in world coordinates with their triangles,
// their camera-mapping tags, the lights with their include or exclude decisions per object, and one ray
// collider over every triangle for the shadows. Internal to the renderer.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "host/ray_collider.h"
#include "host/render_sample.h"
#include "host/types.h"
#include "picture_floats.h"
#include "render_camera_maps.h"
#include "render_filters.h"

namespace cinema {

class BaseDocument;

namespace render {

enum class LightKind { Omni, Spot, SquareSpot, Distant, Gobo, Headlight };

struct SceneLight {
    LightKind kind = LightKind::Omni;
    Matrix mg, inv;
    Vector colour{1.0, 1.0, 1.0};    // times the brightness
    Float tan_x = 1.0, tan_y = 1.0;  // spots: half-angle tangents (round spots use tan_x)
    Float inner = 1.0;               // spots: the unfaded core as a fraction of the cone (1: hard edge)
    bool shadows = false;
    std::vector<unsigned char> lights;  // per object: receives this light
    std::vector<unsigned char> shadow;  // per object: casts this light's shadow
    bool every_object_casts = true;
    FloatPicture picture;  // gobo
};

struct SceneObject {
    RayObject ray;  // world points and the polygons
    const BaseObject* object = nullptr;
    std::vector<CameraMap> maps;  // its camera-mapping tags
};

struct Scene {
    PreparedShaders shaders;          // freed after everything that samples them
    std::deque<SceneObject> objects;  // stable addresses: fragments point at their RayObject
    std::vector<SceneLight> lights;
    std::vector<RayLight> ray_lights;
    GeRayCollider collider;          // every triangle in world coordinates
    std::vector<Int32> face_object;  // collider polygon -> object index
    ShadowFilters filters;
    bool linear = true;
};

// Gathers the render objects and lights of the document (the gobo light only with the gobo engine). False
// with the reason in `failure` when a render object or light has a coordinate that is not finite (naming the
// object and what is not finite) or when the shadow collider cannot be built.
bool GatherScene(BaseDocument* document, Int32 engine, bool linear, Scene& scene, std::string& failure);

// `noun` and the quoted name ("object \"NAME\""), for a part of a generator's cache followed by the
// generator's (" of \"GENERATOR\"").
std::string RenderObjectName(const BaseObject* object, const char* noun = "object");

bool IsFinite(const Vector& v);
bool IsFinite(const Matrix& m);

// The linear colour of a surface point with its normal (unit, facing the viewer) of an object, seen from eye.
Vector ShadePoint(const Scene& scene, const Vector& p, const Vector& n, Int32 object, const Vector& eye);

}  // namespace render
}  // namespace cinema
