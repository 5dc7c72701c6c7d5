// The engine function runner: replays a file of recorded cases through one lot of the engine function
// catalogue and writes a JSON report. Started from the host's command line with
//   -qz_calc_parity LOT CASES REPORT
// on the main thread, inside the command-line or the program-started message, whichever comes last.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cinema {

// A lot function: takes the engine function's name and its input and answers the output. It raises an
// exception derived from std::exception, whose text says why, when it cannot answer.
using ParityLotFunction = nlohmann::json (*)(const std::string& function, const nlohmann::json& input);

struct ParityLot {
    const char* name;
    ParityLotFunction function;
};

// The lot table, fixed at build time. A lot is found by exact, case-sensitive comparison of the whole name.
std::span<const ParityLot> ParityLots();
const ParityLot* FindParityLot(std::span<const ParityLot> lots, std::string_view name);

// A run request as given on the command line (UTF-8 bytes). An empty lot name means nothing is pending.
struct ParityRequest {
    std::string lot;
    std::string cases_path;
    std::string report_path;
};

// What one run did.
struct ParityRunResult {
    // The report as written (or as it would have been written), less the case results, which go to the
    // report file one by one and are not kept.
    nlohmann::json report;
    bool placed = false;      // the report file was moved onto the report path
    std::string write_error;  // why it was not, when it was not
    std::string summary;      // the summary line
    // A run that ended early, a failed case or a report that was not put in place.
    bool Failed() const;
    // A run that went through and found no case in the file.
    bool RanNoCase() const;
};

// Runs one request against a lot table: reads the cases, runs them into REPORT.part and moves it onto REPORT
// (REPORT.part is removed when that fails). A report path that is empty or would replace the cases file is
// refused before anything is read or written. A cases file larger than HALYX_PARITY_MAX_CASES_MB MiB
// (default 128) or nested deeper than 256 levels ends the run with an error. Raises nothing.
ParityRunResult RunParityRequest(const ParityRequest& request, std::span<const ParityLot> lots);

// The command-line switch reader: records the first complete "-qz_calc_parity LOT CASES REPORT" and runs it
// at once when the program has already started. Answers whether a request was pending after the scan.
bool ParseParityCommandLine(int argc, const char* const* argv);

// Called on every program-started message: marks the start as reached and runs a pending request, which it
// consumes. Prints the summary line; a run that failed sets the program's exit code to 1. Answers whether the
// report file was put in place.
bool RunParity();

// The request waiting for the program start (empty lot name when none).
const ParityRequest& PendingParityRequest();

// Back to the state at load: nothing pending, start not reached. For tests.
void ResetParityRunner();

}  // namespace cinema
