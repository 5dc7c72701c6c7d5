#include "function_catalogue/calc_parity.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "function_catalogue/lot_adapter.h"
#include "function_catalogue/lot_l1.h"
#include "function_catalogue/lot_l11.h"
#include "function_catalogue/lot_l12.h"
#include "function_catalogue/lot_l13.h"
#include "function_catalogue/lot_l14.h"
#include "function_catalogue/lot_l15.h"
#include "function_catalogue/lot_l16.h"
#include "function_catalogue/lot_l17.h"
#include "function_catalogue/lot_l18.h"
#include "function_catalogue/lot_l2.h"
#include "function_catalogue/lot_l3.h"
#include "function_catalogue/lot_l4.h"
#include "function_catalogue/lot_l5.h"
#include "function_catalogue/lot_l6.h"
#include "function_catalogue/lot_l7.h"
#include "function_catalogue/lot_l8.h"
#include "function_catalogue/parity_cases_folder.h"
#include "function_catalogue/parity_compare.h"
#include "function_catalogue/parity_report.h"
#include "host/module.h"
#include "host/output.h"
#include "host/string.h"
#include "json/parity_json.h"
#include "util/bounded_file.h"
#include "util/bounded_json.h"

namespace cinema {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kParitySwitch = "-qz_calc_parity";
constexpr int kReportFormat = 1;
constexpr const char* kUnknownError = "unknown error";
constexpr const char* kMaxCasesVariable = "HALYX_PARITY_MAX_CASES_MB";
constexpr std::uint64_t kDefaultMaxCasesMiB = 128;
constexpr std::uint64_t kLargestMaxCasesMiB = 1024 * 1024;

// Process-wide runner state, used on the main thread only.
ParityRequest g_pending;
bool g_start_reached = false;

json StartReport(const ParityRequest& request) {
    return json{{"format", kReportFormat}, {"lot", request.lot}, {"in", request.cases_path}};
}

json ErrorReport(const ParityRequest& request, const std::string& error) {
    json report = StartReport(request);
    report["error"] = error;
    return report;
}

// The largest cases file read, in MiB: HALYX_PARITY_MAX_CASES_MB when it holds a whole number from 1 up,
// else the default, with a warning on the console that names the value refused.
std::uint64_t MaxCasesFileBytes() {
    std::uint64_t mib = kDefaultMaxCasesMiB;
    if (const char* text = std::getenv(kMaxCasesVariable)) {
        std::uint64_t value = 0;
        const char* end = text + std::strlen(text);
        const auto [stop, error] = std::from_chars(text, end, value);
        if (error == std::errc() && stop == end && value >= 1 && value <= kLargestMaxCasesMiB) {
            mib = value;
        } else {
            maxon::ApplicationOutput(
                "qz_calc_parity: @=\"@\" is not a whole number of MiB from 1 to @; the "
                "default of @ MiB applies",
                kMaxCasesVariable, maxon::PrintableText(text), kLargestMaxCasesMiB, kDefaultMaxCasesMiB);
        }
    }
    return mib * 1024 * 1024;
}

json ReadCasesFile(const std::string& cases_path) {
    json cases;
    {
        std::string text;
        const std::uint64_t limit = MaxCasesFileBytes();
        switch (common_ketra::ReadFileBounded(Filename(cases_path).ToPath(), limit, text)) {
            case common_ketra::FileReadStatus::Ok:
                break;
            case common_ketra::FileReadStatus::TooLarge:
                throw std::runtime_error("the cases file " + cases_path + " is larger than " +
                                         std::to_string(limit / (1024 * 1024)) + " MiB (" +
                                         kMaxCasesVariable + ")");
            default:
                throw std::runtime_error("cannot read " + cases_path);
        }
        // Strict: comments refused, nothing but white space after the value.
        try {
            cases = common_ketra::ParseJsonBounded(text, true, false);
        } catch (const common_ketra::JsonRefusal& e) {
            throw std::runtime_error("the cases file " + cases_path + " is refused: " + e.what());
        }
    }
    return cases;
}

const json& EmptyObject() {
    static const json empty = json::object();
    return empty;
}

// The JSON library's type error with " at " and the place of the value it is about appended (the library's
// text names the kind of value only), as the same kind of error.
json::type_error TypeErrorAt(const json::type_error& error, const std::string& where) {
    std::string text = error.what();
    const std::size_t start = text.find("] ");
    text = text.substr(start == std::string::npos ? 0 : start + 2);
    return json::type_error::create(error.id, text + " at " + (where.empty() ? "the top level" : where),
                                    nullptr);
}

// The kind of value a type error of the JSON library names last ("type must be number, but is string",
// "cannot use value() with null"), empty when it ends with none.
std::string_view KindNamedBy(std::string_view text) {
    for (const std::string_view kind : {"null", "object", "array", "string", "boolean", "number", "binary"}) {
        if (text.size() > kind.size() && text.substr(text.size() - kind.size()) == kind &&
            text[text.size() - kind.size() - 1] == ' ') {
            return kind;
        }
    }
    return {};
}

// The values of `kind` in `value` (at `path`), in document order: the first three paths and the count.
struct KindsFound {
    std::vector<std::string> paths;
    std::size_t count = 0;
};

void FindKind(const json& value, std::string_view kind, const std::string& path, KindsFound& found) {
    if (value.type_name() == kind) {
        if (found.paths.size() < 3) found.paths.push_back(path);
        ++found.count;
    }
    if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i)
            FindKind(value[i], kind, path + "[" + std::to_string(i) + "]", found);
    } else if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it)
            FindKind(*it, kind, common_ketra::JsonMemberPath(path, it.key()), found);
    }
}

