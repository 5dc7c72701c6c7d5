/*
 * Routes a call by exact name: the listed names go to GadgetCalcBlock with a fresh `output`, the
 * rest to GeneratorLotL13, so a listed name in different letter case ends up at the generator
 * side.
 */
#include "function_catalogue/lot_l13.h"

#include <string_view>
#include <utility>

#include "function_catalogue/generator_lot_l13.h"
#include "ui/gui/am_gadgets.h"

namespace cinema {

namespace {

constexpr std::string_view kCalcBlockFunctions[] = {"HonourRequest", "FloorCalcBlockInput",
                                                    "FloorThrowRatioInput"};

}  // namespace

nlohmann::json ParityLotL13(const std::string& function, const nlohmann::json& input) {
    for (const std::string_view name : kCalcBlockFunctions) {
        if (function == name) {
            nlohmann::json output;
            return std::move(GadgetCalcBlock(output, function, input));
        }
    }
    return GeneratorLotL13(function, input);
}

}  // namespace cinema
