// The items of a JSON value read as a list the way the engine lots read lists: an array gives its elements
// in order, an object its member values in key order, null nothing, and any other single value is one item.
#pragma once

#include <nlohmann/json.hpp>

namespace cinema {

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
