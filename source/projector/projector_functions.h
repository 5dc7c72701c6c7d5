// Functions that other parts use on the projector objects of a document.
#pragma once

#include <vector>

#include "host/document.h"
#include "host/object.h"

namespace cinema {

// Plugin identifier of the "Custom Projector" object.
inline constexpr Int32 kProjectorObjectId = 1067157;

// Appends every projector object of the hierarchy from `first` (depth first, children before the next
// sibling); a null start appends nothing.
void ListProjectorObjects(BaseObject* first, std::vector<BaseObject*>& out);

// On the main thread only, and nothing for a null document:
// writes preferences 1000 and 1001 into the materials the system generated in the document;
void ApplyPreferencesToPluginMaterials(BaseDocument* document);
// marks every projector object of the document changed, so that each rebuilds;
void MarkAllProjectorsDirty(BaseDocument* document);
// brings every projector's slide material and test card in line with the preferences and row state.
void SyncAllProjectorSlides(BaseDocument* document);

}  // namespace cinema
