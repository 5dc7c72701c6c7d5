// Filter transparency in shadows: polygons whose material has the transparency channel on with a shader in
// its slot let a light through, coloured by the shader at the point the shadow ray crosses them. Texture
// tags other than camera projections decide each polygon's material (the last tag that covers a polygon,
// through its polygon selection when restricted, wins; a generator's tags come before its cache's own).
// Internal to the renderer.
#pragma once

#include <vector>

#include "host/types.h"
#include "render_camera_maps.h"

namespace cinema {

class BaseDocument;
class BaseShader;
class PolygonObject;
class UVWTag;
struct GeRayColResult;

namespace render {

struct Scene;
struct SceneLight;

// The filter of each polygon of one render object: the transparency shader or null (opaque).
struct ObjectFilters {
    std::vector<BaseShader*> polygon_shader;  // empty when every polygon is opaque
    const UVWTag* uvw = nullptr;              // the object's UV coordinates; none samples at (0, 0)
};

struct ShadowFilters {
    std::vector<ObjectFilters> objects;  // per scene object
    std::vector<Int32> face_polygon;  // per collider face: the object's polygon times 2, plus 1 for (a, c, d)
    bool any = false;                 // some polygon filters: shadow rays take every hit
};

// Notes the filters of a render object (in scene object order) and their shaders to prepare.
void GatherObjectFilters(const PolygonObject* object, BaseDocument* document, PreparedShaders& shaders,
                         ShadowFilters& filters);
// Turns the polygons whose shader did not prepare opaque, and tells whether any filter is left.
void KeepPreparedFilters(ShadowFilters& filters, const PreparedShaders& shaders);

// The light that reaches the end of the segment from origin along the unit direction over length: zero
// when a shadow-casting opaque polygon lies on it, else the colour times every filter crossed.
Vector FilteredLight(const Scene& scene, const SceneLight& light, const Vector& origin,
                     const Vector& direction, Float length, const Vector& colour);

}  // namespace render
}  // namespace cinema
