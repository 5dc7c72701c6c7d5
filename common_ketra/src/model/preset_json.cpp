#include "model/preset_json.h"

#include <cmath>
#include <cstdio>
#include <string>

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
    if (object == nullptr) return nullptr;
    const PresetJson* member = FindJsonMember(*object, key);
    if (member == nullptr || member->is_null()) return nullptr;
    return member;
}

bool ReadNumber(const PresetJson* object, std::string_view object_name, std::string_view key,
                const char* not_number_message, const double* lower_bound, bool strictly_above, double& out,
                std::string* error) {
    const PresetJson* member = PresentMember(object, key);
    if (member == nullptr) return true;
    const std::string path = MemberPath(object_name, key);
    if (!member->is_number()) {
        SetPresetError(error, path + not_number_message);
        return false;
    }
    const double value = member->get<double>();
    if (!std::isfinite(value)) {
        SetPresetError(error, path + " must be a finite number");
        return false;
    }
    if (lower_bound != nullptr) {
        const bool inside = strictly_above ? value > *lower_bound : value >= *lower_bound;
        if (!inside) {
            SetPresetError(error, path + (strictly_above ? " must be > " : " must be >= ") + BoundText(*lower_bound));
            return false;
        }
    }
    out = value;
    return true;
}

constexpr double kZero = 0.0;

}  // namespace

PresetJson ParsePresetJson(std::string_view text) {
    return PresetJson::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false,
                             /*ignore_comments=*/false);
}

std::string DumpPresetJson(const PresetJson& root) {
    return root.dump(2, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::strict);
}

const PresetJson* FindJsonMember(const PresetJson& value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    const auto it = value.find(std::string(key));
    if (it == value.end()) return nullptr;
    return &*it;
}

void SetPresetError(std::string* error, std::string message) {
    if (error != nullptr) *error = std::move(message);
}

bool ReadBoundedNumber(const PresetJson& object, std::string_view object_name, std::string_view key,
                       bool strictly_positive, double& out, std::string* error) {
    return ReadNumber(&object, object_name, key, " must be a number", &kZero, strictly_positive, out, error);
}

bool ReadFiniteNumber(const PresetJson& object, std::string_view object_name, std::string_view key,
                      double& out, std::string* error) {
    return ReadNumber(&object, object_name, key, " must be a finite number", nullptr, false, out, error);
}

bool ReadOptionalBoundedNumber(const PresetJson* object, std::string_view object_name, std::string_view key,
                               bool strictly_positive, double& out, std::string* error) {
    return ReadNumber(object, object_name, key, " must be a finite number", &kZero, strictly_positive, out,
                      error);
}

bool ReadOptionalFiniteNumber(const PresetJson* object, std::string_view object_name, std::string_view key,
                              double& out, std::string* error) {
    return ReadNumber(object, object_name, key, " must be a finite number", nullptr, false, out, error);
}

bool GetOptionalObject(const PresetJson& root, std::string_view key, const PresetJson** out,
                       std::string* error) {
    *out = nullptr;
    const PresetJson* member = PresentMember(&root, key);
    if (member == nullptr) return true;
    if (!member->is_object()) {
        SetPresetError(error, "\"" + std::string(key) + "\" must be an object");
        return false;
    }
    *out = member;
    return true;
}

bool ReadPixelCount(const PresetJson* matrix, std::string_view key, std::int32_t& out, std::string* error) {
    const PresetJson* member = PresentMember(matrix, key);
    if (member == nullptr) return true;
    const std::string path = MemberPath("matrix", key);
    if (!member->is_number_integer()) {
        SetPresetError(error, path + " must be a whole number of pixels");
        return false;
    }
    // Compared as the integer the text holds, before any narrowing.
    const bool in_range = member->is_number_unsigned()
                              ? member->get<std::uint64_t>() <= static_cast<std::uint64_t>(kMaxPixels)
                              : member->get<std::int64_t>() <= kMaxPixels;
    if (!in_range || member->get<std::int64_t>() < kMinPixels) {
        SetPresetError(error, path + " must be between 1 and 1000000");
        return false;
    }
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
    std::string value_text;
    bool newer = false;
    if (member->is_number_unsigned()) {
        const std::uint64_t value = member->get<std::uint64_t>();
        newer = newest < 0 || value > static_cast<std::uint64_t>(newest);
        value_text = std::to_string(value);
    } else {
        const std::int64_t value = member->get<std::int64_t>();
        newer = value > newest;
        value_text = std::to_string(value);
    }
    if (newer) {
        SetPresetError(error, "preset version " + value_text + " is newer than this build understands (" +
                                  std::to_string(newest) + ")");
        return false;
    }
    return true;
}

bool ReadLensMembers(const PresetJson* object, LensSpec& lens, bool custom_wording, std::string* error) {
    if (const PresetJson* type = PresentMember(object, "type"); type != nullptr) {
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
    if (!ReadNumber(object, "lens", "diameter", not_number, &kZero, true, lens.diameter, error) ||
        !ReadNumber(object, "lens", "l1", not_number, &kZero, false, lens.l1, error) ||
        !ReadNumber(object, "lens", "l2", not_number, &kZero, false, lens.l2, error) ||
        !ReadNumber(object, "lens", "l3", not_number, &kZero, false, lens.l3, error) ||
        !ReadNumber(object, "lens", "rotationDeg", " must be a finite number", nullptr, false, lens.rotationDeg,
                    error)) {
        return false;
    }
    lens.rotationDeg = FoldDegrees(lens.rotationDeg);
    return true;
}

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
    if (!member->is_string() || member->get_ref<const std::string&>() != "m") {
        SetPresetError(error, "\"units\" must be \"m\" (lengths are metres)");
        return false;
    }
    return true;
}

}  // namespace common_ketra
