// Number texts: throw ratios, image ratios and illuminance, plus the locale-free number reading and
// writing that every text and formula of the engine uses (full stop as decimal separator, whatever locale
// the process runs in).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace common_ketra {

// printf "%.*f" in the "C" locale. Decimals below 0 count as 0, above 1100 as 1100 (a double has no
// non-zero digit beyond the 1074th, so only trailing zeros are left out).
std::string FormatFixed(double value, int32_t decimals);

// strtod in the "C" locale: reads what strtod accepts at `text` (leading blanks, sign, digits with a full
// stop, exponent, hexadecimal, inf and nan forms) and sets `end` past the bytes read (`end` == `text`
// when nothing was read). `text` must be NUL-terminated.
double ParseDouble(const char* text, const char** end);

enum class ThrowRatioTextStyle : int32_t {
    Gauge = 0,    // gauge labels: "%.2f" below 10, "%.1f" below 100, else "%.0f"
    Compact = 1,  // logarithmic scale labels: "%.2f" below 1, "%.1f" below 10, else "%.0f"
    Field = 2,    // tables and fields: "%.3f"
    Fixed = 3,    // the given decimals, optionally trimmed; every other value behaves as Fixed
};

// At most 63 characters. `decimals` and `trim` matter only for Fixed; trim removes trailing zeros but
// keeps one digit behind the point.
std::string FormatThrowRatio(double value, ThrowRatioTextStyle style, int32_t decimals = 2,
                             bool trim = false);
// The same with the style as its number (0 Gauge, 1 Compact, 2 Field, anything else Fixed).
inline std::string FormatThrowRatio(double value, int32_t style, int32_t decimals = 2, bool trim = false) {
    return FormatThrowRatio(value, static_cast<ThrowRatioTextStyle>(style), decimals, trim);
}

// (horizontal, vertical); (0, 0) when there is no ratio. A stored ratio with both parts positive is used
// as stored; otherwise the native resolution is reduced by its greatest common divisor.
std::pair<int32_t, int32_t> ReduceImageRatio(double ratio_h, double ratio_v, int32_t matrix_h,
                                             int32_t matrix_v, bool eight_five_as_sixteen_ten);

// "16:9", or empty when there is no ratio.
std::string FormatImageRatio(double ratio_h, double ratio_v, int32_t matrix_h, int32_t matrix_v,
                             bool eight_five_as_sixteen_ten);

// "12.3 klux" from 10000 up, "250 lux" from 100 up, "99.5 lux" below.
std::string FormatLux(double lux);

}  // namespace common_ketra
