// Number texts of the installation report: fixed decimals for the tables and the self checks, and the
// hexadecimal digits of the frame source keys.
#pragma once

#include <string>

#include "host/types.h"

namespace cinema {

// `x` with `decimals` digits after the point (at most 6; below 1 none), the magnitude rounded half away
// from zero; a value that is not finite counts as 0 and a "-" is written only when the rounded value is not
// 0.
std::string RbFixed(double x, Int32 decimals);

// RbFixed with a decimal comma ("8,8"), as the report's tables print their figures.
std::string RbDecimalComma(double x, Int32 decimals);

// 16 lower-case hexadecimal digits with leading zeros: the digits of the "cam:" and "proj:" keys.
std::string RbObjectKey(UInt64 value);

}  // namespace cinema
