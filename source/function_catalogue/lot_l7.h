// Lot "L7": the projector's accessory functions, answered by the generator side (GeneratorLotL7). The four
// names that read catalogue rows run on a scratch copy of the catalogue holding the case's own accessory rows
// (or one probe row); the case's accessory ids, in its own numbering, are translated into the copy's ids on
// the way in and back on the way out.
//
// Into the copy: an id a link row states becomes that row's id in the copy, any other id of 1 or more the id
// + 900000, ids below 1 stay; a frame menu value (accessory id + 1000) is translated through its accessory id
// when that is positive. Out of the copy the reverse: a link row's id in the copy becomes its case id, ids of
// 900001 or more lose 900000, others stay.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "function_catalogue/scratch_catalogue.h"

namespace cinema {

// "ResolveAccessories" and "ListAccessoryChoices" read the case's "links" first (the scratch copy's rows) and
// forward the rest of the input, "frame_choice" and "hand_ids" translated; "AccessoryConflictBlocks" (from
// "conflict") and "IsAutomaticAccessoryType" (from "type_label") forward only the id of one probe row. Every
// other name goes to the generator side unchanged, without a catalogue. Raises "accessory id out of range: "
// + the case's value when a translation leaves the 32-bit range, the scratch copy's "scratch database: "
// errors, the generator side's errors and the JSON library's errors unchanged.
nlohmann::json ParityLotL7(const std::string& function, const nlohmann::json& input);

// [{"id_accessory": 1, "label": "Probe", "ref": "P1", "type_label", "is_frame": false, "frame_type_label":
// "", "conflict"}]: the link list of one probe accessory.
nlohmann::json WriteAccessoryRowJson(const std::string& type_label, std::int32_t conflict);

// Translates, in place, every integer member "id_accessory" (an accessory id) and "value" or "frame_choice"
// (a frame menu value) of the answer out of the copy, at any depth; bare numbers in arrays stay.
void MapAccessoryIdsBack(nlohmann::json& answer, const ScratchCatalogue& scratch);

// The translations of one accessory id or frame menu value into the copy. Raise "accessory id out of range: "
// + the value when the result leaves the 32-bit range.
std::int32_t AccessoryIdIntoCopy(const ScratchCatalogue& scratch, std::int32_t id);
std::int32_t FrameChoiceIntoCopy(const ScratchCatalogue& scratch, std::int32_t value);

// The input without "links", its "frame_choice" and each of its "hand_ids" translated into the copy.
nlohmann::json AccessoryRequestIntoCopy(const nlohmann::json& input, const ScratchCatalogue& scratch);

}  // namespace cinema
