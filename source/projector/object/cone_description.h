// The cone of a projector object as lighting code reads it: the object's parameters, its resolved catalogue
// record, its beam frame and its anchor brought into one record in host units (centimetres, world frame).
// Reads only: it runs on render and evaluation threads, takes no lock and raises nothing.
#pragma once

#include "host/container.h"
#include "host/types.h"
#include "math/cone_description.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

// What one projector's cone is made of.
struct ConeSource {
    const BaseContainer* container = nullptr;
    // The generator's record when it holds a catalogue model, else null.
    const ResolvedProjector* resolved = nullptr;
    Matrix global;       // the object's global matrix
    Matrix beam_frame;   // the build's beam frame, object coordinates (its offset is not read)
    Vector axis_offset;  // from the axis point to the origin, object coordinates
    bool anchor_valid = false;
    Vector anchor;           // world
    bool lens_loss = false;  // the lens-loss preference; read only for a resolved catalogue projector
};

// The cone frame (world): offset the apex (the global matrix on the negated axis offset), axes the global
// matrix on the beam frame's axes.
Matrix ConeFrameOf(const ConeSource& source);
// From the frame's apex to the anchor when the source holds one more than 0.001 away, else width x throw
// ratio; at least 0.001. Width and throw ratio as the cone floors them.
double ConeScreenDistance(const ConeSource& source, const Vector& apex, double width, double throw_ratio);

// Fills `cone` and answers true. False, with `cone` untouched, without a container, or for a catalogue
// projector whose lens is neither locked (4007) nor counted as covering (1004 "0"). Widths and throw ratios
// are floored at 0.001 (NaN too), matrix sides below 2 count as 1, lumens are floored at 0.
bool FillConeDescription(const ConeSource& source, common_ketra::ConeDescription& cone);

}  // namespace cinema
