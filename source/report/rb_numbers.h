// Number texts of the installation report: fixed decimals for the tables and the self checks, and the
// hexadecimal digits of the frame source keys.
#pragma once

#include <cstddef>
#include <string>

#include "host/types.h"

namespace cinema {

// `x` with `decimals` digits after the point (at most 6; below 1 none), the magnitude rounded half away
// from zero; a value that is not finite counts as 0 and a "-" is written only when the rounded value is not
// 0.
std::string RbFixed(double x, Int32 decimals);
// RbFixed appended to `out`, for writers that format many numbers.
void RbAppendFixed(std::string& out, double x, Int32 decimals);
// The longest text RbFixed writes: a sign, the 309 digits of the largest double, the point and 6 decimals.
inline constexpr std::size_t kRbFixedMaxLength = 320;
// RbFixed written into `out`, which has room for kRbFixedMaxLength + 1 bytes; answers its length (no
// terminating zero is counted).
std::size_t RbFormatFixed(double x, Int32 decimals, char* out);

// RbFixed with a decimal comma ("8,8"), as the report's tables print their figures.
std::string RbDecimalComma(double x, Int32 decimals);

// 16 lower-case hexadecimal digits with leading zeros: the digits of the "cam:" and "proj:" keys.
std::string RbObjectKey(UInt64 value);

}  // namespace cinema
