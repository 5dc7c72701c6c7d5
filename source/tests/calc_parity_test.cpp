/*
 * Runs the parity runner on small cases files and compares its report file, its summary line and
 * the program's exit code with exact expectations. Most tests go through Run, which writes the
 * cases into the test's own folder and calls RunParityRequest with the small lot table below. The
 * tests of the command line use ParseParityCommandLine and RunParity instead, which share a
 * pending request and work on the program's own lots, hence the "adapter" cases there. That
 * pending request, the exit code and the captured output outlive a single run, so they are reset
 * before each test and between runs that need a fresh start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "function_catalogue/calc_parity.h"
#include "halyx_build_paths.h"
#include "host/module.h"
#include "host/output.h"
#include "scoped_environment.h"

namespace cinema {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;
namespace kt = common_ketra::testing;

// A lot for the runner's own tests: "echo" answers its input, "fail" raises, "odd" raises something that is
// no std::exception, "nan" answers NaN, "bad_text" answers a string that is not valid UTF-8; "lumens",
// "flag" and "points" read their input as a lot does (a number, a boolean, a list of numbers), "inner" reads
// a value of its own.
json TestLot(const std::string& function, const json& input) {
    if (function == "echo") return input;
    if (function == "lumens") return input.at("lumens").get<double>();
    if (function == "flag") return input.value("on", false);
    if (function == "points") {
        // An element that is no number throws out of get, which gives the runner an error whose
        // place lies inside a list.
        double sum = 0;
        for (const json& p : input.at("points")) sum += p.get<double>();
        return sum;
    }
    // Throws on every call, because the value is a string. The offending value is not in the
    // input, so the runner can name no more than the case.
    if (function == "inner") return json("5000").get<double>();
    if (function == "fail") throw std::runtime_error("lot refused: " + input.value("why", std::string()));
    // An int is not caught by a handler for std::exception, so the runner needs a second way to
    // stop it.
    if (function == "odd") throw 42;
    if (function == "nan") return json{{"v", std::numeric_limits<double>::quiet_NaN()}};
    // The byte C3 opens a two-byte UTF-8 sequence that the end of the string cuts off.
    if (function == "bad_text") return json{{"s", std::string("caf\xC3")}};
    throw std::runtime_error("unknown function: " + function);
}

// Passed explicitly to RunParityRequest. RunParity does not see this table, so the lot "test" is
// unknown there.
constexpr ParityLot kTestLots[] = {{"test", TestLot}};

// Gives each test a folder of its own, named after suite and test, so reports and leftovers of one
// test cannot show up in another.
class ParityRunnerTest : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(HALYX_TEST_OUTPUT_DIR) / "parity" / info->test_suite_name() / info->name();
        // Emptied before the test and not after it: a report from an earlier run cannot pass for a
        // new one, and the files of a failed test stay for inspection.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The runner's pending request, the exit code and the captured lines belong to the whole
        // process; without the reset a test would see those of the test before it.
        ResetParityRunner();
        SetProgramExitCode(0);
        maxon::ClearCapturedOutput();
    }
    void TearDown() override {
        ResetParityRunner();
        SetProgramExitCode(0);
    }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    std::string WriteFile(const std::string& name, const std::string& text) const {
        // Binary mode keeps the line feeds as given, which the line numbers and byte comparisons
        // need. The temporary stream closes at the end of this statement, so the file is complete
        // before its path is handed out.
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return PathOf(name);
    }

    // Returns the raw bytes, so line ends and invalid UTF-8 can be compared exactly. A file that
    // cannot be opened reads as an empty string.
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    ParityRunResult Run(const std::string& cases_text, const std::string& lot = "test") {
        // Both file names stay the same from call to call, so a second Run in one test replaces
        // the cases and the report of the first.
        const ParityRequest request{lot, WriteFile("cases.json", cases_text), PathOf("report.json")};
        return RunParityRequest(request, kTestLots);
    }

    // The report file as written; the case results are only there.
    json Written() const { return json::parse(ReadFile(PathOf("report.json"))); }
    // The names in the folder that look like a temporary file of a report.
    std::vector<std::string> TemporaryFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            // Matches ".part" anywhere in the name, so a temporary name with something more behind
            // it is found too.
            if (name.find(".part") != std::string::npos) names.push_back(name);
        }
        return names;
    }

    fs::path dir_;
};

// --- the run, its report and its summary line ---

TEST_F(ParityRunnerTest, ReportFileHasSortedKeysTwoSpaceIndentAndOneLineFeed) {
    const ParityRunResult run = Run(R"({"cases": [{"name": "n", "function": "echo", "input": {"x": 1},
                                        "expected": {"x": 2}}]})");
    ASSERT_TRUE(run.placed) << run.write_error;
    const std::string expected_text =
        "{\n"
        "  \"cases\": [\n"
        "    {\n"
        "      \"diffs\": [\n"
        "        \"x: 1 instead of 2\"\n"
        "      ],\n"
        "      \"expected\": {\n"
        "        \"x\": 2\n"
        "      },\n"
        "      \"function\": \"echo\",\n"
        "      \"max_error\": 1.0,\n"
        "      \"name\": \"n\",\n"
        "      \"ok\": false,\n"
        "      \"output\": {\n"
        "        \"x\": 1\n"
        "      }\n"
        "    }\n"
        "  ],\n"
        "  \"failed\": 1,\n"
        "  \"format\": 1,\n"
        "  \"in\": \"" +
        PathOf("cases.json") +
        "\",\n"
        "  \"lot\": \"test\",\n"
        "  \"passed\": 0,\n"
        "  \"recorded\": 0\n"
        "}\n";
    // Compares the whole text byte for byte, so a change in key order, indent, number format or
    // the final line feed shows here. The max_error of 1.0 is the distance between 1 and 2.
    EXPECT_EQ(ReadFile(PathOf("report.json")), expected_text);
    EXPECT_EQ(run.summary, "qz_calc_parity test: 0 passed, 1 failed, 0 recorded -> " + PathOf("report.json"));
    // One failed case makes the whole run a failure, although the report was written.
    EXPECT_TRUE(run.Failed());
}

TEST_F(ParityRunnerTest, CountsPassedFailedAndRecordedCases) {
    // Only "same" passes. "kept" has no expected value and is recorded; the other three each fail
    // by an exception, and the cases behind them still run.
    const ParityRunResult run = Run(R"({"cases": [
        {"name": "same", "function": "echo", "input": {"a": [1, 2]}, "expected": {"a": [1, 2]}},
        {"name": "kept", "function": "echo", "input": {"a": 1}},
        {"name": "refused", "function": "fail", "input": {"why": "no"}, "expected": {}},
        {"name": "nameless"},
        {"name": "odd", "function": "odd", "expected": 1}
    ]})");
    ASSERT_TRUE(run.placed);
    const json r = Written();
    // The counts stand both in the returned report and in the file.
    EXPECT_EQ(run.report["passed"], 1);
    EXPECT_EQ(r["passed"], 1);
    EXPECT_EQ(r["failed"], 3);
    EXPECT_EQ(r["recorded"], 1);
    ASSERT_EQ(r["cases"].size(), 5u);
    EXPECT_EQ(r["cases"][0], (json{{"expected", {{"a", {1, 2}}}},
                                   {"function", "echo"},
                                   {"max_error", 0.0},
                                   {"name", "same"},
                                   {"ok", true},
                                   {"output", {{"a", {1, 2}}}}}));
    // A recorded case holds function, name and output only.
    EXPECT_EQ(r["cases"][1], (json{{"function", "echo"}, {"name", "kept"}, {"output", {{"a", 1}}}}));
    // A failed call holds the exception text and no output.
    EXPECT_EQ(r["cases"][2],
              (json{{"error", "lot refused: no"}, {"function", "fail"}, {"name", "refused"}, {"ok", false}}));
    // A case without "function" reaches the lot with an empty name.
    EXPECT_EQ(r["cases"][3]["error"], "unknown function: ");
    // Something that is no std::exception does not escape either.
    EXPECT_EQ(r["cases"][4]["error"], "unknown error");
    EXPECT_EQ(run.summary, "qz_calc_parity test: 1 passed, 3 failed, 1 recorded -> " + PathOf("report.json"));
}

TEST_F(ParityRunnerTest, CasesFileShapes) {
    struct Shape {
        const char* text;
        std::vector<std::string> names;  // names of the cases run, in order
    };
    // Cases may also be the members of an object. They run in the order of the sorted keys, so "a"
    // comes before "b" although the text has them the other way round.
    const Shape shapes[] = {
        {"{}", {}},
        {R"({"cases": null})", {}},
        {R"({"cases": []})", {}},
        {R"({"cases": {"b": {"name": "second"}, "a": {"name": "first"}}})", {"first", "second"}},
    };
    for (const Shape& s : shapes) {
        const ParityRunResult run = Run(s.text);
        const json written = Written();
        ASSERT_TRUE(written.contains("cases")) << s.text << written.dump();
        std::vector<std::string> names;
        for (const json& c : written["cases"]) names.push_back(c["name"]);
        EXPECT_EQ(names, s.names) << s.text;
        // The two named cases have no function, so both fail; the other shapes hold no case.
        // Either way nothing passes or is recorded.
        EXPECT_EQ(run.report["passed"].get<int>() + run.report["recorded"].get<int>(), 0) << s.text;
    }
}

TEST_F(ParityRunnerTest, ErrorsThatEndTheRunLeaveOnlyTheErrorInTheReport) {
    struct Ending {
        std::string text;
        std::string error;  // the runner's own text; empty where the JSON library words the error
    };
    std::string long_list = "[1";
    for (int i = 0; i < 10000; ++i) long_list += ",1";
    long_list += "]";
    // The list is 20003 characters long; its first 120 and three dots are what the error may
    // quote.
    const std::string long_list_prefix = long_list.substr(0, 120) + "...";
    const Ending endings[] = {
        // Strict parse: an empty file, trailing text, comments, a broken array.
        {"", ""},
        {"{} x", ""},
        {"{/* comment */}", ""},
        {"// comment\n{}", ""},
        {R"({"cases": [,]})", ""},
        // The top level must be an object and its tolerances numbers.
        {"[]", ""},
        {R"({"tolerance": "abc"})", ""},
        {R"({"rel_tolerance": true})", ""},
        // A case that is no object ends the run, also after cases that ran.
        {R"({"cases": [{"function": "echo"}, 5]})", ""},
        {R"({"cases": "one"})", ""},
        {R"({"cases": [{"name": 7}]})", ""},
        {R"({"cases": [{"function": ["echo"]}]})", ""},
        // A case-level tolerance is read with the number codec.
        {R"({"cases": [{"function": "echo", "expected": {}, "tolerance": "abc"}]})",
         "number expected, got \"abc\""},
        {R"({"cases": [{"function": "echo", "expected": {}, "rel_tolerance": null}]})",
         "number expected, got null"},
        // A huge value is quoted by a short prefix only.
        {R"({"cases": [{"function": "echo", "expected": {}, "tolerance": )" + long_list + "}]}",
         "number expected, got " + long_list_prefix},
        // Quoting a string that is not valid UTF-8 while comparing.
        {R"({"cases": [{"function": "bad_text", "expected": {"s": "x"}}]})", ""},
    };
    for (const Ending& e : endings) {
        const ParityRunResult run = Run(e.text);
        // An error that ends the run still yields a report, which is put in its place like any
        // other.
        ASSERT_TRUE(run.placed) << e.text;
        const json& r = run.report;
        ASSERT_TRUE(r.contains("error")) << e.text << r.dump();
        EXPECT_FALSE(r["error"].get<std::string>().empty()) << e.text;
        // An empty expectation asks only that there is some error text, so the wording of the JSON
        // library is not tied down here.
        if (!e.error.empty()) {
            EXPECT_EQ(r["error"], e.error) << e.text;
        }
        EXPECT_EQ(Written(), r) << e.text;
        // The four members are error, format, in and lot. Counts and cases are gone, also where a
        // case had run before the broken one.
        EXPECT_EQ(r.size(), 4u) << e.text << r.dump();
        EXPECT_EQ(r["format"], 1);
        EXPECT_EQ(r["lot"], "test");
        EXPECT_EQ(r["in"], PathOf("cases.json"));
        EXPECT_EQ(run.summary, "qz_calc_parity test: 0 passed, 0 failed, 0 recorded -- " +
                                   r["error"].get<std::string>() + " -> " + PathOf("report.json"))
            << e.text;
        EXPECT_TRUE(run.Failed());
    }
}

