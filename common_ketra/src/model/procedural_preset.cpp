/*
 * Turns preset text into a ProceduralPreset and back, with helpers for angles, lens type names,
 * default parameters and file-name stems. Parsing passes fixed gates in order: JSON object,
 * format, version, units and kind; then it reads the section that the kind calls for. Values land
 * in a local preset that is moved to the caller as the last step. Writing follows the same layout
 * and stores just the section of the preset's kind.
 */
#include "model/procedural_preset.h"

#include "model/preset_json.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace common_ketra {
namespace {

constexpr std::int64_t kNewestVersion = 1;

bool ReadBody(const PresetJson& root, BodySpec& body, std::string* error) {
    const PresetJson* object = FindJsonMember(root, "body");
    if (object == nullptr || !object->is_object()) {
        SetPresetError(error, "a projector preset needs a \"body\" object");
        return false;
    }
    // The reads stop at the first refusal, so no later one can replace its message. Body may then
    // be half filled; ParseProceduralPreset discards its local copy in that case.
    if (!ReadBoundedNumber(*object, "body", "width", true, body.width, error) ||
        !ReadBoundedNumber(*object, "body", "height", true, body.height, error) ||
        !ReadBoundedNumber(*object, "body", "depth", true, body.depth, error)) {
        return false;
    }
    const PresetJson* mount = FindJsonMember(root, "lensMount");
    // A missing lensMount, or one that is no object, is not a fault: the offsets keep their
    // defaults of 0.
    if (mount != nullptr && mount->is_object()) {
        if (!ReadFiniteNumber(*mount, "lensMount", "offsetX", body.offsetX, error) ||
            !ReadFiniteNumber(*mount, "lensMount", "offsetY", body.offsetY, error)) {
            return false;
        }
    }
    return true;
}

bool ReadLens(const PresetJson& root, LensSpec& lens, std::string* error) {
    const PresetJson* object = FindJsonMember(root, "lens");
    if (object == nullptr || !object->is_object()) {
        SetPresetError(error, "a lens preset needs a \"lens\" object");
        return false;
    }
    return ReadLensMembers(object, lens, /*custom_wording=*/false, error);
}

}  // namespace

double FoldDegrees(double deg) {
    // fmod keeps the sign of its dividend: -450 gives -90 here, and adding 360 makes 270.
    double folded = std::fmod(deg, 360.0);
    if (folded < 0.0) folded += 360.0;
    return folded >= 360.0 ? 0.0 : folded;
}

const char* LensTypeName(std::int32_t type) {
    switch (type) {
        case 1: return "bent90";
        case 2: return "bent180";
        default: return "straight";
    }
}

ProceduralLensParams DefaultProceduralLensParams() { return ProceduralLensParams{}; }

TubeFrameParams DefaultTubeFrameParams() { return TubeFrameParams{}; }

bool ParseProceduralPreset(std::string_view text, ProceduralPreset& out, std::string* error) {
    std::string refusal;
    const PresetJson root = ParsePresetJson(text, &refusal);
    if (!root.is_object()) {
        SetPresetError(error, refusal.empty() ? "not a JSON object" : refusal);
        return false;
    }
    const PresetJson* format = FindJsonMember(root, "format");
    // get_ref throws on a value of another type, so is_string must be tested first. The message
    // spells the format name out and has to change together with kProceduralPresetFormat.
    if (format == nullptr || !format->is_string() ||
        format->get_ref<const std::string&>() != kProceduralPresetFormat) {
        SetPresetError(error, "\"format\" must be \"halyx.procedural3d\"");
        return false;
    }
    if (!ReadPresetVersion(root, kNewestVersion, error) || !ReadPresetUnits(root, error)) return false;

    ProceduralPreset preset;
    if (const PresetJson* name = FindJsonMember(root, "name"); name != nullptr && name->is_string()) {
        preset.name = name->get<std::string>();
    }
    const PresetJson* kind = FindJsonMember(root, "kind");
    // A missing kind and a kind that is no string both become null and end in the last branch
    // below.
    const std::string* kind_text =
        kind != nullptr && kind->is_string() ? &kind->get_ref<const std::string&>() : nullptr;
    if (kind_text != nullptr && *kind_text == "projector") {
        preset.kind = 0;
        if (!ReadBody(root, preset.body, error)) return false;
    } else if (kind_text != nullptr && *kind_text == "lens") {
        preset.kind = 1;
        if (!ReadLens(root, preset.lens, error)) return false;
    } else {
        SetPresetError(error, "\"kind\" must be \"projector\" or \"lens\"");
        return false;
    }
    out = std::move(preset);
    return true;
}

std::string WriteProceduralPreset(const ProceduralPreset& preset) {
    PresetJson root = PresetJson::object();
    root["format"] = kProceduralPresetFormat;
    root["version"] = kNewestVersion;
    // A kind other than 1 counts as a projector. The branch below must decide the same way, or the
    // text would lack the section its kind needs.
    root["kind"] = preset.kind == 1 ? "lens" : "projector";
    root["name"] = preset.name;
    root["units"] = "m";
    if (preset.kind == 1) {
        root["lens"] = LensToJson(preset.lens);
    } else {
        root["body"] = {{"width", preset.body.width}, {"height", preset.body.height}, {"depth", preset.body.depth}};
        root["lensMount"] = {{"offsetX", preset.body.offsetX}, {"offsetY", preset.body.offsetY}};
    }
    return DumpPresetJson(root);
}

std::string SafeFileStem(std::string_view name) {
    std::string result;
    result.reserve(name.size() + 1);
    for (const char ch : name) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control
        // bytes without this cast.
        const unsigned char byte = static_cast<unsigned char>(ch);
        const bool forbidden = byte < 0x20 || ch == '<' || ch == '>' || ch == ':' || ch == '"' || ch == '/' ||
                               ch == '\\' || ch == '|' || ch == '?' || ch == '*';
        result.push_back(forbidden ? '_' : ch);
    }
    while (!result.empty() && (result.back() == '.' || result.back() == ' ')) result.pop_back();
    const std::size_t first = result.find_first_not_of(' ');
    result.erase(0, first == std::string::npos ? result.size() : first);
    return result;
}

std::string SanitizeFileName(std::string_view name) {
    std::string result = SafeFileStem(name);
    if (result.empty()) return "preset";

    // Windows opens a device for these names, with or without an extension ("con.json", "NUL .txt").
    static constexpr std::array<std::string_view, 22> kReserved = {
        "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
        "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    const std::size_t base_end = std::min(result.find('.'), result.size());
    std::string base = result.substr(0, base_end);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    // Upper case serves the comparison alone; result keeps its letters. toupper is undefined for
    // most negative values, hence the unsigned cast.
    for (char& ch : base) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (const std::string_view reserved : kReserved) {
        if (base == reserved) {
            // base was trimmed at its end only, so its length is also a position in result:
            // "con.json" becomes "con_.json", "NUL .txt" becomes "NUL_ .txt". The whole base must
            // match, so "COM10" stays as it is.
            return result.substr(0, base.size()) + "_" + result.substr(base.size());
        }
    }
    return result;
}

}  // namespace common_ketra
