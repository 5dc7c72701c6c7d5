// Seeded random and mutated texts through the scene-file reader: every property of scene_checks.h must hold.
// The libFuzzer target fuzz/scene_file_fuzz.cpp searches the same properties without a bound.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "../../common_ketra/tests/text_mutations.h"
#include "host/plugins.h"
#include "scene_checks.h"

namespace cinema {
namespace {

using scene_checks::SceneTextFault;

const std::vector<std::string> kTokens = {
    "{", "}", "[", "]", ",", ":", "\"", "null", "true", "false", "0", "-0", "1", "1.5", "-1", "1e308", "1e400",
    "2147483648", "-2147483649", "9223372036854775808", "\"nan\"", "\"inf\"", "\"format\"", "\"halyx.scene\"",
    "\"version\"", "\"objects\"", "\"children\"", "\"tags\"", "\"data\"", "\"node\"", "\"type\"", "\"name\"",
    "\"matrix\"", "\"off\"", "\"v1\"", "\"id\"", "\"int32\"", "\"int64\"", "\"real\"", "\"bool\"", "\"vector\"",
    "\"string\"", "\"filename\"", "\"container\"", "\"custom\"", "\"values\"", "\"level\"", "\"materials\"",
    "\"shaders\"", "\"render\"", "\"video_posts\"", "\"enabled\"", "\"hooks\"", "\"document\"", "5140", "5103",
    "\"\xC3\xA9\"", "\"\xC3\"", "\"\\u0000\"", "\"\\ud800\"", "\n", " ",
    "\"points\"", "\"polygons\"", "\"uvw\"", "\"selection\"", "5100", "5159", "5671", "5673", "5612",
    "16777217",
};

// Each seed must read without a message as it stands, which the end of RandomBytes checks. Parts
// of the format that no seed or token mentions are hardly ever reached by a mutation, so a new key
// needs an entry here.
const std::vector<std::string> kSeeds = {
    R"({"format": "halyx.scene", "version": 1, "document": {"data": [{"id": 1, "string": "Hall"}]},
        "objects": [{"type": 5140, "name": "Stage", "matrix": {"off": [0, 100, -50]}, "children": [
          {"type": 5103, "data": [{"id": 1006, "real": 36}, {"id": 9030, "int32": 2},
           {"id": 3, "container": {"id": 7, "data": [{"id": 1, "vector": [1, 2, 3]}]}}]}],
        "tags": [{"type": 5629, "name": "Protection", "data": [{"id": 1002, "int32": 1}]}]}]})",
    R"({"format": "halyx.scene", "version": 1, "render": {"data": [{"id": 5, "int64": 12}],
        "video_posts": [{"type": 1069770, "enabled": false, "data": [{"id": 1, "bool": true}]}]},
        "materials": [{"name": "Slide", "data": [{"id": 500, "int32": 11}], "shaders": [{"type": 5832,
          "data": [{"id": 1000, "vector": [1, 0.5, "nan"]}, {"id": 1001, "real": "-inf"}]}]}],
        "objects": [{"type": 5140, "data": [{"id": 4, "filename": "a/b.png"},
          {"id": 8, "matrix": {"off": [1, 2, 3], "v1": [0, 1, 0], "v2": [-1, 0, 0], "v3": [0, 0, 1]}}]}]})",
    R"({"format": "halyx.scene", "version": 1, "objects": [
        {"type": 5100, "points": [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, -2.5]], "polygons": [[0, 1, 2, 3], [0, 2, 3]],
         "tags": [{"type": 5671, "uvw": [[[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]]]},
                  {"type": 5673, "name": "Glass", "selection": [[1, 1], [3, 7]]}, {"type": 5612}]},
        {"type": 5159, "data": [{"id": 1100, "vector": [80, 40, 110]}]}]})",
};

// The registry the seeds need: a video post of the type the second seed names.
void RegisterSeedPlugins() {
    // The registry is shared by the whole process and refuses a second plugin of the same kind and
    // identifier, so it is emptied before each test registers the post again.
    PluginRegistry::Instance().Clear();
    ASSERT_TRUE(RegisterVideoPostPlugin(1069770, "Post", 0, nullptr, "", 0, 0));
}

TEST(SceneRandomInput, MutatedScenes) {
    RegisterSeedPlugins();
    // One generator runs through all rounds, so the text of a round depends on the draws before
    // it. To repeat a failure, run the loop from the start or use the printed input.
    std::mt19937 rng(20241219u);
    int accepted = 0;
    std::set<std::string> messages;
    for (int round = 0; round < 4000; ++round) {
        // The rounds take the three seeds in turn: rounds 0, 3, 6 and so on mutate the first.
        const std::string text = text_mutations::Mutate(kSeeds[round % kSeeds.size()], kTokens, rng);
        std::string message;
        // The two results differ: the fault names a broken property and must be empty, while the
        // message is the reader's refusal and is empty for an accepted text.
        const std::string fault = SceneTextFault(text, &message);
        ASSERT_EQ(fault, "") << "input: " << text;
        if (message.empty()) {
            ++accepted;
        } else {
            // Only the part before the first colon is kept, so refusals that differ in their
            // details count once. Without a colon, find returns npos and substr keeps the whole
            // message.
            messages.insert(message.substr(0, message.find(':')));
        }
    }
    // The mutations reach both outcomes and many places of the reader.
    EXPECT_GT(accepted, 20);
    // A low count would mean that the mutants fail at the same few places and the property check
    // proves little.
    EXPECT_GE(messages.size(), 20u) << messages.size();
}

TEST(SceneRandomInput, RandomBytes) {
    RegisterSeedPlugins();
    std::mt19937 rng(11u);
    for (int round = 0; round < 2000; ++round) {
        // The length runs from 0 to 64 inclusive, so an empty text can occur too.
        std::string text(std::uniform_int_distribution<std::size_t>(0, 64)(rng), '\0');
        for (char& c : text) c = static_cast<char>(rng());
        EXPECT_EQ(SceneTextFault(text), "");
    }
    for (const std::string& seed : kSeeds) {
        std::string message;
        EXPECT_EQ(SceneTextFault(seed, &message), "");
        EXPECT_EQ(message, "") << seed;
    }
}

}  // namespace
}  // namespace cinema
