#include "render_camera_maps.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

#include "host/container.h"
#include "host/material.h"
#include "host/object.h"
#include "host/shader.h"
#include "host/tags.h"

namespace cinema::render {

namespace {

constexpr Int32 kLuminanceBrightness = 2301;  // material: real, the luminance channel's brightness (1)
constexpr Float kMinMapDepth = 1e-9;

Float MapAspect(const BaseContainer& bc) {
    const Float aspect = bc.GetFloat(kTextureTagCameraAspect, 1.0);
    if (!(aspect > 0.0) || !std::isfinite(aspect)) return 1.0;
    return std::clamp(aspect, 1e-3, 1e3);
}

// The material's shader of the channel when the channel is on, noted to prepare.
BaseShader* ChannelShader(const BaseMaterial& material, Int32 channel, Int32 slot, PreparedShaders& shaders) {
    if (!material.GetChannelState(channel)) return nullptr;
    BaseShader* shader = material.GetSlotShader(slot);
    if (shader) shaders.Want(shader);
    return shader;
}

void AddTagMaps(const BaseObject& op, BaseDocument* document, PreparedShaders& shaders,
                std::vector<CameraMap>& maps) {
    for (const BaseTag* tag : op.GetTags()) {
        const BaseContainer* bc = tag->GetDataInstance();
        if (tag->GetType() != kTextureTagType || !bc ||
            bc->GetInt32(kTextureTagProjection) != kTextureProjectionCamera) {
            continue;
        }
        const auto* camera = dynamic_cast<const BaseObject*>(bc->GetLink(kTextureTagCamera, document));
        const auto* material = dynamic_cast<const BaseMaterial*>(bc->GetLink(kTextureTagMaterial, document));
        if (!camera || camera->GetType() != kCameraObjectType || !material) continue;
        CameraMap map;
        map.aspect = MapAspect(*bc);
        map.frame = MakeCameraProjection(camera, 0.0, 0.0, map.aspect, 1.0);
        map.min_depth = std::max(kMinMapDepth, map.frame.near_clip);
        map.luminance = ChannelShader(*material, kChannelLuminance, kMaterialLuminanceShader, shaders);
        map.colour = ChannelShader(*material, kChannelColour, kMaterialColourShader, shaders);
        if (const BaseContainer* mc = material->GetDataInstance())
            map.luminance_brightness = mc->GetFloat(kLuminanceBrightness, 1.0);
        if (!std::isfinite(map.luminance_brightness)) map.luminance_brightness = 0.0;
        if (map.luminance || map.colour) maps.push_back(map);
    }
}

// Whether a point in the map camera's space, in front of it, surely projects outside the frame (u or v
// beyond 0..1): the tests of ApplyCameraMaps multiplied through by the depth, without its divisions, and
// decided only where the sign is beyond any doubt of rounding.
bool SurelyOutside(const CameraMap& map, const Vector& c) {
    const CameraProjectionFrame& f = map.frame;
    if (f.projection != CameraProjection::Perspective) return false;
    constexpr Float kDoubt = 1e-9;  // relative, far above the rounding of either side
    const Float z = c.z;
    const Float qx = f.focal_px * c.x, qy = f.focal_px * c.y;  // screen x = cx + qx / z, y = cy - qy / z
    const Float doubt_x = kDoubt * (std::fabs(f.cx * z) + std::fabs(qx) + map.aspect * z);
    const Float doubt_y = kDoubt * (std::fabs(f.cy * z) + std::fabs(qy) + z);
    return f.cx * z + qx < -doubt_x || (f.cx - map.aspect) * z + qx > doubt_x || f.cy * z - qy < -doubt_y ||
           (f.cy - 1.0) * z - qy > doubt_y;
}

}  // namespace

PreparedShaders::~PreparedShaders() {
    for (std::size_t i = 0; i < wanted_.size(); ++i) {
        if (ready_[i]) wanted_[i]->FreeRender();
    }
}

void PreparedShaders::Want(BaseShader* shader) {
    if (std::find(wanted_.begin(), wanted_.end(), shader) != wanted_.end()) return;
    wanted_.push_back(shader);
    ready_.push_back(0);
}

void PreparedShaders::PrepareWanted(std::size_t i, BaseDocument* document, bool linear) {
    ready_[i] = wanted_[i]->InitRender(InitRenderStruct(document, linear)) == InitRenderResult::Ok;
}

bool PreparedShaders::Ready(const BaseShader* shader) const {
    const auto it = std::find(wanted_.begin(), wanted_.end(), shader);
    return it != wanted_.end() && ready_[static_cast<std::size_t>(it - wanted_.begin())];
}

std::vector<CameraMap> GatherCameraMaps(const BaseObject* object, BaseDocument* document,
                                        PreparedShaders& shaders) {
    std::vector<CameraMap> maps;
    // The object's own tags, then those of each generator up the caches that hold it.
    for (const BaseObject* op = object; op;) {
        AddTagMaps(*op, document, shaders, maps);
        const BaseObject* root = op;
        while (root->GetUp() && !root->GetCacheParent()) root = root->GetUp();
        op = root->GetCacheParent();
    }
    return maps;
}

void KeepPreparedMaps(std::vector<CameraMap>& maps, const PreparedShaders& shaders) {
    for (CameraMap& map : maps) {
        if (map.luminance && !shaders.Ready(map.luminance)) map.luminance = nullptr;
        if (map.colour && !shaders.Ready(map.colour)) map.colour = nullptr;
    }
    std::erase_if(maps, [](const CameraMap& map) { return !map.luminance && !map.colour; });
}

namespace {

// A map that covers the shaded point, with the point's texture coordinates and delta.
struct Covered {
    const CameraMap* map;
    Float u, v;    // texture coordinates
    Float du, dv;  // texture delta
};

// The point through one map; false when the map does not cover it.
bool Project(const CameraMap& map, const Vector& p, Float pixel_world, Covered& at) {
    // The depth first: a point behind the map's camera is not projected.
    const Vector c = map.frame.inv * p;
    if (!(c.z > map.min_depth) || SurelyOutside(map, c)) return false;
    const Vector s = map.frame.CameraToScreen(c);
    const Float u = s.x / map.aspect, v = s.y;
    if (!(u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0)) return false;
    const Float height_world = map.frame.PixelWorldSize(s.z);  // the picture's height at that depth
    const Float dv = height_world > 0.0 ? pixel_world / height_world : 0.0;
    at = {&map, u, v, dv / map.aspect, dv};
    return true;
}

// The point through two perspective maps at once, one map in each lane, each lane with the operations of
// Project in their order (so with its results); the covered ones are appended to `covered`.
void ProjectPair(const CameraMap& a, const CameraMap& b, const Vector& p, Float pixel_world, Covered* covered,
                 std::size_t& count) {
    const auto pair = [](Float first, Float second) { return _mm_set_pd(second, first); };
    const Matrix &ma = a.frame.inv, &mb = b.frame.inv;
    const __m128d px = _mm_set1_pd(p.x), py = _mm_set1_pd(p.y), pz = _mm_set1_pd(p.z);
    // off + v1 p.x + v2 p.y + v3 p.z, one axis of the camera space.
    const auto axis = [&](Float Vector::*k) {
        __m128d r = _mm_add_pd(pair(ma.off.*k, mb.off.*k), _mm_mul_pd(pair(ma.v1.*k, mb.v1.*k), px));
        r = _mm_add_pd(r, _mm_mul_pd(pair(ma.v2.*k, mb.v2.*k), py));
        return _mm_add_pd(r, _mm_mul_pd(pair(ma.v3.*k, mb.v3.*k), pz));
    };
    const __m128d cx = axis(&Vector::x), cy = axis(&Vector::y), cz = axis(&Vector::z);
    const __m128d focal = pair(a.frame.focal_px, b.frame.focal_px);
    const __m128d aspect = pair(a.aspect, b.aspect);
    const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0);
    // A depth of 0 divides by 1e-30 in the projection; such a lane is behind the camera, and not covered.
    const __m128d z = cz;
    const __m128d sx = _mm_add_pd(pair(a.frame.cx, b.frame.cx), _mm_div_pd(_mm_mul_pd(focal, cx), z));
    const __m128d sy = _mm_sub_pd(pair(a.frame.cy, b.frame.cy), _mm_div_pd(_mm_mul_pd(focal, cy), z));
    const __m128d u = _mm_div_pd(sx, aspect), v = sy;
    const __m128d height = _mm_div_pd(cz, focal);
    const __m128d dv = _mm_and_pd(_mm_cmpgt_pd(height, zero), _mm_div_pd(_mm_set1_pd(pixel_world), height));
    const __m128d du = _mm_div_pd(dv, aspect);
    __m128d in = _mm_cmpgt_pd(cz, pair(a.min_depth, b.min_depth));
    in = _mm_and_pd(in, _mm_and_pd(_mm_cmpge_pd(u, zero), _mm_cmple_pd(u, one)));
    in = _mm_and_pd(in, _mm_and_pd(_mm_cmpge_pd(v, zero), _mm_cmple_pd(v, one)));
    const int lanes = _mm_movemask_pd(in);
    alignas(16) Float us[2], vs[2], dus[2], dvs[2];
    _mm_store_pd(us, u);
    _mm_store_pd(vs, v);
    _mm_store_pd(dus, du);
    _mm_store_pd(dvs, dv);
    if (lanes & 1) covered[count++] = {&a, us[0], vs[0], dus[0], dvs[0]};
    if (lanes & 2) covered[count++] = {&b, us[1], vs[1], dus[1], dvs[1]};
}

}  // namespace

