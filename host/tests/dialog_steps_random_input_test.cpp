// Seeded mutations of dialog scripts run against an open dialog with a gadget of every kind: every property
// of dialog_steps_checks.h must hold. The libFuzzer target fuzz/dialog_steps_fuzz.cpp searches the same
// properties without a bound.
#include "dialog_steps_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "../../common_ketra/tests/text_mutations.h"
#include "halyx_build_paths.h"

namespace cinema {
namespace {

// Each round builds one script text, from a seed or from random steps, and hands it to
// DialogStepsFault, which opens the window for the script's dialogs in turn and returns the first
// broken property. The first faulty round ends the test and prints its text.
TEST(DialogStepsRandomInput, MutatedScriptsRunAgainstAnOpenDialog) {
    const std::filesystem::path folder = std::filesystem::path(HALYX_TEST_OUTPUT_DIR) / "dialog-steps";
    // Must exist before the rounds: DialogStepsFault points every snapshot step at one file in
    // here, so a name a script makes up, or the seeds' s.png, is never written to.
    std::filesystem::create_directories(folder);
    // The standard fixes the output of mt19937, so a round repeats exactly from run to run. An
    // added or moved draw changes all the inputs after it.
    std::mt19937 rng(8803);
    // The numbers repeat the gadget ids and menu entries of dialog_steps_checks.h and have to be
    // kept in step with them by hand.
    const std::vector<std::string> tokens =
        text_mutations::JsonTokens({"\"steps\"",  "\"type\"",  "\"key\"",   "\"press\"",    "\"command\"",
                                    "\"combo\"",  "\"value\"", "\"click\"", "\"area\"",     "\"drag\"",
                                    "\"path\"",   "\"wheel\"", "\"delta\"", "\"tick\"",     "\"close\"",
                                    "\"gadget\"", "\"x\"",     "\"y\"",     "\"snapshot\"", "\"right\"",
                                    "\"double\"", "\"shift\"", "\"menu\"",  "\"colour\"",   "\"text_answer\"",
                                    "1001",       "1002",      "1003",      "1004",         "1005",
                                    "1006",       "1007",      "1008",      "1010",         "1011",
                                    "1012",       "1013",      "900100",    "900101",       "900200",
                                    "-5",         "100000"});
    // The fourth seed aims at area 1012, hidden until check box 1005 is set, and at the disabled
    // slider 1013. Its click on 1008 closes the window with a key step still to come, which is
    // allowed: only an open window must have taken all its steps.
    const std::vector<std::string> seeds = {
        R"({"dialogs": [{"id": 2, "steps": [{"type": "orvel 8", "gadget": 1001}, {"key": "enter"},
            {"combo": 3, "gadget": 1004}, {"value": 12345, "gadget": 1003}, {"value": 9, "gadget": 1002},
            {"click": 1005}, {"command": 1004}, {"key": "down", "gadget": 1001}, {"snapshot": "s.png"}]}]})",
        R"({"dialogs": [{"id": 2, "steps": [{"area": 1010, "x": 40, "y": 12}, {"drag": 1010, "path": [[10, 5],
            [30, 5], [60, 9]]}, {"wheel": 1010, "delta": -240}, {"wheel": 1010, "delta": 120, "x": 3, "y": 4},
            {"area": 1010, "x": 5, "y": 6, "double": true, "shift": true}, {"type": "a", "gadget": 1010},
            {"key": "enter", "gadget": 1010}, {"tick": 3000}]}]})",
        R"({"dialogs": [{"id": 3, "steps": [{"press": 1}, {"press": 2, "right": true, "gadget": 1011},
            {"menu": 900200}, {"area": 1010, "x": 7, "y": 8, "right": true}, {"menu": 900100},
            {"text_answer": "Stage left"}, {"click": 1006}, {"text_answer": null}, {"click": 1007},
            {"colour": [0.2, 0.4, 1]}, {"close": true}]}]})",
        R"({"dialogs": [{"id": 2, "steps": [{"click": 1005}, {"area": 1012, "x": 1, "y": 1},
            {"value": 3, "gadget": 1013}, {"click": 1008}, {"key": "down"}]}, {"id": 5, "steps": [
            {"combo": 9, "gadget": 1004}]}]})",
    };
    // Scripts of random steps on the window's gadgets and beside them, and mutations of those.
    const std::vector<std::string> steps = {R"({"type": "T", "gadget": G})",
                                            R"({"key": "enter", "gadget": G})",
                                            R"({"key": "down"})",
                                            R"({"press": N, "right": true})",
                                            R"({"press": N})",
                                            R"({"command": G})",
                                            R"({"combo": N, "gadget": G})",
                                            R"({"value": N, "gadget": G})",
                                            R"({"click": G})",
                                            R"({"area": G, "x": N, "y": N})",
                                            R"({"area": G, "x": N, "y": N, "double": true, "shift": true})",
                                            R"({"drag": G, "path": [[N, N], [N, N]]})",
                                            R"({"wheel": G, "delta": N})",
                                            R"({"wheel": G, "delta": N, "x": N, "y": N})",
                                            R"({"tick": N})",
                                            R"({"close": true})",
                                            R"({"menu": 900100})",
                                            R"({"menu": 900101})",
                                            R"({"text_answer": "T"})",
                                            R"({"colour": [0.2, 0.4, 1]})",
                                            R"({"snapshot": "s.png"})"};
    const std::vector<std::string> gadgets = {"1001", "1002", "1003", "1004", "1005", "1006", "1007",
                                              "1008", "1010", "1011", "1012", "1013", "0",    "77"};
    // These serve as coordinates, values, entries and times alike. For the combo box only 0 and 3
    // name an entry. A tick of 3600000 is cut to 20000, and a later tick of 250 in the same window
    // then to 0.
    const std::vector<std::string> numbers = {"0",  "1",   "2",     "3",      "-1",
                                              "40", "250", "-4000", "100000", "3600000"};
    // Pasted between the quotes of a template as they are, so a quote or backslash here would
    // break the JSON.
    const std::vector<std::string> texts = {"a", "\xC3\xA9\xE2\x80\xAE", ""};
    int ran = 0;
    for (int round = 0; round < 300; ++round) {
        std::string text;
        if (round % 3 == 2) {
            // A third of the rounds, 100 of 300, come here. As 3 and 4 share no factor, round % 4
            // still reaches all four seeds: rounds 2, 5, 8 and 11 take seeds 2, 1, 0 and 3.
            text = text_mutations::Mutate(seeds[round % seeds.size()], tokens, rng);
        } else {
            const int count = 1 + static_cast<int>(rng() % 12);
            // Only the parity matters: 0 and 2 open the window non-modal, 1 and 3 modal.
            const std::string id = std::to_string(rng() % 4);
            text = R"({"dialogs": [{"id": )" + id + R"(, "steps": [)" +
                   text_mutations::RandomItems(steps, count, {{'G', gadgets}, {'N', numbers}, {'T', texts}},
                                               rng) +
                   "]}]}";
        }
        DialogScript script;
        std::string error;
        // Parsed here only to be counted, since DialogStepsFault returns an empty string for text
        // that is no script as well.
        if (ParseDialogScript(text, script, error)) ++ran;
        ASSERT_EQ(dialog_steps_checks::DialogStepsFault(text, folder / "snapshot.png"), "")
            << "input: " << text;
    }
    // At most 100 rounds are mutated seeds, so passing this takes composed scripts that parse too.
    // Without it the test would pass with nothing run.
    EXPECT_GT(ran, 100);
    for (const std::string& seed : seeds)
        EXPECT_EQ(dialog_steps_checks::DialogStepsFault(seed, folder / "snapshot.png"), "") << seed;
}

}  // namespace
}  // namespace cinema
