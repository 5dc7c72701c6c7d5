// Lot "L4": the picture's rectangles, points and corners, lens-change frames, a rig unit's cone, the cone and
// gate fits, and the camera, light-source and measure functions; the lens shift read before the name, the
// reading order and the errors.
#include "function_catalogue/lot_l4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "function_catalogue/calc_parity.h"
#include "function_catalogue/parity_cases_folder.h"
#include "lot_call.h"
#include "projector/illumination/scene_description.h"
#include "scene_files_fixture.h"

namespace cinema {
namespace {

using nlohmann::json;

json Call(const std::string& function, const json& input) {
    return ParityLotL4(function, input);
}

std::string ErrorOf(const std::string& function, const json& input) {
    return LotErrorOf(ParityLotL4, function, input);
}

// Throw ratio 1.5 and a 16:9 picture 4 m wide: 6 m is the nominal throw distance.
json Optics(double distance, double shift_h = 0.0, double shift_v = 0.0) {
    return {{"throw_ratio", 1.5},   {"aspect", 0.5625},   {"screen_width", 4.0},
            {"distance", distance}, {"shift_h", shift_h}, {"shift_v", shift_v}};
}

// A cone at (1, 2, 3) looking along +y with +z up, in the library's frame.
json Framed(json input) {
    input["apex"] = {1, 2, 3};
    input["right"] = {1, 0, 0};
    input["up"] = {0, 0, 1};
    input["forward"] = {0, 1, 0};
    return input;
}

json Rect(double cx, double cy, double half_w, double half_h, double distance) {
    return {{"cx", cx}, {"cy", cy}, {"half_w", half_w}, {"half_h", half_h}, {"distance", distance}};
}

// A light 3 m from its 2 m wide screen along +y, 5000 lm, an 8 cm aperture.
json Source() {
    return {{"apex", {0, 0, 0}}, {"right", {1, 0, 0}}, {"up", {0, 0, 1}},    {"forward", {0, 1, 0}},
            {"screen_width", 2}, {"aspect", 0.5625},   {"throw_ratio", 1.5}, {"screen_distance", 3},
            {"shift_h", 0},      {"shift_v", 0},       {"lumens", 5000},     {"aperture_width", 0.08}};
}

struct Case {
    const char* label;
    const char* function;
    json input;
    json expected;
};

void ExpectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        json got;
        try {
            got = Call(c.function, c.input);
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.label << ": " << e.what();
            continue;
        }
        ExpectParityAnswer(got, c.expected, c.label);
    }
}

json WithMembers(json input, const json& members) {
    for (const auto& [key, value] : members.items()) input[key] = value;
    return input;
}

TEST(LotL4, StandsInTheLotTable) {
    const ParityLot* lot = FindParityLot(ParityLots(), "L4");
    ASSERT_NE(lot, nullptr);
    EXPECT_EQ(lot->function, &ParityLotL4);
    EXPECT_EQ(FindParityLot(ParityLots(), "l4"), nullptr);
}

