// The read-only information a "Custom Projector" shows beside its optics: the info sheet datum (projector,
// lens and frame accessory, 6100) with the Info tab texts, and the stacking summary: a sentence on the rig
// and its stack limit (7010), one on the lumens on screen (7011), one on weight and power (7012) and a lens
// shift line per stack unit (7020 to 7027).
#pragma once

#include "host/object.h"
#include "host/string.h"
#include "projector/record/stack_frame.h"

namespace cinema {

// Stores the info sheet datum and refills the Info tab texts; nothing without a container.
void UpdateInfoSheetData(BaseObject* object);
// Rewrites 7010 to 7012 and 7020 to 7027; nothing without a container.
void UpdateStackSummaryText(BaseObject* object);
// The label of a pitch source in the stacking sentence ("datasheet", "typed below", "body height", "frame",
// "custom frame height"; "body height" for any other value).
const char* StackPitchSourceLabel(Int32 source);
// The stack-limit clause of the stacking sentence, starting with a blank.
String StackLimitText(const StackFrameInfo& frame);

}  // namespace cinema
