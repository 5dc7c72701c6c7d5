/*
 * Builds small textures by filling byte vectors directly: solid tiles, an alpha ramp, a text band,
 * white icons and a grey picture spread over RGB. The functions share no state, and those that
 * take mask, grey or ramp data return an empty image when it cannot give a picture. The tiles and
 * the name band start from FilledImage; the band then draws its text into a separate buffer and
 * copies the colours over. The rest are numeric helpers for percentages, power-of-two sizes and
 * sRGB values.
 */
#include "image/rgba_image.h"

#include <algorithm>
#include <cmath>

namespace common_ketra {

namespace {

RgbaImage FilledImage(std::int32_t width, std::int32_t height, std::int32_t channels,
                      const std::uint8_t* pixel) {
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.channels = channels;
    image.pixels.resize(static_cast<std::size_t>(width) * height * channels);
    for (std::size_t i = 0; i < image.pixels.size(); i += channels)
        std::copy(pixel, pixel + channels, image.pixels.begin() + static_cast<std::ptrdiff_t>(i));
    return image;
}

}  // namespace

RgbaImage BuildScreenFillTileImage() {
    const std::uint8_t pixel[4] = {255, 255, 255, 77};
    return FilledImage(4, 4, 4, pixel);
}

RgbaImage BuildIcSolidTileImage(std::int32_t channels) {
    const std::uint8_t pixel[4] = {38, 39, 47, 255};
    return FilledImage(8, 8, channels == 3 ? 3 : 4, pixel);
}

std::int32_t FractionToPercent(double fraction) {
    // NaN passes through std::clamp, and converting it to an integer is undefined, so it is caught
    // first. A fraction of 0.125 gives 12.5 + 0.5 = 13.
    if (std::isnan(fraction)) return 0;
    return static_cast<std::int32_t>(std::trunc(std::clamp(fraction, 0.0, 1.0) * 100.0 + 0.5));
}

RgbaImage BuildBeamFadeRampImage(const std::vector<double>& ramp, double fade) {
    if (ramp.empty()) return {};
    // The fade is rounded to whole percents first: 0.254 becomes 25.9, cut to 25, so 0.25 is used
    // for every row.
    const double f = std::trunc(std::clamp(fade, 0.0, 1.0) * 100.0 + 0.5) / 100.0;
    RgbaImage image;
    image.width = 4;
    image.height = static_cast<std::int32_t>(ramp.size());
    image.channels = 4;
    image.pixels.resize(static_cast<std::size_t>(image.height) * 16);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        // Values are fractions 0..1 by contract; the byte store wraps like the unsigned conversion would.
        double a = std::trunc(ramp[i] * f * 255.0 + 0.5);
        // Converting a NaN, an infinity or a value beyond the range of long long would be
        // undefined; such entries become transparent. Smaller values wrap: 1.01 at full fade gives
        // 258, stored as 2.
        if (!std::isfinite(a) || std::fabs(a) > 1e18) a = 0.0;
        const auto alpha = static_cast<std::uint8_t>(static_cast<long long>(a) & 0xFF);
        for (int k = 0; k < 4; ++k) {
            std::uint8_t* px = image.pixels.data() + i * 16 + k * 4;
            px[0] = px[1] = px[2] = 255;
            px[3] = alpha;
        }
    }
    return image;
}

std::int32_t PowerOfTwoEdge(std::int32_t n) {
    // The cap also ends the doubling before it could overflow: 100 gives 128, 5000 gives 4096, and
    // zero or a negative n gives 8.
    const std::int32_t limit = std::min(n, 4096);
    std::int32_t edge = 8;
    while (edge < limit) edge *= 2;
    return edge;
}