// Where in the case a lot's type error points: the one value of the kind the error names in the case's
// input, else the few it may be, else the case.
std::string TypeErrorPlace(std::string_view text, const json& c, const std::string& case_path) {
    const std::string_view kind = KindNamedBy(text);
    const auto input = c.find("input");
    KindsFound found;
    const std::string input_path = case_path + ".input";
    if (!kind.empty() && input != c.end()) FindKind(*input, kind, input_path, found);
    const std::vector<std::string>& p = found.paths;
    switch (found.count) {
        case 0:
            return " in " + case_path;
        case 1:
            return " at " + p[0];
        case 2:
            return " at " + p[0] + " or " + p[1];
        case 3:
            return " at " + p[0] + ", " + p[1] + " or " + p[2];
        default:
            return " at " + p[0] + ", " + p[1] + ", " + p[2] + " or one of " +
                   std::to_string(found.count - 3) + " more in " + input_path;
    }
}

// A member of the cases file's top level or of a case read as the runner reads it, its type error naming
// the member's path.
template <typename T>
T ValueAt(const json& object, const char* key, T fallback, const std::string& object_path) {
    try {
        return object.value(key, std::move(fallback));
    } catch (const json::type_error& e) {
        throw TypeErrorAt(e,
                          object.is_object() ? common_ketra::JsonMemberPath(object_path, key) : object_path);
    }
}

struct CaseCounts {
    std::int32_t passed = 0;
    std::int32_t failed = 0;
    std::int32_t recorded = 0;
};

// Runs one case and writes its result. Only reading the input and calling the lot are guarded: anything else
// that raises ends the whole run. The case is emptied once it has run, so that the memory of a long run
// stays that of the cases still to come.
void RunCase(json& c, const std::string& case_path, const ParityLot& lot, double file_tolerance,
             double file_rel_tolerance, ParityReportFile& file, CaseCounts& counts) {
    json result = json::object();
    result["name"] = ValueAt(c, "name", std::string(), case_path);
    result["function"] = ValueAt(c, "function", std::string(), case_path);

    json output;
    std::string error;
    bool call_failed = false;
    try {
        const auto input = c.find("input");
        output = lot.function(result["function"].get_ref<const std::string&>(),
                              input != c.end() ? *input : EmptyObject());
    } catch (const json::type_error& e) {
        call_failed = true;
        error = e.what() + TypeErrorPlace(e.what(), c, case_path);
    } catch (const std::exception& e) {
        call_failed = true;
        error = e.what();
    } catch (...) {
        call_failed = true;
        error = kUnknownError;
    }
    if (call_failed) {
        result["error"] = error;
        result["ok"] = false;
        file.AddCase(result);
        ++counts.failed;
        c = nullptr;
        return;
    }

    const auto expected = c.find("expected");
    if (expected == c.end()) {
        result["output"] = std::move(output);
        file.AddCase(result);
        ++counts.recorded;
        c = nullptr;
        return;
    }

    const auto tolerance_it = c.find("tolerance");
    const double tolerance = tolerance_it != c.end() ? ReadNumberJson(*tolerance_it) : file_tolerance;
    const auto rel_it = c.find("rel_tolerance");
    const double rel_tolerance = rel_it != c.end() ? ReadNumberJson(*rel_it) : file_rel_tolerance;

    double max_error = 0.0;
    std::vector<std::string> diffs;
    CompareParityValue(output, *expected, tolerance, rel_tolerance, std::string(), max_error, diffs);

    const bool ok = diffs.empty();
    result["expected"] = std::move(*expected);
    result["max_error"] = max_error;
    result["ok"] = ok;
    if (!ok) result["diffs"] = std::move(diffs);
    result["output"] = std::move(output);
    file.AddCase(result);
    if (ok) {
        ++counts.passed;
    } else {
        ++counts.failed;
    }
    c = nullptr;
}

