// The custom projector preset ("halyx.customprojector"): a projector that takes none of its data from the
// catalogue, saved by users from one projector object and loaded into another, and its flat field record as
// the objects and engine functions keep it. Lengths in metres, angles in degrees.
#pragma once

#include "model/procedural_preset.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace common_ketra {

inline constexpr std::string_view kCustomProjectorPresetFormat = "halyx.customprojector";

// The file record.
struct CustomProjectorPreset {
    std::string name = "Custom Projector";  // UTF-8
    BodySpec body;
    LensSpec lens{0, 0.16, 0.15, 0.2, 0.15, 0.0};
    std::int32_t matrixWidth = 1920;
    std::int32_t matrixHeight = 1080;
    double lumens = 5000.0;
    // Lens-shift limits as fractions of the whole image.
    double shiftUp = 0.25;
    double shiftDown = 0.25;
    double shiftLeft = 0.25;
    double shiftRight = 0.25;
    double throwRatioMin = 0.8;
    double throwRatioMax = 1.5;
    double opticalCentreX = 0.0;
    double opticalCentreY = 0.0;
    bool frameEnabled = false;
    double frameWidth = 0.96;
    double frameHeight = 0.48;
    double frameDepth = 1.32;
    double frameTubeDiameter = 0.03;
};

// The flat record, one field per object parameter, named by the engine functions' keys.
struct CustomProjectorFields {
    double body_width = 0.8;
    double body_height = 0.4;
    double body_depth = 1.1;
    double lens_offset_x = 0.0;
    double lens_offset_y = 0.0;
    std::int32_t lens_type = 0;  // 0 straight, 1 bent90, 2 bent180
    double lens_diameter = 0.16;
    double lens_l1 = 0.15;
    double lens_l2 = 0.2;
    double lens_l3 = 0.15;
    double lens_rotation_deg = 0.0;
    std::int32_t lens_segments = 24;
    std::int32_t lens_bend_segments = 1;
    bool name_plate = true;
    std::int32_t matrix_h = 1920;  // horizontal pixels
    std::int32_t matrix_v = 1080;  // vertical pixels
    double lumens = 5000.0;
    double throw_ratio_min = 0.8;
    double throw_ratio_max = 1.5;
    // Lens-shift limits in half images: 1 moves the image by half its height (up, down) or width (left, right).
    double shift_up = 1.0;
    double shift_down = 1.0;
    double shift_left = 0.5;
    double shift_right = 0.5;
    double center_lens_x = 0.0;
    double center_lens_y = 0.0;
    bool frame_enabled = false;
    double frame_width = 0.36;
    double frame_height = 0.24;
    double frame_depth = 0.06;
    double frame_tube_diameter = 0.03;
};

// Reads a preset text. On success fills `out` and answers true; on the first fault answers false, leaves
// `out` untouched and puts exactly one message into `error` when given. Never throws for bad input. A pixel
// count may be as large as 1000000: whoever sizes images from it caps its own allocations.
bool ParseCustomProjectorPreset(std::string_view text, CustomProjectorPreset& out, std::string* error = nullptr);

// The preset text, indented by two blanks, no line feed at the end; values as stored (no folding or
// clamping). Throws nlohmann::json::type_error when the name is not valid UTF-8: callers catch it.
std::string WriteCustomProjectorPreset(const CustomProjectorPreset& preset);

CustomProjectorFields DefaultCustomProjectorFields();

// Copies every value; the shift limits double (whole image to half images).
CustomProjectorFields CustomProjectorFieldsFromPreset(const CustomProjectorPreset& preset);

// Builds a preset from fields that may hold anything a user typed, replacing every unusable value (NaN
// counts as unusable); shift limits typed above 10 are read as percentages, then halved.
CustomProjectorPreset CustomProjectorPresetFromFields(const CustomProjectorFields& fields, std::string_view name);

// Image aspect height / width; 0.5625 (1920 x 1080) when the matrix is unusable.
double MatrixAspectRatio(std::int32_t width, std::int32_t height);

}  // namespace common_ketra