RgbaImage RenderNameBandImage(const std::string& name, std::int32_t width, std::int32_t height,
                              std::int32_t margin, const std::uint8_t* fontBytes, std::int32_t fontByteCount,
                              std::int32_t channels, std::uint8_t red, std::uint8_t green,
                              std::uint8_t blue) {
    if (width < 8 || height < 6) return {};
    const std::uint8_t background[4] = {red, green, blue, 255};
    RgbaImage image = FilledImage(width, height, channels == 3 ? 3 : 4, background);
    if (!fontBytes || fontByteCount < 1) return image;

    margin = std::max(margin, 0);
    // Computed in 64 bits because twice a large margin would overflow 32. The floor of 8 can
    // exceed the room left: width 20 and margin 15 give 8 text columns, of which 5 are copied.
    const std::int32_t textWidth = std::max<std::int64_t>(8, std::int64_t{width} - 2 * std::int64_t{margin});
    // Kept at four channels even for an RGB band; only red, green and blue are copied back, so an
    // RGBA band's alpha stays 255.
    std::vector<std::uint8_t> work(static_cast<std::size_t>(textWidth) * height * 4);
    for (std::size_t i = 0; i < work.size(); i += 4) std::copy(background, background + 4, work.begin() + i);

    const TextCoverage text = FitNameBandText(name, textWidth, height, fontBytes, fontByteCount);
    BlitCoverageRgba(text, work, textWidth, height);

    if (margin >= width) return image;
    const std::int32_t columns = std::min(textWidth, width - margin);
    const int ch = image.channels;
    for (std::int32_t r = 0; r < height; ++r) {
        for (std::int32_t c = 0; c < columns; ++c) {
            const std::uint8_t* src = work.data() + (static_cast<std::size_t>(r) * textWidth + c) * 4;
            std::uint8_t* dst = image.pixels.data() + (static_cast<std::size_t>(r) * width + margin + c) * ch;
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    }
    return image;
}

RgbaImage BuildWhiteIconImage(const std::uint8_t* mask, std::int32_t maskWidth, std::int32_t maskHeight,
                              std::int32_t size) {
    if (maskHeight < 1 || maskWidth < 1 || size < 1 || !mask) return {};
    const std::int64_t w = maskWidth, h = maskHeight, n = size;
    std::vector<int> means(static_cast<std::size_t>(n * n));
    int strongest = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t r0 = h * i / n;
        // Each output cell averages a block of the mask, at least one row and one column even when
        // enlarging. With 3 rows to 2 cells, cell 0 takes row 0 and cell 1 takes rows 1 and 2.
        const std::int64_t r1 = std::min(std::max(h * (i + 1) / n, r0 + 1), h);
        for (std::int64_t j = 0; j < n; ++j) {
            const std::int64_t c0 = w * j / n;
            const std::int64_t c1 = std::min(std::max(w * (j + 1) / n, c0 + 1), w);
            std::int64_t sum = 0, count = 0;
            for (std::int64_t r = r0; r < r1; ++r)
                for (std::int64_t c = c0; c < c1; ++c) {
                    sum += mask[r * w + c];
                    ++count;
                }
            const int mean = count > 0 ? static_cast<int>(sum / count) : 0;
            means[static_cast<std::size_t>(i * n + j)] = mean;
            strongest = std::max(strongest, mean);
        }
    }
    // A mask whose averages are all 0 has nothing to show, and the scaling below would divide by
    // zero.
    if (strongest == 0) return {};
    RgbaImage image;
    image.width = size;
    image.height = size;
    image.channels = 4;
    image.pixels.resize(static_cast<std::size_t>(n * n * 4));
    for (std::size_t k = 0; k < means.size(); ++k) {
        std::uint8_t* px = image.pixels.data() + k * 4;
        px[0] = px[1] = px[2] = 255;
        // The strongest cell becomes fully opaque and the others keep their ratio to it: a mean of
        // 50 with a strongest of 100 gives 127.
        px[3] = static_cast<std::uint8_t>(std::min(255, means[k] * 255 / strongest));
    }
    return image;
}

RgbaImage GreyToRgbImage(const GreyImage& grey, std::int32_t channels, bool bottomRowFirst) {
    if (grey.width < 1 || grey.height < 1 ||
        grey.bytes.size() < static_cast<std::size_t>(grey.width) * static_cast<std::size_t>(grey.height))
        return {};
    RgbaImage image;
    image.width = grey.width;
    image.height = grey.height;
    image.channels = channels == 3 ? 3 : 4;
    const int ch = image.channels;
    image.pixels.resize(static_cast<std::size_t>(grey.width) * grey.height * ch);
    for (std::int32_t i = 0; i < grey.height; ++i) {
        const std::int32_t src = bottomRowFirst ? grey.height - 1 - i : i;
        const std::uint8_t* in = grey.bytes.data() + static_cast<std::size_t>(src) * grey.width;
        std::uint8_t* out = image.pixels.data() + static_cast<std::size_t>(i) * grey.width * ch;
        for (std::int32_t c = 0; c < grey.width; ++c) {
            out[c * ch] = out[c * ch + 1] = out[c * ch + 2] = in[c];
            if (ch == 4) out[c * ch + 3] = 255;
        }
    }
    return image;
}

// Input outside 0..1 is clamped, NaN comes back as NaN, and 0.5 gives about 0.214.
double SRGBToLinearExact(double x) {
    if (x <= 0.0) return 0.0;
    if (x >= 1.0) return 1.0;
    if (x <= 0.04045) return x / 12.92;
    return std::pow((x + 0.055) / 1.055, 2.4);
}

double SRGBToLinearExactThunk(double x) {
    return SRGBToLinearExact(x);
}

}  // namespace common_ketra
