/*
 * Makes the document materials that projectors wear, applies the preferences to them and removes
 * those no longer needed. The sync works from the resolved record of a catalogue model or from the
 * settled casing of a custom one. The purge goes the other way: it gathers the names the
 * document's projectors may ask for, and takes marked materials outside that list unless a texture
 * tag still holds them. Body and part materials are thus matched by name, so a material the sync
 * makes must also be named by the collecting helpers, or the purge may take it.
 */
#include "projector/object/plugin_materials.h"

#include "database_access.h"
#include "db/model_materials.h"
#include "host/jobs.h"
#include "host/node_data.h"
#include "host/tags.h"
#include "math/frame_choice.h"
#include "preferences.h"
#include "projector/assembly/casing_material.h"
#include "projector/assembly/custom_casing_build.h"
#include "projector/assembly/material_names.h"
#include "projector/assembly/materials.h"
#include "projector/assembly/projector_builder.h"
#include "projector/object/consistency.h"
#include "projector/object/projector_generator.h"
#include "projector/object/settle.h"
#include "projector/object/view_refresh.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

const Vector kWhite(1.0, 1.0, 1.0);

// Returns 0 for a material without a container. Callers use the container directly only after the
// marker has matched one of the plugin's kinds.
Int32 MarkerOf(const BaseMaterial& material) {
    const BaseContainer* bc = material.GetDataInstance();
    return bc ? bc->GetInt32(kSystemMaterialMarker) : 0;
}

// The name of the catalogue PBR material in the colour; nothing for a missing record or an empty label.
void AddPbrName(const common_ketra::ProjectorDatabase& database, Int32 pbr_id, const Vector& colour,
                std::vector<String>& names) {
    // An id of 0 or less stands for no material and is not looked up, so callers can pass ids
    // unchecked. The colour is part of the name: one record in white and in grey gives two names.
    const common_ketra::PbrMaterialRecord* record = pbr_id > 0 ? database.FindPbrMaterial(pbr_id) : nullptr;
    if (record && !record->Label.empty()) names.push_back(ColourMaterialName(record->Label, colour));
}

void AddModelNames(const common_ketra::ProjectorDatabase& database, const std::string& model,
                   std::vector<String>& names) {
    std::vector<std::string> zone_names;
    CollectModelMaterialNames(&database, model, zone_names);
    for (std::string& name : zone_names) names.push_back(String(std::move(name)));
}

// A slot can show its resting or its lit material, so both names count as used whatever the
// present state.
void AddSlotNames(const common_ketra::ProjectorDatabase& database,
                  const std::vector<ModelMaterialSlot>& slots, std::vector<String>& names) {
    for (const ModelMaterialSlot& slot : slots) {
        AddPbrName(database, slot.id_pbr_material_rest, kWhite, names);
        AddPbrName(database, slot.id_pbr_material_on, kWhite, names);
    }
}

// Accessories are worn in the chassis colour by the build and counted white by the catalogue: both names.
void AddAccessoryName(const common_ketra::ProjectorDatabase& database, Int32 id_accessory,
                      const Vector& chassis, std::vector<String>& names) {
    const common_ketra::AccessoryRecord* accessory = database.FindAccessory(id_accessory);
    if (!accessory) return;
    // For a white chassis both names are the same. The double entry does no harm, as the list is
    // only searched for a match.
    const std::int32_t pbr = common_ketra::DescribeModelMaterials(database, *accessory).material_id;
    AddPbrName(database, pbr, kWhite, names);
    AddPbrName(database, pbr, chassis, names);
}

