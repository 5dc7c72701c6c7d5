// Camera-mapping texture tags in a render: a tag projects its material from a linked camera onto the object
// that carries it. Internal to the renderer.
#pragma once

#include <vector>

#include "host/camera.h"
#include "host/render_sample.h"
#include "host/types.h"

namespace cinema {

class BaseDocument;
class BaseObject;
class BaseShader;

namespace render {

// One camera-mapping tag of a render object, ready to sample: the camera's projection onto a frame of
// aspect x 1 (so screen x / aspect and screen y are the texture's u and v), and the material's channels.
struct CameraMap {
    CameraProjectionFrame frame;
    Float aspect = 1.0;
    Float min_depth = 1e-9;           // points not deeper are not projected
    BaseShader* luminance = nullptr;  // adds light
    Float luminance_brightness = 1.0;
    BaseShader* colour = nullptr;  // multiplies the lit colour
};

// The shaders of a render: each asked for once, prepared once (all of them side by side) and freed for
// render when the render ends.
class PreparedShaders {
public:
    PreparedShaders() = default;
    PreparedShaders(const PreparedShaders&) = delete;
    PreparedShaders& operator=(const PreparedShaders&) = delete;
    ~PreparedShaders();

    // Notes a shader to prepare.
    void Want(BaseShader* shader);
    std::size_t WantedCount() const { return wanted_.size(); }
    // Prepares the i-th shader noted; the shaders may be prepared side by side, each on one thread.
    void PrepareWanted(std::size_t i, BaseDocument* document, bool linear);
    // Whether the shader was prepared and can render.
    bool Ready(const BaseShader* shader) const;

private:
    std::vector<BaseShader*> wanted_;
    std::vector<unsigned char> ready_;  // per wanted shader
};

// The camera-mapping tags of the object and of the generators whose cache holds it: projection camera, a
// linked camera object and a material with a luminance or colour shader, which is noted to prepare.
std::vector<CameraMap> GatherCameraMaps(const BaseObject* object, BaseDocument* document,
                                        PreparedShaders& shaders);
// Drops the channels whose shader did not prepare, and the maps left with none.
void KeepPreparedMaps(std::vector<CameraMap>& maps, const PreparedShaders& shaders);

// The lit colour of a point after the maps that cover it: colours multiply it, luminances add to it.
// `pixel_world` is the world size of the render's pixel at the point; `hit` tells the shaders what was hit.
Vector ApplyCameraMaps(const std::vector<CameraMap>& maps, const Vector& lit, const Vector& p,
                       const Vector& n, Float pixel_world, VolumeData& hit);

}  // namespace render
}  // namespace cinema
