/*
 * Converts a custom projector between its JSON text, the preset record and the flat field record.
 * Reading fills a local preset that starts from the defaults and hands it over once every check
 * has passed; writing puts out each group of the record. The two field conversions change the unit
 * of the shift limits, and only the one from fields to preset repairs unusable values. Parsing
 * refuses bad input with a message, whereas the field conversion replaces it silently.
 */
#include "model/custom_projector_preset.h"

#include "math/image_circle.h"
#include "model/preset_json.h"

#include <algorithm>
#include <cmath>

namespace common_ketra {
namespace {

// Both the highest version the parser is told to accept and the number the writer stores, so
// raising it changes both at once.
constexpr std::int64_t kNewestVersion = 1;

// The optional groups of the root object, fetched before any of their members is looked at.
struct PresetGroups {
    const PresetJson* frame = nullptr;
    const PresetJson* optical_centre = nullptr;
    const PresetJson* body = nullptr;
    const PresetJson* lens_mount = nullptr;
    const PresetJson* lens = nullptr;
    const PresetJson* matrix = nullptr;
    const PresetJson* shift = nullptr;
    const PresetJson* throw_ratio = nullptr;
};

// The chain stops at the first group that is refused, which keeps the error to one message. A
// group that is absent leaves its pointer null, and the readers then keep the defaults.
bool FetchGroups(const PresetJson& root, PresetGroups& groups, std::string* error) {
    return GetOptionalObject(root, "frame", &groups.frame, error) &&
           GetOptionalObject(root, "opticalCentre", &groups.optical_centre, error) &&
           GetOptionalObject(root, "body", &groups.body, error) &&
           GetOptionalObject(root, "lensMount", &groups.lens_mount, error) &&
           GetOptionalObject(root, "lens", &groups.lens, error) &&
           GetOptionalObject(root, "matrix", &groups.matrix, error) &&
           GetOptionalObject(root, "shift", &groups.shift, error) &&
           GetOptionalObject(root, "throwRatio", &groups.throw_ratio, error);
}

bool ReadLumens(const PresetJson& root, double& lumens, std::string* error) {
    const PresetJson* member = FindJsonMember(root, "lumens");
    // A missing or null value is no fault: the caller's default stays in place.
    if (member == nullptr || member->is_null()) return true;
    // A value of another JSON type becomes NaN, so the one test below refuses it together with
    // negative numbers.
    const double value = member->is_number() ? member->get<double>() : std::nan("");
    if (!std::isfinite(value) || value < 0.0) {
        SetPresetError(error, "\"lumens\" must be a number >= 0");
        return false;
    }
    lumens = value;
    return true;
}

bool ReadFrame(const PresetJson* frame, CustomProjectorPreset& preset, std::string* error) {
    if (frame == nullptr) return true;
    // The mere presence of the group turns the frame on, although the preset default is off. An
    // empty frame object therefore gives an enabled frame of default size, and only "enabled":
    // false keeps it off.
    preset.frameEnabled = true;
    if (const PresetJson* enabled = FindJsonMember(*frame, "enabled"); enabled != nullptr && !enabled->is_null()) {
        if (!enabled->is_boolean()) {
            SetPresetError(error, "frame.enabled must be true or false");
            return false;
        }
        preset.frameEnabled = enabled->get<bool>();
    }
    return ReadOptionalBoundedNumber(frame, "frame", "width", true, preset.frameWidth, error) &&
           ReadOptionalBoundedNumber(frame, "frame", "height", true, preset.frameHeight, error) &&
           ReadOptionalBoundedNumber(frame, "frame", "depth", true, preset.frameDepth, error) &&
           ReadOptionalBoundedNumber(frame, "frame", "tubeDiameter", true, preset.frameTubeDiameter, error);
}

}  // namespace

bool ParseCustomProjectorPreset(std::string_view text, CustomProjectorPreset& out, std::string* error) {
    // The parser's message goes into a local string first, so that an empty one can be replaced by
    // the general wording when the root is not an object.
    std::string refusal;
    const PresetJson root = ParsePresetJson(text, &refusal);
    if (!root.is_object()) {
        SetPresetError(error, refusal.empty() ? "not a JSON object" : refusal);
        return false;
    }
    const PresetJson* format = FindJsonMember(root, "format");
    // Borrows the string held by root, which outlives every use here. A missing format and one
    // that is not a string both end as null and share the message below.
    const std::string* format_text =
        format != nullptr && format->is_string() ? &format->get_ref<const std::string&>() : nullptr;
    // Has to come before the general format test, which would refuse this preset as well but
    // without telling the user that they picked the other kind of file.
    if (format_text != nullptr && *format_text == kProceduralPresetFormat) {
        SetPresetError(error,
                       "this is a procedural 3D preset for the database (a body or a lens alone), not a custom "
                       "projector preset");
        return false;
    }
    if (format_text == nullptr || *format_text != kCustomProjectorPresetFormat) {
        SetPresetError(error, "\"format\" must be \"halyx.customprojector\"");
        return false;
    }
    if (!ReadPresetVersion(root, kNewestVersion, error) || !ReadPresetUnits(root, error)) return false;

    // Everything is read into this copy, so a fault halfway through cannot leave the caller with a
    // mixed preset. Members absent from the text keep the defaults of the record.
    CustomProjectorPreset preset;
    // The name is the one lenient member: if it is missing or not a string, the default name stays
    // and parsing goes on.
    if (const PresetJson* name = FindJsonMember(root, "name"); name != nullptr && name->is_string()) {
        preset.name = name->get<std::string>();
    }
    PresetGroups g;
    // All groups are fetched before any number is read, so a late group of the wrong type is
    // reported ahead of a bad number in an earlier one.
    if (!FetchGroups(root, g, error)) return false;
    BodySpec& body = preset.body;
    // Evaluated left to right and stopped at the first failure, so the order of these calls
    // decides which fault the user is told about.
    const bool read =
        ReadOptionalBoundedNumber(g.body, "body", "width", true, body.width, error) &&
        ReadOptionalBoundedNumber(g.body, "body", "height", true, body.height, error) &&
        ReadOptionalBoundedNumber(g.body, "body", "depth", true, body.depth, error) &&
        ReadOptionalFiniteNumber(g.lens_mount, "lensMount", "offsetX", body.offsetX, error) &&
        ReadOptionalFiniteNumber(g.lens_mount, "lensMount", "offsetY", body.offsetY, error) &&
        ReadLensMembers(g.lens, preset.lens, /*custom_wording=*/true, error) &&
        ReadPixelCount(g.matrix, "width", preset.matrixWidth, error) &&
        ReadPixelCount(g.matrix, "height", preset.matrixHeight, error) && ReadLumens(root, preset.lumens, error) &&
        ReadOptionalBoundedNumber(g.shift, "shift", "up", false, preset.shiftUp, error) &&
        ReadOptionalBoundedNumber(g.shift, "shift", "down", false, preset.shiftDown, error) &&
        ReadOptionalBoundedNumber(g.shift, "shift", "left", false, preset.shiftLeft, error) &&
        ReadOptionalBoundedNumber(g.shift, "shift", "right", false, preset.shiftRight, error) &&
        ReadOptionalFiniteNumber(g.optical_centre, "opticalCentre", "x", preset.opticalCentreX, error) &&
        ReadOptionalFiniteNumber(g.optical_centre, "opticalCentre", "y", preset.opticalCentreY, error) &&
        ReadOptionalBoundedNumber(g.throw_ratio, "throwRatio", "min", true, preset.throwRatioMin, error) &&
        ReadOptionalBoundedNumber(g.throw_ratio, "throwRatio", "max", true, preset.throwRatioMax, error);
    if (!read) return false;
    // Compared only after both are read, because either may have come from the defaults: a text
    // giving just min 2.0 is refused, as the default max is 1.5.
    if (preset.throwRatioMin > preset.throwRatioMax) {
        SetPresetError(error, "throwRatio.max must be >= throwRatio.min");
        return false;
    }
    if (!ReadFrame(g.frame, preset, error)) return false;
    out = std::move(preset);
    return true;
}

// Members are written even when they equal the defaults, so a saved preset keeps its values if
// those defaults change later.
std::string WriteCustomProjectorPreset(const CustomProjectorPreset& preset) {
    PresetJson root = PresetJson::object();
    root["format"] = kCustomProjectorPresetFormat;
    root["version"] = kNewestVersion;
    root["name"] = preset.name;
    root["units"] = "m";
    root["body"] = {{"width", preset.body.width}, {"height", preset.body.height}, {"depth", preset.body.depth}};
    root["lensMount"] = {{"offsetX", preset.body.offsetX}, {"offsetY", preset.body.offsetY}};
    root["lens"] = LensToJson(preset.lens);
    root["opticalCentre"] = {{"x", preset.opticalCentreX}, {"y", preset.opticalCentreY}};
    root["matrix"] = {{"width", preset.matrixWidth}, {"height", preset.matrixHeight}};
    root["lumens"] = preset.lumens;
    root["shift"] = {{"up", preset.shiftUp},
                     {"down", preset.shiftDown},
                     {"left", preset.shiftLeft},
                     {"right", preset.shiftRight}};
    root["throwRatio"] = {{"min", preset.throwRatioMin}, {"max", preset.throwRatioMax}};
    // "enabled" has to be written for a disabled frame too, since the reader takes a frame group
    // without it as switched on.
    root["frame"] = {{"enabled", preset.frameEnabled},
                     {"width", preset.frameWidth},
                     {"height", preset.frameHeight},
                     {"depth", preset.frameDepth},
                     {"tubeDiameter", preset.frameTubeDiameter}};
    return DumpPresetJson(root);
}

// Not the same as converting a default preset: shift_up is 1.0 here but 0.5 from the preset, and
// frame_width is 0.36 against 0.96.
CustomProjectorFields DefaultCustomProjectorFields() { return CustomProjectorFields{}; }

CustomProjectorFields CustomProjectorFieldsFromPreset(const CustomProjectorPreset& preset) {
    CustomProjectorFields f;
    f.body_width = preset.body.width;
    f.body_height = preset.body.height;
    f.body_depth = preset.body.depth;
    f.lens_offset_x = preset.body.offsetX;
    f.lens_offset_y = preset.body.offsetY;
    f.lens_type = preset.lens.type;
    f.lens_diameter = preset.lens.diameter;
    f.lens_l1 = preset.lens.l1;
    f.lens_l2 = preset.lens.l2;
    f.lens_l3 = preset.lens.l3;
    f.lens_rotation_deg = preset.lens.rotationDeg;
    // The preset record has no place for the segment counts and the name plate, so loading a
    // preset sets them to these values whatever the object had before.
    f.lens_segments = 24;
    f.lens_bend_segments = 1;
    f.name_plate = true;
    f.matrix_h = preset.matrixWidth;
    f.matrix_v = preset.matrixHeight;
    f.lumens = preset.lumens;
    f.throw_ratio_min = preset.throwRatioMin;
    f.throw_ratio_max = preset.throwRatioMax;
    // A quarter of the whole image is half of a half image: 0.25 becomes 0.5.
    // CustomProjectorPresetFromFields halves it again.
    f.shift_up = preset.shiftUp * 2.0;
    f.shift_down = preset.shiftDown * 2.0;
    f.shift_left = preset.shiftLeft * 2.0;
    f.shift_right = preset.shiftRight * 2.0;
    f.center_lens_x = preset.opticalCentreX;
    f.center_lens_y = preset.opticalCentreY;
    f.frame_enabled = preset.frameEnabled;
    f.frame_width = preset.frameWidth;
    f.frame_height = preset.frameHeight;
    f.frame_depth = preset.frameDepth;
    f.frame_tube_diameter = preset.frameTubeDiameter;
    return f;
}

CustomProjectorPreset CustomProjectorPresetFromFields(const CustomProjectorFields& f, std::string_view name) {
    // NaN fails the comparison and takes the fallback, as zero and negative values do.
    const auto positive_or = [](double value, double fallback) { return value > 0.0 ? value : fallback; };
    // Half of the typed limit; a limit that is not > 0 (NaN included) allows no shift.
    const auto shift_limit = [](double typed) { return ShiftFractionFromInput(typed > 0.0 ? typed : 0.0) * 0.5; };

    CustomProjectorPreset p;
    p.name = std::string(name);
    p.body.width = positive_or(f.body_width, 0.8);
    p.body.height = positive_or(f.body_height, 0.4);
    p.body.depth = positive_or(f.body_depth, 1.1);
    p.body.offsetX = f.lens_offset_x;
    p.body.offsetY = f.lens_offset_y;
    // Any number other than 1 or 2 becomes a straight lens.
    p.lens.type = f.lens_type == 1 || f.lens_type == 2 ? f.lens_type : 0;
    p.lens.diameter = positive_or(f.lens_diameter, 0.16);
    // Unusable arm lengths become 0, not the default lengths; a minimum length is left to the
    // casing functions.
    p.lens.l1 = positive_or(f.lens_l1, 0.0);
    p.lens.l2 = positive_or(f.lens_l2, 0.0);
    p.lens.l3 = positive_or(f.lens_l3, 0.0);
    p.lens.rotationDeg = f.lens_rotation_deg;
    p.matrixWidth = std::max(f.matrix_h, 1);
    p.matrixHeight = std::max(f.matrix_v, 1);
    p.lumens = positive_or(f.lumens, 0.0);
    p.shiftUp = shift_limit(f.shift_up);
    p.shiftDown = shift_limit(f.shift_down);
    p.shiftLeft = shift_limit(f.shift_left);
    p.shiftRight = shift_limit(f.shift_right);
    p.throwRatioMin = positive_or(f.throw_ratio_min, 0.8);
    // Compared with the repaired minimum, so the pair passes the parser's own check when saved.
    // With min 0.8 a typed max of 0.5 becomes 0.8, and so does NaN.
    p.throwRatioMax = f.throw_ratio_max > p.throwRatioMin ? f.throw_ratio_max : p.throwRatioMin;
    p.opticalCentreX = std::isfinite(f.center_lens_x) ? f.center_lens_x : 0.0;
    p.opticalCentreY = std::isfinite(f.center_lens_y) ? f.center_lens_y : 0.0;
    p.frameEnabled = f.frame_enabled;
    // The fallback is taken from the repaired body size, so the body has to be filled in first: a
    // width of 0.8 gives a frame 0.96 wide.
    p.frameWidth = positive_or(f.frame_width, 1.2 * p.body.width);
    p.frameHeight = positive_or(f.frame_height, 1.2 * p.body.height);
    p.frameDepth = positive_or(f.frame_depth, 1.2 * p.body.depth);
    p.frameTubeDiameter = positive_or(f.frame_tube_diameter, 0.03);
    return p;
}

double MatrixAspectRatio(std::int32_t width, std::int32_t height) {
    // The width test also guards the division. 1080 / 1920 gives the same 0.5625 as the fallback.
    if (width > 0 && height >= 1) return static_cast<double>(height) / static_cast<double>(width);
    return 0.5625;
}

}  // namespace common_ketra
