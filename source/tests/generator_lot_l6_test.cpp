// The generator side of lot "L6": the procedural casing of a catalogue projector, where the projector places
// a catalogue model's body and lens, and the model descriptions it reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "function_catalogue/generator_lot_l6.h"
#include "host/object.h"
#include "lot_call.h"

namespace cinema {
namespace {

using nlohmann::json;

json Call(const std::string& function, const json& input) {
    return GeneratorLotL6(function, input);
}

std::string ErrorOf(const std::string& function, const json& input) {
    return LotErrorOf(GeneratorLotL6, function, input);
}

// Passes when ParityDifferences lists nothing. Keys that stand only in the answer are tolerated,
// so the expected object may name just the fields under test. Callers wrap a braced json in
// parentheses because the preprocessor would otherwise split it at its commas. On a failure `got`
// is evaluated again for the dump, so it has to be repeatable.
#define EXPECT_MATCHES(got, expected) \
    EXPECT_EQ(ParityDifferences((got), (expected)), std::vector<std::string>()) << (got).dump()

// The same size as kFallbackSize with no lens offset, so that it also equals the body answered
// when no preset is given. Half the depth, 0.55, and half the height, 0.2, return in the expected
// positions.
const json kBodyPreset = {
    {"width", 0.8}, {"height", 0.4}, {"depth", 1.1}, {"lens_offset_x", 0}, {"lens_offset_y", 0}};
// The l1 of 0.05 is the value to follow: it is expected back as the lens protrusion and, negated,
// as the z of the mesh shift.
const json kLensPreset = {{"type", 0}, {"diameter", 0.1}, {"l1", 0.05},
                          {"l2", 0.2}, {"l3", 0.15},      {"rotation_deg", 0}};
const json kFallbackSize = {0.8, 0.4, 1.1};
const json kZero = {0, 0, 0};

// A box mesh spanning x -0.4..0.4, y -0.2..0.2, z 0..1, with one face unless `faces` is false.
json BoxMesh(bool faces = true) {
    // The loops run z fastest, then y, then x, so points 0 to 3 lie on the side x = -0.4. The face
    // 0, 1, 3, 2 walks round that side; the order 0, 1, 2, 3 would cross itself. Changing the
    // loops means changing the face.
    json vertices = json::array();
    for (const double x : {-0.4, 0.4})
        for (const double y : {-0.2, 0.2})
            for (const double z : {0.0, 1.0}) vertices.push_back({x, y, z});
    json mesh = {{"vertices", vertices}};
    // Without faces the key is left out altogether rather than set to an empty list.
    if (faces) mesh["faces"] = {{0, 1, 3, 2}};
    return mesh;
}

TEST(GeneratorLotL6, ProceduralDbCasingWithBothPresets) {
    const json answer = Call(
        "ResolveProceduralDbCasing",
        {{"body_preset", kBodyPreset}, {"lens_preset", kLensPreset}, {"fallback_body_size", kFallbackSize}});
    // The mount is the middle of the body's front face and the body reaches back from it: centre z
    // is -1.1 / 2 = -0.55, and the base lies 0.4 / 2 = 0.2 below the centre. The lens exit is l1
    // in front of the mount, so the shift that brings it to the origin is -0.05 along z.
    EXPECT_MATCHES(answer, (json{{"build_body", true},
                                 {"build_lens", true},
                                 {"mount", kZero},
                                 {"body_box_origin", kZero},
                                 {"body_center", {0, 0, -0.55}},
                                 {"body_base", {0, -0.2, -0.55}},
                                 {"has_mesh_shift", true},
                                 {"mesh_shift", {0, 0, -0.05}},
                                 {"has_proj_dir", true},
                                 {"proj_dir", {0, 0, 1}},
                                 {"lens_diameter", 0.1},
                                 {"lens_protrusion", 0.05},
                                 {"body", kBodyPreset},
                                 {"lens", kLensPreset}}));
    // The type must come back as a JSON integer, not as 0.0.
    EXPECT_TRUE(answer["lens"]["type"].is_number_integer());
}

// With no preset nothing is built and the positions stay zero, yet body and lens descriptions are
// still answered, the lens with default values equal to kLensPreset. In the clamping case a height
// of 0.0 is raised to 0.01 while width and depth pass unchanged. In the last case the mount keeps
// the centre's x and y, and its z is 0.3 + 1.0 / 2 = 0.8.
TEST(GeneratorLotL6, ProceduralDbCasingWithoutPresets) {
    const json absent = {{"build_body", false},     {"build_lens", false}, {"mount", kZero},
                         {"body_center", kZero},    {"body_base", kZero},  {"body_box_origin", kZero},
                         {"has_mesh_shift", false}, {"mesh_shift", kZero}, {"has_proj_dir", false},
                         {"proj_dir", kZero},       {"lens_diameter", 0},  {"lens_protrusion", 0},
                         {"body", kBodyPreset},     {"lens", kLensPreset}};
    EXPECT_MATCHES(Call("ResolveProceduralDbCasing", {{"fallback_body_size", kFallbackSize}}), absent);
    // Null presets count as absent.
    EXPECT_MATCHES(Call("ResolveProceduralDbCasing", {{"body_preset", nullptr},
                                                      {"lens_preset", nullptr},
                                                      {"body_center", nullptr},
                                                      {"lens_mesh_bounds", nullptr},
                                                      {"fallback_body_size", kFallbackSize}}),
                   absent);
    // The body is the fallback size, clamped.
    EXPECT_MATCHES(Call("ResolveProceduralDbCasing", {{"fallback_body_size", {0.5, 0.0, 2.0}}})["body"],
                   (json{{"width", 0.5}, {"height", 0.01}, {"depth", 2.0}}));
    // A known body centre places the mount on the middle of its front face.
    EXPECT_MATCHES(Call("ResolveProceduralDbCasing",
                        {{"body_center", {0.1, 0.2, 0.3}}, {"fallback_body_size", {0.8, 0.4, 1.0}}})["mount"],
                   (json{0.1, 0.2, 0.8}));
}

TEST(GeneratorLotL6, ProceduralDbCasingBodyWithOrWithoutALensMesh) {
    // A procedural body brings its own lens, whose frame gives the shift and direction.
    const json alone = Call("ResolveProceduralDbCasing",
                            {{"body_preset", kBodyPreset}, {"fallback_body_size", kFallbackSize}});
    // has_lens_mesh is left out here and counts as false, which is why the body also asks for a
    // lens. The shift and direction equal those of the case with both presets, so the default lens
    // has the same l1.
    EXPECT_MATCHES(alone, (json{{"build_body", true},
                                {"build_lens", true},
                                {"mesh_shift", {0, 0, -0.05}},
                                {"proj_dir", {0, 0, 1}},
                                {"has_mesh_shift", true}}));
    // Behind a catalogue lens mesh the body's front face sits at the mesh's back end, its lens axis under
    // the mesh's middle: the lens offset x of 0.1 moves the mount by -0.1.
    json body = kBodyPreset;
    // Works on a copy, since the shared preset must keep its zero offset for the other tests.
    body["lens_offset_x"] = 0.1;
    const json fitted =
        Call("ResolveProceduralDbCasing", {{"body_preset", body},
                                           {"has_lens_mesh", true},
                                           {"lens_mesh_bounds", {{-0.1, -0.1, 0.2}, {0.3, 0.1, 0.5}}},
                                           {"fallback_body_size", kFallbackSize}});
    // The mesh spans x -0.1 to 0.3, so its middle is 0.1, and taking off the lens offset of 0.1
    // leaves a mount x of 0. Its back end gives z 0.2, and the body centre follows at 0.2 - 0.55 =
    // -0.35. No lens is built, so there is neither a shift nor a direction from one.
    EXPECT_MATCHES(fitted, (json{{"build_body", true},
                                 {"build_lens", false},
                                 {"mount", {0.0, 0.0, 0.2}},
                                 {"body_box_origin", {0.0, 0.0, 0.2}},
                                 {"body_center", {0.0, 0.0, -0.35}},
                                 {"body_base", {0.0, -0.2, -0.35}},
                                 {"has_mesh_shift", false},
                                 {"has_proj_dir", false}}));
}

TEST(GeneratorLotL6, ProceduralDbCasingRefusals) {
    struct Row {
        json input;
        std::string error;
    };
    // The fallback size is required even when a body preset makes it unnecessary. Bounds with a
    // single corner fail on reading the second one, index 1. A preset that is present must be
    // complete, so one with only a width is refused at the height instead of being filled from the
    // fallback.
    const Row rows[] = {
        {{{"body_preset", kBodyPreset}},
         "[json.exception.out_of_range.403] key 'fallback_body_size' not found"},
        {{{"fallback_body_size", {1, 2}}}, "[x, y, z] expected, got [1,2]"},
        {{{"body_center", {1, 2}}, {"fallback_body_size", kFallbackSize}}, "[x, y, z] expected, got [1,2]"},
        {{{"lens_mesh_bounds", {{0, 0, 0}}}, {"fallback_body_size", kFallbackSize}},
         "[json.exception.out_of_range.401] array index 1 is out of range"},
        {{{"has_lens_mesh", 1}, {"fallback_body_size", kFallbackSize}},
         "[json.exception.type_error.302] type must be boolean, but is number"},
        {{{"body_preset", {{"width", 0.8}}}, {"fallback_body_size", kFallbackSize}},
         "[json.exception.out_of_range.403] key 'height' not found"},
        {{{"lens_preset", {{"type", "0"}}}, {"fallback_body_size", kFallbackSize}},
         "[json.exception.type_error.302] type must be number, but is string"},
    };
    for (const Row& row : rows) EXPECT_EQ(ErrorOf("ResolveProceduralDbCasing", row.input), row.error);
    // This lot has its own wording for an unknown name. Matching is by exact case, and the empty
    // name is refused like the others.
    for (const char* name : {"BuildTubeFrameMesh", "resolveDbModelPlacement", ""}) {
        EXPECT_EQ(ErrorOf(name, json::object()), std::string("unknown function: ") + name);
    }
}

TEST(GeneratorLotL6, PlacementWithoutModels) {
    const json answer = Call("ResolveDbModelPlacement", {{"body", nullptr}, {"lens", nullptr}});
    // Both fallbacks are in use. The base pivot comes from the default size about the origin: half
    // the height down, -0.2, and half the depth back, -0.55. The lens exit is l1_eff, 0.05, along
    // the projection direction. The lens axes are a half turn about X: y and z are both negated,
    // which keeps them right-handed while the lens z axis points against the beam.
    EXPECT_MATCHES(
        answer,
        (json{
            {"body_size", {0.8, 0.4, 1.1}},
            {"body_center", kZero},
            {"body_base", kZero},
            {"body_box_origin", kZero},
            {"base_pivot", {0, -0.2, -0.55}},
            {"box_origin", kZero},
            {"mesh_shift", kZero},
            {"proj_dir", {0, 0, 1}},
            {"has_body_mesh", false},
            {"has_body_center", false},
            {"has_body_base", false},
            {"has_lens_mesh", false},
            {"has_lens_geometry", false},
            {"has_box_origin", false},
            {"has_mesh_shift", false},
            {"has_proj_dir", false},
            {"has_procedural_body", false},
            {"has_procedural_lens", false},
            {"fallback_body", true},
            {"fallback_lens", true},
            {"lens_diameter", 0},
            {"lens_protrusion", 0},
            {"procedural", {{"build_body", false}, {"build_lens", false}, {"mount", kZero}}},
            {"fallback_lens_params",
             {{"type", 0}, {"diameter", 0.1}, {"l1", 0.05}, {"l2", 0.05}, {"l3", 0.05}, {"rotation_deg", 0}}},
            {"fallback_lens_frame",
             {{"cx", 0},
              {"cy", 0},
              {"roll_rad", 0},
              {"l1_eff", 0.05},
              {"lens_exit", {0, 0, 0.05}},
              {"proj_dir", {0, 0, 1}},
              {"lens_origin", kZero},
              {"lens_axis_x", {1, 0, 0}},
              {"lens_axis_y", {0, -1, 0}},
              {"lens_axis_z", {0, 0, -1}}}}}));
}

TEST(GeneratorLotL6, PlacementOfABodyMesh) {
    const json answer = Call("ResolveDbModelPlacement", {{"body", BoxMesh()}, {"lens", nullptr}});
    // The size is the extent of the points: 0.8, 0.4 and 1.0. Centre and base are measured from
    // the mesh itself, so the centre z is 0.5, and the box origin is the middle of the front face
    // at z 1.0. The base pivot now equals the body base instead of the one worked out from the
    // default size.
    EXPECT_MATCHES(answer, (json{{"has_body_mesh", true},
                                 {"fallback_body", false},
                                 {"has_body_center", true},
                                 {"has_body_base", true},
                                 {"body_size", {0.8, 0.4, 1.0}},
                                 {"body_center", {0, 0, 0.5}},
                                 {"body_base", {0, -0.2, 0.5}},
                                 {"body_box_origin", {0, 0, 1.0}},
                                 {"base_pivot", {0, -0.2, 0.5}},
                                 {"fallback_lens", true}}));
    // Points without faces are no mesh, although the description was read.
    const json pointless = Call("ResolveDbModelPlacement", {{"body", BoxMesh(false)}, {"lens", nullptr}});
    // The depth tells the two sources apart: the points would give 1.0, the fallback size gives
    // 1.1.
    EXPECT_MATCHES(pointless,
                   (json{{"has_body_mesh", false}, {"fallback_body", true}, {"body_size", kFallbackSize}}));
}

TEST(GeneratorLotL6, PlacementOfALens) {
    // A procedural lens is built by the casing: no box origin although there is a mesh shift, and no
    // fallback lens.
    const json procedural_lens = {
        {"procedural", true},
        {"kind", "lens"},
        {"lens", {{"type", 0}, {"diameter", 0.1}, {"l1", 0.05}, {"l2", 0.2}, {"l3", 0.15}}}};
    // Only the lens is procedural, so the casing is asked for a lens and no body.
    const json answer = Call("ResolveDbModelPlacement", {{"body", nullptr}, {"lens", procedural_lens}});
    EXPECT_MATCHES(answer, (json{{"has_procedural_lens", true},
                                 {"procedural", {{"build_body", false}, {"build_lens", true}}},
                                 {"has_mesh_shift", true},
                                 {"has_box_origin", false},
                                 {"box_origin", kZero},
                                 {"fallback_lens", false}}));
    // The two fallback lens entries are left out when a lens exists, not answered as null, so a
    // reader has to look at fallback_lens first.
    EXPECT_FALSE(answer.contains("fallback_lens_params"));
    EXPECT_FALSE(answer.contains("fallback_lens_frame"));
    // Any kind but "projector" is a lens.
    json other = procedural_lens;
    other["kind"] = "zoom";
    // Compares the whole answers exactly, not just selected fields, so the unknown kind must
    // change nothing at all.
    EXPECT_EQ(Call("ResolveDbModelPlacement", {{"body", nullptr}, {"lens", other}}), answer);

    // A lens mesh's box origin turned a quarter turn about Y; the mesh shift brings it to the origin.
    json lens_mesh = BoxMesh();
    // No rotation_y is given, and the quarter turn is expected all the same. It takes (x, y, z) to
    // (-z, y, x), so (1, 2, 3) becomes (-3, 2, 1).
    lens_mesh["box_origin"] = {{"position", {1, 2, 3}}};
    const json placed = Call("ResolveDbModelPlacement", {{"body", nullptr}, {"lens", lens_mesh}});
    // The shift is the turned box origin negated. The box is 0.8 by 0.4 across, and the diameter
    // expected is the smaller of the two; the protrusion of 1.0 is where its front end lies on z.
    // No direction node is described, so has_proj_dir stays false.
    EXPECT_MATCHES(placed, (json{{"has_lens_mesh", true},
                                 {"has_lens_geometry", true},
                                 {"lens_diameter", 0.4},
                                 {"lens_protrusion", 1.0},
                                 {"has_box_origin", true},
                                 {"box_origin", {-3, 2, 1}},
                                 {"has_mesh_shift", true},
                                 {"mesh_shift", {3, -2, -1}},
                                 {"has_proj_dir", false},
                                 {"fallback_lens", false}}));
}

TEST(GeneratorLotL6, TheFallbackLensFrameNeedsItsNullObject) {
    // With no lens the fallback frame is worked out on a scratch object, and refusing that one
    // object fails the whole placement instead of leaving the frame out.
    FailNextObjectAllocations(1);
    EXPECT_EQ(ErrorOf("ResolveDbModelPlacement", {{"body", nullptr}, {"lens", nullptr}}), "no null object");
    // A model with a lens of its own needs none.
    FailNextObjectAllocations(1);
    // The armed refusal would surface as an error if this path created an object, so "(no error)"
    // shows that it does not.
    EXPECT_EQ(ErrorOf("ResolveDbModelPlacement", {{"body", nullptr}, {"lens", BoxMesh()}}), "(no error)");
    // The refusal above was not used up, and this test has no fixture to clear it, so it is
    // cleared here before it can hit a later test.
    FailNextObjectAllocations(0);
}

TEST(ModelGeometryJson, MeshDescriptions) {
    common_ketra::ModelGeometry model;
    // The result says whether there was a description at all: null gives false, while an empty
    // object is a description that merely holds nothing.
    EXPECT_FALSE(ReadModelGeometryJson(nullptr, model));
    EXPECT_TRUE(ReadModelGeometryJson(json::object(), model));
    EXPECT_TRUE(model.vertices.empty());
    EXPECT_TRUE(model.faces.empty());
    EXPECT_FALSE(model.procedural);

    // The three faces have three, four and five entries, to cover a short, a full and an overlong
    // polygon over four points.
    ASSERT_TRUE(ReadModelGeometryJson({{"vertices", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.5}}},
                                       {"faces", {{0, 1, 2}, {0, 1, 2, 3}, {3, 2, 1, 0, 99}}},
                                       {"box_origin", {{"position", {1, 2, 3}}, {"rotation_y", 90}}},
                                       {"direction", {{"position", {0, 0, 4}}}}},
                                      model));
    // An assertion rather than an expectation, because the lines below index into the vector.
    ASSERT_EQ(model.vertices.size(), 4u);
    EXPECT_EQ(model.vertices[3], common_ketra::Vector3D(0, 1, 0.5));
    ASSERT_EQ(model.faces.size(), 3u);
    // A triangle fills the fourth corner with -1, so code that walks a polygon has to stop there.
    EXPECT_EQ(model.faces[0], (common_ketra::ModelPolygon{0, 1, 2, -1}));
    EXPECT_EQ(model.faces[1], (common_ketra::ModelPolygon{0, 1, 2, 3}));
    // The ignored entry is 99, far beyond the four points: entries after the fourth are not
    // checked against the point count either.
    EXPECT_EQ(model.faces[2], (common_ketra::ModelPolygon{3, 2, 1, 0}));  // further entries ignored
    EXPECT_TRUE(model.has_box_origin);
    EXPECT_EQ(model.box_origin, common_ketra::Vector3D(1, 2, 3));
    EXPECT_EQ(model.box_origin_rotation_y, 90.0);
    EXPECT_TRUE(model.has_direction_node);
    EXPECT_EQ(model.direction_node, common_ketra::Vector3D(0, 0, 4));
}