TEST(LotL4, RectanglesAndLensChangeFrames) {
    const double w = 6.0 / 0.001;  // a ratio of 0.001 or less holds 0.001
    ExpectCases({
        {"the picture at its nominal distance, shifted", "ProjectedRectAt", Optics(6, 0.1, 0.2),
         Rect(0.4, 0.8, 2, 1.125, 6)},
        {"half the distance halves everything", "ProjectedRectAt", Optics(3, 0.1, 0.2),
         Rect(0.2, 0.4, 1, 0.5625, 3)},
        {"no nominal size: zero extents at the distance",
         "ProjectedRectAt",
         {{"throw_ratio", 0}, {"aspect", 0.5625}, {"screen_width", 4}, {"distance", 5}, {"shift_h", 0.3}},
         Rect(0, 0, 0, 0, 5)},
        {"a negative nominal size as well",
         "ProjectedRectAt",
         {{"throw_ratio", 1.5}, {"aspect", 0.5625}, {"screen_width", -4}, {"distance", 5}},
         Rect(0, 0, 0, 0, 5)},
        {"a negative distance: no centre, negative extents", "ProjectedRectAt", Optics(-3, 0.1, 0.2),
         Rect(0, 0, -1, -0.5625, -3)},
        {"the screen keeps its size far away", "ProjectedScreenAt", Optics(12, 0.1, 0.2),
         Rect(0.8, 1.6, 2, 1.125, 12)},
        {"and close by", "ProjectedScreenAt", Optics(1), Rect(0, 0, 2, 1.125, 1)},
        {"holding the distance, at both ratios", "LensChangeFrames",
         WithMembers(Optics(6, 0.1, 0.2), {{"hold_distance", true}, {"tr_min", 0.0005}, {"tr_max", 2.0}}),
         json::array({Rect(w * 0.1, w * 0.2, w / 2, 0.5625 * w / 2, 6), Rect(0.3, 0.6, 1.5, 0.84375, 6)})},
        {"keeping the width, the distances follow the ratios", "LensChangeFrames",
         WithMembers(Optics(6, 0.1, 0.2), {{"hold_distance", false}, {"tr_min", 1.2}, {"tr_max", 2.0}}),
         json::array({Rect(0.4, 0.8, 2, 1.125, 4.8), Rect(0.4, 0.8, 2, 1.125, 8)})},
    });
    EXPECT_NE(ErrorOf("LensChangeFrames", WithMembers(Optics(6), {{"hold_distance", 1}, {"tr_min", 1}}))
                  .find("type must be boolean"),
              std::string::npos);
}

TEST(LotL4, ImagePointsAndCornersThroughTheHostFrame) {
    const auto point = [](double u, double v, double shift_h = 0.0) {
        return WithMembers(Framed(Optics(6, shift_h)), {{"u", u}, {"v", v}});
    };
    ExpectCases({
        {"the centre at the distance", "ImagePoint", point(0, 0), {1, 8, 3}},
        {"the right edge", "ImagePoint", point(0.5, 0), {3, 8, 3}},
        {"the left edge", "ImagePoint", point(-0.5, 0), {-1, 8, 3}},
        {"the top edge", "ImagePoint", point(0, 0.5), {1, 8, 4.125}},
        {"the bottom edge", "ImagePoint", point(0, -0.5), {1, 8, 1.875}},
        {"a shift moves the centre along right", "ImagePoint", point(0, 0, 0.25), {2, 8, 3}},
        {"corners: top left, top right, bottom right, bottom left", "ProjectedCorners", Framed(Optics(6)),
         json::array({{-1, 8, 4.125}, {3, 8, 4.125}, {3, 8, 1.875}, {-1, 8, 1.875}})},
    });
    // The frame is read first, then the optics, then "v" before "u".
    json no_uv = point(0, 0);
    no_uv.erase("u");
    no_uv.erase("v");
    EXPECT_NE(ErrorOf("ImagePoint", no_uv).find("key 'v' not found"), std::string::npos);
    json no_up = point(0, 0);
    no_up.erase("up");
    no_up.erase("throw_ratio");
    EXPECT_NE(ErrorOf("ImagePoint", no_up).find("key 'up' not found"), std::string::npos);
    json short_apex = point(0, 0);
    short_apex["apex"] = {1, 2};
    EXPECT_EQ(ErrorOf("ProjectedCorners", short_apex).rfind("[x, y, z] expected, got [1,2]", 0), 0u);
}

TEST(LotL4, PhysicalShiftAddsTheLensCentre) {
    ExpectCases({{"stored plus offset",
                  "PhysicalShift",
                  {{"center_lens_x", 0.05}, {"center_lens_y", -0.02}, {"stored_h", 0.1}, {"stored_v", 0.3}},
                  {{"h", 0.15}, {"v", 0.28}}}});
    EXPECT_NE(ErrorOf("PhysicalShift", {{"center_lens_x", 0}, {"center_lens_y", 0}, {"stored_h", 0}})
                  .find("key 'stored_v' not found"),
              std::string::npos);
}

