#include "coverage_blend.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HALYX_BLEND_X86 1
#endif

namespace cinema::detail {

BlendColour MakeBlendColour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    BlendColour colour;
    for (std::size_t i = 0; i < BlendColour::kSize; i += 3) {
        colour.bytes[i] = r;
        if (i + 1 < BlendColour::kSize) colour.bytes[i + 1] = g;
        if (i + 2 < BlendColour::kSize) colour.bytes[i + 2] = b;
    }
    for (std::size_t i = 0; i < BlendColour::kSize; ++i)
        colour.biased[i] = static_cast<std::uint8_t>(colour.bytes[i] ^ 0x80);
    return colour;
}

const BlendColour& OpaqueBytes() {
    static const BlendColour opaque = MakeBlendColour(255, 255, 255);
    return opaque;
}

namespace {

void BlendScalar(std::uint8_t* dst, const std::uint8_t* alpha, const BlendColour& colour, std::size_t count) {
    std::size_t phase = 0;
    for (std::size_t i = 0; i < count; ++i) {
        dst[i] = BlendByte(colour.bytes[phase], dst[i], alpha[i]);
        phase = phase == 2 ? 0 : phase + 1;
    }
}

// The scalar blend of the bytes from `first` on, whose colour phase is first % 3.
void BlendTail(std::uint8_t* dst, const std::uint8_t* alpha, const BlendColour& colour, std::size_t first,
               std::size_t count) {
    for (std::size_t i = first; i < count; ++i) dst[i] = BlendByte(colour.bytes[i % 3], dst[i], alpha[i]);
}

#ifdef HALYX_BLEND_X86

// 16 bytes in 16-bit lanes: s x a + d x (255 - a) + 128 fits them, and its high half after a product
// with 257 is (x - 1) / 255 for every x below 65536.
inline __m128i Blend16Sse2(__m128i d, __m128i a, __m128i s) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low_byte = _mm_set1_epi16(0x00FF);
    const __m128i half = _mm_set1_epi16(128);
    const __m128i k257 = _mm_set1_epi16(257);
    const auto half_blend = [&](__m128i dw, __m128i aw, __m128i sw) {
        const __m128i x = _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(sw, aw), _mm_mullo_epi16(dw, _mm_xor_si128(aw, low_byte))), half);
        return _mm_mulhi_epu16(x, k257);
    };
    const __m128i lo =
        half_blend(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(s, zero));
    const __m128i hi =
        half_blend(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(s, zero));
    return _mm_packus_epi16(lo, hi);
}

inline void Chunk16Sse2(std::uint8_t* dst, const std::uint8_t* alpha, const BlendColour& colour,
                        std::size_t at) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + at));
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha + at));
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour.bytes + at % 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at), Blend16Sse2(d, a, s));
}

void BlendSse2(std::uint8_t* dst, const std::uint8_t* alpha, const BlendColour& colour, std::size_t count) {
    std::size_t at = 0;
    for (; at + 16 <= count; at += 16) Chunk16Sse2(dst, alpha, colour, at);
    BlendTail(dst, alpha, colour, at, count);
}

// With byte products summed in pairs: (s - 128) x a + (d - 128) x (255 - a) lies within a signed 16-bit
// lane, and adding 128 x 255 + 128 (flipping the lane's top bit) gives s x a + d x (255 - a) + 128.
__attribute__((target("avx2"))) inline __m256i Blend32Avx2(__m256i d, __m256i a, __m256i s_biased) {
    const __m256i na = _mm256_xor_si256(a, _mm256_set1_epi8(-1));
    const __m256i db = _mm256_xor_si256(d, _mm256_set1_epi8(static_cast<char>(0x80)));
    const __m256i top = _mm256_set1_epi16(static_cast<short>(0x8000));
    const __m256i k257 = _mm256_set1_epi16(257);
    __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, na), _mm256_unpacklo_epi8(s_biased, db));
    __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, na), _mm256_unpackhi_epi8(s_biased, db));
    lo = _mm256_mulhi_epu16(_mm256_xor_si256(lo, top), k257);
    hi = _mm256_mulhi_epu16(_mm256_xor_si256(hi, top), k257);
    return _mm256_packus_epi16(lo, hi);  // both in-lane, so the bytes keep their order
}

__attribute__((target("avx2"))) inline void Chunk32Avx2(std::uint8_t* dst, const std::uint8_t* alpha,
                                                        const BlendColour& colour, std::size_t at) {
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + at));
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(alpha + at));
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colour.biased + at % 3));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + at), Blend32Avx2(d, a, s));
}

__attribute__((target("avx2"))) void BlendAvx2(std::uint8_t* dst, const std::uint8_t* alpha,
                                               const BlendColour& colour, std::size_t count) {
    std::size_t at = 0;
    for (; at + 32 <= count; at += 32) Chunk32Avx2(dst, alpha, colour, at);
    if (at + 16 <= count) {
        Chunk16Sse2(dst, alpha, colour, at);
        at += 16;
    }
    BlendTail(dst, alpha, colour, at, count);
}

#endif

