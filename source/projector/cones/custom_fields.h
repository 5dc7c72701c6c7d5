// The custom field set of a projector object's custom projector as the engine functions exchange it: one flat
// JSON object of 30 snake_case keys in metres, written from and applied to the object's data container; and
// the engine's JSON view of a custom projector preset.
#pragma once

#include <nlohmann/json.hpp>

#include "host/container.h"
#include "model/custom_projector_preset.h"

namespace cinema {

// Every key of the field set from the container (a missing parameter as 0): lengths cm x 0.01, the lens
// type and matrix as stored integers, the other numbers as stored; the segment counts of a new "Lens
// Generator" (0 and 0 when none can be allocated), "name_plate" true, "frame_enabled" when the frame choice
// in effect is the custom frame. No value is limited.
nlohmann::json WriteCustomFieldsJson(const BaseContainer& container);

// Writes each key `fields` holds, in the object's (sorted) key order: lengths x 100 unrounded, integers
// narrowed as the engine reads them (floats truncated, booleans 0 or 1), other numbers unchanged,
// "frame_enabled" (a boolean) as frame choice 1 or 0 with the older frame flag left alone; the segment counts
// and "name_plate" are skipped unread. An unknown key raises "no Custom field " + key, a value of the wrong
// type the JSON library's type error; keys before it stay written. Null and an empty array apply nothing,
// any other value that is no object raises the JSON library's iterator error.
void ApplyCustomFieldsJson(BaseContainer& container, const nlohmann::json& fields);

// The preset as the engine answers it: "name", "body" {width, height, depth, lens_offset_x, lens_offset_y},
// "lens" {type, diameter, l1, l2, l3, rotation_deg}, "matrix_width", "matrix_height", "lumens", the four
// "shift_*" limits, "throw_ratio_min", "throw_ratio_max" and "frame" {enabled, width, height, depth,
// tube_diameter}; values as stored, the lens type and matrix as integers, every other number floating.
nlohmann::json WriteCustomPresetJson(const common_ketra::CustomProjectorPreset& preset);

}  // namespace cinema
