// Seeded random and mutated cases files through the engine function runner: every property of
// parity_cases_checks.h must hold. The libFuzzer target under fuzz/ searches the same properties without a
// bound.
#include "parity_cases_checks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "text_mutations.h"

namespace cinema {
namespace {

// The names carry their own quotes, so each is a complete JSON string wherever it lands in a text.
const std::vector<std::string> kTokens = text_mutations::JsonTokens(
    {"\"cases\"", "\"input\"", "\"expected\"", "\"function\"", "\"tolerance\"", "\"rel_tolerance\"",
     "\"name\"", "\"echo\"", "\"fail\"", "\"c4d\"", "\"ketra\"", "\"ToKetraPoint\"", "\"FromKetraFrame\"",
     "\"LensWindowCovers\"", "\"window\"", "\"lens_id\"", "\"sorted_lens_ids\""});

TEST(ParityCasesRandomInput, EveryCasesFileEndsInAReportOrAnError) {
    common_ketra::testing::ScratchFolder folder;
    // Each seed pairs a lot with a cases text. Unmutated, the echo seed already holds a mismatch,
    // 2 against an expected 2.5 with tolerance 1e-6, and a function that throws. The L1 seed gives
    // "cases" as an object keyed by name instead of an array, and its lens_id of 1e20 is above
    // what a 64-bit integer can hold.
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
    // The fixed seed makes the generator give the same numbers on each run, so a failure can be
    // repeated.
    std::mt19937 rng(1803);
    for (int i = 0; i < 400; ++i) {
        // Takes the seeds in turn: i = 0, 1, 2 picks echo, adapter, L1, and i = 3 starts over. The
        // mutation starts from the original seed text each time, so changes do not pile up over
        // the rounds.
        const auto& [lot, seed] = seeds[i % seeds.size()];
        const std::string text = text_mutations::Mutate(seed, kTokens, rng);
        // The echo lot exists only in the test's own table; the other two are looked up among the
        // engine's lots.
        const std::string fault =
            lot == "echo" ? parity_cases_checks::ParityRunFault(text, lot, parity_cases_checks::kEchoLots,
                                                                folder.path())
                          : parity_cases_checks::ParityRunFault(text, lot, ParityLots(), folder.path());
        // An empty fault means that every property held. The loop goes on after a failure, and the
        // message carries the whole mutated text to replay.
        EXPECT_EQ(fault, "") << lot << ": " << text;
    }
}

// Lot "L8" through the same properties: its answers built from lists (ticks, brand catalogues, solo flags and
// group names) and its integer reads take whatever a mutation leaves.
TEST(ParityCasesRandomInput, LotL8CasesEndInAReportOrAnError) {
    // One folder serves all rounds, because ParityRunFault removes the old report and overwrites
    // the cases file before each run.
    common_ketra::testing::ScratchFolder folder;
    // The values sit near edge cases before any mutation: the second item has no "lumens", the
    // wanted group name is already taken, and a ratio_h of 1e300 fits no integer type.
    const std::string seed = R"({"cases": [{"function": "LogAxisTicks", "input": {"lo": 0.3, "hi": 20}},
        {"function": "BuildBrandCatalogue", "input": {"items": [{"ref": 3, "name": "A", "series": "S",
        "lumens": 5}, {"ref": 1, "name": "B", "series": "T"}]}}, {"function": "ReconcileSolo", "input":
        {"solo": [false, true]}}, {"function": "UniqueGroupName", "input": {"wanted": "A", "taken": ["A"]}},
        {"function": "FormatImageRatio", "input": {"eight_five_as_sixteen_ten": false, "ratio_h": 1e300,
        "ratio_v": 2, "matrix_h": 1, "matrix_v": 2}}]})";
    // SplitAutoName and FormatLux do not occur in the seed, so these tokens bring in function
    // names that it lacks.
    const std::vector<std::string> tokens = text_mutations::JsonTokens(
        {"\"items\"", "\"ref\"", "\"solo\"", "\"taken\"", "\"SplitAutoName\"", "\"FormatLux\""});
    // A generator of its own keeps these texts the same whether or not the test above has run.
    std::mt19937 rng(2608);
    for (int i = 0; i < 150; ++i) {
        const std::string text = text_mutations::Mutate(seed, tokens, rng);
        EXPECT_EQ(parity_cases_checks::ParityRunFault(text, "L8", ParityLots(), folder.path()), "") << text;
    }
}

}  // namespace
}  // namespace cinema
