// What drawing and lighting code asks of every projector it meets: the colour of its beam, the colour of its
// screen (the projected image area) and whether it lights the scene. The rules are the library's; these read
// the object's container and row state. Reads only, no lock, no exception: safe on draw and render threads.
#pragma once

#include "host/object.h"
#include "host/types.h"
#include "math/cone_description.h"

namespace cinema {

// White without a slide shown (4011 off) or for a slide image (4012 set); the flat colour 9103 when the slide
// switch 9102 is off; else, for the test card, the body colour 4010. A null object: white.
Vector BeamColourOfProjector(const BaseObject* projector);
// The flat colour when the slide switch is off, else the body colour. A null object: white.
Vector ScreenColourOfProjector(const BaseObject* projector);
// True when the object is enabled, lit (active, lamp on, not muted by solo) and a "Custom Projector" whose
// cone could be read into `cone`; in every other case false, with `cone` as the caller set it.
bool ProjectorSourceLights(const BaseObject* projector, common_ketra::ConeDescription& cone);

}  // namespace cinema
