/*
 * Builds a ModelGeometry from a stored model document. LoadModel3DGeometry copies the document out
 * of the catalogue and passes it to ParseModel3DDocument, which either hands a procedural preset
 * to its own parser or fills one geometry from material slots, meshes and marker nodes. Meshes are
 * flattened into shared point, UV and face lists, so face indices are shifted by the place where
 * their mesh's points begin. Missing or mistyped parts are mostly skipped or given defaults; a
 * null result means that nothing usable was found.
 */
#include "db/model_loader.h"

#include <cmath>
#include <string>

#include "db/catalogue_json.h"
#include "db/database_connection.h"
#include "db/sqlite_util.h"
#include "model/procedural_preset.h"
#include "util/bounded_json.h"

namespace common_ketra {

namespace {

using nlohmann::json;

struct MeshPlacement {
    Vector3D scale{1, 1, 1};
    Vector3D position;
};

// An absent object gives the fallback on all three axes, and an absent member only on its own.
// Callers pass 1 for a scale and 0 for a position, so that a gap leaves the mesh unchanged.
Vector3D ReadXyz(const json* object, double fallback) {
    if (!object) return {fallback, fallback, fallback};
    return {JsonNumberOr(JsonMember(*object, "x"), fallback), JsonNumberOr(JsonMember(*object, "y"), fallback),
            JsonNumberOr(JsonMember(*object, "z"), fallback)};
}

MeshPlacement ReadPlacement(const json& mesh) {
    MeshPlacement placement;
    if (const json* transform = JsonMember(mesh, "transform")) {
        const Vector3D scale = ReadXyz(JsonMember(*transform, "scale"), 1.0);
        // Only the size of the scale counts: a factor of -2 acts as 2, so a negative scale never
        // mirrors the mesh.
        placement.scale = {std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
        placement.position = ReadXyz(JsonMember(*transform, "position"), 0.0);
    }
    return placement;
}

double EntryNumber(const json& array, std::size_t index, double fallback) {
    return JsonNumberOr(JsonElement(array, index), fallback);
}

const json* ArrayMember(const json& object, const char* key) {
    const json* member = JsonMember(object, key);
    return member && member->is_array() ? member : nullptr;
}

void ReadMaterialSlots(const json& root, ModelGeometry& geometry) {
    const json* materials = ArrayMember(root, "materials");
    if (!materials) return;
    for (const json& entry : *materials) {
        const std::int32_t index = TruncateToInt32(JsonNumberOr(JsonMember(entry, "index"), -1.0), -1);
        const json* name = JsonMember(entry, "name");
        if (index < 0 || index > kMaxMaterialSlot || !name || !name->is_string()) continue;
        // Entries may come in any order. If index 2 comes first, the list grows to three and slots
        // 0 and 1 hold default entries until named; a repeated index overwrites the earlier name.
        if (geometry.materials.size() < static_cast<std::size_t>(index) + 1) geometry.materials.resize(index + 1);
        geometry.materials[index] = name->get<std::string>();
    }
}

void ReadMarkerNodes(const json& root, ModelGeometry& geometry) {
    const json* nodes = ArrayMember(root, "nodes");
    if (!nodes) return;
    for (const json& node : *nodes) {
        // The first node of each kind wins, so the search can end once both are found.
        if (geometry.has_box_origin && geometry.has_direction_node) break;
        const json* name = JsonMember(node, "name");
        if (!name || !name->is_string()) continue;
        const std::string& text = name->get_ref<const std::string&>();
        const json* transform = JsonMember(node, "transform");
        const json* position = transform ? JsonMember(*transform, "position") : nullptr;
        if (text == "BoxOrigin" && !geometry.has_box_origin) {
            geometry.box_origin = ReadXyz(position, 0.0);
            const json* rotation = transform ? JsonMember(*transform, "rotation") : nullptr;
            geometry.box_origin_rotation_y = rotation ? JsonNumberOr(JsonMember(*rotation, "y"), 0.0) : 0.0;
            geometry.has_box_origin = true;
        } else if ((text == "Direction_Projection" || text == "Dir") && !geometry.has_direction_node) {
            geometry.direction_node = ReadXyz(position, 0.0);
            geometry.has_direction_node = true;
        }
    }
}

void ReadMeshes(const json& root, ModelGeometry& geometry) {
    const json* meshes = ArrayMember(root, "meshes");
    if (!meshes) return;
    const std::size_t mesh_count = meshes->size();
    // Holds where each mesh's points start in the shared list. It stays -1 for a mesh that added
    // none, including those after the point limit, and the face pass skips such meshes.
    std::vector<std::int64_t> first_point(mesh_count, -1);

    // Vertices, placed by their mesh's transform; the position's z enters x negated and its x enters z.
    bool points_full = false;
    for (std::size_t m = 0; m < mesh_count && !points_full; ++m) {
        const json& mesh = (*meshes)[m];
        const json* vertices = ArrayMember(mesh, "vertices");
        if (!vertices) continue;
        const MeshPlacement p = ReadPlacement(mesh);
        for (const json& v : *vertices) {
            if (first_point[m] < 0) first_point[m] = static_cast<std::int64_t>(geometry.vertices.size());
            const double x = EntryNumber(v, 0, 0.0);
            const double y = EntryNumber(v, 1, 0.0);
            const double z = EntryNumber(v, 2, 0.0);
            // With scale 2 on each axis and position (10, 20, 30), the vertex (1, 2, 3) becomes (2
            // - 30, 4 + 20, 6 + 10) = (-28, 24, 16).
            geometry.vertices.push_back({x * p.scale.x - p.position.z, y * p.scale.y + p.position.y,
                                         z * p.scale.z + p.position.x});
            // Reaching the limit keeps the points read so far; faces that need a point beyond them
            // fail the range check later.
            if (geometry.vertices.size() >= kMaxModelPoints) {
                points_full = true;
                break;
            }
        }
    }
    const std::size_t point_count = geometry.vertices.size();

    // UVs run on across meshes; kept only when there are exactly as many as points.
    geometry.uvs.reserve(point_count);
    for (std::size_t m = 0; m < mesh_count && geometry.uvs.size() < point_count; ++m) {
        const json* uvs = ArrayMember((*meshes)[m], "uvs");
        if (!uvs) continue;
        for (const json& uv : *uvs) {
            if (geometry.uvs.size() == point_count) break;
            geometry.uvs.push_back({EntryNumber(uv, 0, 0.0), EntryNumber(uv, 1, 0.0)});
        }
    }
    // Filling stopped at point_count, so only a shortage empties the list: for 4 points, 6 UVs
    // leave the first four and 3 UVs leave none.
    if (geometry.uvs.size() != point_count) geometry.uvs.clear();

    // Faces index their own mesh's points; a face with an index outside all points is skipped.
    bool faces_full = false;
    for (std::size_t m = 0; m < mesh_count && !faces_full; ++m) {
        const json& mesh = (*meshes)[m];
        const json* faces = ArrayMember(mesh, "faces");
        if (first_point[m] < 0 || !faces) continue;
        const json* face_materials = ArrayMember(mesh, "face_materials");
        const std::int64_t first = first_point[m];
        const auto in_range = [&](std::int64_t i) { return i >= 0 && i < static_cast<std::int64_t>(point_count); };
        // A face index placed in the points; an index that is no number (NaN) has no place, which the
        // range check then refuses.
        const auto placed = [&](double index) -> std::int64_t {
            // The sum is taken in 64 bits, so a huge index can't wrap round into range. Index 1 in
            // a mesh whose points start at 4 gives 5.
            return std::isnan(index) ? -1 : TruncateToInt32(index) + first;
        };
        std::size_t k = 0;
        for (const json& face : *faces) {
            // Counted before any face is skipped, so that face_materials is still read at the
            // face's position in the document.
            const std::size_t face_index = k++;
            const std::int64_t a = placed(EntryNumber(face, 0, 0.0));
            const std::int64_t b = placed(EntryNumber(face, 1, 0.0));
            const std::int64_t c = placed(EntryNumber(face, 2, 0.0));
            if (!in_range(a) || !in_range(b) || !in_range(c)) continue;
            // -1 marks a triangle. A fourth index out of range also leaves it at -1, so the face
            // survives as a triangle instead of being dropped.
            std::int64_t d = -1;
            const json* fourth = JsonElement(face, 3);
            if (fourth && !fourth->is_null()) {
                const std::int64_t candidate = placed(JsonNumberOr(fourth, 0.0));
                if (in_range(candidate)) d = candidate;
            }
            geometry.faces.push_back({static_cast<std::int32_t>(a), static_cast<std::int32_t>(b),
                                      static_cast<std::int32_t>(c), static_cast<std::int32_t>(d)});
            if (face_materials) {
                // Pads for earlier faces whose meshes had no material list. If three such faces
                // precede this one, the list grows to three entries of -1 and this face's material
                // becomes the fourth, matching its face index.
                geometry.face_materials.resize(geometry.faces.size() - 1, -1);
                geometry.face_materials.push_back(
                    TruncateToInt32(JsonNumberOr(JsonElement(*face_materials, face_index), -1.0), -1));
            }
            if (geometry.faces.size() >= kMaxModelPolygons) {
                faces_full = true;
                break;
            }
        }
    }
    // Covers faces added after the last mesh with materials. The list ends up either empty or
    // exactly as long as the faces.
    if (!geometry.face_materials.empty()) geometry.face_materials.resize(geometry.faces.size(), -1);
}

}  // namespace

std::unique_ptr<ModelGeometry> ParseModel3DDocument(std::string_view text) {
    if (text.empty()) return nullptr;
    const json root = ParseJsonBounded(text, false, false);
    if (!root.is_object()) return nullptr;
    auto geometry = std::make_unique<ModelGeometry>();
    const json* format = JsonMember(root, "format");
    if (format && format->is_string() && format->get_ref<const std::string&>() == kProceduralPresetFormat) {
        // The preset parser reads the raw text again. A procedural document returns here, so any
        // meshes, materials or nodes in it are ignored.
        if (!ParseProceduralPreset(text, geometry->preset)) return nullptr;
        geometry->procedural = true;
        return geometry;
    }
    ReadMaterialSlots(root, *geometry);
    ReadMeshes(root, *geometry);
    ReadMarkerNodes(root, *geometry);
    // A document without points is still kept when it holds a marker node, but material names
    // alone are not enough.
    if (geometry->vertices.empty() && !geometry->has_box_origin && !geometry->has_direction_node) return nullptr;
    return geometry;
}

std::unique_ptr<ModelGeometry> LoadModel3DGeometry(const std::filesystem::path& catalogue_path,
                                                   std::string_view model_name) {
    std::string text;
    {
        // The inner scope ends the statement and the connection before parsing begins. The
        // statement is declared second and therefore destroyed first, while its connection still
        // exists.
        SqliteConnection db(OpenDatabaseConnection(catalogue_path));
        if (!db) return nullptr;
        SqliteStatement statement = PrepareStatement(
            db.get(),
            "SELECT ModelFile FROM Model3D WHERE Model3DName=? AND FileFormat IN ('json','procedural') LIMIT 1");
        if (statement) {
            sqlite3_bind_text(statement.get(), 1, model_name.data(), static_cast<int>(model_name.size()),
                              SQLITE_TRANSIENT);
            if (sqlite3_step(statement.get()) == SQLITE_ROW) {
                // The blob is fetched before its size, as SQLite advises, and copied because the
                // pointer dies with the statement. With no matching row the text stays empty,
                // which the parser answers with null.
                const void* bytes = sqlite3_column_blob(statement.get(), 0);
                const int size = sqlite3_column_bytes(statement.get(), 0);
                if (bytes && size > 0) text.assign(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
            }
        }
    }
    return ParseModel3DDocument(text);
}

}  // namespace common_ketra
