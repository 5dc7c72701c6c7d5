/*
 * Keeps a projector's slide material and numbered test card matching its settings. SyncSlide
 * gathers the resolution, ratio and texts, obtains the material, and passes it to
 * SyncSlideMaterialShader, which sets the mapped or unmapped mode before choosing the shader. Only
 * then is the test card upgraded and filled, if the material has one. The mode and card steps
 * compare before they write, so a repeated call with nothing new sends no update from them. Every
 * write to a material or shader sits behind a main-thread check, and the other entry points lead
 * into these same functions.
 */
#include "projector/object/slides.h"

#include <algorithm>
#include <cmath>

#include "host/jobs.h"
#include "host/node_data.h"
#include "host/shader.h"
#include "image/test_card_params.h"
#include "math/optics_solver.h"
#include "preferences.h"
#include "projector/assembly/gate_box.h"
#include "projector/assembly/generated_images.h"
#include "projector/assembly/materials.h"
#include "projector/object/drawn_items.h"
#include "projector/object/lookups.h"
#include "projector/object/names.h"
#include "projector/object/projector_generator.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"
#include "shader/testpattern_shader.h"

namespace cinema {

namespace {

namespace card = common_ketra::card_id;

constexpr Int32 kMaterialLuminanceColourMode = 2303;
constexpr Int32 kSlidePreviewSize = 500;
// Differences up to this size count as equal, so rounding in stored reals does not trigger an
// update.
constexpr Float kSameReal = 1e-6;
const Vector kWhite(1.0, 1.0, 1.0);

// The shader the container's slot links, whatever its owner; none for anything else.
BaseShader* SlotShader(const BaseContainer& bc, Int32 slot) {
    // A missing entry, a value that is not a link, an empty link and a link to something other
    // than a shader all end as null here.
    const GeData* value = bc.GetDataPointer(slot);
    const BaseLink* link = value ? value->GetBaseLink() : nullptr;
    return dynamic_cast<BaseShader*>(link ? link->ForceGetLink() : nullptr);
}

BaseShader* FirstShaderOfType(const BaseMaterial* material, Int32 type) {
    if (!material) return nullptr;
    for (BaseShader* shader : material->GetShaders()) {
        if (shader && shader->GetType() == type) return shader;
    }
    return nullptr;
}

// Negative brightness is held at 0; a missing container or entry gives 1.
Float SlideBrightness(const BaseContainer* bc) {
    return bc ? std::max(bc->GetFloat(kSlideBrightness, 1.0), 0.0) : 1.0;
}

// A new shader of the type named and inserted into the material; none when it cannot be made.
BaseShader* AddShader(BaseMaterial& material, Int32 type, const char* name) {
    BaseShader* shader = BaseShader::Alloc(type);
    if (!shader) return nullptr;
    shader->SetName(String(name));
    // The material owns the shader from here on; the returned pointer is only for filling it in.
    material.InsertShader(shader);
    return shader;
}

// Sets the flag but never clears it, so one flag can collect the result of many calls. An entry
// that is missing counts as different and is written.
void SetIfDifferent(BaseContainer& bc, Int32 id, const GeData& value, bool& changed) {
    const GeData* current = bc.GetDataPointer(id);
    if (current && *current == value) return;
    bc.SetData(id, value);
    changed = true;
}

// An id the defaults do not hold leaves the container's value as it is.
void CopyFromDefaults(BaseContainer& bc, Int32 id) {
    if (const GeData* value = TestPatternDefaults().GetDataPointer(id)) bc.SetData(id, *value);
}

bool Near(Float a, Float b) {
    return std::abs(a - b) < kSameReal;
}

// Cards of versions 0 and 1 kept the name and model line where older layouts put them.
void UpgradeCardVersion(BaseContainer& bc) {
    // A missing coordinate reads as the old default, so a card that never stored its position
    // counts as unmoved. Moved cards keep their place.
    const bool old_name_position =
        Near(bc.GetFloat(card::kNameX, 0.08), 0.08) && Near(bc.GetFloat(card::kNameY, 0.04), 0.04);
    if (bc.Contains(card::kLegacyValueA)) {
        if (old_name_position) {
            CopyFromDefaults(bc, card::kNameX);
            CopyFromDefaults(bc, card::kNameY);
        }
        const Float size = bc.GetFloat(card::kLegacyValueA, 0.12);
        // Only an old size of 0.12 at the unmoved position is left unconverted. Otherwise the size
        // is rescaled by the card's aspect: 0.2 on 1920 x 1080 gives 0.2 x 0.63 x 1920 / 1080 =
        // 0.224, capped at 1. The width and height are floored at 1, which keeps the division
        // valid.
        if (!(old_name_position && Near(size, 0.12))) {
            const Float width = std::max<Float>(bc.GetInt32(card::kWidth, 1920), 1);
            const Float height = std::max<Float>(bc.GetInt32(card::kHeight, 1080), 1);
            bc.SetFloat(card::kNameHeight, std::min(size * 0.63 * width / height, 1.0));
        }
    }
    // The model line moves only when position and size all still hold the old defaults; one
    // changed value keeps all three.
    if (Near(bc.GetFloat(card::kModelX, 0.96), 0.96) && Near(bc.GetFloat(card::kModelY, 0.06), 0.06) &&
        Near(bc.GetFloat(card::kModelSize, 0.05), 0.05)) {
        CopyFromDefaults(bc, card::kModelX);
        CopyFromDefaults(bc, card::kModelY);
        CopyFromDefaults(bc, card::kModelSize);
    }
    // Written last and in every case, so that SyncSlide does not convert the card a second time.
    bc.SetInt32(card::kLegacyValueB, kTestCardVersion);
}

// The card's pixel size and ratio terms for a projector.
struct CardFrame {
    // These values stand when the projector is neither custom nor backed by a database record; the
    // ratio terms stay 0 for a custom projector too.
    Int32 width = 1920;
    Int32 height = 1080;
    Int32 scale = 1;
    Int32 ratio_h = 0;
    Int32 ratio_v = 0;
};

}  // namespace

BaseShader* FirstTestCardShader(const BaseMaterial* material) {
    return FirstShaderOfType(material, kTestPatternShaderId);
}

BaseMaterial* LinkedSlideMaterial(const BaseObject* projector) {
    const BaseContainer* bc = projector ? projector->GetDataInstance() : nullptr;
    BaseDocument* document = projector ? projector->GetDocument() : nullptr;
    if (!bc || !document) return nullptr;
    // The link is resolved in the projector's own document, so a projector outside a document has
    // no slide material; a link to something that is not a material gives null as well.
    return dynamic_cast<BaseMaterial*>(bc->GetLink(kProjectorSlideMaterial, document));
}

void SetSlideMaterialMode(BaseMaterial* material, bool mapped, Float brightness) {
    if (!material || material->GetType() != kMaterialType || !maxon::IsMainThread()) return;
    BaseContainer& bc = *material->GetDataInstance();
    bool changed = false;
    const Int32 active = mapped ? kMaterialLuminanceShader : kMaterialTransparencyShader;
    const Int32 inactive = mapped ? kMaterialTransparencyShader : kMaterialLuminanceShader;
    // The shader moves only into an empty slot. If the active slot already has one, that one stays
    // and the inactive link is just cleared, so afterwards one slot at most is linked.
    if (BaseShader* moved = SlotShader(bc, inactive)) {
        if (!SlotShader(bc, active)) bc.SetLink(active, moved);
        bc.SetData(inactive, GeData(BaseLink()));
        changed = true;
    }
    // Compares the state first, so a channel that is already right does not count as a change.
    const auto set_channel = [&](Int32 channel, bool on) {
        if (material->GetChannelState(channel) == on) return;
        material->SetChannelState(channel, on);
        changed = true;
    };
    set_channel(kChannelColour, false);
    set_channel(kChannelReflection, false);
    set_channel(kChannelTransparency, !mapped);
    set_channel(kChannelLuminance, mapped);
    // Brightness reaches the material only in mapped mode; an unmapped slide ignores the argument.
    if (mapped) {
        SetIfDifferent(bc, kSlidePreviewSize, GeData(Int32(11)), changed);
        SetIfDifferent(bc, kMaterialLuminanceColourMode, GeData(Int32(3)), changed);
        if (!bc.Contains(kMaterialLuminanceColour) || bc.GetVector(kMaterialLuminanceColour) != kWhite) {
            bc.SetVector(kMaterialLuminanceColour, kWhite);
            changed = true;
        }
        if (std::abs(bc.GetFloat(kMaterialLuminanceMix) - 1.0) > kSameReal) {
            bc.SetFloat(kMaterialLuminanceMix, 1.0);
            changed = true;
        }
        if (std::abs(bc.GetFloat(kMaterialLuminanceBrightness) - brightness) > kSameReal) {
            bc.SetFloat(kMaterialLuminanceBrightness, brightness);
            changed = true;
        }
    }
    // Stopping here keeps a material that is already right from being marked dirty and redrawn on
    // each sync.
    if (!changed) return;
    material->SetDirty(DirtyFlags::Data);
    material->Message(kMsgUpdate);
    material->Update(true, true);
}

// Works with a null projector too: the container is then null, which gives brightness 1 and no
// picture.
void SyncSlideMaterialShader(BaseObject* projector, BaseMaterial* material) {
    if (!material || !maxon::IsMainThread()) return;
    const BaseContainer* bc = projector ? projector->GetDataInstance() : nullptr;
    const bool mapped = UsesCameraMapping(projector);
    // The mode comes first because it may move a shader between the slots; the link below then
    // works on the slot that this mode shows.
    SetSlideMaterialMode(material, mapped, SlideBrightness(bc));
    const SetSlideMaterialShader link(material, mapped);
    const ProjectorRowState row = ReadProjectorRowState(projector);
    if (row.slide) {
        const Filename picture = bc ? bc->GetFilename(kProjectorSlideImage) : Filename();
        if (picture.IsPopulated()) {
            // Reuses the first bitmap shader whatever its name and overwrites its file, so
            // repeated syncs do not pile up shaders.
            BaseShader* shader = FirstShaderOfType(material, kBitmapShaderType);
            if (!shader) shader = AddShader(*material, kBitmapShaderType, "Slide image");
            if (!shader) return;
            bool written = false;
            SetIfDifferent(*shader->GetDataInstance(), kBitmapShaderFile, GeData(picture), written);
            link(shader, written);
        } else if (BaseShader* card_shader = FirstTestCardShader(material)) {
            // With neither a picture nor a test card in the material, the slot is left as the mode
            // step set it.
            link(card_shader, false);
        }
        return;
    }
    BaseShader* shader = FirstShaderOfType(material, kColourShaderType);
    if (!shader) shader = AddShader(*material, kColourShaderType, "Slide colour");
    if (!shader) return;
    BaseContainer& sc = *shader->GetDataInstance();
    bool written = false;
    // Colour and brightness are written as a pair, so brightness returns to 1 even when only the
    // colour differed.
    if (sc.GetVector(kColourShaderColour) != row.flat_colour || sc.GetFloat(kColourShaderBrightness) != 1.0) {
        sc.SetVector(kColourShaderColour, row.flat_colour);
        sc.SetFloat(kColourShaderBrightness, 1.0);
        written = true;
    }
    link(shader, written);
}

void SyncSlideMaterial(BaseObject* projector) {
    if (!maxon::IsMainThread()) return;
    BaseMaterial* material = LinkedSlideMaterial(projector);
    if (!material) return;
    // A linked material was found, so the projector and its container are known to exist.
    const BaseContainer& bc = *projector->GetDataInstance();
    const bool mapped = UsesCameraMapping(projector);
    SetSlideMaterialMode(material, mapped, SlideBrightness(&bc));
    // Read after the mode is set, so a shader just moved from the other slot is seen here.
    const BaseShader* shown = SlotShader(*material->GetDataInstance(),
                                         mapped ? kMaterialLuminanceShader : kMaterialTransparencyShader);
    const ProjectorRowState row = ReadProjectorRowState(projector);
    const Filename picture = bc.GetFilename(kProjectorSlideImage);
    bool in_line = false;
    // Three cases: a slide without a picture expects the test card, a slide with one expects a
    // bitmap of that very file, and no slide expects the flat colour. An empty slot fails all
    // three and is synced.
    if (shown && row.slide && !picture.IsPopulated()) {
        in_line = shown->GetType() == kTestPatternShaderId;
    } else if (shown && row.slide) {
        in_line = shown->GetType() == kBitmapShaderType &&
                  shown->GetDataInstance()->GetFilename(kBitmapShaderFile) == picture;
    } else if (shown) {
        in_line = shown->GetType() == kColourShaderType &&
                  shown->GetDataInstance()->GetVector(kColourShaderColour) == row.flat_colour;
    }
    if (!in_line) SyncSlideMaterialShader(projector, material);
}

// A null document means the object's own. The custom or database resolution is gathered first,
// then the material, its shader and the card are updated in that order.
void ProjectorGenerator::SyncSlide(BaseObject* object, BaseDocument* document) {
    BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (!document && object) document = object->GetDocument();
    if (!bc || !document) return;
    CardFrame frame;
    common_ketra::AutoNameParts names;
    if (IsCustomProjector(bc)) {
        frame.width = std::max(bc->GetInt32(kCustomMatrixWidth), Int32(1));
        frame.height = std::max(bc->GetInt32(kCustomMatrixHeight), Int32(1));
    } else {
        // Without a database record the frame keeps its 1920 x 1080 default, but the name parts
        // are still read.
        const ResolvedProjector* record = GetCachedModelRecord(bc);
        if (record && record->from_database) {
            frame.width = std::max(record->matrix_h, Int32(1));
            frame.height = std::max(record->matrix_v, Int32(1));
            frame.ratio_h = record->image_ratio_h;
            frame.ratio_v = record->image_ratio_v;
            frame.scale = common_ketra::ProjectorPixelScale(true, record->quad_pixel_drive,
                                                            bc->GetBool(kProjectorQuadPixel));
        }
        names = ReadAutoNameParts(bc);
    }
    // Below this point the scene is changed, so other threads stop here.
    if (!maxon::IsMainThread()) return;
    BaseMaterial* material = SlideMaterial(object, document);
    if (!material) return;
    const String name = SlideMaterialName(object);
    if (material->GetName() != name) material->SetName(name);
    SyncSlideMaterialShader(object, material);
    // Searches all the material's top-level shaders, not just the active slot, so the card stays
    // current even while a picture or a flat colour is shown.
    BaseShader* shader = FirstTestCardShader(material);
    if (!shader) return;
    BaseContainer* card_bc = shader->GetDataInstance();
    if (!card_bc) return;
    // Taken before the upgrade, as the last check compares against it. The upgrade also has to run
    // before the new width and height are written, because it converts with the size the card was
    // stored with.
    const Int32 start_version = card_bc->GetInt32(card::kLegacyValueB, 0);
    if (start_version <= 1) UpgradeCardVersion(*card_bc);

    bool written = false;
    const String projector_name = object->GetName();
    SetIfDifferent(*card_bc, card::kName, GeData(projector_name), written);
    SetIfDifferent(*card_bc, card::kLabel, GeData(ModelBehind(projector_name, String(names.model))), written);
    SetIfDifferent(*card_bc, card::kModel, GeData(String(names.lens)), written);
    // The pixel scale applies to both sides: a scale of 2 on a 1920 x 1080 matrix writes 3840 x
    // 2160.
    SetIfDifferent(*card_bc, card::kWidth, GeData(std::max(frame.scale * frame.width, Int32(1))), written);
    SetIfDifferent(*card_bc, card::kHeight, GeData(std::max(frame.scale * frame.height, Int32(1))), written);
    SetIfDifferent(*card_bc, card::kRatioWidth, GeData(std::max(frame.ratio_h, Int32(0))), written);
    SetIfDifferent(*card_bc, card::kRatioHeight, GeData(std::max(frame.ratio_v, Int32(0))), written);
    SetIfDifferent(*card_bc, card::kPatternScale, GeData(Int32(1)), written);
    SetIfDifferent(*card_bc, card::kBackgroundColour, GeData(bc->GetVector(kProjectorCasingColour, kWhite)),
                   written);
    SetIfDifferent(*card_bc, card::kOverlayFile, GeData(ProjectorPreferences::GetFileName1180()), written);
    SetIfDifferent(*card_bc, card::kOverlaySize, GeData(ProjectorPreferences::GetReal1182()), written);
    SetIfDifferent(*card_bc, card::kNameScale, GeData(ProjectorPreferences::GetReal1183()), written);
    // An upgrade can change the card without setting the flag, but it also changes the version, so
    // the update is still sent.
    if (!written && card_bc->GetInt32(card::kLegacyValueB, 0) == start_version) return;
    shader->Message(kMsgUpdate);
    material->Message(kMsgUpdate);
    material->Update(true, false);
}

void SyncProjectorSlide(BaseObject* projector) {
    auto* generator = projector ? projector->GetNodeData<ProjectorGenerator>() : nullptr;
    if (!generator) return;
    // The null document makes SyncSlide use the projector's own. The materials below are synced
    // even when SyncSlide stopped early.
    generator->SyncSlide(projector, nullptr);
    if (BaseDocument* document = projector->GetDocument())
        generator->SyncProjectorMaterials(projector, document);
}

void SyncAllProjectorSlides(BaseDocument* document) {
    if (!document || !maxon::IsMainThread()) return;
    std::vector<BaseObject*> projectors;
    // The projectors are listed before the first sync, so the object tree is not being walked
    // while materials change.
    ListProjectorObjects(document->GetFirstObject(), projectors);
    for (BaseObject* op : projectors) {
        if (auto* generator = op->GetNodeData<ProjectorGenerator>()) generator->SyncSlide(op, document);
    }
}

// Does nothing for a projector without a linked material or test card, so a rename alone does not
// start a full sync there.
void SyncTestCardNameOnRename(BaseObject* projector) {
    if (!maxon::IsMainThread()) return;
    auto* generator = projector ? projector->GetNodeData<ProjectorGenerator>() : nullptr;
    BaseMaterial* material = LinkedSlideMaterial(projector);
    if (!generator || !material) return;
    BaseShader* shader = FirstTestCardShader(material);
    const BaseContainer* card_bc = shader ? shader->GetDataInstance() : nullptr;
    if (!card_bc) return;
    // Both conditions are needed: a card of version 0 or 1 goes through the sync even when its
    // name already matches, because it still has to be upgraded.
    if (card_bc->GetInt32(card::kLegacyValueB, 0) > 1 &&
        card_bc->GetString(card::kName) == projector->GetName())
        return;
    generator->SyncSlide(projector, nullptr);
}

}  // namespace cinema
