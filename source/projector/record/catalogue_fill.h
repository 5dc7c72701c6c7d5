// A catalogue projector's resolved state from its model and lens (the full fill, with the model placement,
// material slots and accessory meshes), and the resets after the user picks another model.
#pragma once

#include "db/projector_database.h"
#include "host/container.h"
#include "host/object.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

// Fills the catalogue part of a freshly initialised record from the container's model 1002 and lens 1003.
// False, with the record untouched, without a container or catalogue, for a model of 0 or less or one the
// catalogue does not know; otherwise true. Reads only the container and the catalogue, so it may run on
// evaluation threads for the caller's own record. The projector kind 5000 is not looked at.
bool FillResolvedProjectorFromDatabase(const BaseContainer* container, ResolvedProjector& record,
                                       const common_ketra::ProjectorDatabase* database);
// The same for a projector object (null: false).
bool FillResolvedProjectorFromDatabase(const BaseObject* object, ResolvedProjector& record,
                                       const common_ketra::ProjectorDatabase* database);

// After a model pick: with `reset_choices`, clears a catalogue frame choice (7030 above 1000; no frame and
// the custom frame stay), the hand accessory 7033 and the quad-pixel toggle 2019; for a catalogue projector
// with a catalogue (pass none for a custom one), writes the throw ratio 2008 and then the lens 1003 the
// catalogue pairs with the model. True when that relation was found and written. Changes the object: main
// thread only.
bool ApplyModelPickResets(BaseObject* object, const common_ketra::ProjectorDatabase* database,
                          bool reset_choices);
// The same rule on a bare parameter container (a scratch projector's), written directly.
bool ApplyModelPickResets(BaseContainer& container, const common_ketra::ProjectorDatabase* database,
                          bool reset_choices);

}  // namespace cinema