// The JSON library names the kind of value it did not expect, not where: the runner appends the place in the
// cases file, the value of that kind in the case's input (or the few it may be, or the case).
TEST_F(ParityRunnerTest, ALotsTypeErrorNamesItsPlaceInTheCases) {
    const std::string must_be_number = "[json.exception.type_error.302] type must be number, but is ";
    const std::string must_be_boolean = "[json.exception.type_error.302] type must be boolean, but is number";
    struct Row {
        std::string c;
        std::string error;
    };
    // All rows go into one cases file, so a row's position is the index in its expected text; a
    // row put in between shifts the indices behind it. In the row with five numbers the keys are
    // sorted, so b, c and d are named, and e and on are the "2 more".
    const Row rows[] = {
        {R"({"function": "lumens", "input": {"lumens": "5000", "w": 2}})",
         must_be_number + "string at cases[0].input.lumens"},
        {R"({"function": "lumens", "input": {"lumens": null}})",
         must_be_number + "null at cases[1].input.lumens"},
        {R"({"function": "points", "input": {"points": [1, "2", 3]}})",
         must_be_number + "string at cases[2].input.points[1]"},
        {R"({"function": "lumens", "input": null})",
         "[json.exception.type_error.304] cannot use at() with null at cases[3].input"},
        {R"({"function": "flag", "input": [1]})",
         "[json.exception.type_error.306] cannot use value() with array at cases[4].input"},
        // Several values of the kind: each one it may be.
        {R"({"function": "flag", "input": {"on": 1, "w": 2}})",
         must_be_boolean + " at cases[5].input.on or cases[5].input.w"},
        {R"({"function": "flag", "input": {"on": 1, "size": [2, 3]}})",
         must_be_boolean + " at cases[6].input.on, cases[6].input.size[0] or cases[6].input.size[1]"},
        {R"({"function": "flag", "input": {"on": 1, "b": 2, "c": 3, "d": 4, "e": 5}})",
         must_be_boolean +
             " at cases[7].input.b, cases[7].input.c, cases[7].input.d or one of 2 more in cases[7].input"},
        // None of that kind in the input: the case.
        {R"({"function": "inner", "input": {"w": 1}})", must_be_number + "string in cases[8]"},
        {R"({"function": "inner"})", must_be_number + "string in cases[9]"},
    };
    std::string text = R"({"cases": [)";
    // The address comparison picks out the first row, which takes no comma before it.
    for (const Row& row : rows) text += (&row == rows ? "" : ",\n") + row.c;
    Run(text + "]}");
    const json cases = Written()["cases"];
    // Stops the test on a wrong count, before the loop indexes rows by the number of reported
    // cases.
    ASSERT_EQ(cases.size(), std::size(rows));
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i]["error"], rows[i].error) << rows[i].c;

    // Cases in an object are named by their keys.
    Run(R"({"cases": {"hall": {"function": "lumens", "input": {"lumens": "5000"}}}})");
    EXPECT_EQ(Written()["cases"][0]["error"], must_be_number + "string at cases.hall.input.lumens");
}

