// Every lot of the runner's table through the properties of parity_cases_checks.h, from mutations of the
// first cases of its example cases file, the plugin started on its root with the sample catalogue as the
// host program has it.
// The libFuzzer target fuzz/parity_cases_fuzz.cpp searches the same properties, any lot, without a bound.
#include "parity_cases_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "halyx_build_paths.h"
#include "report_venue_fixture.h"
#include "text_mutations.h"

namespace cinema {
namespace {

// The example cases file of the lot with its first four cases only, so that a mutation stays quick.
std::string FirstCases(const std::string& lot) {
    std::ifstream in(std::filesystem::path(HALYX_SOURCE_DIR) / "examples" / "cases" / (lot + ".json"));
    nlohmann::json cases = nlohmann::json::parse(in, nullptr, false);
    if (!cases.is_object() || !cases.contains("cases")) return {};
    nlohmann::json& list = cases["cases"];
    if (list.is_array() && list.size() > 4) list.erase(list.begin() + 4, list.end());
    while (list.is_object() && list.size() > 4) list.erase(std::prev(list.end()));
    return cases.dump();
}

// The plugin registered on the test plugin root with the sample catalogue, as the host program runs a lot.
class LotCasesRandomInput : public testing::ReportVenueTest {};

TEST_F(LotCasesRandomInput, EveryLotsCasesEndInAReportOrAnError) {
    const common_ketra::testing::ScratchFolder& folder = folder_;
    const std::vector<std::string> tokens = text_mutations::JsonTokens(
        {"\"cases\"", "\"input\"", "\"expected\"", "\"function\"", "\"tolerance\"", "\"links\"", "\"items\"",
         "\"id_accessory\"", "\"depth\"", "\"name\"", "1e20", "-7", "[]", "{}"});
    std::mt19937 rng(8805);
    for (const ParityLot& lot : ParityLots()) {
        const std::string seed = FirstCases(lot.name);
        ASSERT_FALSE(seed.empty()) << lot.name;
        // The example's cases pass as they are.
        std::ofstream(folder.path() / "example.json", std::ios::binary | std::ios::trunc) << seed;
        const ParityRunResult example = RunParityRequest({lot.name, (folder.path() / "example.json").string(),
                                                          (folder.path() / "example-report.json").string()},
                                                         ParityLots());
        EXPECT_FALSE(example.Failed()) << example.summary;
        for (int i = 0; i < 12; ++i) {
            const std::string text = text_mutations::Mutate(seed, tokens, rng, 16384);
            EXPECT_EQ(parity_cases_checks::ParityRunFault(text, lot.name, ParityLots(), folder.path()), "")
                << lot.name << ": " << text;
        }
    }
}

}  // namespace
}  // namespace cinema
