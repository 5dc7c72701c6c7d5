// Building large JSON answers without temporaries: members are moved into the object's map in place (the
// braced form of the JSON library first builds a two-element array per member and copies what it is given).
#pragma once

#include <nlohmann/json.hpp>
#include <utility>

namespace cinema {

// Adds the member `key` to `object`. Members added in ascending key order are placed without a search; in any
// other order they still land where the map sorts them. A key already held keeps its value.
inline void AddJsonMember(nlohmann::json::object_t& object, const char* key, nlohmann::json value) {
    object.emplace_hint(object.end(), key, std::move(value));
}

// An empty JSON array with room for `count` elements.
inline nlohmann::json JsonArrayWithRoom(std::size_t count) {
    nlohmann::json array = nlohmann::json::array();
    array.get_ref<nlohmann::json::array_t&>().reserve(count);
    return array;
}

}  // namespace cinema
