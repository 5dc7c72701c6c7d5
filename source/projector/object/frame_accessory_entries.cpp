/*
 * Builds both menus by starting each list with its fixed entries and appending the choices the
 * catalogue offers for the model and lens, in the order they are listed.
 */
#include "projector/object/frame_accessory_entries.h"

#include "math/accessory_choices.h"

namespace cinema {

FrameAccessoryEntries ListFrameAccessoryEntries(const common_ketra::ProjectorDatabase* database, Int32 model,
                                                Int32 lens) {
    FrameAccessoryEntries entries;
    entries.frames = {{0, "No frame"}, {1, "Custom frame"}};
    entries.accessories = {{0, "No accessory"}};
    if (!database) return entries;
    // The flag picks the list to fill and the query together.
    for (const bool frames : {true, false}) {
        auto& list = frames ? entries.frames : entries.accessories;
        for (const common_ketra::AccessoryChoice& c :
             common_ketra::ListAccessoryChoices(*database, model, lens, frames)) {
            list.push_back({c.value, c.name});
        }
    }
    return entries;
}

}  // namespace cinema
