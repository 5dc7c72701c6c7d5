// The clickable zones a list area's last draw made, looked up by kind and value.
#pragma once

#include "ui/manager/list_area.h"

namespace cinema::testing {

// The first zone of that kind and value; null when the last draw made none.
inline const ListHitZone* FindZone(const ConfigListArea& area, Int32 kind, Int32 value) {
    for (const ListHitZone& z : area.zones) {
        if (z.kind == kind && z.value == value) return &z;
    }
    return nullptr;
}

}  // namespace cinema::testing
