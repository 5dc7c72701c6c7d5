/*
 * Helpers for writing the batch's text files and pictures and for measuring what pictures show.
 * ProgressLog keeps all its lines in memory and rewrites the whole file for each new one, through
 * the same WriteBatchFile that also writes the final result. PictureHash tells whether two
 * pictures differ, while PictureDetail estimates how much structure one picture has. Failures to
 * write come back as reasons for the caller to handle.
 */
#include "report/batch/progress_log.h"

#include <cmath>
#include <system_error>
#include <utility>
#include <vector>

#include "host/container.h"
#include "host/jobs.h"
#include "host/output_file.h"
#include "host/string.h"
#include "json/picture_json.h"
#include "report/rb_numbers.h"
#include "util/fnv_hash.h"

namespace cinema {

ProgressLog::ProgressLog(std::filesystem::path file, double start_ms)
    : file_(std::move(file)), start_ms_(start_ms), text_(std::make_shared<std::string>()) {
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);  // an earlier run's file, or a link: never written through
}

ProgressLog::ProgressLog(std::filesystem::path file) : ProgressLog(std::move(file), GeGetMilliSeconds()) {}

// Const although it adds a line, because the text sits behind a shared pointer that copies of the
// log use too. No lock guards it, so copies must not write at the same time. With a start of 1000
// ms, a line added at 13500 ms begins "12.5 s".
bool ProgressLog::Line(const std::string& text, std::string* why) const {
    *text_ += RbFixed((GeGetMilliSeconds() - start_ms_) / 1000.0, 1) + " s  " + text + "\n";
    std::string failure = WriteBatchFile(file_, *text_);
    if (failure.empty()) return true;
    if (why) *why = std::move(failure);
    return false;
}

std::string WriteBatchFile(const std::filesystem::path& file, const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const maxon::Result<void> written = maxon::WriteOutputFile(file, {bytes, text.size()});
    return written ? std::string() : written.GetError().GetMessage();
}

std::string FormatVector3(const Vector& v) {
    return RbFixed(v.x, 1) + " / " + RbFixed(v.y, 1) + " / " + RbFixed(v.z, 1);
}

bool SavePng(const BaseBitmap* picture, const std::filesystem::path& file, std::string* why) {
    if (picture == nullptr) {
        if (why) *why = "there is no picture";
        return false;
    }
    // Taken as UTF-8 rather than through string(), whose encoding depends on the platform, so
    // names outside ASCII survive.
    const std::u8string utf8 = file.u8string();
    const Filename name(std::string(utf8.begin(), utf8.end()));
    BaseContainer settings;
    settings.SetBool(kImageSettingPngFastCompression, true);
    const maxon::Result<void> saved = picture->SaveFile(name, kImageFormatPng, &settings);
    if (!saved && why) *why = saved.GetError().GetMessage();
    return saved.IsOk();
}

// On a 320 by 200 picture this samples 107 columns and 67 rows, 7169 pixels; a change that touches
// only pixels in between goes unnoticed. The size itself is not mixed in.
std::uint64_t PictureHash(const BaseBitmap* picture) {
    common_ketra::FnvHash hash(kPixelDigestStart);
    if (picture == nullptr) return hash.Value();
    const Int32 height = picture->GetBh();
    const Int32 width = picture->GetBw();
    for (Int32 y = 0; y < height; y += 3) {
        for (Int32 x = 0; x < width; x += 3) {
            Int32 r = 0, g = 0, b = 0;
            picture->GetPixel(x, y, r, g, b);
            // Packs the channels into one word, so 18, 52, 86 becomes 0x123456 and swapped
            // channels give another value.
            const std::uint32_t v = (static_cast<std::uint32_t>(r) << 16) |
                                    (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
            hash.MixWord(v);
        }
    }
    return hash.Value();
}

double PictureDetail(const BaseBitmap* picture) {
    const Int32 w = picture ? picture->GetBw() : 0;
    const Int32 h = picture ? picture->GetBh() : 0;
    if (w < 2 || h < 2) return 0.0;
    // Widened before multiplying, so the index of a large picture does not overflow Int32.
    const auto at = [w](Int32 x, Int32 y) { return static_cast<std::size_t>(y) * w + x; };
    // Grey of each pixel; -1 where the picture shows nothing (the render's black background).
    std::vector<double> grey(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (Int32 y = 0; y < h; ++y) {
        for (Int32 x = 0; x < w; ++x) {
            Int32 r = 0, g = 0, b = 0;
            picture->GetPixel(x, y, r, g, b);
            // The weights add up to 1, so grey runs from 0 to 255 and -1 cannot be mistaken for a
            // shown pixel.
            grey[at(x, y)] = r == 0 && g == 0 && b == 0 ? -1.0 : 0.299 * r + 0.587 * g + 0.114 * b;
        }
    }
    std::size_t shown = 0, edges = 0;
    // Stops one short of the last row and column, which serve only as neighbours.
    for (Int32 y = 0; y + 1 < h; ++y) {
        for (Int32 x = 0; x + 1 < w; ++x) {
            const double here = grey[at(x, y)], right = grey[at(x + 1, y)], below = grey[at(x, y + 1)];
            if (here < 0.0 || right < 0.0 || below < 0.0) continue;
            ++shown;
            // The two differences are added: grey 100 beside 105 and above 96 gives 5 + 4 = 9, an
            // edge, while 104 and 96 give 8, which is not.
            edges += std::abs(right - here) + std::abs(below - here) > 8.0 ? 1 : 0;
        }
    }
    return shown == 0 ? 0.0 : static_cast<double>(edges) / static_cast<double>(shown);
}

// Call it once, after every check is settled: it adds the verdict to the log itself, so a second
// call would append another, and failures counted later would be missing from the file.
std::string WriteResultFile(TestLog& log, const std::filesystem::path& file) {
    log.text += '\n';
    log.text += log.failures == 0 ? std::string("ALL PASSED") : std::to_string(log.failures) + " FAILURE(S)";
    log.text += '\n';
    return WriteBatchFile(file, log.text);
}

}  // namespace cinema
