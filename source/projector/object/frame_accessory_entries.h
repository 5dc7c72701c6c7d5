// The entries of a projector's frame and accessory menus, shared by the object's attribute-manager cycles
// and the configuration panel's combo boxes.
#pragma once

#include <string>
#include <vector>

#include "db/projector_database.h"
#include "host/types.h"

namespace cinema {

struct MenuEntry {
    Int32 value = 0;
    std::string text;
};

struct FrameAccessoryEntries {
    std::vector<MenuEntry> frames;       // "No frame", "Custom frame", then the model's stack frames
    std::vector<MenuEntry> accessories;  // "No accessory", then the model's accessories
};

// Without a catalogue only the fixed entries.
FrameAccessoryEntries ListFrameAccessoryEntries(const common_ketra::ProjectorDatabase* database, Int32 model,
                                                Int32 lens);

}  // namespace cinema
