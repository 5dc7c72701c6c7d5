// The evaluation passes of a projector object besides its build (ProjectorGenerator::AddToExecution,
// Execute and CheckDirty in evaluation.cpp; the material pass in material_pass.cpp): what they share with
// tests and with other rooms.
#pragma once

#include "host/object.h"

namespace cinema {

class BaseDocument;

// The priorities of the three passes: materials, the restored origin and stack follow-up before the
// generators, the hidden helpers and the gate clearance after them.
inline constexpr Int32 kMaterialPassPriority = 1000;
inline constexpr Int32 kPlacementPassPriority = 4999;
inline constexpr Int32 kAfterGeneratorsPassPriority = 5001;

// Sets the editor-hide bit on every node from `first` (the node, its children depth first, then its
// following siblings) whose name contains "ProjectionLight" and does not carry it yet.
void MarkProjectionLights(BaseObject* first);

// Sizes the gate clearance 60027 to the scene: the farthest reach of the cache's lights into the document's
// box, stepped by the clearance ladder; grows at once, shrinks only past two steps. A change marks the object
// changed and queues a view refresh. Nothing without an object, document, container, scene box or reach.
void UpdateGateClearanceFromScene(BaseObject* object, BaseDocument* document);

}  // namespace cinema
