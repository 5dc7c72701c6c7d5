// The camera-mapping synchronisation of a document: every lit projector that does not keep its light shows
// its slide through one marked texture tag per visible scene object and map camera, projecting from the map
// camera. Passes are incremental (hashes guard bounds, frusta and materials; a still scene touches nothing)
// and objects that a moving view leaves keep their tag until the view has stood still for two passes.
// Main thread only (elsewhere the calls do nothing); none of the edits is undoable; only marked cameras and
// tags are changed or deleted.
#pragma once

#include "host/document.h"
#include "projector/illumination/scene_sync_state.h"

namespace cinema {

// One pass with camera mapping on. True when it changed the scene or a view still holds leaving objects
// (the caller then asks for another evaluation).
bool SyncProjectorScene(SceneSyncState& state, BaseDocument* document);
// With camera mapping off: deletes every marked camera and tag of the document, brings the slide materials
// back and forgets the caches (the next pass is a full one).
void ClearCameraMapping(SceneSyncState& state, BaseDocument* document);
// Deletes, from `first` along its siblings and depth first, every marked camera (with what lies below it)
// and every marked texture tag; adds their number to `counter`.
void PurgeMapCamerasAndTags(BaseObject* first, Int32& counter);
// Writes the real parameter unless it already lies within 1e-9 of `value`; true when written.
bool SetRealParameterIfChanged(BaseList2D* node, Int32 id, Float value);

}  // namespace cinema
