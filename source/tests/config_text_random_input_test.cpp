// Seeded random and mutated texts typed into the configuration panel's number fields: every property of
// config_text_checks.h must hold. The libFuzzer target under fuzz/ searches the same properties without a
// bound.
#include "config_text_checks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text_mutations.h"

namespace cinema {
namespace {

TEST(ConfigTextRandomInput, EveryTypedNumberIsRefusedWithItsFieldOrTakenWhole) {
    const std::vector<std::string> seeds = {"1920", "12,5", " -3.25 ", "1e18", "60", "3e9", "0", "-0"};
    const std::vector<std::string> tokens = {"0", "9",   "-",     "+",   ".",    ",",
                                             "e", "E",   "e-400", "e18", " ",    "\t",
                                             "x", "nan", "inf",   "0x1", "\xC3", "999999999999"};
    std::mt19937 rng(8802);
    for (int i = 0; i < 2000; ++i) {
        const std::string text = text_mutations::Mutate(seeds[i % seeds.size()], tokens, rng, 64);
        EXPECT_EQ(config_text_checks::ConfigTextFault(rng(), rng(), text), "") << text;
    }
}

}  // namespace
}  // namespace cinema
