/*
 * Answers test cases about a projector's casing, lens, tube frame and projection gate. The mesh
 * cases insert a generator object into a scratch document, write its parameters in centimetres,
 * execute the document and turn the resulting polygon cache into JSON in metres. The casing cases
 * work on a CasingParams value directly, and two catalogue cases are passed on to GeneratorLotL6.
 * Parameters must be written before the passes run and caches read after them, while the scratch
 * document is still alive. The functions outside the unnamed namespace are the building blocks
 * that other code can share.
 */
#include "function_catalogue/lot_l6.h"

#include <stdexcept>
#include <utility>

#include "function_catalogue/generator_lot_l6.h"
#include "json/json_int32.h"
#include "function_catalogue/mesh_json.h"
#include "json/parity_dispatch.h"
#include "json/parity_json.h"
#include "host/execution.h"
#include "host/polygon_object.h"
#include "host/tags.h"
#include "projector/assembly/generator_objects.h"
#include "projector/record/projector_params.h"
#include "projector/record/projector_functions.h"

namespace cinema {

namespace {

using nlohmann::json;

constexpr double kCmPerMetre = 100.0;
constexpr double kMetresPerCm = 0.01;
constexpr int kGeneratorPasses = 2;
// Counted after the casing is written; MakeScratchCustomProjector runs one more pass before that.
constexpr int kProjectorPassesAfterEdit = 3;
// These two names must equal the names of the parts below the projector's cache root. ChildNamed
// compares them exactly, and a part that is not found is left out of the answer without an error.
constexpr const char* kCustomBodyName = "Body (Custom)";
constexpr const char* kCustomLensName = "Lens";

// Casing defaults in metres; the depth's centimetres are the product 1.1 x 100 (110.00000000000001).
constexpr double kDefaultBodyWidth = 0.8;
constexpr double kDefaultBodyHeight = 0.4;
constexpr double kDefaultBodyDepth = 1.1;
constexpr double kDefaultLensDiameter = 0.1;
constexpr double kDefaultLensL1 = 0.05;
constexpr double kDefaultLensL2 = 0.2;
constexpr double kDefaultLensL3 = 0.15;

// A metre member in centimetres, or the default in metres times 100.
double CentimetresOrDefault(const json& object, const char* key, double fallback_metres) {
    return NumberOrDefault(object, key, fallback_metres) * kCmPerMetre;
}

// Built once and returned by reference. It has to be an object and not null, because looking up a
// member with a default in a null value raises an error.
const json& EmptyObject() {
    static const json empty = json::object();
    return empty;
}

// The input's member `key` as the JSON library's value with an empty object as default.
json ObjectValue(const json& input, const char* key) {
    // Returns a copy, so calls can be nested without keeping a reference into a temporary. Only a
    // missing key gives the empty object; a member that is present as null comes back as null.
    return input.value(key, EmptyObject());
}

// One null result covers three cases: no object, no cache, or a cache that is not a polygon
// object. Callers need a single check.
const PolygonObject* PolygonCache(const BaseObject* object) {
    return object ? dynamic_cast<const PolygonObject*>(object->GetCache()) : nullptr;
}

// The first direct child of `root` of that name.
BaseObject* ChildNamed(const BaseObject& root, const char* name) {
    // Does not descend into grandchildren, and gives null when no name matches.
    for (BaseObject* child = root.GetDown(); child; child = child->GetNext()) {
        if (child->GetName().Utf8() == name) return child;
    }
    return nullptr;
}

// The last selected polygon of the first selection named "diapo"; -1 for none.
Int32 LastSlideFace(const PolygonObject& mesh) {
    for (const BaseTag* tag : mesh.GetTags()) {
        if (tag->GetType() != kPolygonSelectionTagType || tag->GetName().Utf8() != kSlideSelectionName)
            continue;
        const auto* selection = dynamic_cast<const SelectionTag*>(tag);
        // The first tag with the right type and name decides. If it cannot be read as a selection,
        // the search ends here and later tags are not tried.
        if (!selection) return -1;
        Int32 last = -1;
        // Goes through all polygons and keeps the latest hit: with 2 and 5 selected the result is
        // 5, and with nothing selected it stays -1.
        for (Int32 i = 0; i < mesh.GetPolygonCount(); ++i) {
            if (selection->GetBaseSelect()->IsSelected(i)) last = i;
        }
        return last;
    }
    return -1;
}

json GeometryAnswer(const PolygonObject& mesh, const json& input) {
    // The default matrix leaves the mesh in its own coordinates. The probe settings are optional
    // at both levels.
    return WriteMeshJson(mesh, ObjectValue(ObjectValue(input, "_probe"), "geometry"), Matrix());
}

// Sizes missing from the input become 0 and are still handed to the generator, which decides what
// to build from them.
json BuildTubeFrameMeshAnswer(const json& in) {
    ScratchDocument document;
    BaseObject& frame = document.InsertNewObject(kFrameObjectId, "no Frame");
    BaseContainer& bc = *frame.GetDataInstance();
    bc.SetFloat(kFrameWidth, CentimetresOrDefault(in, "width", 0.0));
    bc.SetFloat(kFrameHeight, CentimetresOrDefault(in, "height", 0.0));
    bc.SetFloat(kFrameDepth, CentimetresOrDefault(in, "depth", 0.0));
    bc.SetFloat(kFrameTubeDiameter, CentimetresOrDefault(in, "thickness", 0.0));
    document.ExecutePasses(kGeneratorPasses);
    const PolygonObject* mesh = PolygonCache(&frame);
    // Becomes a JSON null, so a case in which the generator builds no mesh has an answer and is
    // not an error.
    if (!mesh) return nullptr;
    return {{"smooth_angle_deg", SmoothingAngleDegrees(*mesh)}, {"geometry", GeometryAnswer(*mesh, in)}};
}

json BuildProjectionGateAnswer(const json& in) {
    const json& params = in.at("params");
    ScratchDocument document;
    BaseObject& gate = document.InsertNewObject(kOpenBoxObjectId, "no OpenBox");
    WriteProjectionGateParameters(params, *gate.GetDataInstance());
    document.ExecutePasses(kGeneratorPasses);
    const PolygonObject* mesh = PolygonCache(&gate);
    // Unlike the frame and lens cases, a gate without a mesh keeps the shape of a normal answer,
    // with no slide face and zero counts.
    if (!mesh) return {{"slide_face", -1}, {"geometry", {{"vertex_count", 0}, {"face_count", 0}}}};
    return {{"slide_face", LastSlideFace(*mesh)}, {"geometry", GeometryAnswer(*mesh, in)}};
}

json BuildProceduralLensMeshAnswer(const json& in) {
    ScratchDocument document;
    BaseObject& lens_object = document.InsertNewObject(kLensGeneratorObjectId, "no Lens Generator");
    const Int32 bend_segments = JsonInt32Value(in, "bend_segments", 1);
    const Int32 segments = JsonInt32Value(in, "segments", 24);
    const json& lens = in.at("lens");
    BaseContainer& bc = *lens_object.GetDataInstance();
    // The lens type is required here, whereas ReadCasingParametersJson falls back to 0. The
    // lengths are optional in both.
    bc.SetInt32(kLensGenType, JsonToInt32(lens.at("type")));
    bc.SetFloat(kLensGenDiameter, CentimetresOrDefault(lens, "diameter", kDefaultLensDiameter));
    bc.SetFloat(kLensGenL1, CentimetresOrDefault(lens, "l1", kDefaultLensL1));
    bc.SetFloat(kLensGenL2, CentimetresOrDefault(lens, "l2", kDefaultLensL2));
    bc.SetFloat(kLensGenL3, CentimetresOrDefault(lens, "l3", kDefaultLensL3));
    bc.SetInt32(kLensGenSegments, segments);
    bc.SetInt32(kLensGenBendSegments, bend_segments);
    document.ExecutePasses(kGeneratorPasses);
    const PolygonObject* mesh = PolygonCache(&lens_object);
    if (!mesh) return nullptr;
    return {{"glass_first_face", FindTailSelectionStart(*mesh, kGlassSelectionName, mesh->GetPolygonCount())},
            {"smooth_angle_deg", SmoothingAngleDegrees(*mesh)},
            {"geometry", GeometryAnswer(*mesh, in)}};
}

// Both members must be present, but each may be an empty object, which gives the default casing.
CasingParams CasingOfInput(const json& in) {
    const json& lens = in.at("lens");
    const json& body = in.at("body");
    return ReadCasingParametersJson(body, lens);
}

json CasingAnswer(const CasingParams& casing) {
    return {{"body", WriteBodyParametersJson(casing)}, {"lens", WriteLensParametersJson(casing)}};
}

json SanitizeProceduralCasingAnswer(const json& in) {
    CasingParams casing = CasingOfInput(in);
    // Corrects the casing in place, so the answer shows the values after the correction.
    SanitizeProceduralCasing(casing);
    return CasingAnswer(casing);
}

json ResolveProceduralCasingFrameAnswer(const json& in) {
    // The casing goes in as it was read; this case does not call SanitizeProceduralCasing first.
    const CasingParams casing = CasingOfInput(in);
    return WriteCasingFrameJson(casing, ResolveProceduralCasingFrame(casing));
}

json ResolveProceduralDbCasingAnswer(const json& in) {
    return GeneratorLotL6("ResolveProceduralDbCasing", in);
}

json ResolveDbModelPlacementAnswer(const json& in) {
    return GeneratorLotL6("ResolveDbModelPlacement", in);
}

// Where a custom projector's container keeps each casing length (centimetres) and the rotation (degrees).
constexpr std::pair<Int32, Float CasingParams::*> kProjectorCasingReals[] = {
    {kCustomBodyWidth, &CasingParams::body_width},
    {kCustomBodyHeight, &CasingParams::body_height},
    {kCustomBodyDepth, &CasingParams::body_depth},
    {kCustomLensOffsetX, &CasingParams::lens_offset_x},
    {kCustomLensOffsetY, &CasingParams::lens_offset_y},
    {kCustomLensDiameter, &CasingParams::lens_diameter},
    {kCustomLensL1, &CasingParams::lens_l1},
    {kCustomLensL2, &CasingParams::lens_l2},
    {kCustomLensL3, &CasingParams::lens_l3},
    {kCustomLensRotation, &CasingParams::lens_rotation},
};

// The casing parameters of a custom projector's container as they stand (0 for a missing value).
CasingParams ReadProjectorCasingParameters(const BaseContainer& bc) {
    CasingParams casing;
    for (const auto& [id, field] : kProjectorCasingReals) casing.*field = bc.GetFloat(id);
    // The type is an integer and cannot sit in the table of Float members, so reading and writing
    // each handle it on a line of their own.
    casing.lens_type = bc.GetInt32(kCustomLensType);
    return casing;
}

void WriteProjectorCasingParameters(const CasingParams& casing, BaseContainer& bc) {
    // Reading and writing share the table, so one new row covers a new casing length in both
    // directions.
    for (const auto& [id, field] : kProjectorCasingReals) bc.SetFloat(id, casing.*field);
    bc.SetInt32(kCustomLensType, casing.lens_type);
}

// Sets only the offset and relies on a new Matrix having unit axes.
Matrix Translation(const Vector& offset) {
    Matrix m;
    m.off = offset;
    return m;
}

// By name length, then in this order; the two catalogue-model names are the generator side's.
constexpr ParityEngineFunction kL6Functions[] = {
    {"BuildTubeFrameMesh", BuildTubeFrameMeshAnswer},
    {"BuildProjectionGate", BuildProjectionGateAnswer},
    {"BuildProceduralLensMesh", BuildProceduralLensMeshAnswer},
    {"SanitizeProceduralCasing", SanitizeProceduralCasingAnswer},
    {"ClampCustomCasingParameters", ClampCustomCasingParametersCase},
    {"ResolveProceduralCasingFrame", ResolveProceduralCasingFrameAnswer},
    {"BuildProceduralAssembly", BuildProceduralAssemblyCase},
    {"ResolveProceduralDbCasing", ResolveProceduralDbCasingAnswer},
    {"ResolveDbModelPlacement", ResolveDbModelPlacementAnswer},
};

}  // namespace

ScratchDocument::ScratchDocument() : document_(BaseDocument::Alloc()) {
    // Throwing from the constructor means that a ScratchDocument that exists has a document, so
    // the other methods do not check again.
    if (!document_) throw std::runtime_error("no scratch document");
}

// The document owns the object once it is inserted, so the returned reference is good only as long
// as the ScratchDocument lives. The text in refusal becomes the error message when the host cannot
// allocate the type.
BaseObject& ScratchDocument::InsertNewObject(Int32 type, const char* refusal) {
    BaseObject* object = BaseObject::Alloc(type);
    if (!object) throw std::runtime_error(refusal);
    document_->InsertObject(object, nullptr);
    return *object;
}

void ScratchDocument::ExecutePasses(int times) {
    // The three true values switch on animation, expressions and cache building. Without the last
    // one the answers would find no cache to read.
    for (int i = 0; i < times; ++i) document_->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
}

// Lenient where Number-style readers are strict: a parent that is not an object, a missing key and
// a value that is not a number all give the fallback. The text "0.5" is therefore ignored, while
// the integer 2 is read as 2.0.
double NumberOrDefault(const json& object, const char* key, double fallback) {
    if (!object.is_object()) return fallback;
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}

// A body of {"width": 2} gives a width of 200 cm and the default height of 40 cm. The rotation is
// in degrees and, like the type, is not scaled. No range is checked here, so negative lengths pass
// through.
CasingParams ReadCasingParametersJson(const json& body, const json& lens) {
    CasingParams casing;
    casing.body_width = CentimetresOrDefault(body, "width", kDefaultBodyWidth);
    casing.body_height = CentimetresOrDefault(body, "height", kDefaultBodyHeight);
    casing.body_depth = CentimetresOrDefault(body, "depth", kDefaultBodyDepth);
    casing.lens_offset_x = CentimetresOrDefault(body, "lens_offset_x", 0.0);
    casing.lens_offset_y = CentimetresOrDefault(body, "lens_offset_y", 0.0);
    casing.lens_type = JsonInt32Value(lens, "type", 0);
    casing.lens_diameter = CentimetresOrDefault(lens, "diameter", kDefaultLensDiameter);
    casing.lens_l1 = CentimetresOrDefault(lens, "l1", kDefaultLensL1);
    casing.lens_l2 = CentimetresOrDefault(lens, "l2", kDefaultLensL2);
    casing.lens_l3 = CentimetresOrDefault(lens, "l3", kDefaultLensL3);
    casing.lens_rotation = NumberOrDefault(lens, "rotation_deg", 0.0);
    return casing;
}

json WriteBodyParametersJson(const CasingParams& c) {
    return {{"width", c.body_width * kMetresPerCm},
            {"height", c.body_height * kMetresPerCm},
            {"depth", c.body_depth * kMetresPerCm},
            {"lens_offset_x", c.lens_offset_x * kMetresPerCm},
            {"lens_offset_y", c.lens_offset_y * kMetresPerCm}};
}

// The type and the rotation leave unscaled; only lengths are turned back into metres.
json WriteLensParametersJson(const CasingParams& c) {
    return {{"type", c.lens_type},
            {"diameter", c.lens_diameter * kMetresPerCm},
            {"l1", c.lens_l1 * kMetresPerCm},
            {"l2", c.lens_l2 * kMetresPerCm},
            {"l3", c.lens_l3 * kMetresPerCm},
            {"rotation_deg", double(c.lens_rotation)}};
}

json WriteLensFrameJson(const CasingFrame& frame, const Matrix* lens_matrix) {
    json out = {{"cx", frame.lens_offset_x * kMetresPerCm},
                {"cy", frame.lens_offset_y * kMetresPerCm},
                {"roll_rad", double(frame.roll)},
                {"l1_eff", frame.l1_eff * kMetresPerCm},
                {"lens_exit", WriteMirroredPointJson(frame.lens_exit)},
                {"proj_dir", WriteMirroredVectorJson(frame.projection_direction)}};
    // Without a matrix the four lens placement members are absent, not null, so a reader has to
    // test for them.
    if (lens_matrix) {
        out["lens_origin"] = WriteMirroredPointJson(lens_matrix->off);
        out["lens_axis_x"] = WriteMirroredVectorJson(lens_matrix->v1);
        out["lens_axis_y"] = WriteMirroredVectorJson(lens_matrix->v2);
        // The z axis is reversed before it is mirrored, unlike x and y, so the written axis is the
        // opposite of the object's own.
        out["lens_axis_z"] = WriteMirroredVectorJson(-lens_matrix->v3);
    }
    return out;
}

json WriteCasingFrameJson(const CasingParams& casing, const CasingFrame& frame) {
    // The lens object is created only to read its local matrix. The matrix is copied out, so the
    // answer does not depend on the object afterwards. If no object can be made, the frame is
    // still written, without the lens placement.
    const ObjectHandle lens(casing.CreateLensObject(frame, Vector()));
    if (!lens) return WriteLensFrameJson(frame, nullptr);
    const Matrix m = lens->GetMl();
    return WriteLensFrameJson(frame, &m);
}

void WriteProjectionGateParameters(const json& params, BaseContainer& bc) {
    // The three sizes default to 1 metre, which is stored as 100 cm, while the offsets default to
    // 0.
    bc.SetFloat(kOpenBoxWidth, CentimetresOrDefault(params, "width", 1.0));
    bc.SetFloat(kOpenBoxHeight, CentimetresOrDefault(params, "height", 1.0));
    bc.SetFloat(kOpenBoxDepth, CentimetresOrDefault(params, "depth", 1.0));
    bc.SetFloat(kOpenBoxOffsetRight, CentimetresOrDefault(params, "offset_right", 0.0));
    bc.SetFloat(kOpenBoxOffsetUp, CentimetresOrDefault(params, "offset_up", 0.0));
    bc.SetBool(kOpenBoxShowSlide, params.value("show_slide", true));
    const bool collar = params.value("collar", false);
    for (Int32 i = 0; i < 4; ++i) {
        // Without a collar the four corners are still written, as zero vectors, so the container
        // holds no earlier values.
        Vector corner;
        if (collar) {
            // The corners are read only when there is a collar. They are then required, and fewer
            // than four raise an error.
            const common_ketra::Vector3D c = ReadVec3JsonValue(params.at("cone_corners").at(std::size_t(i)));
            // Changes the axes along with the unit: the host's x is minus the input's z, its y is
            // the input's x and its z is the input's y. (1, 2, 3) becomes (-300, 100, 200).
            corner = Vector(-kCmPerMetre * c.z, kCmPerMetre * c.x, kCmPerMetre * c.y);
        }
        // Relies on the four corner parameters having consecutive ids.
        bc.SetVector(kOpenBoxCorner0 + i, corner);
    }
    bc.SetFloat(kOpenBoxCollarScale, NumberOrDefault(params, "collar_scale", 1.0));
}

BaseObject& MakeScratchCustomProjector(ScratchDocument& document, const json& body, const json& lens) {
    BaseObject& projector = document.InsertNewObject(kProjectorObjectId, "no projector generator");
    // This pass runs on the new object's default parameters. The casing is written after it, so
    // nothing the pass stores can replace the case's values.
    document.ExecutePasses(1);
    BaseContainer& bc = *projector.GetDataInstance();
    bc.SetInt32(kProjectorKind, kCustomProjector);
    WriteProjectorCasingParameters(ReadCasingParametersJson(body, lens), bc);
    // The values went straight into the container, so the host has to be told that the data
    // changed; otherwise it could keep the cache from the first pass.
    projector.SetDirty(DirtyFlags::Data);
    document.ExecutePasses(kProjectorPassesAfterEdit);
    return projector;
}

// Calls no clamp itself. The answer is what the projector's own passes have left in its container,
// which is why the document must stay alive until the values are read.
json ClampCustomCasingParametersCase(const json& in) {
    ScratchDocument document;
    const json& lens = in.at("lens");
    const json& body = in.at("body");
    const BaseObject& projector = MakeScratchCustomProjector(document, body, lens);
    return CasingAnswer(ReadProjectorCasingParameters(*projector.GetDataInstance()));
}

json BuildProceduralAssemblyCase(const json& in) {
    ScratchDocument document;
    const json& lens = in.at("lens");
    const json& body = in.at("body");
    const BaseObject& projector = MakeScratchCustomProjector(document, body, lens);
    // The frame is worked out from the input casing, not from the container after the passes,
    // while the meshes below come from the projector's cache.
    const CasingParams casing = ReadCasingParametersJson(body, lens);
    const CasingFrame frame = ResolveProceduralCasingFrame(casing);
    const BaseObject* root = projector.GetCache();
    // A projector without a cache is an error here, whereas a missing body or lens part only drops
    // its member from the answer.
    if (!root) throw std::runtime_error("no cache");
    const json probe = ObjectValue(in, "_probe");

    json answer = {{"proj_dir", WriteMirroredVectorJson(frame.projection_direction)},
                   {"mesh_shift", WriteMirroredPointJson(-frame.lens_exit)},
                   {"frame", WriteCasingFrameJson(casing, frame)}};
    // The parts below the root as they lie against the front face of the body, without the root's own
    // placement.
    const Matrix to_front = Translation(frame.lens_exit);
    const BaseObject* body_part = ChildNamed(*root, kCustomBodyName);
    // The body part is itself a polygon object, so its own matrix is enough. The cast gives null
    // for a missing part as well as for another type.
    if (const auto* body_mesh = dynamic_cast<const PolygonObject*>(body_part)) {
        answer["body"] = WriteMeshJson(*body_mesh, ObjectValue(probe, "body"), to_front * body_mesh->GetMl());
    }
    const BaseObject* lens_part = ChildNamed(*root, kCustomLensName);
    // The lens part is a generator, so its mesh is one level deeper, in its cache. PolygonCache
    // returns null for a missing part, so lens_part can be used inside this block without a check
    // of its own.
    if (const PolygonObject* lens_mesh = PolygonCache(lens_part)) {
        answer["lens"] = {{"exit_point", WriteMirroredPointJson(frame.lens_exit)},
                          {"exit_dir", WriteMirroredVectorJson(frame.projection_direction)},
                          {"glass_first_face", FindTailSelectionStart(*lens_mesh, kGlassSelectionName,
                                                                      lens_mesh->GetPolygonCount())},
                          {"geometry", WriteMeshJson(*lens_mesh, ObjectValue(probe, "lens"),
                                                     to_front * lens_part->GetMl() * lens_mesh->GetMl())}};
    }
    return answer;
}

json ParityLotL6(const std::string& function, const json& input) {
    return AnswerByName(kL6Functions, function, input);
}

}  // namespace cinema
