/*
 * Colours the light that reaches a point through transparent polygons. Gathering resolves an
 * object's texture tags to one shader per polygon and notes those shaders for preparation; once
 * they are prepared, the ones that failed are cleared, and only then may light be traced. Tracing
 * walks the hits along a ray and multiplies the colour by each polygon's sample, a polygon without
 * a shader stopping the light altogether. The filters of an object are found by its scene index,
 * so gathering has to run once per object in scene order.
 */
#include "render_filters.h"

#include <algorithm>
#include <cmath>

#include "host/container.h"
#include "host/material.h"
#include "host/polygon_object.h"
#include "host/ray_collider.h"
#include "host/shader.h"
#include "host/tags.h"
#include "render_scene.h"

namespace cinema::render {

namespace {

constexpr Float kSameCrossing = 1e-6;  // hits of one polygon closer than this are one crossing (a diagonal)

// The material's transparency shader when the channel is on, else null (the polygons stay opaque).
BaseShader* TransparencyShader(const BaseMaterial* material) {
    if (!material || !material->GetChannelState(kChannelTransparency)) return nullptr;
    return material->GetSlotShader(kMaterialTransparencyShader);
}

// The first polygon selection of that name decides; further ones with the same name are not looked
// at.
const SelectionTag* FindSelection(const PolygonObject& object, const String& name) {
    for (const BaseTag* tag : object.GetTags()) {
        if (tag->GetType() == kPolygonSelectionTagType && tag->GetName() == name)
            return dynamic_cast<const SelectionTag*>(tag);
    }
    return nullptr;
}

// Lays the texture tags of `carrier` over the polygons of `object`, later tags over earlier ones.
void ApplyTags(const BaseObject& carrier, const PolygonObject& object, BaseDocument* document,
               std::vector<BaseShader*>& shader, bool& textured) {
    for (const BaseTag* tag : carrier.GetTags()) {
        const BaseContainer* bc = tag->GetDataInstance();
        if (tag->GetType() != kTextureTagType || !bc ||
            bc->GetInt32(kTextureTagProjection) == kTextureProjectionCamera) {
            continue;
        }
        const auto* material = dynamic_cast<const BaseMaterial*>(bc->GetLink(kTextureTagMaterial, document));
        if (!material) continue;
        // A null filter is still written below: an opaque material laid on top has to hide a
        // transparent one beneath it.
        BaseShader* filter = TransparencyShader(material);
        const String restriction = bc->GetString(kTextureTagRestriction);
        if (restriction.IsPopulated()) {
            const SelectionTag* selection = FindSelection(object, restriction);
            if (!selection) continue;  // a selection that is not there covers nothing
            const auto count = static_cast<Int32>(shader.size());
            // Ranges include their last index, and the bound on `count` cuts off a selection that
            // reaches past the object's polygons.
            for (const auto& [first, last] : selection->GetBaseSelect()->GetRanges()) {
                for (Int32 i = first; i <= last && i < count; ++i)
                    shader[static_cast<std::size_t>(i)] = filter;
            }
        } else {
            std::fill(shader.begin(), shader.end(), filter);
        }
        textured |= filter != nullptr;
    }
}

// The share of light a filter lets through: 0 to 1 (what is not a number stops it).
Float Passed(Float v) {
    // Comparing with NaN is false, so NaN gives 0; a value above 1 is cut to 1, so a filter can't
    // brighten the light.
    return v > 0.0 ? std::min(v, 1.0) : 0.0;
}

// Solves p = a + v (b - a) + w (c - a) through dot products and returns the weights of a, b and c.
// For a = (0,0,0), b = (2,0,0), c = (0,2,0) and p = (0.5,1,0) the denominator is 16, v = 4/16 =
// 0.25, w = 8/16 = 0.5, leaving 0.25 for a.
Vector Barycentric(const Vector& p, const Vector& a, const Vector& b, const Vector& c) {
    const Vector e0 = b - a, e1 = c - a, e2 = p - a;
    const Float d00 = Dot(e0, e0), d01 = Dot(e0, e1), d11 = Dot(e1, e1);
    const Float d20 = Dot(e2, e0), d21 = Dot(e2, e1);
    const Float denominator = d00 * d11 - d01 * d01;
    // A triangle without area has no unique weights, so corner a takes all; the negated test
    // catches NaN as well.
    if (!(std::abs(denominator) > 0.0)) return Vector(1.0, 0.0, 0.0);
    const Float v = (d11 * d20 - d01 * d21) / denominator;
    const Float w = (d00 * d21 - d01 * d20) / denominator;
    return Vector(1.0 - v - w, v, w);
}

// The texture coordinates of a hit on the polygon's triangle (a, b, c) or (a, c, d).
Vector HitUv(const SceneObject& object, const ObjectFilters& filters, Int32 polygon, bool second,
             const Vector& p) {
    if (!filters.uvw || polygon >= filters.uvw->GetDataCount()) return Vector();
    const RayPolygon& q = object.ray.polygons[static_cast<std::size_t>(polygon)];
    const UVWStruct uv = filters.uvw->Get(polygon);
    const auto& pts = object.ray.points;
    // Points and texture coordinates must pick the same corners, so `second` switches both from b,
    // c to c, d.
    const Int32 i1 = second ? q.c : q.b, i2 = second ? q.d : q.c;
    const Vector w = Barycentric(p, pts[static_cast<std::size_t>(q.a)], pts[static_cast<std::size_t>(i1)],
                                 pts[static_cast<std::size_t>(i2)]);
    const Vector& t1 = second ? uv.c : uv.b;
    const Vector& t2 = second ? uv.d : uv.c;
    return uv.a * w.x + t1 * w.y + t2 * w.z;
}

}  // namespace

void GatherObjectFilters(const PolygonObject* object, BaseDocument* document, PreparedShaders& shaders,
                         ShadowFilters& filters) {
    // The entry is added before any early return, so the indices stay aligned with the scene's
    // objects; one left empty means the whole object is opaque.
    ObjectFilters& out = filters.objects.emplace_back();
    // The generators up the caches that hold the object, outermost first, then the object itself.
    std::vector<const BaseObject*> carriers;
    for (const BaseObject* op = object; op;) {
        carriers.push_back(op);
        // Climb the ordinary parents to the top of the cache, whose cache parent is the generator;
        // without one the walk ends.
        const BaseObject* root = op;
        while (root->GetUp() && !root->GetCacheParent()) root = root->GetUp();
        op = root->GetCacheParent();
    }
    std::vector<BaseShader*> shader(static_cast<std::size_t>(std::max(object->GetPolygonCount(), Int32(0))));
    bool textured = false;
    // The carriers were collected from the inside out, so going backwards lets the object's own
    // tags overwrite those of its generators.
    for (auto it = carriers.rbegin(); it != carriers.rend(); ++it)
        ApplyTags(**it, *object, document, shader, textured);
    // `textured` alone is not enough: a later opaque tag may have overwritten every filter, or a
    // selection may have covered no polygon.
    if (!textured || std::none_of(shader.begin(), shader.end(), [](BaseShader* s) { return s != nullptr; }))
        return;
    for (BaseShader* s : shader) {
        if (s) shaders.Want(s);
    }
    out.polygon_shader = std::move(shader);
    out.uvw = dynamic_cast<const UVWTag*>(object->GetTag(kUvwTagType));
}

void KeepPreparedFilters(ShadowFilters& filters, const PreparedShaders& shaders) {
    filters.any = false;
    for (ObjectFilters& object : filters.objects) {
        for (BaseShader*& s : object.polygon_shader) {
            // A polygon whose shader failed to prepare becomes opaque and blocks light.
            if (s && !shaders.Ready(s)) s = nullptr;
            filters.any |= s != nullptr;
        }
    }
}

Vector FilteredLight(const Scene& scene, const SceneLight& light, const Vector& origin,
                     const Vector& direction, Float length, const Vector& colour) {
    std::vector<GeRayColResult> hits;
    if (!scene.collider.IntersectAll(origin, direction, length, hits)) return colour;
    Vector out = colour;
    Int32 last_object = -1, last_polygon = -1;
    Float last_distance = 0.0;
    for (const GeRayColResult& hit : hits) {
        const auto face = static_cast<std::size_t>(hit.face_id);
        const Int32 index = scene.face_object[face];
        // An object that casts no shadow for this light neither blocks nor tints it, so it is
        // passed over before its polygon is looked at.
        if (!light.shadow[static_cast<std::size_t>(index)]) continue;
        const ObjectFilters& filters = scene.filters.objects[static_cast<std::size_t>(index)];
        // The code holds twice the polygon index, plus one for the second triangle: 7 is polygon
        // 3, triangle (a, c, d).
        const Int32 code = scene.filters.face_polygon[face];
        const Int32 polygon = code / 2;
        BaseShader* shader = filters.polygon_shader.empty()
                                 ? nullptr
                                 : filters.polygon_shader[static_cast<std::size_t>(polygon)];
        if (!shader) return Vector();
        // A ray through a quad's diagonal can hit both triangles; counting both would apply a
        // filter of 0.5 twice and leave 0.25. Only the last sampled hit is compared, which relies
        // on the hits coming in order of distance.
        if (index == last_object && polygon == last_polygon && hit.distance - last_distance < kSameCrossing)
            continue;
        last_object = index;
        last_polygon = polygon;
        last_distance = hit.distance;
        const SceneObject& object = scene.objects[static_cast<std::size_t>(index)];
        // The shader receives pointers to these locals, so they have to outlive the Sample call.
        const Ray ray{origin, direction};
        VolumeData vd;
        vd.ray = &ray;
        vd.p = hit.hitpos;
        vd.n = hit.f_normal;
        vd.op = &object.ray;
        vd.lhit = polygon;
        ChannelData cd;
        cd.p = HitUv(object, filters, polygon, code % 2 != 0, hit.hitpos);
        cd.n = hit.f_normal;
        cd.vd = &vd;
        const Vector c = shader->Sample(&cd);
        // Filters multiply per channel: passing 0.5 and then 0.4 leaves 0.2 of the light.
        out = Vector(out.x * Passed(c.x), out.y * Passed(c.y), out.z * Passed(c.z));
        // With factors of 0 to 1 no later polygon can bring light back, so the remaining samples
        // are spared.
        if (out.x <= 0.0 && out.y <= 0.0 && out.z <= 0.0) return Vector();
    }
    return out;
}

}  // namespace cinema::render
