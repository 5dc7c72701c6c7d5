// A projector's rig as the installation report lists it: stacking, grid, pitches, lens shift, image-circle
// fit, rotation and every unit with its place. Reads the scene only.
#pragma once

#include <vector>

#include "host/object.h"

namespace cinema {

struct ReportRigUnit {
    Int32 row = 0;
    Int32 column = 0;
    Vector offset;          // cm, from the rig centre (z = 0)
    Vector world_position;  // cm
    Float shift_h_pct = 0.0;
    Float shift_v_pct = 0.0;
    bool residual = false;
    Float miss_distance = 0.0;  // cm
    Vector rotation;            // degrees, the projector's
    bool residual_h = false;
    bool residual_v = false;

    bool operator==(const ReportRigUnit&) const = default;
};

struct ReportRigCapture {
    bool stacked = false;
    Int32 units = 1;        // rows along the pitch
    Int32 units_cross = 1;  // columns
    Float pitch = 0.0;      // cm
    Float cross_pitch = 0.0;
    Float shift_h_pct = 0.0;
    Float shift_v_pct = 0.0;
    bool within_image_circle = true;
    bool outline_valid = false;
    Vector rig_position;  // cm, world: the rig centre (the lens exit of a single machine)
    Vector rotation;      // degrees, heading, pitch and bank, each in (-180, 180]
    std::vector<ReportRigUnit> rig_units;

    bool operator==(const ReportRigCapture&) const = default;
};

// What the optics update last wrote of a projector's throw: distance and image size (cm) and the
// illuminance on the image (lux).
struct ProjectorThrowFigures {
    Float throw_distance = 0.0;
    Float image_width = 0.0;
    Float image_height = 0.0;
    Float lux = 0.0;
};
ProjectorThrowFigures ReadProjectorThrowFigures(const BaseContainer& container);

// Resets `result`; false without an object, for one that is not a projector or has no container.
bool CaptureProjectorForReport(const BaseObject* object, ReportRigCapture& result);

// An angle in radians as degrees in (-180, 180].
Float ReportAngleDegrees(Float radians);

}  // namespace cinema
