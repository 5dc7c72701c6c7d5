/*
 * Feeds hand-written JSON and host vectors to the readers and writers and compares the results
 * with fixed values. The reading side turns lengths in metres and Z-up axes into centimetres and
 * Y-up, and the writing side goes back, so one description can be followed both ways. Bad input is
 * checked through the text of the error it raises. The last test leaves JSON aside and reads
 * scaled sizes from a scene object.
 */
#include "projector/cones/cone_json.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "error_text.h"
#include "host_frames.h"
#include "small_generators_fixture.h"

namespace cinema {
namespace {

using json = nlohmann::json;

// Uses a different number for each apex coordinate and for nearly every scalar, so a swapped axis
// or a mixed-up key changes a result. Each call parses afresh, which lets a test alter its own
// copy.
json Description() {
    return json::parse(R"({"apex": [1, 2, 3], "right": [1, 0, 0], "up": [0, 0, 1], "forward": [0, 1, 0],
        "screen_width": 2, "aspect": 0.5625, "throw_ratio": 1.5, "screen_distance": 3.5,
        "shift_h": -0.25, "shift_v": 0.1, "lumens": -20, "aperture_width": 0.08})");
}

void ExpectVector(const common_ketra::Vector3D& v, double x, double y, double z) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

using common_ketra::testing::ErrorOf;

TEST(LightSourceJson, TheDescriptionInHostUnitsAndAxes) {
    const common_ketra::ConeDescription cone = ReadProjectorLightSourceJson(Description());
    // Lengths grow by 100 and y and z change places: [1, 2, 3] becomes (100, 300, 200). The axes
    // are swapped but not scaled, and right and forward also change sign: forward [0, 1, 0] swaps
    // to (0, 0, 1) and ends as (0, 0, -1), while up keeps its sign.
    ExpectVector(cone.apex, 100.0, 300.0, 200.0);
    ExpectVector(cone.right, -1.0, 0.0, 0.0);
    ExpectVector(cone.up, 0.0, 1.0, 0.0);
    ExpectVector(cone.forward, 0.0, 0.0, -1.0);
    EXPECT_EQ(cone.screen_width, 200.0);
    EXPECT_EQ(cone.screen_distance, 350.0);
    EXPECT_EQ(cone.aperture_width, 8.0);
    // The others pass unchanged, negative values included.
    EXPECT_EQ(cone.aspect, 0.5625);
    EXPECT_EQ(cone.throw_ratio, 1.5);
    EXPECT_EQ(cone.shift_h, -0.25);
    EXPECT_EQ(cone.shift_v, 0.1);
    EXPECT_EQ(cone.lumens, -20.0);

    // The smaller frame reader must agree with the full reader on the same input, sign change of
    // the forward axis included.
    const ConeFrame frame = ReadConeFrameJson(Description());
    ExpectVector(frame.apex, 100.0, 300.0, 200.0);
    ExpectVector(frame.forward, 0.0, 0.0, -1.0);
}

TEST(LightSourceJson, EveryKeyIsRequiredAndTyped) {
    for (const char* key : {"apex", "right", "up", "forward", "screen_width", "aspect", "throw_ratio",
                            "screen_distance", "shift_h", "shift_v", "lumens", "aperture_width"}) {
        // Starts from the complete description each time, so exactly one key is missing and the
        // error has to name that one.
        json in = Description();
        in.erase(key);
        EXPECT_NE(ErrorOf([&] {
                      ReadProjectorLightSourceJson(in);
                  }).find(std::string("key '") + key + "' not found"),
                  std::string::npos)
            << key;
    }
    json in = Description();
    in["lumens"] = "bright";
    EXPECT_NE(ErrorOf([&] { ReadProjectorLightSourceJson(in); }).find("type must be number, but is string"),
              std::string::npos);
    in = Description();
    in["up"] = json::array({0, 1});
    // A result of 0 from rfind with start 0 means the text begins with this prefix. The message
    // therefore comes without the "[json.exception" lead that the JSON library puts before its own
    // errors.
    EXPECT_EQ(ErrorOf([&] { ReadProjectorLightSourceJson(in); }).rfind("[x, y, z] expected, got ", 0), 0u);
    in["up"] = json::array({0, "1", 0});
    EXPECT_EQ(ErrorOf([&] { ReadConeFrameJson(in); }).rfind("number expected, got ", 0), 0u);
    // A bare number has no keys at all, so the library's own at() error comes through instead of a
    // missing key.
    EXPECT_NE(ErrorOf([] { ReadProjectorLightSourceJson(json(4)); }).find("cannot use at() with number"),
              std::string::npos);
    EXPECT_EQ(ReadJsonNumberKey(json{{"n", 3}}, "n"), 3.0);
}

TEST(LightSourceJson, MakeProjectorLightSourceAnswersTheLibraryLight) {
    const common_ketra::ConeDescription cone = ReadProjectorLightSourceJson(Description());
    const json light = WriteProjectorLightSourceJson(ProjectorLightSourceFromCone(cone, "unused"));
    // The JSON object iterates in alphabetical key order, so this list has to stay sorted for the
    // comparison to hold. It also catches extra keys, not just absent ones.
    const std::vector<std::string> keys = {
        "apertureWidth", "aspect",          "coneWorld",      "lensShiftH",  "lensShiftV",       "lumens",
        "matrixWidth",   "nominalDistance", "screenDistance", "screenWidth", "shiftBaseIsHeight"};
    std::vector<std::string> written;
    for (auto it = light.begin(); it != light.end(); ++it) written.push_back(it.key());
    EXPECT_EQ(written, keys);
    EXPECT_EQ(light.dump().find("unused"), std::string::npos);  // the name is not written
    EXPECT_EQ(light["screenWidth"], 2.0);
    // Equals the throw ratio times the screen width, 1.5 * 2 = 3, and is separate from the actual
    // screen distance of 3.5.
    EXPECT_EQ(light["nominalDistance"], 3.0);
    EXPECT_EQ(light["matrixWidth"], 1.0);
    EXPECT_EQ(light["shiftBaseIsHeight"], false);
    // These lengths went to centimetres and back, which may leave a rounding error, hence the
    // tolerance.
    EXPECT_NEAR(light["screenDistance"].get<double>(), 3.5, 1e-12);
    EXPECT_NEAR(light["apertureWidth"].get<double>(), 0.08, 1e-12);
    EXPECT_EQ(light["aspect"], 0.5625);
    EXPECT_EQ(light["lensShiftH"], -0.25);
    EXPECT_EQ(light["lensShiftV"], 0.1);
    EXPECT_EQ(light["lumens"], -20.0);
    // The frame row by row: the lens position in the last column, the beam's axes as the description gave
    // them.
    const json& frame = light["coneWorld"];
    ASSERT_EQ(frame.size(), 4u);
    // Rows 0, 1 and 2 must hold 1, 2 and 3, the apex exactly as the description gave it, so the
    // axis swap has been undone as well as the scale.
    for (int row = 0; row < 3; ++row) EXPECT_NEAR(frame[row][3].get<double>(), row + 1.0, 1e-12);
    EXPECT_EQ(frame[3], json::parse("[0.0, 0.0, 0.0, 1.0]"));
}

TEST(LightSourceJson, TheProjectedRectangleAsGiven) {
    // The half width is passed before the half height, but the output is sorted by key and shows
    // half_h first. The whole number 4 must still be written as 4.0.
    const json rect = WriteProjectedRectJson(0.1, -0.2, 1.5, 0.84375, 4);
    EXPECT_EQ(rect.dump(), R"({"cx":0.1,"cy":-0.2,"distance":4.0,"half_h":0.84375,"half_w":1.5})");
    for (const auto& item : rect.items()) EXPECT_TRUE(item.value().is_number_float()) << item.key();
}

TEST(AxisHoldJson, TheBuildKeyInTheLibraryFrame) {
    // Here the direction only has y and z swapped, with no sign change as in the light source's
    // forward axis. The pivot is also divided by 100: (100, 200, 300) gives [1, 3, 2].
    const json key = WriteAxisHoldBuildKeyJson(Vector(100.0, 200.0, 300.0), Vector(0.0, 0.0, 1.0));
    EXPECT_EQ(key, json::parse(R"({"base_pivot": [1, 3, 2], "proj_dir": [0, 1, 0]})"));
    // The direction is neither scaled nor normalised.
    EXPECT_EQ(WriteAxisHoldBuildKeyJson(Vector(), Vector(3.0, -4.0, 12.0))["proj_dir"],
              json::parse("[3, 12, -4]"));
}

TEST(AxisHoldJson, GuardsWithTheirDefaults) {
    struct Case {
        const char* guards;
        bool previous_build, target_handle_armed, base_pivot_valid, free_from_target, from_database,
            proj_base_mode, previous_base_placed, build_changed, automatic_switch;
    };
    // Missing guards are false except base_pivot_valid, from_database and proj_base_mode, and JSON
    // that is not an object gives the same defaults. In the fourth row build_changed holds a
    // string yet raises nothing, because it is not looked at while previous_build is false.
    const Case cases[] = {
        {"{}", false, false, true, false, true, true, false, false, false},
        {"[]", false, false, true, false, true, true, false, false, false},
        {"7", false, false, true, false, true, true, false, false, false},
        {R"({"previous_build": false, "build_changed": "yes"})", false, false, true, false, true, true, false,
         false, false},
        {R"({"previous_build": true, "build_changed": true, "base_pivot_valid": false, "automatic_switch": true})",
         true, false, false, false, true, true, false, true, true},
    };
    for (const Case& c : cases) {
        const common_ketra::AxisHoldGuards g = ReadAxisHoldGuards(json::parse(c.guards));
        EXPECT_EQ(g.previous_build, c.previous_build) << c.guards;
        EXPECT_EQ(g.target_handle_armed, c.target_handle_armed) << c.guards;
        EXPECT_EQ(g.base_pivot_valid, c.base_pivot_valid) << c.guards;
        EXPECT_EQ(g.free_from_target, c.free_from_target) << c.guards;
        EXPECT_EQ(g.from_database, c.from_database) << c.guards;
        EXPECT_EQ(g.proj_base_mode, c.proj_base_mode) << c.guards;
        EXPECT_EQ(g.previous_base_placed, c.previous_base_placed) << c.guards;
        EXPECT_EQ(g.build_changed, c.build_changed) << c.guards;
        EXPECT_EQ(g.automatic_switch, c.automatic_switch) << c.guards;
    }
}

TEST(AxisHoldJson, AGuardThatIsNoBooleanRaises) {
    // With previous_build true the same string is read as a boolean and raises.
    const json changed = json::parse(R"({"previous_build": true, "build_changed": "yes"})");
    EXPECT_EQ(ErrorOf([&] { ReadAxisHoldGuards(changed); }),
              "[json.exception.type_error.302] type must be boolean, but is string");
    // A key that is present with null counts as a wrong type; the default applies just to an
    // absent key.
    const json null_guard = json::parse(R"({"from_database": null})");
    EXPECT_EQ(ErrorOf([&] { ReadAxisHoldGuardsJson(null_guard, "from_database", true); }),
              "[json.exception.type_error.302] type must be boolean, but is null");
    EXPECT_TRUE(ReadAxisHoldGuardsJson(null_guard, "other", true));
    EXPECT_FALSE(ReadAxisHoldGuardsJson(json::parse(R"({"a": false})"), "a", true));
}

class OpenBoxParameterTest : public testing::SmallGeneratorsTest {};

TEST_F(OpenBoxParameterTest, SizesInTheUnitOfTheScale) {
    // The box is not put into a document, so the test frees it itself at the end.
    BaseObject* box = BaseObject::Alloc(kOpenBoxObjectId);
    ASSERT_NE(box, nullptr);
    box->GetDataInstance()->SetFloat(kOpenBoxWidth, 250.0);
    box->GetDataInstance()->SetFloat(kOpenBoxOffsetUp, -12.0);
    // The stored size is multiplied by the scale: 250 * 0.01 = 2.5. A scale of 1 returns the
    // stored number, sign included, and a null object reads as 0.
    EXPECT_EQ(ReadOpenBoxParameter(box, 0.01, kOpenBoxWidth), 2.5);
    EXPECT_EQ(ReadOpenBoxParameter(box, 1.0, kOpenBoxOffsetUp), -12.0);
    EXPECT_EQ(ReadOpenBoxParameter(box, 0.01, kOpenBoxHeight), 1.0);  // a new box is 100 cm high
    EXPECT_EQ(ReadOpenBoxParameter(nullptr, 0.01, kOpenBoxWidth), 0.0);
    BaseObject::Free(box);
}

}  // namespace
}  // namespace cinema
