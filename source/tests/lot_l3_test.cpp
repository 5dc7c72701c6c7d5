#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>
#include <string>

#include "function_catalogue/calc_parity.h"
#include "function_catalogue/lot_l3.h"
#include "json/aim_json.h"
#include "lot_call.h"

namespace cinema {
namespace {

using nlohmann::json;

const double kPi = std::numbers::pi;

json Call(const std::string& function, const json& input) {
    return ParityLotL3(function, input);
}

std::string ErrorOf(const std::string& function, const json& input) {
    return LotErrorOf(ParityLotL3, function, input);
}

json State(const json& edge, bool inverted = false, double sweep = 0.0) {
    return {{"sweep", sweep}, {"inverted", inverted}, {"edge", edge}};
}

json Basis(const json& right, const json& up, const json& forward) {
    return {{"right", right}, {"up", up}, {"forward", forward}};
}

const json kLevelBasis = Basis({1, 0, 0}, {0, 0, 1}, {0, 1, 0});

json HoldInput() {
    return {{"target_world", nullptr},      {"bank_rad", 0},
            {"state", State({0, 0, 0})},    {"base_body_new", {0, 0.35, 0}},
            {"proj_dir_new", {0, 1, 0}},    {"base_world_old", {0.07, 2, 0.7}},
            {"base_body_old", {0, 0.2, 0}}, {"proj_dir_old", {0, 1, 0}},
            {"aim_world", kLevelBasis}};
}

TEST(LotL3, StandsInTheLotTable) {
    const ParityLot* lot = FindParityLot(ParityLots(), "L3");
    ASSERT_NE(lot, nullptr);
    EXPECT_EQ(lot->function, &ParityLotL3);
    EXPECT_EQ(FindParityLot(ParityLots(), "l3"), nullptr);
}

TEST(LotL3, BeamFrames) {
    // A zero forward gives the library's degenerate frame whatever the other inputs.
    for (const double bank : {0.0, 1.0}) {
        EXPECT_EQ(
            Call("MakeBeamFrame", {{"bank_rad", bank}, {"up_ref", {0, 3, 1}}, {"forward", {0, 0, 0}}}),
            (json{{"forward", {0.0, -1.0, 0.0}}, {"right", {-1.0, 0.0, 0.0}}, {"up", {0.0, 0.0, 1.0}}}));
    }
    EXPECT_EQ(Call("MakeBeamFrame", {{"bank_rad", 0}, {"up_ref", {0, 0, 1}}, {"forward", {0, 2, 0}}}).dump(),
              R"({"forward":[0.0,1.0,0.0],"right":[1.0,0.0,0.0],"up":[0.0,0.0,1.0]})");

    struct UpCase {
        json direction;
        json up;
    };
    const UpCase ups[] = {{{1, 0, 0}, {0.0, 0.0, 1.0}},
                          {{0, 0, 5}, {0.0, 1.0, 0.0}},
                          {{0, 0, -1}, {0.0, -1.0, 0.0}},
                          {{1e-7, 0, 1}, {0.0, 1.0, 0.0}},  // x^2 + y^2 <= 1e-12 (x^2 + y^2 + z^2)
                          {{2e-6, 0, 1}, {0.0, 0.0, 1.0}}};
    for (const UpCase& c : ups) {
        EXPECT_EQ(Call("BeamUpReference", {{"proj_dir_body", c.direction}}), (json{{"up", c.up}}))
            << c.direction;
    }

    const json body = Call("BodyBeamFrame", {{"proj_dir_body", {0, 0, 1}}});
    EXPECT_EQ(body, Call("MakeBeamFrame", {{"bank_rad", 0}, {"up_ref", {0, 1, 0}}, {"forward", {0, 0, 1}}}));
    EXPECT_EQ(body,
              (json{{"forward", {0.0, 0.0, 1.0}}, {"right", {-1.0, 0.0, 0.0}}, {"up", {0.0, 1.0, 0.0}}}));
}

TEST(LotL3, AimStateJson) {
    struct Case {
        json edge;
        bool valid;
    };
    // Valid exactly when the squared length of the edge is above 0.25.
    const Case cases[] = {
        {{0.5, 0, 0}, false}, {{0.3, 0.3, 0.3}, true}, {{0, 0, 0}, false}, {{0, -1, 0}, true}};
    for (const Case& c : cases) {
        for (const bool given : {false, true}) {
            json input = State(c.edge, true, 0.25);
            input["valid"] = given;  // never read
            const common_ketra::AimState state = ReadAimStateJson(input);
            EXPECT_EQ(state.valid != 0, c.valid) << c.edge;
            EXPECT_EQ(state.inverted, 1);
            EXPECT_EQ(state.sweep, 0.25);
            EXPECT_EQ(WriteAimStateJson(state),
                      (json{{"edge", c.edge}, {"inverted", true}, {"sweep", 0.25}, {"valid", c.valid}}));
        }
    }
}

TEST(LotL3, ResolveAimUpAnswersTheStateAfterTheCall) {
    // Far from the vertical the reference follows the aim's horizontal direction, reversed when inverted.
    EXPECT_EQ(Call("ResolveAimUp", {{"state", State({0.5, 0, 0})}, {"aim_dir", {1, 0, 0}}}),
              (json{{"up", {0.0, 0.0, 1.0}},
                    {"state",
                     {{"edge", {0.0, -1.0, 0.0}}, {"inverted", false}, {"sweep", 0.0}, {"valid", true}}}}));
    const json inverted =
        Call("ResolveAimUp", {{"state", State({0.5, 0, 0}, true, 1.5)}, {"aim_dir", {1, 0, 0}}});
    EXPECT_EQ(inverted["up"], json({0.0, 0.0, -1.0}));
    EXPECT_EQ(inverted["state"]["edge"], json({0.0, 1.0, 0.0}));
    EXPECT_EQ(inverted["state"]["sweep"], 0.0);

    // Straight up, a valid edge (from its length alone) gives the up vector and is kept...
    const json kept = Call("ResolveAimUp", {{"state", State({0.3, 0.3, 0.3})}, {"aim_dir", {0, 0, 1}}});
    EXPECT_NEAR(kept["up"][0].get<double>(), std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(kept["up"][1].get<double>(), -std::sqrt(0.5), 1e-15);
    EXPECT_EQ(kept["state"],
              (json{{"edge", {0.3, 0.3, 0.3}}, {"inverted", false}, {"sweep", 0.0}, {"valid", true}}));
    // ...while a short one is replaced, whatever "valid" says.
    json input = State({0.5, 0, 0});
    input["valid"] = true;
    const json reset = Call("ResolveAimUp", {{"state", input}, {"aim_dir", {0, 0, 1}}});
    EXPECT_EQ(
        reset,
        (json{{"up", {1.0, 0.0, 0.0}},
              {"state", {{"edge", {0.0, 1.0, 0.0}}, {"inverted", false}, {"sweep", 0.0}, {"valid", true}}}}));
}

TEST(LotL3, AimBodyRotation) {
    // The body's +Y projection direction turned onto a level beam along +X.
    const json answer = Call(
        "AimBodyRotation",
        {{"bank_rad", 0}, {"proj_dir_body", {0, 1, 0}}, {"up_world", {0, 0, 1}}, {"beam_world", {1, 0, 0}}});
    EXPECT_EQ(answer, (json{{"rotation", {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}}));
    // No entry is a negative zero (the library's rotation holds several).
    EXPECT_EQ(answer.dump().find("-0.0"), std::string::npos) << answer.dump();
    EXPECT_EQ(answer.dump().find("-0,"), std::string::npos) << answer.dump();
}

TEST(LotL3, BodyRotationThroughTheIdentityBasis) {
    const double inf = std::numeric_limits<double>::infinity();
    // Host axes v1 -> right, v3 -> up, v2 -> forward (each with Y and Z exchanged).
    const Matrix rotation(Vector(5, 6, 7), Vector(-0.0, 1, -0.0), Vector(0, 0, 1), Vector(inf, -0.0, 0));
    const json rows = WriteBodyRotationJson(rotation);
    ASSERT_EQ(rows.size(), 4u);
    // Right = (-0, -0, 1), up = (inf, 0, -0), forward = (0, 1, 0): the infinity of up.x makes right.x and
    // forward.x NaN (written as null), every negative zero comes out as +0, and the offset is not written.
    EXPECT_TRUE(std::isnan(rows[0][0].get<double>()));
    EXPECT_EQ(rows[0][1].get<double>(), inf);
    EXPECT_TRUE(std::isnan(rows[0][2].get<double>()));
    EXPECT_EQ(rows.dump(), "[[null,null,null,0.0],[0.0,0.0,1.0,0.0],[1.0,0.0,0.0,0.0],[0.0,0.0,0.0,1.0]]");
}

TEST(LotL3, BankAngleFromFrame) {
    // The bank of a MakeBeamFrame answer comes back, within [-pi, pi].
    for (int i = -11; i <= 12; ++i) {
        const double bank = i * kPi / 12;
        const json forward = {0.3, -0.8, 0.45};
        const json up_ref = {0.1, 0.2, 1};
        const json frame =
            Call("MakeBeamFrame", {{"bank_rad", bank}, {"up_ref", up_ref}, {"forward", forward}});
        const double got = Call("BankAngleFromFrame", {{"level_up", up_ref}, {"actual", frame}})["bank_rad"];
        EXPECT_NEAR(std::remainder(got - bank, 2 * kPi), 0.0, 1e-12) << i;
        EXPECT_LE(std::fabs(got), kPi);
    }
    // A level frame along +Y answers a negative zero.
    const json level =
        Call("MakeBeamFrame", {{"bank_rad", 0}, {"up_ref", {0, 0, 1}}, {"forward", {0, 1, 0}}});
    const json zero = Call("BankAngleFromFrame", {{"level_up", {0, 0, 1}}, {"actual", level}});
    EXPECT_EQ(zero.dump(), R"({"bank_rad":-0.0})");
}

TEST(LotL3, HoldAxisOnBuildChange) {
    // A level body along +Y whose projection base moves 15 cm forward: the base stays, the lens moves back.
    const json answer = Call("HoldAxisOnBuildChange", HoldInput());
    ASSERT_EQ(answer.size(), 4u);
    EXPECT_EQ(answer["axis_dir"], json({0.0, 1.0, 0.0}));
    EXPECT_EQ(answer["body_rotation"], json({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}));
    const json& base = answer["base_world"];
    const json& lens = answer["lens_world"];
    // Every length passes through * 100 and * 0.01 twice: 0.7 comes back as 0.7000000000000001, 0.07 as 0.07.
    EXPECT_EQ(base[0].get<double>(), 0.07);
    EXPECT_EQ(base[2].get<double>(), 0.7000000000000001);
    EXPECT_EQ(lens[0].get<double>(), 0.07);
    EXPECT_EQ(lens[2].get<double>(), 0.7000000000000001);
    EXPECT_NEAR(base[1].get<double>(), 2.0, 1e-12);
    EXPECT_NEAR(lens[1].get<double>(), 1.65, 1e-12);

    // A target re-aims the body; the answer does not carry the held flag.
    json aimed = HoldInput();
    aimed["target_world"] = {4, 9, 0.5};
    const json to_target = Call("HoldAxisOnBuildChange", aimed);
    EXPECT_EQ(to_target.size(), 4u);
    const json& r = to_target["body_rotation"];
    // The beam is the rotated body direction +Y: the forward column of the rotation.
    const double beam[3] = {r[0][1], r[1][1], r[2][1]};
    double d[3], length = 0.0, dot = 0.0;
    for (int k = 0; k < 3; ++k) {
        d[k] = aimed["target_world"][k].get<double>() - to_target["lens_world"][k].get<double>();
        length += d[k] * d[k];
    }
    for (int k = 0; k < 3; ++k) dot += beam[k] * d[k] / std::sqrt(length);
    EXPECT_GT(dot, 0.999999999);
}

TEST(LotL3, Refusals) {
    for (const char* name : {"resolveAimUp", "HoldAxis", "", "ResolveAimUp ", "BankAngleFromFrames"}) {
        EXPECT_EQ(ErrorOf(name, json::object()), std::string("unknown function: ") + name);
    }
    // "target_world" is required even without a target.
    json no_target = HoldInput();
    no_target.erase("target_world");
    EXPECT_EQ(ErrorOf("HoldAxisOnBuildChange", no_target),
              "[json.exception.out_of_range.403] key 'target_world' not found");

    struct Case {
        const char* function;
        json input;
        std::string error;
    };
    const json good_state = State({1, 0, 0});
    const Case cases[] = {
        {"ResolveAimUp", {{"aim_dir", {1, 0, 0}}}, "[json.exception.out_of_range.403] key 'state' not found"},
        {"ResolveAimUp",
         {{"state", {{"inverted", false}, {"edge", {1, 0, 0}}}}, {"aim_dir", {1, 0, 0}}},
         "[json.exception.out_of_range.403] key 'sweep' not found"},
        {"ResolveAimUp",
         {{"state", State({1, 0, 0}, false, 0)}},
         "[json.exception.out_of_range.403] key 'aim_dir' not found"},
        {"ResolveAimUp",
         {{"state", {{"sweep", "0"}, {"inverted", false}, {"edge", {1, 0, 0}}}}, {"aim_dir", {1, 0, 0}}},
         "[json.exception.type_error.302] type must be number, but is string"},
        {"ResolveAimUp",
         {{"state", {{"sweep", 0}, {"inverted", 1}, {"edge", {1, 0, 0}}}}, {"aim_dir", {1, 0, 0}}},
         "[json.exception.type_error.302] type must be boolean, but is number"},
        {"ResolveAimUp",
         {{"state", {{"sweep", 0}, {"inverted", false}, {"edge", {1, 0}}}}, {"aim_dir", {1, 0, 0}}},
         "[x, y, z] expected, got [1,0]"},
        {"ResolveAimUp",
         {{"state", json::array()}, {"aim_dir", {1, 0, 0}}},
         "[json.exception.type_error.304] cannot use at() with array"},
        {"MakeBeamFrame",
         {{"bank_rad", true}, {"up_ref", {0, 0, 1}}, {"forward", {0, 1, 0}}},
         "[json.exception.type_error.302] type must be number, but is boolean"},
        {"MakeBeamFrame",
         {{"bank_rad", 0}, {"forward", {0, 1, 0}}},
         "[json.exception.out_of_range.403] key 'up_ref' not found"},
        {"MakeBeamFrame",
         {{"bank_rad", 0}, {"up_ref", {0, 0, 1}}, {"forward", {0, "1", 0}}},
         "number expected, got \"1\""},
        {"BodyBeamFrame", json::object(), "[json.exception.out_of_range.403] key 'proj_dir_body' not found"},
        {"BeamUpReference", json::array(), "[json.exception.type_error.304] cannot use at() with array"},
        {"AimBodyRotation",
         {{"bank_rad", 0}, {"proj_dir_body", {0, 1, 0}}, {"beam_world", {1, 0, 0}}},
         "[json.exception.out_of_range.403] key 'up_world' not found"},
        {"BankAngleFromFrame",
         {{"actual", kLevelBasis}},
         "[json.exception.out_of_range.403] key 'level_up' not found"},
        {"BankAngleFromFrame",
         {{"level_up", {0, 0, 1}}, {"actual", {{"right", {1, 0, 0}}, {"forward", {0, 1, 0}}}}},
         "[json.exception.out_of_range.403] key 'up' not found"},
        {"BankAngleFromFrame",
         {{"level_up", {0, 0, 1}}, {"actual", {1, 0, 0}}},
         "[json.exception.type_error.304] cannot use at() with array"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf(c.function, c.input), c.error) << c.function << " " << c.input;

    // The axis hold reads its keys in order, so the first missing one decides: removing them from the last
    // one backwards names each in turn.
    const char* keys[] = {"bank_rad",       "state",         "base_body_new", "proj_dir_new",
                          "base_world_old", "base_body_old", "proj_dir_old",  "aim_world"};
    json input = HoldInput();
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
        input.erase(*key);
        EXPECT_EQ(ErrorOf("HoldAxisOnBuildChange", input),
                  std::string("[json.exception.out_of_range.403] key '") + *key + "' not found");
    }
    json wrong_target = HoldInput();
    wrong_target["target_world"] = {1, 2};
    EXPECT_EQ(ErrorOf("HoldAxisOnBuildChange", wrong_target), "[x, y, z] expected, got [1,2]");
}

}  // namespace
}  // namespace cinema
