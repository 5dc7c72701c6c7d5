/*
 * Answers catalogue questions from record lists in memory, through hash indices that store
 * positions in those lists. Load fills the lists, BuildDatabaseIndices derives the indices from
 * them, and the finders turn a key into a position and the position into a row pointer. Lists and
 * indices belong together: after a change to the lists, the indices must be built again before a
 * finder is asked. Row pointers point into the lists, so a Reset or Load ends their life. Model
 * geometry and texture bytes take another path and are read from the file on request.
 */
#include "db/projector_database.h"

#include <algorithm>

#include "db/database_connection.h"
#include "db/database_files.h"
#include "db/database_reader.h"
#include "db/model_loader.h"
#include "db/sqlite_util.h"
#include "halyx_build_paths.h"

#ifndef HALYX_LIBRARY_DATA_ROOT
#error "HALYX_LIBRARY_DATA_ROOT must name the library's data root of the build tree"
#endif

namespace common_ketra {

namespace {

// Uses find rather than operator[], so a miss gives null and adds no entry to the index.
template <typename Index, typename Key>
const typename Index::mapped_type* Lookup(const Index& index, const Key& key) {
    const auto it = index.find(key);
    return it == index.end() ? nullptr : &it->second;
}

// The position is used without a range check, so the index must have been built from this same
// list in its present state.
template <typename Row, typename Index, typename Key>
const Row* FindIn(const std::vector<Row>& rows, const Index& index, const Key& key) {
    const std::size_t* position = Lookup(index, key);
    return position ? &rows[*position] : nullptr;
}

// An unknown key gives an empty vector, and the rows come out in the order in which the index
// holds their positions.
template <typename Row, typename Index, typename Key>
std::vector<const Row*> AllIn(const std::vector<Row>& rows, const Index& index, const Key& key) {
    std::vector<const Row*> found;
    if (const std::vector<std::size_t>* positions = Lookup(index, key)) {
        found.reserve(positions->size());
        for (std::size_t i : *positions) found.push_back(&rows[i]);
    }
    return found;
}

// Assignment lets the last row with a key win: if rows 0 and 3 both have id 7, index[7] ends as 3
// and row 0 can no longer be found by id.
template <typename Row, typename KeyOf>
void IndexSingle(const std::vector<Row>& rows, std::unordered_map<std::invoke_result_t<KeyOf, const Row&>, std::size_t>& index,
                 KeyOf key_of) {
    index.clear();
    index.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) index[key_of(rows[i])] = i;
}

// Positions are appended while walking the list from the front, so the rows of one key keep their
// list order. DefaultRelation and the sort of the lenses rely on that.
template <typename Row, typename KeyOf>
void IndexMulti(const std::vector<Row>& rows,
                std::unordered_map<std::invoke_result_t<KeyOf, const Row&>, std::vector<std::size_t>>& index,
                KeyOf key_of) {
    index.clear();
    for (std::size_t i = 0; i < rows.size(); ++i) index[key_of(rows[i])].push_back(i);
}

void IndexLookupRows(const std::vector<LookupRow>& rows, std::unordered_map<std::int32_t, std::size_t>& index) {
    IndexSingle(rows, index, [](const LookupRow& r) { return r.Id; });
}

}  // namespace

std::filesystem::path DefaultDatabasePath() {
    return std::filesystem::path(HALYX_LIBRARY_DATA_ROOT) / "data" / "db" / kPlainDatabaseFileName;
}

// Opens nothing; the file is first touched by Load or by a geometry or texture request. The
// geometry cache is created here, so it is there before any Load.
ProjectorDatabase::ProjectorDatabase(std::filesystem::path path)
    : path_(std::move(path)), geometry_cache_(std::make_shared<Model3DGeometryCache>()) {}

// Replaces the lists and indices together, so no index keeps positions into a list that is gone.
// The geometry cache is not touched.
void ProjectorDatabase::Reset() {
    loaded_ = false;
    status_ = kDatabaseStatusOk;
    schema_ = SchemaVersion{};
    manifest_ = DatabaseManifest{};
    tables_ = CatalogueTables{};
    indices_ = Indices{};
}

bool ProjectorDatabase::Load() {
    Reset();
    if (!ReadDatabaseTables(*this)) return false;
    BuildDatabaseIndices();
    // Read into a local first, so a failed read leaves the empty manifest set by Reset. A manifest
    // that can't be read does not make the load fail.
    DatabaseManifest manifest;
    if (ReadDatabaseManifest(ManifestPathFor(path_), manifest)) manifest_ = std::move(manifest);
    loaded_ = true;
    return true;
}

