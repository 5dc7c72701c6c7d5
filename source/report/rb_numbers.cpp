#include "report/rb_numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace cinema {

namespace {

// From here on every double is a whole number and no longer fits the integer conversion safely.
constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53

constexpr double kPowersOfTen[7] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0};

}  // namespace

std::size_t RbFormatFixed(double x, Int32 decimals, char* out) {
    const int d = std::clamp(decimals, 0, 6);
    if (!std::isfinite(x)) x = 0.0;
    const double scaled = std::abs(x) * kPowersOfTen[d];
    if (!(scaled < kExactIntegerLimit)) {
        // Written from the double's own digits; such a value is far from 0.
        const int n = std::snprintf(out, kRbFixedMaxLength + 1, "%s%.*f", x < 0.0 ? "-" : "", d, std::abs(x));
        return static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(kRbFixedMaxLength)));
    }
    auto units = static_cast<unsigned long long>(std::round(scaled));
    // Written backwards from the last digit: at least d + 1 digits, the point, the sign.
    char text[32];
    char* const end = text + sizeof text;
    char* p = end;
    const bool negative = x < 0.0 && units != 0;
    for (int i = 0; i < d; ++i, units /= 10) *--p = static_cast<char>('0' + units % 10);
    if (d > 0) *--p = '.';
    do {
        *--p = static_cast<char>('0' + units % 10);
        units /= 10;
    } while (units != 0);
    if (negative) *--p = '-';
    std::memcpy(out, p, static_cast<std::size_t>(end - p));
    return static_cast<std::size_t>(end - p);
}

void RbAppendFixed(std::string& out, double x, Int32 decimals) {
    char text[kRbFixedMaxLength + 1];
    out.append(text, RbFormatFixed(x, decimals, text));
}

std::string RbFixed(double x, Int32 decimals) {
    std::string text;
    RbAppendFixed(text, x, decimals);
    return text;
}

std::string RbDecimalComma(double x, Int32 decimals) {
    std::string text = RbFixed(x, decimals);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::string RbObjectKey(UInt64 value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4) text[i] = kDigits[value & 0xf];
    return text;
}

}  // namespace cinema
