// The "Projector Interaction" scene hook: one per document. It links every projector of the document by a
// stable key, keeps per-projector state current on each evaluation of the active document (projector_pass),
// detects changes by hashes and hands scene edits to the main thread as queued jobs, each kind behind an
// atomic flag so that at most one of a kind waits. A queued job holds a weak reference to its hook: a job
// whose hook (and so document) is gone does nothing.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "host/document.h"
#include "host/execution.h"
#include "host/link.h"
#include "host/node_data.h"
#include "host/object.h"
#include "projector/illumination/scene_hook_input.h"
#include "projector/illumination/scene_sync_state.h"
#include "projector/object/scene_hook_link.h"

namespace cinema {

inline constexpr Int32 kProjectorSceneHookPriority = 3000;
inline constexpr Int32 kProjectorSceneHookDiskLevel = 1;

// The seed and the mixing step of the hook's change hashes (64-bit wrap-around).
inline constexpr UInt64 kSceneHashSeed = 0x14650fb0739d0383ull;
constexpr UInt64 SceneHashMix(UInt64 h, UInt64 v) {
    return (h ^ v) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull;
}

// FNV-1a 64 over the bytes of the object's marker: the start value for a marker without bytes, 0 for no
// object. Survives saving and loading.
UInt64 ObjectGuidHash(const BaseObject* object);

// The hash of what the views show of the projectors: camera mapping, preference 1051, and per projector its
// address, selection and matrix, data and cache change counts.
UInt64 ProjectorListHash(BaseDocument* document);

// The projector links of a document under their spin lock: `visit` (key, link) runs with the lock held and
// must not take another lock or evaluate. False when the document has no hook.
bool VisitDocumentProjectorLinks(BaseDocument* document,
                                 const std::function<void(UInt64, const BaseLink&)>& visit);
// The number of entries (deleted projectors' included); 0 without a hook.
std::size_t DocumentProjectorLinkCount(BaseDocument* document);
// The projectors the links resolve to in the document (projector objects only).
std::vector<BaseObject*> DocumentLinkedProjectors(BaseDocument* document);

struct LumaMapOverlay;

class ProjectorSceneHook : public SceneHookData, public ProjectorLinkTracker {
public:
    static NodeData* Alloc();
    ProjectorSceneHook();
    ~ProjectorSceneHook() override;

    // Around every evaluation of its document: the catalogue file is checked once per evaluation.
    bool InitSceneHook(BaseSceneHook* node, BaseDocument* doc, BaseThread* bt) override;
    void FreeSceneHook(BaseSceneHook* node, BaseDocument* doc) override;
    // The evaluation of the active document (anything else is left alone); never raises.
    void ExecuteHook(BaseDocument* document);
    // Asks for one pass at the expression priority (3000), which runs ExecuteHook.
    bool AddToExecution(BaseSceneHook* node, PriorityList* list) override;
    EXECUTIONRESULT Execute(BaseSceneHook* node, BaseDocument* doc, BaseThread* bt, Int32 priority,
                            EXECUTIONFLAGS flags) override;
    bool Draw(BaseSceneHook* node, BaseDocument* document, BaseDraw* view, BaseDrawHelp* help,
              BaseThread* thread, SCENEHOOKDRAW flags) override;
    // The view's mouse events and cursor queries (scene_hook_input.cpp).
    bool MouseInput(BaseSceneHook* node, BaseDocument* document, BaseDraw* view, EditorWindow* window,
                    const BaseContainer& msg) override;
    bool GetCursorInfo(BaseSceneHook* node, BaseDocument* document, BaseDraw* view, Float x, Float y,
                       BaseContainer& result) override;

    void TrackProjector(BaseObject* projector) override;
    // The projector whose view the camera is: the camera itself when it is a projector, else the linked
    // projector of the document whose "ProjectorCamera" it is; none otherwise.
    BaseObject* FindViewProjector(BaseObject* camera, BaseDocument* document);
    void QueueSceneSync(BaseDocument* document);

    // The per-evaluation steps (projector_pass.cpp).
    void RefreshProjectors(BaseDocument* document);
    void FollowViewProjectorResolution(BaseDocument* document);