// The lens order at the end needs both relations_by_projector and lenses, so those two must be
// built before it.
void ProjectorDatabase::BuildDatabaseIndices() {
    const CatalogueTables& t = tables_;
    Indices& x = indices_;
    IndexLookupRows(t.brands, x.brands);
    IndexSingle(t.series, x.series, [](const SeriesRow& r) { return r.IdSerie; });
    IndexLookupRows(t.chassis_colors, x.chassis_colors);
    IndexLookupRows(t.lens_mountings, x.lens_mountings);
    IndexLookupRows(t.chip_technologies, x.chip_technologies);
    IndexLookupRows(t.lamp_types, x.lamp_types);
    IndexLookupRows(t.lens_types, x.lens_types);
    IndexLookupRows(t.accessory_types, x.accessory_types);
    IndexLookupRows(t.frame_types, x.frame_types);
    IndexSingle(t.projectors, x.projectors, [](const ProjectorRecord& r) { return r.IdProjector; });
    IndexSingle(t.lenses, x.lenses, [](const LensRecord& r) { return r.IdLens; });
    // Both ids are packed into one 64-bit key, so a plain integer hash map serves for pairs:
    // projector 2 and lens 5 give 2 * 4294967296 + 5 = 8589934597.
    IndexSingle(t.relations, x.relations_by_pair,
                [](const RelationRecord& r) { return RelationKey(r.IdProjector, r.IdLens); });
    IndexMulti(t.relations, x.relations_by_projector, [](const RelationRecord& r) { return r.IdProjector; });
    IndexSingle(t.accessories, x.accessories, [](const AccessoryRecord& r) { return r.IdAccessory; });
    IndexMulti(t.relation_accessories, x.relation_accessories_by_pair,
               [](const RelationAccessoryRow& r) { return RelationKey(r.IdProjector, r.IdLens); });
    IndexMulti(t.projector_accessories, x.projector_accessories_by_projector,
               [](const ProjectorAccessoryRow& r) { return r.IdProjector; });
    IndexSingle(t.accessory_frames, x.accessory_frames, [](const AccessoryFrameRow& r) { return r.IdAccessory; });
    IndexMulti(t.conflicts, x.conflicts_by_pair,
               [](const ConflictRow& r) { return RelationKey(r.IdProjector, r.IdLens); });
    IndexSingle(t.pbr_materials, x.pbr_materials, [](const PbrMaterialRecord& r) { return r.IdPbrMaterial; });
    IndexMulti(t.model_materials, x.model_materials_by_name, [](const Model3DMaterialRow& r) { return r.Model3DName; });
    // Each projector's lenses in the order LensesOfProjector answers them, sorted once here.
    x.lenses_by_projector.clear();
    x.lenses_by_projector.reserve(x.relations_by_projector.size());
    for (const auto& [id_projector, positions] : x.relations_by_projector) {
        // Sorts a copy, because DefaultRelation needs relations_by_projector in its original row
        // order.
        std::vector<std::size_t> ordered = positions;
        // The stable sort keeps relation row order among equal priorities: rows 4, 5, 6 with
        // priorities 2, 0, 2 become 5, 4, 6.
        std::stable_sort(ordered.begin(), ordered.end(), [&t](std::size_t a, std::size_t b) {
            return t.relations[a].PriorityLensesRange < t.relations[b].PriorityLensesRange;
        });
        // The entry is made even when none of the projector's lenses exist, which then leaves an
        // empty list.
        std::vector<std::size_t>& lenses = x.lenses_by_projector[id_projector];
        lenses.reserve(ordered.size());
        for (std::size_t i : ordered) {
            // Swaps the relation's position for the lens's position, so the finished list indexes
            // tables_.lenses and not tables_.relations.
            if (const std::size_t* lens = Lookup(x.lenses, t.relations[i].IdLens)) lenses.push_back(*lens);
        }
    }
}

const LookupRow* ProjectorDatabase::FindBrand(std::int32_t id) const { return FindIn(tables_.brands, indices_.brands, id); }
const SeriesRow* ProjectorDatabase::FindSeries(std::int32_t id) const { return FindIn(tables_.series, indices_.series, id); }
const LookupRow* ProjectorDatabase::FindChassisColor(std::int32_t id) const {
    return FindIn(tables_.chassis_colors, indices_.chassis_colors, id);
}
const LookupRow* ProjectorDatabase::FindLensMounting(std::int32_t id) const {
    return FindIn(tables_.lens_mountings, indices_.lens_mountings, id);
}
const LookupRow* ProjectorDatabase::FindChipTechnology(std::int32_t id) const {
    return FindIn(tables_.chip_technologies, indices_.chip_technologies, id);
}
const LookupRow* ProjectorDatabase::FindLampType(std::int32_t id) const {
    return FindIn(tables_.lamp_types, indices_.lamp_types, id);
}
const LookupRow* ProjectorDatabase::FindLensType(std::int32_t id) const {
    return FindIn(tables_.lens_types, indices_.lens_types, id);
}
const LookupRow* ProjectorDatabase::FindFrameType(std::int32_t id) const {
    return FindIn(tables_.frame_types, indices_.frame_types, id);
}
const LookupRow* ProjectorDatabase::FindAccessoryType(std::int32_t id) const {
    return FindIn(tables_.accessory_types, indices_.accessory_types, id);
}
const ProjectorRecord* ProjectorDatabase::FindProjector(std::int32_t id) const {
    return FindIn(tables_.projectors, indices_.projectors, id);
}
const LensRecord* ProjectorDatabase::FindLens(std::int32_t id) const { return FindIn(tables_.lenses, indices_.lenses, id); }
// The pair must be packed by RelationKey in the same argument order as when the index was built;
// swapped ids would make another key.
const RelationRecord* ProjectorDatabase::FindRelation(std::int32_t id_projector, std::int32_t id_lens) const {
    return FindIn(tables_.relations, indices_.relations_by_pair, RelationKey(id_projector, id_lens));
}
const AccessoryRecord* ProjectorDatabase::FindAccessory(std::int32_t id) const {
    return FindIn(tables_.accessories, indices_.accessories, id);
}
const PbrMaterialRecord* ProjectorDatabase::FindPbrMaterial(std::int32_t id) const {
    return FindIn(tables_.pbr_materials, indices_.pbr_materials, id);
}
const AccessoryFrameRow* ProjectorDatabase::FindAccessoryFrame(std::int32_t id) const {
    return FindIn(tables_.accessory_frames, indices_.accessory_frames, id);
}

