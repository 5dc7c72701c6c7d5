// Plugin data of the host's nodes (objects, tags, shaders, video posts, scene hooks, preference pages): the
// host allocates one per node through the plugin's allocator and calls these hooks. A hook that answers
// true without setting its flag leaves the work to the host (parameters then live in the node's data
// container).
#pragma once

#include <utility>
#include <vector>

#include "host/container.h"
#include "host/description.h"
#include "host/draw_pass.h"
#include "host/execution.h"
#include "host/render_codes.h"
#include "host/types.h"

namespace cinema {

class GeListNode;
class BaseDocument;
class BaseDraw;
class BaseDrawHelp;
class BaseObject;
class BaseSceneHook;
class BaseVideoPost;
struct HandleInfo;

// The update message: a node's own data (points, polygons, tags) changed; the host counts them per node.
inline constexpr Int32 kMsgUpdate = 5;
// Message of a pressed description button; its data is a DescriptionCommand.
inline constexpr Int32 kMsgDescriptionCommand = 18;
// The description validation: a node's parameters were edited and may be brought back into range. After a
// set the attribute manager makes, its data is a DescriptionPostSet naming the parameter; other senders may
// give none.
inline constexpr Int32 kMsgDescriptionValidate = 19;
// The menu preparation: the node is about to be inserted by the user; its data is the document.
inline constexpr Int32 kMsgMenuPrepare = 22;
// An interactive drag of the user (a slider, a handle) starts, and ends; neither carries data.
inline constexpr Int32 kMsgInteractionStart = 1021543;
inline constexpr Int32 kMsgInteractionEnd = 32;
// The document-information message of a document being loaded, merged or saved, sent to its objects; its
// data is a DocumentInfoData whose type tells which.
inline constexpr Int32 MSG_DOCUMENTINFO = 1001078;
inline constexpr Int32 MSG_DOCUMENTINFO_TYPE_LOAD = 1001;
inline constexpr Int32 MSG_DOCUMENTINFO_TYPE_MERGE = 1010;
struct DescriptionCommand {
    DescID id;
};
struct DescriptionPostSet {
    DescID id;
};
class BaseDocument;
class BaseList2D;
struct DocumentInfoData {
    Int32 type = 0;
    BaseDocument* doc = nullptr;
    void* reserved = nullptr;
    BaseList2D* node = nullptr;  // the merged object (a merge); null for the whole document
};

class NodeData {
public:
    virtual ~NodeData() = default;

    virtual bool Init(GeListNode* node, bool is_clone_init) { return true; }
    virtual bool Message(GeListNode* node, Int32 type, void* data) { return true; }
    virtual bool GetDDescription(const GeListNode* node, Description* description,
                                 DescFlagsDesc& flags) const {
        return true;
    }
    virtual bool GetDParameter(const GeListNode* node, const DescID& id, GeData& value,
                               DescFlagsGet& flags) const {
        return true;
    }
    virtual bool SetDParameter(GeListNode* node, const DescID& id, const GeData& value, DescFlagsSet& flags) {
        return true;
    }
    // Whether the parameter's field is enabled (editable) in the attribute editor.
    virtual bool GetDEnabling(const GeListNode* node, const DescID& id, const GeData& value,
                              const BaseContainer* item_description) const {
        return true;
    }
};
using DataAllocator = NodeData*();

class HyperFile;
class BaseObject;
class BaseDocument;
class BaseThread;
struct HierarchyHelp;

// Plugin data of an object. Besides the data container, an object's plugin data may keep state of its own in
// the scene file (Read, Write) and carry it into copies (CopyTo).
class ObjectData : public NodeData {
public:
    // Reads what Write stored, from a stream written at disk level `level` (the level registered with the
    // plugin when it was written); false when it does not read.
    virtual bool Read(GeListNode* node, HyperFile* file, Int32 level) { return true; }
    // Writes the state to keep; false when the stream refuses a value.
    virtual bool Write(const GeListNode* node, HyperFile* file) const { return true; }
    // Copies the state into `destination`, the plugin data of a copy of the node (of the same type, after its
    // Init with the clone flag); false when it cannot.
    virtual bool CopyTo(NodeData* destination, const GeListNode* source_node, GeListNode* destination_node,
                        Int32 flags) const {
        return true;
    }
    // Draws what only exists as a drawing, once per pass in every view that shows the object; the host's
    // own drawing of the object answers SKIP.
    virtual DRAWRESULT Draw(BaseObject* op, DRAWPASS pass, BaseDraw* view, BaseDrawHelp* help) {
        return DRAWRESULT::SKIP;
    }
    // A generator's hierarchy: a new object tree that the host keeps as the object's cache (or the cache it
    // already holds, to keep it); null for none.
    virtual BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) { return nullptr; }
    // Evaluation (BaseDocument::ExecutePasses): the passes the object asks for, run by priority; and, before
    // the caches are built, a check that marks the object dirty for what the host does not watch itself.
    virtual bool AddToExecution(BaseObject* op, PriorityList* list) { return false; }
    virtual EXECUTIONRESULT Execute(BaseObject* op, BaseDocument* doc, BaseThread* bt, Int32 priority,
                                    EXECUTIONFLAGS flags) {
        return EXECUTIONRESULT::OK;
    }
    virtual void CheckDirty(BaseObject* op, const BaseDocument* doc) {}

