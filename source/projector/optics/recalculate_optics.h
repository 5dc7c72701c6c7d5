// The calculation block of an optics case: the case evaluated on scratch "Custom Projector" objects, each in
// a temporary document of its own that is freed before the call returns, and read back as JSON (lengths in
// metres). The user's documents and the stored preferences are never touched.
#pragma once

#include <nlohmann/json.hpp>

#include "host/container.h"
#include "host/document.h"
#include "host/object.h"
#include "projector/optics/optics_case.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

// The optics update a scratch run calls (UpdateProjectorOptics; tests give another).
using OpticsUpdateFunction = void (*)(BaseObject* object, const ResolvedProjector* cached_record,
                                      bool target_drag);

// What every scratch run of one evaluation shares.
struct ScratchOpticsRunner {
    const OpticsCase* optics_case = nullptr;
    const bool* target_drag = nullptr;
    OpticsUpdateFunction update = &UpdateProjectorOptics;
    // The temporary document the runs insert their projector into (outside the host's list, never active);
    // null: each run makes one of its own.
    BaseDocument* document = nullptr;

    // A new projector in the temporary document takes `params_in` over its initial parameters, is updated
    // with the case's resolved record, and its parameters are moved into `result_out`. Raises "cannot
    // allocate a projector"; the projector (and a document of the run's own) is freed on every way out.
    void Run(const BaseContainer& params_in, BaseContainer& result_out) const;
};

// The calculation block JSON (23 keys) of the case {"context", "inputs"}. Raises the case readers' errors,
// "cannot allocate a projector" and "no calc block written"; the lens-loss answer and the injected relations
// are put back on every way out.
void RecalculateOptics(nlohmann::json& output, const nlohmann::json& input,
                       OpticsUpdateFunction update = &UpdateProjectorOptics);

// "Feasible", "OutOfRange" or "Unknown" for the status texts of 3003; "?" for any other text.
const char* CalcStatusToken(const String& status_text);

}  // namespace cinema
