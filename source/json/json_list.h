// Lists in the engine lots' JSON inputs, read in one of two ways. A list that must be an array takes only an
// array (JsonArrayItems; JsonArrayItemsOrEmpty for inputs where null counts as an empty array) and refuses
// any other kind with the JSON library's type error 302, as the library's own array reads do. A few inputs
// are walked the way the JSON library iterates a value (ForEachJsonListItem): an array gives its elements in
// order, an object its member values in key order, null nothing, and any other single value is one item.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace cinema {

// The elements of `value`, which must be an array; any other kind raises the type error "type must be array,
// but is " followed by the kind's name.
inline const nlohmann::json::array_t& JsonArrayItems(const nlohmann::json& value) {
    if (!value.is_array()) {
        throw nlohmann::json::type_error::create(
            302, std::string("type must be array, but is ") + value.type_name(), &value);
    }
    return value.get_ref<const nlohmann::json::array_t&>();
}

// As JsonArrayItems, with null read as an empty array.
inline const nlohmann::json::array_t& JsonArrayItemsOrEmpty(const nlohmann::json& value) {
    static const nlohmann::json::array_t kEmpty;
    return value.is_null() ? kEmpty : JsonArrayItems(value);
}

// `value` is a JSON value or a const one; `each` receives its items the same way.
template <typename Json, typename Each>
void ForEachJsonListItem(Json& value, Each each) {
    if (value.is_array() || value.is_object()) {
        for (auto& item : value) each(item);
    } else if (!value.is_null()) {
        each(value);
    }
}

}  // namespace cinema