    // What tests and other parts read.
    bool SyncJobQueued() const { return sync_job_queued_.load(); }
    bool RedrawJobQueued() const { return redraw_job_queued_.load(); }
    UInt64 StoredProjectorListHash() const { return projector_list_hash_.load(); }
    BaseDocument* MappingOffDocument() const { return mapping_off_document_; }
    Int32 LastCameraMapping() const { return last_camera_mapping_; }
    std::size_t DataDirtyEntries() const { return data_dirty_by_key_.size(); }
    std::size_t NameEntries() const { return name_by_key_.size(); }
    // The material work the hook's evaluations did: preferences written into the materials, purges run.
    Int64 PreferenceApplications() const { return preference_applications_; }
    Int64 MaterialPurges() const { return material_purges_; }
    // The luma map overlay of the document's active view; null before its first draw.
    const LumaMapOverlay* LumaOverlay() const { return luma_overlay_.get(); }
    const LensShiftClickMemory& ClickMemory() const { return click_memory_; }

    // Under the spin lock (never held across another lock or a host call that evaluates).
    template <typename Visit>
    void WithLinks(Visit&& visit) {
        LockLinks();
        visit(projector_links_);
        UnlockLinks();
    }

    // The camera-mapping synchronisation (scene_sync.h) on the hook's state; main thread only.
    bool SyncProjectorScene(BaseDocument* document);
    void ClearCameraMapping(BaseDocument* document);
    SceneSyncState& SyncState() { return sync_state_; }

private:
    struct LinkDeleter {
        void operator()(BaseLink* link) const { BaseLink::Free(link); }
    };
    using LinkMap = std::unordered_map<UInt64, std::unique_ptr<BaseLink, LinkDeleter>>;
    using Alive = std::shared_ptr<ProjectorSceneHook*>;

    void LockLinks();
    void UnlockLinks() { link_lock_.store(0, std::memory_order_release); }
    void ApplyMaterialChanges(BaseDocument* document);
    void QueueViewRedraw(BaseDocument* document);
    // Off the main thread: one job that runs both per-evaluation steps on the main thread.
    void QueueMainThreadPass(BaseDocument* document);
    void RunSceneSync(BaseDocument* document);
    bool QueueJob(std::atomic<bool>& flag, std::function<void(ProjectorSceneHook&)> body);

    std::atomic<bool> sync_job_queued_{false};
    std::atomic<bool> redraw_job_queued_{false};
    std::atomic<bool> pass_job_queued_{
        false};  // renames, solo flags and render resolution for the main thread
    std::atomic<UInt64> projector_list_hash_{0};
    UInt64 material_prefs_hash_ = 0;
    UInt64 material_purge_hash_ = 0;
    Int64 preference_applications_ = 0;
    Int64 material_purges_ = 0;
    BaseDocument* mapping_off_document_ = nullptr;
    Int32 last_camera_mapping_ = -1;

    std::vector<BaseObject*> pass_projectors_;
    std::unordered_map<UInt64, UInt32> data_dirty_by_key_;
    std::unordered_map<UInt64, String> name_by_key_;
    std::atomic<Int32> link_lock_{0};
    LinkMap projector_links_;
    const BaseObject* resolution_projector_ = nullptr;
    Int32 resolution_width_ = -1;
    Int32 resolution_height_ = -1;
    Alive alive_;
    std::unique_ptr<LumaMapOverlay> luma_overlay_;
    LensShiftClickMemory click_memory_;
    SceneSyncState sync_state_;
};

// "Projector Interaction" at priority 3000, disk level 1.
bool RegisterProjectorSceneHook();

// Queues one TestCardSyncJob for the whole process unless one waits; true when one waits now.
bool QueueTestCardSync();
bool TestCardSyncQueued();
// Writes the resolution into the render settings' container (6002 = 0, 5008, 5009, 6006 = w / h,
// 6008 = 1); true when a value changed.
bool ApplyRenderResolution(BaseContainer& render, Int32 width, Int32 height);

}  // namespace cinema
