// A JSON value read as a 32-bit integer the way the engine lots read integer inputs: integers keep their low
// 32 bits, floating-point numbers are truncated toward zero (limited to the 32-bit range), booleans give 1 or
// 0, and any other type raises the JSON library's type error.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

namespace cinema {

inline std::int32_t JsonToInt32(const nlohmann::json& value) {
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isnan(d)) return 0;
        if (d <= double(std::numeric_limits<std::int32_t>::min()))
            return std::numeric_limits<std::int32_t>::min();
        if (d >= double(std::numeric_limits<std::int32_t>::max()))
            return std::numeric_limits<std::int32_t>::max();
        return static_cast<std::int32_t>(d);
    }
    if (value.is_number_unsigned()) return static_cast<std::int32_t>(value.get<std::uint64_t>());
    if (value.is_number_integer()) return static_cast<std::int32_t>(value.get<std::int64_t>());
    return value.get<std::int32_t>();  // booleans as 1 or 0; the type error for the rest
}

// The member `key` of an object read with JsonToInt32, or `fallback` when it is missing.
inline std::int32_t JsonInt32Or(const nlohmann::json& object, const char* key, std::int32_t fallback) {
    const auto it = object.find(key);
    return it == object.end() ? fallback : JsonToInt32(*it);
}

// As the JSON library's value(key, fallback) of a 32-bit integer (the type error for a value that is no
// object), with the member read by JsonToInt32.
inline std::int32_t JsonInt32Value(const nlohmann::json& object, const char* key, std::int32_t fallback) {
    if (!object.is_object()) return object.value(key, fallback);
    return JsonInt32Or(object, key, fallback);
}

// An array read item by item with JsonToInt32; anything else raises the JSON library's type error.
inline std::vector<std::int32_t> JsonInt32List(const nlohmann::json& value) {
    if (!value.is_array()) return value.get<std::vector<std::int32_t>>();
    std::vector<std::int32_t> list;
    list.reserve(value.size());
    for (const nlohmann::json& item : value) list.push_back(JsonToInt32(item));
    return list;
}

}  // namespace cinema
