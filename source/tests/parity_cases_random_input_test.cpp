// Seeded random and mutated cases files through the engine function runner: every property of
// parity_cases_checks.h must hold. The libFuzzer target under fuzz/ searches the same properties without a
// bound.
#include "parity_cases_checks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace cinema {
namespace {

const std::vector<std::string> kTokens = {
    "{",
    "}",
    "[",
    "]",
    ",",
    ":",
    "\"",
    "null",
    "true",
    "false",
    "0",
    "-0",
    "1.5",
    "1e308",
    "1e400",
    "-1e300",
    "4294967297",
    "18446744073709551616",
    "\"cases\"",
    "\"input\"",
    "\"expected\"",
    "\"function\"",
    "\"tolerance\"",
    "\"rel_tolerance\"",
    "\"name\"",
    "\"echo\"",
    "\"fail\"",
    "\"c4d\"",
    "\"ketra\"",
    "\"ToKetraPos\"",
    "\"FromKetraFrame\"",
    "\"LensWindowCovers\"",
    "\"window\"",
    "\"lens_id\"",
    "\"sorted_lens_ids\"",
    "\"\xC3\"",
    "\"\\ud800\"",
    "[[[[[[[[[[",
    "]]]]]]]]]]",
    " ",
    "\n",
};

std::string Mutate(std::string text, std::mt19937& rng) {
    const int steps = std::uniform_int_distribution<int>(1, 5)(rng);
    for (int s = 0; s < steps; ++s) {
        const std::size_t at =
            text.empty() ? 0 : std::uniform_int_distribution<std::size_t>(0, text.size())(rng);
        switch (rng() % 5) {
            case 0:
                if (!text.empty()) text[at % text.size()] = static_cast<char>(rng());
                break;
            case 1:
                text.insert(at, kTokens[rng() % kTokens.size()]);
                break;
            case 2:
                text.erase(at, std::uniform_int_distribution<std::size_t>(1, 8)(rng));
                break;
            case 3:
                text.replace(at, std::uniform_int_distribution<std::size_t>(0, 6)(rng),
                             kTokens[rng() % kTokens.size()]);
                break;
            default:
                text.insert(at, text.substr(at / 2, std::uniform_int_distribution<std::size_t>(1, 24)(rng)));
                break;
        }
    }
    return text;
}

TEST(ParityCasesRandomInput, EveryCasesFileEndsInAReportOrAnError) {
    common_ketra::testing::ScratchFolder folder;
    const std::vector<std::pair<std::string, std::string>> seeds = {
        {"echo", R"({"tolerance": 1e-6, "cases": [{"name": "n", "function": "echo", "input": {"v": [1, 2,
            {"a": null}]}, "expected": {"v": [1, 2.5, {"a": null}]}}, {"function": "fail"},
            {"function": "echo", "tolerance": 0.5, "expected": 1}]})"},
        {"adapter", R"({"cases": [{"function": "ToKetraDir", "input": {"c4d": [1, 2, 3]},
            "expected": {"ketra": [1, 3, 2]}}, {"function": "FromKetraFrame", "input": {"ketra": [[1, 0, 0, 0],
            [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]}}]})"},
        {"L1", R"({"cases": {"b": {"function": "EvaluateLensFormula", "input": {"matrix_v": 1080,
            "matrix_h": 1920, "l_m": 0, "sw_m": 2, "formula": "1.5*SW"}}, "a": {"function": "LensWindowCovers",
            "input": {"tr": 1.5, "window": {"lens_id": 1e20, "tr_min": 1, "tr_max": 2}}}}})"},
    };
    std::mt19937 rng(1803);
    for (int i = 0; i < 400; ++i) {
        const auto& [lot, seed] = seeds[i % seeds.size()];
        const std::string text = Mutate(seed, rng);
        const std::string fault =
            lot == "echo" ? parity_cases_checks::ParityRunFault(text, lot, parity_cases_checks::kEchoLots,
                                                                folder.path())
                          : parity_cases_checks::ParityRunFault(text, lot, ParityLots(), folder.path());
        EXPECT_EQ(fault, "") << lot << ": " << text;
    }
}

}  // namespace
}  // namespace cinema
