// Values of the host's own custom data types (gradients, in-exclude lists): held by shared pointer, copied
// and compared as their record type.
#pragma once

#include <memory>

#include "host/container.h"
#include "host/types.h"

namespace cinema {

// A value of one of the host's own custom data types: a copy of `value`, copied and compared as a T.
template <typename T>
GeData MakeHostCustomData(Int32 type_id, const T& value) {
    CustomData custom;
    custom.type_id = type_id;
    custom.data = std::make_shared<T>(value);
    custom.clone = [](const void* d) -> std::shared_ptr<void> {
        return std::make_shared<T>(*static_cast<const T*>(d));
    };
    custom.equal = [](const void* a, const void* b) {
        return *static_cast<const T*>(a) == *static_cast<const T*>(b);
    };
    return GeData(custom);
}

// The T held by a value of that host custom data type; null for any other value.
template <typename T>
const T* GetHostCustomData(const GeData& value, Int32 type_id) {
    const CustomData* custom = value.GetCustomData();
    return custom && custom->type_id == type_id ? static_cast<const T*>(custom->data.get()) : nullptr;
}

}  // namespace cinema
