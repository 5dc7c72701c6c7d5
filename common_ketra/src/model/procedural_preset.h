// The procedural 3D preset ("halyx.procedural3d"): a projector body or a lens described by a few lengths,
// read as a catalogue 3D model and written by the Projector Builder. Lengths in metres, angles in degrees.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace common_ketra {

inline constexpr std::string_view kProceduralPresetFormat = "halyx.procedural3d";

// A projector body: a box with the lens mount offset from the centre of its front face.
struct BodySpec {
    double width = 0.8;
    double height = 0.4;
    double depth = 1.1;
    double offsetX = 0.0;
    double offsetY = 0.0;
};

// A lens: type 0 straight, 1 bent by 90 degrees, 2 bent by 180 degrees.
struct LensSpec {
    std::int32_t type = 0;
    double diameter = 0.1;
    double l1 = 0.05;
    double l2 = 0.2;
    double l3 = 0.15;
    double rotationDeg = 0.0;
};

struct ProceduralPreset {
    std::int32_t kind = 0;  // 0 projector body, 1 lens
    std::string name;       // UTF-8
    BodySpec body;
    LensSpec lens;
};

// Parameters of the "Lens Generator" object (metres; the object keeps centimetres).
struct ProceduralLensParams {
    LensSpec lens{0, 0.1, 0.2, 0.2, 0.15, 0.0};
    std::int32_t segments = 24;
    std::int32_t bendSegments = 1;
};

// Parameters of the "Frame" object (metres; the object keeps centimetres).
struct TubeFrameParams {
    double width = 2.0;
    double height = 2.0;
    double depth = 2.0;
    double tubeDiameter = 0.09;
};

// An angle in degrees folded into [0, 360): fmod(deg, 360), plus 360 when negative. A tiny negative angle
// whose sum rounds to 360 gives 0; a non-finite angle gives NaN.
double FoldDegrees(double deg);

// "bent90" for 1, "bent180" for 2, "straight" for every other type.
const char* LensTypeName(std::int32_t type);

ProceduralLensParams DefaultProceduralLensParams();
TubeFrameParams DefaultTubeFrameParams();

// Reads a preset text. On success fills `out` and answers true; on the first fault answers false, leaves
// `out` untouched and puts exactly one message into `error` when given. Never throws for bad input.
bool ParseProceduralPreset(std::string_view text, ProceduralPreset& out, std::string* error = nullptr);

// The preset text, indented by two blanks, no line feed at the end. Throws nlohmann::json::type_error when
// the name is not valid UTF-8: callers catch it.
std::string WriteProceduralPreset(const ProceduralPreset& preset);

// A file-name stem from a name: control bytes and < > : " / \ | ? * become underscores, then trailing full
// stops and blanks and leading blanks are removed; UTF-8 bytes stay. May be empty.
std::string SafeFileStem(std::string_view name);

// A file-name stem from a preset name: control bytes and < > : " / \ | ? * become underscores, trailing full
// stops and blanks and leading blanks are removed, UTF-8 bytes stay. Never empty ("preset" stands in for a
// name with nothing left) and never a reserved device name of Windows ("CON" becomes "CON_").
std::string SanitizeFileName(std::string_view name);

}  // namespace common_ketra