// The type errors that end the whole run name the member of the file they are about.
TEST_F(ParityRunnerTest, ATypeErrorThatEndsTheRunNamesItsMember) {
    const std::string lib = "[json.exception.type_error.";
    const std::pair<std::string, std::string> rows[] = {
        {"[]", lib + "306] cannot use value() with array at the top level"},
        {R"({"tolerance": "abc"})", lib + "302] type must be number, but is string at tolerance"},
        {R"({"rel_tolerance": true})", lib + "302] type must be number, but is boolean at rel_tolerance"},
        {R"({"cases": [{"function": "echo"}, 5]})", lib + "306] cannot use value() with number at cases[1]"},
        {R"({"cases": "one"})", lib + "306] cannot use value() with string at cases"},
        {R"({"cases": [{"name": 7}]})", lib + "302] type must be string, but is number at cases[0].name"},
        {R"({"cases": {"k": {"function": ["echo"]}}})",
         lib + "302] type must be string, but is array at cases.k.function"},
    };
    // With the empty default a run without an error shows up as a text mismatch and not as an
    // exception in the test.
    for (const auto& [text, error] : rows) EXPECT_EQ(Run(text).report.value("error", std::string()), error) << text;
}

// A key given twice would be taken silently, the last one winning: the file is refused with the key's path
// and line. A number too large for a double gets its path and line after the library's text.
TEST_F(ParityRunnerTest, AKeyGivenTwiceOrANumberTooLargeIsNamedWithPathAndLine) {
    const std::string refused = "the cases file " + PathOf("cases.json") + " is refused: ";
    const std::pair<std::string, std::string> rows[] = {
        {"{\"cases\": [{\"function\": \"echo\",\n  \"input\": {\"lumens\": 1,\n  \"lumens\": 2}}]}",
         refused + "the key cases[0].input.lumens is given twice (line 3)"},
        {"{\"cases\": [{\"function\": \"echo\"}],\n \"cases\": []}",
         refused + "the key cases is given twice (line 2)"},
        {R"({"cases": [{}, {"name": "a", "expected": {"v": 1, "w": 2, "v": 3}}]})",
         refused + "the key cases[1].expected.v is given twice (line 1)"},
        {"{\"cases\": [{\"function\": \"echo\",\n\n \"input\": {\"lumens\": 1e400}}]}",
         "[json.exception.out_of_range.406] number overflow parsing '1e400' "
         "at cases[0].input.lumens (line 3)"},
        {R"({"cases": [{"input": [1, -1e999]}]})",
         "[json.exception.out_of_range.406] number overflow parsing '-1e999' at cases[0].input[1] (line 1)"},
        {"1e400", "[json.exception.out_of_range.406] number overflow parsing '1e400' at line 1"},
    };
    for (const auto& [text, error] : rows) {
        const ParityRunResult run = Run(text);
        EXPECT_EQ(run.report.value("error", std::string()), error) << text;
        EXPECT_FALSE(run.report.contains("cases")) << text;
    }
    // The same keys in objects side by side are no fault.
    EXPECT_EQ(Run(R"({"cases": [{"function": "echo", "input": {"a": {"v": 1}, "b": {"v": 1}}},
                                {"function": "echo", "input": {"v": 2}}]})")
                  .report["recorded"],
              2);
}

