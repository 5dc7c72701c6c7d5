// One optics operation on a projector's parameters: the screen width clamped into the lens range or moved
// out of a gap between lens windows, a typed screen width applied, the optics re-derived for a moved target,
// a calculation input applied as a distance, and the screen width that gives an illuminance. The on-object
// functions work on any parameter container (an object's, or an optics case's); lengths in centimetres,
// JSON in metres. They write the container only where they say so.
#pragma once

#include <nlohmann/json.hpp>

#include "host/container.h"
#include "projector/optics/optics_case.h"
#include "projector/optics/recalculate_optics.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

// Applies a distance to the anchor: writes 60014, then in the throw-distance mode 2003 and the width that
// keeps the throw ratio, in every other mode the throw ratio 2008 that keeps the width. Nothing below
// 0.001 cm or without a container.
void ApplyCalcInputValue(BaseContainer* container, Float distance);

// An optics case of the engine functions: "context" (required), "inputs" when given, then a top-level "mode"
// and "l_m" over what "inputs" gave.
void ApplyOpticsCaseJson(const nlohmann::json& input, OpticsCase& optics_case);

// The requested width limited to what the lenses can produce at `throw_distance`; writes nothing.
Float ClampScreenWidthToThrowOnObject(const BaseContainer& container, const ResolvedProjector* record,
                                      Float requested_width, Float throw_distance);
// The width moved out of a gap between the lens windows at `throw_distance`; writes nothing.
Float SnapScreenWidthOutOfLensGapOnObject(const BaseContainer& container, const ResolvedProjector* record,
                                          Float width, Float throw_distance);
// A typed width: when applied, writes the request 60015, the width 2002 and the throw ratio 2008; else
// nothing. Returns whether it was applied.
bool ApplyScreenWidthInputOnObject(BaseContainer& container, const ResolvedProjector* record,
                                   Float requested_width, Float scene_distance);
// The optics for a target at `target_distance`: when they change, writes 2002, 2008, 2003 and the pixel size
// 2004 or illuminance 2005 the solver gives.
void ResyncOpticsToTargetOnObject(BaseContainer& container, const ResolvedProjector* record,
                                  Float target_distance);
// Writes 2001 ("mode"), 2002 ("sw_m"), 2008 ("throw_ratio", or -3 without), the sentinels -5 in 2003 and -9
// in 60014, then applies "dist_m" through ApplyCalcInputValue.
void ApplyOpticsFromDistanceJson(const nlohmann::json& input, BaseContainer& container,
                                 bool without_throw_ratio);
// {"sw_wanted_m", "lux"} of the case {"context", "inputs"} updated on a scratch projector (target drag off).
// Raises the case readers' errors, "cannot allocate a projector" and "no calc block written"; the lens-loss
// answer and the injected relations are put back on every way out.
void ScreenWidthForLux(nlohmann::json& output, const nlohmann::json& input,
                       OpticsUpdateFunction update = &UpdateProjectorOptics);

}  // namespace cinema
