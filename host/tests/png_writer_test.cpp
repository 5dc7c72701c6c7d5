// The host's PNG writer against the stb image writer it stands in for: the same bytes for every kind of input
// the match search and the filter choice treat apart.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../src/png_writer.h"
#include "host/parallel.h"

// The library's own compressor and in-memory writer, which its header keeps to the implementation.
extern "C" {
// With C linkage the linker does not compare parameter types, so these declarations must match the
// library's definitions by hand. Both functions return a buffer that the caller has to free.
unsigned char* stbi_zlib_compress(unsigned char* data, int data_len, int* out_len, int quality);
unsigned char* stbi_write_png_to_mem(const unsigned char* pixels, int stride_bytes, int x, int y, int n,
                                     int* out_len);
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// Quality 8 is the library's default level for PNG files, so this stream and the files of
// ReferencePng come from the same setting. The cast is there because the library takes a non-const
// pointer.
Bytes ReferenceDeflate(const Bytes& data) {
    int length = 0;
    unsigned char* z = stbi_zlib_compress(const_cast<unsigned char*>(data.data()),
                                          static_cast<int>(data.size()), &length, 8);
    Bytes out(z, z + length);
    std::free(z);
    return out;
}

Bytes ReferencePng(const Bytes& pixels, int width, int height, int channels) {
    int length = 0;
    // The stride is width * channels, so rows must lie one after another without padding.
    unsigned char* png =
        stbi_write_png_to_mem(pixels.data(), width * channels, width, height, channels, &length);
    Bytes out(png, png + length);
    std::free(png);
    return out;
}

// Fills n bytes with numbers from 0 to values - 1. The generator's sequence is fixed by the
// standard, so a seed gives the same bytes on every platform. Few values, such as 3, make short
// matches frequent.
Bytes Random(std::size_t n, unsigned seed, int values = 256) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b) v = static_cast<std::uint8_t>(rng() % values);
    return b;
}

Bytes Repeat(const std::string& unit, std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(unit[i % unit.size()]);
    return b;
}

// A block of random bytes seen again at exactly the given distances, past and within the window.
Bytes Echoes(std::size_t block, std::initializer_list<std::size_t> gaps) {
    Bytes b = Random(block, 7);
    // The vector grows below, and inserting a range of a vector into itself is not allowed, so the
    // block is kept apart.
    const Bytes copy = b;
    for (std::size_t gap : gaps) {
        // The gap counts from the start of one copy to the start of the next. With a block of 600
        // and a gap of 32766 the filler is 32166 bytes. A gap must not be smaller than the block,
        // or the unsigned subtraction wraps round.
        const Bytes filler = Random(gap - block, static_cast<unsigned>(gap));
        b.insert(b.end(), filler.begin(), filler.end());
        b.insert(b.end(), copy.begin(), copy.end());
    }
    return b;
}

struct DeflateCase {
    const char* name;
    Bytes data;
};

TEST(PngWriter, DeflateGivesTheReferenceStream) {
    // Deflate matches are 3 to 258 bytes long and reach back at most 32768. Four equal bytes are
    // the shortest input that can hold a match, one byte and then three copied from distance 1.
    // The period of 302 exceeds the longest match, and the echoes lie on both sides of the
    // farthest distance.
    const std::vector<DeflateCase> cases = {
        {"empty", {}},
        {"one byte", {42}},
        {"three bytes", {1, 2, 3}},
        {"four equal bytes", {9, 9, 9, 9}},
        {"zeros", Bytes(100000, 0)},
        {"random: stored blocks", Random(70000, 1)},
        {"few values", Random(60000, 2, 3)},
        {"short period", Repeat("abc", 5000)},
        {"period past the longest match", Repeat(std::string(300, 'x') + "yz", 20000)},
        {"text", Repeat("the quick brown fox jumps over the lazy dog, the lazy dog sleeps. ", 9000)},
        {"echoes at the window's edge", Echoes(600, {32766, 32767, 32768, 32769})},
        {"runs",
         [] {
             // Runs last from 1 to 700 bytes, so many need more than one match. The order in which
             // the two random arguments are drawn is left to the compiler, but both compressors
             // get the same data.
             Bytes b;
             std::mt19937 rng(5);
             while (b.size() < 80000)
                 b.insert(b.end(), 1 + rng() % 700, static_cast<std::uint8_t>(rng() % 4));
             return b;
         }()},
    };
    for (const DeflateCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            cinema::detail::DeflateFixedHuffman(c.data.data(), static_cast<std::int64_t>(c.data.size())),
            ReferenceDeflate(c.data));
    }
}

