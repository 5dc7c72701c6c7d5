// The engine function runner as a user starts it: halyx-host -qz_calc_parity LOT CASES REPORT.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "halyx_build_paths.h"
#include "host_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The folder becomes the working directory, so relative names in the arguments refer to files
// inside it.
HostRunResult RunHostIn(const fs::path& folder, const std::string& args) {
    return RunHostProgram(args, folder);
}

// Parsing throws when the file is missing or is not valid JSON, so a report that was not written
// fails the test at this point.
json ReadJson(const fs::path& path) {
    std::ifstream in(path);
    return json::parse(in);
}

// Gives each test a folder named after it, so that tests do not meet one another's reports.
class CalcParityE2E : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(HALYX_TEST_OUTPUT_DIR) / "parity-e2e" /
               testing::UnitTest::GetInstance()->current_test_info()->name();
        // Emptied before the test and not after it: a report from an earlier run cannot pass for a
        // new one, and the files of the last run stay on disk.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    fs::path dir_;
};

// Runs the same command twice, first without the report's folder and then with it, so the
// difference in outcome comes from the folder alone.
TEST_F(CalcParityE2E, ReplaysTheAdapterExampleCases) {
    const fs::path cases = fs::path(HALYX_SOURCE_DIR) / "examples/cases/adapter.json";
    const HostRunResult r =
        RunHostIn(dir_, "-qz_calc_parity adapter " + cases.string() + " out/adapter-report.json");
    // The report folder is not created by the runner.
    EXPECT_EQ(r.exit_code, 1) << r.output;
    // The message has to quote the report path as it was typed, not as an absolute path.
    EXPECT_NE(
        r.output.find("(not written: cannot create a file beside \"out/adapter-report.json\": No such file "
                      "or directory)"),
        std::string::npos)
        << r.output;

    fs::create_directories(dir_ / "out");
    const HostRunResult ok =
        RunHostIn(dir_, "-qz_calc_parity adapter " + cases.string() + " out/adapter-report.json");
    EXPECT_EQ(ok.exit_code, 0) << ok.output;
    const json report = ReadJson(dir_ / "out/adapter-report.json");
    // Counted from the cases file itself, so adding an example does not require a change here.
    const std::size_t count = ReadJson(cases)["cases"].size();
    EXPECT_EQ(report["passed"], count);
    EXPECT_EQ(report["failed"], 0);
    // A case without an expected value is counted as recorded, so zero means that every example
    // was really compared.
    EXPECT_EQ(report["recorded"], 0);
    EXPECT_EQ(report["lot"], "adapter");
    EXPECT_EQ(report["in"], cases.string());
    EXPECT_EQ(ok.output, "qz_calc_parity adapter: " + std::to_string(count) +
                             " passed, 0 failed, 0 recorded -> out/adapter-report.json\n");
    // The report is written by way of a file beside it; this loop checks that no such file is left
    // in the folder.
    for (const auto& entry : fs::directory_iterator(dir_ / "out"))
        EXPECT_EQ(entry.path().filename(), "adapter-report.json");
}

TEST_F(CalcParityE2E, EveryExampleCasesFileReplaysWithoutFailure) {
    int files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(HALYX_SOURCE_DIR) / "examples/cases")) {
        if (entry.path().extension() != ".json") continue;
        ++files;
        // The file's stem serves as the lot name, so "L11.json" is replayed as lot "L11". An
        // example file named after no known lot would fail here.
        const std::string lot = entry.path().stem().string();
        const fs::path report = dir_ / (lot + "-report.json");
        const HostRunResult r =
            RunHostIn(dir_, "-qz_calc_parity " + lot + " " + entry.path().string() + " " + report.string());
        EXPECT_EQ(r.exit_code, 0) << lot << "\n" << r.output;
        const json written = ReadJson(report);
        const std::size_t count = ReadJson(entry.path())["cases"].size();
        EXPECT_EQ(written["passed"], count) << lot << "\n" << written.dump(2);
        EXPECT_EQ(written["failed"], 0) << lot;
        EXPECT_EQ(r.output, "qz_calc_parity " + lot + ": " + std::to_string(count) +
                                " passed, 0 failed, 0 recorded -> " + report.string() + "\n");
    }
    // Without this check, a folder holding no JSON file would pass, as the loop would have tested
    // nothing.
    EXPECT_GT(files, 0);
}