// A cases file that holds no case is a run that did nothing: its report and summary line stay as they are,
// a line says so and the program ends with exit code 1.
TEST_F(ParityRunnerTest, ACasesFileWithNoCaseEndsTheProgramWithExitCodeOne) {
    const std::string report = PathOf("report.json");
    for (const std::string text : {"{}", R"({"cases": null})", R"({"cases": []})", R"({"cases": {}})",
                                   R"({"tolerance": 0.1, "cases": []})"}) {
        // RunParity runs once until it is reset, and captured lines pile up, so each text needs
        // all three resets.
        ResetParityRunner();
        SetProgramExitCode(0);
        maxon::ClearCapturedOutput();
        const std::string cases = WriteFile("cases.json", text);
        // The switch may be the first argument; the reader does not skip a program name. The
        // strings behind these pointers have to live until the call that reads them.
        const char* argv[] = {"-qz_calc_parity", "adapter", cases.c_str(), report.c_str()};
        ParseParityCommandLine(4, argv);
        // True means that the report was put in place, not that the run was a success: the exit
        // code is 1 all the same.
        EXPECT_TRUE(RunParity()) << text;
        EXPECT_EQ(
            maxon::CapturedLines(maxon::OutputChannel::Application),
            (std::vector<std::string>{"qz_calc_parity adapter: 0 passed, 0 failed, 0 recorded -> " + report,
                                      "qz_calc_parity adapter: no case to run (" + cases + " holds none)"}))
            << text;
        EXPECT_EQ(ProgramExitCode(), 1) << text;
        EXPECT_EQ(Written()["cases"], json::array()) << text;
    }
    // One case recorded is a run that did something.
    ResetParityRunner();
    SetProgramExitCode(0);
    maxon::ClearCapturedOutput();
    const std::string cases =
        WriteFile("cases.json", R"({"cases": [{"function": "ToKetraDir", "input": {"c4d": [1, 2, 3]}}]})");
    const char* argv[] = {"-qz_calc_parity", "adapter", cases.c_str(), report.c_str()};
    ParseParityCommandLine(4, argv);
    EXPECT_TRUE(RunParity());
    // The single line is the summary; the extra line about an empty file is absent.
    EXPECT_EQ(maxon::CapturedLines(maxon::OutputChannel::Application).size(), 1u);
    EXPECT_EQ(ProgramExitCode(), 0);
}

TEST_F(ParityRunnerTest, UnknownLotsAndMissingCasesFile) {
    // Near misses of real names: wrong case, a leading zero, nothing at all and a trailing blank.
    // Each is reported exactly as it was given.
    for (const std::string lot : {"L9", "l1", "L01", "", "adapter "}) {
        const ParityRunResult run = Run("{}", lot);
        EXPECT_EQ(run.report, (json{{"error", "unknown lot: " + lot},
                                    {"format", 1},
                                    {"in", PathOf("cases.json")},
                                    {"lot", lot}}));
        EXPECT_EQ(run.summary, "qz_calc_parity " + lot + ": 0 passed, 0 failed, 0 recorded -- unknown lot: " +
                                   lot + " -> " + PathOf("report.json"));
    }
    // The lot is looked up after the cases file is read.
    const ParityRequest missing{"L9", PathOf("missing.json"), PathOf("report.json")};
    const ParityRunResult run = RunParityRequest(missing, kTestLots);
    EXPECT_EQ(run.report["error"], "cannot read " + PathOf("missing.json"));
    // A folder given as the cases file exists but cannot be read as one, and gets the same error
    // as a missing file.
    const ParityRequest folder{"test", dir_.string(), PathOf("report.json")};
    EXPECT_EQ(RunParityRequest(folder, kTestLots).report["error"], "cannot read " + dir_.string());
}

