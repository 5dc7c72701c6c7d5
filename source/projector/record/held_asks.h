// What a projector object was asked and then held at: a throw ratio outside its lens's range, a lens shift
// outside its image circle (or outside a custom projector's travel). Each clamp that can hold a figure tells
// NoteFigureHold what it found; the container keeps the ask (sub-container 60028) for as long as the figure
// is the one the clamp left, so that the summary and the report can say both numbers. Nothing is kept for a
// figure that was never held, so an object whose asks all fit carries no entry.
#pragma once

#include "host/container.h"

namespace cinema {

inline constexpr Int32 kProjectorHeldAsks = 60028;

enum class HeldFigure : Int32 { ThrowRatio = 0, ShiftH = 1, ShiftV = 2 };

struct HeldAsk {
    bool held = false;
    double asked = 0.0;
    double used = 0.0;
    // The range the figure was held in (the lens's throw-ratio range); 0 and 0 when the clamp gave none.
    double low = 0.0;
    double high = 0.0;

    bool operator==(const HeldAsk&) const = default;
};

// A clamp of `figure` found `before` and left `after`; `held` tells whether the change it made is a hold
// (the ask lay outside what the lens allows) rather than a value derived anew. A hold keeps the first ask
// while the clamp goes on moving its own result; an unchanged figure keeps the record only while it is the
// value last held; any other change forgets it. A figure held from the value a new projector starts with
// (throw ratio 0.8, shift 0) was never asked for and keeps no record.
void NoteFigureHold(BaseContainer& container, HeldFigure figure, double before, double after, bool held,
                    double low = 0.0, double high = 0.0);

// Equal but for the last bits a value picks up when it is derived anew; a NaN equals nothing.
bool SameFigure(double a, double b);

// The ask the container keeps for the figure; not held when there is none.
HeldAsk ReadHeldAsk(const BaseContainer& container, HeldFigure figure);

}  // namespace cinema