TEST(LotL4, StackUnitConeSharedOrItsOwn) {
    const json shared = json::array({{-1, 1, -4}, {1, 1, -4}, {1, -1, -4}, {-1, -1, -4}});
    // The unit at (0.5, 0.2) with a ratio of 2 on the plane 4 away: a picture 2 wide.
    const json own = json::array({{-0.5, 0.7, -4}, {1.5, 0.7, -4}, {1.5, -0.3, -4}, {-0.5, -0.3, -4}});
    const auto input = [](const json& corners, bool falls_short) {
        return json{{"shared_corners", corners}, {"falls_short", falls_short},
                    {"plane_distance", 4},       {"aspect", 0.5},
                    {"throw_ratio", 2},          {"apex_local", {0.5, 0.2, 0}}};
    };
    ExpectCases({
        {"not falling short: the shared corners, reaching",
         "StackUnitCone",
         input(shared, false),
         {{"corners", shared}, {"reaches", true}}},
        {"falling short: its own picture",
         "StackUnitCone",
         input(shared, true),
         {{"corners", own}, {"reaches", true}}},
        {"falling short onto equal corners does not reach",
         "StackUnitCone",
         input(own, true),
         {{"corners", own}, {"reaches", false}}},
    });
    // Elements beyond the fourth are ignored; fewer than four raise the index error.
    json five = shared;
    five.push_back({9, 9, 9});
    EXPECT_EQ(Call("StackUnitCone", input(five, false))["corners"],
              Call("StackUnitCone", input(shared, false))["corners"]);
    json three = shared;
    three.erase(3);
    EXPECT_NE(ErrorOf("StackUnitCone", input(three, true)).find("array index 3 is out of range"),
              std::string::npos);
}

TEST(LotL4, ConeAndGateFits) {
    const json picture = {{"throw_ratio", 1.5}, {"aspect", 0.5625}};
    const json fit = Call("FitTiltedProjectionCone", picture);
    ExpectParityAnswer(fit["axis"], {0, 0, -1}, "the untilted axis");
    ExpectParityAnswer(fit["tilt_z"], {0, 0, 1}, "its negation");
    EXPECT_NEAR(fit["max_u"].get<double>(), 0.5 / 1.5 * 1.02, 1e-12);
    EXPECT_NEAR(fit["max_v"].get<double>(), 0.28125 / 1.5 * 1.02, 1e-12);

    const json gate = WithMembers(picture, {{"clearance", 0.05}});
    EXPECT_NEAR(Call("ProjectionGateScale", gate).get<double>(), 0.05 / 1.5, 1e-12);
    const json collar = Call("CollarCorners", gate);
    ASSERT_TRUE(collar.is_array());
    ASSERT_EQ(collar.size(), 4u);
    // A corner ray at or behind the fitted lens plane: no collar.
    const json behind = {{"throw_ratio", 0.01}, {"aspect", 0.5625}, {"clearance", 0.05}, {"shift_h", 0.2}};
    EXPECT_EQ(Call("CollarCorners", behind), json(nullptr));

    const double g = std::hypot(0.5 / 1.5, 0.28125 / 1.5) * 1.02;
    EXPECT_NEAR(Call("FitUntiltedConeTangent", picture).get<double>(), g, 1e-12);
    ExpectParityAnswer(Call("UntiltedGoboWindow", picture),
                       {{"cone_tangent", g},
                        {"side", 2 * g * 1.5},
                        {"u0", 0.5 - g * 1.5},
                        {"v0", (0.28125 - g * 1.5) / 0.5625}},
                       "the gobo square");

    ExpectCases({
        {"gate cache at 0.5", "OpenBoxCacheScale", {{"throw_ratio", 0.5}}, 0.1},
        {"gate cache at 0.25", "OpenBoxCacheScale", {{"throw_ratio", 0.25}}, 0.2},
        {"gate cache without a ratio", "OpenBoxCacheScale", {{"throw_ratio", 0}}, 0.1},
        {"a small scene: the first step", "ShadowGateClearanceFor", {{"scene_reach", 10}}, 0.02},
        {"a hall: 0.02 x 1.15^8", "ShadowGateClearanceFor", {{"scene_reach", 100}}, 0.02 * std::pow(1.15, 8)},
        {"a stadium: the last step", "ShadowGateClearanceFor", {{"scene_reach", 1000}}, 0.25},
    });
}