Vector ApplyCameraMaps(const std::vector<CameraMap>& maps, const Vector& lit, const Vector& p,
                       const Vector& n, Float pixel_world, VolumeData& hit) {
    // The maps in runs: first the projection of the point through each map of the run, two at a time and
    // free of calls so that the divisions overlap, then the samples of the maps that cover it, in the maps'
    // order.
    constexpr std::size_t kRun = 16;
    Covered covered[kRun];
    Vector out = lit, glow;
    for (std::size_t first = 0; first < maps.size(); first += kRun) {
        const std::size_t end = std::min(maps.size(), first + kRun);
        std::size_t count = 0;
        std::size_t i = first;
        for (; i + 1 < end; i += 2) {
            const CameraMap &a = maps[i], &b = maps[i + 1];
            if (a.frame.projection == CameraProjection::Perspective &&
                b.frame.projection == CameraProjection::Perspective) {
                ProjectPair(a, b, p, pixel_world, covered, count);
            } else {
                if (Project(a, p, pixel_world, covered[count])) ++count;
                if (Project(b, p, pixel_world, covered[count])) ++count;
            }
        }
        if (i < end && Project(maps[i], p, pixel_world, covered[count])) ++count;
        for (std::size_t k = 0; k < count; ++k) {
            const Covered& at = covered[k];
            ChannelData cd;
            cd.p = Vector(at.u, at.v, 0.0);
            cd.n = n;
            cd.d = Vector(at.du, at.dv, 0.0);
            cd.vd = &hit;
            if (at.map->colour) {
                const Vector c = at.map->colour->Sample(&cd);
                out = Vector(out.x * c.x, out.y * c.y, out.z * c.z);
            }
            if (at.map->luminance) glow += at.map->luminance->Sample(&cd) * at.map->luminance_brightness;
        }
    }
    return out + glow;
}

}  // namespace cinema::render