TEST_F(ParityRunnerTest, FileAndCaseTolerances) {
    // The difference of 0.05 is within the file's 0.1 but not within the case's own 0.01. The
    // relative cases set the absolute tolerance to 0, so the relative one decides: 0.5 is within
    // 0.01 * 100 = 1 but not within 0.001 * 100 = 0.1.
    const ParityRunResult run = Run(R"({"tolerance": 0.1, "rel_tolerance": 0, "cases": [
        {"name": "file tolerance", "function": "echo", "input": {"v": 1.05}, "expected": {"v": 1}},
        {"name": "case tolerance", "function": "echo", "input": {"v": 1.05}, "expected": {"v": 1}, "tolerance": 0.01},
        {"name": "relative", "function": "echo", "input": {"v": 100.5}, "expected": {"v": 100}, "tolerance": 0,
         "rel_tolerance": 0.01},
        {"name": "relative too small", "function": "echo", "input": {"v": 100.5}, "expected": {"v": 100},
         "tolerance": 0, "rel_tolerance": 0.001}
    ]})");
    const json cases = Written()["cases"];
    EXPECT_EQ(cases[0]["ok"], true);
    EXPECT_NEAR(cases[0]["max_error"].get<double>(), 0.05, 1e-12);
    EXPECT_EQ(cases[1]["ok"], false);
    EXPECT_EQ(cases[1]["diffs"], json::array({"v: 1.05 instead of 1"}));
    EXPECT_EQ(cases[2]["ok"], true);
    EXPECT_EQ(cases[3]["diffs"], json::array({"v: 100.5 instead of 100"}));
    EXPECT_EQ(run.report["passed"], 2);
    EXPECT_EQ(run.report["failed"], 2);
}

TEST_F(ParityRunnerTest, DefaultToleranceIsOneMillionth) {
    // The differences are 0.0000005 and 0.000002, one on each side of the bound.
    const ParityRunResult run = Run(R"({"cases": [
        {"function": "echo", "input": {"v": 1.0000005}, "expected": {"v": 1}},
        {"function": "echo", "input": {"v": 1.000002}, "expected": {"v": 1}}
    ]})");
    EXPECT_EQ(Written()["cases"][0]["ok"], true);
    EXPECT_EQ(Written()["cases"][1]["ok"], false);
}

TEST_F(ParityRunnerTest, NanDifferenceIsWrittenAsNullMaxError) {
    const ParityRunResult run = Run(R"({"cases": [{"function": "nan", "expected": {"v": 0}}]})");
    ASSERT_TRUE(run.placed);
    const json written = json::parse(ReadFile(PathOf("report.json")));
    // JSON has no NaN, so both the error and the value appear as null; the file stays valid JSON
    // and can be parsed.
    EXPECT_TRUE(written["cases"][0]["max_error"].is_null());
    EXPECT_EQ(written["cases"][0]["diffs"], json::array({"v: null instead of 0"}));
}

TEST_F(ParityRunnerTest, InvalidUtf8IsWrittenAsReplacementCharacter) {
    // FF occurs nowhere in valid UTF-8. It arrives in the lot name, which the report holds twice:
    // in its own member and inside the error text.
    const ParityRunResult unknown = Run("{}", "L\xFF");
    ASSERT_TRUE(unknown.placed);
    // Looks at the raw bytes, where EF BF BD is the UTF-8 form of the replacement character.
    const std::string text = ReadFile(PathOf("report.json"));
    EXPECT_NE(text.find("\"error\": \"unknown lot: L\xEF\xBF\xBD\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"lot\": \"L\xEF\xBF\xBD\""), std::string::npos) << text;

    // Without an expected value nothing is compared or quoted, so the same string that ends a
    // comparing run is recorded here.
    const ParityRunResult recorded = Run(R"({"cases": [{"function": "bad_text"}]})");
    ASSERT_TRUE(recorded.placed);
    EXPECT_NE(ReadFile(PathOf("report.json")).find("\"s\": \"caf\xEF\xBF\xBD\""), std::string::npos);
}

// --- putting the report in place ---

TEST_F(ParityRunnerTest, ReportIsWrittenBesideThenMovedOverTheOldOne) {
    WriteFile("report.json", "old report");
    // A file under an older temporary name is no file of this run's: it stays as it is.
    WriteFile("report.json.part", "stale part file that is longer than nothing");
    const ParityRunResult run = Run("{}");
    EXPECT_TRUE(run.placed);
    // A run without cases is no failure at this level; the exit code of 1 for it comes from
    // RunParity.
    EXPECT_FALSE(run.Failed());
    EXPECT_EQ(ReadFile(PathOf("report.json.part")), "stale part file that is longer than nothing");
    // The one name left is the file put there above, so the run has cleared away its own temporary
    // file.
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{"report.json.part"});
    json fields = Written();
    EXPECT_EQ(fields["cases"], json::array());
    fields.erase("cases");
    // Once the cases are taken out, the file and the returned report have to be equal member for
    // member.
    EXPECT_EQ(fields, run.report);
    EXPECT_EQ(run.report, (json{{"failed", 0},
                                {"format", 1},
                                {"in", PathOf("cases.json")},
                                {"lot", "test"},
                                {"passed", 0},
                                {"recorded", 0}}));
}