TEST(LotL4, CameraWindowsAndSlideMapping) {
    const json picture = {{"throw_ratio", 1.5}, {"aspect", 0.5625}, {"shift_h", 0.1}, {"shift_v", 0.2}};
    const json window = {{"x0", 0.1 / 1.5 - 1 / 3.0}, {"x1", 0.1 / 1.5 + 1 / 3.0}, {"y0", 0.2 / 1.5 - 0.1875},
                         {"y1", 0.2 / 1.5 + 0.1875},  {"tan_half_h", 1 / 3.0},     {"tan_half_v", 0.1875}};
    const double d = 36.0 / 54.0;
    ExpectCases({
        {"the camera of a shifted picture",
         "ProjectorCameraIntrinsics",
         picture,
         {{"focal_mm", 54}, {"sensor_mm", 36}, {"offset_x_widths", 0.1}, {"offset_y_heights", 0.2 / 0.5625}}},
        {"no ratio: focal 36",
         "ProjectorCameraIntrinsics",
         {{"throw_ratio", 0}, {"aspect", 0.5625}, {"shift_v", 0.2}},
         {{"focal_mm", 36}, {"sensor_mm", 36}, {"offset_x_widths", 0}, {"offset_y_heights", 0.2 / 0.5625}}},
        {"no aspect: the offset is the shift",
         "ProjectorCameraIntrinsics",
         {{"throw_ratio", 2}, {"aspect", -1}, {"shift_v", 0.2}},
         {{"focal_mm", 72}, {"sensor_mm", 36}, {"offset_x_widths", 0}, {"offset_y_heights", 0.2}}},
        {"the culling window is symmetric",
         "CameraCullWindow",
         {{"sensor_mm", 36},
          {"focal_mm", 54},
          {"offset_x_widths", 0.1},
          {"offset_y_heights", -0.2},
          {"aspect", 0.5625}},
         {{"x0", -0.62 * d},
          {"x1", 0.62 * d},
          {"y0", -0.72 * 0.5625 * d},
          {"y1", 0.72 * 0.5625 * d},
          {"tan_half_h", 0.62 * d},
          {"tan_half_v", 0.72 * 0.5625 * d}}},
        {"the image window", "ProjectorImageWindow", picture, window},
        {"the slide mapping",
         "ProjectorSlideMapping",
         picture,
         {{"norm_u", 1 / 1.5},
          {"centre_u", 0.4},
          {"norm_v", 0.5625 / 1.5},
          {"centre_v", 0.5 - 0.2 / 0.5625}}},
        {"no ratio: norm_u 1",
         "ProjectorSlideMapping",
         {{"throw_ratio", 0}, {"aspect", 1}, {"shift_h", 0.1}},
         {{"norm_u", 1}, {"centre_u", 0.4}, {"norm_v", 1}, {"centre_v", 0.5}}},
    });
    const json flat = Call(
        "CameraCullWindow",
        {{"sensor_mm", 36}, {"focal_mm", 0}, {"offset_x_widths", 0}, {"offset_y_heights", 0}, {"aspect", 1}});
    EXPECT_NEAR(flat["x1"].get<double>(), 0.52 * 36 / 1e-6, 1e-3);
}

