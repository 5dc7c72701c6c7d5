/*
 * Finds or creates the materials of PBR records and attaches them to objects, either as a whole or
 * by polygon zones. The name built from label and tint is the key: a document is searched for it
 * first, and a new material is made only on the main thread, so builds on other threads use what
 * exists already. A lit lens has a material of its own per projector, tied to it by links in both
 * directions. The setters compare before they write, so that update messages follow real changes.
 */
#include "projector/assembly/materials.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "database_access.h"
#include "db/model_materials.h"
#include "host/jobs.h"
#include "host/node_data.h"
#include "image/image_codec.h"
#include "preferences.h"
#include "projector/assembly/material_names.h"
#include "shader/projector_texture_shader.h"

namespace cinema {

namespace {

constexpr Float kChangeTolerance = 1e-6;
const Vector kWhite(1.0, 1.0, 1.0);

Vector Multiply(const Vector& a, const Vector& b) {
    return Vector(a.x * b.x, a.y * b.y, a.z * b.z);
}

// The shader the container's link points at, alive in whatever document; null for anything else.
BaseShader* LinkedShader(const BaseContainer* bc, Int32 slot) {
    const GeData* value = bc ? bc->GetDataPointer(slot) : nullptr;
    const BaseLink* link = value ? value->GetBaseLink() : nullptr;
    return dynamic_cast<BaseShader*>(link ? link->ForceGetLink() : nullptr);
}

// Gives a found material a texture shader again when its colour slot lost it (main thread).
void RepairTextureShader(BaseMaterial& material, const common_ketra::PbrMaterialRecord& record,
                         const Vector& tint) {
    BaseContainer& bc = *material.GetDataInstance();
    BaseShader* old = LinkedShader(&bc, kMaterialColourShader);
    if (old && old->GetType() == kProjectorTextureShaderId) return;
    // The new shader is made before the old one is touched, so a failed allocation leaves the
    // material as it was.
    BaseShader* shader = CreateTextureShader(record, tint);
    if (!shader) return;
    material.InsertShader(shader);
    bc.SetLink(kMaterialColourShader, shader);
    bc.SetInt32(kMaterialPreviewSize, TexturePreviewSize(record.AlbedoTextureId));
    // Only a shader of this material's own list is freed; one of another node stays with its owner.
    if (old && old->GetOwner() == &material) BaseShader::Free(old);
    material.Message(kMsgUpdate);
}

// A texture shader receives the tint itself; without one, the tint is multiplied into the plain
// colour here, so 0.5 under a tint of 0.8 becomes 0.4. With neither texture nor readable colour
// the material keeps its default colours.
BaseMaterial* CreatePbrMaterial(BaseDocument& document, const common_ketra::PbrMaterialRecord& record,
                                const String& name, bool body_material, const Vector& tint) {
    BaseMaterial* material = BaseMaterial::Alloc();
    if (!material) return nullptr;
    BaseContainer& bc = *material->GetDataInstance();
    material->SetName(name);
    material->SetChannelState(kChannelColour, true);
    if (body_material) {
        bc.SetInt32(kMaterialBodyTexture, 1);
        bc.SetInt32(kMaterialPreviewSize, TexturePreviewSize(record.AlbedoTextureId));
    }
    Vector albedo;
    const bool has_colour = ParseHexColour(record.AlbedoColor, albedo);
    const bool textured = record.AlbedoTextureId > 0;
    BaseShader* colour_shader = textured ? CreateTextureShader(record, tint) : nullptr;
    if (colour_shader) {
        material->InsertShader(colour_shader);
        bc.SetLink(kMaterialColourShader, colour_shader);
    } else if (has_colour) {
        bc.SetVector(kMaterialColour, Multiply(albedo, tint));
    }
    material->SetChannelState(kChannelLuminance, true);
    // The luminance channel gets a second shader instead of sharing the first, so each channel
    // links to a node of its own.
    BaseShader* glow_shader = textured ? CreateTextureShader(record, tint) : nullptr;
    if (glow_shader) {
        material->InsertShader(glow_shader);
        bc.SetLink(kMaterialLuminanceShader, glow_shader);
        if (body_material) {
            SetBodyLuminanceMix(bc);
        } else {
            bc.SetFloat(kMaterialLuminanceBrightness, ProjectorPreferences::GetReal1001());
        }
    } else {
        if (has_colour) bc.SetVector(kMaterialLuminanceColour, Multiply(albedo, tint));
        if (!body_material) bc.SetFloat(kMaterialLuminanceBrightness, ProjectorPreferences::GetReal1001());
    }
    // Inserted last, when the channels are filled, so the document receives a finished material.
    InsertSystemMaterial(document, material, body_material ? kBodyMaterialMarker : kPartMaterialMarker);
    return material;
}

// Measures the length of the difference over all three components together and reports whether it
// wrote.
bool SetVectorIfChanged(BaseContainer& bc, Int32 id, const Vector& value) {
    if ((bc.GetVector(id) - value).GetLength() <= kChangeTolerance) return false;
    bc.SetVector(id, value);
    return true;
}

}  // namespace

// The tint is part of the name, so each tint has its own material. `body_material` is not: a
// material found by name keeps the channel settings it was created with. Null means a missing
// document, database or record, an empty label, or a material not yet made when called off the
// main thread.
BaseMaterial* ProjectorMaterialForPbr(BaseDocument* document, Int32 pbr_id, bool body_material,
                                      const Vector& tint) {
    if (pbr_id < 1 || !document) return nullptr;
    const auto database = AcquireProjectorDatabase();
    const common_ketra::PbrMaterialRecord* found = database ? database->FindPbrMaterial(pbr_id) : nullptr;
    if (!found || found->Label.empty()) return nullptr;
    // Works on a copy from here on, not on the pointer into the database.
    const common_ketra::PbrMaterialRecord record = *found;
    const String name = ColourMaterialName(record.Label, tint);
    const bool main_thread = maxon::IsMainThread();
    if (BaseMaterial* material = document->SearchMaterial(name)) {
        // Off the main thread a found material is returned as it is; repairs and marks would
        // change the document.
        if (!main_thread) return material;
        if (record.AlbedoTextureId > 0) RepairTextureShader(*material, record, tint);
        BaseContainer& bc = *material->GetDataInstance();
        // Marks only a material that has no mark yet; an existing mark stays even if this call
        // asks for the other kind.
        if (bc.GetInt32(kSystemMaterialMarker) == 0)
            bc.SetInt32(kSystemMaterialMarker, body_material ? kBodyMaterialMarker : kPartMaterialMarker);
        return material;
    }
    if (!main_thread) return nullptr;
    return CreatePbrMaterial(*document, record, name, body_material, tint);
}

// With a null `after` the tag becomes the object's first. A restriction must equal the name of a
// selection tag on the same object; an empty one leaves the material on the whole object.
TextureTag* ApplyMaterialTag(BaseObject* object, BaseMaterial* material, const String& restriction,
                             BaseTag* after) {
    if (!object) return nullptr;
    auto* tag = dynamic_cast<TextureTag*>(BaseTag::Alloc(kTextureTagType));
    if (!tag) return nullptr;
    object->InsertTag(tag, after);
    tag->SetMaterial(material);
    BaseContainer& bc = *tag->GetDataInstance();
    bc.SetInt32(kTextureTagProjection, kTextureProjectionUvw);
    if (restriction.IsPopulated()) bc.SetString(kTextureTagRestriction, restriction);
    return tag;
}

void ApplyPbrMaterial(BaseObject* object, BaseDocument* document, Int32 pbr_id, bool body_material,
                      const Vector& tint) {
    if (!object || !document || pbr_id < 1) return;
    if (BaseMaterial* material = ProjectorMaterialForPbr(document, pbr_id, body_material, tint))
        ApplyMaterialTag(object, material, String(), nullptr);
}

void AddMaterialZones(BaseObject* object, BaseDocument* document, const std::vector<ModelMaterialSlot>& zones,
                      bool lit, BaseMaterial* lens_on) {
    if (!object || !document || zones.empty()) return;
    // Starts behind the last existing tag. In Cinema 4D a later texture tag covers an earlier one,
    // so the zones lie over a material for the whole object.
    BaseTag* prev = object->GetTags().empty() ? nullptr : object->GetTags().back();
    for (const ModelMaterialSlot& zone : zones) {
        const Int32 id = zone.PbrMaterialId(lit);
        BaseMaterial* material = nullptr;
        // The projector's own lit material replaces the catalogue one only where the zone resolves
        // to its "on" id; other zones of a lit lens keep their usual material.
        if (id > 0 && lit && lens_on && id == zone.id_pbr_material_on) {
            material = lens_on;
        } else {
            material = ProjectorMaterialForPbr(document, id, false, kWhite);
        }
        if (!material) continue;
        auto* selection = dynamic_cast<SelectionTag*>(BaseTag::Alloc(kPolygonSelectionTagType));
        if (!selection) continue;
        // The selection's name is also the texture tag's restriction, for example "MaterialZone 3"
        // for slot 3. The two must stay the same string, or the material loses its polygons.
        const String name("MaterialZone " + std::to_string(zone.slot_index));
        selection->SetName(name);
        for (const Int32 face : zone.faces) selection->GetBaseSelect()->Select(face);
        object->InsertTag(selection, prev);
        TextureTag* tag = ApplyMaterialTag(object, material, name, selection);
        // Each zone continues behind the previous one, so the tags run selection, texture,
        // selection, texture. If the texture tag fails, the chain goes on from the selection.
        prev = tag ? static_cast<BaseTag*>(tag) : selection;
    }
}

BaseMaterial* FindLensOnMaterial(BaseObject* projector, BaseDocument* document) {
    if (!projector || !document || !projector->GetDataInstance()) return nullptr;
    auto* material =
        dynamic_cast<BaseMaterial*>(projector->GetDataInstance()->GetLink(kProjectorLensOnLink, document));
    if (!material || !material->GetDataInstance()) return nullptr;
    // Both links have to agree. A projector whose link leads to a material that points back at
    // another projector gets null and so does not recolour that one's lens.
    return material->GetDataInstance()->GetLink(kLensOnProjectorLink, document) == projector ? material
                                                                                             : nullptr;
}

// Creates the projector's lit lens material on first use and afterwards brings its colour and name
// up to date. Does nothing off the main thread, because it changes the document.
void LensOnMaterial(BaseObject* projector, BaseDocument* document, Int32 pbr_id) {
    if (!maxon::IsMainThread() || !projector || !document || !projector->GetDataInstance()) return;
    BaseMaterial* material = FindLensOnMaterial(projector, document);
    if (!material) {
        BaseMaterial* base = ProjectorMaterialForPbr(document, pbr_id, false, kWhite);
        material = base ? base->GetClone() : nullptr;
        if (!material) return;
        BaseContainer& bc = *material->GetDataInstance();
        bc.SetInt32(kSystemMaterialMarker, kLensOnMaterialMarker);
        bc.SetLink(kLensOnProjectorLink, projector);
        // The clone brings along the links to the texture shaders; they are emptied so that the
        // glow colour set below is what shows.
        bc.SetData(kMaterialColourShader, GeData(BaseLink()));
        bc.SetData(kMaterialLuminanceShader, GeData(BaseLink()));
        material->SetBit(BIT_HIDE_IN_MANAGER);
        document->InsertMaterial(material, true);
        projector->GetDataInstance()->SetLink(kProjectorLensOnLink, material);
    }
    BaseContainer& bc = *material->GetDataInstance();
    const Vector colour = projector->GetDataInstance()->GetVector(kProjectorGlowColour, kWhite);
    bool changed = SetVectorIfChanged(bc, kMaterialColour, colour);
    // The call stands left of the || on purpose: the other way round, a changed first colour would
    // skip writing the second.
    changed = SetVectorIfChanged(bc, kMaterialLuminanceColour, colour) || changed;
    SetMaterialRealIfChanged(material, changed)(kMaterialLuminanceBrightness, 1.0);
    const String name = DerivedMaterialName("LensOn_", projector);
    if (material->GetName() != name) {
        material->SetName(name);
        changed = true;
    }
    if (changed) material->Message(kMsgUpdate);
}

// The strength of a body's glow comes from the preference through the mix value, not through the
// brightness, which is set to zero.
void SetBodyLuminanceMix(BaseContainer& bc) {
    bc.SetFloat(kMaterialLuminanceBrightness, 0.0);
    bc.SetInt32(kMaterialLuminanceMixMode, 1);
    bc.SetFloat(kMaterialLuminanceMix, ProjectorPreferences::GetReal1000());
}

// The material must not be null; after this call it belongs to the document.
void InsertSystemMaterial(BaseDocument& document, BaseMaterial* material, Int32 marker) {
    material->Message(kMsgUpdate);
    material->GetDataInstance()->SetInt32(kSystemMaterialMarker, marker);
    material->SetBit(BIT_HIDE_IN_MANAGER);
    document.InsertMaterial(material, true);
}

void SetObjectDisplayColour(BaseObject* object, const Vector& colour) {
    if (!object || !object->GetDataInstance()) return;
    object->GetDataInstance()->SetInt32(kObjectDisplayColourMode, kDisplayColourOn);
    object->GetDataInstance()->SetVector(kObjectDisplayColour, colour);
}

// Decodes the whole picture to learn its longer side. The code starts at 6 for up to 64 pixels and
// rises by one per doubling: 100 pixels give 7, 1024 give 10, and anything over 4096 stays at 13.
// A texture that cannot be loaded or decoded gives the fallback of 10.
Int32 TexturePreviewSize(Int32 texture_id) {
    constexpr Int32 kUnknown = 10;
    if (texture_id <= 0) return kUnknown;
    const auto database = AcquireProjectorDatabase();
    common_ketra::TextureBlob blob;
    if (!database || !database->LoadTextureBlob(texture_id, blob) || blob.bytes.empty()) return kUnknown;
    const common_ketra::DecodedPicture picture =
        common_ketra::DecodePictureBytes(blob.bytes.data(), blob.bytes.size());
    if (picture.status != common_ketra::DecodeStatus::Ok) return kUnknown;
    const std::int64_t side = std::max(picture.image.width, picture.image.height);
    Int32 code = 6;
    for (std::int64_t edge = 64; side > edge && code < 13; edge *= 2) ++code;
    return code;
}

// May return null, which callers must test; otherwise the caller has to insert the shader into a
// material. The fallback colour is stored untinted because the tint has an entry of its own.
BaseShader* CreateTextureShader(const common_ketra::PbrMaterialRecord& record, const Vector& tint) {
    BaseShader* shader = BaseShader::Alloc(kProjectorTextureShaderId);
    if (!shader || !shader->GetDataInstance()) return shader;
    BaseContainer& bc = *shader->GetDataInstance();
    bc.SetInt32(texture_shader_id::kTextureId, record.AlbedoTextureId);
    bc.SetVector(texture_shader_id::kTint, tint);
    Vector albedo;
    if (!record.AlbedoColor.empty() && ParseHexColour(record.AlbedoColor, albedo))
        bc.SetVector(texture_shader_id::kFallbackColour, albedo);
    return shader;
}

// Accepts six or eight digits with or without '#'. "#FF8000" gives (1, 0.502, 0); in the long form
// the last two digits are checked but not used. On failure `colour` is left untouched.
bool ParseHexColour(std::string_view text, Vector& colour) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return false;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Checks all digits before any is converted, so the -1 for a bad character never enters the
    // arithmetic.
    for (const char c : text) {
        if (digit(c) < 0) return false;
    }
    const auto channel = [&](std::size_t i) { return (digit(text[i]) * 16 + digit(text[i + 1])) / 255.0; };
    colour = Vector(channel(0), channel(2), channel(4));
    return true;
}

