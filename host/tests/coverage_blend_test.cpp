// The blend kernels against the blending rule, (s x a + d x (255 - a) + 127) / 255 rounded down, over its
// whole domain, on every kernel this processor runs.
#include "../src/coverage_blend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace cinema::detail {
namespace {

std::uint8_t Rule(std::uint32_t s, std::uint32_t d, std::uint32_t a) {
    return static_cast<std::uint8_t>((s * a + d * (255 - a) + 127) / 255);
}

TEST(CoverageBlend, DivisionBy255HoldsOverItsWholeDomain) {
    for (std::uint32_t x = 0; x < 65535; ++x) ASSERT_EQ(Div255(x), x / 255) << x;
}

// Every (colour byte, pixel byte, alpha) through each kernel: one run per colour byte holds all 65536
// (pixel, alpha) pairs.
TEST(CoverageBlend, KernelsMatchTheRuleForEveryByteAndAlpha) {
    std::vector<std::uint8_t> alpha(65536), dst(65536);
    for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = static_cast<std::uint8_t>(i >> 8);
    for (const BlendKernel& kernel : AvailableBlendKernels()) {
        for (std::uint32_t s = 0; s < 256; ++s) {
            for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = static_cast<std::uint8_t>(i * 7 + s);
            const BlendColour colour = MakeBlendColour(s, s, s);
            kernel.bytes(dst.data(), alpha.data(), colour, dst.size());
            for (std::size_t i = 0; i < dst.size(); ++i) {
                const auto d = static_cast<std::uint8_t>(i * 7 + s);
                ASSERT_EQ(dst[i], Rule(s, d, alpha[i]))
                    << kernel.name << " s " << s << " d " << int(d) << " a " << int(alpha[i]);
            }
        }
    }
}

// Runs of every length from 0 to 100 bytes with three colour bytes: each byte takes its own colour byte,
// and every byte after the run stays as it was.
TEST(CoverageBlend, RunsOfAnyLengthKeepTheColourPhaseAndTheirEnd) {
    std::mt19937 random(5);
    const auto any = [&random] { return static_cast<std::uint8_t>(random() & 255); };
    for (const BlendKernel& kernel : AvailableBlendKernels()) {
        for (std::size_t count = 0; count <= 100; ++count) {
            const std::uint8_t rgb[3] = {any(), any(), any()};
            const BlendColour colour = MakeBlendColour(rgb[0], rgb[1], rgb[2]);
            std::vector<std::uint8_t> dst(count + 48), alpha(count + 48, 0), before;
            for (auto& b : dst) b = any();
            for (std::size_t i = 0; i < count; ++i) alpha[i] = i % 5 == 0 ? 0 : i % 5 == 1 ? 255 : any();
            before = dst;
            for (std::size_t i = count; i < alpha.size(); ++i) alpha[i] = 255;  // never read
            kernel.bytes(dst.data(), alpha.data(), colour, count);
            for (std::size_t i = 0; i < dst.size(); ++i) {
                const std::uint8_t want = i < count ? Rule(rgb[i % 3], before[i], alpha[i]) : before[i];
                ASSERT_EQ(dst[i], want) << kernel.name << " count " << count << " at " << i;
            }
        }
    }
}

// A row of pixels: each colour byte toward the colour, the alpha toward 255, at the pixel's coverage; the
// clearing blend paints the same and leaves the coverage it read zero, and nothing after it.
TEST(CoverageBlend, CoverageRowsPaintColourAndAlphaByTheRule) {
    std::mt19937 random(9);
    const auto any = [&random] { return static_cast<std::uint8_t>(random() & 255); };
    for (const BlendKernel& kernel : AvailableBlendKernels()) {
        for (std::size_t count = 0; count <= 130; ++count) {
            for (const auto& [padded, clearing] : {std::pair{false, false}, std::pair{true, false},
                                                   std::pair{false, true}, std::pair{true, true}}) {
                const std::uint8_t col[3] = {any(), any(), any()};
                const BlendColour colour = MakeBlendColour(col[0], col[1], col[2]);
                const std::size_t room = count + kCoveragePadding;
                // A guard byte past the padding, which a clearing blend leaves as it is.
                std::vector<std::uint8_t> rgb(room * 3), alpha(room), coverage(room + 1, 0);
                coverage[room] = 1;
                for (auto& b : rgb) b = any();
                for (std::size_t i = 0; i < room; ++i) alpha[i] = i % 3 == 0 ? 255 : any();
                // Zero runs longer than a vector, opaque runs and everything between.
                for (std::size_t i = 0; i < count; ++i)
                    coverage[i] = (i / 40) % 2 == 1 ? 0 : i % 7 == 0 ? 255 : any();
                const auto rgb0 = rgb, alpha0 = alpha, coverage0 = coverage;
                if (clearing) {
                    kernel.clearing(rgb.data(), alpha.data(), coverage.data(), count, colour, padded);
                    const std::size_t read = padded ? (count + 31) / 32 * 32 : count;
                    for (std::size_t i = 0; i <= room; ++i)
                        ASSERT_EQ(coverage[i], i < read ? 0 : coverage0[i])
                            << kernel.name << " count " << count << " coverage " << i;
                } else {
                    kernel.coverage(rgb.data(), alpha.data(), coverage.data(), count, colour, padded);
                    ASSERT_EQ(coverage, coverage0) << kernel.name << " count " << count;
                }
                for (std::size_t i = 0; i < room; ++i) {
                    const std::uint8_t c = i < count ? coverage0[i] : 0;
                    for (int k = 0; k < 3; ++k) {
                        ASSERT_EQ(rgb[3 * i + k], Rule(col[k], rgb0[3 * i + k], c))
                            << kernel.name << " count " << count << " pixel " << i << " byte " << k;
                    }
                    ASSERT_EQ(alpha[i], Rule(255, alpha0[i], c))
                        << kernel.name << " count " << count << " alpha " << i;
                }
            }
        }
    }
}

// A box of rows in one call, its planes and coverage each with a step of their own: every row painted by
// the rule and its coverage cleared (up to the padding when padded), the bytes between rows untouched.
TEST(CoverageBlend, BoxesOfRowsPaintEachRowByTheRule) {
    std::mt19937 random(21);
    const auto any = [&random] { return static_cast<std::uint8_t>(random() & 255); };
    for (const BlendKernel& kernel : AvailableBlendKernels()) {
        for (const std::size_t count : {1, 31, 32, 45, 100}) {
            for (const std::size_t rows : {1, 2, 5}) {
                for (const bool padded : {false, true}) {
                    const std::uint8_t col[3] = {any(), any(), any()};
                    const BlendColour colour = MakeBlendColour(col[0], col[1], col[2]);
                    const std::size_t read = padded ? (count + 31) / 32 * 32 : count;
                    // Steps past each row's padding, so that a row's neighbours show any stray write.
                    const std::size_t width = read + 7, coverage_step = read + 16;
                    std::vector<std::uint8_t> rgb(width * 3 * rows), alpha(width * rows),
                        coverage(coverage_step * rows);
                    for (auto& b : rgb) b = any();
                    for (auto& b : alpha) b = any();
                    for (std::size_t k = 0; k < rows; ++k) {
                        for (std::size_t i = 0; i < coverage_step; ++i)
                            coverage[k * coverage_step + i] = i < count  ? (i % 5 == 0 ? 0 : any())
                                                              : i < read ? 0
                                                                         : 9;
                    }
                    const auto rgb0 = rgb, alpha0 = alpha, coverage0 = coverage;
                    kernel.clearing_rows({rgb.data(), width * 3, alpha.data(), width, coverage.data(),
                                          coverage_step, count, rows},
                                         colour, padded);
                    for (std::size_t k = 0; k < rows; ++k) {
                        SCOPED_TRACE(std::string(kernel.name) + " count " + std::to_string(count) + " row " +
                                     std::to_string(k) + (padded ? " padded" : ""));
                        for (std::size_t i = 0; i < coverage_step; ++i) {
                            const std::size_t at = k * coverage_step + i;
                            ASSERT_EQ(coverage[at], i < read ? 0 : coverage0[at]) << "coverage " << i;
                        }
                        for (std::size_t i = 0; i < width; ++i) {
                            const std::uint8_t c = i < count ? coverage0[k * coverage_step + i] : 0;
                            for (std::size_t b = 0; b < 3; ++b) {
                                const std::size_t at = (k * width + i) * 3 + b;
                                ASSERT_EQ(rgb[at], Rule(col[b], rgb0[at], c))
                                    << "pixel " << i << " byte " << b;
                            }
                            ASSERT_EQ(alpha[k * width + i], Rule(255, alpha0[k * width + i], c))
                                << "alpha " << i;
                        }
                    }
                }
            }
        }
    }
}

// Rows whose alpha changes between opaque and partly transparent stretches of whole vectors, under
// coverage everywhere: the alpha of every pixel follows the rule, however the stretches follow each other.
TEST(CoverageBlend, AlphaFollowsTheRuleAcrossOpaqueAndTransparentStretches) {
    std::mt19937 random(17);
    const auto any = [&random] { return static_cast<std::uint8_t>(random() & 255); };
    // One letter per 32 pixels: o opaque, t transparent (0), m mixed (a random alpha, some 255).
    const BlendColour kColour = MakeBlendColour(200, 40, 90);
    const char* const layouts[] = {"oooo", "tooo", "otoo", "oomo", "mooo", "tttt", "omot", "ooot"};
    for (const BlendKernel& kernel : AvailableBlendKernels()) {
        for (const char* layout : layouts) {
            for (const bool clearing : {false, true}) {
                const std::size_t count = 32 * std::strlen(layout) - 5;  // a tail after the whole vectors
                const std::size_t room = count + kCoveragePadding;
                std::vector<std::uint8_t> rgb(room * 3), alpha(room, 255), coverage(room, 0);
                for (auto& b : rgb) b = any();
                for (std::size_t i = 0; i < count; ++i) {
                    const char kind = layout[i / 32];
                    alpha[i] = kind == 'o' ? 255 : kind == 't' ? 0 : i % 4 == 0 ? 255 : any();
                    coverage[i] = static_cast<std::uint8_t>(1 + any() % 255);
                }
                const auto rgb0 = rgb, alpha0 = alpha, coverage0 = coverage;
                if (clearing) {
                    kernel.clearing(rgb.data(), alpha.data(), coverage.data(), count, kColour, true);
                } else {
                    kernel.coverage(rgb.data(), alpha.data(), coverage.data(), count, kColour, true);
                }
                for (std::size_t i = 0; i < room; ++i) {
                    const std::uint8_t c = i < count ? coverage0[i] : 0;
                    ASSERT_EQ(alpha[i], Rule(255, alpha0[i], c))
                        << kernel.name << " " << layout << " alpha " << i;
                    ASSERT_EQ(rgb[3 * i + 1], Rule(40, rgb0[3 * i + 1], c))
                        << kernel.name << " " << layout << " green " << i;
                }
            }
        }
    }
}

}  // namespace
}  // namespace cinema::detail
