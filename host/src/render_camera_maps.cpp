#include "render_camera_maps.h"

#include <algorithm>
#include <cmath>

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
        map.luminance = ChannelShader(*material, kChannelLuminance, kMaterialLuminanceShader, shaders);
        map.colour = ChannelShader(*material, kChannelColour, kMaterialColourShader, shaders);
        if (const BaseContainer* mc = material->GetDataInstance())
            map.luminance_brightness = mc->GetFloat(kLuminanceBrightness, 1.0);
        if (!std::isfinite(map.luminance_brightness)) map.luminance_brightness = 0.0;
        if (map.luminance || map.colour) maps.push_back(map);
    }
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

Vector ApplyCameraMaps(const std::vector<CameraMap>& maps, const Vector& lit, const Vector& p,
                       const Vector& n, Float pixel_world, VolumeData& hit) {
    Vector out = lit, glow;
    for (const CameraMap& map : maps) {
        // The depth first: a point behind the map's camera is not projected.
        const Vector c = map.frame.inv * p;
        if (!(c.z > std::max(kMinMapDepth, map.frame.near_clip))) continue;
        const Vector s = map.frame.CameraToScreen(c);
        const Float u = s.x / map.aspect, v = s.y;
        if (!(u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0)) continue;
        ChannelData cd;
        cd.p = Vector(u, v, 0.0);
        cd.n = n;
        const Float height_world = map.frame.PixelWorldSize(s.z);  // the picture's height at that depth
        const Float dv = height_world > 0.0 ? pixel_world / height_world : 0.0;
        cd.d = Vector(dv / map.aspect, dv, 0.0);
        cd.vd = &hit;
        if (map.colour) {
            const Vector c = map.colour->Sample(&cd);
            out = Vector(out.x * c.x, out.y * c.y, out.z * c.z);
        }
        if (map.luminance) glow += map.luminance->Sample(&cd) * map.luminance_brightness;
    }
    return out + glow;
}

}  // namespace cinema::render
