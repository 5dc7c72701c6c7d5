// Documents: a tree of objects, the document's own container, the nodes of the registered scene hooks, the
// materials, the render settings and a changed state. The host keeps its open documents and one active
// document. Documents are saved and loaded as scene files (host/scene_file.h).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "host/list_node.h"
#include "host/object.h"
#include "host/render_data.h"

namespace cinema {

// Node type of documents.
inline constexpr Int32 kDocumentType = 110059;

class BaseDraw;
class BaseMaterial;
class BaseThread;

// Filter bits of LoadDocument: what of the scene file is read.
inline constexpr Int32 SCENEFILTER_OBJECTS = 1;
inline constexpr Int32 SCENEFILTER_MATERIALS = 2;

// Modes of SetActiveObject.
inline constexpr Int32 SELECTION_NEW = 0;
inline constexpr Int32 SELECTION_ADD = 1;
inline constexpr Int32 SELECTION_SUB = 2;

// Undo kinds: a change of a whole object (container, matrix, name, visibility and enable switch), a small
// change (a node's container), a new object (undone by removing and freeing it), a material about to be
// deleted (recorded before its removal as a copy, which the undo puts back in its place), a change of a
// node's bits.
enum class UNDOTYPE : Int32 { CHANGE = 40, CHANGE_SMALL = 42, NEWOBJ = 44, DELETEOBJ = 45, BITS = 48 };

class BaseSceneHook : public BaseList2D {
public:
    using BaseList2D::BaseList2D;
};

class BaseDocument : public BaseList2D {
public:
    BaseDocument();
    ~BaseDocument() override;

    // A new empty document outside the host's list; null when the host refuses (see
    // FailNextDocumentAllocations).
    static BaseDocument* Alloc();
    static void Free(BaseDocument*& document);
    // A copy outside the host's list, owned by the caller: the objects with their tags, children and
    // markers (so ObjectGuidHash and keys stay), materials, render settings and video posts, the
    // document's container, the scene hook nodes, links pointing into the copy, the file's folder and name,
    // and the views, whose scene cameras are the copy's objects. Generators rebuild their caches when the
    // copy is evaluated. Null when the host refuses (FailNextDocumentAllocations) or the copy cannot be
    // made. `flags` is accepted for the host's copy flags; every copy is a whole one.
    BaseDocument* GetClone(Int32 flags = 0) const;
    BaseDocument* GetNodeDocument() const override { return const_cast<BaseDocument*>(this); }

    BaseObject* GetFirstObject() const { return first_; }
    // Inserts after `pred` when given, else as the first child of `parent`, else as the first object.
    void InsertObject(BaseObject* object, BaseObject* parent, BaseObject* pred = nullptr);

    // The selected objects (BIT_ACTIVE) in depth-first pre-order of the tree; flags 0 lists every one.
    void GetActiveObjects(std::vector<BaseObject*>& objects, Int32 flags = 0) const;
    // Selects the object: mode 0 makes it the only selected object, 1 adds it to the selection, 2 removes
    // it; null with mode 0 clears the selection.
    void SetActiveObject(BaseObject* object, Int32 mode = 0);
    // The active object: the one last made selected by SetActiveObject while it stays selected, else the
    // first selected object in tree order; null when none is selected.
    BaseObject* GetActiveObject() const;

    // Undo. StartUndo opens a step, AddUndo records a node in it (CHANGE, CHANGE_SMALL and BITS before the
    // change, NEWOBJ after the insertion), EndUndo closes it; a step without records is dropped. DoUndo
    // undoes the last step, its records in reverse order (records of objects freed since are skipped); false
    // when there is none. Records of other nodes than objects, the document, its render settings and their
    // video posts are refused.
    bool StartUndo();
    bool AddUndo(UNDOTYPE type, BaseList2D* node);
    bool EndUndo();
    bool DoUndo();
    Int32 GetUndoStepCount() const;

    // The document's views: one is made with the first request; the active view is the first unless another
    // was made active. The render view is the active view.
    BaseDraw* GetActiveBaseDraw();
    BaseDraw* GetRenderBaseDraw() { return GetActiveBaseDraw(); }
    Int32 GetBaseDrawCount();
    BaseDraw* GetBaseDraw(Int32 index);
    // Host side: a further view, and which view is active (a view of another document is ignored).
    BaseDraw* AddBaseDraw();
    void SetActiveBaseDraw(BaseDraw* view);

    // The active tool (a tool plugin identifier; 0 none).
    Int32 GetAction() const { return action_; }
    void SetAction(Int32 tool_id) { action_ = tool_id; }
    // The settings of a registered tool in this document (tools.h GetToolData).
    BaseContainer* GetToolSettings(Int32 tool_id);

    // The document's node of the scene hook plugin with the identifier: every document has one for each
    // registered scene hook, made the first time it is asked for. Null when no such plugin is registered.
    BaseSceneHook* FindSceneHook(Int32 id);
    // The scene hook nodes the document has made, by identifier.
    std::vector<BaseSceneHook*> GetSceneHooks();

    // The render settings; every document has one.
    RenderData* GetActiveRenderData() const { return render_.get(); }

    // The document's materials; the document owns them. Insertion appends, or puts the material first
    // (removing it from its document first).
    void InsertMaterial(BaseMaterial* material, bool first = false);
    // The first material of the name, or null.
    BaseMaterial* SearchMaterial(const String& name) const;
    const std::vector<BaseMaterial*>& GetMaterials() const { return materials_; }
    BaseMaterial* GetFirstMaterial() const { return materials_.empty() ? nullptr : materials_.front(); }

