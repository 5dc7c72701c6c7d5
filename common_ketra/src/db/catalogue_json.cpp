/*
 * Reads single values out of JSON without failing on an unexpected type, and converts between
 * texts, doubles and 32-bit ids with defined results at the range ends. JsonMember and JsonElement
 * give a pointer or none, which JsonNumberOr and JsonText accept directly, so a lookup and its
 * default chain without a check between them.
 */
#include "db/catalogue_json.h"

#include <cmath>
#include <limits>

#include "math/number_text.h"

namespace common_ketra {

double JsonNumberOr(const nlohmann::json* value, double fallback) {
    if (!value || value->is_null()) return fallback;
    // Unsigned values also count as integers, so they are tested first; read as int64, one above
    // 9223372036854775807 would turn negative.
    if (value->is_number_integer() && value->is_number_unsigned()) return static_cast<double>(value->get<std::uint64_t>());
    if (value->is_number_integer()) return static_cast<double>(value->get<std::int64_t>());
    if (value->is_number_float()) return value->get<double>();
    if (value->is_string()) {
        // Whatever the process locale, a full stop is the decimal separator.
        const std::string& text = value->get_ref<const std::string&>();
        const char* end = nullptr;
        const double parsed = ParseDouble(text.c_str(), &end);
        // An end pointer still at the start means that no number was read. "12.5 kg" gives 12.5.
        return end == text.c_str() ? 0.0 : parsed;
    }
    if (value->is_boolean()) return value->get<bool>() ? 1.0 : 0.0;
    return 0.0;
}

std::string JsonText(const nlohmann::json* value, const std::string& fallback) {
    if (!value) return fallback;
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number_unsigned()) return std::to_string(value->get<std::uint64_t>());
    if (value->is_number_integer()) return std::to_string(value->get<std::int64_t>());
    if (value->is_number_float()) {
        const double number = std::trunc(value->get<double>());
        // Beyond 64 bits the conversion has no value; the nearest end stands in for it.
        if (std::isnan(number)) return fallback;
        // As a double this constant is 2^63, one past the largest int64, so the comparison must
        // include equality. Infinities end up in these two branches too.
        if (number >= 9223372036854775807.0) return std::to_string(std::numeric_limits<std::int64_t>::max());
        if (number <= -9223372036854775808.0) return std::to_string(std::numeric_limits<std::int64_t>::min());
        return std::to_string(static_cast<std::int64_t>(number));
    }
    return fallback;
}

std::int32_t ParseId(std::string_view text) {
    if (text.empty()) return 0;
    std::int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        const int digit = c - '0';
        // Tests before multiplying, so `value` never overflows: after 214748364 a digit 7 passes
        // and gives 2147483647, while an 8 lowers the limit to 214748363 and gives 0.
        if (value > (std::numeric_limits<std::int32_t>::max() - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    return value;
}

std::int32_t TruncateToInt32(double value, std::int32_t if_nan) {
    // NaN compares false with both limits and would otherwise reach the cast, which is undefined
    // for it.
    if (std::isnan(value)) return if_nan;
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// The pointer refers into `value` and is good only while that stays alive and unchanged. A member
// holding null gives a pointer to a null value, not none.
const nlohmann::json* JsonMember(const nlohmann::json& value, const char* key) {
    if (!value.is_object()) return nullptr;
    const auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

const nlohmann::json* JsonElement(const nlohmann::json& value, std::size_t index) {
    // The index is checked first because the const operator[] does no bounds check of its own.
    if (!value.is_array() || index >= value.size()) return nullptr;
    return &value[index];
}

}  // namespace common_ketra
