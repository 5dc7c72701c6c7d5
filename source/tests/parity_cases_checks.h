// What must hold for any cases file the engine function runner reads, shared by the random-input test and
// the fuzz target: the run ends with a summary line, leaves no temporary report behind, and a report it puts
// in place is one JSON object of format 1 with either an error or the three counts.
#pragma once

#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "function_catalogue/calc_parity.h"

namespace cinema::parity_cases_checks {

// An echo lot: "fail" raises, anything else answers its input, so that the comparison meets any value.
inline nlohmann::json EchoLot(const std::string& function, const nlohmann::json& input) {
    if (function == "fail") throw std::runtime_error("refused");
    return input;
}

inline constexpr ParityLot kEchoLots[] = {{"echo", EchoLot}};

// Runs the text as the cases file `folder`/cases.json of lot `lot` into `folder`/report.json. Empty when the
// run behaves; else what went wrong.
inline std::string ParityRunFault(const std::string& text, const std::string& lot,
                                  std::span<const ParityLot> lots, const std::filesystem::path& folder) {
    const std::string cases = (folder / "cases.json").string();
    const std::string report = (folder / "report.json").string();
    std::filesystem::remove(report);
    std::ofstream(cases, std::ios::binary | std::ios::trunc) << text;
    const ParityRunResult run = RunParityRequest({lot, cases, report}, lots);
    if (run.summary.empty()) return "no summary line";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("report.json.part", 0) == 0)
            return "a temporary report stayed";
    }
    if (!run.placed) return std::filesystem::exists(report) ? "a report without a move" : "";
    std::ifstream in(report, std::ios::binary);
    std::ostringstream written;
    written << in.rdbuf();
    const nlohmann::json parsed = nlohmann::json::parse(written.str(), nullptr, false);
    if (!parsed.is_object() || parsed.value("format", 0) != 1)
        return "the report is no report: " + written.str();
    if (!parsed.contains("error") && !(parsed.contains("passed") && parsed.contains("failed") &&
                                       parsed.contains("recorded") && parsed.contains("cases"))) {
        return "the report has neither an error nor its counts";
    }
    if (written.str().empty() || written.str().back() != '\n')
        return "the report does not end with a line feed";
    return {};
}

}  // namespace cinema::parity_cases_checks
