// The "Custom Projector" object's description as the attribute manager shows it: the resource "projector"
// adapted to one object (what is hidden, a few names, the catalogue cycles and the throw-ratio scale).
#pragma once

#include "db/projector_database.h"
#include "host/container.h"
#include "host/description.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

// Description elements that only the description uses.
enum ProjectorDescriptionId : Int32 {
    kDescCalcArea = 2000,
    kDescCalcInputs = 3000,
    kDescCalcDetails = 4000,  // shown with bit 4 of 5011
    kDescCalcResults = 2011,
    kDescScaleArea = 2016,  // receives the throw-ratio scale
    kDescScaleGroup = 2018,
    kDescDrawnCount = 4020,
    kDescToggleDrawn = 4021,
    kDescInfoArea = 6000,
    kDescCustomBody = 5100,
    kDescCustomMatrix = 5110,
    kDescCustomLens = 5200,
    kDescCustomFrameArea = 7032,
    kDescStackSummaryFirst = 7020,
    kDescStackSummaryLast = 7027,
};

inline constexpr Int32 kDrawnItemsTotal = 16;
// The lock toggle's pictures.
inline constexpr Int32 kLockIconOn = 300000219;
inline constexpr Int32 kLockIconOff = 300000218;

// What the description reads besides the container.
struct ProjectorDescriptionFacts {
    const ResolvedProjector* record = nullptr;                  // the cached record of a catalogue projector
    const common_ketra::ProjectorDatabase* database = nullptr;  // for the cycles; none keeps the resource's
    Int32 drawn = 0;                                            // of the 16 drawn items
};

// Adapts the loaded resource to the object's container.
void AdaptProjectorDescription(Description& description, const BaseContainer& container,
                               const ProjectorDescriptionFacts& facts);

}  // namespace cinema
