/*
 * Turns a JSON catalogue source into a database file with a manifest beside it. The source is
 * parsed into in-memory tables and model documents, which are checked for repeated keys and
 * unreadable models before any file is touched. The rows then go through one writer in a single
 * transaction into a temporary file next to the target, which is renamed over the target once it
 * is committed and closed. Each step reports failure by returning false with a text in the
 * caller's error string, and the first failure ends the build.
 */
#include "db/catalogue_builder.h"

#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "db/catalogue_document.h"
#include "db/catalogue_json.h"
#include "db/database_files.h"
#include "db/database_manifest.h"
#include "db/database_writer.h"
#include "db/model_loader.h"
#include "math/accessory_choices.h"
#include "model/procedural_preset.h"
#include "util/bounded_json.h"

namespace common_ketra {

namespace {

// The suffixes are the side files SQLite keeps next to a database. They go together with the main
// file, because a leftover journal or log could be taken as belonging to a new database of the
// same name. Errors are ignored, so a file that does not exist is no problem.
void RemoveDatabaseFiles(const std::filesystem::path& file) {
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file.string() + suffix, ignored);
}

// The result is false in every case, so a caller can set the text and leave in one return
// statement. A null error just drops the text.
bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// Checks that every 3D model document reads as what it claims to be.
bool CheckModels(const std::vector<CatalogueModelDocument>& models, std::string* error) {
    for (const CatalogueModelDocument& model : models) {
        if (model.model_name.empty()) return Fail(error, "a 3D model without model_name");
        // The name is checked first because the later messages identify the model by it.
        if (model.file_format == "procedural") {
            ProceduralPreset preset;
            std::string message;
            if (!ParseProceduralPreset(model.text, preset, &message)) {
                return Fail(error, "3D model " + model.model_name + ": " + message);
            }
        } else if (model.file_format == "json") {
            // Unlike the preset parser, this one hands back no message, so the error text is fixed
            // here.
            if (!ParseModel3DDocument(model.text)) return Fail(error, "3D model " + model.model_name + ": no usable mesh");
        } else {
            return Fail(error, "3D model " + model.model_name + ": unknown file_format \"" + model.file_format + "\"");
        }
    }
    return true;
}

// An upsert of a second row with the same key would silently replace the first: the source must not repeat a key.
template <typename Row, typename KeyOf>
bool CheckUnique(const std::vector<Row>& rows, const char* what, KeyOf key_of, std::string* error) {
    // Keys are compared as text, so a compound key needs a separator: relations 1/23 and 12/3
    // would both read "123" without the slash.
    std::set<std::string> seen;
    for (const Row& row : rows) {
        const std::string key = key_of(row);
        if (!seen.insert(key).second) return Fail(error, std::string(what) + " " + key + " is given twice");
    }
    return true;
}

// The checks are chained with &&, so the error names the first repeat found and later tables are
// not looked at. Brands are checked twice, by id and by label: two brands with different ids but
// the same label are refused as well.
bool CheckKeys(const CatalogueTables& t, std::string* error) {
    const auto id = [](std::int32_t value) { return std::to_string(value); };
    return CheckUnique(t.brands, "brand", [&](const LookupRow& r) { return id(r.Id); }, error) &&
           CheckUnique(t.brands, "brand label", [](const LookupRow& r) { return "\"" + r.Label + "\""; }, error) &&
           CheckUnique(t.series, "series", [&](const SeriesRow& r) { return id(r.IdSerie); }, error) &&
           CheckUnique(t.projectors, "projector", [&](const ProjectorRecord& r) { return id(r.IdProjector); }, error) &&
           CheckUnique(t.lenses, "lens", [&](const LensRecord& r) { return id(r.IdLens); }, error) &&
           CheckUnique(t.relations, "relation",
                       [&](const RelationRecord& r) { return id(r.IdProjector) + "/" + id(r.IdLens); }, error) &&
           CheckUnique(t.accessories, "accessory", [&](const AccessoryRecord& r) { return id(r.IdAccessory); }, error) &&
           CheckUnique(t.pbr_materials, "PBR material", [&](const PbrMaterialRecord& r) { return id(r.IdPbrMaterial); },
                       error);
}

bool WriteTables(DatabaseWriter& w, const CatalogueTables& t, const std::vector<CatalogueModelDocument>& models,
                 std::string* error) {
    // The lambda captures this string by reference, so it reports what the writer call just before
    // it stored here. Call it only directly after a failed upsert that was given this string.
    std::string message;
    const auto failed = [&](const std::string& what) { return Fail(error, what + ": " + message); };
    for (const PbrMaterialRecord& m : t.pbr_materials) {
        if (!w.UpsertPbrMaterial(m, &message)) return failed("PBR material " + std::to_string(m.IdPbrMaterial));
    }
    // The text is the table name handed to the writer, so each one must stay paired with its own
    // rows. Brands are also lookup rows but have their own upsert below.
    const std::pair<const char*, const std::vector<LookupRow>*> lookups[] = {
        {"ChassisColor", &t.chassis_colors}, {"LensMounting", &t.lens_mountings},
        {"ChipTechnology", &t.chip_technologies}, {"LampType", &t.lamp_types},
        {"LensType", &t.lens_types},         {"AccessoryType", &t.accessory_types},
        {"FrameType", &t.frame_types}};
    for (const auto& [table, rows] : lookups) {
        for (const LookupRow& row : *rows) {
            if (!w.UpsertLookupRow(table, row.Id, row.Label, &message)) {
                return failed(std::string(table) + " " + std::to_string(row.Id));
            }
        }
    }
    for (const LookupRow& brand : t.brands) {
        if (!w.UpsertBrand(brand.Id, brand.Label, &message)) return failed("brand " + std::to_string(brand.Id));
    }
    for (const SeriesRow& series : t.series) {
        if (!w.UpsertSeries(series, &message)) return failed("series " + std::to_string(series.IdSerie));
    }
    // Projectors and lenses are written before the relations that name both, and accessories
    // before the rows that attach them to a projector or a relation.
    for (const ProjectorRecord& p : t.projectors) {
        if (!w.UpsertProjector(p.IdProjector, p, &message)) return failed("projector " + std::to_string(p.IdProjector));
    }
    for (const LensRecord& l : t.lenses) {
        if (!w.UpsertLens(l.IdLens, l, &message)) return failed("lens " + std::to_string(l.IdLens));
    }
    for (const RelationRecord& r : t.relations) {
        if (!w.UpsertRelation(r, &message)) {
            return failed("relation " + std::to_string(r.IdProjector) + "/" + std::to_string(r.IdLens));
        }
    }
    for (const AccessoryRecord& a : t.accessories) {
        if (!w.UpsertAccessory(a.IdAccessory, a, &message)) return failed("accessory " + std::to_string(a.IdAccessory));
    }
    for (const AccessoryFrameRow& f : t.accessory_frames) {
        if (!w.UpsertAccessoryFrame(f, &message)) return failed("accessory frame " + std::to_string(f.IdAccessory));
    }
    for (const ProjectorAccessoryRow& row : t.projector_accessories) {
        if (!w.UpsertProjectorAccessory(row, &message)) {
            return failed("projector accessory " + std::to_string(row.IdProjector) + "/" + std::to_string(row.IdAccessory));
        }
    }
    for (const RelationAccessoryRow& row : t.relation_accessories) {
        if (!w.UpsertRelationAccessory(row, &message)) {
            return failed("relation accessory " + std::to_string(row.IdProjector) + "/" + std::to_string(row.IdLens) +
                          "/" + std::to_string(row.IdAccessory));
        }
    }
    for (const ConflictRow& row : t.conflicts) {
        if (!w.UpsertRelationAccessoryConflict(row, &message)) {
            return failed("conflict " + std::to_string(row.IdProjector) + "/" + std::to_string(row.IdLens) + "/" +
                          std::to_string(row.IdAccessory));
        }
    }
    for (const Model3DMaterialRow& slot : t.model_materials) {
        if (!w.UpsertModel3DMaterial(slot, &message)) return failed("material slot of " + slot.Model3DName);
    }
    for (const CatalogueModelDocument& model : models) {
        if (!w.UpsertModel3D(model.model_name, model.file_format, model.text, &message)) {
            return failed("3D model " + model.model_name);
        }
    }
    return true;
}

CatalogueBuildSummary SummariseTables(const CatalogueTables& t,
                                      const std::vector<CatalogueModelDocument>& models) {
    // The initialisers are positional: these six counts must stay in the order of the summary's
    // first six fields. The remaining counts are filled in by name below.
    CatalogueBuildSummary s{t.brands.size(),    t.projectors.size(),  t.lenses.size(),
                            t.relations.size(), t.accessories.size(), models.size()};
    for (const RelationRecord& r : t.relations) s.image_circles += r.ImageCirclePolygon.empty() ? 0 : 1;
    // An accessory counts as a cap when the label of its type is an automatic one, so the type is
    // looked up by id. An accessory whose type id is not in the table adds nothing.
    for (const AccessoryRecord& a : t.accessories) {
        for (const LookupRow& type : t.accessory_types) {
            if (type.Id == a.IdAccessoryType && IsAutomaticTypeLabel(type.Label)) ++s.caps;
        }
    }
    s.frames = t.accessory_frames.size();
    s.conflicts = t.conflicts.size();
    for (const CatalogueModelDocument& m : models) s.mesh_models += m.file_format == "json" ? 1 : 0;
    s.material_slots = t.model_materials.size();
    return s;
}

}  // namespace

