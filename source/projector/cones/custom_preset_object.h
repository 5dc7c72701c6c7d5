// Custom projector presets and their flat field record (metres) moved into and out of a projector object's
// custom parameters (centimetres). Each call touches only the container it is given.
#pragma once

#include "host/container.h"
#include "host/string.h"
#include "model/custom_projector_preset.h"

namespace cinema {

// Writes 5001-5005, 5102-5104, 5201-5209, 5211-5213, 5216, 5217 and 5302-5305; with `snap`, every length in
// centimetres is rounded to the nearest millionth (halves away from zero). A lens type other than 1 or 2 is
// stored as 0. The frame choice, the older frame flag and the fitted body are left alone.
void ApplyCustomFieldsToObject(BaseContainer& container, const common_ketra::CustomProjectorFields& fields,
                               bool snap);
// The same parameters read back (a missing one as 0), the frame enabled when the frame choice in effect is
// the custom frame; segment counts and the name plate keep their defaults.
common_ketra::CustomProjectorFields ReadCustomFieldsFromObject(const BaseContainer* container);
// The preset's fields without snapping, the frame choice (1 or 0), the older frame flag cleared, and the body
// the custom frame is fitted to (80, 40, 110 cm for a size not above 0).
void LoadCustomPresetIntoObject(BaseContainer& container, const common_ketra::CustomProjectorPreset& preset);
// A named preset of the object's custom fields.
common_ketra::CustomProjectorPreset ObjectToCustomPreset(const BaseContainer* container, const String& name);

}  // namespace cinema
