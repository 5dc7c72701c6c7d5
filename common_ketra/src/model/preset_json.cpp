/*
 * Reads typed values out of parsed preset JSON and writes the lens object back. The public readers
 * share one pattern: a member is looked up, absent and null both count as not given and leave the
 * default in place, and a present member is checked for type and then range before it is stored. A
 * failed check puts one message in the optional error string and returns false, so callers can
 * chain readers and stop at the first fault. Parsing comes first and reports bad text through a
 * discarded value, which callers must test for.
 */
#include "model/preset_json.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "util/bounded_json.h"

namespace common_ketra {
namespace {

constexpr std::int64_t kMinPixels = 1;
constexpr std::int64_t kMaxPixels = 1000000;

std::string MemberPath(std::string_view object_name, std::string_view key) {
    std::string path(object_name);
    path += '.';
    path += key;
    return path;
}

// The bound as the C format "%f" prints it.
std::string BoundText(double bound) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", bound);
    return text;
}

// The member of `object` named `key` unless it is absent or null.
const PresetJson* PresentMember(const PresetJson* object, std::string_view key) {
    // Accepting a null object here is what lets a missing sub-object pass through the readers as
    // if each of its members were absent.
    if (object == nullptr) return nullptr;
    const PresetJson* member = FindJsonMember(*object, key);
    if (member == nullptr || member->is_null()) return nullptr;
    return member;
}

// The lower limit a number must respect: zero is refused by kPositive and accepted by
// kNonNegative.
enum class Bound { kNone, kPositive, kNonNegative };

// Common core of the number readers, which differ only in bound and wording. `out` is written
// after the last check, so a refused value leaves it as it was.
bool ReadNumber(const PresetJson* object, std::string_view object_name, std::string_view key,
                const char* not_number_message, Bound bound, double& out, std::string* error) {
    const PresetJson* member = PresentMember(object, key);
    if (member == nullptr) return true;
    const std::string path = MemberPath(object_name, key);
    if (!member->is_number()) {
        SetPresetError(error, path + not_number_message);
        return false;
    }
    const double value = member->get<double>();
    // JSON text cannot spell NaN or infinity, but a value built in code can hold one.
    if (!std::isfinite(value)) {
        SetPresetError(error, path + " must be a finite number");
        return false;
    }
    if ((bound == Bound::kPositive && !(value > 0.0)) || (bound == Bound::kNonNegative && !(value >= 0.0))) {
        SetPresetError(error, path + (bound == Bound::kPositive ? " must be > " : " must be >= ") + BoundText(0.0));
        return false;
    }
    out = value;
    return true;
}

// Whether the JSON integer `member` lies within [low, high], compared as the value the text holds (no
// narrowing: 4294967297 is not 1).
bool IntegerWithin(const PresetJson& member, std::int64_t low, std::int64_t high) {
    // Unsigned values are compared as unsigned, because 18446744073709551615 read as a signed
    // 64-bit number would become -1 and pass a check for "no greater than 1". A low limit of zero
    // or less holds by itself, and a negative high limit refuses every unsigned value.
    if (member.is_number_unsigned()) {
        const std::uint64_t value = member.get<std::uint64_t>();
        return (low <= 0 || value >= static_cast<std::uint64_t>(low)) &&
               (high >= 0 && value <= static_cast<std::uint64_t>(high));
    }
    const std::int64_t value = member.get<std::int64_t>();
    return value >= low && value <= high;
}

Bound LowerBound(bool strictly_positive) { return strictly_positive ? Bound::kPositive : Bound::kNonNegative; }

}  // namespace

PresetJson ParsePresetJson(std::string_view text, std::string* refusal) {
    std::string why;
    PresetJson root =
        ParseJsonBounded<PresetJson>(text, /*allow_exceptions=*/false, /*ignore_comments=*/false, &why);
    // An ordinary syntax error leaves `refusal` untouched, so the discarded root is the sign of
    // failure and the text only an extra.
    if (refusal != nullptr && root.is_discarded() && IsJsonRefusal(why)) *refusal = std::move(why);
    return root;
}

std::string DumpPresetJson(const PresetJson& root) {
    return root.dump(2, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::strict);
}

const PresetJson* FindJsonMember(const PresetJson& value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    // Uses find because indexing a const object with a missing key is not allowed. The pointer
    // returned at the end refers into `value` and lasts only as long as that member does.
    const auto it = value.find(std::string(key));
    if (it == value.end()) return nullptr;
    return &*it;
}

void SetPresetError(std::string* error, std::string message) {
    if (error != nullptr) *error = std::move(message);
}

bool ReadBoundedNumber(const PresetJson& object, std::string_view object_name, std::string_view key,
                       bool strictly_positive, double& out, std::string* error) {
    return ReadNumber(&object, object_name, key, " must be a number", LowerBound(strictly_positive), out, error);
}

bool ReadFiniteNumber(const PresetJson& object, std::string_view object_name, std::string_view key,
                      double& out, std::string* error) {
    return ReadNumber(&object, object_name, key, " must be a finite number", Bound::kNone, out, error);
}

bool ReadOptionalBoundedNumber(const PresetJson* object, std::string_view object_name, std::string_view key,
                               bool strictly_positive, double& out, std::string* error) {
    return ReadNumber(object, object_name, key, " must be a finite number", LowerBound(strictly_positive), out,
                      error);
}

