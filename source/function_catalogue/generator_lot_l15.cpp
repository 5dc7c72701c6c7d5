/*
 * Answers from a projector object that is made new for each call and freed when the call ends. The
 * entry point gets the object's parameter container, finds the function by name and hands it both.
 * The default answers read the container as the host set it up, while the preset conversions write
 * to it first and then read it back. Nothing may write to the container before the default answers
 * read it.
 */
#include "function_catalogue/generator_lot_l15.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

#include "json/host_handles.h"
#include "json/json_int32.h"
#include "json/parity_dispatch.h"
#include "model/custom_projector_preset.h"
#include "projector/cones/custom_fields.h"
#include "projector/cones/custom_preset_object.h"
#include "projector/object/projector_generator.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

using nlohmann::json;

constexpr std::string_view kUnknownGeneratorL15Function = "generator: no L15 function ";

// Object and parameters arrive as references, so both must have been checked before a function is
// called.
struct ScratchProjectorFunction {
    std::string_view name;
    json (*answer)(const json& input, BaseObject& projector, BaseContainer& parameters);
};

json ImageAspectAnswer(const json& in, BaseObject& projector, BaseContainer&) {
    const std::int32_t h = JsonToInt32(in.at("h"));
    const std::int32_t v = JsonToInt32(in.at("v"));
    // The aspect is height over width: h 1920 and v 1080 give 0.5625. The casts matter, as integer
    // division would give 0 here. If either side is below 1 the answer comes from the generator
    // instead, which also avoids dividing by zero.
    if (h >= 1 && v >= 1) return {{"value", static_cast<double>(v) / static_cast<double>(h)}};
    const auto* generator = projector.GetNodeData<ProjectorGenerator>();
    if (generator == nullptr) throw std::runtime_error("no generator data");
    return {{"value", generator->shift_zone_aspect}};
}

// Reads the untouched container, so the answer follows whatever the projector's initialisation
// sets.
json DefaultMatrixHAnswer(const json&, BaseObject&, BaseContainer& bc) {
    return {{"value", bc.GetInt32(kCustomMatrixWidth)}};
}

json DefaultMatrixVAnswer(const json&, BaseObject&, BaseContainer& bc) {
    return {{"value", bc.GetInt32(kCustomMatrixHeight)}};
}

json CustomProjectorDefaultsAnswer(const json&, BaseObject&, BaseContainer& bc) {
    return {{"fields", WriteCustomFieldsJson(bc)}};
}

json CustomPresetToFieldsAnswer(const json& in, BaseObject&, BaseContainer& bc) {
    const std::string text = in.at("json").get<std::string>();
    // The preset a projector starts from; the parse fills in what the text holds.
    common_ketra::CustomProjectorPreset preset;
    // A text that fails to parse answers null before the container is written.
    if (!common_ketra::ParseCustomProjectorPreset(text, preset)) return nullptr;
    LoadCustomPresetIntoObject(bc, preset);
    return {{"fields", WriteCustomFieldsJson(bc)}};
}

json FieldsToCustomPresetAnswer(const json& in, BaseObject&, BaseContainer& bc) {
    // The fields are laid over a new projector's parameters, and the preset is then built from the
    // container, not from the JSON. What comes back is therefore what the object holds after
    // storing them.
    ApplyCustomFieldsJson(bc, in.at("fields"));
    const std::string name = in.at("name").get<std::string>();
    return {{"preset", WriteCustomPresetJson(ObjectToCustomPreset(&bc, String(name)))}};
}

constexpr ScratchProjectorFunction kL15Functions[] = {
    {"ImageAspect", ImageAspectAnswer},
    {"kDefaultMatrixH", DefaultMatrixHAnswer},
    {"kDefaultMatrixV", DefaultMatrixVAnswer},
    {"CustomPresetToFields", CustomPresetToFieldsAnswer},
    {"FieldsToCustomPreset", FieldsToCustomPresetAnswer},
    {"CustomProjectorDefaults", CustomProjectorDefaultsAnswer},
};

}  // namespace

json GeneratorLotL15(const std::string& function, const json& input) {
    const ObjectHandle projector(BaseObject::Alloc(kProjectorObjectId));
    // A failed allocation and an object without a container both end as null here and share one
    // error.
    BaseContainer* parameters = projector ? projector->GetDataInstance() : nullptr;
    if (parameters == nullptr) throw std::runtime_error("cannot allocate a projector");
    const ScratchProjectorFunction& entry = EntryByName(
        std::span<const ScratchProjectorFunction>(kL15Functions), function, kUnknownGeneratorL15Function);
    return entry.answer(input, *projector, *parameters);
}

}  // namespace cinema
