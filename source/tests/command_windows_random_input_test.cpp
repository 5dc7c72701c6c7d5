// Seeded mutations of dialog scripts given to the plugin's windows on the outdoor facade venue: every
// property of command_windows_checks.h must hold. The libFuzzer target fuzz/command_windows_fuzz.cpp searches
// the same properties without a bound.
#include "command_windows_checks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "report_venue_fixture.h"
#include "text_mutations.h"

namespace cinema {
namespace {

class CommandWindowsRandomInput : public testing::ReportVenueTest {
protected:
    // CommandWindowsFault closes the windows it opened before it returns. Closing once more here,
    // ahead of the base teardown, keeps a dialog still open from outliving what the fixture takes
    // down.
    void TearDown() override {
        CloseOpenDialogs();
        testing::ReportVenueTest::TearDown();
    }
};

// Two kinds of input go through CommandWindowsFault: the hand-written seeds as they stand, then
// 120 generated scripts. An empty result means either that every property held or that the text
// was no script, so the generator may produce broken JSON without failing the test.
TEST_F(CommandWindowsRandomInput, MutatedScriptsRunInEveryWindow) {
    std::ifstream in(Venue("outdoor_facade.json"), std::ios::binary);
    // A file that can't be opened reads as an empty string, so the assertion below stops the test
    // here instead of letting each script report a venue that does not load.
    const std::string venue(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(venue.empty());
    const std::vector<std::string> tokens =
        text_mutations::JsonTokens({"\"steps\"", "\"type\"",  "\"key\"",    "\"press\"",  "\"command\"",
                                    "\"combo\"", "\"value\"", "\"click\"",  "\"area\"",   "\"drag\"",
                                    "\"wheel\"", "\"tick\"",  "\"close\"",  "\"gadget\"", "\"x\"",
                                    "\"y\"",     "\"right\"", "\"double\"", "\"menu\"",   "\"text_answer\"",
                                    "1000",      "1010",      "1131",       "1200",       "1201",
                                    "2000",      "2001",      "2002",       "-3",         "99999"});
    // One script for each id of kWindowCommands, in the same order. The report window's tick of
    // 3000 is run as 0, because ReadWindowScript gives that window no clock.
    const std::vector<std::string> seeds = {
        R"({"dialogs": [{"id": 1068745, "steps": [{"type": "orvel 8"}, {"key": "down"}, {"key": "enter"}]}]})",
        R"({"dialogs": [{"id": 1069548, "steps": [{"type": "brand=aldrion lumens>=8000", "gadget": 1000},
            {"key": "enter", "gadget": 1000}]}]})",
        R"({"dialogs": [{"id": 1069549, "steps": [{"combo": 1, "gadget": 1000}, {"combo": 2, "gadget": 1131},
            {"value": 44, "gadget": 1112}, {"click": 1200}, {"click": 1201}]}]})",
        R"({"dialogs": [{"id": 1069967, "steps": [{"area": 2001, "x": 60, "y": 21}, {"text_answer": "North"},
            {"area": 2002, "x": 25, "y": 11}, {"drag": 2001, "path": [[60, 51], [60, 30], [60, 21]]},
            {"area": 2001, "x": 60, "y": 66, "double": true}, {"type": "Facade 3 spare", "gadget": 2001},
            {"key": "enter", "gadget": 2001}, {"wheel": 2001, "delta": -240}]}]})",
        R"({"dialogs": [{"id": 1070268, "steps": [{"area": 2000, "x": 981, "y": 19},
            {"area": 2000, "x": 1189, "y": 19}, {"tick": 3000}, {"area": 2000, "x": 205, "y": 19}]}]})",
    };
    // The seeds run unchanged first, so a failure here points at a window or a seed and not at a
    // mutation. A seed has to stay a valid script: one that no longer parses also yields an empty
    // result and would test nothing.
    for (const std::string& seed : seeds)
        EXPECT_EQ(command_windows_checks::CommandWindowsFault(seed, venue), "");
    // Scripts of random steps on the windows' gadgets and areas, and mutations of the seeds.
    const std::vector<std::string> steps = {R"({"type": "T", "gadget": G})",
                                            R"({"type": "T"})",
                                            R"({"key": "enter", "gadget": G})",
                                            R"({"key": "down"})",
                                            R"({"key": "up"})",
                                            R"({"press": N})",
                                            R"({"press": N, "right": true})",
                                            R"({"command": G})",
                                            R"({"combo": N, "gadget": G})",
                                            R"({"value": N, "gadget": G})",
                                            R"({"click": G})",
                                            R"({"area": G, "x": N, "y": N})",
                                            R"({"area": G, "x": N, "y": N, "right": true})",
                                            R"({"area": G, "x": N, "y": N, "double": true, "shift": true})",
                                            R"({"drag": G, "path": [[N, N], [N, N], [N, N]]})",
                                            R"({"wheel": G, "delta": N})",
                                            R"({"tick": N})",
                                            R"({"close": true})",
                                            R"({"menu": N})",
                                            R"({"text_answer": "T"})",
                                            R"({"colour": [0.2, 0.4, 1]})"};
    // Values for G, drawn without regard to the window being opened, so many steps name a gadget
    // that the window may not have.
    const std::vector<std::string> gadgets = {"1000", "1003", "1004", "1005", "1007", "1010", "1011",
                                              "1012", "1013", "1015", "1017", "1018", "1019", "1020",
                                              "1021", "1023", "1112", "1121", "1131", "1151", "1200",
                                              "1201", "2000", "2001", "2002", "0"};
    // Values for N, used alike for menu entries, coordinates, wheel deltas and ticks. Ticks are
    // bounded later: outside the report window a first tick of 100000 becomes 400, each tick after
    // it 0, and -3 becomes 0.
    const std::vector<std::string> numbers = {"0",   "1",   "2",  "5",   "21",    "60",
                                              "200", "420", "-3", "900", "100000"};
    // These are put between the quotes of a JSON string, so a quote or backslash added here would
    // need escaping.
    const std::vector<std::string> texts = {"orvel", "brand=aldrion lumens>=8000", "North", "", "\xC3\xA9"};
    const std::vector<std::string> windows = {"1068745", "1069548", "1069549", "1069967", "1070268"};
    // The fixed seed and the plain % draws give the same inputs on every platform, which a
    // standard distribution would not promise. One generator serves all rounds, so an added draw
    // changes every later input.
    std::mt19937 rng(8804);
    for (int round = 0; round < 120; ++round) {
        std::string text;
        // Rounds 2, 5, 8 and so on mutate a seed, 40 of the 120. As 3 and 5 share no factor, round
        // % 5 still reaches every seed, 8 times each.
        if (round % 3 == 2) {
            text = text_mutations::Mutate(seeds[round % seeds.size()], tokens, rng);
        } else {
            // One to ten steps, well below kMaxSteps, so these scripts are never cut short.
            const int count = 1 + static_cast<int>(rng() % 10);
            const std::string id = windows[rng() % windows.size()];
            text = R"({"dialogs": [{"id": )" + id + R"(, "steps": [)" +
                   text_mutations::RandomItems(steps, count, {{'G', gadgets}, {'N', numbers}, {'T', texts}},
                                               rng) +
                   "]}]}";
        }
        // Stops at the first failing script and prints it. Each call loads its own venue and
        // resets the scripted state, so the printed text can be run alone.
        ASSERT_EQ(command_windows_checks::CommandWindowsFault(text, venue), "") << "input: " << text;
    }
}

}  // namespace
}  // namespace cinema
