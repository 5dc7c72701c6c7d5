// The cases file's folder, from which the runner takes the relative paths that cases name.
#include "function_catalogue/parity_cases_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "function_catalogue/calc_parity.h"
#include "scratch_folder.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Answers where a case's "path" leads while the runner replays it.
json WhereLot(const std::string&, const json& input) {
    // at() throws when a case has no "path", and get throws when it isn't a string, so each case
    // below carries a string, even if empty.
    return {{"path", ParityCasePath(input.at("path").get<std::string>())},
            {"folder", ParityCasesFolder().string()}};
}

constexpr ParityLot kWhereLots[] = {{"where", WhereLot}};

TEST(ParityCasesFolder, TheRunnerSetsItForTheRunOnly) {
    common_ketra::testing::ScratchFolder scratch;
    const fs::path folder = scratch.path() / "cases";
    fs::create_directories(folder);
    // The stream is a temporary that closes at the end of this statement, so the cases are on disk
    // before the run reads them. None of them has an "expected", which is why they count as
    // recorded further down.
    std::ofstream(folder / "cases.json") << R"({"cases": [
        {"function": "f", "input": {"path": "../scenes/venue.json"}},
        {"function": "f", "input": {"path": "/elsewhere/venue.json"}},
        {"function": "f", "input": {"path": ""}}]})";
    const std::string report = (scratch.path() / "report.json").string();
    const ParityRunResult run =
        RunParityRequest({"where", (folder / "cases.json").string(), report}, kWhereLots);
    // Stops here if no report was put in place, since the parse below would have nothing to read.
    ASSERT_TRUE(run.placed) << run.summary;
    std::ifstream in(report);
    const json written = json::parse(in);
    // Also guards the indexing below: operator[] on a const json does not check that an index
    // exists.
    ASSERT_EQ(written["recorded"], 3) << written.dump(2);
    // The ".." stays in the joined path; it is not normalised away.
    EXPECT_EQ(written["cases"][0]["output"]["path"], (folder / "../scenes/venue.json").string());
    EXPECT_EQ(written["cases"][0]["output"]["folder"], folder.string());
    EXPECT_EQ(written["cases"][1]["output"]["path"], "/elsewhere/venue.json");
    // An empty path stays empty instead of becoming the folder itself.
    EXPECT_EQ(written["cases"][2]["output"]["path"], "");
    // After the run the folder is empty again, and a relative path then comes back unchanged.
    EXPECT_TRUE(ParityCasesFolder().empty());
    EXPECT_EQ(ParityCasePath("venue.json"), "venue.json");
}

TEST(ParityCasesFolder, ARelativeCasesPathIsTakenFromTheWorkingDirectoryAndScopesNest) {
    const fs::path here = fs::current_path();
    {
        const ScopedParityCasesFolder outer("cases/L4.json");
        EXPECT_EQ(ParityCasesFolder(), (here / "cases").lexically_normal());
        {
            // A bare file name has no folder part, so it leads to the working directory and not to
            // the outer scope's "cases".
            const ScopedParityCasesFolder inner("L4.json");
            EXPECT_EQ(ParityCasesFolder(), here);
            EXPECT_EQ(ParityCasePath("a.json"), (here / "a.json").string());
        }
        // The end of the inner scope brings back the outer folder, not an empty one.
        EXPECT_EQ(ParityCasesFolder(), (here / "cases").lexically_normal());
        EXPECT_EQ(ParityCasePath("../a.json"), (here / "cases" / "../a.json").string());
    }
    EXPECT_TRUE(ParityCasesFolder().empty());
}

}  // namespace
}  // namespace cinema
