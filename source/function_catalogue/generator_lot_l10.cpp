/*
 * Answers two read-only queries on a projector catalogue as JSON. The entry point looks the name
 * up in a constant table and calls the matching function with the input and the caller's database.
 * Each answer function first converts the ids it needs, so bad input raises before the database is
 * asked.
 */
#include "function_catalogue/generator_lot_l10.h"

#include <cstdint>
#include <span>
#include <string_view>

#include "json/json_int32.h"
#include "json/parity_dispatch.h"

namespace cinema {

namespace {

using common_ketra::ProjectorDatabase;
using nlohmann::json;

constexpr std::string_view kUnknownGeneratorL10Function = "generator: no L10 function ";

struct GeneratorL10Function {
    std::string_view name;
    json (*answer)(const json& input, const ProjectorDatabase& database);
};

json ProjectorCycleAnswer(const json& in, const ProjectorDatabase& database) {
    // Starts as an array, not a default json, so a brand without projectors answers [] and not
    // null.
    json cycle = json::array();
    for (const common_ketra::CatalogueEntry& entry : database.ListProjectors(JsonToInt32(in.at("brand")))) {
        cycle.push_back(json::array({entry.id, entry.label}));
    }
    return cycle;
}

json FrameOfAnswer(const json& in, const ProjectorDatabase& database) {
    // Read before "projector", so when both are missing the error is about "accessory".
    const std::int32_t id_accessory = JsonToInt32(in.at("accessory"));
    const std::int32_t id_projector = JsonToInt32(in.at("projector"));
    const common_ketra::ProjectorFrame found = database.FindProjectorFrame(id_projector, id_accessory);
    // Both pointers are dereferenced below, so an accessory found without frame data must also end
    // here as null.
    if (!found.accessory || !found.frame) return nullptr;
    return {{"accessory", found.accessory->IdAccessory},
            {"ref", found.accessory->Ref},
            {"label", found.accessory->Label},
            {"table", found.frame->StackMaxTableMount},
            {"ceiling", found.frame->StackMaxCeilingMount}};
}

constexpr GeneratorL10Function kGeneratorL10Functions[] = {
    {"FrameOf", FrameOfAnswer},
    {"ProjectorCycle", ProjectorCycleAnswer},
};

}  // namespace

json GeneratorLotL10(const std::string& function, const json& input, const ProjectorDatabase& database) {
    const GeneratorL10Function& entry =
        EntryByName(std::span<const GeneratorL10Function>(kGeneratorL10Functions), function,
                    kUnknownGeneratorL10Function);
    return entry.answer(input, database);
}

}  // namespace cinema