// Appends to the list without clearing it or removing duplicates: slots that share a record add
// its name again. The names are the untinted ones, so tinted variants are not listed.
void CollectModelMaterialNames(const common_ketra::ProjectorDatabase* database, std::string_view model_name,
                               std::vector<std::string>& names) {
    if (!database || model_name.empty()) return;
    for (const common_ketra::Model3DMaterialRow* slot : database->MaterialSlotsOfModel(model_name)) {
        for (const std::int32_t id : {slot->IdPbrMaterial, slot->IdPbrMaterialOn}) {
            const common_ketra::PbrMaterialRecord* record = id > 0 ? database->FindPbrMaterial(id) : nullptr;
            if (record && !record->Label.empty())
                names.push_back(ColourMaterialName(record->Label, kWhite).Utf8());
        }
    }
}

// False means that nothing was written, be it for a missing material or for a difference within
// the tolerance.
bool SetRealIfChanged(BaseMaterial* material, Int32 id, Float value) {
    BaseContainer* bc = material ? material->GetDataInstance() : nullptr;
    if (!bc || std::abs(bc->GetFloat(id) - value) <= 1e-6) return false;
    bc->SetFloat(id, value);
    return true;
}

// Only ever raises the flag, so one flag can collect the outcome of several calls.
void SetMaterialRealIfChanged::operator()(Int32 id, Float value) const {
    if (SetRealIfChanged(material_, id, value)) changed_ = true;
}

// Links the shader without inserting it into the material's list. If it is linked already, nothing
// happens unless `force` is set, which then only repeats the refresh: the shader is told first,
// then the material that uses it.
void SetSlideMaterialShader::operator()(BaseShader* shader, bool force) const {
    BaseContainer* bc = material_ ? material_->GetDataInstance() : nullptr;
    if (!bc || !shader) return;
    const Int32 slot = luminance_ ? kMaterialLuminanceShader : kMaterialTransparencyShader;
    const bool linked = LinkedShader(bc, slot) == shader;
    if (linked && !force) return;
    if (!linked) bc->SetLink(slot, shader);
    shader->Message(kMsgUpdate);
    material_->Message(kMsgUpdate);
    material_->Update(true, true);
}

}  // namespace cinema