// Runs the cases into the report file; answers the report's other members.
json RunCases(const ParityRequest& request, std::span<const ParityLot> lots, ParityReportFile& file) {
    json cases_file = ReadCasesFile(request.cases_path);

    json report = StartReport(request);
    const ParityLot* lot = FindParityLot(lots, request.lot);
    if (!lot) {
        report["error"] = "unknown lot: " + request.lot;
        file.WriteWhole(report);
        return report;
    }

    // Relative paths that cases name are taken from the cases file's folder.
    const ScopedParityCasesFolder cases_folder(request.cases_path);
    const double tolerance = ValueAt(cases_file, "tolerance", 1e-6, "");
    const double rel_tolerance = ValueAt(cases_file, "rel_tolerance", 0.0, "");

    CaseCounts counts;
    // An object runs its member values in ascending key order; any other single value is one case, which is
    // no object and so ends the run.
    if (const auto cases = cases_file.find("cases"); cases != cases_file.end()) {
        const auto run = [&](json& c, const std::string& path) {
            RunCase(c, path, *lot, tolerance, rel_tolerance, file, counts);
        };
        if (cases->is_array()) {
            for (std::size_t i = 0; i < cases->size(); ++i)
                run((*cases)[i], "cases[" + std::to_string(i) + "]");
        } else if (cases->is_object()) {
            for (auto it = cases->begin(); it != cases->end(); ++it)
                run(*it, common_ketra::JsonMemberPath("cases", it.key()));
        } else if (!cases->is_null()) {
            run(*cases, "cases");
        }
    }

    report["passed"] = counts.passed;
    report["failed"] = counts.failed;
    report["recorded"] = counts.recorded;
    file.FinishCases(report);
    return report;
}

// Why the report may not be written at all: it would replace the cases file (also through a link or another
// spelling of the path), or no path is given.
std::string ReportPathRefusal(const ParityRequest& request) {
    if (request.report_path.empty()) return "no report path is given";
    const fs::path cases = Filename(request.cases_path).ToPath();
    const fs::path report = Filename(request.report_path).ToPath();
    if (maxon::SameOutputTarget(cases, report)) {
        return "the report " + request.report_path + " would replace the cases file " + request.cases_path;
    }
    return {};
}

std::int32_t ReportCount(const json& report, const char* key) {
    const auto it = report.find(key);
    return it != report.end() && it->is_number_integer() ? it->get<std::int32_t>() : 0;
}

std::string SummaryLine(const ParityRunResult& run, const ParityRequest& request) {
    const json& report = run.report;
    std::string line = "qz_calc_parity " + request.lot + ": " +
                       std::to_string(ReportCount(report, "passed")) + " passed, " +
                       std::to_string(ReportCount(report, "failed")) + " failed, " +
                       std::to_string(ReportCount(report, "recorded")) + " recorded";
    const auto error = report.find("error");
    if (error != report.end() && error->is_string()) line += " -- " + error->get<std::string>();
    line += " -> " + request.report_path;
    if (!run.placed)
        line += run.write_error.empty() ? " (not written)" : " (not written: " + run.write_error + ")";
    return line;
}

}  // namespace