// The summary is written only on full success and may be null, as may the error.
bool BuildCatalogueFile(std::string_view source, const std::filesystem::path& output, std::string* error,
                        CatalogueBuildSummary* summary) {
    std::string why;
    const nlohmann::json document = ParseJsonBounded(source, false, false, &why);
    // Only a refusal by the bounded parser is reported in its own words. Other unparsable text
    // also leaves a discarded value, which is no object and so gets the general message of the
    // next check.
    if (document.is_discarded() && IsJsonRefusal(why)) return Fail(error, why);
    if (!document.is_object()) return Fail(error, "not a JSON object");
    CatalogueTables tables;
    ReadCoreCatalogueTables(document, tables, true);
    ReadFurtherCatalogueTables(document, tables);
    const std::vector<CatalogueModelDocument> models = ReadCatalogueModels(document);
    if (!CheckKeys(tables, error) || !CheckModels(models, error)) return false;
    const std::string version = JsonText(JsonMember(document, "version"), "sample");

    // The temporary file sits in the target's own folder, so the rename need not cross file
    // systems: "a.db" is built as "a.db.building". Remains of an interrupted build are cleared
    // first, so the writer starts from nothing.
    const std::filesystem::path building = output.string() + ".building";
    RemoveDatabaseFiles(building);
    {
        // The inner block ends the writer's lifetime before the file is renamed.
        DatabaseWriter writer(building);
        std::string message;
        if (!writer.MigrateDatabaseSchema(&message) || !writer.CreateCatalogueTables(&message) ||
            !writer.BeginTransaction(&message)) {
            RemoveDatabaseFiles(building);
            return Fail(error, "cannot create " + building.string() + ": " + message);
        }
        // The error text has already been set inside the call, so this branch only undoes the
        // work. The writer is closed before its files are deleted.
        if (!WriteTables(writer, tables, models, error)) {
            writer.RollbackTransaction();
            writer.Close();
            RemoveDatabaseFiles(building);
            return false;
        }
        // Only the main file is moved afterwards, so rows still held in a separate log file would
        // be left behind. The log can be left only after the commit, since SQLite does not change
        // out of that mode inside a transaction.
        if (!writer.CommitTransaction(&message) || !writer.LeaveWriteAheadLog(&message)) {
            writer.Close();
            RemoveDatabaseFiles(building);
            return Fail(error, "cannot finish " + building.string() + ": " + message);
        }
    }
    std::error_code moved;
    // The rename replaces an existing catalogue, which has stayed untouched until this point. The
    // error_code form reports a failure without throwing, so the temporary file can still be
    // removed.
    std::filesystem::rename(building, output, moved);
    if (moved) {
        RemoveDatabaseFiles(building);
        return Fail(error, "cannot move the catalogue into place: " + moved.message());
    }
    std::string message;
    // The manifest is made from the file at its final path, so it has to follow the rename. If it
    // fails, the result is false although the new catalogue is already in place.
    if (!WriteDatabaseManifest(ManifestPathFor(output), output, version, &message)) {
        return Fail(error, "cannot write the manifest: " + message);
    }
    if (summary) *summary = SummariseTables(tables, models);
    return true;
}

}  // namespace common_ketra