TEST_F(ParityRunnerTest, AReportPathThatIsAFolderIsNoSuccess) {
    // The report path is a folder holding an older result: it is refused and stays as it was.
    fs::create_directories(dir_ / "report.json");
    WriteFile("report.json/keep.txt", "older");
    // The case itself passes and is counted in the summary; only putting the report in place
    // fails, and that alone makes the run a failure.
    const ParityRunResult run = Run(R"({"cases": [{"function": "echo", "expected": {}}]})");
    EXPECT_FALSE(run.placed);
    EXPECT_TRUE(run.Failed());
    EXPECT_EQ(ReadFile(PathOf("report.json/keep.txt")), "older");
    // A refused target must not leave a half-finished report lying beside it.
    EXPECT_TRUE(TemporaryFiles().empty());
    EXPECT_EQ(run.summary, "qz_calc_parity test: 1 passed, 0 failed, 0 recorded -> " + PathOf("report.json") +
                               " (not written: \"" + PathOf("report.json") +
                               "\" is a folder, not a file to write)");
}

TEST_F(ParityRunnerTest, ReportInMissingFolderLeavesNoFile) {
    const ParityRequest request{"test", WriteFile("cases.json", "{}"), PathOf("no/such/folder/report.json")};
    const ParityRunResult run = RunParityRequest(request, kTestLots);
    EXPECT_FALSE(run.placed);
    // The runner does not create missing folders, not even the first one of the path.
    EXPECT_FALSE(fs::exists(dir_ / "no"));
    EXPECT_EQ(run.summary, "qz_calc_parity test: 0 passed, 0 failed, 0 recorded -> " +
                               PathOf("no/such/folder/report.json") +
                               " (not written: cannot create a file beside \"" +
                               PathOf("no/such/folder/report.json") + "\": No such file or directory)");
}

TEST_F(ParityRunnerTest, ReportPathThatIsTheCasesFileIsRefusedBeforeAnythingIsWritten) {
    const std::string cases_text = R"({"cases": [{"function": "echo", "input": {"x": 1}}]})";
    const std::string cases = WriteFile("c.json", cases_text);
    // Both links lead to the same file under another name, so comparing path texts would not find
    // them out, and writing the report there could destroy the cases.
    fs::create_hard_link(cases, dir_ / "hard.json");
    fs::create_symlink(cases, dir_ / "soft.json");
    struct Refused {
        std::string cases;
        std::string report;
    };
    // The folder "sub" does not exist, so that path has to be recognised without the file system
    // resolving it. One row turns the link round: there the cases path is the link and the report
    // path the real file.
    const Refused refused[] = {
        {cases, cases},
        {cases, (dir_ / "." / "c.json").string()},
        {cases, (dir_ / "sub" / ".." / "c.json").string()},
        {cases, PathOf("hard.json")},
        {cases, PathOf("soft.json")},
        {PathOf("soft.json"), cases},
        {cases, ""},
    };
    for (const Refused& r : refused) {
        SetProgramExitCode(0);
        ResetParityRunner();
        const char* argv[] = {"-qz_calc_parity", "test", r.cases.c_str(), r.report.c_str()};
        ParseParityCommandLine(4, argv);
        // Runs the pending request directly first and leaves it pending, so that RunParity further
        // down still finds it.
        const ParityRunResult run = RunParityRequest(PendingParityRequest(), kTestLots);
        EXPECT_FALSE(run.placed) << r.report;
        EXPECT_TRUE(run.Failed()) << r.report;
        ASSERT_TRUE(run.report.contains("error")) << r.report;
        EXPECT_EQ(run.summary, "qz_calc_parity test: 0 passed, 0 failed, 0 recorded -- " +
                                   run.report["error"].get<std::string>() + " -> " + r.report +
                                   " (not written)");
        // The cases file is what these rows could lose, so its content is compared after both ways
        // of running.
        EXPECT_EQ(ReadFile(cases), cases_text) << r.report;
        EXPECT_TRUE(TemporaryFiles().empty()) << r.report;
        // Through the program start: exit code 1.
        EXPECT_FALSE(RunParity()) << r.report;
        EXPECT_EQ(ProgramExitCode(), 1) << r.report;
        EXPECT_EQ(ReadFile(cases), cases_text) << r.report;
    }
    EXPECT_EQ(RunParityRequest({"test", cases, ""}, kTestLots).report["error"], "no report path is given");
    EXPECT_EQ(RunParityRequest({"test", cases, cases}, kTestLots).report["error"],
              "the report " + cases + " would replace the cases file " + cases);
    // Another file beside it is a report path like any other.
    EXPECT_TRUE(RunParityRequest({"test", cases, PathOf("c.json.report")}, kTestLots).placed);
}