std::span<const ParityLot> ParityLots() {
    // The lots in this order: adapter, L1, L2, L3, L4, L5, L6, L7, L8, L11, L12, L13, L14, L15, L16, L17,
    // L18. A lot that is not built yet is left out and answers "unknown lot: ".
    static constexpr ParityLot kLots[] = {
        {"adapter", ParityLotAdapter}, {"L1", ParityLotL1},   {"L2", ParityLotL2},   {"L3", ParityLotL3},
        {"L4", ParityLotL4},           {"L5", ParityLotL5},   {"L6", ParityLotL6},   {"L7", ParityLotL7},
        {"L8", ParityLotL8},           {"L11", ParityLotL11}, {"L12", ParityLotL12}, {"L13", ParityLotL13},
        {"L14", ParityLotL14},         {"L15", ParityLotL15}, {"L16", ParityLotL16}, {"L17", ParityLotL17},
        {"L18", ParityLotL18},
    };
    return kLots;
}

const ParityLot* FindParityLot(std::span<const ParityLot> lots, std::string_view name) {
    for (const ParityLot& lot : lots) {
        if (name == lot.name) return &lot;
    }
    return nullptr;
}

bool ParityRunResult::Failed() const {
    return !placed || report.contains("error") || ReportCount(report, "failed") > 0;
}

bool ParityRunResult::RanNoCase() const {
    return !report.contains("error") && ReportCount(report, "passed") == 0 &&
           ReportCount(report, "failed") == 0 && ReportCount(report, "recorded") == 0;
}

ParityRunResult RunParityRequest(const ParityRequest& request, std::span<const ParityLot> lots) {
    ParityRunResult run;
    try {
        if (const std::string refusal = ReportPathRefusal(request); !refusal.empty()) {
            // Refused before anything is read or written.
            run.report = ErrorReport(request, refusal);
            run.summary = SummaryLine(run, request);
            return run;
        }
        ParityReportFile file(request.report_path);
        try {
            run.report = RunCases(request, lots, file);
        } catch (const std::exception& e) {
            run.report = ErrorReport(request, e.what());
            file.WriteWhole(run.report);
        } catch (...) {
            run.report = ErrorReport(request, kUnknownError);
            file.WriteWhole(run.report);
        }
        run.placed = file.Place(run.write_error);
        run.summary = SummaryLine(run, request);
    } catch (...) {
        // Only an exhausted memory gets here; the run counts as failed.
        run.placed = false;
    }
    return run;
}

bool ParseParityCommandLine(int argc, const char* const* argv) {
    try {
        for (int k = 0; argv && k < argc; ++k) {
            if (!argv[k] || std::strcmp(argv[k], kParitySwitch) != 0) continue;
            // A switch without three arguments behind it is passed over.
            if (k + 3 >= argc || !argv[k + 1] || !argv[k + 2] || !argv[k + 3]) continue;
            g_pending = ParityRequest{argv[k + 1], argv[k + 2], argv[k + 3]};
            break;
        }
        const bool pending = !g_pending.lot.empty();
        if (pending && g_start_reached) RunParity();
        return pending;
    } catch (...) {
        return false;
    }
}

bool RunParity() {
    g_start_reached = true;
    if (g_pending.lot.empty()) return false;
    // The request is consumed before any file is touched, so it runs at most once.
    const ParityRequest request = std::exchange(g_pending, ParityRequest{});
    const ParityRunResult run = RunParityRequest(request, ParityLots());
    const bool no_case = run.RanNoCase();
    try {
        maxon::ApplicationOutput("@", run.summary);
        // A run that did nothing is no success.
        if (no_case)
            maxon::ApplicationOutput("qz_calc_parity @: no case to run (@ holds none)", request.lot,
                                     request.cases_path);
    } catch (...) {
    }
    if (run.Failed() || no_case) SetProgramExitCode(1);
    return run.placed;
}

const ParityRequest& PendingParityRequest() {
    return g_pending;
}

void ResetParityRunner() {
    g_pending = ParityRequest{};
    g_start_reached = false;
}

}  // namespace cinema
