/*
 * Works out where a projector's body and lens go and reports the placement as JSON. One answer
 * starts from mesh or procedural models, the other from size presets; both store their result in a
 * scratch record and read it back from there, at least in part. Record points are in the host's
 * form, so they pass through the mirroring writers, and record lengths are scaled from centimetres
 * to metres. The geometry reader at the end is also open to callers outside this code.
 */
#include "function_catalogue/generator_lot_l6.h"

#include <numbers>
#include <optional>
#include <stdexcept>

#include "function_catalogue/lot_l6.h"
#include "function_catalogue/mesh_json.h"
#include "function_catalogue/scratch_record.h"
#include "json/host_handles.h"
#include "json/json_int32.h"
#include "json/parity_dispatch.h"
#include "json/parity_json.h"
#include "model/db_model_placement.h"
#include "projector/record/model_placement.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

namespace {

using common_ketra::BodySpec;
using common_ketra::LensSpec;
using common_ketra::ModelGeometry;
using common_ketra::Vector3D;
using nlohmann::json;

constexpr double kMetresPerCm = 0.01;

// Stands in for a record point whose valid flag is off, so that the key is still present in the
// answer.
json Zero() {
    return WriteVec3Json(Vector());
}

// An optional input: given when the input is an object holding the key with a value other than null.
const json* Optional(const json& input, const char* key) {
    // An input that is no object counts as holding nothing, where a keyed lookup would raise. The
    // pointer returned points into the input and lasts only as long as it does.
    if (!input.is_object()) return nullptr;
    const auto it = input.find(key);
    return it != input.end() && !it->is_null() ? &*it : nullptr;
}

double Number(const json& object, const char* key) {
    return object.at(key).get<double>();
}

// All five numbers are required, offsets included. They are stored by position, so their order
// here has to follow the order of the fields.
BodySpec ReadBodySpecJson(const json& value) {
    return {Number(value, "width"), Number(value, "height"), Number(value, "depth"),
            Number(value, "lens_offset_x"), Number(value, "lens_offset_y")};
}

// All keys are required, the rotation too. The procedural model reader further down uses other key
// spellings and lets the rotation default to 0.
LensSpec ReadLensSpecJson(const json& value) {
    LensSpec lens;
    lens.type = JsonToInt32(value.at("type"));
    lens.diameter = Number(value, "diameter");
    lens.l1 = Number(value, "l1");
    lens.l2 = Number(value, "l2");
    lens.l3 = Number(value, "l3");
    lens.rotationDeg = Number(value, "rotation_deg");
    return lens;
}

// Expects [min, max] and takes the corners as given, without sorting them. The flag has to be set
// by hand, since nothing here derives it from the points.
common_ketra::PointBounds ReadBoundsJson(const json& value) {
    common_ketra::PointBounds bounds;
    bounds.min = ReadVec3JsonValue(value.at(0));
    bounds.max = ReadVec3JsonValue(value.at(1));
    bounds.valid = true;
    return bounds;
}

// A library point through the record's host form and back.
json HostRoundTripPointJson(const Vector3D& point) {
    return WriteMirroredPointJson(HostPointFromLibrary(point));
}

// Presets that are absent or null stay empty, so the resolver can tell "not given" from a value of
// zero. "fallback_body_size" is required even when a body preset is given.
json ResolveProceduralDbCasingAnswer(const json& in) {
    std::optional<BodySpec> body_preset;
    if (const json* value = Optional(in, "body_preset")) body_preset = ReadBodySpecJson(*value);
    std::optional<LensSpec> lens_preset;
    if (const json* value = Optional(in, "lens_preset")) lens_preset = ReadLensSpecJson(*value);
    std::optional<Vector3D> body_center;
    if (const json* value = Optional(in, "body_center")) body_center = ReadVec3JsonValue(*value);
    std::optional<common_ketra::PointBounds> bounds;
    if (const json* value = Optional(in, "lens_mesh_bounds")) bounds = ReadBoundsJson(*value);
    const bool has_lens_mesh = in.value("has_lens_mesh", false);
    const Vector3D size = ReadVec3JsonValue(in.at("fallback_body_size"));

    const common_ketra::ProceduralDbCasing casing = common_ketra::ResolveProceduralDbCasing(
        body_preset, lens_preset, {size.x, size.y, size.z}, body_center, bounds, has_lens_mesh);
    ScratchRecord scratch;
    ResolvedProjector& r = scratch.record;
    // Only the mount and the body and lens parameters are read back from the record. The mount is
    // already in host form there, so it skips the conversion that the points taken from the casing
    // go through.
    StoreProceduralCasing(r, casing);

    return {{"build_body", casing.build_body},
            {"build_lens", casing.build_lens},
            {"mount", WriteMirroredPointJson(r.casing_mount)},
            {"body_center", HostRoundTripPointJson(casing.body_center)},
            {"body_base", HostRoundTripPointJson(casing.body_base)},
            {"body_box_origin", HostRoundTripPointJson(casing.body_box_origin)},
            {"has_mesh_shift", casing.has_mesh_shift},
            {"mesh_shift", HostRoundTripPointJson(casing.mesh_shift)},
            {"has_proj_dir", casing.has_proj_dir},
            {"proj_dir", WriteMirroredVectorJson(HostDirectionFromLibrary(casing.proj_dir))},
            {"lens_diameter", casing.lens_diameter},
            {"lens_protrusion", casing.lens_protrusion},
            {"body", WriteBodyParametersJson(r.casing_spec)},
            {"lens", WriteLensParametersJson(r.casing_spec)}};
}

// The frame of the straight lens the host builds for a model without a lens of its own: a lens object
// turned half a turn about X (heading 0, pitch pi, bank 0), its light leaving at l1 along the turned axis.
json FallbackLensFrameJson(Float l1) {
    const ObjectHandle null_object(BaseObject::Alloc(kNullObjectType));
    if (!null_object) throw std::runtime_error("no null object");
    // The angles are in radians, in the order heading, pitch, bank.
    null_object->SetRelRot(Vector(0.0, std::numbers::pi, 0.0));
    const Matrix m = null_object->GetMl();
    CasingFrame frame;
    frame.l1_eff = l1;
    // The half turn maps +Z to -Z, so an l1 of 20 puts the exit at about (0, 0, -20), with a tiny
    // rounding error from the rotation. The direction is written out as exactly (0, 0, -1) and
    // must keep agreeing with that turn.
    frame.lens_exit = m * Vector(0.0, 0.0, l1);
    frame.projection_direction = Vector(0.0, 0.0, -1.0);
    return WriteLensFrameJson(frame, &m);
}

json ResolveDbModelPlacementAnswer(const json& in) {
    ModelGeometry body;
    ModelGeometry lens;
    // The keys "body" and "lens" must both be present, but either may be null. The reader then
    // answers false, and the placement gets a null pointer in place of an empty model.
    const bool has_body = ReadModelGeometryJson(in.at("body"), body);
    const bool has_lens = ReadModelGeometryJson(in.at("lens"), lens);
    ScratchRecord scratch;
    ResolvedProjector& r = scratch.record;
    PlaceDatabaseModelMeshes(r, has_body ? &body : nullptr, has_lens ? &lens : nullptr);

    // A mesh shift counts as a box origin only when the casing does not build the lens. The origin
    // is then the shift negated: a shift of (0, 0, 5) means an origin of (0, 0, -5) in host
    // coordinates.
    const bool has_box_origin = r.mesh_shift_valid && !r.casing_builds_lens;
    // Points with a valid flag fall back to zero, and the direction to (0, 0, 1), so a reader must
    // look at the "has_" keys to tell a default from a result. The box origin and base pivot of
    // the body are written without such a check. "has_procedural_lens" and "build_lens" come from
    // two different record fields and need not agree.
    json answer = {
        {"body_size", WriteVec3Json(r.body_size * kMetresPerCm)},
        {"body_center", r.body_centre_valid ? WriteMirroredPointJson(r.body_centre) : Zero()},
        {"body_base", r.body_base_valid ? WriteMirroredPointJson(r.body_base_point) : Zero()},
        {"body_box_origin", WriteMirroredPointJson(r.body_front_point)},
        {"base_pivot", WriteMirroredPointJson(r.body_bottom_point)},
        {"box_origin", has_box_origin ? WriteMirroredPointJson(-r.mesh_shift) : Zero()},
        {"mesh_shift", r.mesh_shift_valid ? WriteMirroredPointJson(r.mesh_shift) : Zero()},
        {"proj_dir", r.proj_dir_valid ? WriteMirroredVectorJson(r.proj_dir) : WriteVec3Json(Vector(0, 0, 1))},
        {"has_body_mesh", r.body_mesh_valid},
        {"has_body_center", r.body_centre_valid},
        {"has_body_base", r.body_base_valid},
        {"fallback_body", !r.body_mesh_valid},
        {"has_lens_mesh", r.lens_mesh_valid},
        {"has_lens_geometry", r.lens_size_valid},
        {"has_box_origin", has_box_origin},
        {"has_mesh_shift", r.mesh_shift_valid},
        {"has_proj_dir", r.proj_dir_valid},
        {"has_procedural_body", r.body_is_procedural},
        {"has_procedural_lens", r.lens_is_procedural},
        {"fallback_lens", r.fallback_lens},
        {"lens_diameter", r.lens_size_valid ? r.lens_diameter * kMetresPerCm : 0.0},
        {"lens_protrusion", r.lens_size_valid ? r.lens_protrusion * kMetresPerCm : 0.0},
        {"procedural",
         {{"build_body", r.body_is_procedural},
          {"build_lens", r.casing_builds_lens},
          {"mount", WriteMirroredPointJson(r.casing_mount)}}}};
    // These two keys exist only when "fallback_lens" is true. The frame is built from the l1 of
    // that same fallback casing, so the two belong together.
    if (r.fallback_lens) {
        answer["fallback_lens_params"] = WriteLensParametersJson(r.fallback_lens_casing);
        answer["fallback_lens_frame"] = FallbackLensFrameJson(r.fallback_lens_casing.lens_l1);
    }
    return answer;
}

constexpr ParityEngineFunction kGeneratorL6Functions[] = {
    {"ResolveDbModelPlacement", ResolveDbModelPlacementAnswer},
    {"ResolveProceduralDbCasing", ResolveProceduralDbCasingAnswer},
};

// Fills only the half of the preset that the kind selects: 0 goes with the body, 1 with the lens.
// Any kind other than "projector" is read as a lens and raises if there is no "lens" entry.
// Offsets and rotation may be left out and are then 0.
void ReadProceduralModelJson(const json& description, ModelGeometry& model) {
    const std::string kind = description.at("kind").get<std::string>();
    if (kind == "projector") {
        const json& body = description.at("body");
        model.preset.kind = 0;
        model.preset.body = {Number(body, "width"), Number(body, "height"), Number(body, "depth"),
                             body.value("offsetX", 0.0), body.value("offsetY", 0.0)};
    } else {
        const json& lens = description.at("lens");
        model.preset.kind = 1;
        model.preset.lens.type = JsonToInt32(lens.at("type"));
        model.preset.lens.diameter = Number(lens, "diameter");
        model.preset.lens.l1 = Number(lens, "l1");
        model.preset.lens.l2 = Number(lens, "l2");
        model.preset.lens.l3 = Number(lens, "l3");
        model.preset.lens.rotationDeg = lens.value("rotationDeg", 0.0);
    }
    // Set last, so a description that raises on the way does not leave the model marked as
    // procedural.
    model.procedural = true;
}

// A face's point index, refused outside the points read so far.
std::int32_t FaceIndex(const json& entry, std::size_t face, std::size_t point_count) {
    const std::int32_t index = JsonToInt32(entry);
    // With 4 points the indices 0 to 3 pass and 4 raises; with no points every index is refused.
    // The number in the message is the face's position in the list, counted from 0.
    if (index < 0 || static_cast<std::size_t>(index) >= point_count)
        throw std::runtime_error("face " + std::to_string(face) + " names no point");
    return index;
}

// A marker node {"position", "rotation_y"}; answers its rotation.
double ReadNodeJson(const json& node, Vector3D& position) {
    // The position is required, while a missing rotation counts as 0.
    position = ReadVec3JsonValue(node.at("position"));
    return node.value("rotation_y", 0.0);
}

void ReadMeshModelJson(const json& description, ModelGeometry& model) {
    // Shared by the lookups below, which bind references to it. It is static so that it outlives
    // them and is built once.
    static const json kNoItems = json::array();
    // The JSON library's type error for a description that is no object, as its keyed lookup raises.
    if (!description.is_object()) (void)description.value("vertices", kNoItems);
    const json& vertices = description.contains("vertices") ? description["vertices"] : kNoItems;
    // The points have to be complete before the faces are read, because each face index is checked
    // against their number.
    for (const json& vertex : vertices) model.vertices.push_back(ReadVec3JsonValue(vertex));
    const json& faces = description.contains("faces") ? description["faces"] : kNoItems;
    std::size_t index = 0;
    for (const json& face : faces) {
        common_ketra::ModelPolygon polygon;
        const std::size_t n = model.vertices.size();
        polygon.a = FaceIndex(face.at(0), index, n);
        polygon.b = FaceIndex(face.at(1), index, n);
        polygon.c = FaceIndex(face.at(2), index, n);
        // A face with three entries gets -1 as its fourth index, so [0, 1, 2] is stored as 0, 1,
        // 2, -1. Entries after the fourth are not read.
        polygon.d = face.size() >= 4 ? FaceIndex(face.at(3), index, n) : -1;
        model.faces.push_back(polygon);
        ++index;
    }
    if (description.contains("box_origin")) {
        model.has_box_origin = true;
        model.box_origin_rotation_y = ReadNodeJson(description["box_origin"], model.box_origin);
    }
    if (description.contains("direction")) {
        model.has_direction_node = true;
        // Only the position is kept for the direction marker. Its rotation is read and dropped,
        // unlike that of the box origin.
        ReadNodeJson(description["direction"], model.direction_node);
    }
}

}  // namespace

// Null means there is no model: it answers false and leaves the argument alone. Otherwise the
// presence of a "procedural" key, whatever its value, picks the reader. Points and faces are
// appended, so the caller should pass a new model, and an error halfway leaves it partly filled.
bool ReadModelGeometryJson(const json& description, ModelGeometry& model) {
    if (description.is_null()) return false;
    if (description.is_object() && description.contains("procedural")) {
        ReadProceduralModelJson(description, model);
    } else {
        ReadMeshModelJson(description, model);
    }
    return true;
}

// No message prefix is passed here, so an unknown name raises with the default text of the lookup.
json GeneratorLotL6(const std::string& function, const json& input) {
    return AnswerByName(kGeneratorL6Functions, function, input);
}

}  // namespace cinema
