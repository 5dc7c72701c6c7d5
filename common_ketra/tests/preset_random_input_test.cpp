// Seeded random and mutated texts through both preset readers: every property of preset_checks.h must hold.
// The libFuzzer targets under fuzz/ search the same properties without a bound.
#include "preset_checks.h"
#include "text_mutations.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace common_ketra {
namespace {

using preset_checks::CustomProjectorPresetFault;
using preset_checks::ProceduralPresetFault;

// Pieces of preset texts that mutations splice in, so that random texts reach deep into the readers.
const std::vector<std::string> kTokens = {
    "{", "}", "[", "]", ",", ":", "\"", "null", "true", "false", "0", "-0", "1", "1.0", "2", "-1", "1e308",
    "1e400", "4294967297", "18446744073709551616", "0.000001", "\"m\"", "\"format\"", "\"halyx.procedural3d\"",
    "\"halyx.customprojector\"", "\"kind\"", "\"lens\"", "\"projector\"", "\"body\"", "\"lensMount\"",
    "\"type\"", "\"bent90\"", "\"bent180\"", "\"straight\"", "\"diameter\"", "\"l1\"", "\"rotationDeg\"",
    "\"width\"", "\"height\"", "\"depth\"", "\"version\"", "\"units\"", "\"name\"", "\"matrix\"", "\"frame\"",
    "\"enabled\"", "\"throwRatio\"", "\"min\"", "\"max\"", "\"shift\"", "\"lumens\"", "\"opticalCentre\"",
    "\"\xC3\xA9\"", "\"\xC3\"", "\"\\u0000\"", "\"\\ud800\"", "/*", "//", "\n", " ",
};

// Takes the generator by reference, so successive calls continue one random sequence instead of
// repeating the same mutation.
std::string Mutate(const std::string& text, std::mt19937& rng) {
    return text_mutations::Mutate(text, kTokens, rng);
}

// One body, one lens and one sparse handwritten text. The last leaves out version, units, diameter
// and l1, so mutations also start from a text that relies on the reader's defaults.
std::vector<std::string> ProceduralSeeds() {
    ProceduralPreset body;
    body.name = "Seed body";
    ProceduralPreset lens;
    lens.kind = 1;
    // In member order: type 1 (bent90), diameter 0.09, l1 0.06, l2 0.2, l3 0.1, rotation 90
    // degrees.
    lens.lens = {1, 0.09, 0.06, 0.2, 0.1, 90};
    return {WriteProceduralPreset(body), WriteProceduralPreset(lens),
            R"({"format":"halyx.procedural3d","kind":"lens","lens":{"type":"bent180","l2":0.3,"l3":0.1}})"};
}

// The last seed pairs a matrix width of 1 with a height of 1000000, an extreme aspect ratio for
// the steps that run after a read, and has a frame without members.
std::vector<std::string> CustomSeeds() {
    CustomProjectorPreset full;
    full.frameEnabled = true;
    full.lens.type = 1;
    return {WriteCustomProjectorPreset(full), WriteCustomProjectorPreset(CustomProjectorPreset{}),
            R"({"format":"halyx.customprojector","matrix":{"width":1,"height":1000000},"frame":{}})"};
}

// Messages are kept as a set, so a refusal that recurs with the same words counts once.
struct Tally {
    int accepted = 0;
    std::set<std::string> messages;
};

// Each round mutates an untouched seed, so changes do not pile up from round to round. The seeds
// take turns: with three seeds and 6000 rounds each is used 2000 times. The fixed generator seed
// makes a failing run repeatable.
template <typename Check>
Tally RunMutations(const std::vector<std::string>& seeds, Check check, unsigned seed, int rounds) {
    std::mt19937 rng(seed);
    Tally tally;
    for (int round = 0; round < rounds; ++round) {
        const std::string text = Mutate(seeds[round % seeds.size()], rng);
        std::string message;
        const std::string fault = check(text, &message);
        EXPECT_EQ(fault, "") << "input: " << text;
        // A fault leaves the message empty, so going on would count this round as accepted.
        if (!fault.empty()) break;
        if (message.empty()) {
            ++tally.accepted;
        } else {
            tally.messages.insert(message);
        }
    }
    return tally;
}

TEST(PresetRandomInput, MutatedProceduralPresets) {
    const Tally tally = RunMutations(ProceduralSeeds(), [](auto text, auto* m) { return ProceduralPresetFault(text, m); },
                                     20240611u, 6000);
    // The mutations reach both outcomes and many of the reader's messages.
    EXPECT_GT(tally.accepted, 100);
    // Counts distinct texts, not distinct rules: the message for a newer version contains the
    // number, so two refused versions add two entries.
    EXPECT_GE(tally.messages.size(), 8u);
}

TEST(PresetRandomInput, MutatedCustomProjectorPresets) {
    const Tally tally = RunMutations(
        CustomSeeds(), [](auto text, auto* m) { return CustomProjectorPresetFault(text, m); }, 20240612u, 6000);
    EXPECT_GT(tally.accepted, 100);
    EXPECT_GE(tally.messages.size(), 10u);
}

// Lengths run from 0 to 64, so the empty text can occur. Zero bytes can occur too, and they reach
// the readers because the string carries its own length. A refusal is a good outcome here, as long
// as it comes with a message and leaves the record alone.
TEST(PresetRandomInput, RandomBytes) {
    std::mt19937 rng(7u);
    for (int round = 0; round < 2000; ++round) {
        std::string text(std::uniform_int_distribution<std::size_t>(0, 64)(rng), '\0');
        for (char& c : text) c = static_cast<char>(rng());
        EXPECT_EQ(ProceduralPresetFault(text), "");
        EXPECT_EQ(CustomProjectorPresetFault(text), "");
    }
}

// A reader that used a stack frame for each bracket could exhaust the stack at these depths. The
// first text never closes its brackets and the second closes all of them, so both the broken and
// the complete form are covered.
TEST(PresetRandomInput, DeepNestingAndLargeTexts) {
    const std::string deep(200000, '[');
    EXPECT_EQ(ProceduralPresetFault(deep), "");
    EXPECT_EQ(CustomProjectorPresetFault(deep + std::string(200000, ']')), "");
    // A valid preset carrying a deeply nested member it ignores.
    const std::string nested = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(ProceduralPresetFault(R"({"format":"halyx.procedural3d","kind":"lens","lens":{},"x":)" + nested + "}"),
              "");
    EXPECT_EQ(CustomProjectorPresetFault(R"({"format":"halyx.customprojector","x":)" + nested + "}"), "");
    // A name of a megabyte is taken as it is.
    const std::string name(1 << 20, 'n');
    // The raw string ends with the opening quote of the name, and the last piece closes the name
    // and the object. The name is 1 << 20 = 1048576 bytes long.
    CustomProjectorPreset preset;
    ASSERT_TRUE(ParseCustomProjectorPreset(R"({"format":"halyx.customprojector","name":")" + name + "\"}", preset));
    EXPECT_EQ(preset.name.size(), name.size());
}

}  // namespace
}  // namespace common_ketra
