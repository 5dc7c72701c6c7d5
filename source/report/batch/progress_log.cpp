#include "report/batch/progress_log.h"

#include <cstdio>
#include <fstream>
#include <system_error>
#include <utility>

#include "host/container.h"
#include "host/jobs.h"
#include "host/string.h"
#include "json/picture_json.h"
#include "report/rb_numbers.h"
#include "util/fnv_hash.h"

namespace cinema {

ProgressLog::ProgressLog(std::filesystem::path file, double start_ms)
    : file_(std::move(file)), start_ms_(start_ms) {}

ProgressLog::ProgressLog(std::filesystem::path file) : ProgressLog(std::move(file), GeGetMilliSeconds()) {}

void ProgressLog::Line(const std::string& text) const {
    std::ofstream out(file_, std::ios::binary | std::ios::app);
    if (!out) return;
    out << RbFixed((GeGetMilliSeconds() - start_ms_) / 1000.0, 1) << " s  " << text << '\n';
}

std::string FormatVector3(const Vector& v) {
    return RbFixed(v.x, 1) + " / " + RbFixed(v.y, 1) + " / " + RbFixed(v.z, 1);
}

bool SavePng(const BaseBitmap* picture, const std::filesystem::path& file) {
    if (picture == nullptr) return false;
    const std::u8string utf8 = file.u8string();
    const Filename name(std::string(utf8.begin(), utf8.end()));
    BaseContainer settings;
    settings.SetBool(kImageSettingPngFastCompression, true);
    return picture->Save(name, kImageFormatPng, &settings, 0) == ImageResult::Ok;
}

std::uint64_t PictureHash(const BaseBitmap* picture) {
    common_ketra::FnvHash hash(kPixelDigestStart);
    if (picture == nullptr) return hash.Value();
    const Int32 height = picture->GetBh();
    const Int32 width = picture->GetBw();
    for (Int32 y = 0; y < height; y += 3) {
        for (Int32 x = 0; x < width; x += 3) {
            Int32 r = 0, g = 0, b = 0;
            picture->GetPixel(x, y, r, g, b);
            const std::uint32_t v = (static_cast<std::uint32_t>(r) << 16) |
                                    (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
            hash.MixWord(v);
        }
    }
    return hash.Value();
}

bool WriteResultFile(TestLog& log, const std::filesystem::path& file) {
    log.text += '\n';
    log.text += log.failures == 0 ? std::string("ALL PASSED") : std::to_string(log.failures) + " FAILURE(S)";
    log.text += '\n';
    // Written beside the result and moved into place: a reader never sees half a file.
    std::filesystem::path temp = file;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(log.text.data(), static_cast<std::streamsize>(log.text.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temp, file, error);
    if (error) {
        std::filesystem::remove(temp, error);
        return false;
    }
    return true;
}

}  // namespace cinema
