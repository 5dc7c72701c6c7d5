/*
 * Colours a surface from a picture held as RGB bytes, or from a flat colour when there is no
 * picture. InitRender reads the container once and fills the picture, the tint, the fallback and a
 * byte-to-linear table; Output then only reads them through Sample, until FreeRender drops the
 * picture. Both loaders clear the old picture first and set hasTexture_ last, so the flag vouches
 * for bytes, width and height together. RenderCasingShaderPicture uses the casing loader alone,
 * without InitRender, and copies out the raw bytes.
 */
#include "shader/projector_texture_shader.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "database_access.h"
#include "host/bitmap.h"
#include "host/description.h"
#include "host/icons.h"
#include "host/plugins.h"
#include "image/casing_texture.h"
#include "image/rgba_image.h"
#include "resources/command_icons.h"

namespace cinema {

namespace ck = common_ketra;
namespace id = texture_shader_id;

namespace {

constexpr const char* kDescription = "Xprojectortexture";

// The catalogue texture decoded by the host; null when there is none.
BaseBitmap* LoadCatalogueTextureBitmap(Int32 textureId) {
    // Ids of 0 or less mean no picture, so the database is not even opened. The caller owns the
    // bitmap that is returned and must free it.
    if (textureId <= 0) return nullptr;
    std::vector<std::uint8_t> bytes;
    {
        // The scope ends this function's hold on the database before the slower decoding starts;
        // the bytes are moved out of the blob and outlive it.
        const std::shared_ptr<ck::ProjectorDatabase> db = AcquireProjectorDatabase();
        ck::TextureBlob blob;
        if (!db || !db->LoadTextureBlob(textureId, blob) || blob.bytes.empty()) return nullptr;
        bytes = std::move(blob.bytes);
    }
    BaseBitmap* bitmap = BaseBitmap::Alloc();
    if (!bitmap) return nullptr;
    if (bitmap->InitFromBytes(bytes) != ImageResult::Ok) {
        BaseBitmap::Free(bitmap);
        return nullptr;
    }
    return bitmap;
}

}  // namespace

NodeData* ProjectorTextureShader::Alloc() {
    return new (std::nothrow) ProjectorTextureShader();
}

ProjectorTextureShader::~ProjectorTextureShader() = default;

bool ProjectorTextureShader::Init(GeListNode* node, bool is_clone_init) {
    if (!node) return false;
    // A clone keeps its container as it is; writing the defaults here would overwrite its
    // settings.
    if (is_clone_init) return true;
    auto* list = dynamic_cast<BaseList2D*>(node);
    BaseContainer* container = list ? list->GetDataInstance() : nullptr;
    if (!container) return false;
    container->SetInt32(id::kTextureId, 0);
    container->SetVector(id::kFallbackColour, Vector(0.5, 0.5, 0.5));
    container->SetVector(id::kTint, Vector(1.0, 1.0, 1.0));
    return true;
}

InitRenderResult ProjectorTextureShader::InitRender(BaseShader* shader, const InitRenderStruct&) {
    const BaseContainer* container = shader ? shader->GetDataInstance() : nullptr;
    if (!container) return InitRenderResult::UnknownError;
    const Vector fallback = container->GetVector(id::kFallbackColour, Vector(0.0, 0.0, 0.0));
    // The fallback is converted to linear here because Sample returns linear colours. The tint
    // below is already a linear multiplier and is taken unchanged.
    fallbackColour_ = {ck::SRGBToLinearExact(fallback.x), ck::SRGBToLinearExact(fallback.y),
                       ck::SRGBToLinearExact(fallback.z)};
    const Vector tint = container->GetVector(id::kTint, Vector(1.0, 1.0, 1.0));
    tint_ = {tint.x, tint.y, tint.z};
    // One conversion for each possible byte value, so that Sample looks up its twelve channel
    // values instead of converting them at every call. Sample needs this table as soon as there is
    // a picture.
    for (int i = 0; i < 256; ++i)
        linearOfByte_[static_cast<std::size_t>(i)] = ck::SRGBToLinearExact(i / 255.0);
    // A casing width above 0 wins over any texture id. A picture that cannot be loaded does not
    // fail the render: the answer stays Ok and Sample shows the fallback colour.
    if (container->GetFloat(id::kCasingWidth, 0.0) > 0.0) {
        LoadCasingPicture(*container);
    } else {
        LoadCatalogueTexture(container->GetInt32(id::kTextureId, 0));
    }
    return InitRenderResult::Ok;
}

void ProjectorTextureShader::FreeRender(BaseShader*) {
    ClearTexture();
}

void ProjectorTextureShader::ClearTexture() {
    texture_.clear();
    // clear() alone would keep the capacity; this asks for the memory back as well.
    texture_.shrink_to_fit();
    width_ = height_ = 0;
    hasTexture_ = false;
}

void ProjectorTextureShader::LoadCasingPicture(const BaseContainer& container) {
    ClearTexture();
    ck::BodySpec body;
    body.width = container.GetFloat(id::kCasingWidth, 0.0);
    body.height = container.GetFloat(id::kCasingHeight, 0.0);
    body.depth = container.GetFloat(id::kCasingDepth, 0.0);
    body.offsetX = container.GetFloat(id::kLensOffsetX, 0.0);
    body.offsetY = container.GetFloat(id::kLensOffsetY, 0.0);
    const double lensDiameter = container.GetFloat(id::kLensDiameter, 0.0);
    const bool unbranded = container.GetBool(id::kUnbranded, false);
    const ck::GreyImage grey = ck::PaintCasingTexture(body, lensDiameter, kCasingPictureEdge, !unbranded);
    ck::RgbaImage rgb = ck::GreyToRgbImage(grey, 3, false);
    // The old picture is already gone here, so an empty result leaves the shader on its fallback
    // colour.
    if (rgb.IsEmpty()) return;
    texture_ = std::move(rgb.pixels);
    width_ = rgb.width;
    height_ = rgb.height;
    hasTexture_ = true;
}

void ProjectorTextureShader::LoadCatalogueTexture(Int32 textureId) {
    ClearTexture();
    BaseBitmap* bitmap = LoadCatalogueTextureBitmap(textureId);
    if (!bitmap) return;
    const Int32 w = bitmap->GetBw(), h = bitmap->GetBh();
    if (w > 0 && h > 0) {
        // The cast comes first so that the product is computed in std::size_t: 30000 x 30000 x 3
        // is 2.7 billion, too much for an Int32.
        texture_.resize(static_cast<std::size_t>(w) * h * 3);
        for (Int32 y = 0; y < h; ++y) bitmap->GetPixelRow(0, y, w, texture_.data() + std::size_t(y) * w * 3);
        width_ = w;
        height_ = h;
        hasTexture_ = true;
    }
    BaseBitmap::Free(bitmap);
}

Vector ProjectorTextureShader::Sample(double u, double v) const {
    if (!hasTexture_) {
        return Vector(fallbackColour_[0] * tint_[0], fallbackColour_[1] * tint_[1],
                      fallbackColour_[2] * tint_[2]);
    }
    // floor() of an infinity or a NaN would carry through to the texel index, so such coordinates
    // count as 0.
    if (!std::isfinite(u)) u = 0.0;
    if (!std::isfinite(v)) v = 0.0;
    // The fraction makes the picture repeat: 1.25 and -0.75 both read at 0.25. Taking off 0.5 puts
    // texel centres on whole numbers. With a width of 4, u = 0.25 gives x = 0.5, an even mix of
    // columns 0 and 1; u = 0 gives x = -0.5, where both columns clamp to 0.
    const double x = (u - std::floor(u)) * width_ - 0.5;
    const double y = (v - std::floor(v)) * height_ - 0.5;
    const double fi = std::floor(x), fj = std::floor(y);
    const double fx = x - fi, fy = y - fj;
    // The edge texel repeats: no wrap across the picture's border.
    const auto column = [&](double c) {
        // Clamping happens before the cast, since a negative double must not be converted to an
        // unsigned type.
        return static_cast<std::size_t>(std::clamp<double>(c, 0, width_ - 1));
    };
    const auto row = [&](double r) {
        return static_cast<std::size_t>(std::clamp<double>(r, 0, height_ - 1));
    };
    const std::size_t i0 = column(fi), i1 = column(fi + 1), j0 = row(fj), j1 = row(fj + 1);
    const std::size_t stride = static_cast<std::size_t>(width_) * 3;
    const std::uint8_t* t00 = &texture_[j0 * stride + i0 * 3];
    const std::uint8_t* t10 = &texture_[j0 * stride + i1 * 3];
    const std::uint8_t* t01 = &texture_[j1 * stride + i0 * 3];
    const std::uint8_t* t11 = &texture_[j1 * stride + i1 * 3];
    double c[3];
    for (int k = 0; k < 3; ++k) {
        // The mix is made on linear values, not on bytes: halfway between bytes 0 and 255 gives
        // 0.5 in linear light.
        const double top = (1.0 - fx) * linearOfByte_[t00[k]] + fx * linearOfByte_[t10[k]];
        const double bottom = (1.0 - fx) * linearOfByte_[t01[k]] + fx * linearOfByte_[t11[k]];
        c[k] = ((1.0 - fy) * top + fy * bottom) * tint_[static_cast<std::size_t>(k)];
    }
    return Vector(c[0], c[1], c[2]);
}

Vector ProjectorTextureShader::Output(BaseShader*, ChannelData* cd) {
    return cd ? Sample(cd->p.x, cd->p.y) : Vector();
}

bool RegisterProjectorTextureShader() {
    if (!RegisterDescription(kProjectorTextureShaderId, kDescription)) return false;
    if (!RegisterShaderPlugin(kProjectorTextureShaderId, "Projector DB Texture", 0,
                              &ProjectorTextureShader::Alloc, kDescription, 0)) {
        return false;
    }
    // The icon is optional: without one the shader is still registered and the answer is true.
    if (BaseBitmap* icon = GetCommandIcon(kIconDatabaseTexture)) {
        RegisterIcon(kProjectorTextureShaderId, icon, 0, 0, -1, -1, kIconFlagCopy | kIconFlagOverwrite);
        BaseBitmap::Free(icon);
    }
    return true;
}

bool RenderCasingShaderPicture(const BaseContainer& container, std::vector<std::uint8_t>& rgb, Int32& width,
                               Int32& height) {
    BaseShader* shader = BaseShader::Alloc(kProjectorTextureShaderId);
    auto* data = shader ? shader->GetNodeData<ProjectorTextureShader>() : nullptr;
    if (!data) {
        BaseShader::Free(shader);
        return false;
    }
    data->LoadCasingPicture(container);
    // Texture() refers to the shader's own buffer, so the bytes are copied before the shader is
    // freed. If nothing was painted, the outputs become empty, 0 and 0.
    rgb = data->Texture();
    width = data->Width();
    height = data->Height();
    const bool painted = data->HasTexture();
    BaseShader::Free(shader);
    return painted;
}

}  // namespace cinema