TEST_F(ParityRunnerTest, DeeplyNestedCasesEndTheRunWithTheDepthInTheError) {
    // Builds that many empty lists inside one another: a depth of 3 gives "[[[]]]".
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // The outer object, the list of cases, the case and its input or expected object add four
    // levels to the 250, which makes 254 against the bound of 256.
    const std::string at_limit = nested(250);
    // The depth is placed in turn in the cases, in an input, in an expected value, in a member of
    // an input and at the top level; the bound holds for the whole file, not for one member.
    const std::string deep_texts[] = {
        R"({"cases": )" + nested(5000) + "}",
        R"({"cases": [{"function": "echo", "input": )" + nested(5000) + "}]}",
        R"({"cases": [{"function": "echo", "expected": )" + nested(5000) + "}]}",
        R"({"cases": [{"function": "echo", "input": {"v": )" + nested(100000) + "}}]}",
        nested(100000),
    };
    for (const std::string& text : deep_texts) {
        const ParityRunResult run = Run(text);
        ASSERT_TRUE(run.placed);
        EXPECT_EQ(run.report["error"], "the cases file " + PathOf("cases.json") +
                                           " is refused: JSON nested deeper than 256 levels");
        EXPECT_EQ(Written(), run.report);
    }
    // 250 levels inside two of the file's own stay below the bound and compare as usual.
    const ParityRunResult run = Run(R"({"cases": [{"function": "echo", "input": {"v": )" + at_limit +
                                    R"(}, "expected": {"v": )" + at_limit + "}}]}");
    EXPECT_EQ(run.report["passed"], 1) << run.report.dump();
}

TEST_F(ParityRunnerTest, CasesFileAboveTheSizeLimitIsRefusedUnread) {
    const char* variable = "HALYX_PARITY_MAX_CASES_MB";
    // About 1.43 MiB, so it lies above a limit of 1 and below a limit of 2.
    const std::string big =
        R"({"cases": [{"function": "echo", "input": {"s": ")" + std::string(1500000, 'x') + R"("}}]})";
    {
        // The setting lasts for this block only and is put back before the loop sets its own.
        kt::ScopedEnvironment limit(variable, "1");
        const ParityRunResult run = Run(big);
        EXPECT_EQ(run.report["error"], "the cases file " + PathOf("cases.json") +
                                           " is larger than 1 MiB (HALYX_PARITY_MAX_CASES_MB)");
        EXPECT_TRUE(run.placed);
    }
    // Only "2" is a valid limit. The others are zero, no number, negative, one above the maximum
    // and a terminal control sequence, which the warning has to show in printable form.
    for (const char* setting : {"2", "0", "x", "-1", "1048577", "\x1b[2J"}) {
        kt::ScopedEnvironment limit(variable, setting);
        maxon::ClearCapturedOutput();
        EXPECT_EQ(Run(big).report["recorded"], 1) << setting;
        // A value that is no limit is named in a warning, and the default applies.
        const std::vector<std::string> lines = maxon::CapturedLines(maxon::OutputChannel::Application);
        // Made a std::string because comparing the bare pointers would compare addresses.
        const bool refused = std::string(setting) != "2";
        EXPECT_EQ(lines.size(), refused ? 1u : 0u) << setting;
        if (refused && !lines.empty()) {
            EXPECT_EQ(lines[0], "qz_calc_parity: HALYX_PARITY_MAX_CASES_MB=\"" +
                                    maxon::PrintableText(setting) +
                                    "\" is not a whole number of MiB from 1 to 1048576; the default of 128 "
                                    "MiB applies");
        }
    }
    kt::ScopedEnvironment none(variable, std::nullopt);
    EXPECT_EQ(Run(big).report["recorded"], 1);
}

// --- the command line and the program start ---

TEST_F(ParityRunnerTest, CommandLineReader) {
    struct Line {
        std::vector<const char*> argv;
        bool pending;
        ParityRequest request;
    };
    // In the row with the null pointer the first switch has only "A" before it and counts as
    // incomplete, so the second one is taken. With an empty lot name the paths are still stored,
    // but the result is false.
    const Line lines[] = {
        {{"host", "-qz_calc_parity", "adapter", "c.json", "r.json"}, true, {"adapter", "c.json", "r.json"}},
        // Fewer than three arguments behind the switch: passed over.
        {{"host", "x", "-qz_calc_parity", "adapter", "c.json"}, false, {}},
        {{"host", "-qz_calc_parity"}, false, {}},
        // The first complete switch wins; an incomplete one before it is passed over.
        {{"-qz_calc_parity", "A", "c1", "r1", "-qz_calc_parity", "B", "c2", "r2"}, true, {"A", "c1", "r1"}},
        {{"-qz_calc_parity", "A", nullptr, "r1", "-qz_calc_parity", "B", "c2", "r2"},
         true,
         {"B", "c2", "r2"}},
        {{nullptr, "-qz_calc_parity", "L1", "c", "r"}, true, {"L1", "c", "r"}},
        // Only the exact switch counts.
        {{"-qz_calc_parity=adapter", "c.json", "r.json", "x"}, false, {}},
        {{"-QZ_CALC_PARITY", "adapter", "c.json", "r.json"}, false, {}},
        {{"-qz_calc_parity ", "adapter", "c.json", "r.json"}, false, {}},
        // An empty lot name means that nothing is pending.
        {{"-qz_calc_parity", "", "c.json", "r.json"}, false, {"", "c.json", "r.json"}},
    };
    for (const Line& line : lines) {
        ResetParityRunner();
        // The text added for a failure guards against a null argument, because one of the rows has
        // one and streaming a null char pointer is undefined.
        EXPECT_EQ(ParseParityCommandLine(static_cast<int>(line.argv.size()), line.argv.data()), line.pending)
            << (line.argv.size() > 1 && line.argv[1] ? line.argv[1] : "");
        const ParityRequest& got = PendingParityRequest();
        EXPECT_EQ(got.lot, line.request.lot);
        EXPECT_EQ(got.cases_path, line.request.cases_path);
        EXPECT_EQ(got.report_path, line.request.report_path);
    }
    // With a count of zero the null array must not be touched.
    EXPECT_FALSE(ParseParityCommandLine(0, nullptr));
    // The lines above pass over incomplete switches silently, and reading alone runs nothing.
    EXPECT_TRUE(maxon::CapturedLines(maxon::OutputChannel::Application).empty());
}

