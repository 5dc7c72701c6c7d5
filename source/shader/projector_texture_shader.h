// The "Projector DB Texture" shader: textures projector bodies with a picture of the catalogue (by texture
// id) or, for a custom casing, with the casing line art painted from the casing's dimensions. The picture is
// loaded at render start and sampled bilinearly in linear light.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/container.h"
#include "host/node_data.h"
#include "host/shader.h"

namespace cinema {

inline constexpr Int32 kProjectorTextureShaderId = 1069828;

// Parameters of the shader.
namespace texture_shader_id {
inline constexpr Int32 kTextureId = 1000;
inline constexpr Int32 kFallbackColour = 1001;  // sRGB
inline constexpr Int32 kTint = 1002;            // linear multiplier
inline constexpr Int32 kCasingWidth = 1003;     // metres; above 0 selects the casing picture
inline constexpr Int32 kCasingHeight = 1004;
inline constexpr Int32 kCasingDepth = 1005;
inline constexpr Int32 kLensOffsetX = 1006;
inline constexpr Int32 kLensOffsetY = 1007;
inline constexpr Int32 kLensDiameter = 1008;
inline constexpr Int32 kUnbranded = 1009;
}  // namespace texture_shader_id

// Largest edge of the painted casing picture.
inline constexpr std::int32_t kCasingPictureEdge = 2048;

class ProjectorTextureShader : public ShaderData {
public:
    static NodeData* Alloc();
    ~ProjectorTextureShader() override;

    bool Init(GeListNode* node, bool is_clone_init) override;
    InitRenderResult InitRender(BaseShader* shader, const InitRenderStruct& irs) override;
    void FreeRender(BaseShader* shader) override;
    Vector Output(BaseShader* shader, ChannelData* cd) override;

    // Paints the casing of the container's parameters 1003 to 1009 as the texture.
    void LoadCasingPicture(const BaseContainer& container);
    // Loads catalogue texture `id` as the texture.
    void LoadCatalogueTexture(Int32 id);
    // The colour at texture coordinates (u, v), without the render context.
    Vector Sample(double u, double v) const;

    const std::vector<std::uint8_t>& Texture() const { return texture_; }
    Int32 Width() const { return width_; }
    Int32 Height() const { return height_; }
    bool HasTexture() const { return hasTexture_; }

private:
    void ClearTexture();

    std::vector<std::uint8_t> texture_;  // width x height x 3, RGB, top row first
    Int32 width_ = 0;
    Int32 height_ = 0;
    bool hasTexture_ = false;
    std::array<double, 256> linearOfByte_{};
    std::array<double, 3> fallbackColour_{0.5, 0.5, 0.5};
    std::array<double, 3> tint_{1.0, 1.0, 1.0};
};

// Registers the shader with its icon; the host's answer.
bool RegisterProjectorTextureShader();

// Paints the casing picture of a container holding parameters 1003 to 1009 on a scratch shader: its RGB
// bytes (rows top first), width and height. False, with the outputs untouched, when no shader can be made;
// otherwise whether a picture was painted.
bool RenderCasingShaderPicture(const BaseContainer& container, std::vector<std::uint8_t>& rgb, Int32& width,
                               Int32& height);

}  // namespace cinema