struct PngCase {
    const char* name;
    int width, height, channels;
    Bytes (*pixels)(int width, int height, int channels);
};

Bytes Noise(int w, int h, int n) {
    return Random(static_cast<std::size_t>(w) * h * n, 11);
}

// Channel c rises by c + 1 per pixel and by 3 per row, and the cast wraps at 256: x = 100, y = 0,
// c = 2 gives 300, stored as 44.
Bytes Gradient(int w, int h, int n) {
    Bytes b(static_cast<std::size_t>(w) * h * n);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < n; ++c)
                b[(static_cast<std::size_t>(y) * w + x) * n + c] =
                    static_cast<std::uint8_t>(x * (c + 1) + y * 3);
    return b;
}

// Flat areas, hard edges and a few noisy patches, as a rendered venue has them.
Bytes Scene(int w, int h, int n) {
    Bytes b(static_cast<std::size_t>(w) * h * n);
    std::mt19937 rng(3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < n; ++c) {
                // At 640 by 360 the wall covers x from 161 to 479 and y from 73 down, with a
                // bright line at each multiple of 16.
                const bool wall = x > w / 4 && x < 3 * w / 4 && y > h / 5;
                const bool grid = wall && (x % 16 == 0 || y % 16 == 0);
                std::uint8_t v = wall ? (grid ? 230 : 120 + c * 10) : 20;
                // The noise adds 0 to 8, and the brightest value is 230, so the sum stays at 238
                // or less and does not wrap.
                if (x > w / 2 && y > h / 2 && x < w / 2 + 30) v = static_cast<std::uint8_t>(v + rng() % 9);
                b[(static_cast<std::size_t>(y) * w + x) * n + c] = v;
            }
    return b;
}

TEST(PngWriter, FilesAreTheReferenceFiles) {
    // A single row has no row above it and a single column no pixel to the left, the neighbours
    // that PNG filters then take as zero.
    const PngCase cases[] = {
        {"one pixel", 1, 1, 3, Gradient},         {"one row", 257, 1, 3, Gradient},
        {"one column", 1, 300, 4, Gradient},      {"gradient", 37, 23, 3, Gradient},
        {"noise with alpha", 64, 40, 4, Noise},   {"scene", 640, 360, 3, Scene},
        {"scene with alpha", 200, 130, 4, Scene},
    };
    for (const bool serial : {false, true}) {
        // Both modes must give the same bytes, so the way the work is divided among threads may
        // not show in the file.
        maxon::SetParallelLoopsSerial(serial);
        for (const PngCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (serial ? ", serial" : ", parallel"));
            const Bytes pixels = c.pixels(c.width, c.height, c.channels);
            EXPECT_EQ(cinema::detail::EncodePng(pixels.data(), c.width, c.height, c.channels),
                      ReferencePng(pixels, c.width, c.height, c.channels));
        }
    }
    // These tests have no fixture to restore the switch, and later tests in the same process would
    // otherwise run serially.
    maxon::SetParallelLoopsSerial(false);
}