TEST_F(ParityRunnerTest, RunsAtWhicheverMessageComesLastAndOnlyOnce) {
    // The expected direction has the second and third components exchanged, so the case passes
    // only if the built-in lot really ran.
    const std::string cases = WriteFile("cases.json", R"({"cases": [{"function": "ToKetraDir",
        "input": {"c4d": [1, 2, 3]}, "expected": {"ketra": [1, 3, 2]}}]})");
    const std::string report = PathOf("report.json");
    const char* argv[] = {"host", "-qz_calc_parity", "adapter", cases.c_str(), report.c_str()};
    const std::string summary = "qz_calc_parity adapter: 1 passed, 0 failed, 0 recorded -> " + report;
    const auto lines = [] { return maxon::CapturedLines(maxon::OutputChannel::Application); };

    // Command line first: recorded only, run at the program start.
    EXPECT_TRUE(ParseParityCommandLine(5, argv));
    // No report yet: the program start has not come, so the command line may only store the
    // request.
    EXPECT_FALSE(fs::exists(report));
    EXPECT_TRUE(RunParity());
    EXPECT_EQ(lines(), std::vector<std::string>{summary});
    // The request is used up, so a second start finds nothing to do and prints nothing more.
    EXPECT_FALSE(RunParity());
    EXPECT_EQ(lines().size(), 1u);
    EXPECT_EQ(ProgramExitCode(), 0);

    // Program start first: the command line runs it at once.
    ResetParityRunner();
    fs::remove(report);
    maxon::ClearCapturedOutput();
    // Returns false because nothing is pending, but the runner remembers that the start has
    // passed; that is why the command line below runs at once.
    EXPECT_FALSE(RunParity());
    EXPECT_TRUE(lines().empty());
    EXPECT_TRUE(ParseParityCommandLine(5, argv));
    EXPECT_TRUE(fs::exists(report));
    EXPECT_EQ(lines(), std::vector<std::string>{summary});
    EXPECT_TRUE(PendingParityRequest().lot.empty());
    EXPECT_FALSE(RunParity());
    EXPECT_EQ(lines().size(), 1u);
}

TEST_F(ParityRunnerTest, FailedRunSetsTheProgramExitCode) {
    const std::string cases =
        WriteFile("cases.json", R"({"cases": [{"function": "ToKetraDir", "input": {"c4d": [1, 2, 3]}}]})");
    const std::string report = PathOf("report.json");
    struct Outcome {
        const char* lot;
        std::string report;
        bool placed;
        int exit_code;
    };
    // Return value and exit code are separate answers: an unknown lot gets its report written and
    // returns true with exit code 1, while a report that cannot be placed gives false and 1.
    const Outcome outcomes[] = {
        {"adapter", report, true, 0},
        {"L9", report, true, 1},
        {"adapter", PathOf("missing/report.json"), false, 1},
    };
    for (const Outcome& o : outcomes) {
        SetProgramExitCode(0);
        ResetParityRunner();
        // Points into the strings of the outcome and of the test, which outlive both calls.
        const char* argv[] = {"-qz_calc_parity", o.lot, cases.c_str(), o.report.c_str()};
        ParseParityCommandLine(4, argv);
        EXPECT_EQ(RunParity(), o.placed) << o.lot << " " << o.report;
        EXPECT_EQ(ProgramExitCode(), o.exit_code) << o.lot << " " << o.report;
    }
}

TEST(ParityLotTable, LotsStandInTheFixedOrder) {
    const std::vector<std::string> order = {"adapter", "L1",  "L2",  "L3",  "L4",  "L5",  "L6",  "L7", "L8",
                                            "L11",     "L12", "L13", "L14", "L15", "L16", "L17", "L18"};
    std::size_t next = 0;
    for (const ParityLot& lot : ParityLots()) {
        // Searches only behind the last match, so a lot that is repeated or stands too early is
        // not found and ends the test.
        const auto at = std::find(order.begin() + static_cast<std::ptrdiff_t>(next), order.end(), lot.name);
        ASSERT_NE(at, order.end()) << lot.name << " is out of order or no lot";
        // One past the match: L8 is at index 8, so the next search starts at 9, where L11 stands.
        next = static_cast<std::size_t>(at - order.begin()) + 1;
    }
    // The loop above accepts a table with gaps; this one asks for every name, so together they
    // settle the table completely.
    for (const char* lot : {"adapter", "L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L11", "L12", "L13",
                            "L14", "L15", "L16", "L17", "L18"})
        EXPECT_NE(FindParityLot(ParityLots(), lot), nullptr) << lot;
}

TEST(ParityLotTable, FindsLotsByExactName) {
    EXPECT_NE(FindParityLot(ParityLots(), "adapter"), nullptr);
    EXPECT_EQ(FindParityLot(ParityLots(), "Adapter"), nullptr);
    // A mere beginning of a name is no match, and neither is the empty name below.
    EXPECT_EQ(FindParityLot(ParityLots(), "adapte"), nullptr);
    EXPECT_EQ(FindParityLot(ParityLots(), ""), nullptr);
}

}  // namespace
}  // namespace cinema
