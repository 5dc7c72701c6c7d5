// The engine function runner's report file: written beside REPORT under a temporary name of its own while
// the cases run, one case result at a time, then moved onto REPORT (a character device or a FIFO is written
// straight; see host/output_file.h). The bytes are those of the whole report dumped with an indent of 2
// (keys in ascending order, bytes that are not valid UTF-8 replaced by U+FFFD, one line feed at the end), but
// the case results are never held together in memory.
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "host/output_file.h"

namespace cinema {

class ParityReportFile {
public:
    // Opens the report's temporary file (or the device or FIFO it names). `report_path` is the path as
    // given, also for messages.
    explicit ParityReportFile(const std::string& report_path);
    // Removes the temporary file unless it was moved into place.
    ~ParityReportFile() = default;
    ParityReportFile(const ParityReportFile&) = delete;
    ParityReportFile& operator=(const ParityReportFile&) = delete;

    // Appends one result to the report's "cases" array.
    void AddCase(const nlohmann::json& result);
    // Ends a completed run: closes "cases" and writes the other members of `fields` (an object whose keys
    // all sort after "cases") in their order.
    void FinishCases(const nlohmann::json& fields);
    // Replaces whatever was written by `report`, written whole (a run that ended early). A device or FIFO
    // that already took case results gets the report's other members after them instead.
    void WriteWhole(const nlohmann::json& report);
    // Puts the report in place, replacing an older report there. On failure the temporary file is removed,
    // the older report stays as it was and `error` says why.
    bool Place(std::string& error);

private:
    void Dump(const nlohmann::json& value, unsigned int indent);
    void Put(const std::string& text);
    void StartCases();

    std::string report_path_;
    maxon::OutputFile out_;
    std::string open_error_;
    std::string chunk_;
    bool started_ = false;
    std::size_t cases_ = 0;
};

}  // namespace cinema