TEST(LotL4, SolidAnglesAndUnionAreas) {
    const auto angle = [](double x0, double x1, double y0, double y1) {
        return Call("RectangleSolidAngle", {{"x0", x0}, {"x1", x1}, {"y0", y0}, {"y1", y1}}).get<double>();
    };
    const double a = angle(-0.5, 0.5, -0.25, 0.25);
    EXPECT_GT(a, 0.0);
    EXPECT_EQ(angle(0.5, -0.5, -0.25, 0.25), a);
    EXPECT_EQ(angle(-0.5, 0.5, 0.25, -0.25), a);
    EXPECT_EQ(angle(0.3, 0.3, -0.25, 0.25), 0.0);
    // A small square at unit distance covers about its area.
    EXPECT_NEAR(angle(-0.001, 0.001, -0.001, 0.001), 4e-6, 1e-11);

    const json square = json::array({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    const json moved = json::array({{0.5, 0}, {1.5, 0}, {1.5, 1}, {0.5, 1}});
    ExpectCases({
        {"null", "UnionAreaOfConvexPolygons", {{"polys", nullptr}}, 0},
        {"none", "UnionAreaOfConvexPolygons", {{"polys", json::array()}}, 0},
        {"twice the same square", "UnionAreaOfConvexPolygons", {{"polys", {square, square}}}, 1},
        {"two overlapping squares", "UnionAreaOfConvexPolygons", {{"polys", {square, moved}}}, 1.5},
        {"points keep only x and y",
         "UnionAreaOfConvexPolygons",
         {{"polys", {json::array({{0, 0, 7}, {2, 0, 7}, {2, 1, 7}, {0, 1, 7}})}}},
         2},
    });
    // The crossings grow with the square of the points: a union of more than 4096 points is refused.
    json many = json::array();
    for (int i = 0; i < 1024; ++i) many.push_back(square);
    EXPECT_NEAR(Call("UnionAreaOfConvexPolygons", {{"polys", many}}).get<double>(), 1.0, 1e-9);
    many.push_back(json::array({{0, 0}}));
    EXPECT_EQ(ErrorOf("UnionAreaOfConvexPolygons", {{"polys", many}}),
              "UnionAreaOfConvexPolygons: more than 4096 points");
    EXPECT_NE(ErrorOf("UnionAreaOfConvexPolygons", {{"polys", {json::array({{0}})}}}).find("array index 1"),
              std::string::npos);
}

TEST(LotL4, TheLightSourceAndWhatItGivesAtAPoint) {
    const json light = Call("MakeProjectorLightSource", Source());
    EXPECT_EQ(light["screenWidth"], 2.0);
    EXPECT_EQ(light["screenDistance"], 3.0);
    EXPECT_EQ(light["nominalDistance"], 3.0);
    EXPECT_EQ(light["lumens"], 5000.0);
    EXPECT_NEAR(light["apertureWidth"].get<double>(), 0.08, 1e-15);
    json no_lumens = Source();
    no_lumens.erase("lumens");
    EXPECT_NE(ErrorOf("MakeProjectorLightSource", no_lumens).find("key 'lumens' not found"),
              std::string::npos);
    json no_shift = Source();
    no_shift.erase("shift_h");
    EXPECT_NE(ErrorOf("MakeProjectorLightSource", no_shift).find("key 'shift_h' not found"),
              std::string::npos);

    ExpectCases({
        {"on the screen: lumens over the picture's area",
         "IlluminanceAtPoint",
         {{"point", {0, 3, 0}}, {"source", Source()}},
         {{"lux", 5000 / (2 * 1.125)}, {"distance", 3}}},
        {"behind the lens", "IlluminanceAtPoint", {{"point", {0, -1, 0}}, {"source", Source()}}, nullptr},
        {"beside the picture", "IlluminanceAtPoint", {{"point", {5, 3, 0}}, {"source", Source()}}, nullptr},
        {"a pixel of 1920 columns on the screen",
         "PixelSizeMmAtPoint",
         {{"pixel_columns", 1920}, {"point", {0, 3, 0}}, {"source", Source()}},
         2000.0 / 1920},
        {"no columns",
         "PixelSizeMmAtPoint",
         {{"pixel_columns", 0}, {"point", {0, 3, 0}}, {"source", Source()}},
         0},
        {"columns read as an integer",
         "PixelSizeMmAtPoint",
         {{"pixel_columns", 1920.9}, {"point", {0, 3, 0}}, {"source", Source()}},
         2000.0 / 1920},
    });
}

TEST(LotL4, LensApertureWidths) {
    const auto width = [](bool custom, double custom_diameter, bool geometry, double db_diameter) {
        return Call("LensApertureWidth", {{"db_lens_diameter", db_diameter},
                                          {"has_db_lens_geometry", geometry},
                                          {"custom_diameter", custom_diameter},
                                          {"is_custom", custom}})
            .get<double>();
    };
    EXPECT_NEAR(width(true, 0, true, 0.3), 0.1, 1e-15);
    EXPECT_NEAR(width(true, -1, false, 0), 0.1, 1e-15);
    EXPECT_NEAR(width(true, 0.12, true, 0.3), 0.12, 1e-15);
    EXPECT_NEAR(width(false, 0.12, false, 0.3), 0.1, 1e-15);
    EXPECT_NEAR(width(false, 0.12, true, 0.075), 0.075, 1e-15);
}

TEST(LotL4, TheLensShiftIsReadBeforeTheName) {
    // An input that is no object fails the shift lookup, for a known and an unknown name alike.
    for (const char* name : {"NoSuchFunction", "ProjectedRectAt", "Scene"}) {
        EXPECT_NE(ErrorOf(name, json::array({1, 2})).find("cannot use value() with array"), std::string::npos)
            << name;
    }
    EXPECT_NE(ErrorOf("NoSuchFunction", nullptr).find("cannot use value() with null"), std::string::npos);
    json text_shift = Optics(6);
    text_shift["shift_h"] = "0.1";
    EXPECT_NE(ErrorOf("ProjectedRectAt", text_shift).find("type must be number, but is string"),
              std::string::npos);
    EXPECT_NE(ErrorOf("NoSuchFunction", text_shift).find("type must be number"), std::string::npos);
    EXPECT_EQ(ErrorOf("NoSuchFunction", json::object()), "unknown function: NoSuchFunction");
    EXPECT_EQ(ErrorOf("projectedRectAt", Optics(6)), "unknown function: projectedRectAt");
    EXPECT_EQ(ErrorOf("ProjectedRectAt ", Optics(6)), "unknown function: ProjectedRectAt ");
    // Without a shift every function takes 0.
    json unshifted = Optics(6);
    unshifted.erase("shift_h");
    unshifted.erase("shift_v");
    ExpectParityAnswer(Call("ProjectedRectAt", unshifted), Rect(0, 0, 2, 1.125, 6), "no shift");
    // Required keys in their order: the first missing one names the error.
    EXPECT_NE(ErrorOf("ProjectedRectAt", {{"aspect", 1}}).find("key 'throw_ratio' not found"),
              std::string::npos);
    EXPECT_NE(ErrorOf("ProjectionGateScale", {{"throw_ratio", 1}}).find("key 'clearance' not found"),
              std::string::npos);
    EXPECT_NE(ErrorOf("RectangleSolidAngle", {{"x0", 1}}).find("key 'y1' not found"), std::string::npos);
}

class LotL4Scenes : public testing::SceneFilesTest {};

TEST_F(LotL4Scenes, ARelativeScenePathIsTakenFromTheCasesFolder) {
    AddProjector(Vector(0, 0, 300));
    Settle();
    const std::string path = Save("venue.json");
    const Int32 open = GetDocumentCount();
    const json direct = SceneDescription(path);
    EXPECT_EQ(direct["projectors"].size(), 1u);
    json relative = direct;
    relative["path"] = "venue.json";
    {
        const ScopedParityCasesFolder folder(PathOf("cases.json"));
        // The answer names the file as the case does.
        EXPECT_EQ(Call("Scene", {{"path", "venue.json"}}), relative);
        EXPECT_EQ(Call("Scene", {{"path", path}}), direct);
        EXPECT_EQ(ErrorOf("Scene", {{"path", "missing.json"}}), "cannot load " + PathOf("missing.json"));
    }
    EXPECT_TRUE(ParityCasesFolder().empty());
    EXPECT_EQ(ErrorOf("Scene", {{"path", PathOf("missing.json")}}), "cannot load " + PathOf("missing.json"));
    EXPECT_NE(ErrorOf("Scene", {{"path", 3}}).find("type must be string"), std::string::npos);
    ExpectDocumentsKept(open);
}

}  // namespace
}  // namespace cinema
