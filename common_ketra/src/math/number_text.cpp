/*
 * Converts between numbers and text without depending on the process locale. FormatFixed writes
 * through std::to_chars, which ignores the locale, and ParseDouble hands a cached "C" locale to
 * strtod_l. Throw ratio and lux texts pick a precision by magnitude and then use FormatFixed,
 * while an image ratio is first reduced to two whole numbers and then joined with a colon.
 */
#include "math/number_text.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

namespace common_ketra {
namespace {

// A double's exact decimal expansion ends within 1074 fractional digits, so no precision above this
// changes a digit; it also bounds the buffer below.
constexpr int32_t kMaxDecimals = 1100;

locale_t ClassicLocale() {
    // The "C" locale is built into the C library; this never allocates and is never freed.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// lround of a ratio term; non-finite, negative or out-of-range values count as 0.
int32_t RoundRatioTerm(double v) {
    // The negated comparisons also catch NaN. Values below 0.5 would round to 0 anyway, and the
    // upper test comes before rounding so that the result fits into 32 bits.
    if (!(v >= 0.5) || !(v < static_cast<double>(std::numeric_limits<int32_t>::max()))) return 0;
    return static_cast<int32_t>(std::lround(v));
}

}  // namespace

std::string FormatFixed(double value, int32_t decimals) {
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    // Room for a sign, the 309 integer digits of the largest double, the point, the clamped
    // decimals and some spare, so the conversion cannot run out of space and its error code needs
    // no check.
    char buffer[1 + 309 + 1 + kMaxDecimals + 8];
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, r.ptr);
}

double ParseDouble(const char* text, const char** end) {
    char* stop = nullptr;
    const double v = strtod_l(text, &stop, ClassicLocale());
    *end = stop;
    return v;
}

std::string FormatThrowRatio(double value, ThrowRatioTextStyle style, int32_t decimals, bool trim) {
    std::string text;
    switch (style) {
        case ThrowRatioTextStyle::Gauge:
            // The precision is chosen before rounding, so 9.999 becomes "10.00" and not "10.0".
            text = FormatFixed(value, value < 10.0 ? 2 : value < 100.0 ? 1 : 0);
            break;
        case ThrowRatioTextStyle::Compact:
            text = FormatFixed(value, value < 1.0 ? 2 : value < 10.0 ? 1 : 0);
            break;
        case ThrowRatioTextStyle::Field:
            text = FormatFixed(value, 3);
            break;
        default:
            text = FormatFixed(value, std::max(decimals, 0));
            break;
    }
    if (text.size() > 63) text.resize(63);  // the text is written into a 64-byte buffer
    const bool fixed = style != ThrowRatioTextStyle::Gauge && style != ThrowRatioTextStyle::Compact &&
                       style != ThrowRatioTextStyle::Field;
    // "2.500" becomes "2.5" and "2.000" becomes "2.0". The search for a point keeps "100" from
    // losing its zeros.
    if (fixed && trim && text.find('.') != std::string::npos) {
        while (text.size() >= 2 && text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
    }
    return text;
}

std::pair<int32_t, int32_t> ReduceImageRatio(double ratio_h, double ratio_v, int32_t matrix_h,
                                             int32_t matrix_v, bool eight_five_as_sixteen_ten) {
    int32_t h = RoundRatioTerm(ratio_h);
    int32_t v = RoundRatioTerm(ratio_v);
    // One unusable term discards the stored pair as a whole. For 1920 x 1200 the divisor is 240,
    // giving 8:5, or 16:10 with the flag set; a stored 8:5 is not rewritten, since that step sits
    // inside this branch.
    if (matrix_h > 0 && matrix_v > 0 && (h == 0 || v == 0)) {
        const int32_t g = std::gcd(matrix_h, matrix_v);
        h = matrix_h / g;
        v = matrix_v / g;
        if (eight_five_as_sixteen_ten && h == 8 && v == 5) {
            h = 16;
            v = 10;
        }
    }
    if (h > 0 && v > 0) return {h, v};
    return {0, 0};
}

std::string FormatImageRatio(double ratio_h, double ratio_v, int32_t matrix_h, int32_t matrix_v,
                             bool eight_five_as_sixteen_ten) {
    const auto [h, v] = ReduceImageRatio(ratio_h, ratio_v, matrix_h, matrix_v, eight_five_as_sixteen_ten);
    if (h <= 0 || v <= 0) return {};
    return std::to_string(h) + ":" + std::to_string(v);
}

std::string FormatLux(double lux) {
    std::string text;
    // The unit and precision follow the unrounded value, so 99.96 gives "100.0 lux" and 9999.6
    // gives "10000 lux".
    if (lux >= 10000.0) {
        text = FormatFixed(lux / 1000.0, 1) + " klux";
    } else if (lux >= 100.0) {
        text = FormatFixed(lux, 0) + " lux";
    } else {
        text = FormatFixed(lux, 1) + " lux";
    }
    if (text.size() > 63) text.resize(63);
    return text;
}

}  // namespace common_ketra
