#include "report/rb_numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cinema {

namespace {

// From here on every double is a whole number and no longer fits the integer conversion safely.
constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53

constexpr double kPowersOfTen[7] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0};

}  // namespace

void RbAppendFixed(std::string& out, double x, Int32 decimals) {
    const int d = std::clamp(decimals, 0, 6);
    if (!std::isfinite(x)) x = 0.0;
    const double scaled = std::abs(x) * kPowersOfTen[d];
    if (!(scaled < kExactIntegerLimit)) {
        // Written from the double's own digits; such a value is far from 0.
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, "%s%.*f", x < 0.0 ? "-" : "", d, std::abs(x));
        out += buffer;
        return;
    }
    auto units = static_cast<unsigned long long>(std::round(scaled));
    // Written backwards from the last digit: at least d + 1 digits, the point, the sign.
    char text[32];
    char* p = text + sizeof text;
    const bool negative = x < 0.0 && units != 0;
    for (int i = 0; i < d; ++i, units /= 10) *--p = static_cast<char>('0' + units % 10);
    if (d > 0) *--p = '.';
    do {
        *--p = static_cast<char>('0' + units % 10);
        units /= 10;
    } while (units != 0);
    if (negative) *--p = '-';
    out.append(p, text + sizeof text);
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
