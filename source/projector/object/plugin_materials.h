// The system's materials of a document as a family: the ones a projector needs made before it is built,
// the preference values written into them, and the ones nothing uses any more deleted. A material belongs to
// the family by its marker (kSystemMaterialMarker, assembly/materials.h), never by its name alone. Main
// thread.
#pragma once

#include <set>
#include <vector>

#include "db/projector_database.h"
#include "host/document.h"
#include "host/material.h"

namespace cinema {

// Writes preferences 1000 and 1001 into the materials the system generated in the document. On the main
// thread only, and nothing for a null document.
void ApplyPreferencesToPluginMaterials(BaseDocument* document);

// Names of the materials some object of a hierarchy needs, depth first, each object before its children:
// a "Projector Builder"'s casing, a custom projector's casing (with a catalogue also its lens body and
// glasses), and with a catalogue a catalogue projector's body, lens, zones, frame, accessories and resolved
// slots: every material the material pass makes and the built objects wear.
void CollectUsedMaterialNames(BaseObject* first, const common_ketra::ProjectorDatabase* database,
                              std::vector<String>& names);
// The materials texture tags use, depth first (tags, children, the deform cache, the cache, then the next
// sibling).
void CollectTaggedMaterials(BaseObject* first, std::set<const BaseMaterial*>& materials);
// Deletes, without an undo step, the marked materials nothing needs (marker 1 or 2 with an unused name,
// marker 3 whose projector is gone) unless a texture tag uses them. True when no such material stayed; true
// and nothing deleted without a catalogue; false off the main thread or without a document.
bool PurgeUnusedProjectorMaterials(BaseDocument* document);

}  // namespace cinema
