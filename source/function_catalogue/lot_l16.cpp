/*
 * Routes a function name to one of three places: the generator side for the names in
 * kGeneratorFunctions, ProjectorEmitsAnswer for "ProjectorEmits", and the manager's functions for
 * the rest.
 */
#include "function_catalogue/lot_l16.h"

#include <stdexcept>
#include <string_view>

#include "function_catalogue/generator_lot_l16.h"
#include "function_catalogue/manager_functions.h"
#include "json/host_handles.h"
#include "projector/record/row_state.h"

namespace cinema {

namespace {

using nlohmann::json;

constexpr std::string_view kGeneratorFunctions[] = {"BeamColour", "SourceLights", "ScreenColour"};

// Each flag is written into the scratch object's container as soon as it is read.
json ProjectorEmitsAnswer(const json& in) {
    const ObjectHandle object(BaseObject::Alloc(kNullObjectType));
    BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    // One test covers both a failed allocation and an object without a container.
    if (bc == nullptr) throw std::runtime_error("no null object");
    bc->SetBool(kRowActive, in.at("active").get<bool>());
    bc->SetBool(kRowLamp, in.at("lamp").get<bool>());
    bc->SetBool(kRowMuted, in.at("muted").get<bool>());
    // The lit state is worked out from the object itself, so the three flags must be written
    // before this call.
    return {{"value", IsProjectorLit(object.get())}};
}

}  // namespace

json ParityLotL16(const std::string& function, const json& input) {
    for (const std::string_view name : kGeneratorFunctions) {
        if (function == name) return GeneratorLotL16(function, input);
    }
    if (function == "ProjectorEmits") return ProjectorEmitsAnswer(input);
    return ManagerParityFunctions(function, input);
}

}  // namespace cinema
