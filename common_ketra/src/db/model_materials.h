// Catalogue-side model and material facts: the 3D model and PBR material of a projector, lens or accessory,
// the named material slots of a lens model ("LensOn", "LensOff") and the catalogue's material zones of a body
// or accessory mesh (its Model3DMaterial rows), which material each shows at rest and while the projector is
// lit, and the faces each slot covers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/projector_database.h"

namespace common_ketra {

// material_status values.
inline constexpr std::int32_t kMaterialFound = 7;          // projector, accessory: a labelled material
inline constexpr std::int32_t kMaterialNotSet = 8;         // IdPbrMaterial 0 or below
inline constexpr std::int32_t kMaterialMissing = 9;        // no material with that id
inline constexpr std::int32_t kMaterialUnlabelled = 10;    // the material's Label is empty
inline constexpr std::int32_t kLensBodyMaterial = 11;      // lens: the "LensBody" material
inline constexpr std::int32_t kLensOwnMaterial = 12;       // lens: its own labelled material
inline constexpr std::int32_t kLensOwnUnlabelled = 13;     // lens: its own material has no Label
inline constexpr std::int32_t kLensNoMaterial = 14;        // lens: no usable material
inline constexpr std::int32_t kLensMaterialsFromSlots = 15;

// slots_status values.
inline constexpr std::int32_t kSlotsNotAnalysed = 16;
inline constexpr std::int32_t kSlotsUsed = 17;
inline constexpr std::int32_t kSlotsUnused = 18;
inline constexpr std::int32_t kSlotsInconsistent = 19;     // named slots but no faces, or lists of other lengths
inline constexpr std::int32_t kSlotsProcedural = 20;
inline constexpr std::int32_t kSlotsModelMissing = 21;

// LensSlotFact status values.
inline constexpr std::int32_t kSlotShowsRest = 22;
inline constexpr std::int32_t kSlotShowsOn = 23;
inline constexpr std::int32_t kSlotNoMaterial = 24;
inline constexpr std::int32_t kSlotWithoutFaces = 25;
inline constexpr std::int32_t kSlotNotALensSlot = 26;

// lens_status values.
inline constexpr std::int32_t kLensAsked = 1;
inline constexpr std::int32_t kLensDefault = 2;            // none asked; the default relation's lens
inline constexpr std::int32_t kLensDefaultInstead = 3;     // the asked lens has no relation; the default one
inline constexpr std::int32_t kLensAskedUnrelated = 4;     // no relation and no default: the asked lens
inline constexpr std::int32_t kLensNotAskedNoDefault = 5;
inline constexpr std::int32_t kLensNotInCatalogue = 6;

struct LensSlotFact {
    std::int32_t slot_index = 0;
    std::string slot_name;
    std::int32_t id_rest = 0;
    std::int32_t id_on = 0;
    std::int32_t face_count = 0;
    bool used = false;
    std::int32_t resolved_id = 0;
    std::int32_t status = 0;
};

struct ModelMaterialFacts {
    std::string model_name;
    bool has_mesh = false;
    bool procedural = false;
    std::int32_t face_count = 0;
    std::int32_t material_id = 0;
    std::int32_t material_status = 0;
    std::int32_t slots_status = 0;
    std::vector<LensSlotFact> slots;
    std::int32_t unassigned_faces = 0;
};

struct ProjectorModelMaterials {
    std::int32_t projector_id = 0;
    bool has_projector = false;
    std::int32_t lens_asked = 0;
    std::int32_t lens_id = 0;
    std::int32_t lens_status = 0;
    bool has_lens = false;
    bool lit = false;
    ModelMaterialFacts projector;
    ModelMaterialFacts lens;
};

// One material slot of a model with the faces it covers (ascending). The field names are also the JSON keys.
struct MaterialSlot {
    std::int32_t slot_index = 0;
    std::string slot_name;
    std::int32_t id_pbr_material_rest = 0;
    std::int32_t id_pbr_material_on = 0;
    std::vector<std::int32_t> faces;

    // The lit material when lit and set, else the rest material.
    std::int32_t PbrMaterialId(bool lit) const;
    bool operator==(const MaterialSlot&) const = default;
};

// The first PBR material labelled exactly "LensBody", "LensOn" or "LensOff"; 0 when none.
std::int32_t LensBodyMaterialId(const ProjectorDatabase& db);
std::int32_t LensOnMaterialId(const ProjectorDatabase& db);
std::int32_t LensOffMaterialId(const ProjectorDatabase& db);

ModelMaterialFacts DescribeModelMaterials(const ProjectorDatabase& db, const ProjectorRecord& projector);
ModelMaterialFacts DescribeModelMaterials(const ProjectorDatabase& db, const AccessoryRecord& accessory);
ModelMaterialFacts DescribeLensModelMaterials(const ProjectorDatabase& db, const LensRecord& lens, bool lit);
ProjectorModelMaterials ResolveProjectorModelMaterials(const ProjectorDatabase& db, std::int32_t id_projector,
                                                       std::int32_t asked_lens, bool lit);
std::vector<MaterialSlot> ListModelMaterialSlots(const ModelMaterialFacts& lens_facts, const ModelGeometry& geometry);

// The lens body material in the low 32 bits and the glass (the "LensOn" material when lit and above 0, else
// the "LensOff" one) in the high 32 bits.
std::uint64_t FindLensMaterialIds(const ProjectorDatabase& db, bool lit);
constexpr std::int32_t LensBodyIdOf(std::uint64_t packed) { return static_cast<std::int32_t>(packed & 0xffffffffu); }
constexpr std::int32_t LensGlassIdOf(std::uint64_t packed) { return static_cast<std::int32_t>(packed >> 32); }

}  // namespace common_ketra