// Whole pieces of the coverage tripled for the colour bytes, then blended by the byte kernels.
void BlendCoverageWith(const BlendKernel& kernel, std::uint8_t* rgb, std::uint8_t* alpha,
                       const std::uint8_t* coverage, std::size_t count, const BlendColour& colour) {
    constexpr std::size_t kPiece = 64;
    std::uint8_t tripled[3 * kPiece];
    for (std::size_t at = 0; at < count; at += kPiece) {
        const std::size_t n = std::min(kPiece, count - at);
        for (std::size_t k = 0; k < n; ++k)
            tripled[3 * k] = tripled[3 * k + 1] = tripled[3 * k + 2] = coverage[at + k];
        kernel.bytes(rgb + 3 * at, tripled, colour, 3 * n);
        kernel.bytes(alpha + at, coverage + at, OpaqueBytes(), n);
    }
}

void BlendCoverageScalar(std::uint8_t* rgb, std::uint8_t* alpha, const std::uint8_t* coverage,
                         std::size_t count, const BlendColour& colour, bool) {
    BlendCoverageWith(AvailableBlendKernels()[0], rgb, alpha, coverage, count, colour);
}

std::size_t ReadLength(std::size_t count, bool padded) {
    return padded ? (count + kCoveragePadding - 1) / kCoveragePadding * kCoveragePadding : count;
}

// A kernel's blend, then its coverage cleared.
template <BlendCoverage kBlend>
void BlendThenClear(std::uint8_t* rgb, std::uint8_t* alpha, std::uint8_t* coverage, std::size_t count,
                    const BlendColour& colour, bool padded) {
    kBlend(rgb, alpha, coverage, count, colour, padded);
    std::memset(coverage, 0, ReadLength(count, padded));
}

// A row kernel over each row of the box.
template <BlendClearingCoverage kRow>
void ClearingRows(const CoverageRows& box, const BlendColour& colour, bool padded) {
    for (std::size_t k = 0; k < box.rows; ++k) {
        kRow(box.rgb + k * box.rgb_step, box.alpha + k * box.alpha_step, box.coverage + k * box.coverage_step,
             box.count, colour, padded);
    }
}

#ifdef HALYX_BLEND_X86

void BlendCoverageSse2(std::uint8_t* rgb, std::uint8_t* alpha, const std::uint8_t* coverage,
                       std::size_t count, const BlendColour& colour, bool) {
    BlendCoverageWith(AvailableBlendKernels()[1], rgb, alpha, coverage, count, colour);
}

// Pixels whose alpha is 255 keep it (255 x a + 255 x (255 - a) is 255 x 255), as do uncovered ones: where
// each pixel has 255 - alpha or its coverage zero.
__attribute__((target("avx2"))) inline bool AlphaStays(__m256i alpha, __m256i coverage) {
    const __m256i least = _mm256_min_epu8(_mm256_xor_si256(alpha, _mm256_set1_epi8(-1)), coverage);
    return _mm256_testz_si256(least, least);
}

// The tables and colour vectors of the AVX2 coverage blend, made once for any number of rows.
struct Avx2Blend {
    __m256i t01, t20, t12;  // each lane's pixel for each byte of the tripled coverage
    __m256i s0, s1, s2;     // the colour at byte offsets 0, 32 and 64 of 96 (a multiple of 3 bytes)
    __m256i opaque;
};

__attribute__((target("avx2"))) inline Avx2Blend MakeAvx2Blend(const BlendColour& colour) {
    // Vector k's lanes start on bytes 32k and 32k + 16, pixels 16 to 31 sit in the upper lane.
    const __m128i t0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m128i t1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m128i t2 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    Avx2Blend blend;
    blend.t01 = _mm256_set_m128i(t1, t0);
    blend.t20 = _mm256_set_m128i(t0, t2);
    blend.t12 = _mm256_set_m128i(t2, t1);
    blend.s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colour.biased));
    blend.s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colour.biased + 2));
    blend.s2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colour.biased + 1));
    blend.opaque = _mm256_set1_epi8(0x7F);
    return blend;
}

// One block's colour bytes at its coverage `c`, 32 pixels from `px`; `kClear`: the coverage zeroed.
template <bool kClear, typename Coverage>
__attribute__((target("avx2"), always_inline)) inline void ColourBlockAvx2(const Avx2Blend& k,
                                                                           std::uint8_t* rgb,
                                                                           Coverage* coverage, std::size_t px,
                                                                           __m256i c) {
    // Pixels 0 to 15 in both lanes for the first vector, 16 to 31 in both for the third (loaded so).
    const auto* half = reinterpret_cast<const __m128i*>(coverage + px);
    const __m256i a0 = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_loadu_si128(half)), k.t01);
    const __m256i a1 = _mm256_shuffle_epi8(c, k.t20);
    const __m256i a2 = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_loadu_si128(half + 1)), k.t12);
    if constexpr (kClear)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(coverage + px), _mm256_setzero_si256());
    auto* out = reinterpret_cast<__m256i*>(rgb + 3 * px);
    _mm256_storeu_si256(out, Blend32Avx2(_mm256_loadu_si256(out), a0, k.s0));
    _mm256_storeu_si256(out + 1, Blend32Avx2(_mm256_loadu_si256(out + 1), a1, k.s1));
    _mm256_storeu_si256(out + 2, Blend32Avx2(_mm256_loadu_si256(out + 2), a2, k.s2));
}

