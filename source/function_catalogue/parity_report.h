// The engine function runner's report file: written as REPORT.part while the cases run, one case result at a
// time, then moved onto REPORT. The bytes are those of the whole report dumped with an indent of 2 (keys in
// ascending order, bytes that are not valid UTF-8 replaced by U+FFFD, one line feed at the end), but the case
// results are never held together in memory.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace cinema {

// Whether two paths name the same file: by identity when both exist (a hard or symbolic link included), else
// by their absolute, normalised forms.
bool SameFilePath(const std::filesystem::path& a, const std::filesystem::path& b);

class ParityReportFile {
public:
    // Creates REPORT.part (emptied when it exists). `report_path` is the path as given, for messages.
    explicit ParityReportFile(const std::string& report_path);
    // Removes REPORT.part unless it was moved into place.
    ~ParityReportFile();
    ParityReportFile(const ParityReportFile&) = delete;
    ParityReportFile& operator=(const ParityReportFile&) = delete;

    // Appends one result to the report's "cases" array.
    void AddCase(const nlohmann::json& result);
    // Ends a completed run: closes "cases" and writes the other members of `fields` (an object whose keys
    // all sort after "cases") in their order.
    void FinishCases(const nlohmann::json& fields);
    // Replaces whatever was written by `report`, written whole (a run that ended early).
    void WriteWhole(const nlohmann::json& report);
    // Closes REPORT.part and moves it onto REPORT, replacing an older report there. On failure REPORT.part is
    // removed, the older report stays as it was and `error` says why.
    bool Place(std::string& error);

private:
    void Start();
    void Dump(const nlohmann::json& value, unsigned int indent);

    std::string report_path_;
    std::filesystem::path target_;
    std::filesystem::path part_;
    std::ofstream out_;
    bool created_ = false;
    bool placed_ = false;
    std::size_t cases_ = 0;
};

}  // namespace cinema
