// The gadget functions of the attribute-manager GUIs, answered by name with JSON in and out: the groups "L8"
// (number texts, ticks and the throw-ratio scale graduation), "L12" (the info-sheet model) and "L13" (the
// calculation block). The GUIs call the shared operations below directly, so drawn texts and replayed answers
// agree.
//
// Each group replaces `output` with the answer and returns it. A name the group does not know raises
// "am_gadgets: no L8 function " (L12, L13) followed by the name; the JSON library's errors for a missing key
// or a wrong type reach the caller, nothing is caught.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "db/projector_database.h"
#include "host/string.h"
#include "math/axis_ticks.h"

namespace cinema {

nlohmann::json& GadgetL8Function(nlohmann::json& output, const std::string& name,
                                 const nlohmann::json& input);
// "ParseId" needs no catalogue; "InfoSheet" builds the model only with one.
nlohmann::json& GadgetInfoSheetModel(nlohmann::json& output, const std::string& name,
                                     const nlohmann::json& input,
                                     const common_ketra::ProjectorDatabase* catalogue);
nlohmann::json& GadgetCalcBlock(nlohmann::json& output, const std::string& name, const nlohmann::json& input);

// The engine's throw-ratio text of the value (style 0 gauge, 1 compact, 2 field, other fixed).
String GadgetNumberText(double value, int style, int decimals, bool trim);
// {"ticks", "even_step", "step_decimals", "labels"} of the throw-ratio scale graduation of lo and hi.
nlohmann::json TrScaleGraduationJson(double lo, double hi);
// The label of a tick of the graduation: evenly spaced ticks with the step's decimals (one more, and trimmed,
// at either end of the axis), logarithmic ticks compact.
String TrScaleTickLabel(const common_ketra::AxisTicks& graduation, double tick, bool end);
// "16/9": the catalogue ratio, or the reduced resolution (8:5 as 16/10); empty when no ratio can be formed.
String InfoSheetRatioText(double ratio_h, double ratio_v, int matrix_h, int matrix_v);

}  // namespace cinema