void AddCatalogueProjectorNames(BaseObject* object, const BaseContainer& bc,
                                const common_ketra::ProjectorDatabase& database, std::vector<String>& names) {
    const Int32 model = bc.GetInt32(kProjectorModel);
    const common_ketra::ProjectorModelMaterials facts =
        common_ketra::ResolveProjectorModelMaterials(database, model, bc.GetInt32(kProjectorLens), false);
    // The colour the build dresses the body in (4010 lifted to half brightness).
    const Vector chassis = LiftedChassisColour(bc);
    if (facts.has_projector) {
        AddPbrName(database, facts.projector.material_id, chassis, names);
        AddModelNames(database, facts.projector.model_name, names);
    }
    if (facts.has_lens) {
        AddPbrName(database, facts.lens.material_id, kWhite, names);
        AddModelNames(database, facts.lens.model_name, names);
    }
    // The frame follows from the choice in force, and a result of 0 or less means that none is
    // worn.
    const std::int32_t frame = common_ketra::AccessoryIdFromFrameChoice(EffectiveFrameChoice(&bc));
    if (frame > 0) AddAccessoryName(database, frame, chassis, names);
    for (const common_ketra::ProjectorAccessoryRow* row : database.ProjectorAccessories(model)) {
        // Accessories that are frames are passed over here, because only the chosen frame counts
        // and it has been added above.
        if (row && !database.FindAccessoryFrame(row->IdAccessory))
            AddAccessoryName(database, row->IdAccessory, chassis, names);
    }
    // The cached record adds the slots the projector was resolved with. They may repeat names
    // found above, and a record that does not come from the database adds nothing.
    auto* generator = object->GetNodeData<ProjectorGenerator>();
    const ResolvedProjector* record = generator ? generator->GetCachedModelRecord(&bc) : nullptr;
    if (record && record->from_database) {
        AddSlotNames(database, record->body_material_slots, names);
        AddSlotNames(database, record->lens_material_slots, names);
    }
}

// The lens materials a custom projector's casing wears: the lens body and the unlit glass ("LensBody",
// "LensOff"), and the lit glass ("LensOn") that its lens-on material copies.
struct CustomLensMaterials {
    // 0 stands for a material that was not found; AddPbrName skips it.
    Int32 body = 0;
    Int32 glass = 0;
    Int32 lit_glass = 0;
};
CustomLensMaterials FindCustomLensMaterials(const common_ketra::ProjectorDatabase& database) {
    // Each call returns the body and the glass id packed into one 64-bit number, which the two
    // helpers take apart. The body is read from the unlit pair alone, so the lit pair contributes
    // just its glass.
    const std::uint64_t unlit = common_ketra::FindLensMaterialIds(database, false);
    const std::uint64_t lit = common_ketra::FindLensMaterialIds(database, true);
    return {common_ketra::LensBodyIdOf(unlit), common_ketra::LensGlassIdOf(unlit),
            common_ketra::LensGlassIdOf(lit)};
}

void AddCustomProjectorNames(const BaseContainer& bc, const common_ketra::ProjectorDatabase* database,
                             std::vector<String>& names) {
    const CasingMaterialSpec box = ReadBodyBox(bc);
    names.push_back(CustomCasingMaterialName(box, box.colour));
    // The casing's name comes from the object's own sizes and colour and needs no catalogue; the
    // lens names do.
    if (!database) return;
    const CustomLensMaterials lens = FindCustomLensMaterials(*database);
    AddPbrName(*database, lens.body, kWhite, names);
    AddPbrName(*database, lens.glass, kWhite, names);
    AddPbrName(*database, lens.lit_glass, kWhite, names);
}

bool NameIn(const String& name, const std::vector<String>& names) {
    for (const String& used : names) {
        if (used == name) return true;
    }
    return false;
}

}  // namespace

void ApplyPreferencesToPluginMaterials(BaseDocument* document) {
    if (!document || !maxon::IsMainThread()) return;
    const Float mix = ProjectorPreferences::GetReal1000();
    const Float brightness = ProjectorPreferences::GetReal1001();
    for (BaseMaterial* material : document->GetMaterials()) {
        const Int32 marker = MarkerOf(*material);
        bool changed = false;
        // Part materials take the brightness preference. Body materials have their luminance
        // brightness held at 0 and take the mix preference instead, which goes with mix mode 1.
        if (marker == kPartMaterialMarker) {
            changed = SetRealIfChanged(material, kMaterialLuminanceBrightness, brightness);
        } else if (marker == kBodyMaterialMarker) {
            changed = SetRealIfChanged(material, kMaterialLuminanceBrightness, 0.0);
            BaseContainer& bc = *material->GetDataInstance();
            if (bc.GetInt32(kMaterialLuminanceMixMode) != 1) {
                bc.SetInt32(kMaterialLuminanceMixMode, 1);
                changed = true;
            }
            // The call stands left of the "or" on purpose: the other way round it would be skipped
            // once something had changed, and the mix would not be written.
            changed = SetRealIfChanged(material, kMaterialLuminanceMix, mix) || changed;
        }
        if (changed) material->Message(kMsgUpdate);
    }
}

