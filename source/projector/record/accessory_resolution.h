// The accessory part of a resolved projector: the catalogue frame chosen in 7030 (or the older flag 5301),
// the automatic "cap" accessories, the hand accessory of 7033, and the chosen ones that collide with the
// lens; the engine function that resolves a list of hand accessories, and its JSON helpers.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/projector_database.h"
#include "host/container.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

// Refills the record's accessory part for the projector and lens from the container's choices (null: no
// frame, no hand accessory): every frame field, the caps, the hand accessory and the clash list are reset
// first, so a re-fill never keeps a frame of an earlier choice. Lengths m to cm; with `load_meshes` the
// meshes of the fitted parts that have one. Unknown ids are no error. Reads only the container and the
// catalogue.
void ResolveProjectorAccessories(const BaseContainer* container,
                                 const common_ketra::ProjectorDatabase& database, std::int32_t id_projector,
                                 std::int32_t id_lens, ResolvedProjector& record, bool load_meshes);

// The clash entries of the record that are chosen now: the frame entry of the effective frame choice and the
// entry of the hand accessory 7033, in clash-list order. Empty without a container or a catalogue record.
std::vector<ClashEntry> ChosenAccessoryEntries(const BaseContainer* container,
                                               const ResolvedProjector* record);

// The engine function "ResolveAccessories": resolves the container's frame choice and each hand accessory id
// in turn, answering "frame_is_custom", "frame", "caps", "hand" and "clashing". Writes 7033 of the container
// while it runs and leaves it at 0 on every way out.
nlohmann::json ResolveAccessories(BaseContainer& container, const common_ketra::ProjectorDatabase& database,
                                  std::int32_t id_projector, std::int32_t id_lens,
                                  const std::vector<std::int32_t>& hand_ids);

// Ids from a JSON value: null none, an array its elements, an object its values in key order, any other value
// itself; each element as a 32-bit integer (booleans 0 or 1, floats truncated). A string, object, array or
// null element raises the JSON library's type error 302.
std::vector<std::int32_t> ReadIdListJson(const nlohmann::json& value);

// {"id_accessory", "label", "conflict"} of a fitted accessory.
nlohmann::json WriteFittedAccessoryJson(const AccessoryPart& part);

}  // namespace cinema