    // The folder of the document's file; empty for a document that was never saved.
    const Filename& GetDocumentPath() const { return path_; }
    void SetDocumentPath(const Filename& folder) { path_ = folder; }
    // The name of the document's scene file ("venue.json"), set by LoadDocument and SaveDocument; empty for
    // a document that was never loaded or saved.
    const Filename& GetDocumentName() const { return name_; }
    void SetDocumentName(const Filename& name) { name_ = name; }

    // Evaluates the document on the calling thread (main or worker): gathers the AddToExecution passes of
    // every object of the tree, runs those below the generator priority (5000) by priority (in tree order
    // within one priority), then, with `caches`, lets every generator check itself (CheckDirty) and asks it
    // for its hierarchy with the build flags (the generator keeps or replaces its cache; generators inside
    // the new caches are built when theirs is missing or stale), then runs the passes from 5000 on. The
    // Execute passes run only with `expressions`. False when a pass answers anything but OK.
    bool ExecutePasses(BaseThread* thread, bool animation, bool expressions, bool caches, BUILDFLAGS flags);
    // The document's hierarchical change count of a kind: for materials, every insertion and removal of a
    // material and every data change of one (SetDirty) counts.
    UInt32 GetHDirty(HDIRTYFLAGS flags) const;

    // Marks the document changed (unsaved); each mark counts.
    void SetChanged() { ++changes_; }
    bool GetChanged() const { return changes_ > 0; }
    Int64 GetChangeCount() const { return changes_; }
    void ClearChanged() { changes_ = 0; }

private:
    friend class BaseObject;
    friend class BaseMaterial;
    struct UndoState;
    struct ViewState;

    BaseObject* first_ = nullptr;
    std::mutex hooks_lock_;
    std::map<Int32, std::unique_ptr<BaseSceneHook>> hooks_;
    std::atomic<Int64> changes_{0};
    std::vector<BaseMaterial*> materials_;
    std::atomic<UInt32> material_list_changes_{0};  // insertions and removals, with the removed ones' counts
    // The material count GetHDirty summed last, with the list changes and the materials' watch it saw.
    struct MaterialCount {
        std::mutex lock;
        bool known = false;
        UInt32 list_changes = 0;
        UInt64 watch = 0;
        UInt32 count = 0;
    };
    mutable MaterialCount material_count_;
    std::unique_ptr<RenderData> render_ = std::make_unique<RenderData>();
    Filename path_;
    Filename name_;
    UInt64 last_active_ = 0;
    Int32 action_ = 0;
    std::unique_ptr<UndoState> undo_;
    std::unique_ptr<ViewState> views_;
};

// Notices to plugins when a document is freed: the hook receives the document's identity (GetNodeSerial)
// while the document and its objects still exist. Hooks stay for the process; answers the hook's number.
using DocumentFreedHook = std::function<void(UInt64 document_serial)>;
Int32 AddDocumentFreedHook(DocumentFreedHook hook);

// Called by SaveDocument before it writes the document, on every save (a plugin stores what it holds for the
// document into it there). Hooks run in the order they were added; answers the hook's number.
using DocumentSaveHook = std::function<void(BaseDocument* document, const Filename& name)>;
Int32 AddDocumentSaveHook(DocumentSaveHook hook);
// Removes the hook of that number; later saves no longer call it.
void RemoveDocumentSaveHook(Int32 number);

// Loads a scene file into a new document (owned by the caller) whose path is the file's folder; null when the
// file does not read, with the reason (naming the element that failed) in `error`.
BaseDocument* LoadDocument(const Filename& name, String* error = nullptr);
// The same with a filter: the objects and, with SCENEFILTER_MATERIALS, the materials (the stand-in's files
// hold nothing else); null as well for a filter without SCENEFILTER_OBJECTS or when a thread is given (the
// stand-in loads on the calling thread only).
BaseDocument* LoadDocument(const Filename& name, Int32 filter, BaseThread* thread, String* error = nullptr);
// Saves the document as a scene file (written beside the file, then moved into place), after the save hooks
// have run, records the file's
// folder as its path and clears its changed state; false, with the file left as it was and the reason in
// `error`, when a node's data cannot be written or the file cannot be.
bool SaveDocument(BaseDocument* document, const Filename& name, String* error = nullptr);

// The active document; the host makes an empty one when there is none.
BaseDocument* GetActiveDocument();
// Adds a document to the host's open documents (the host owns it) and makes it the active one.
void SetActiveDocument(BaseDocument* document);
// Adds a document to the host's open documents (the host owns it from now on) without making it active.
void InsertBaseDocument(BaseDocument* document);
// Removes the document from the host's open documents and frees it; the pointer is nulled. When it was the
// active one, the last document left in the list becomes active (none left: the next GetActiveDocument
// makes an empty one). A document outside the list is freed all the same.
void KillDocument(BaseDocument*& document);
// Whether the document is one of the host's open documents.
bool IsOpenDocument(const BaseDocument* document);
// How many documents the host has open.
Int32 GetDocumentCount();
// Closes every open document (tests).
void ResetDocuments();

// Failure injection: the next `count` calls of BaseDocument::Alloc answer null.
void FailNextDocumentAllocations(int count);

}  // namespace cinema
