#include "function_catalogue/calc_parity.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "function_catalogue/json_list.h"
#include "function_catalogue/lot_adapter.h"
#include "function_catalogue/lot_l1.h"
#include "function_catalogue/lot_l3.h"
#include "function_catalogue/parity_compare.h"
#include "function_catalogue/parity_json.h"
#include "host/module.h"
#include "host/output.h"
#include "host/string.h"

namespace cinema {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kParitySwitch = "-qz_calc_parity";
constexpr int kReportFormat = 1;
constexpr const char* kUnknownError = "unknown error";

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

json ReadCasesFile(const std::string& cases_path) {
    std::string text;
    {
        const fs::path path = Filename(cases_path).ToPath();
        std::error_code ec;
        std::ifstream in;
        if (!fs::is_directory(path, ec)) in.open(path, std::ios::binary);
        if (!in.is_open()) throw std::runtime_error("cannot read " + cases_path);
        std::ostringstream buffer;
        buffer << in.rdbuf();
        if (in.bad()) throw std::runtime_error("cannot read " + cases_path);
        text = std::move(buffer).str();
    }
    // Strict: comments refused, nothing but white space after the value.
    return json::parse(text, nullptr, true, false);
}

// Runs one case and appends its result. Only reading the input and calling the lot are guarded: anything else
// that raises ends the whole run.
void RunCase(const json& c, const ParityLot& lot, double file_tolerance, double file_rel_tolerance,
             json& results, std::int32_t& passed, std::int32_t& failed, std::int32_t& recorded) {
    json result = json::object();
    result["name"] = c.value("name", std::string());
    result["function"] = c.value("function", std::string());

    json output;
    std::string error;
    bool call_failed = false;
    try {
        const json input = c.value("input", json::object());
        const std::string function = result["function"].get<std::string>();
        output = lot.function(function, input);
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
        results.push_back(std::move(result));
        ++failed;
        return;
    }

    result["output"] = output;
    const auto expected = c.find("expected");
    if (expected == c.end()) {
        results.push_back(std::move(result));
        ++recorded;
        return;
    }

    const auto tolerance_it = c.find("tolerance");
    const double tolerance = tolerance_it != c.end() ? ReadNumberJson(*tolerance_it) : file_tolerance;
    const auto rel_it = c.find("rel_tolerance");
    const double rel_tolerance = rel_it != c.end() ? ReadNumberJson(*rel_it) : file_rel_tolerance;

    double max_error = 0.0;
    std::vector<std::string> diffs;
    CompareParityValue(output, *expected, tolerance, rel_tolerance, std::string(), max_error, diffs);

    result["expected"] = *expected;
    result["max_error"] = max_error;
    result["ok"] = diffs.empty();
    if (!diffs.empty()) result["diffs"] = diffs;
    results.push_back(std::move(result));
    if (diffs.empty()) {
        ++passed;
    } else {
        ++failed;
    }
}

json RunCases(const ParityRequest& request, std::span<const ParityLot> lots) {
    const json cases_file = ReadCasesFile(request.cases_path);

    json report = StartReport(request);
    const ParityLot* lot = FindParityLot(lots, request.lot);
    if (!lot) {
        report["error"] = "unknown lot: " + request.lot;
        return report;
    }

    const double tolerance = cases_file.value("tolerance", 1e-6);
    const double rel_tolerance = cases_file.value("rel_tolerance", 0.0);
    const json cases = cases_file.value("cases", json::array());

    std::int32_t passed = 0;
    std::int32_t failed = 0;
    std::int32_t recorded = 0;
    json results = json::array();
    // An object runs its member values in ascending key order; any other single value is one case, which is
    // no object and so ends the run.
    ForEachJsonListItem(cases, [&](const json& c) {
        RunCase(c, *lot, tolerance, rel_tolerance, results, passed, failed, recorded);
    });

    report["passed"] = passed;
    report["failed"] = failed;
    report["recorded"] = recorded;
    report["cases"] = std::move(results);
    return report;
}

// Writes the report as REPORT.part and moves it onto REPORT, replacing an older report there. On failure the
// older report stays as it was and error says why.
bool PlaceReport(const json& report, const std::string& report_path, std::string& error) {
    try {
        const fs::path target = Filename(report_path).ToPath();
        fs::path part = target;
        part += ".part";
        const std::string part_name = report_path + ".part";
        const std::string text = report.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
        {
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            if (!out.is_open()) {
                error = "cannot create " + part_name;
                return false;
            }
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            out.close();
            if (!out) {
                // A half-written report is never moved into place.
                std::error_code ec;
                fs::remove(part, ec);
                error = "cannot write " + part_name;
                return false;
            }
        }
        std::error_code ec;
        fs::rename(part, target, ec);
        if (ec == std::errc::cross_device_link) {
            ec.clear();
            if (fs::copy_file(part, target, fs::copy_options::overwrite_existing, ec)) fs::remove(part, ec);
        }
        if (ec) {
            error = "cannot move " + part_name + " into place: " + ec.message();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = kUnknownError;
    }
    return false;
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
    if (!run.placed) line += " (not written: " + run.write_error + ")";
    return line;
}

}  // namespace

std::span<const ParityLot> ParityLots() {
    // The lots in this order: adapter, L1, L2, L3, L4, L5, L6, L7, L8, L11, L12, L13, L14, L15, L16, L17,
    // L18. A lot that is not built yet is left out and answers "unknown lot: ".
    static constexpr ParityLot kLots[] = {
        {"adapter", ParityLotAdapter},
        {"L1", ParityLotL1},
        {"L3", ParityLotL3},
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

ParityRunResult RunParityRequest(const ParityRequest& request, std::span<const ParityLot> lots) {
    ParityRunResult run;
    try {
        try {
            run.report = RunCases(request, lots);
        } catch (const std::exception& e) {
            run.report = ErrorReport(request, e.what());
        } catch (...) {
            run.report = ErrorReport(request, kUnknownError);
        }
        run.placed = PlaceReport(run.report, request.report_path, run.write_error);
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
    try {
        maxon::ApplicationOutput("@", run.summary);
    } catch (...) {
    }
    if (run.Failed()) SetProgramExitCode(1);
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
