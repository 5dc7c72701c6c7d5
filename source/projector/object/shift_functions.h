// The lens-shift zone of a projector generator (its image-circle outline and rig probes) and the JSON
// readers and writers of the stacking and lens-shift functions. Shift values are the library's lens-shift
// units; lengths in JSON are metres, on the host centimetres. Required keys raise the JSON library's errors.
#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "host/container.h"
#include "math/point2d.h"
#include "projector/object/projector_generator.h"
#include "projector/record/resolved_projector.h"
#include "projector/record/stack_frame.h"

namespace cinema {

// null: none; an array's elements (an object's values in key order), each an array of at least two numbers.
std::vector<common_ketra::Point2D> ReadPolygonJson(const nlohmann::json& value);
// [[x, y], ...].
nlohmann::json WritePoint2ListJson(const std::vector<common_ketra::Point2D>& points);

// The generator's outline from the circle's "polygon" (required), "matrix_width" and "aspect" (default 1
// each), and its rig probes from `probes`.
void LoadImageCircleJson(ProjectorGenerator& generator, const nlohmann::json& circle,
                         const nlohmann::json& probes);
// The allowed shift nearest to the wanted one, searched from the drag-start shifts, snapped to 0.00005
// (v: times the aspect); the wanted pair for an unusable outline.
common_ketra::Point2D HoldShiftNearestOnObject(const ProjectorGenerator& generator, Float wanted_h,
                                               Float wanted_v);

// Marks the record as a catalogue record with the circle's points ("polygon", required) and aspect ("aspect",
// default 1); returns the aspect.
Float ReadImageCircleJson(const nlohmann::json& circle, ResolvedProjector& record);
// A stack frame from "enabled", "units", "units_cross", "pitch" and "cross_pitch" (metres), all optional.
StackFrameInfo ReadStackSettingsJson(const nlohmann::json& frame);
// A catalogue projector's rig: stacking parameters from `frame`, the record's datasheet pitch and body width,
// then 2002, 2009, 2010 and 60025 and the image circle from `rig` (required keys); returns the aspect.
Float ApplyRigJsonToObject(const nlohmann::json& rig, const nlohmann::json& frame, BaseContainer& container,
                           ResolvedProjector& record);
// [x, y, z] in metres as centimetres (no axis swap), read from the last element to the first.
Vector ReadVec3CmJson(const nlohmann::json& array);

}  // namespace cinema