    // Handles (handles.h): how many the object has, where handle `id` sits (filling `info`), what a new
    // position of it changes, which one lies under the view position (-1: none; QUALIFIER_MOUSEHIT set on a
    // press), and one step of a drag of handle `id` to the mouse position with the object's clone taken at
    // the drag's start (may be null).
    virtual Int32 GetHandleCount(const BaseObject* op) const { return 0; }
    virtual void GetHandle(BaseObject* op, Int32 id, HandleInfo& info) {}
    virtual void SetHandle(BaseObject* op, Int32 id, Vector p, const HandleInfo& info) {}
    virtual Int32 DetectHandle(BaseObject* op, BaseDraw* view, Int32 x, Int32 y, Int32 qualifier) {
        return -1;
    }
    virtual bool MoveHandle(BaseObject* op, BaseObject* start_clone, const Vector& mouse, Int32 id,
                            Int32 qualifier, BaseDraw* view) {
        return true;
    }
};
class TagData : public NodeData {};
class BaseBitmap;
class BaseDocument;
class BaseShader;
class BaseThread;
struct ChannelData;
struct InitRenderStruct;

// Answers of a shader's render preparation.
enum class InitRenderResult : Int32 {
    Ok = 0,
    OutOfMemory = -100,
    AssetMissing = -101,
    UnknownError = -102,
    UserBreak = -103
};

// Plugin data of a shader. The host calls InitRender before the samples of a render, Output for each sample
// (from several render threads at once) and FreeRender after them; the viewport asks for a preview texture
// through GetGLImageSize and InitGLImage. The defaults leave everything to the host.
class ShaderData : public NodeData {
public:
    virtual InitRenderResult InitRender(BaseShader* shader, const InitRenderStruct& irs) {
        return InitRenderResult::Ok;
    }
    virtual void FreeRender(BaseShader* shader) {}
    // The colour of the sample (linear).
    virtual Vector Output(BaseShader* shader, ChannelData* cd) { return Vector(); }
    // Fills the preview texture; false leaves the host's own preview. `thread` (may be null) is polled for a
    // stop; `animated` and `frame` tell an animated preview which frame it shows.
    virtual bool InitGLImage(BaseShader* shader, BaseDocument* document, BaseThread* thread,
                             BaseBitmap* bitmap, bool animated, Int32 frame, bool srgb) {
        return false;
    }
    // The preview texture size for the preferred edge 2^exponent; false leaves the host's default size.
    virtual bool GetGLImageSize(BaseShader* shader, const InitRenderStruct& irs, Int32 exponent,
                                bool keep_size, Int32& width, Int32& height) {
        return false;
    }
};
// Plugin data of a video post: the renderer asks it what it needs (GetRenderInfo), whether it runs with the
// render engine (RenderEngineCheck), and calls Execute at the opening and closing of each call kind.
class VideoPostData : public NodeData {
public:
    virtual VIDEOPOSTINFO GetRenderInfo(BaseVideoPost* node) { return VIDEOPOSTINFO::NONE; }
    virtual RENDERRESULT Execute(BaseVideoPost* node, VideoPostStruct* vps) { return RENDERRESULT::OK; }
    virtual bool RenderEngineCheck(const BaseVideoPost* node, Int32 engine) const { return true; }
};

class EditorWindow;

class SceneHookData : public NodeData {
public:
    // Evaluation (BaseDocument::ExecutePasses): InitSceneHook before the document's first pass, FreeSceneHook
    // after its last (also when Init answered false, or a pass failed).
    virtual bool InitSceneHook(BaseSceneHook* node, BaseDocument* doc, BaseThread* bt) { return true; }
    virtual void FreeSceneHook(BaseSceneHook* node, BaseDocument* doc) {}
    // The passes the hook asks for, run by priority among the objects' passes.
    virtual bool AddToExecution(BaseSceneHook* node, PriorityList* list) { return false; }
    virtual EXECUTIONRESULT Execute(BaseSceneHook* node, BaseDocument* doc, BaseThread* bt, Int32 priority,
                                    EXECUTIONFLAGS flags) {
        return EXECUTIONRESULT::OK;
    }
    // A mouse event of a view (BFM_INPUT_CHANNEL, BFM_INPUT_X, BFM_INPUT_Y, ...): true when the hook used it,
    // so that the host's own tools do not see it.
    virtual bool MouseInput(BaseSceneHook* node, BaseDocument* document, BaseDraw* view, EditorWindow* window,
                            const BaseContainer& msg) {
        return false;
    }
    // The cursor request of a view at the position: true when the hook set the cursor in `result`.
    virtual bool GetCursorInfo(BaseSceneHook* node, BaseDocument* document, BaseDraw* view, Float x, Float y,
                               BaseContainer& result) {
        return false;
    }
    // Draws over the objects of a view (flags SCENEHOOKDRAW::DRAW_PASS); `help` and `thread` may be null.
    virtual bool Draw(BaseSceneHook* node, BaseDocument* document, BaseDraw* view, BaseDrawHelp* help,
                      BaseThread* thread, SCENEHOOKDRAW flags) {
        return true;
    }
};

class PreferencePageData : public NodeData {
public:
    // Gives the host the default values of the page's parameters: all of them for an empty identifier,
    // else the one named. The values are kept as the page's defaults and, with a description, as its
    // parameters' defaults.
    virtual bool InitValues(const DescID& id, Description* description) { return true; }

    const std::vector<std::pair<Int32, GeData>>& GetDefaultValues() const { return defaults_; }

protected:
    // Records the default of one parameter when `requested` is empty or names it; answers whether it did.
    bool InitPreferenceValue(Int32 parameter, const GeData& value, Description* description,
                             const DescID& requested);

private:
    std::vector<std::pair<Int32, GeData>> defaults_;
};

}  // namespace cinema