// The scene cases name their files relative to the cases file: a relative cases path given from another
// working directory replays the same, and the cases of lot "L11" leave no scratch file behind.
TEST_F(CalcParityE2E, SceneAndPictureCasesReplayFromAnotherFolderAndLeaveNoFile) {
    const fs::path tmp = dir_ / "tmp";
    fs::create_directories(tmp);
    for (const char* lot : {"L4", "L18", "L11"}) {
        const fs::path cases = fs::path(HALYX_SOURCE_DIR) / "examples/cases" / (std::string(lot) + ".json");
        // Made relative to the folder the host is started in, since that is where the runner
        // resolves it.
        const fs::path relative = fs::relative(cases, dir_);
        // The TMPDIR setting directs scratch files into the test's own folder, where the final
        // check can see them. The report name is reused for each lot, so it is read before the
        // next run replaces it.
        const HostRunResult r =
            RunHostProgram("-qz_calc_parity " + std::string(lot) + " '" + relative.string() + "' report.json",
                           dir_, "TMPDIR='" + tmp.string() + "' ");
        EXPECT_EQ(r.exit_code, 0) << lot << "\n" << r.output;
        const json report = ReadJson(dir_ / "report.json");
        EXPECT_EQ(report["failed"], 0) << lot << "\n" << report.dump(2);
        EXPECT_EQ(report["passed"], ReadJson(cases)["cases"].size()) << lot;
    }
    EXPECT_TRUE(fs::is_empty(tmp));
}

// The fade cases use the active document only to prepare the ramp: a scene opened beside them changes no
// answer.
TEST_F(CalcParityE2E, FadeRowsDoNotDependOnTheOpenScene) {
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // the host reads it. The cases carry no expected values, so the runner records their outputs
    // instead of comparing them.
    std::ofstream(dir_ / "fade.json") << R"({"cases": [
        {"function": "BeamFadePrefRows", "input": {"count": 16}},
        {"function": "BeamFadeRampImage", "input": {"intensity": 0.7}},
        {"function": "BeamFadeGradient", "input": {"t": [0, 0.25, 0.5]}}]})";
    const fs::path venue = fs::path(HALYX_SOURCE_DIR) / "examples/venues/conference_hall.json";
    const HostRunResult empty = RunHostIn(dir_, "-qz_calc_parity L11 fade.json empty.json");
    EXPECT_EQ(empty.exit_code, 0) << empty.output;
    const HostRunResult scene =
        RunHostIn(dir_, "-scene '" + venue.string() + "' -qz_calc_parity L11 fade.json scene.json");
    EXPECT_EQ(scene.exit_code, 0) << scene.output;
    const json a = ReadJson(dir_ / "empty.json");
    const json b = ReadJson(dir_ / "scene.json");
    // These two checks end the test on a mismatch, because the loop below indexes three cases and
    // reading past the end of a const JSON array is undefined.
    ASSERT_EQ(a["recorded"], 3) << a.dump(2);
    ASSERT_EQ(b["recorded"], 3) << b.dump(2);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(a["cases"][i]["output"], b["cases"][i]["output"]) << i;
    // Ties the answer to the requested count of 16, so that two equally empty outputs would not
    // pass as agreement.
    EXPECT_EQ(a["cases"][0]["output"]["rows"].size(), 16u);
}