// The fast compression: every kind of picture decodes to its pixels, by a decoder other than the host's.
TEST(PngWriter, FastFilesDecodeToTheirPixels) {
    const PngCase cases[] = {
        {"one pixel", 1, 1, 3, Gradient},
        {"one column", 1, 300, 4, Gradient},
        {"noise with alpha", 64, 40, 4, Noise},
        {"scene", 640, 360, 3, Scene},
    };
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes pixels = c.pixels(c.width, c.height, c.channels);
        const Bytes png = cinema::detail::EncodePng(pixels.data(), c.width, c.height, c.channels,
                                                    cinema::detail::PngCompression::Fast);
        ASSERT_FALSE(png.empty());
        int width = 0, height = 0, channels = 0;
        // The last argument asks for the pixels in the expected channel count, while channels
        // receives the count stored in the file. Comparing it below catches a wrong file format
        // that the conversion would hide.
        unsigned char* decoded = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width,
                                                       &height, &channels, c.channels);
        ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(Bytes(decoded, decoded + pixels.size()), pixels);
        stbi_image_free(decoded);
    }
    const Bytes none(12, 0);
    EXPECT_TRUE(
        cinema::detail::EncodePng(none.data(), 0, 1, 3, cinema::detail::PngCompression::Fast).empty());
}

// RGB bytes beside an alpha plane, as the host's bitmaps hold them: the default still gives the reference
// file of the interleaved pixels, the fast compression a file that decodes to them.
TEST(PngWriter, PlanesGiveTheFileOfTheirInterleavedPixels) {
    const int width = 200, height = 130;
    const Bytes rgba = Scene(width, height, 4);
    Bytes rgb, alpha;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgb.insert(rgb.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i),
                   rgba.begin() + static_cast<std::ptrdiff_t>(i) + 3);
        // i / 4 is the pixel's number, so the lowest three bits of alpha change from pixel to
        // pixel even in flat areas. Pixel 8 has alpha 20, and 20 ^ 1 gives 21.
        alpha.push_back(static_cast<std::uint8_t>(rgba[i + 3] ^ (i / 4 % 7)));
    }
    Bytes interleaved = rgba;
    for (std::size_t i = 0; i < alpha.size(); ++i) interleaved[i * 4 + 3] = alpha[i];
    using cinema::detail::PngCompression;
    EXPECT_EQ(
        cinema::detail::EncodePngPlanes(rgb.data(), alpha.data(), width, height, PngCompression::Default),
        ReferencePng(interleaved, width, height, 4));
    // Without an alpha plane the result must be the three-channel file, not one with an opaque
    // alpha.
    EXPECT_EQ(cinema::detail::EncodePngPlanes(rgb.data(), nullptr, width, height, PngCompression::Default),
              ReferencePng(rgb, width, height, 3));
    for (const bool with_alpha : {true, false}) {
        SCOPED_TRACE(with_alpha ? "rgba" : "rgb");
        const Bytes png = cinema::detail::EncodePngPlanes(rgb.data(), with_alpha ? alpha.data() : nullptr,
                                                          width, height, PngCompression::Fast);
        int w = 0, h = 0, n = 0;
        unsigned char* decoded =
            stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, with_alpha ? 4 : 3);
        ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
        // The decoded pixels are compared with the interleaved form, since the two planes exist
        // only on the input side.
        const Bytes& expected = with_alpha ? interleaved : rgb;
        EXPECT_EQ(Bytes(decoded, decoded + expected.size()), expected);
        EXPECT_EQ(n, with_alpha ? 4 : 3);
        stbi_image_free(decoded);
    }
}

TEST(PngWriter, RefusesSizesItCannotWrite) {
    // Only 12 bytes stand behind every call here, so a refusal must come from the arguments before
    // pixels are read. The last call claims 1048576 by 1024 pixels: 3145728 bytes and a filter
    // byte per row make 3221226496 bytes, above 2^31.
    const Bytes pixels(12, 0);
    EXPECT_TRUE(cinema::detail::EncodePng(pixels.data(), 0, 1, 3).empty());
    EXPECT_TRUE(cinema::detail::EncodePng(pixels.data(), 1, -1, 3).empty());
    EXPECT_TRUE(cinema::detail::EncodePng(pixels.data(), 1, 1, 2).empty());
    EXPECT_TRUE(cinema::detail::EncodePng(nullptr, 1, 1, 3).empty());
    // Rows of 2^31 filtered bytes and more do not fit one zlib stream of this writer.
    EXPECT_TRUE(cinema::detail::EncodePng(pixels.data(), 1 << 20, 1 << 10, 3).empty());
}

}  // namespace