void ProjectorGenerator::SyncProjectorMaterials(BaseObject* object, BaseDocument* document) {
    BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (!bc || !document || !maxon::IsMainThread()) return;
    // Materials that are found and reused leave this count alone, so a different count at the end
    // shows that new ones were made.
    const std::size_t count_before = document->GetMaterials().size();
    if (!bc->GetLink(kProjectorSlideMaterial, document)) SyncSlide(object, document);
    if (!IsCustomProjector(bc)) {
        const ResolvedProjector* record = GetCachedModelRecord(bc);
        if (record && record->from_database) {
            // A copy, because the pointer leads into the generator's cache, and the loops below
            // should not depend on that record staying in place while materials are made.
            const ResolvedProjector r = *record;
            // The body, the caps and the hand accessory are made in the chassis colour, the lens
            // and the slots in white. The name helpers above must use the same colours for the
            // purge to recognise them.
            ProjectorMaterialForPbr(document, r.body_pbr_material, true, r.chassis_colour);
            ProjectorMaterialForPbr(document, r.lens_pbr_material, false, kWhite);
            for (const auto* slots : {&r.body_material_slots, &r.lens_material_slots}) {
                for (const ModelMaterialSlot& slot : *slots) {
                    ProjectorMaterialForPbr(document, slot.id_pbr_material_rest, false, kWhite);
                    ProjectorMaterialForPbr(document, slot.id_pbr_material_on, false, kWhite);
                }
            }
            for (const AccessoryPart& cap : r.caps)
                ProjectorMaterialForPbr(document, cap.pbr_material, false, r.chassis_colour);
            if (r.has_hand_accessory)
                ProjectorMaterialForPbr(document, r.hand_accessory.pbr_material, false, r.chassis_colour);
            for (const ModelMaterialSlot& slot : r.lens_material_slots) {
                // The projector gets one lens-on material, copied from the first lens slot that
                // has a lit one; later slots are not considered.
                if (slot.id_pbr_material_on > 0) {
                    LensOnMaterial(object, document, slot.id_pbr_material_on);
                    break;
                }
            }
        }
    } else {
        // The material is made from the settled casing and not from the live fields, so that
        // dragging a size does not leave a new material behind for each step.
        CasingMaterialSpec cached = ReadStoredCasing(*bc);
        // On the first run, or when a stored side is not positive, the live casing is taken as
        // settled at once. The vectors hold width, height and depth, then lens offset x, offset y
        // and diameter; ReadStoredCasing depends on this layout.
        if (!bc->GetBool(kCasingSettled) || cached.width <= 0.0 || cached.height <= 0.0 ||
            cached.depth <= 0.0) {
            cached = ReadCustomCasing(*bc);
            bc->SetBool(kCasingSettled, true);
            bc->SetVector(kCasingSettledBody, Vector(cached.width, cached.height, cached.depth));
            bc->SetVector(kCasingSettledLens,
                          Vector(cached.lens_offset_x, cached.lens_offset_y, cached.lens_diameter));
            bc->SetVector(kCasingSettledColour, cached.colour);
        }
        CustomCasingMaterial(document, cached, cached.colour);
        // When the live fields would give the material another name, the casing has been edited
        // since it settled. The settle job is scheduled to catch up, and the settled material
        // serves until then.
        if (!CasingMaterialNameUnchanged(cached, ReadCustomCasing(*bc))) ScheduleCasingSettle(object);
        if (const auto database = AcquireProjectorDatabase()) {
            const CustomLensMaterials lens = FindCustomLensMaterials(*database);
            ProjectorMaterialForPbr(document, lens.body, false, kWhite);
            ProjectorMaterialForPbr(document, lens.glass, false, kWhite);
            // A separate lit material is made only if the lit glass differs from the unlit one;
            // with equal ids, including both 0, there is nothing to switch.
            if (lens.lit_glass != lens.glass) LensOnMaterial(object, document, lens.lit_glass);
        }
        if (RefitCustomFrameToBody(bc)) object->SetDirty(DirtyFlags::Data | DirtyFlags::Description);
    }
    if (document->GetMaterials().size() != count_before) {
        // The object must build again to pick up materials that did not exist at its last build.
        object->SetDirty(DirtyFlags::Data);
        QueueViewRefreshJob();
    }
    materials_synced = true;
}