TEST(ModelGeometryJson, ProceduralDescriptions) {
    common_ketra::ModelGeometry body;
    // The presence of the "procedural" key decides, not its value: null counts here and 1 counts
    // below. These descriptions spell their optional keys offsetY and rotationDeg, unlike the
    // lens_offset_y and rotation_deg of the casing presets.
    ASSERT_TRUE(ReadModelGeometryJson(
        {{"procedural", nullptr},
         {"kind", "projector"},
         {"body", {{"width", 0.5}, {"height", 0.3}, {"depth", 0.7}, {"offsetY", 0.02}}}},
        body));
    EXPECT_TRUE(body.procedural);
    EXPECT_EQ(body.preset.kind, 0);
    EXPECT_EQ(body.preset.body.width, 0.5);
    // An offset that is not given reads as zero, whereas width, height and depth are required.
    EXPECT_EQ(body.preset.body.offsetX, 0.0);
    EXPECT_EQ(body.preset.body.offsetY, 0.02);

    common_ketra::ModelGeometry lens;
    // The text under "vertices" would not do as a list of points, so success shows that a
    // procedural description leaves the mesh keys alone.
    ASSERT_TRUE(ReadModelGeometryJson(
        {{"procedural", 1},
         {"kind", "lens"},
         {"vertices", "not read"},
         {"lens",
          {{"type", 1.9}, {"diameter", 0.1}, {"l1", 0.05}, {"l2", 0.2}, {"l3", 0.15}, {"rotationDeg", 45}}}},
        lens));
    EXPECT_EQ(lens.preset.kind, 1);
    // A fractional type is cut off, not rounded: 1.9 becomes 1.
    EXPECT_EQ(lens.preset.lens.type, 1);
    EXPECT_EQ(lens.preset.lens.rotationDeg, 45.0);
    EXPECT_TRUE(lens.vertices.empty());
}