// Takes the first flagged relation in row order, whatever its priority, and does no sorting of its
// own, so the ascending lens id depends on the order of the relation list. Null means an unknown
// projector or one without a flagged relation.
const RelationRecord* ProjectorDatabase::DefaultRelation(std::int32_t id_projector) const {
    if (const std::vector<std::size_t>* positions = Lookup(indices_.relations_by_projector, id_projector)) {
        for (std::size_t i : *positions) {
            if (tables_.relations[i].IsDefault) return &tables_.relations[i];
        }
    }
    return nullptr;
}

std::vector<const RelationAccessoryRow*> ProjectorDatabase::RelationAccessories(std::int32_t id_projector,
                                                                               std::int32_t id_lens) const {
    return AllIn(tables_.relation_accessories, indices_.relation_accessories_by_pair, RelationKey(id_projector, id_lens));
}

std::vector<const ProjectorAccessoryRow*> ProjectorDatabase::ProjectorAccessories(std::int32_t id_projector) const {
    return AllIn(tables_.projector_accessories, indices_.projector_accessories_by_projector, id_projector);
}

std::vector<const ConflictRow*> ProjectorDatabase::ConflictsOf(std::int32_t id_projector, std::int32_t id_lens) const {
    return AllIn(tables_.conflicts, indices_.conflicts_by_pair, RelationKey(id_projector, id_lens));
}

// The first row for the accessory decides. A stored type of 0 can't be told from a missing row;
// ConflictsOf shows the difference.
std::int32_t ProjectorDatabase::ConflictType(std::int32_t id_projector, std::int32_t id_lens,
                                             std::int32_t id_accessory) const {
    if (const std::vector<std::size_t>* positions = Lookup(indices_.conflicts_by_pair, RelationKey(id_projector, id_lens))) {
        for (std::size_t i : *positions) {
            if (tables_.conflicts[i].IdAccessory == id_accessory) return tables_.conflicts[i].ConflictType;
        }
    }
    return 0;
}

// Order and missing lenses were settled when the index was built, so this only turns positions
// into pointers.
std::vector<const LensRecord*> ProjectorDatabase::LensesOfProjector(std::int32_t id_projector) const {
    return AllIn(tables_.lenses, indices_.lenses_by_projector, id_projector);
}

// The index is keyed by std::string and its default hash takes no string_view, hence the temporary
// string. The name must match exactly, including case.
std::vector<const Model3DMaterialRow*> ProjectorDatabase::MaterialSlotsOfModel(std::string_view model_name) const {
    return AllIn(tables_.model_materials, indices_.model_materials_by_name, std::string(model_name));
}

// The cache gets a loader along with the name, so parsing is left to the cache to start. It is
// held through a pointer, which lets this const method fill it.
const ModelGeometry* ProjectorDatabase::ModelGeometry(std::string_view model_name) const {
    if (model_name.empty()) return nullptr;
    const std::filesystem::path& path = path_;
    return geometry_cache_->Get(model_name, [&path](std::string_view name) { return LoadModel3DGeometry(path, name); });
}

// Reads the file directly and does not depend on Load having run. On each false return the
// caller's blob is unchanged.
bool ProjectorDatabase::LoadTextureBlob(std::int32_t id_texture, TextureBlob& blob) const {
    if (id_texture <= 0) return false;
    SqliteConnection db(OpenDatabaseConnection(path_));
    if (!db) return false;
    SqliteStatement statement = PrepareStatement(db.get(), "SELECT FileName, MimeType, FileData FROM Texture WHERE IdTexture = ?");
    if (!statement) return false;
    // SQLite counts bound parameters from 1 but result columns from 0, so the id is parameter 1
    // and FileData is column 2.
    sqlite3_bind_int(statement.get(), 1, id_texture);
    if (sqlite3_step(statement.get()) != SQLITE_ROW) return false;
    // The data is fetched before the blob is written, so a row with empty data counts as a failure
    // and leaves no half-filled blob.
    std::vector<std::uint8_t> bytes = ColumnBytes(statement.get(), 2);
    if (bytes.empty()) return false;
    blob.file_name = ColumnText(statement.get(), 0);
    blob.mime_type = ColumnText(statement.get(), 1);
    blob.bytes = std::move(bytes);
    return true;
}

}  // namespace common_ketra
