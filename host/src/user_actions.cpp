/*
 * Performs edits on nodes and documents together with the messages that go with them, so that
 * nodes can react as they would to a user's edit. A parameter change is followed by a validate
 * message, a new object is prepared before it is inserted, and a merge ends by informing the
 * document's objects. Walks over the hierarchy share one depth-first collector.
 */
#include "host/user_actions.h"

#include <algorithm>
#include <memory>

#include "host/document.h"
#include "host/events.h"
#include "host/material.h"
#include "host/node_data.h"
#include "host/object.h"

namespace cinema {

namespace {

// Siblings are handled by the loop and only children by recursion, so the call depth follows the
// depth of the hierarchy.
void CollectObjects(BaseObject* op, std::vector<BaseObject*>& out) {
    for (; op; op = op->GetNext()) {
        out.push_back(op);
        CollectObjects(op->GetDown(), out);
    }
}

}  // namespace

bool SetParameterAsUser(BaseList2D* node, const DescID& id, const GeData& value) {
    if (!node || !node->SetParameter(id, value)) return false;
    DescriptionPostSet set{id};
    node->Message(kMsgDescriptionValidate, &set);
    return true;
}

// A rejected value is skipped without ending the drag, so the start message is paired with an end.
void DragParameterAsUser(BaseList2D* node, const DescID& id, const std::vector<GeData>& values) {
    if (!node) return;
    node->Message(kMsgInteractionStart);
    for (const GeData& value : values) SetParameterAsUser(node, id, value);
    node->Message(kMsgInteractionEnd);
}

BaseObject* CreateObjectAsUser(BaseDocument* document, Int32 type) {
    if (!document) return nullptr;
    BaseObject* op = BaseObject::Alloc(type);
    if (!op) return nullptr;
    op->Message(kMsgMenuPrepare, document);
    document->InsertObject(op, nullptr);
    return op;
}

void SendDocumentInfo(BaseDocument* document, Int32 kind, BaseList2D* node) {
    if (!document) return;
    std::vector<BaseObject*> objects;
    CollectObjects(document->GetFirstObject(), objects);
    for (BaseObject* op : objects) {
        // A fresh structure for each object keeps what one handler writes from reaching the next.
        DocumentInfoData info{kind, document, nullptr, node};
        op->Message(MSG_DOCUMENTINFO, &info);
    }
}

bool MergeDocument(BaseDocument* document, const Filename& name, String* error) {
    if (!document) return false;
    std::unique_ptr<BaseDocument> source(LoadDocument(name, error));
    if (!source) return false;
    std::vector<BaseObject*> merged;
    // Remove makes the next sibling first, hence the repeated lookup. Appending behind the last
    // top-level object keeps the order: X merged with A, B gives X, A, B.
    for (BaseObject* op = source->GetFirstObject(); op; op = source->GetFirstObject()) {
        op->Remove();
        BaseObject* last = document->GetFirstObject();
        while (last && last->GetNext()) last = last->GetNext();
        document->InsertObject(op, nullptr, last);
        merged.push_back(op);
    }
    while (BaseMaterial* material = source->GetFirstMaterial()) document->InsertMaterial(material);
    for (BaseObject* op : merged) SendDocumentInfo(document, MSG_DOCUMENTINFO_TYPE_MERGE, op);
    return true;
}

bool SelectObjectsAsUser(BaseDocument* document, const std::vector<std::string>& names,
                         std::string& missing) {
    missing.clear();
    if (!document) return false;
    std::vector<BaseObject*> objects;
    CollectObjects(document->GetFirstObject(), objects);
    std::vector<BaseObject*> chosen;
    // Names are resolved before the selection is touched, so a missing one leaves it unchanged.
    // Among equal names the first in depth-first order wins.
    for (const std::string& name : names) {
        const auto found = std::find_if(objects.begin(), objects.end(),
                                        [&](const BaseObject* op) { return op->GetName().Utf8() == name; });
        if (found == objects.end()) {
            missing = name;
            return false;
        }
        chosen.push_back(*found);
    }
    document->SetActiveObject(nullptr, SELECTION_NEW);
    for (BaseObject* op : chosen) document->SetActiveObject(op, SELECTION_ADD);
    // The last made selected is the active one.
    if (!chosen.empty()) document->SetActiveObject(chosen.front(), SELECTION_ADD);
    EventAdd();
    return true;
}

}  // namespace cinema
