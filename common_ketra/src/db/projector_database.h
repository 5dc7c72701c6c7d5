// The in-memory projector catalogue: one record list per catalogue table, hash indices over them and the
// finders the rest of the system asks. Created empty for one catalogue file, loaded once, then only read; the
// database cache hands it out through shared pointers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/catalogue_query_records.h"
#include "db/catalogue_records.h"
#include "db/database_manifest.h"
#include "db/model_geometry_cache.h"

namespace common_ketra {

// Load status values.
inline constexpr std::int32_t kDatabaseStatusOk = 0;
// The file is missing, or it is a plain SQLite file that cannot be opened.
inline constexpr std::int32_t kDatabaseStatusMissing = 1;
inline constexpr std::int32_t kDatabaseStatusUnsupportedSchema = 2;
// The file is not plain SQLite and cannot be opened (an enciphered catalogue that cannot be deciphered).
inline constexpr std::int32_t kDatabaseStatusUnreadable = 3;
// The file is not plain SQLite and is larger than kMaxCatalogueFileBytes, so it is not read at all.
inline constexpr std::int32_t kDatabaseStatusTooLarge = 4;

// The development catalogue of the build tree: data/db/projectors.db under the library's data root.
std::filesystem::path DefaultDatabasePath();

// The key of the relation indices: projector in the high 32 bits, lens in the low 32 bits.
constexpr std::uint64_t RelationKey(std::int32_t id_projector, std::int32_t id_lens) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(id_projector)) << 32) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(id_lens));
}

class ProjectorDatabase {
public:
    explicit ProjectorDatabase(std::filesystem::path path);

    // Reset, read every table, build the indices, read the manifest beside the file. True when the tables
    // were read; otherwise the status says why (1, 2 or 3) and everything stays empty. A file-system error while
    // telling a missing file from an unreadable one passes through.
    bool Load();
    // Back to empty and not loaded; the path stays.
    void Reset();
    // Builds every index from the record lists; a later duplicate id replaces an earlier one.
    void BuildDatabaseIndices();

    const std::filesystem::path& Path() const { return path_; }
    const DatabaseManifest& Manifest() const { return manifest_; }
    bool Loaded() const { return loaded_; }
    std::int32_t Status() const { return status_; }
    SchemaVersion Schema() const { return schema_; }

    const CatalogueTables& Tables() const { return tables_; }
    const std::vector<LookupRow>& Brands() const { return tables_.brands; }
    const std::vector<ProjectorRecord>& Projectors() const { return tables_.projectors; }
    const std::vector<LensRecord>& Lenses() const { return tables_.lenses; }
    const std::vector<RelationRecord>& Relations() const { return tables_.relations; }
    const std::vector<AccessoryRecord>& Accessories() const { return tables_.accessories; }
    const std::vector<PbrMaterialRecord>& PbrMaterials() const { return tables_.pbr_materials; }
    const std::vector<Model3DMaterialRow>& Model3DMaterials() const { return tables_.model_materials; }

    // Finders: the record with that id, or none.
    const LookupRow* FindBrand(std::int32_t id_brand) const;
    const SeriesRow* FindSeries(std::int32_t id_serie) const;
    const LookupRow* FindChassisColor(std::int32_t id_chassis_color) const;
    const LookupRow* FindLensMounting(std::int32_t id_lens_mounting) const;
    const LookupRow* FindChipTechnology(std::int32_t id_chip_technology) const;
    const LookupRow* FindLampType(std::int32_t id_lamp_type) const;
    const LookupRow* FindLensType(std::int32_t id_lens_type) const;
    const LookupRow* FindFrameType(std::int32_t id_frame_type) const;
    const LookupRow* FindAccessoryType(std::int32_t id_accessory_type) const;
    const ProjectorRecord* FindProjector(std::int32_t id_projector) const;
    const LensRecord* FindLens(std::int32_t id_lens) const;
    const RelationRecord* FindRelation(std::int32_t id_projector, std::int32_t id_lens) const;
    const AccessoryRecord* FindAccessory(std::int32_t id_accessory) const;
    const PbrMaterialRecord* FindPbrMaterial(std::int32_t id_pbr_material) const;
    const AccessoryFrameRow* FindAccessoryFrame(std::int32_t id_accessory) const;

