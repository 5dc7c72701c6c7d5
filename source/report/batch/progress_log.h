// The small pieces the batch run's checks share: the progress file of the scene phase, a three-number
// formatter, PNG saving of host bitmaps, a sampled picture hash and the closing of the result file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "host/bitmap.h"
#include "host/types.h"
#include "report/test_log.h"

namespace cinema {

// A progress file of a result folder (report_progress.txt, dialog_progress.txt): one time-stamped line per
// step. The file is this run's: made afresh with the log's first line, and after every line written whole
// through the host's output-file rules, so that a run that stops early leaves every line written so far and
// nothing left at its name (a link, an earlier run's file) is written through. Copies share the lines.
class ProgressLog {
public:
    // `start_ms` is the wall clock at the start of the scene phase.
    ProgressLog(std::filesystem::path file, double start_ms);
    explicit ProgressLog(std::filesystem::path file);

    // "<seconds since start, one decimal> s  <text>\n"; false when the file could not be written (the line
    // stays in the log and reaches the file with the next one that is), with the reason in `why` when given.
    bool Line(const std::string& text, std::string* why = nullptr) const;

    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
    double start_ms_;
    std::shared_ptr<std::string> text_;
};

// Writes the text whole to the file through the host's output-file rules (a temporary file of its own beside
// it, moved into place); the reason when it could not be written, else empty.
std::string WriteBatchFile(const std::filesystem::path& file, const std::string& text);

// "x / y / z", each with one decimal and no negative zero.
std::string FormatVector3(const Vector& v);

// Saves through the host's PNG saver with its fast compression (the checks read pixels, never the file's
// bytes); false for a null picture or when the host refuses, with the reason in `why` when one is given.
bool SavePng(const BaseBitmap* picture, const std::filesystem::path& file, std::string* why = nullptr);

// Hash of every third pixel of every third row (rows outer), from the picture digests' start value;
// the start value for a missing or empty picture.
std::uint64_t PictureHash(const BaseBitmap* picture);

// How much there is to read in a picture: of the pixels that, with their right and lower neighbours, show
// something (are not the render's black background), the share whose grey (of 255) differs from those
// neighbours' by more than 8 levels in all. A projector's flat light, or a gate's face seen from the lens,
// measures below 0.03; its test card where it lands, above 0.1, also where part of the image misses every
// surface. 0 for a missing picture, one narrower or lower than 2 pixels, or one that shows nothing.
double PictureDetail(const BaseBitmap* picture);
// The detail above which a frame shows a test card.
inline constexpr double kTestCardDetail = 0.08;

// Appends the empty line and "ALL PASSED" or "<n> FAILURE(S)" to the log and writes it whole to `file`
// (WriteBatchFile), replacing an earlier one; the reason when the file could not be written, else empty.
std::string WriteResultFile(TestLog& log, const std::filesystem::path& file);

}  // namespace cinema
