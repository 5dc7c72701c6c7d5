// What the attribute manager's throw-ratio scale would show for a projector state: an optics case (context
// and inputs JSON) run through the optics update of a scratch projector that lives only for the call, with
// the lens-loss answer off.
#pragma once

#include <nlohmann/json.hpp>

#include "projector/optics/recalculate_optics.h"

namespace cinema {

// {"tr", "lens", "count", "mounted", "wire", "scale": {"tr", "min", "max", "editable", "lens_name",
// "bands"}}. Raises the case readers' errors, "cannot allocate a projector" and "no TR scale written"; the
// lens-loss answer and the injected relations are put back on every way out.
nlohmann::json RecalcTrScaleJson(const nlohmann::json& context, const nlohmann::json& inputs,
                                 OpticsUpdateFunction update = &UpdateProjectorOptics);

}  // namespace cinema
