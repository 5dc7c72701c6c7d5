/*
 * Turns a document into the flat scene the renderer works on, and computes the light at a point of
 * it. GatherScene walks the object tree, copies polygons into world space, prepares shaders and
 * lights, and finally builds the collider for shadow rays. ShadePoint then adds up the lights,
 * using per-object flags and per-face tables that share the order in which the objects were
 * gathered. It may be called only after GatherScene has succeeded.
 */
#include "render_scene.h"

#include <algorithm>
#include <cmath>

#include "host/bitmap.h"
#include "host/container.h"
#include "host/document.h"
#include "host/in_exclude.h"
#include "host/output.h"
#include "host/parallel.h"
#include "host/polygon_object.h"
#include "host/render.h"

namespace cinema::render {

namespace {

// Scales the sum of all lights in ShadePoint, the headlight included: a white light straight above
// a surface gives 0.8.
constexpr Float kAlbedo = 0.8;
constexpr Float kShadowOffset = 0.01;  // centimetres off the surface where shadow rays start and end

// Takes an angle in radians. Zero, negative and non-finite angles become the fallback, and the cap
// at 3.12 keeps the half angle below a right angle, where the tangent would run away. With a
// positive fallback the result is above zero, so callers can divide by it.
Float HalfTangent(Float full_angle, Float fallback) {
    if (!(full_angle > 0.0) || !std::isfinite(full_angle)) full_angle = fallback;
    return std::tan(std::min(full_angle, 3.12) * 0.5);
}

// A light found by the walk. It is built later, because its include or exclude list is resolved
// against the finished list of scene objects.
struct PendingLight {
    const BaseObject* object;
    Matrix mg;
};

// Collects the visible polygon objects and lights depth first; the order of polygons becomes the
// object numbering of the scene.
struct Walk {
    Int32 engine;
    std::vector<const PolygonObject*> polygons;
    std::vector<PendingLight> lights;

