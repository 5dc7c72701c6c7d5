// What the host sends a node when the user works on it: a parameter set in the attribute manager, an
// interactive drag of parameters, an object created from a menu, and the document events of a load or a
// merge. Tests act as a user through these.
#pragma once

#include <string>
#include <vector>

#include "host/container.h"
#include "host/description.h"
#include "host/string.h"
#include "host/types.h"

namespace cinema {

class BaseDocument;
class BaseList2D;
class BaseObject;

// Sets the parameter through the node's parameter access, then sends the description validation (19) with
// the parameter's id, as the attribute manager does. Answers SetParameter's result; no message when it
// failed.
bool SetParameterAsUser(BaseList2D* node, const DescID& id, const GeData& value);
// A drag of one parameter through the values: the interaction start (1021543), each value set as a user
// sets it, the interaction end (32).
void DragParameterAsUser(BaseList2D* node, const DescID& id, const std::vector<GeData>& values);
// A new object of the type, sent the menu preparation (22) with the document and inserted at the top of its
// hierarchy; null when it cannot be allocated.
BaseObject* CreateObjectAsUser(BaseDocument* document, Int32 type);
// Sends every object of the document (depth first) the document event of the kind, with `node` as its
// object (null: the whole document).
void SendDocumentInfo(BaseDocument* document, Int32 kind, BaseList2D* node = nullptr);
// Loads the scene file and moves its objects and materials into `document` (objects after the existing
// ones, at the top level); each merged object then receives the merge event naming it. False, with nothing
// merged and the reason in `error`, when the file does not read.
bool MergeDocument(BaseDocument* document, const Filename& name, String* error = nullptr);
// Selects the objects of the names, as the user clicks them in the object manager: the first object of each
// name in the tree's order, the first named becoming the active object; no name clears the selection. Then
// EventAdd, so that the dialogs hear of the change. False with nothing changed when no document is given or
// a name names no object; `missing` is then that name.
bool SelectObjectsAsUser(BaseDocument* document, const std::vector<std::string>& names, std::string& missing);

}  // namespace cinema
