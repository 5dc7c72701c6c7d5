/*
 * Converts the accessory choices listed for one projector and lens into pairs of a menu value and
 * a JSON object, in the order of the list.
 */
#include "projector/cones/accessory_choices_json.h"

#include "math/accessory_choices.h"
#include "math/frame_choice.h"

namespace cinema {

std::vector<std::pair<std::int32_t, nlohmann::json>> WriteAccessoryChoicesJson(
    const common_ketra::ProjectorDatabase& database, std::int32_t id_projector, std::int32_t id_lens,
    bool frames) {
    const std::vector<common_ketra::AccessoryChoice> choices =
        common_ketra::ListAccessoryChoices(database, id_projector, id_lens, frames);
    std::vector<std::pair<std::int32_t, nlohmann::json>> pairs;
    pairs.reserve(choices.size());
    for (const common_ketra::AccessoryChoice& choice : choices) {
        // The id is worked back from the menu value, so 1042 gives "id_accessory" 42; "is_frame"
        // just repeats the argument.
        pairs.emplace_back(
            choice.value,
            nlohmann::json{{"id_accessory", common_ketra::AccessoryIdFromFrameChoice(choice.value)},
                           {"value", choice.value},
                           {"is_frame", frames},
                           {"name", choice.name}});
    }
    return pairs;
}

}  // namespace cinema
