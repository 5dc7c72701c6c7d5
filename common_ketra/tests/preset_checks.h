// What must hold for any text handed to the two preset readers, shared by the random-input tests and the
// fuzz targets: no exception, one message and an untouched record on failure, and on success a record that
// writes, reads back equal, writes the same bytes again and builds its meshes.
#pragma once

#include "model/box_body_mesh.h"
#include "model/casing_spec.h"
#include "model/custom_projector_preset.h"
#include "model/db_model_placement.h"
#include "model/lens_mesh.h"
#include "model/procedural_preset.h"

#include <exception>
#include <string>
#include <string_view>

namespace common_ketra::preset_checks {

// Put into a record's name before a read, so a refused read that still assigns the name is
// noticed. The hex escape ends at "u", which is not a hex digit, so the string is one byte 0x01
// followed by the word.
inline constexpr const char* kUntouched = "\x01untouched";

// Compares doubles exactly, with no tolerance, because a written number must read back to the same
// value. A NaN in a field makes a record differ from itself and so shows up as a fault. 0.0 and
// -0.0 compare equal here; a lost sign is left to the byte comparison in PresetTextFault.
inline bool SameLens(const LensSpec& a, const LensSpec& b) {
    return a.type == b.type && a.diameter == b.diameter && a.l1 == b.l1 && a.l2 == b.l2 && a.l3 == b.l3 &&
           a.rotationDeg == b.rotationDeg;
}

// A field added to BodySpec has to be added here too, or its loss through write and read would not
// be seen by this comparison.
inline bool SameBody(const BodySpec& a, const BodySpec& b) {
    return a.width == b.width && a.height == b.height && a.depth == b.depth && a.offsetX == b.offsetX &&
           a.offsetY == b.offsetY;
}

// Compares both parts whatever the kind is, so the part that the kind does not use must also come
// back unchanged. PresetTextFault picks between the two overloads by its Record type.
inline bool SameRecord(const ProceduralPreset& a, const ProceduralPreset& b) {
    return a.kind == b.kind && a.name == b.name && SameBody(a.body, b.body) && SameLens(a.lens, b.lens);
}

inline bool SameRecord(const CustomProjectorPreset& a, const CustomProjectorPreset& b) {
    return a.name == b.name && SameBody(a.body, b.body) && SameLens(a.lens, b.lens) &&
           a.matrixWidth == b.matrixWidth && a.matrixHeight == b.matrixHeight && a.lumens == b.lumens &&
           a.shiftUp == b.shiftUp && a.shiftDown == b.shiftDown && a.shiftLeft == b.shiftLeft &&
           a.shiftRight == b.shiftRight && a.throwRatioMin == b.throwRatioMin &&
           a.throwRatioMax == b.throwRatioMax && a.opticalCentreX == b.opticalCentreX &&
           a.opticalCentreY == b.opticalCentreY && a.frameEnabled == b.frameEnabled &&
           a.frameWidth == b.frameWidth && a.frameHeight == b.frameHeight && a.frameDepth == b.frameDepth &&
           a.frameTubeDiameter == b.frameTubeDiameter;
}

// Runs `parse` and `write` over one text; empty when every property holds, else what failed.
template <typename Record, typename Parse, typename Write, typename Use>
std::string PresetTextFault(std::string_view text, Parse parse, Write write, Use use, std::string* message) {
    // Any std::exception from the reader, the writer or `use` becomes a returned fault, so the
    // caller can report it together with the input.
    try {
        Record record;
        record.name = kUntouched;
        std::string error;
        const bool ok = parse(text, record, &error);
        Record again;
        again.name = kUntouched;
        // The second read passes no error string, which checks that a null pointer is accepted and
        // does not change the answer.
        if (parse(text, again, nullptr) != ok) return "a second read gives another answer";
        if (!ok) {
            if (error.empty()) return "refused without a message";
            // The name stands for the whole record here; the other members are not compared after
            // a refusal.
            if (record.name != kUntouched) return "refused but the record was written";
            // Set on a clean refusal alone. Callers that pass in an empty string can therefore
            // take a still empty one, with no fault returned, as accepted.
            if (message != nullptr) *message = error;
            return "";
        }
        if (!error.empty()) return "accepted with a message: " + error;
        if (!SameRecord(record, again)) return "a second read gives another record";
        // The writer throws on a name that is not UTF-8, so a reader that accepted such a name
        // would be reported through the catch below.
        const std::string written = write(record);
        Record read_back;
        std::string read_error;
        if (!parse(written, read_back, &read_error)) return "its own output is refused: " + read_error;
        if (!SameRecord(read_back, record)) return "the record changes through write and read";
        // Catches what the comparison by == lets through, such as -0.0 coming back as 0.0.
        if (write(read_back) != written) return "writing the read-back record gives other bytes";
        // Runs last, on a record that has passed the checks above. Its results are dropped, so it
        // reports a fault by throwing.
        use(record);
        return "";
    } catch (const std::exception& e) {
        return std::string("exception: ") + e.what();
    }
}

inline std::string ProceduralPresetFault(std::string_view text, std::string* message = nullptr) {
    const auto parse = [](std::string_view t, ProceduralPreset& p, std::string* e) {
        return ParseProceduralPreset(t, p, e);
    };
    const auto use = [](const ProceduralPreset& preset) {
        ModelGeometry model;
        model.procedural = true;
        model.preset = preset;
        // Kind 1 is a lens and any other value a body. The model goes into the matching argument
        // of the placement and the other one is null, so each half is placed without its partner.
        if (preset.kind == 1) {
            BuildLensGeometry(preset.lens, 6, 3);
            ComputeDbModelPlacement(nullptr, &model);
        } else {
            BuildBoxBodyMesh(preset.body.width, preset.body.height, preset.body.depth);
            ComputeDbModelPlacement(&model, nullptr);
        }
    };
    return PresetTextFault<ProceduralPreset>(text, parse, WriteProceduralPreset, use, message);
}

inline std::string CustomProjectorPresetFault(std::string_view text, std::string* message = nullptr) {
    const auto parse = [](std::string_view t, CustomProjectorPreset& p, std::string* e) {
        return ParseCustomProjectorPreset(t, p, e);
    };
    const auto use = [](const CustomProjectorPreset& preset) {
        CustomProjectorFieldsFromPreset(preset);
        MatrixAspectRatio(preset.matrixWidth, preset.matrixHeight);
        // The preset is const here, so the casing steps get copies, and the lens mesh is built
        // from the copy after clamping and framing rather than from the values as read.
        BodySpec body = preset.body;
        LensSpec lens = preset.lens;
        ClampCustomCasingSpec(body, lens);
        ResolveCasingLensFrame(body, lens);
        BuildLensGeometry(lens, 6, 3);
    };
    return PresetTextFault<CustomProjectorPreset>(text, parse, WriteCustomProjectorPreset, use, message);
}

}  // namespace common_ketra::preset_checks
