/*
 * Pins the conversions between the host's frame (centimetres, Y up) and the library's frame
 * (metres, Z up) through the adapter that answers parity calls by function name. Inputs and
 * answers travel as JSON, and many checks are exact, so that a change in the order of arithmetic
 * shows up. Points, directions, frames, angles and a projector's light source are covered in turn,
 * with the converted frame serving as input for the way back. The last test fixes the error texts
 * and the exception types.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "function_catalogue/frame_adapter.h"
#include "function_catalogue/lot_adapter.h"
#include "host_frames.h"
#include "lot_call.h"

namespace cinema {
namespace {

using common_ketra::Matrix4x4;
using common_ketra::Vector3D;
using nlohmann::json;

const double kPi = std::numbers::pi;

json Call(const std::string& function, const json& input) {
    return ParityLotAdapter(function, input);
}

TEST(LotAdapter, PointsAndDirections) {
    // A point is divided by 100 and its Y and Z change places: 200 cm up becomes 2 m in the third
    // component. The parentheses around the expected value keep the macro from splitting it at the
    // commas inside the braces.
    EXPECT_EQ(Call("ToKetraPoint", {{"c4d", {100, 200, 300}}}), (json{{"ketra", {1.0, 3.0, 2.0}}}));
    EXPECT_EQ(Call("FromKetraPoint", {{"ketra", {1, 3, 2}}}), (json{{"c4d", {100.0, 200.0, 300.0}}}));
    // A direction only swaps Y and Z. It has no unit, so a division by 100 here would be wrong.
    EXPECT_EQ(Call("ToKetraDir", {{"c4d", {1, 2, 3}}}), (json{{"ketra", {1.0, 3.0, 2.0}}}));
    EXPECT_EQ(Call("FromKetraDir", {{"ketra", {1, 3, 2}}}), (json{{"c4d", {1.0, 2.0, 3.0}}}));
    // The round trip rounds in double precision, one multiplication at a time.
    const json round = Call("RoundTripPoint", {{"c4d", {3, 7, 29}}});
    EXPECT_EQ(round["c4d"][0].get<double>(), 3.0);
    EXPECT_EQ(round["c4d"][1].get<double>(), 7.000000000000001);
    // 29 cm becomes 0.29 m, and 0.29 times 100 in doubles is 28.999999999999996. The check is
    // exact on purpose: a tolerance would hide a different order of operations.
    EXPECT_EQ(round["c4d"][2].get<double>(), 28.999999999999996);
    // JSON equality takes 3 and 3.0 as the same number; only the text shows that the answer holds
    // a floating value.
    EXPECT_EQ(round.dump(), R"({"c4d":[3.0,7.000000000000001,28.999999999999996]})");
    // Swapping twice restores the vector and nothing is scaled, so even 1e-300 comes back
    // unchanged.
    EXPECT_EQ(Call("RoundTripDir", {{"c4d", {0.1, -7.3, 1e-300}}}), (json{{"c4d", {0.1, -7.3, 1e-300}}}));
    // Answers are floating numbers, also for whole values.
    EXPECT_EQ(Call("ToKetraDir", {{"c4d", {1, 2, 3}}}).dump(), R"({"ketra":[1.0,3.0,2.0]})");
}

TEST(LotAdapter, Frames) {
    const json host_identity = {{"off", {0, 0, 0}}, {"v1", {1, 0, 0}}, {"v2", {0, 1, 0}}, {"v3", {0, 0, 1}}};
    const json frame = Call("ToKetraFrame", {{"c4d", host_identity}});
    // The axes are the columns of the matrix: v2, the host's up, becomes (0, 0, 1) in the second
    // column, and v3 becomes (0, 1, 0) in the third.
    EXPECT_EQ(frame["ketra"],
              json({{1.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 1.0}}));
    // Exchanging two axes mirrors the space, so a host frame with determinant 1 becomes one with
    // determinant -1. Code that takes a converted frame for a pure rotation would go wrong.
    EXPECT_EQ(frame["det"].get<double>(), -1.0);
    EXPECT_EQ(frame.size(), 2u);

    const json host = {{"off", {3, 7, 29}}, {"v1", {0.6, 0, -0.8}}, {"v2", {0, 1, 0}}, {"v3", {0.8, 0, 0.6}}};
    const json converted = Call("ToKetraFrame", {{"c4d", host}});
    // The first entries of v1, v2 and v3 make up this row, followed by the offset's 3 cm as 0.03
    // m. The next row holds the host's Z components, the third its Y components.
    EXPECT_EQ(converted["ketra"][0], json({0.6, 0.0, 0.8, 0.03}));
    EXPECT_EQ(converted["ketra"][1], json({-0.8, 0.0, 0.6, 0.29}));
    EXPECT_EQ(converted["ketra"][2], json({0.0, 1.0, 0.0, 0.07}));
    EXPECT_NEAR(converted["det"].get<double>(), -1.0, 1e-15);

    // The axes come back exactly, the offset with the rounding of RoundTripPoint.
    const json round = Call("RoundTripFrame", {{"c4d", host}})["c4d"];
    EXPECT_EQ(round["v1"], host["v1"]);
    EXPECT_EQ(round["v2"], host["v2"]);
    EXPECT_EQ(round["v3"], host["v3"]);
    EXPECT_EQ(round["off"], Call("RoundTripPoint", {{"c4d", {3, 7, 29}}})["c4d"]);

    // Row 3 is never read; FromKetraRot drops the position.
    json ketra = converted["ketra"];
    // Values that belong in no valid frame are put into the last row; the offset checked below
    // would change if they were used.
    ketra[3] = {5, 6, 7, 8};
    const json back = Call("FromKetraFrame", {{"ketra", ketra}})["c4d"];
    EXPECT_EQ(back["v1"], json({0.6, 0.0, -0.8}));
    EXPECT_EQ(back["off"], json({3.0, 7.000000000000001, 28.999999999999996}));
    const json rot = Call("FromKetraRot", {{"ketra", ketra}})["c4d"];
    EXPECT_EQ(rot["off"], json({0.0, 0.0, 0.0}));
    EXPECT_EQ(rot["v3"], back["v3"]);

    // The three basis vectors are converted one by one as directions, so 1, 2, 3 becomes 1, 3, 2
    // without a change of scale.
    EXPECT_EQ(Call("ToKetraBasis", {{"right", {1, 2, 3}}, {"up", {4, 5, 6}}, {"forward", {7, 8, 9}}}),
              (json{{"right", {1.0, 3.0, 2.0}}, {"up", {4.0, 6.0, 5.0}}, {"forward", {7.0, 9.0, 8.0}}}));
}

TEST(LotAdapter, SignedAngleAndAimSweep) {
    // Turning X to Y about Z is a positive quarter turn in the host. After the swap the same three
    // vectors give a negative one, because the mirroring reverses the cross product but not the
    // dot product. "converted" and "back" carry the sign change in each direction.
    const json angle = Call("SignedAngle", {{"a", {1, 0, 0}}, {"b", {0, 1, 0}}, {"n", {0, 0, 1}}});
    EXPECT_EQ(angle,
              (json{{"c4d", kPi / 2}, {"ketra", -kPi / 2}, {"converted", -kPi / 2}, {"back", kPi / 2}}));
    // A vector of length zero has no direction; the angle is then 0 and not NaN.
    EXPECT_EQ(
        Call("SignedAngle", {{"a", {0, 0, 0}}, {"b", {0, 1, 0}}, {"n", {0, 0, 1}}})["c4d"].get<double>(),
        0.0);
    // "converted" negates the host angle, so a zero angle gives a negative zero.
    const json zero = Call("SignedAngle", {{"a", {1, 0, 0}}, {"b", {2, 0, 0}}, {"n", {0, 0, 1}}});
    EXPECT_EQ(zero["c4d"].get<double>(), 0.0);
    // Negative zero compares equal to zero, so the sign bit and the printed text are what tell
    // them apart.
    EXPECT_TRUE(std::signbit(zero["converted"].get<double>()));
    EXPECT_EQ(zero["converted"].dump(), "-0.0");

    // Unlike the signed angle, the turn keeps its sign between the two frames.
    EXPECT_EQ(
        Call("AimSweep", {{"a", {1, 0, 0}}, {"b", {0, 0, 1}}}),
        (json{{"c4d_turn", kPi / 2}, {"ketra_turn", kPi / 2}, {"converted", kPi / 2}, {"back", kPi / 2}}));
    // The host turn ignores the Y components; the library turn does not.
    const json tilted = Call("AimSweep", {{"a", {1, 1, 0}}, {"b", {0, 1, 1}}});
    EXPECT_EQ(tilted["c4d_turn"].get<double>(), kPi / 2);
    // The Y components alone make the dot product 1, and the cross product has size 1 along the
    // vertical, which gives pi / 4. With Y left out the dot product is 0 and the turn pi / 2.
    EXPECT_EQ(tilted["ketra_turn"].get<double>(), kPi / 4);
}

TEST(LotAdapter, SignedAngleChangesSignBetweenFrames) {
    // A sweep over directions: the angle about a converted normal is the negative of the host's.
    for (int i = 0; i < 24; ++i) {
        const double t = 0.37 * i;
        const Vector a(std::cos(t), 0.3 * std::sin(2 * t), std::sin(t));
        const Vector b(std::sin(1.3 * t), std::cos(t), -0.5 * std::cos(0.7 * t));
        // The normal points along the cross product for odd i and against it for even i, so the
        // sweep covers host angles of both signs.
        const Vector n = Cross(a, b) * (i % 2 ? 1.0 : -1.0);
        const double host = SignedAngle({a.x, a.y, a.z}, {b.x, b.y, b.z}, {n.x, n.y, n.z});
        const double ketra = SignedAngle(ToKetraDir(a), ToKetraDir(b), ToKetraDir(n));
        EXPECT_NEAR(ketra, -host, 1e-12) << i;
    }
}

TEST(LotAdapter, LightSourceOfACone) {
    const json cone_frame = {
        {"off", {100, 250, -40}}, {"v1", {0, 0, -1}}, {"v2", {0, 1, 0}}, {"v3", {1, 0, 0}}};
    const json input = {{"cone_world_cm", cone_frame},
                        {"sw_cm", 300},
                        {"aspect", 0.5625},
                        {"throw_ratio", 1.5},
                        {"d_scr_cm", 520},
                        {"h_shift", 0.1},
                        {"v_shift", -0.25},
                        {"lumens", 7000},
                        {"aperture_width_cm", 8}};
    // Lengths go from centimetres to metres: width 300 to 3.0, screen distance 520 to 5.2,
    // aperture 8 to 0.08. The nominal distance is throw ratio times width, 1.5 x 3.0 = 4.5, and is
    // independent of the screen distance. Aspect, shifts and lumens pass through unscaled.
    const json light = Call("ProjectorLightSourceFromCone", input);
    EXPECT_EQ(light, (json{{"cone_world", Call("ToKetraFrame", {{"c4d", cone_frame}})["ketra"]},
                           {"screen_width", 3.0},
                           {"aspect", 0.5625},
                           {"nominal_distance", 4.5},
                           {"screen_distance", 5.2},
                           {"lens_shift_h", 0.1},
                           {"lens_shift_v", -0.25},
                           {"matrix_width", 1.0},
                           {"lumens", 7000.0},
                           {"aperture_width", 0.08},
                           {"shift_base_is_height", false}}));

    // The record itself, for the callers that build lights from cones.
    common_ketra::ConeDescription cone;
    cone.apex = {100, 250, -40};
    cone.screen_width = 200;
    cone.throw_ratio = 2;
    const common_ketra::ProjectorLightSource record = ProjectorLightSourceFromCone(cone, "P1");
    EXPECT_EQ(record.name, "P1");
    // The cone's axes were left at their defaults, which must give the same frame as the host's
    // unit axes at the apex. The nominal distance below is 2 x 2 m = 4 m.
    EXPECT_EQ(record.frame,
              ToKetraFrame(Matrix(Vector(100, 250, -40), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1))));
    EXPECT_EQ(record.nominal_distance, 4.0);

    // The light-source numbers must be JSON numbers.
    for (const char* key : {"sw_cm", "lumens", "aperture_width_cm"}) {
        // Each key is spoiled in a fresh copy, so the two other numbers stay valid and the error
        // can only come from this one.
        json bad = input;
        bad[key] = "300";
        EXPECT_THROW(Call("ProjectorLightSourceFromCone", bad), json::type_error) << key;
        // A boolean is refused like a string and does not count as 1. A missing key raises a
        // different exception type, out_of_range.
        bad[key] = true;
        EXPECT_THROW(Call("ProjectorLightSourceFromCone", bad), json::type_error) << key;
        bad.erase(key);
        EXPECT_THROW(Call("ProjectorLightSourceFromCone", bad), json::out_of_range) << key;
    }
}

TEST(LotAdapter, Errors) {
    const auto error_of = [](const std::string& function, const json& input) {
        return LotErrorOf(ParityLotAdapter, function, input);
    };
    // Names must match in full and in letter case; the error repeats the name as it was given.
    EXPECT_EQ(error_of("toKetraPoint", {{"c4d", {1, 2, 3}}}), "unknown function: toKetraPoint");
    EXPECT_EQ(error_of("ToKetraPoints", {{"c4d", {1, 2, 3}}}), "unknown function: ToKetraPoints");
    EXPECT_EQ(error_of("", json::object()), "unknown function: ");
    // A missing key or an input that is no object: the JSON library's own error.
    EXPECT_THROW(Call("ToKetraPoint", json::object()), json::out_of_range);
    EXPECT_THROW(Call("ToKetraPoint", json::array()), json::type_error);
    // A wrong shape is reported with the expected form and the JSON text that was received.
    EXPECT_EQ(error_of("ToKetraPoint", {{"c4d", {1, 2}}}), "[x, y, z] expected, got [1,2]");
    EXPECT_EQ(error_of("FromKetraFrame", {{"ketra", {1, 2, 3, 4}}}), "4 rows of 4 expected, got [1,2,3,4]");
    EXPECT_EQ(error_of("RoundTripFrame", {{"c4d", {1, 2, 3}}}), "{off, v1, v2, v3} expected, got [1,2,3]");
    // Keys are read in order: "a" decides before "n".
    EXPECT_EQ(error_of("SignedAngle", {{"a", {1}}, {"b", {0, 1, 0}}}), "[x, y, z] expected, got [1]");
}

}  // namespace
}  // namespace cinema
