// The Protection tag every projector the user makes carries, the catalogue display names of a projector's
// model and lens, and the object name that follows the model and lens of a catalogue projector. (The tag's
// rotation lock is held at 0 by ReleaseProjectorRotationLock, aim.h.)
#pragma once

#include <string>

#include "host/object.h"
#include "math/auto_names.h"

namespace cinema {

// Main thread: the object's first Protection tag gets its rotation lock lifted; without one, a new tag with
// 1000 = 0, 1002 = 0, 1001 = 1 and node bit 63 is added. Nothing without an object.
void EnsureProjectorProtectionTag(BaseObject* object);

// The model and lens display names of a catalogue projector.
struct ProjectorNamePair {
    std::string model;
    std::string lens;
};

// The auto name parts of the container's model 1002 and lens 1003 in the current catalogue; all empty
// without a container, for a model below 1 or without a catalogue.
common_ketra::AutoNameParts ReadAutoNameParts(const BaseContainer* container);
// Empty names for a custom projector and without an object or container.
ProjectorNamePair GetDatabaseProjectorNames(const BaseObject* object);

// The object key of 1006: the model in the high 32 bits, the lens (as unsigned) in the low ones.
Int64 AutoNameKey(Int32 model, Int32 lens);

// Main thread: a catalogue projector gets the auto name of its model and lens (parts of an edited name
// exchanged), stored in 1005 with its key in 1006; nothing when the stored name is current, without a
// catalogue or model, and with `only_when_stored` for a projector never named.
void RefreshProjectorAutoName(BaseObject* object, bool only_when_stored);

}  // namespace cinema
