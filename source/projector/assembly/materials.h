// The host materials the projector's parts wear: one standard material per catalogue PBR material and tint,
// found again by name and shared; the per-projector lens-on material; material zones of a mesh; the display
// colour fallback; and the small setters of the projector's material pass. Materials are made and changed
// on the main thread only; elsewhere they are only looked up.
#pragma once

#include <string>
#include <vector>

#include "db/catalogue_records.h"
#include "host/document.h"
#include "host/material.h"
#include "host/tags.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

// Marker of the materials the system makes (material container) and its values.
inline constexpr Int32 kSystemMaterialMarker = 1070099;
inline constexpr Int32 kBodyMaterialMarker = 1;
inline constexpr Int32 kPartMaterialMarker = 2;
inline constexpr Int32 kLensOnMaterialMarker = 3;
// On a lens-on material: the projector it belongs to; on the projector: its lens-on material.
inline constexpr Int32 kLensOnProjectorLink = 1067157;
inline constexpr Int32 kProjectorLensOnLink = 9011;

// Standard material parameters written here.
inline constexpr Int32 kMaterialBodyTexture = 504;           // int32 1 on body materials
inline constexpr Int32 kMaterialColour = 2100;               // vector
inline constexpr Int32 kMaterialLuminanceColour = 2300;      // vector
inline constexpr Int32 kMaterialLuminanceBrightness = 2301;  // real
inline constexpr Int32 kMaterialLuminanceMix = 2302;         // real
inline constexpr Int32 kMaterialLuminanceMixMode = 2303;     // int32

// Object display colour: 907 = 2 turns it on, 908 holds it.
inline constexpr Int32 kObjectDisplayColourMode = 907;
inline constexpr Int32 kObjectDisplayColour = 908;
inline constexpr Int32 kDisplayColourOn = 2;

// The chassis colour a projector's lens-on material glows in (parameter 4010).
inline constexpr Int32 kProjectorGlowColour = 4010;

// The document's material of the PBR id and tint (`ColourMaterialName` of its label): found by name, its
// texture shader repaired on the main thread, else made there. None below id 1, without a document or
// catalogue, for an unknown id or an empty label, and off the main thread when it is missing.
BaseMaterial* ProjectorMaterialForPbr(BaseDocument* document, Int32 pbr_id, bool body_material,
                                      const Vector& tint);

// A texture tag of the material on the object (after `after`, else first), UVW mapped, limited to the
// polygon selection named `restriction` when that is not empty. None without an object or when no tag can
// be made.
TextureTag* ApplyMaterialTag(BaseObject* object, BaseMaterial* material, const String& restriction,
                             BaseTag* after);
// The PBR material on the whole object, as its first tag; nothing without an object or document or below
// id 1.
void ApplyPbrMaterial(BaseObject* object, BaseDocument* document, Int32 pbr_id, bool body_material,
                      const Vector& tint);
// One "MaterialZone <slot>" selection and its texture tag per zone, after the object's tags: the lens-on
// material for a lit zone whose material is its on-material, else the zone's (white) PBR material.
void AddMaterialZones(BaseObject* object, BaseDocument* document, const std::vector<ModelMaterialSlot>& zones,
                      bool lit, BaseMaterial* lens_on);

// The projector's lens-on material when its link and the material's link back agree, else none.
BaseMaterial* FindLensOnMaterial(BaseObject* projector, BaseDocument* document);
// Makes (from the PBR material `pbr_id`) or updates the projector's lens-on material: its colour is the
// projector's 4010, brightness 1, named "LensOn_" + the projector's name; an update is sent only on a change.
// Main thread only.
void LensOnMaterial(BaseObject* projector, BaseDocument* document, Int32 pbr_id);

void SetObjectDisplayColour(BaseObject* object, const Vector& colour);

// What a body material with a painted luminance shader writes: brightness 0, mix mode 1, mix preference 1000.
void SetBodyLuminanceMix(BaseContainer& material_data);
// The last steps of a new system material: the update message, the marker, node bit 63 and the document,
// first in its list.
void InsertSystemMaterial(BaseDocument& document, BaseMaterial* material, Int32 marker);

// 6 to 13: the preview size code of the catalogue texture's larger side (up to 64, 128, ... 4096, above);
// 10 when it cannot be read or decoded.
Int32 TexturePreviewSize(Int32 texture_id);

// A "Projector DB Texture" shader of the record's texture and tint (and albedo colour when it parses).
BaseShader* CreateTextureShader(const common_ketra::PbrMaterialRecord& record, const Vector& tint);

// "#rrggbb" or "rrggbbaa" (the "#" optional, either case) as 0..1 components; false for anything else.
bool ParseHexColour(std::string_view text, Vector& colour);

// The labels of the model's slot materials (rest, then on), duplicates kept.
void CollectModelMaterialNames(const common_ketra::ProjectorDatabase* database, std::string_view model_name,
                               std::vector<std::string>& names);

// Writes the real parameter when it differs from the value by more than 1e-6; true when written.
bool SetRealIfChanged(BaseMaterial* material, Int32 id, Float value);

// Sets a real parameter of the material when it differs by more than 1e-6, and raises `changed`.
class SetMaterialRealIfChanged {
public:
    SetMaterialRealIfChanged(BaseMaterial* material, bool& changed)
        : material_(material), changed_(changed) {}
    void operator()(Int32 id, Float value) const;

private:
    BaseMaterial* material_;
    bool& changed_;
};

// Links the slide shader into the material's luminance (8002) or transparency (8003) slot and sends the
// updates when the link changes, or when forced.
class SetSlideMaterialShader {
public:
    SetSlideMaterialShader(BaseMaterial* material, bool luminance)
        : material_(material), luminance_(luminance) {}
    void operator()(BaseShader* shader, bool force) const;

private:
    BaseMaterial* material_;
    bool luminance_;
};

}  // namespace cinema
