// The frame and hand-accessory menus of a projector and lens as JSON objects, each with its menu value.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/projector_database.h"

namespace cinema {

// One pair per choice of the menu, in menu order (display names byte by byte): the menu value (accessory id
// + 1000) and {"id_accessory", "value", "is_frame", "name"}. `frames` lists the frame accessories, otherwise
// the accessories that are neither frames nor automatic. A lens of 0 or less gives no conflict suffix; an
// unknown projector gives no pairs.
std::vector<std::pair<std::int32_t, nlohmann::json>> WriteAccessoryChoicesJson(
    const common_ketra::ProjectorDatabase& database, std::int32_t id_projector, std::int32_t id_lens,
    bool frames);

}  // namespace cinema
