#include "report/rb_numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cinema {

namespace {

// From here on every double is a whole number and no longer fits the integer conversion safely.
constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53

}  // namespace

std::string RbFixed(double x, Int32 decimals) {
    const int d = std::clamp(decimals, 0, 6);
    if (!std::isfinite(x)) x = 0.0;
    const double scaled = std::abs(x) * std::pow(10.0, d);
    if (!(scaled < kExactIntegerLimit)) {
        // Written from the double's own digits; such a value is far from 0.
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, "%s%.*f", x < 0.0 ? "-" : "", d, std::abs(x));
        return buffer;
    }
    const auto units = static_cast<unsigned long long>(std::round(scaled));
    std::string digits = std::to_string(units);
    if (digits.size() <= static_cast<std::size_t>(d)) digits.insert(0, d + 1 - digits.size(), '0');
    std::string text = x < 0.0 && units != 0 ? "-" : "";
    text += digits.substr(0, digits.size() - d);
    if (d > 0) {
        text += '.';
        text += digits.substr(digits.size() - d);
    }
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