    // The first relation of the projector (ascending lens id) whose IsDefault is set.
    const RelationRecord* DefaultRelation(std::int32_t id_projector) const;
    std::vector<const RelationAccessoryRow*> RelationAccessories(std::int32_t id_projector, std::int32_t id_lens) const;
    std::vector<const ProjectorAccessoryRow*> ProjectorAccessories(std::int32_t id_projector) const;
    std::vector<const ConflictRow*> ConflictsOf(std::int32_t id_projector, std::int32_t id_lens) const;
    // The conflict type of the accessory for the pair; 0 when there is none.
    std::int32_t ConflictType(std::int32_t id_projector, std::int32_t id_lens, std::int32_t id_accessory) const;
    // The projector's lenses by ascending PriorityLensesRange, ties by ascending lens id; relations whose lens
    // is not in the catalogue are left out.
    std::vector<const LensRecord*> LensesOfProjector(std::int32_t id_projector) const;
    // The material slots of a model, by ascending slot index.
    std::vector<const Model3DMaterialRow*> MaterialSlotsOfModel(std::string_view model_name) const;

    // The parsed geometry of a model, loaded from the catalogue file on first use and owned by the geometry
    // cache; none for the empty name and for a model that can't be loaded. Safe from any thread.
    const common_ketra::ModelGeometry* ModelGeometry(std::string_view model_name) const;
    const Model3DGeometryCache& GeometryCache() const { return *geometry_cache_; }

    // The lens a projector uses: the asked lens when the pair has a relation, else the default relation's lens,
    // else the asked value; `lens_status` gets the status (kLensAsked ... kLensNotAskedNoDefault).
    std::int32_t ResolveLensOfProjector(std::int32_t id_projector, std::int32_t asked_lens,
                                        std::int32_t* lens_status = nullptr) const;

    // Pick lists and model picks.
    // The projectors of a brand (every projector for 0 or less) as (id, Label, else Ref, else "Projector"),
    // stably sorted by label.
    std::vector<CatalogueEntry> ListProjectors(std::int32_t id_brand) const;
    // The default relation's lens when that lens exists, else the first lens by priority; 0 when none.
    std::int32_t DefaultLensOfProjector(std::int32_t id_projector) const;
    void DefaultLensAndRatio(std::int32_t id_projector, std::int32_t& id_lens, double& throw_ratio) const;
    // The throw ratio to use after a model pick: the commercial minimum (at least 0.01), or the wanted ratio
    // (above 0) clamped into the commercial range.
    ModelPickResult ResolveThrowRatio(std::int32_t id_projector, std::int32_t id_lens, double wanted_ratio) const;
    ProjectorDescription DescribeProjector(std::int32_t id_projector, std::int32_t id_lens, bool quad_pixel_on) const;
    // The projector's accessories (with the pair's conflict type when a lens is given), then the pair's.
    std::vector<AccessoryOffer> AccessoriesWithConflicts(std::int32_t id_projector, std::int32_t id_lens) const;
    // The accessory and its frame row when the projector offers it and it is a frame.
    ProjectorFrame FindProjectorFrame(std::int32_t id_projector, std::int32_t id_accessory) const;
    // Parses and caches the 3D models of the projector's lenses but one; answers how many loaded.
    std::int32_t LoadProjectorModels(std::int32_t id_projector, std::int32_t skip_lens) const;

    // Fills the blob from the `Texture` row of that id when its data is not empty; opens its own connection.
    bool LoadTextureBlob(std::int32_t id_texture, TextureBlob& blob) const;

private:
    friend bool ReadDatabaseTables(ProjectorDatabase& database);
    friend bool ImportDatabaseJson(ProjectorDatabase& database, std::string_view text, std::string* message);

    using SingleIndex = std::unordered_map<std::int32_t, std::size_t>;
    using MultiIndex = std::unordered_map<std::int32_t, std::vector<std::size_t>>;
    using PairIndex = std::unordered_map<std::uint64_t, std::size_t>;
    using PairMultiIndex = std::unordered_map<std::uint64_t, std::vector<std::size_t>>;

    struct Indices {
        SingleIndex brands;
        SingleIndex series;
        SingleIndex chassis_colors;
        SingleIndex lens_mountings;
        SingleIndex chip_technologies;
        SingleIndex lamp_types;
        SingleIndex lens_types;
        SingleIndex accessory_types;
        SingleIndex frame_types;
        SingleIndex projectors;
        SingleIndex lenses;
        PairIndex relations_by_pair;
        MultiIndex relations_by_projector;
        SingleIndex accessories;
        PairMultiIndex relation_accessories_by_pair;
        MultiIndex projector_accessories_by_projector;
        SingleIndex accessory_frames;
        PairMultiIndex conflicts_by_pair;
        SingleIndex pbr_materials;
        std::unordered_map<std::string, std::vector<std::size_t>> model_materials_by_name;
        // Places in the lens list, by the order of LensesOfProjector.
        MultiIndex lenses_by_projector;
    };

    std::filesystem::path path_;
    DatabaseManifest manifest_;
    bool loaded_ = false;
    std::int32_t status_ = kDatabaseStatusOk;
    SchemaVersion schema_;
    CatalogueTables tables_;
    Indices indices_;
    std::shared_ptr<Model3DGeometryCache> geometry_cache_;
};

}  // namespace common_ketra
