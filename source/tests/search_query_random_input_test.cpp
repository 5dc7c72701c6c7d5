// Seeded random and mutated search lines over the search tests' catalogue: every property of
// search_query_checks.h must hold. The libFuzzer target under fuzz/ searches the same properties without a
// bound, over the sample catalogue.
#include "search_query_checks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "search_catalogue.h"
#include "text_mutations.h"

namespace cinema {
namespace {

class SearchQueryRandomInput : public testing::SearchCatalogueTest {};

TEST_F(SearchQueryRandomInput, EveryLineReadsRunsAndRewrites) {
    const std::vector<std::string> seeds = {
        "orvel 8",
        "brand=Aldrion lumens>=8000 qpd=yes",
        "tr:1.5-2.4 f<2.8 lenstype:zoom \"long zoom\"",
        "lumens=5000-20000 res:3840x2160 width<=0,5 series:orvel",
        "brand=\"Corvessa\" -3 >= :: power<1200.5\tweight= chip:12a",
    };
    const std::vector<std::string> tokens = {
        " ",        "\t",       "\"",     "=",      ":",        ">=",
        "<=",       "<",        ">",      "-",      ",",        ".",
        "0",        "-0",       "1e308",  "1.5-",   "-2.4",     "99999999999999999999",
        "yes",      "off",      "brand",  "lumens", "tr",       "throw",
        "fvalue",   "f",        "qpd",    "lens",   "lenstype", "hpix",
        "stack",    "\xC3\xA9", "\xC3",   "ORVEL",  "Zoom",     "x",
        "=\"a b\"", "lumens=",  "throw:<"};
    std::mt19937 rng(8801);
    for (int i = 0; i < 600; ++i) {
        const std::string line = text_mutations::Mutate(seeds[i % seeds.size()], tokens, rng, 512);
        EXPECT_EQ(search_query_checks::SearchLineFault(line, catalogue_->shared(), rng(), rng()), "") << line;
    }
}

}  // namespace
}  // namespace cinema