// The callback returns true to keep the walk going through the whole tree. A kind other than
// catalogue is treated as custom and gives its casing name even without a database, while
// catalogue projectors can be named only with one.
void CollectUsedMaterialNames(BaseObject* first, const common_ketra::ProjectorDatabase* database,
                              std::vector<String>& names) {
    WalkObjectTree(first, [&](BaseObject* op) {
        const BaseContainer* bc = op->GetDataInstance();
        if (op->GetType() == kProjectorBuilderObjectId) {
            String name;
            if (BuilderCasingMaterialName(op, &name)) names.push_back(name);
        } else if (op->GetType() == kProjectorObjectId && bc) {
            if (bc->GetInt32(kProjectorKind) != kCatalogueProjector) {
                AddCustomProjectorNames(*bc, database, names);
            } else if (database) {
                AddCatalogueProjectorNames(op, *bc, *database, names);
            }
        }
        return true;
    });
}

// Siblings are covered by the loop, children and both caches by recursion. The caches matter
// because generated objects carry their texture tags there, and a material used only by them would
// otherwise look free.
void CollectTaggedMaterials(BaseObject* first, std::set<const BaseMaterial*>& materials) {
    for (BaseObject* op = first; op; op = op->GetNext()) {
        for (const BaseTag* tag : op->GetTags()) {
            if (tag->GetType() != kTextureTagType) continue;
            if (const auto* texture = dynamic_cast<const TextureTag*>(tag)) {
                if (const BaseMaterial* material = texture->GetMaterial()) materials.insert(material);
            }
        }
        CollectTaggedMaterials(op->GetDown(), materials);
        CollectTaggedMaterials(op->GetDeformCache(), materials);
        CollectTaggedMaterials(op->GetCache(), materials);
    }
}

// The result tells whether the work is finished: false means wrong thread, no document, or unused
// materials that a tag still holds, so that a later run can try again. Having nothing to remove
// counts as finished.
bool PurgeUnusedProjectorMaterials(BaseDocument* document) {
    if (!document || !maxon::IsMainThread()) return false;
    const auto database = AcquireProjectorDatabase();
    // Without a catalogue every catalogue material would look unused.
    if (!database) return true;
    std::vector<String> used;
    CollectUsedMaterialNames(document->GetFirstObject(), database.get(), used);
    // The white materials of the catalogue's 3D model rows count as used even if no projector in
    // the document wears them at the moment.
    for (const common_ketra::Model3DMaterialRow& row : database->Model3DMaterials()) {
        AddPbrName(*database, row.IdPbrMaterial, kWhite, used);
        AddPbrName(*database, row.IdPbrMaterialOn, kWhite, used);
    }
    // Collected first and removed later, since taking materials out during this loop would change
    // the list it runs over.
    std::vector<BaseMaterial*> candidates;
    for (BaseMaterial* material : document->GetMaterials()) {
        const Int32 marker = MarkerOf(*material);
        if (marker == kBodyMaterialMarker || marker == kPartMaterialMarker) {
            if (!NameIn(material->GetName(), used)) candidates.push_back(material);
        } else if (marker == kLensOnMaterialMarker) {
            // A lens-on material belongs to one projector through its link, so it is judged by
            // that link and not by its name. It becomes a candidate once the link no longer leads
            // to an object.
            if (!dynamic_cast<BaseObject*>(
                    material->GetDataInstance()->GetLink(kLensOnProjectorLink, document)))
                candidates.push_back(material);
        }
    }
    if (candidates.empty()) return true;
    // The walk over the tags and caches can be long, so it is made only when there is something to
    // remove.
    std::set<const BaseMaterial*> tagged;
    CollectTaggedMaterials(document->GetFirstObject(), tagged);
    // No undo step: what the purge removes, a projector that needs it makes again.
    bool all_gone = true;
    for (BaseMaterial* material : candidates) {
        // A tag still refers to this material, and freeing it would pull it from under the object.
        // It stays, and the result reports that the purge is incomplete.
        if (tagged.count(material)) {
            all_gone = false;
            continue;
        }
        // Taken out of the document before it is freed, so that the document's list does not keep
        // a pointer to released memory.
        material->Remove();
        BaseMaterial::Free(material);
    }
    return all_gone;
}

}  // namespace cinema