// 32 pixels at a time: all-zero coverage skipped, each coverage tripled in place by byte shuffles;
// `kClear`: each piece of coverage with ink is zeroed once read.
template <bool kClear, typename Coverage>
__attribute__((target("avx2"), always_inline)) inline void BlendRowAvx2(const Avx2Blend& k, std::uint8_t* rgb,
                                                                        std::uint8_t* alpha,
                                                                        Coverage* coverage, std::size_t count,
                                                                        const BlendColour& colour,
                                                                        bool padded) {
    // Whole vectors, the last one into the padding when there is one.
    const std::size_t end = padded ? count : count / 32 * 32;
    std::size_t px = 0;
    // The alpha is tested for staying until a block's does not: a row over transparent pixels soon stops
    // testing, one over opaque pixels keeps skipping the alpha's blend.
    for (; px < end; px += 32) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coverage + px));
        if (_mm256_testz_si256(c, c)) continue;
        ColourBlockAvx2<kClear>(k, rgb, coverage, px, c);
        auto* a = reinterpret_cast<__m256i*>(alpha + px);
        const __m256i d = _mm256_loadu_si256(a);
        if (!AlphaStays(d, c)) {
            _mm256_storeu_si256(a, Blend32Avx2(d, c, k.opaque));
            px += 32;
            break;
        }
    }
    for (; px < end; px += 32) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coverage + px));
        if (_mm256_testz_si256(c, c)) continue;
        ColourBlockAvx2<kClear>(k, rgb, coverage, px, c);
        auto* a = reinterpret_cast<__m256i*>(alpha + px);
        _mm256_storeu_si256(a, Blend32Avx2(_mm256_loadu_si256(a), c, k.opaque));
    }
    if (px < count) {
        BlendCoverageWith(AvailableBlendKernels()[2], rgb + 3 * px, alpha + px, coverage + px, count - px,
                          colour);
        if constexpr (kClear) std::memset(coverage + px, 0, count - px);
    }
}

template <bool kClear, typename Coverage>
__attribute__((target("avx2"))) inline void BlendCoverageAvx2With(std::uint8_t* rgb, std::uint8_t* alpha,
                                                                  Coverage* coverage, std::size_t count,
                                                                  const BlendColour& colour, bool padded) {
    BlendRowAvx2<kClear>(MakeAvx2Blend(colour), rgb, alpha, coverage, count, colour, padded);
}

__attribute__((target("avx2"))) void BlendCoverageAvx2(std::uint8_t* rgb, std::uint8_t* alpha,
                                                       const std::uint8_t* coverage, std::size_t count,
                                                       const BlendColour& colour, bool padded) {
    BlendCoverageAvx2With<false>(rgb, alpha, coverage, count, colour, padded);
}

__attribute__((target("avx2"))) void BlendClearingCoverageAvx2(std::uint8_t* rgb, std::uint8_t* alpha,
                                                               std::uint8_t* coverage, std::size_t count,
                                                               const BlendColour& colour, bool padded) {
    BlendCoverageAvx2With<true>(rgb, alpha, coverage, count, colour, padded);
}

__attribute__((target("avx2"))) void BlendClearingRowsAvx2(const CoverageRows& box, const BlendColour& colour,
                                                           bool padded) {
    const Avx2Blend blend = MakeAvx2Blend(colour);
    for (std::size_t k = 0; k < box.rows; ++k) {
        BlendRowAvx2<true>(blend, box.rgb + k * box.rgb_step, box.alpha + k * box.alpha_step,
                           box.coverage + k * box.coverage_step, box.count, colour, padded);
    }
}

#endif

struct Kernels {
    std::array<BlendKernel, 3> all{};
    std::size_t count = 0;
    const BlendKernel* active = nullptr;

    Kernels() {
        all[count++] = {"scalar", BlendScalar, BlendCoverageScalar, BlendThenClear<BlendCoverageScalar>,
                        ClearingRows<BlendThenClear<BlendCoverageScalar>>};
#ifdef HALYX_BLEND_X86
        all[count++] = {"sse2", BlendSse2, BlendCoverageSse2, BlendThenClear<BlendCoverageSse2>,
                        ClearingRows<BlendThenClear<BlendCoverageSse2>>};
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2"))
            all[count++] = {"avx2", BlendAvx2, BlendCoverageAvx2, BlendClearingCoverageAvx2,
                            BlendClearingRowsAvx2};
#endif
        active = &all[count - 1];
    }
};

const Kernels& TheKernels() {
    static const Kernels kernels;
    return kernels;
}

}  // namespace

const BlendKernel& ActiveBlendKernel() {
    return *TheKernels().active;
}

std::span<const BlendKernel> AvailableBlendKernels() {
    const Kernels& k = TheKernels();
    return {k.all.data(), k.count};
}

}  // namespace cinema::detail