bool ReadOptionalFiniteNumber(const PresetJson* object, std::string_view object_name, std::string_view key,
                              double& out, std::string* error) {
    return ReadNumber(object, object_name, key, " must be a finite number", Bound::kNone, out, error);
}

// `out` is cleared first, so it is null after a failure too. On success it points into `root`,
// which has to outlive it.
bool GetOptionalObject(const PresetJson& root, std::string_view key, const PresetJson** out,
                       std::string* error) {
    *out = nullptr;
    const PresetJson* member = PresentMember(&root, key);
    if (member == nullptr) return true;
    if (!member->is_object()) {
        SetPresetError(error, std::string(1, '"').append(key).append("\" must be an object"));
        return false;
    }
    *out = member;
    return true;
}

bool ReadPixelCount(const PresetJson* matrix, std::string_view key, std::int32_t& out, std::string* error) {
    const PresetJson* member = PresentMember(matrix, key);
    if (member == nullptr) return true;
    const std::string path = MemberPath("matrix", key);
    // True for signed and unsigned integers alike, so a negative count gets past here and is
    // refused by the range check with its own message.
    if (!member->is_number_integer()) {
        SetPresetError(error, path + " must be a whole number of pixels");
        return false;
    }
    if (!IntegerWithin(*member, kMinPixels, kMaxPixels)) {
        SetPresetError(error, path + " must be between 1 and 1000000");
        return false;
    }
    // The range check has to come first: it limits the value to 1000000, which fits 32 bits.
    out = static_cast<std::int32_t>(member->get<std::int64_t>());
    return true;
}

bool ReadPresetVersion(const PresetJson& root, std::int64_t newest, std::string* error) {
    const PresetJson* member = PresentMember(&root, "version");
    if (member == nullptr) return true;
    if (!member->is_number_integer()) {
        SetPresetError(error, "\"version\" must be an integer");
        return false;
    }
    // The lowest 64-bit value as the low limit means that only the upper end is tested; zero and
    // negative versions are accepted.
    if (!IntegerWithin(*member, std::numeric_limits<std::int64_t>::min(), newest)) {
        SetPresetError(error, "preset version " + member->dump() + " is newer than this build understands (" +
                                  std::to_string(newest) + ")");
        return false;
    }
    return true;
}

// Fields are stored one by one as they pass, so a failure keeps the earlier ones: "bent90"
// followed by a diameter of -1 leaves the type at 1 and the old diameter. A caller that must keep
// its lens intact on failure should pass a copy.
bool ReadLensMembers(const PresetJson* object, LensSpec& lens, bool custom_wording, std::string* error) {
    if (const PresetJson* type = PresentMember(object, "type"); type != nullptr) {
        // The type is tested before get_ref, which throws on a mismatch. A value that is not a
        // string leaves `name` null and ends in the same message as an unknown name.
        const std::string* name = type->is_string() ? &type->get_ref<const std::string&>() : nullptr;
        if (name != nullptr && *name == "straight") {
            lens.type = 0;
        } else if (name != nullptr && *name == "bent90") {
            lens.type = 1;
        } else if (name != nullptr && *name == "bent180") {
            lens.type = 2;
        } else {
            SetPresetError(error, "lens.type must be \"straight\", \"bent90\" or \"bent180\"");
            return false;
        }
    }
    const char* not_number = custom_wording ? " must be a finite number" : " must be a number";
    // The chain stops at the first failing member, so the order here decides which fault is
    // reported.
    if (!ReadNumber(object, "lens", "diameter", not_number, Bound::kPositive, lens.diameter, error) ||
        !ReadNumber(object, "lens", "l1", not_number, Bound::kNonNegative, lens.l1, error) ||
        !ReadNumber(object, "lens", "l2", not_number, Bound::kNonNegative, lens.l2, error) ||
        !ReadNumber(object, "lens", "l3", not_number, Bound::kNonNegative, lens.l3, error) ||
        !ReadNumber(object, "lens", "rotationDeg", " must be a finite number", Bound::kNone, lens.rotationDeg,
                    error)) {
        return false;
    }
    // Runs even when rotationDeg is absent, so a value already held in `lens` is folded as well.
    lens.rotationDeg = FoldDegrees(lens.rotationDeg);
    return true;
}

// Members are written in the order they are first assigned, so moving these lines changes the text
// of saved presets.
PresetJson LensToJson(const LensSpec& lens) {
    PresetJson object = PresetJson::object();
    object["type"] = LensTypeName(lens.type);
    object["diameter"] = lens.diameter;
    object["l1"] = lens.l1;
    object["l2"] = lens.l2;
    object["l3"] = lens.l3;
    object["rotationDeg"] = lens.rotationDeg;
    return object;
}

bool ReadPresetUnits(const PresetJson& root, std::string* error) {
    const PresetJson* member = PresentMember(&root, "units");
    if (member == nullptr) return true;
    // The string test must stay in front, since get_ref throws for other types. Both "cm" and the
    // number 1 are refused with the same message.
    if (!member->is_string() || member->get_ref<const std::string&>() != "m") {
        SetPresetError(error, "\"units\" must be \"m\" (lengths are metres)");
        return false;
    }
    return true;
}

}  // namespace common_ketra