    void Run(const BaseObject* first, bool parent_hidden) {
        for (const BaseObject* op = first; op; op = op->GetNext()) {
            const Int32 mode = op->GetRenderMode();
            // Only an undefined mode inherits from the parent, so an object with its own visible
            // mode shows even below a hidden one.
            const bool hidden = mode == MODE_OFF || (mode == MODE_UNDEF && parent_hidden);
            if (!hidden) {
                if (const BaseObject* cache = op->GetShownCache()) {
                    // The cache stands in for the object itself, which is then not added. Its walk
                    // starts as not hidden because the generator was just found visible.
                    Run(cache, false);
                } else if (const auto* poly = dynamic_cast<const PolygonObject*>(op)) {
                    if (!poly->GetBit(BIT_CONTROLOBJECT)) polygons.push_back(poly);
                } else if (op->GetType() == kLightObjectType ||
                           (op->GetType() == kGoboLightObjectType && engine == kRenderEngineGobo)) {
                    // With another engine a gobo light is passed over entirely, so a document
                    // holding no other light gets the headlight.
                    lights.push_back({op, op->GetMg()});
                }
            }
            // Children are visited even when this object is hidden, since their own mode may show
            // them.
            Run(op->GetDown(), hidden);
        }
    }
};

// The list entry that concerns the object: the object itself or the nearest ancestor listed (through the
// generator of a cache). Answers whether one was found, with its flags (0 counts as every kind).
bool Listed(const InExcludeData& list, const BaseObject* object, Int32& flags) {
    for (const BaseObject* p = object; p; p = p->GetUp() ? p->GetUp() : p->GetCacheParent()) {
        // The search stops at the nearest entry, so an object listed for shadows alone is not
        // widened by a parent listed for both.
        if (list.Contains(p, &flags)) {
            if (flags == 0) flags = INEXCLUDE_FLAG_ILLUMINATION | INEXCLUDE_FLAG_SHADOW;
            return true;
        }
    }
    return false;
}

// Fills one illumination flag and one shadow flag per scene object. Without list data all objects
// are lit and cast; an include list that is present but empty leaves none. In exclude mode an
// entry flagged for illumination only gives lights 0 and shadow 1.
void ApplyList(const BaseContainer& bc, Int32 list_id, Int32 mode_id, const Scene& scene, SceneLight& light) {
    const std::size_t n = scene.objects.size();
    light.lights.assign(n, 1);
    light.shadow.assign(n, 1);
    const GeData* value = bc.GetDataPointer(list_id);
    const InExcludeData* list = value ? GetInExcludeData(*value) : nullptr;
    if (!list) return;
    const bool include = bc.GetInt32(mode_id, 0) == 0;
    for (std::size_t i = 0; i < n; ++i) {
        Int32 flags = 0;
        const bool listed = Listed(*list, scene.objects[i].object, flags);
        const bool lit_listed = listed && (flags & INEXCLUDE_FLAG_ILLUMINATION);
        const bool shadow_listed = listed && (flags & INEXCLUDE_FLAG_SHADOW);
        light.lights[i] = include ? lit_listed : !lit_listed;
        light.shadow[i] = include ? shadow_listed : !shadow_listed;
        // One object that casts no shadow is enough to make ShadePoint test each face's object for
        // this light.
        if (!light.shadow[i]) light.every_object_casts = false;
    }
}

// The picture may be stored as a file name, as text, or as a container holding either of them
// under the path id. Anything else yields an empty name.
Filename PictureName(const BaseContainer& bc) {
    const GeData* v = bc.GetDataPointer(GOBOLIGHT_PICTURE);
    if (!v) return Filename();
    if (v->GetType() == DataType::Filename) return v->GetFilename();
    if (v->GetType() == DataType::String) return Filename(v->GetString());
    if (const BaseContainer* sub = v->GetContainer()) {
        const GeData* inner = sub->GetDataPointer(GOBOLIGHT_PICTURE_PATH);
        if (inner && inner->GetType() == DataType::Filename) return inner->GetFilename();
        if (inner && inner->GetType() == DataType::String) return Filename(inner->GetString());
    }
    return Filename();
}

// Builds a light from its settings, with defaults where data is absent. The scene must already
// hold all its objects, as ApplyList sizes the flags by them. usable turns false only for a gobo
// light whose picture cannot be loaded.
SceneLight MakeLight(const PendingLight& pending, const Scene& scene, bool linear, bool& usable) {
    SceneLight light;
    light.mg = pending.mg;
    light.inv = Invert(pending.mg);
    const BaseContainer empty;
    const BaseContainer& bc = pending.object->GetDataInstance() ? *pending.object->GetDataInstance() : empty;
    usable = true;
    if (pending.object->GetType() == kGoboLightObjectType) {
        light.kind = LightKind::Gobo;
        light.colour = Vector(bc.GetFloat(GOBOLIGHT_INTENSITY, 1.0));
        // An unset cone angle becomes 90 degrees, whose half has tangent 1. Both axes share the
        // value, so the picture is thrown through a square opening.
        light.tan_x = light.tan_y = HalfTangent(bc.GetFloat(GOBOLIGHT_CONEANGLE, 0.0), 1.5707963267948966);
        light.shadows = true;
        usable = LoadFloatPicture(PictureName(bc), linear, light.picture);
        ApplyList(bc, GOBOLIGHT_LIST, GOBOLIGHT_LISTMODE, scene, light);
        return light;
    }
    light.colour = bc.GetVector(LIGHT_COLOR, Vector(1.0)) * bc.GetFloat(LIGHT_BRIGHTNESS, 1.0);
    // Shadow types are not told apart: every value but 0 turns on the same ray-tested shadows.
    light.shadows = bc.GetInt32(LIGHT_SHADOWTYPE, 0) != 0;
    switch (bc.GetInt32(LIGHT_TYPE, LIGHT_TYPE_OMNI)) {
        case LIGHT_TYPE_SPOT:
            light.kind = LightKind::Spot;
            break;
        case LIGHT_TYPE_SQUARESPOT:
            light.kind = LightKind::SquareSpot;
            break;
        case LIGHT_TYPE_DISTANT:
            light.kind = LightKind::Distant;
            break;
        default:
            light.kind = LightKind::Omni;
            break;
    }
    const Float outer = HalfTangent(bc.GetFloat(LIGHT_OUTERANGLE, 0.0), 0.5235987755982988);
    // Unlike the outer angle, the inner one may be 0, which makes the light fade from the axis
    // outwards.
    const Float inner = std::tan(std::clamp(bc.GetFloat(LIGHT_INNERANGLE, 0.0), 0.0, 3.12) * 0.5);
    Float aspect = bc.GetFloat(LIGHT_ASPECTRATIO, 1.0);
    if (!(aspect > 0.0) || !std::isfinite(aspect)) aspect = 1.0;
    light.tan_x = outer;
    light.tan_y = outer * aspect;
    // Stored as a share of the outer cone; an inner angle wider than the outer is held at 1, which
    // gives a hard edge.
    light.inner = std::clamp(inner / outer, 0.0, 1.0);
    ApplyList(bc, LIGHT_EXCLUSION_LIST, LIGHT_EXCLUSION_MODE, scene, light);
    return light;
}

// The fraction of a spot's light at cone coordinates (x, y) = tangents over the cone's.
Float EdgeFalloff(Float r, Float inner) {
    if (r > 1.0) return 0.0;
    // A full inner cone must return here, before the division below would divide by zero.
    if (inner >= 1.0 || r <= inner) return 1.0;
    // Falls in a straight line from the inner cone to the edge: with inner 0.5, r = 0.75 gives
    // 0.25 / 0.5 = 0.5.
    return (1.0 - r) / (1.0 - inner);
}

// Why a render object or light stands nowhere: the nearest of it and its parents (through the generator of
// a cache) whose own matrix holds a coordinate that is not finite, else a place too far to be multiplied out.
std::string NowhereFault(const BaseObject* object, const char* noun) {
    const std::string name = RenderObjectName(object, noun) + ": ";
    for (const BaseObject* p = object; p; p = p->GetUp() ? p->GetUp() : p->GetCacheParent()) {
        if (IsFinite(p->GetMl())) continue;
        if (p == object) return name + "its matrix holds a coordinate that is not finite";
        return name + "the matrix of " + RenderObjectName(p) +
               " above it holds a coordinate that is not finite";
    }
    return name + "its place in the world is not finite (a matrix too large to be multiplied out)";
}

}  // namespace

bool IsFinite(const Vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFinite(const Matrix& m) {
    return IsFinite(m.off) && IsFinite(m.v1) && IsFinite(m.v2) && IsFinite(m.v3);
}

std::string RenderObjectName(const BaseObject* object, const char* noun) {
    const auto quoted = [](const BaseObject* op) { return maxon::QuotedPrintable(op->GetName().Utf8()); };
    // The generator whose cache holds the object: found above the root of that cache.
    const BaseObject* generator = nullptr;
    // Climbs to the root of the cache, which alone answers with a cache parent; with nested
    // generators the innermost one is named.
    for (const BaseObject* p = object; p && !generator; p = p->GetUp()) generator = p->GetCacheParent();
    std::string name = noun;
    if (object->GetName().IsPopulated()) {
        name += ' ';
        name += quoted(object);
    }
    if (generator) {
        name += " of ";
        name += quoted(generator);
    }
    return name;
}

// Expects an empty scene, since object numbers and point offsets count from its start. On false,
// failure holds the reason and the scene is only partly filled.
bool GatherScene(BaseDocument* document, Int32 engine, bool linear, Scene& scene, std::string& failure) {
    scene.linear = linear;
    Walk walk{engine, {}, {}};
    walk.Run(document->GetFirstObject(), false);

    std::vector<Vector> points;
    std::vector<CPolygon> triangles;
    for (const PolygonObject* poly : walk.polygons) {
        SceneObject& so = scene.objects.emplace_back();
        so.object = poly;
        so.ray.link = poly;
        so.maps = GatherCameraMaps(poly, document, scene.shaders);
        // Called once for each object, in scene order, so that the filters can be looked up by the
        // same object number.
        GatherObjectFilters(poly, document, scene.shaders, scene.filters);
        const Matrix mg = poly->GetMg();
        const Int32 np = poly->GetPointCount();
        so.ray.points.reserve(static_cast<std::size_t>(np));
        for (Int32 i = 0; i < np; ++i) {
            const Vector& local = poly->GetPointR()[i];
            const Vector world = mg * local;
            if (!IsFinite(world)) {
                // If the local point is finite, the fault lies in a matrix; otherwise the point
                // itself is named.
                failure = IsFinite(local) ? NowhereFault(poly, "object")
                                          : RenderObjectName(poly) + ": its point " + std::to_string(i) +
                                                " is not finite";
                return false;
            }
            if (!RayColliderReaches(world)) {
                failure = RenderObjectName(poly) + ": its point " + std::to_string(i) +
                          " lies beyond the shadow rays' reach (1e15 units from the origin)";
                return false;
            }
            so.ray.points.push_back(world);
        }
        const auto index = static_cast<Int32>(scene.objects.size() - 1);
        // Object point indices are shifted into the shared list: with base 100, the quad (0, 1, 2,
        // 3) becomes (100, 101, 102) and (100, 102, 103).
        const auto base = static_cast<Int32>(points.size());
        points.insert(points.end(), so.ray.points.begin(), so.ray.points.end());
        for (Int32 f = 0; f < poly->GetPolygonCount(); ++f) {
            const CPolygon& c = poly->GetPolygonR()[f];
            // Stored before the index check so that positions match the object's polygon numbers;
            // a polygon with bad indices merely gets no collider faces.
            so.ray.polygons.push_back({c.a, c.b, c.c, c.d});
            const auto inside = [np](Int32 k) { return k >= 0 && k < np; };
            if (!inside(c.a) || !inside(c.b) || !inside(c.c) || !inside(c.d)) continue;
            triangles.emplace_back(base + c.a, base + c.b, base + c.c);
            scene.face_object.push_back(index);
            // face_object and face_polygon must grow with each triangle pushed, because a collider
            // face number indexes both. Polygon 7 is noted as 14 and its second half as 15.
            scene.filters.face_polygon.push_back(f * 2);
            if (c.c != c.d) {
                triangles.emplace_back(base + c.a, base + c.c, base + c.d);
                scene.face_object.push_back(index);
                scene.filters.face_polygon.push_back(f * 2 + 1);
            }
        }
    }
    for (const PendingLight& pending : walk.lights) {
        // Checked before any light is built, as MakeLight inverts this matrix.
        if (!IsFinite(pending.mg)) {
            failure = NowhereFault(pending.object, "light");
            return false;
        }
    }

    // The mapped shaders and the lights side by side: preparing a shader may build its card, and a gobo
    // light's picture may be made when it is first read.
    const std::size_t shaders = scene.shaders.WantedCount();
    const std::size_t count = walk.lights.size();
    std::vector<SceneLight> made(count);
    // Bytes rather than a vector of bool, whose packed bits could not be written from several
    // threads at once.
    std::vector<unsigned char> usable(count, 0);
    // One index range covers both kinds of work, shaders first: with 3 shaders, index 4 is light
    // 1. Each light writes only its own slots, so the results need no lock and keep the walk's
    // order.
    const auto make = [&](Int64 i) {
        const auto k = static_cast<std::size_t>(i);
        if (k < shaders) {
            scene.shaders.PrepareWanted(k, document, linear);
            return;
        }
        bool ok = true;
        made[k - shaders] = MakeLight(walk.lights[k - shaders], scene, linear, ok);
        usable[k - shaders] = ok;
    };
    if (!maxon::ParallelFor(0, static_cast<Int64>(shaders + count), make)) {
        // If the parallel run reports failure, the whole range is worked through here in turn.
        for (std::size_t k = 0; k < shaders + count; ++k) make(static_cast<Int64>(k));
    }
    // Has to wait until the loop above is done, since only then is it known which shaders
    // prepared.
    for (SceneObject& so : scene.objects) KeepPreparedMaps(so.maps, scene.shaders);
    KeepPreparedFilters(scene.filters, scene.shaders);
    for (std::size_t k = 0; k < count; ++k) {
        // Every light of the walk is entered here, even one whose picture failed and which
        // therefore gives no light.
        scene.ray_lights.push_back(RayLight{walk.lights[k].mg});
        if (usable[k]) scene.lights.push_back(std::move(made[k]));
    }
    // Depends on the lights found, not on those usable: a lone gobo light without its picture does
    // not bring in the headlight.
    if (walk.lights.empty()) {
        SceneLight head;
        head.kind = LightKind::Headlight;
        scene.lights.push_back(std::move(head));
    }
    if (!scene.collider.InitMesh(points, triangles)) {
        failure = "out of memory for the shadows of " + std::to_string(triangles.size()) + " triangles";
        return false;
    }
    return true;
}

// Adds each light's colour times the cosine between normal and light direction; brightness does
// not fall with distance. n must have unit length and point to the side being viewed, as RenderRow
// arranges.
Vector ShadePoint(const Scene& scene, const Vector& p, const Vector& n, Int32 object, const Vector& eye) {
    Vector sum;
    for (const SceneLight& light : scene.lights) {
        // Handled before the flags are read, because the headlight never went through ApplyList
        // and has none. It shines from the eye and casts no shadow.
        if (light.kind == LightKind::Headlight) {
            const Float c = Dot(n, (eye - p).GetNormalized());
            if (c > 0.0) sum += Vector(c);
            continue;
        }
        if (!light.lights[static_cast<std::size_t>(object)]) continue;
        Vector to_light;
        Float distance = 1e7;
        Vector colour = light.colour;
        if (light.kind == LightKind::Distant) {
            to_light = -light.mg.v3.GetNormalized();
        } else {
            to_light = light.mg.off - p;
            distance = to_light.GetLength();
            // A point exactly at the light has no direction to it, and the division below would
            // fail.
            if (!(distance > 0.0)) continue;
            to_light = to_light * (1.0 / distance);
        }
        const Float cosine = Dot(n, to_light);
        // Surfaces turned away are dropped early, which spares them the cone test and the shadow
        // ray.
        if (cosine <= 0.0) continue;
        if (light.kind != LightKind::Omni && light.kind != LightKind::Distant) {
            // In the light's own space it shines along z. Points behind it or level with it are
            // dropped, and x / z and y / z are tangents comparable with those of the cone.
            const Vector q = light.inv * p;
            if (q.z <= 1e-9) continue;
            const Float x = q.x / q.z, y = q.y / q.z;
            if (light.kind == LightKind::Spot) {
                const Float f = EdgeFalloff(std::sqrt(x * x + y * y) / light.tan_x, light.inner);
                if (f <= 0.0) continue;
                colour = colour * f;
            } else if (light.kind == LightKind::SquareSpot) {
                const Float f =
                    EdgeFalloff(std::max(std::abs(x) / light.tan_x, std::abs(y) / light.tan_y), light.inner);
                if (f <= 0.0) continue;
                colour = colour * f;
            } else {
                const Float u = x / light.tan_x, v = y / light.tan_y;
                if (std::abs(u) > 1.0 || std::abs(v) > 1.0) continue;
                // Maps -1 to 1 onto 0 to 1 and flips the vertical: u = 0, v = 1 reads the picture
                // at (0.5, 0).
                const FloatPicture::Texel t = light.picture.At((u + 1.0) * 0.5, (1.0 - v) * 0.5);
                colour = Vector(colour.x * t.r, colour.y * t.g, colour.z * t.b);
            }
        }
        if (light.shadows) {
            const Vector origin = p + n * kShadowOffset;
            // Shortened at both ends, so that neither the surface nor something right at the light
            // blocks the ray: a distance of 100 leaves 99.98.
            const Float length = light.kind == LightKind::Distant ? 1e7 : distance - 2.0 * kShadowOffset;
            bool blocked;
            if (scene.filters.any) {
                colour = FilteredLight(scene, light, origin, to_light, length, colour);
                // A colour filtered down to nothing counts as blocked, just like an opaque hit.
                blocked = colour.x <= 0.0 && colour.y <= 0.0 && colour.z <= 0.0;
            } else if (light.every_object_casts) {
                blocked = scene.collider.IntersectAny(origin, to_light, length);
            } else {
                // Needed only when some object casts no shadow from this light: it leads from the
                // face to its object and on to that object's shadow flag.
                const GeRayCollider::FaceFilter casts = [&](Int32 face) {
                    return light.shadow[static_cast<std::size_t>(
                               scene.face_object[static_cast<std::size_t>(face)])] != 0;
                };
                blocked = scene.collider.IntersectAny(origin, to_light, length, &casts);
            }
            if (blocked) continue;
        }
        sum += colour * cosine;
    }
    return sum * kAlbedo;
}

}  // namespace cinema::render