TEST(ModelGeometryJson, Refusals) {
    const json points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    struct Row {
        json description;
        std::string error;
    };
    // Three points allow the indices 0 to 2, so 3 and -1 both name no point, also in the fourth
    // corner, and without points even 0 fails. The message counts faces from zero. A number or an
    // array is refused as a description, where null is merely reported as absent.
    const Row rows[] = {
        {{{"vertices", points}, {"faces", {{0, 1, 2}, {0, 1, 3}}}}, "face 1 names no point"},
        {{{"vertices", points}, {"faces", {{0, -1, 2}}}}, "face 0 names no point"},
        {{{"vertices", points}, {"faces", {{0, 1, 2, 3}}}}, "face 0 names no point"},
        {{{"faces", {{0, 0, 0}}}}, "face 0 names no point"},
        {{{"vertices", points}, {"faces", {{0, 1}}}},
         "[json.exception.out_of_range.401] array index 2 is out of range"},
        {{{"vertices", {{0, 0}}}}, "[x, y, z] expected, got [0,0]"},
        {{{"box_origin", {{"rotation_y", 0}}}}, "[json.exception.out_of_range.403] key 'position' not found"},
        {{{"direction", {{"position", {0, 0, 1}}, {"rotation_y", "0"}}}},
         "[json.exception.type_error.302] type must be number, but is string"},
        {json::array(), "[json.exception.type_error.306] cannot use value() with array"},
        {3, "[json.exception.type_error.306] cannot use value() with number"},
        {{{"procedural", true}}, "[json.exception.out_of_range.403] key 'kind' not found"},
        {{{"procedural", true}, {"kind", "projector"}, {"body", {{"width", 1}, {"height", 1}}}},
         "[json.exception.out_of_range.403] key 'depth' not found"},
        {{{"procedural", true}, {"kind", "lens"}, {"lens", {{"type", 0}}}},
         "[json.exception.out_of_range.403] key 'diameter' not found"},
    };
    for (const Row& row : rows) {
        // A fresh model for each row, so that whatever a refused description had already filled in
        // cannot reach the next one.
        common_ketra::ModelGeometry model;
        // Stays in place when nothing is thrown, so a description accepted by mistake shows up as
        // a mismatch.
        std::string error = "(no error)";
        try {
            ReadModelGeometryJson(row.description, model);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, row.error) << row.description.dump();
    }
}

}  // namespace
}  // namespace cinema
