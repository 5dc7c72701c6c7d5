#include "font.h"

#include <stb_truetype.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/module.h"

namespace cinema::detail {

namespace {

constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<unsigned char> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::vector<char32_t> DecodeUtf8(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = c;
        if (c >= 0xF0 && c < 0xF8) {
            extra = 3;
            cp = c & 0x07;
        } else if (c >= 0xE0 && c < 0xF0) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xC0 && c < 0xE0) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0x80) {
            extra = -1;  // a stray continuation byte or an invalid lead byte
        }
        bool ok = extra >= 0 && i + extra < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

struct Font::Impl {
    stbtt_fontinfo info;
};

Font::Font(std::vector<unsigned char> data) : data_(std::move(data)), impl_(std::make_unique<Impl>()) {
    valid_ = !data_.empty() &&
             stbtt_InitFont(&impl_->info, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0));
}

Font::~Font() = default;

const Font* Font::Default() {
    static const Font* font = [] {
        std::vector<std::filesystem::path> candidates;
        const Filename plugin = GeGetPluginPath();
        if (plugin.IsPopulated()) candidates.push_back(plugin.ToPath() / "res" / "fonts" / "DejaVuSans.ttf");
        candidates.emplace_back(kSystemFont);
        for (const auto& path : candidates) {
            auto* f = new Font(ReadFile(path));
            if (f->IsValid()) return static_cast<const Font*>(f);
            delete f;
        }
        return static_cast<const Font*>(nullptr);
    }();
    return font;
}

FontMetrics Font::Metrics(Float pixel_height) const {
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&impl_->info, &ascent, &descent, &gap);
    const float scale = stbtt_ScaleForPixelHeight(&impl_->info, static_cast<float>(pixel_height));
    FontMetrics m;
    m.ascent = static_cast<Int32>(std::lround(ascent * scale));
    m.line_height = static_cast<Int32>(std::lround((ascent - descent) * scale));
    return m;
}

Int32 Font::TextWidth(std::string_view utf8, Float pixel_height) const {
    const float scale = stbtt_ScaleForPixelHeight(&impl_->info, static_cast<float>(pixel_height));
    const auto cps = DecodeUtf8(utf8);
    float pen = 0;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(cps[i]), &advance, &bearing);
        pen += advance * scale;
        if (i + 1 < cps.size()) {
            pen += scale * stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(cps[i]),
                                                         static_cast<int>(cps[i + 1]));
        }
    }
    return static_cast<Int32>(std::lround(pen));
}

void Font::Render(std::string_view utf8, Float pixel_height, Int32 x, Int32 y,
                  const std::function<void(Int32, Int32, Int32)>& plot) const {
    const float scale = stbtt_ScaleForPixelHeight(&impl_->info, static_cast<float>(pixel_height));
    const Int32 baseline = y + Metrics(pixel_height).ascent;
    const auto cps = DecodeUtf8(utf8);
    float pen = 0;
    std::vector<unsigned char> glyph;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const int cp = static_cast<int>(cps[i]);
        const float shift = pen - std::floor(pen);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetCodepointBitmapBoxSubpixel(&impl_->info, cp, scale, scale, shift, 0, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        if (w > 0 && h > 0) {
            glyph.assign(static_cast<std::size_t>(w) * h, 0);
            stbtt_MakeCodepointBitmapSubpixel(&impl_->info, glyph.data(), w, h, w, scale, scale, shift, 0,
                                              cp);
            const Int32 gx = x + static_cast<Int32>(std::floor(pen)) + x0;
            const Int32 gy = baseline + y0;
            for (int j = 0; j < h; ++j) {
                for (int k = 0; k < w; ++k) {
                    const int c = glyph[static_cast<std::size_t>(j) * w + k];
                    if (c > 0) plot(gx + k, gy + j, c);
                }
            }
        }
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&impl_->info, cp, &advance, &bearing);
        pen += advance * scale;
        if (i + 1 < cps.size()) {
            pen += scale * stbtt_GetCodepointKernAdvance(&impl_->info, cp, static_cast<int>(cps[i + 1]));
        }
    }
}

}  // namespace cinema::detail
