// The material of a custom casing: its texture is the casing atlas painted from the casing's dimensions, so
// the material is named after everything that changes the painting, found again by that name, and made
// (on the main thread) only when missing. Also the same texture written as a PNG file.
#pragma once

#include <string>

#include "host/document.h"
#include "host/material.h"
#include "projector/record/casing_frame.h"

namespace cinema {

// A casing as its material sees it (centimetres; the lens offsets are the frame's clamped ones).
struct CasingMaterialSpec {
    Float width = 0.0;
    Float height = 0.0;
    Float depth = 0.0;
    Float lens_offset_x = 0.0;
    Float lens_offset_y = 0.0;
    Float lens_diameter = 0.0;
    bool branded = false;
    Vector colour{1.0, 1.0, 1.0};
};

// The unbranded white spec of a casing and its frame.
CasingMaterialSpec CasingMaterialSpecFromParams(const CasingParams& casing, const CasingFrame& frame);

// "Custom Casing WxHxD lens D at X,Y" (one decimal each), " unbranded" when not branded, then the colour
// suffix of `ColourMaterialName`.
String CustomCasingMaterialName(const CasingMaterialSpec& spec, const Vector& colour);
// The document's material of that name, returned as it is when found; else made on the main thread (none
// elsewhere, and none without a document).
BaseMaterial* CustomCasingMaterial(BaseDocument* document, const CasingMaterialSpec& spec,
                                   const Vector& colour);
// A "Projector DB Texture" shader that paints the casing.
BaseShader* CreateCasingTextureShader(const CasingMaterialSpec& spec, const Vector& colour);

String CasingMaterialNameFromParams(const CasingParams& casing, const CasingFrame& frame);
BaseMaterial* CustomCasingMaterialFromParams(BaseDocument* document, const CasingParams& casing,
                                             const CasingFrame& frame);
// The unbranded white casing material on the body as its first tag; without one (off the main thread), a
// white display colour.
void ApplyCustomCasingMaterial(BaseObject* body, BaseDocument* document, const CasingParams& casing,
                               const CasingFrame& frame);

// The casing a custom projector's parameters give its material: the body 5102-5104 (80, 40, 110 cm when not
// positive), the lens diameter 5202 (10 cm when not positive) with its offsets 5204, 5205 clamped onto the
// front face, branded, the colour 4010 lifted to half brightness.
CasingMaterialSpec ReadCustomCasing(const BaseContainer& container);
// The casing stored in 9041-9043 (branded); its size may hold zeros when none was stored.
CasingMaterialSpec ReadStoredCasing(const BaseContainer& container);
// Two casings whose material names are equal look the same.
bool CasingMaterialNameUnchanged(const CasingMaterialSpec& a, const CasingMaterialSpec& b);

// Writes the unbranded 2048-pixel casing texture as a PNG file; false when the painting is empty, the bitmap
// cannot be made or the file cannot be written.
bool RenderCasingTexture(const Filename& file, const CasingParams& casing, const CasingFrame& frame);

}  // namespace cinema