TEST_F(CalcParityE2E, FailuresEndWithANonZeroExitCode) {
    // ToKetraDir swaps the second and third components, so [1, 2, 3] becomes [1, 3, 2]. The first
    // case passes, the second expects the unswapped vector and fails, and the third fails for its
    // function name: 1 passed, 2 failed.
    std::ofstream(dir_ / "cases.json") << R"({"cases": [
        {"name": "right", "function": "ToKetraDir", "input": {"c4d": [1, 2, 3]}, "expected": {"ketra": [1, 3, 2]}},
        {"name": "wrong", "function": "ToKetraDir", "input": {"c4d": [1, 2, 3]}, "expected": {"ketra": [1, 2, 3]}},
        {"name": "unknown", "function": "NoSuchFunction"}
    ]})";
    const HostRunResult failed = RunHostIn(dir_, "-qz_calc_parity adapter cases.json report.json");
    EXPECT_EQ(failed.exit_code, 1) << failed.output;
    EXPECT_EQ(failed.output, "qz_calc_parity adapter: 1 passed, 2 failed, 0 recorded -> report.json\n");
    // In a difference the computed value stands first and the expected one second; index 0 is not
    // listed because both hold 1.
    const json report = ReadJson(dir_ / "report.json");
    EXPECT_EQ(report["cases"][1]["diffs"],
              json::array({"ketra[1]: 3.0 instead of 2", "ketra[2]: 2.0 instead of 3"}));
    EXPECT_EQ(report["cases"][2]["error"], "unknown function: NoSuchFunction");

    // The cases file is valid here, so the lot name is the only cause of the failure.
    const HostRunResult unknown = RunHostIn(dir_, "-qz_calc_parity L9 cases.json unknown.json");
    EXPECT_EQ(unknown.exit_code, 1) << unknown.output;
    EXPECT_EQ(unknown.output,
              "qz_calc_parity L9: 0 passed, 0 failed, 0 recorded -- unknown lot: L9 -> unknown.json\n");
    // The whole object is compared, so a report for an unknown lot must hold the error and no
    // counts or cases.
    EXPECT_EQ(ReadJson(dir_ / "unknown.json"),
              (json{{"error", "unknown lot: L9"}, {"format", 1}, {"in", "cases.json"}, {"lot", "L9"}}));
}

// A cases file without a case is a run that did nothing: the summary line as usual, a line that says so and
// exit code 1.
TEST_F(CalcParityE2E, ACasesFileWithoutACaseEndsWithExitCodeOne) {
    // Three ways of holding no case: the key is absent, null, or an empty array.
    for (const std::string text : {"{}", R"({"cases": null})", R"({"cases": []})"}) {
        std::ofstream(dir_ / "empty.json") << text;
        const HostRunResult r = RunHostIn(dir_, "-qz_calc_parity adapter empty.json report.json");
        EXPECT_EQ(r.exit_code, 1) << text << "\n" << r.output;
        EXPECT_EQ(r.output,
                  "qz_calc_parity adapter: 0 passed, 0 failed, 0 recorded -> report.json\n"
                  "qz_calc_parity adapter: no case to run (empty.json holds none)\n")
            << text;
        // The report carries an empty array in all three variants, even where the input had no
        // such key.
        EXPECT_EQ(ReadJson(dir_ / "report.json")["cases"], json::array()) << text;
    }
}

// A run that names the runner without what it needs would do nothing: the host program refuses it first.
TEST_F(CalcParityE2E, SwitchWithoutItsThreeArgumentsIsRefusedBeforeTheRunnerStarts) {
    // The first two rows leave out arguments from the end. The third has the right number of them,
    // but the quoted lot name reaches the host as an empty string.
    const struct {
        std::string arguments;
        std::string missing;
    } rows[] = {
        {"-qz_calc_parity adapter cases.json", "a report file is missing"},
        {"-qz_calc_parity adapter", "a cases file is missing"},
        {"-qz_calc_parity '' cases.json report.json", "a lot name is missing (it is empty)"},
    };
    for (const auto& row : rows) {
        const HostRunResult r = RunHostIn(dir_, row.arguments);
        // Exit code 2 sets a refused command line apart from the 1 that a failed replay gives.
        EXPECT_EQ(r.exit_code, 2) << row.arguments << ": " << r.output;
        EXPECT_EQ(r.output, "halyx-host: -qz_calc_parity needs a lot name, a cases file and a report file: " +
                                row.missing + "\n")
            << row.arguments;
        // The folder is still empty, so no report was written. The cases file named in the
        // arguments does not exist either, yet the refusal speaks only of the missing argument.
        EXPECT_TRUE(fs::is_empty(dir_)) << row.arguments;
    }
}

}  // namespace
