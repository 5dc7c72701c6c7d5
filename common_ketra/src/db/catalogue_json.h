// Lenient readers of catalogue values held in JSON (3D model documents, JSON catalogues), and the text
// identifiers of the catalogue.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace common_ketra {

// A number read with a default: numbers as they are, texts by the C library's conversion of their leading
// part in the "C" locale (0 when no number starts them), true and false as 1 and 0; none and null give the
// default, anything else 0.
double JsonNumberOr(const nlohmann::json* value, double fallback);

// A text read with a default: texts as they are, integers as their decimal digits, floating numbers truncated
// toward zero to a 64-bit integer; none, null, booleans, objects and arrays give the default.
std::string JsonText(const nlohmann::json* value, const std::string& fallback);

// The decimal value of a text of digits only; 0 for an empty text, any other character or a value above
// 2147483647.
std::int32_t ParseId(std::string_view text);

// A double truncated toward zero to int32; out-of-range values go to the nearest end, NaN gives `if_nan`.
std::int32_t TruncateToInt32(double value, std::int32_t if_nan = 0);

// The member of an object, or none when the value is not an object or lacks it.
const nlohmann::json* JsonMember(const nlohmann::json& value, const char* key);
// The element of an array, or none.
const nlohmann::json* JsonElement(const nlohmann::json& value, std::size_t index);

}  // namespace common_ketra
