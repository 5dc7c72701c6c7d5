// The automatic lens pick of a catalogue projector: the lens its model offers for the wanted throw ratio.
// ProjectorGenerator::PickLensForThrowRatio (lens_pick.cpp) runs it on the object and, when the lens
// changed, refreshes the cached record and may keep the beam axis.
#pragma once

#include "host/container.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

// For a catalogue projector whose lens is not locked, with a throw ratio 2008 above 0.001 and a model: the
// model's lens windows at the screen width (the record's pixel matrix when it is a catalogue record, each
// side at least 1 below 2; else 1920 x 1080), 1004 = how many lenses cover the throw ratio, and 1003 = the
// lens to mount when the current one does not cover it. False (nothing written) when the step does not
// apply or the windows cannot be collected; else true, also when the lens stays.
bool PickLensOnContainer(BaseContainer* container, const ResolvedProjector* record);

}  // namespace cinema
