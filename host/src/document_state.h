// Parts of a document's state that live outside document.h: its undo steps and its views.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "host/base_draw.h"
#include "host/document.h"
#include "host/material.h"
#include "host/node_data.h"

namespace cinema {

// Runs the save hooks (AddDocumentSaveHook) for a save of `document` as `name`.
void RunDocumentSaveHooks(BaseDocument* document, const Filename& name);

struct UndoRecord {
    UNDOTYPE type = UNDOTYPE::CHANGE;
    UInt64 object = 0;           // GUID of an object
    BaseList2D* node = nullptr;  // a node of the document that is not an object
    std::optional<BaseContainer> data;
    Matrix ml;
    String name;
    Int32 editor_mode = MODE_UNDEF;
    Int32 render_mode = MODE_UNDEF;
    bool deform_mode = true;
    std::vector<Int32> bits;                // set bits
    std::unique_ptr<BaseMaterial> deleted;  // DELETEOBJ: a copy of the material and where it stood
    std::size_t position = 0;
};

struct BaseDocument::UndoState {
    std::vector<std::vector<UndoRecord>> steps;
    std::vector<UndoRecord> open;
    int depth = 0;  // nested StartUndo calls
};

struct BaseDocument::ViewState {
    std::vector<std::unique_ptr<BaseDraw>> views;
    BaseDraw* active = nullptr;
    std::map<Int32, BaseContainer> tool_data;  // settings of the tools, by plugin identifier
};

// The registered scene hooks of the document with their data, highest priority first (the order in which
// they draw and see a view's mouse events and cursor queries).
std::vector<std::pair<BaseSceneHook*, SceneHookData*>> SceneHooksByPriority(BaseDocument* document);

}  // namespace cinema
