// Any JSON value through the engine's JSON readers that the cases files reach: the functions of lot "L3",
// the optics case readers and RecalculateOptics, the light-source and cone-frame readers and the gauge's
// lens windows. The first byte picks the reader, the rest is the JSON text. A reader may raise its JSON
// errors (a missing key, a value of another kind); nothing may crash or meet undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "function_catalogue/lot_l3.h"
#include "plugin_fuzz_start.h"
#include "projector/cones/cone_json.h"
#include "projector/optics/gauge_json.h"
#include "projector/optics/optics_case.h"
#include "projector/optics/recalculate_optics.h"

namespace {

using nlohmann::json;

const char* const kL3Functions[] = {"ResolveAimUp",         "MakeBeamFrame",   "BodyBeamFrame",
                                    "BeamUpReference",      "AimBodyRotation", "BankAngleFromFrame",
                                    "HoldAxisOnBuildChange"};
constexpr int kL3Count = sizeof kL3Functions / sizeof *kL3Functions;

void Read(int pick, const json& input) {
    using namespace cinema;
    if (pick < kL3Count) {
        (void)ParityLotL3(kL3Functions[pick], input);
        return;
    }
    switch (pick - kL3Count) {
        case 0: {
            json output;
            RecalculateOptics(output, input);
            break;
        }
        case 1: {
            OpticsCase optics_case;
            ReadOpticsContextJson(input.at("context"), optics_case);
            ReadOpticsInputsJson(input.at("inputs"), optics_case);
            break;
        }
        case 2:
            (void)ReadRelationJson(input, RelationKeyRule::kStrict);
            (void)ReadRelationJson(input, RelationKeyRule::kLenient);
            break;
        case 3:
            (void)ReadProjectorLightSourceJson(input);
            break;
        case 4:
            (void)ReadConeFrameJson(input);
            break;
        default:
            (void)ReadGaugeWindowsJson(input);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    halyx_fuzz::StartPluginOnce();
    if (size == 0) return 0;
    const json input = json::parse(data + 1, data + size, nullptr, false);
    if (input.is_discarded()) return 0;
    try {
        Read(data[0] % (kL3Count + 6), input);
    } catch (const std::exception&) {
        // The readers' errors are their answers.
    }
    return 0;
}
