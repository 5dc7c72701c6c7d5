// The small pieces the batch run's checks share: the progress file of the scene phase, a three-number
// formatter, PNG saving of host bitmaps, a sampled picture hash and the closing of the result file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "host/bitmap.h"
#include "host/types.h"
#include "report/test_log.h"

namespace cinema {

// report_progress.txt of a result folder: one time-stamped line per step, appended and closed at once,
// so that a run that stops early leaves every line written so far.
class ProgressLog {
public:
    // `start_ms` is the wall clock at the start of the scene phase.
    ProgressLog(std::filesystem::path file, double start_ms);
    explicit ProgressLog(std::filesystem::path file);

    // "<seconds since start, one decimal> s  <text>\n"; a file that cannot be opened is skipped.
    void Line(const std::string& text) const;

    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
    double start_ms_;
};

// "x / y / z", each with one decimal and no negative zero.
std::string FormatVector3(const Vector& v);

// Saves through the host's PNG saver with its fast compression (the checks read pixels, never the file's
// bytes); false for a null picture or when the host refuses.
bool SavePng(const BaseBitmap* picture, const std::filesystem::path& file);

// Hash of every third pixel of every third row (rows outer), from the picture digests' start value;
// the start value for a missing or empty picture.
std::uint64_t PictureHash(const BaseBitmap* picture);

// Appends the empty line and "ALL PASSED" or "<n> FAILURE(S)" to the log and writes it whole to `file`,
// replacing an earlier one; false when the file could not be written.
bool WriteResultFile(TestLog& log, const std::filesystem::path& file);

}  // namespace cinema
