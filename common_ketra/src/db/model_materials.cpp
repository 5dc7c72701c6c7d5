/*
 * Decides which material ids the faces of a projector, accessory or lens model show, and records
 * next to each answer a status telling how it was reached. A projector or accessory takes its
 * zones from catalogue rows, while a lens takes its slots from the material names inside its
 * geometry. Resolving a projector describes its body first, then settles the lens through the
 * relations and describes that lens. The resulting facts can afterwards be turned into face lists,
 * which needs the same geometry that the facts were made from. An id of 0 stands for "none"
 * throughout, and the status gives the reason.
 */
#include "db/model_materials.h"

#include <algorithm>
#include <string_view>

namespace common_ketra {

namespace {

// The match is exact and case-sensitive. When several materials carry the same label, the first in
// list order wins.
const PbrMaterialRecord* FirstLabelled(const ProjectorDatabase& db, std::string_view label) {
    for (const PbrMaterialRecord& material : db.PbrMaterials()) {
        if (material.Label == label) return &material;
    }
    return nullptr;
}

std::int32_t FirstLabelledId(const ProjectorDatabase& db, std::string_view label) {
    const PbrMaterialRecord* material = FirstLabelled(db, label);
    return material ? material->IdPbrMaterial : 0;
}

// Joins the three conditions that DescribeItem reports as separate statuses: an id above 0, an
// existing record and a non-empty label.
bool IsUsableMaterial(const ProjectorDatabase& db, std::int32_t id) {
    if (id <= 0) return false;
    const PbrMaterialRecord* material = db.FindPbrMaterial(id);
    return material && !material->Label.empty();
}

// A procedural model keeps has_mesh false even when it has faces, yet its face_count is still
// filled in.
void DescribeGeometry(const ModelGeometry& geometry, ModelMaterialFacts& facts) {
    facts.procedural = geometry.procedural;
    facts.has_mesh = !geometry.procedural && !geometry.faces.empty();
    facts.face_count = static_cast<std::int32_t>(geometry.faces.size());
}

// The material zones of a mesh model listed in the catalogue's Model3DMaterial rows (a body or an accessory):
// one fact per row, in row order, covering the faces whose material index is the row's slot index. The item's
// own material stays its material; a zone only dresses its faces. Shown at rest.
void AnalyseCatalogueZones(const ProjectorDatabase& db, const ModelGeometry& geometry,
                           const std::vector<const Model3DMaterialRow*>& rows, ModelMaterialFacts& facts) {
    // Without rows the facts keep what DescribeItem set before the call: not analysed, with every
    // face unassigned.
    if (rows.empty()) return;
    // The two lists run in parallel, so with different lengths a material index cannot be tied to
    // its face.
    if (geometry.face_materials.size() != geometry.faces.size()) {
        facts.slots_status = kSlotsInconsistent;
        return;
    }
    bool any_used = false;
    for (const Model3DMaterialRow* row : rows) {
        LensSlotFact fact;
        fact.slot_index = row->SlotIndex;
        fact.slot_name = row->SlotName;
        fact.id_rest = row->IdPbrMaterial;
        fact.id_on = row->IdPbrMaterialOn;
        // Each row scans all the faces by itself, so two rows with the same slot index both get
        // the full count. The sum below has to allow for that.
        for (std::int32_t material : geometry.face_materials)
            fact.face_count += material == fact.slot_index ? 1 : 0;
        if (fact.face_count == 0) {
            fact.status = kSlotWithoutFaces;
        } else {
            fact.used = true;
            any_used = true;
            // Only the rest material is resolved; id_on is recorded but does not affect the
            // result.
            fact.resolved_id = IsUsableMaterial(db, fact.id_rest) ? fact.id_rest : 0;
            fact.status = fact.resolved_id > 0 ? kSlotShowsRest : kSlotNoMaterial;
        }
        facts.slots.push_back(std::move(fact));
    }
    // Zones that share a slot index cover the same faces once.
    std::vector<std::int32_t> counted;
    // Example: of 10 faces, 6 have index 0 and 3 have index 2. Rows for slots 0, 0 and 2 cover 6 +
    // 3 = 9 faces, leaving 1 unassigned; adding the repeated row again would give 15 and a
    // negative remainder.
    std::int32_t covered = 0;
    for (const LensSlotFact& fact : facts.slots) {
        if (!fact.used || std::find(counted.begin(), counted.end(), fact.slot_index) != counted.end())
            continue;
        counted.push_back(fact.slot_index);
        covered += fact.face_count;
    }
    facts.unassigned_faces = facts.face_count - covered;
    facts.slots_status = any_used ? kSlotsUsed : kSlotsUnused;
}

// The item's material and its model are examined independently, so a missing material does not
// stop the zones from being analysed. material_id stays 0 unless the record exists and has a
// label.
ModelMaterialFacts DescribeItem(const ProjectorDatabase& db, const std::string& model_name, std::int32_t id_material) {
    ModelMaterialFacts facts;
    if (id_material <= 0) {
        facts.material_status = kMaterialNotSet;
    } else if (const PbrMaterialRecord* material = db.FindPbrMaterial(id_material)) {
        if (material->Label.empty()) {
            facts.material_status = kMaterialUnlabelled;
        } else {
            facts.material_id = id_material;
            facts.material_status = kMaterialFound;
        }
    } else {
        facts.material_status = kMaterialMissing;
    }
    facts.model_name = model_name;
    const ModelGeometry* geometry = model_name.empty() ? nullptr : db.ModelGeometry(model_name);
    if (geometry) DescribeGeometry(*geometry, facts);
    // These defaults must be set before the zone analysis, which returns early in some cases and
    // relies on them.
    facts.slots_status = kSlotsNotAnalysed;
    facts.unassigned_faces = facts.face_count;
    if (geometry && facts.has_mesh)
        AnalyseCatalogueZones(db, *geometry, db.MaterialSlotsOfModel(model_name), facts);
    return facts;
}

// The slot facts of a lens geometry with at least one named slot and one material index per face.
void AnalyseLensSlots(const ProjectorDatabase& db, const ModelGeometry& geometry, bool lit, ModelMaterialFacts& facts) {
    const std::int32_t body = LensBodyMaterialId(db);
    const std::int32_t off = LensOffMaterialId(db);
    const std::int32_t on = LensOnMaterialId(db);
    // The slot index is the position in the full list, unnamed entries included, because
    // face_materials refers to those positions. Faces of an unnamed entry match no fact and end up
    // unassigned.
    for (std::size_t i = 0; i < geometry.materials.size(); ++i) {
        const std::string& name = geometry.materials[i];
        if (name.empty()) continue;
        LensSlotFact fact;
        fact.slot_index = static_cast<std::int32_t>(i);
        fact.slot_name = name;
        if (name == "LensOn") {
            fact.id_rest = off;
            fact.id_on = on;
        } else if (name == "LensOff") {
            // A "LensOff" slot shows the "LensBody" material, not the one labelled "LensOff",
            // which is the rest look of a "LensOn" slot. Its id_on stays 0, so lighting the lamp
            // does not change it.
            fact.id_rest = body;
        } else {
            fact.status = kSlotNotALensSlot;
        }
        facts.slots.push_back(std::move(fact));
    }
    for (std::int32_t material : geometry.face_materials) {
        for (LensSlotFact& fact : facts.slots) {
            if (fact.slot_index == material) {
                ++fact.face_count;
                // Slot indices are unique in this list, so at most one fact can match a face.
                break;
            }
        }
    }
    std::int32_t covered = 0;
    bool any_used = false;
    for (LensSlotFact& fact : facts.slots) {
        // Other named slots keep their face count for information, but their faces count as
        // unassigned. With 100 faces, 60 on "LensOn", 30 on "LensOff" and 10 on another name, 10
        // stay unassigned.
        if (fact.status == kSlotNotALensSlot) continue;
        if (fact.face_count == 0) {
            fact.status = kSlotWithoutFaces;
            continue;
        }
        // A slot is used as soon as it has faces, even if no usable material is found for it
        // below.
        fact.used = true;
        any_used = true;
        covered += fact.face_count;
        // With id_rest 9 and id_on 12, a lit lens chooses 12; with id_on 0 it falls back to 9. If
        // 12 is chosen but is not usable, the slot ends with no material rather than returning to
        // 9.
        const bool on_chosen = lit && fact.id_on > 0;
        const std::int32_t chosen = on_chosen ? fact.id_on : fact.id_rest;
        if (IsUsableMaterial(db, chosen)) {
            fact.resolved_id = chosen;
            fact.status = on_chosen ? kSlotShowsOn : kSlotShowsRest;
        } else {
            fact.resolved_id = 0;
            fact.status = kSlotNoMaterial;
        }
    }
    facts.unassigned_faces = facts.face_count - covered;
    facts.slots_status = any_used ? kSlotsUsed : kSlotsUnused;
}

}  // namespace

// Goes by the ids alone: unlike AnalyseLensSlots, it does not check that the material exists or
// has a label.
std::int32_t MaterialSlot::PbrMaterialId(bool lit) const {
    return lit && id_pbr_material_on > 0 ? id_pbr_material_on : id_pbr_material_rest;
}

std::int32_t LensBodyMaterialId(const ProjectorDatabase& db) { return FirstLabelledId(db, "LensBody"); }
std::int32_t LensOnMaterialId(const ProjectorDatabase& db) { return FirstLabelledId(db, "LensOn"); }
std::int32_t LensOffMaterialId(const ProjectorDatabase& db) { return FirstLabelledId(db, "LensOff"); }

std::int32_t ProjectorDatabase::ResolveLensOfProjector(std::int32_t id_projector, std::int32_t asked_lens,
                                                       std::int32_t* lens_status) const {
    std::int32_t status = 0;
    std::int32_t lens = asked_lens;
    if (asked_lens <= 0) {
        if (const RelationRecord* relation = DefaultRelation(id_projector)) {
            status = kLensDefault;
            lens = relation->IdLens;
        } else {
            // The asked value is returned unchanged, so the result can be 0 or negative and
            // callers must test it before looking up a lens.
            status = kLensNotAskedNoDefault;
        }
    } else if (const RelationRecord* relation = FindRelation(id_projector, asked_lens)) {
        status = kLensAsked;
        lens = relation->IdLens;
    } else if (const RelationRecord* fallback = DefaultRelation(id_projector)) {
        status = kLensDefaultInstead;
        lens = fallback->IdLens;
    } else {
        status = kLensAskedUnrelated;
    }
    if (lens_status) *lens_status = status;
    return lens;
}

ModelMaterialFacts DescribeModelMaterials(const ProjectorDatabase& db, const ProjectorRecord& projector) {
    return DescribeItem(db, projector.Model3DName, projector.IdPbrMaterial);
}

ModelMaterialFacts DescribeModelMaterials(const ProjectorDatabase& db, const AccessoryRecord& accessory) {
    return DescribeItem(db, accessory.Model3DName, accessory.IdPbrMaterial);
}

// Works in two stages: first the slots of the model, then one material for the lens as a whole,
// which depends on whether any slot is used.
ModelMaterialFacts DescribeLensModelMaterials(const ProjectorDatabase& db, const LensRecord& lens, bool lit) {
    ModelMaterialFacts facts;
    facts.model_name = lens.Model3DName;
    const ModelGeometry* geometry = lens.Model3DName.empty() ? nullptr : db.ModelGeometry(lens.Model3DName);
    if (lens.Model3DName.empty()) {
        facts.slots_status = kSlotsNotAnalysed;
    } else if (!geometry) {
        facts.slots_status = kSlotsModelMissing;
    } else {
        DescribeGeometry(*geometry, facts);
        bool named = false;
        for (const std::string& name : geometry->materials) named = named || !name.empty();
        // The order of these tests decides the status: a mesh with neither names nor faces counts
        // as not analysed, not as inconsistent. The procedural case leaves unassigned_faces at 0.
        if (geometry->procedural) {
            facts.slots_status = kSlotsProcedural;
        } else if (!named) {
            facts.slots_status = kSlotsNotAnalysed;
            facts.unassigned_faces = facts.face_count;
        } else if (geometry->faces.empty() || geometry->face_materials.size() != geometry->faces.size()) {
            facts.slots_status = kSlotsInconsistent;
            facts.unassigned_faces = facts.face_count;
        } else {
            AnalyseLensSlots(db, *geometry, lit, facts);
        }
    }

    bool any_used = false;
    for (const LensSlotFact& fact : facts.slots) any_used = any_used || fact.used;
    // Used slots take precedence, then the shared "LensBody" material, and the lens's own material
    // comes last. A material_id of 0 with kLensMaterialsFromSlots therefore means that the ids are
    // in the slots.
    const PbrMaterialRecord* lens_body = FirstLabelled(db, "LensBody");
    if (any_used) {
        facts.material_id = 0;
        facts.material_status = kLensMaterialsFromSlots;
    } else if (lens_body && lens_body->IdPbrMaterial > 0) {
        facts.material_id = lens_body->IdPbrMaterial;
        facts.material_status = kLensBodyMaterial;
    } else {
        const PbrMaterialRecord* own = lens.IdPbrMaterial > 0 ? db.FindPbrMaterial(lens.IdPbrMaterial) : nullptr;
        if (own && !own->Label.empty()) {
            facts.material_id = lens.IdPbrMaterial;
            facts.material_status = kLensOwnMaterial;
        } else {
            facts.material_id = 0;
            facts.material_status = own ? kLensOwnUnlabelled : kLensNoMaterial;
        }
    }
    return facts;
}

ProjectorModelMaterials ResolveProjectorModelMaterials(const ProjectorDatabase& db, std::int32_t id_projector,
                                                       std::int32_t asked_lens, bool lit) {
    ProjectorModelMaterials result;
    result.projector_id = id_projector;
    result.lens_asked = asked_lens;
    result.lit = lit;
    const ProjectorRecord* projector = db.FindProjector(id_projector);
    // An unknown projector still returns the request values, with has_projector false and no lens
    // resolved.
    if (!projector) return result;
    result.has_projector = true;
    result.projector = DescribeModelMaterials(db, *projector);
    result.lens_id = db.ResolveLensOfProjector(id_projector, asked_lens, &result.lens_status);
    if (result.lens_id > 0) {
        if (const LensRecord* lens = db.FindLens(result.lens_id)) {
            result.has_lens = true;
            result.lens = DescribeLensModelMaterials(db, *lens, lit);
        } else {
            // Replaces the status from the relation lookup, while lens_id keeps the id that could
            // not be found.
            result.lens_status = kLensNotInCatalogue;
        }
    }
    return result;
}

// Rescans the geometry because the facts hold face counts, not face numbers. Both the rest and the
// lit id are passed on, leaving the choice to MaterialSlot::PbrMaterialId; facts that share a slot
// index each get the same faces.
std::vector<MaterialSlot> ListModelMaterialSlots(const ModelMaterialFacts& lens_facts, const ModelGeometry& geometry) {
    std::vector<MaterialSlot> slots;
    bool any_used = false;
    for (const LensSlotFact& fact : lens_facts.slots) any_used = any_used || fact.used;
    if (!any_used || geometry.face_materials.size() != geometry.faces.size()) return slots;
    for (const LensSlotFact& fact : lens_facts.slots) {
        if (!fact.used) continue;
        MaterialSlot slot{fact.slot_index, fact.slot_name, fact.id_rest, fact.id_on, {}};
        for (std::size_t i = 0; i < geometry.face_materials.size(); ++i) {
            if (geometry.face_materials[i] == fact.slot_index) slot.faces.push_back(static_cast<std::int32_t>(i));
        }
        if (!slot.faces.empty()) slots.push_back(std::move(slot));
    }
    return slots;
}

std::uint64_t FindLensMaterialIds(const ProjectorDatabase& db, bool lit) {
    const std::int32_t body = LensBodyMaterialId(db);
    std::int32_t glass = 0;
    const PbrMaterialRecord* on = FirstLabelled(db, "LensOn");
    // A "LensOn" record whose id is not above 0 is treated as absent, so the glass falls back to
    // "LensOff" even when lit.
    if (on && lit && on->IdPbrMaterial > 0) {
        glass = on->IdPbrMaterial;
    } else {
        glass = LensOffMaterialId(db);
    }
    // Going through uint32_t prevents sign extension, which would let a negative body id overwrite
    // the glass half. Body 5 and glass 9 pack to 9 * 2^32 + 5 = 38654705669.
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(body)) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(glass)) << 32);
}

}  // namespace common_ketra
