// JSON member readers shared by the two preset formats. Both readers stop at the first fault and report it
// as one message through an optional error string; nothing here throws for bad input.
#pragma once

#include "model/procedural_preset.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace common_ketra {

// Insertion-ordered JSON: preset writers emit members in a fixed order.
using PresetJson = nlohmann::ordered_json;

// Parses without exceptions and without comments; a text that is not valid JSON (trailing bytes included),
// nests deeper than kMaxJsonDepth or gives a key twice in one object gives a discarded value. `refusal`, when
// given, receives the reason for the last two ("the key lens.type is given twice (line 4)").
PresetJson ParsePresetJson(std::string_view text, std::string* refusal = nullptr);

// Dumps with two blanks of indentation, non-ASCII bytes as they are. Throws nlohmann::json::type_error when
// a string is not valid UTF-8.
std::string DumpPresetJson(const PresetJson& root);

// The member `key` of `value`, or null when `value` is not an object or has no such member.
const PresetJson* FindJsonMember(const PresetJson& value, std::string_view key);

// Replaces the content of `error` by `message` when `error` is given.
void SetPresetError(std::string* error, std::string message);

// Reads object.key into `out` (path "object_name.key" in messages). An absent or null member, or an
// `object` that is not an object, keeps `out` and succeeds. A member that is not a number gives
// " must be a number"; a non-finite one " must be a finite number"; one below the bound " must be > 0.000000"
// (strictly positive) or " must be >= 0.000000".
bool ReadBoundedNumber(const PresetJson& object, std::string_view object_name, std::string_view key,
                       bool strictly_positive, double& out, std::string* error);

// As ReadBoundedNumber without a bound; anything but a finite number gives " must be a finite number".
bool ReadFiniteNumber(const PresetJson& object, std::string_view object_name, std::string_view key,
                      double& out, std::string* error);

// Readers of the custom projector format, whose sub-objects are optional: a null `object` keeps `out`
// and succeeds, and a member that is not a number gets the same message as a non-finite one,
// " must be a finite number".
bool ReadOptionalBoundedNumber(const PresetJson* object, std::string_view object_name, std::string_view key,
                               bool strictly_positive, double& out, std::string* error);
bool ReadOptionalFiniteNumber(const PresetJson* object, std::string_view object_name, std::string_view key,
                              double& out, std::string* error);

// Looks up root.key: absent or null gives `*out` = null, an object gives `*out` = the object; anything else
// fails with "\"key\" must be an object".
bool GetOptionalObject(const PresetJson& root, std::string_view key, const PresetJson** out,
                       std::string* error);

// Reads matrix.key as a pixel count: a JSON integer from 1 to 1000000 inclusive (1920.0 is not an integer).
// A null `matrix`, an absent or null member keeps `out`.
bool ReadPixelCount(const PresetJson* matrix, std::string_view key, std::int32_t& out, std::string* error);

// Reads "version": absent or null is accepted; otherwise a JSON integer no greater than `newest`. The value
// is compared as the integer it is (no narrowing), so 4294967297 is newer than 1.
bool ReadPresetVersion(const PresetJson& root, std::int64_t newest, std::string* error);

// Reads "units": absent, null or the string "m".
bool ReadPresetUnits(const PresetJson& root, std::string* error);

// Reads the members of a "lens" object into `lens`: "type" ("straight", "bent90", "bent180"; absent or null
// keeps the type), "diameter" > 0, "l1", "l2", "l3" >= 0 and "rotationDeg" finite, folded into [0, 360).
// With `custom_wording` a member that is not a number is reported as " must be a finite number" (the custom
// projector format) instead of " must be a number"; a null `object` keeps every value.
bool ReadLensMembers(const PresetJson* object, LensSpec& lens, bool custom_wording, std::string* error);

// The "lens" object both writers emit: "type" by name, then the stored lengths and rotation unchanged.
PresetJson LensToJson(const LensSpec& lens);

}  // namespace common_ketra
