/*
 * Names, builds and applies the material of a custom projector casing, paints the same kind of
 * casing picture into a PNG file, and reads casing measures back from containers. Most paths go
 * through a CasingMaterialSpec, whose lengths are in centimetres and are divided by 100 for the
 * shader and the painter, which get metres. The material's name is built from the spec and the
 * colour and serves as the key for reuse: a material already in the document under that name is
 * returned instead of a new one.
 */
#include "projector/assembly/casing_material.h"

#include <cstdio>
#include <string>

#include "host/bitmap.h"
#include "host/jobs.h"
#include "host/node_data.h"
#include "image/casing_texture.h"
#include "image/rgba_image.h"
#include "model/casing_spec.h"
#include "projector/assembly/generated_images.h"
#include "projector/assembly/material_names.h"
#include "projector/assembly/materials.h"
#include "projector/record/projector_params.h"
#include "shader/projector_texture_shader.h"

namespace cinema {

namespace {

// Longest text of measures in a name. The buffer has one byte more for the terminator, and
// snprintf cuts what does not fit; the unbranded mark and the colour are added afterwards and so
// are not cut.
constexpr std::size_t kNameCut = 111;
// The preview size code of a 2048-pixel texture.
constexpr Int32 kCasingPreviewSize = 11;
constexpr Float kCmPerMetre = 100.0;

// Zero, negative values and NaN all fail the comparison and give the fallback.
Float PositiveOr(Float value, Float fallback) {
    return value > 0.0 ? value : fallback;
}

}  // namespace

// Copies the lengths without conversion or checks. The branding flag and the colour are not set
// here and keep the initial values of the spec.
CasingMaterialSpec CasingMaterialSpecFromParams(const CasingParams& casing, const CasingFrame& frame) {
    CasingMaterialSpec spec;
    spec.width = casing.body_width;
    spec.height = casing.body_height;
    spec.depth = casing.body_depth;
    spec.lens_offset_x = frame.lens_offset_x;
    spec.lens_offset_y = frame.lens_offset_y;
    spec.lens_diameter = casing.lens_diameter;
    return spec;
}

// One decimal decides which casings share a material: widths of 80.01 and 80.04 both print as
// 80.0, while 80.06 prints as 80.1 and gets its own.
String CustomCasingMaterialName(const CasingMaterialSpec& spec, const Vector& colour) {
    char buffer[kNameCut + 1];
    std::snprintf(buffer, sizeof buffer, "Custom Casing %.1fx%.1fx%.1f lens %.1f at %.1f,%.1f", spec.width,
                  spec.height, spec.depth, spec.lens_diameter, spec.lens_offset_x, spec.lens_offset_y);
    std::string name = buffer;
    if (!spec.branded) name += " unbranded";
    return ColourMaterialName(name, colour);
}

// May return null, or a shader without settings when it has no container. The shader is not yet
// part of a material; the caller inserts it.
BaseShader* CreateCasingTextureShader(const CasingMaterialSpec& spec, const Vector& colour) {
    BaseShader* shader = BaseShader::Alloc(kProjectorTextureShaderId);
    if (!shader || !shader->GetDataInstance()) return shader;
    namespace id = texture_shader_id;
    BaseContainer& bc = *shader->GetDataInstance();
    bc.SetFloat(id::kCasingWidth, spec.width / 100.0);
    bc.SetFloat(id::kCasingHeight, spec.height / 100.0);
    bc.SetFloat(id::kCasingDepth, spec.depth / 100.0);
    bc.SetFloat(id::kLensOffsetX, spec.lens_offset_x / 100.0);
    bc.SetFloat(id::kLensOffsetY, spec.lens_offset_y / 100.0);
    bc.SetFloat(id::kLensDiameter, spec.lens_diameter / 100.0);
    bc.SetBool(id::kUnbranded, !spec.branded);
    bc.SetVector(id::kTint, colour);
    bc.SetVector(id::kFallbackColour, Vector(1.0, 1.0, 1.0));
    return shader;
}

BaseMaterial* CustomCasingMaterial(BaseDocument* document, const CasingMaterialSpec& spec,
                                   const Vector& colour) {
    if (!document) return nullptr;
    const String name = CustomCasingMaterialName(spec, colour);
    // The search comes before the thread test, so another thread can still get an existing
    // material; only the main thread goes on to make one.
    if (BaseMaterial* found = document->SearchMaterial(name)) return found;
    if (!maxon::IsMainThread()) return nullptr;
    BaseMaterial* material = BaseMaterial::Alloc();
    if (!material) return nullptr;
    BaseContainer& bc = *material->GetDataInstance();
    material->SetName(name);
    material->SetChannelState(kChannelColour, true);
    material->SetChannelState(kChannelLuminance, true);
    bc.SetInt32(kMaterialBodyTexture, 1);
    bc.SetInt32(kMaterialPreviewSize, kCasingPreviewSize);
    // Each channel gets its own shader with equal settings. If one cannot be made, its channel
    // stays without the picture and the material is still returned.
    if (BaseShader* shader = CreateCasingTextureShader(spec, colour)) {
        material->InsertShader(shader);
        bc.SetLink(kMaterialColourShader, shader);
    }
    if (BaseShader* shader = CreateCasingTextureShader(spec, colour)) {
        material->InsertShader(shader);
        bc.SetLink(kMaterialLuminanceShader, shader);
        SetBodyLuminanceMix(bc);
    }
    // Inserted after the name is set, which is what lets the next call with the same measures find
    // it.
    InsertSystemMaterial(*document, material, kBodyMaterialMarker);
    return material;
}

// Must use the same spec and the same white as CustomCasingMaterialFromParams, or the name would
// not match the material made there.
String CasingMaterialNameFromParams(const CasingParams& casing, const CasingFrame& frame) {
    return CustomCasingMaterialName(CasingMaterialSpecFromParams(casing, frame), Vector(1.0, 1.0, 1.0));
}

BaseMaterial* CustomCasingMaterialFromParams(BaseDocument* document, const CasingParams& casing,
                                             const CasingFrame& frame) {
    return CustomCasingMaterial(document, CasingMaterialSpecFromParams(casing, frame), Vector(1.0, 1.0, 1.0));
}

// Without a material, for example off the main thread when none of that name exists yet, the body
// gets a plain white display colour instead.
void ApplyCustomCasingMaterial(BaseObject* body, BaseDocument* document, const CasingParams& casing,
                               const CasingFrame& frame) {
    if (!body) return;
    if (BaseMaterial* material = CustomCasingMaterialFromParams(document, casing, frame)) {
        ApplyMaterialTag(body, material, String(), nullptr);
    } else {
        SetObjectDisplayColour(body, Vector(1.0, 1.0, 1.0));
    }
}

// Paints the casing in grey, spreads it to three channels and saves it at 24 bits per pixel, 8 for
// each channel. False when the picture is empty, the bitmap cannot be made or initialised, or
// saving fails.
bool RenderCasingTexture(const Filename& file, const CasingParams& casing, const CasingFrame& frame) {
    common_ketra::BodySpec body;
    body.width = casing.body_width / 100.0;
    body.height = casing.body_height / 100.0;
    body.depth = casing.body_depth / 100.0;
    body.offsetX = frame.lens_offset_x / 100.0;
    body.offsetY = frame.lens_offset_y / 100.0;
    const common_ketra::GreyImage grey =
        common_ketra::PaintCasingTexture(body, casing.lens_diameter / 100.0, kCasingPictureEdge, false);
    const common_ketra::RgbaImage rgb = common_ketra::GreyToRgbImage(grey, 3, false);
    if (rgb.IsEmpty()) return false;
    BaseBitmap* bitmap = BaseBitmap::Alloc();
    bool saved = false;
    if (bitmap && bitmap->Init(rgb.width, rgb.height, 24) == ImageResult::Ok) {
        CopyToBitmap(rgb, bitmap, false);
        saved = bitmap->Save(file, kImageFormatPng) == ImageResult::Ok;
    }
    // Reached after a failed initialisation or save as well, so the bitmap is released on those
    // paths too.
    BaseBitmap::Free(bitmap);
    return saved;
}

// Six lengths are packed into two vectors; the z of the second one is the lens diameter, not an
// offset. They are taken as stored, without the fallbacks ReadCustomCasing uses; only the colour
// has a default, white.
CasingMaterialSpec ReadStoredCasing(const BaseContainer& container) {
    const Vector body = container.GetVector(kCasingSettledBody);
    const Vector lens = container.GetVector(kCasingSettledLens);
    CasingMaterialSpec stored;
    stored.width = body.x;
    stored.height = body.y;
    stored.depth = body.z;
    stored.lens_offset_x = lens.x;
    stored.lens_offset_y = lens.y;
    stored.lens_diameter = lens.z;
    stored.branded = true;
    stored.colour = container.GetVector(kCasingSettledColour, Vector(1.0, 1.0, 1.0));
    return stored;
}

// A measure that is not positive is replaced, giving a casing of 80 x 40 x 110 with a lens of 10
// when nothing usable is set. The entered lens offsets are not used directly: they go in metres
// through ResolveCasingLensFrame, and the centre it returns is turned back into centimetres.
CasingMaterialSpec ReadCustomCasing(const BaseContainer& container) {
    CasingMaterialSpec spec;
    spec.width = PositiveOr(container.GetFloat(kCustomBodyWidth), 80.0);
    spec.height = PositiveOr(container.GetFloat(kCustomBodyHeight), 40.0);
    spec.depth = PositiveOr(container.GetFloat(kCustomBodyDepth), 110.0);
    spec.lens_diameter = PositiveOr(container.GetFloat(kCustomLensDiameter), 10.0);
    // The offsets as a straight lens of that diameter sits on the front face.
    common_ketra::BodySpec body;
    body.width = spec.width / kCmPerMetre;
    body.height = spec.height / kCmPerMetre;
    body.depth = spec.depth / kCmPerMetre;
    // Offsets take no fallback, since zero and negative values are valid positions.
    body.offsetX = container.GetFloat(kCustomLensOffsetX) / kCmPerMetre;
    body.offsetY = container.GetFloat(kCustomLensOffsetY) / kCmPerMetre;
    common_ketra::LensSpec lens;
    lens.type = 0;
    lens.diameter = spec.lens_diameter / kCmPerMetre;
    lens.l1 = 0.05;
    lens.l2 = 0.2;
    lens.l3 = 0.15;
    lens.rotationDeg = 0.0;
    const common_ketra::CasingLensFrame frame = common_ketra::ResolveCasingLensFrame(body, lens);
    spec.lens_offset_x = frame.cx * kCmPerMetre;
    spec.lens_offset_y = frame.cy * kCmPerMetre;
    spec.branded = true;
    spec.colour = LiftedChassisColour(container);
    return spec;
}

// Compares the names, not the numbers, so a change too small to show in one decimal counts as
// unchanged and the material in use still fits. Branding and colour take part through the name as
// well.
bool CasingMaterialNameUnchanged(const CasingMaterialSpec& a, const CasingMaterialSpec& b) {
    return CustomCasingMaterialName(a, a.colour) == CustomCasingMaterialName(b, b.colour);
}

}  // namespace cinema
