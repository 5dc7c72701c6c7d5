/*
 * Keeps the projectors of the active document, their materials and the views in step with each
 * evaluation. Execute leads to ExecuteHook, which refreshes the projectors and then splits by
 * thread: the main thread updates materials and queues a camera-mapping sync, while other threads
 * only compare the projector hash and queue a redraw. Queued jobs run later on the main thread,
 * guarded by a flag per kind and a weak reference to the hook. The projector links are shared
 * between threads under a spin lock, and drawing works from a copy of what they resolve to.
 */
#include "projector/illumination/scene_hook.h"

#include <bit>
#include <exception>
#include <new>
#include <thread>

#include "database_access.h"
#include "db/database_cache.h"
#include "host/events.h"
#include "host/jobs.h"
#include "host/material.h"
#include "host/plugins.h"
#include "host/thread.h"
#include "preferences.h"
#include "projector/illumination/luma_overlay_draw.h"
#include "projector/illumination/scene_sync.h"
#include "projector/object/lookups.h"
#include "projector/object/luma_overlay_query.h"
#include "projector/object/plugin_materials.h"
#include "projector/object/slides.h"
#include "projector/record/projector_functions.h"
#include "projector/record/row_state.h"
#include "registration.h"
#include "util/fnv_hash.h"

namespace cinema {

namespace {

// An address serves as an object's identity inside the change hashes. It differs between runs, so
// those hashes are good for comparison within one session only.
UInt64 Address(const void* p) {
    return static_cast<UInt64>(reinterpret_cast<std::uintptr_t>(p));
}

ProjectorSceneHook* HookOf(BaseDocument* document) {
    BaseSceneHook* node = document ? document->FindSceneHook(kProjectorSceneHookId) : nullptr;
    return node ? node->GetNodeData<ProjectorSceneHook>() : nullptr;
}

// The document's change counts of its materials (their number and data changes), and of its objects and
// their hierarchy together with the materials.
UInt64 MaterialChanges(const BaseDocument& document) {
    UInt64 count = document.GetMaterials().size();
    for (const BaseMaterial* m : document.GetMaterials())
        count = SceneHashMix(count, m->GetDirty(DirtyFlags::Data));
    return count;
}
UInt64 SceneChanges(BaseDocument& document) {
    UInt64 count = MaterialChanges(document);
    WalkObjectTree(document.GetFirstObject(), [&count](BaseObject* op) {
        // The address reveals an added, replaced or reordered object, and the change count an edit
        // to one that stayed.
        count = SceneHashMix(count, Address(op));
        count = SceneHashMix(count, op->GetDirty(DirtyFlags::Data | DirtyFlags::Children));
        return true;
    });
    return count;
}

// Every projector of the document gets its slide material synchronised again.
void RefreshAllSlideMaterials(BaseDocument* document) {
    std::vector<BaseObject*> projectors;
    ListProjectorObjects(document->GetFirstObject(), projectors);
    for (BaseObject* op : projectors) {
        op->SetDirty(DirtyFlags::Data);
        SyncSlideMaterial(op);
    }
    // One event after the loop covers all the projectors.
    EventAdd();
}

}  // namespace

UInt64 ObjectGuidHash(const BaseObject* object) {
    if (!object) return 0;
    const GeMarker& marker = object->GetMarker();
    return common_ketra::FnvHash().MixBytes(marker.Bytes(), marker.Bytes() + marker.Size()).Value();
}

// The order of the projectors counts, since each mixing step builds on the one before. Without a
// document only the two preferences enter, which gives the same value as a document without
// projectors.
UInt64 ProjectorListHash(BaseDocument* document) {
    UInt64 h = SceneHashMix(kSceneHashSeed, IsCameraMappingEnabled() ? 1 : 2);
    h = SceneHashMix(h, static_cast<UInt64>(static_cast<Int64>(ProjectorPreferences::GetCount1051())));
    if (!document) return h;
    std::vector<BaseObject*> projectors;
    ListProjectorObjects(document->GetFirstObject(), projectors);
    for (const BaseObject* op : projectors) {
        h = SceneHashMix(h, Address(op));
        h = SceneHashMix(h, op->GetBit(BIT_ACTIVE) ? 1 : 2);
        h = SceneHashMix(h, op->GetDirty(DirtyFlags::Matrix | DirtyFlags::Data | DirtyFlags::Cache));
    }
    return h;
}

bool VisitDocumentProjectorLinks(BaseDocument* document,
                                 const std::function<void(UInt64, const BaseLink&)>& visit) {
    ProjectorSceneHook* hook = HookOf(document);
    if (!hook) return false;
    hook->WithLinks([&](const auto& links) {
        for (const auto& [key, link] : links) visit(key, *link);
    });
    return true;
}

std::size_t DocumentProjectorLinkCount(BaseDocument* document) {
    std::size_t count = 0;
    VisitDocumentProjectorLinks(document, [&count](UInt64, const BaseLink&) { ++count; });
    return count;
}

std::vector<BaseObject*> DocumentLinkedProjectors(BaseDocument* document) {
    std::vector<BaseObject*> out;
    VisitDocumentProjectorLinks(document, [&](UInt64, const BaseLink& link) {
        // A link that no longer resolves gives null, which the cast passes on, so deleted
        // projectors drop out although their entries stay in the map.
        if (auto* op = dynamic_cast<BaseObject*>(link.GetLink(document, kProjectorObjectId)))
            out.push_back(op);
    });
    return out;
}

NodeData* ProjectorSceneHook::Alloc() {
    // If there is no memory for the hook object, the host receives null instead of an exception.
    return new (std::nothrow) ProjectorSceneHook();
}

// The shared pointer holds the hook's address, not the hook, so it never controls the hook's
// lifetime. Jobs take weak references to it and can tell whether the hook still exists.
ProjectorSceneHook::ProjectorSceneHook() : alive_(std::make_shared<ProjectorSceneHook*>(this)) {}

ProjectorSceneHook::~ProjectorSceneHook() {
    // Dropped before anything else, so that a job still waiting finds its weak reference expired
    // and skips its body.
    alive_.reset();
    LockLinks();
    projector_links_.clear();
    UnlockLinks();
}

// Spins until the value goes from 0 to 1. The acquire here pairs with the release in UnlockLinks,
// so a new holder sees the map as the last one left it. The lock is not recursive: a thread that
// takes it twice waits forever.
void ProjectorSceneHook::LockLinks() {
    Int32 free = 0;
    while (!link_lock_.compare_exchange_weak(free, 1, std::memory_order_acquire)) {
        // A failed exchange writes the value it found into this variable. Without the reset the
        // next try would expect 1 and could take a lock that is already held.
        free = 0;
        std::this_thread::yield();
    }
}

void ProjectorSceneHook::TrackProjector(BaseObject* projector) {
    if (!projector) return;
    const UInt64 key = ObjectGuidHash(projector);
    LockLinks();
    if (const auto it = projector_links_.find(key); it != projector_links_.end()) {
        // A known key gets its link pointed at the object passed now, so an object with the same
        // marker but a new address replaces the old target without a second entry.
        it->second->SetLink(projector);
    } else if (BaseLink* link = BaseLink::Alloc()) {
        link->SetLink(projector);
        try {
            // The unique_ptr owns the link before the map allocates its node, so a failed
            // insertion frees the link. Catching the exception here also makes sure the unlock
            // below is reached.
            projector_links_.emplace(key, std::unique_ptr<BaseLink, LinkDeleter>(link));
        } catch (const std::exception&) {
            // Not linked in this pass; the projector's next execution tries again.
        }
    }
    UnlockLinks();
}

BaseObject* ProjectorSceneHook::FindViewProjector(BaseObject* camera, BaseDocument* document) {
    if (!camera) return nullptr;
    if (camera->GetType() == kProjectorObjectId) return camera;
    // Resolved under the lock, searched after it.
    std::vector<BaseObject*> candidates;
    LockLinks();
    for (const auto& [key, link] : projector_links_) {
        if (auto* op = dynamic_cast<BaseObject*>(link->GetLink(document, kProjectorObjectId)))
            candidates.push_back(op);
    }
    UnlockLinks();
    for (BaseObject* op : candidates) {
        // The search for the camera starts at the projector's first child.
        if (FindProjectorCamera(op->GetDown()) == camera) return op;
    }
    return nullptr;
}

// Returns true only if this call queued the job. The exchange sets the flag and reads its old
// value in one step, so of two threads asking together one queues and the other gets false. The
// body has to clear the flag itself when it runs.
bool ProjectorSceneHook::QueueJob(std::atomic<bool>& flag, std::function<void(ProjectorSceneHook&)> body) {
    if (flag.exchange(true)) return false;
    std::weak_ptr<ProjectorSceneHook*> weak = alive_;
    const bool queued = maxon::ExecuteOnMainThread([weak, body = std::move(body)] {
        if (const auto hook = weak.lock()) body(**hook);
    });
    // When the host refuses the job no body will clear the flag, and leaving it set would block
    // every later job of this kind.
    if (!queued) flag.store(false);
    return queued;
}

void ProjectorSceneHook::QueueSceneSync(BaseDocument* document) {
    QueueJob(sync_job_queued_, [document](ProjectorSceneHook& hook) {
        // Cleared before the work, so that an evaluation set off by the sync can queue the next
        // job.
        hook.sync_job_queued_.store(false);
        // The user may have switched or closed the document while the job waited. The captured
        // pointer is only compared until it proves to be the active document.
        if (GetActiveDocument() != document) return;
        hook.RunSceneSync(document);
    });
}

void ProjectorSceneHook::QueueViewRedraw(BaseDocument* document) {
    QueueJob(redraw_job_queued_, [document](ProjectorSceneHook& hook) {
        hook.redraw_job_queued_.store(false);
        if (GetActiveDocument() != document) return;
        // Threads that may still be working on the scene are stopped before this one draws it.
        StopAllThreads();
        DrawViews(DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_THREAD);
    });
}

void ProjectorSceneHook::RunSceneSync(BaseDocument* document) {
    const Int32 on = IsCameraMappingEnabled() ? 1 : 0;
    // The stored value starts at -1, so the first run never counts as a toggle: -1 to 1 gives
    // false, 1 to 0 gives true.
    const bool toggled = last_camera_mapping_ >= 0 && last_camera_mapping_ != on;
    if (toggled) RefreshAllSlideMaterials(document);
    last_camera_mapping_ = on;
    if (!on) {
        ClearCameraMapping(document);
        if (toggled) {
            // After a change the stored hash is set to 0, so the next comparison off the main
            // thread finds a difference and asks for a redraw. When nothing changed, the current
            // hash is stored instead and that comparison stays quiet.
            projector_list_hash_.store(0);
            EventAdd();
        } else {
            projector_list_hash_.store(ProjectorListHash(document));
        }
        return;
    }
    // Forgets which document was cleared, so that switching the mapping off later clears it again.
    mapping_off_document_ = nullptr;
    const bool changed = SyncProjectorScene(document);
    if (toggled || changed) {
        projector_list_hash_.store(0);
        EventAdd();
    } else {
        projector_list_hash_.store(ProjectorListHash(document));
    }
}

bool ProjectorSceneHook::SyncProjectorScene(BaseDocument* document) {
    // The namespace is needed: inside the class the plain name finds the member, which hides the
    // free function.
    return cinema::SyncProjectorScene(sync_state_, document);
}

void ProjectorSceneHook::ClearCameraMapping(BaseDocument* document) {
    cinema::ClearCameraMapping(sync_state_, document);
    mapping_off_document_ = document;
}

// Each of the two steps is guarded by its own hash, so an evaluation that changed nothing relevant
// costs only the hashing. Both hashes begin with the document's address.
void ProjectorSceneHook::ApplyMaterialChanges(BaseDocument* document) {
    const UInt64 d = SceneHashMix(kSceneHashSeed, Address(document));
    const auto prefs_hash = [&] {
        const UInt64 p =
            SceneHashMix(SceneHashMix(0, std::bit_cast<UInt64>(ProjectorPreferences::GetReal1000())),
                         std::bit_cast<UInt64>(ProjectorPreferences::GetReal1001()));
        return SceneHashMix(SceneHashMix(d, MaterialChanges(*document)), p);
    };
    if (prefs_hash() != material_prefs_hash_) {
        ApplyPreferencesToPluginMaterials(document);
        ++preference_applications_;
        // Hashed again because writing the preferences can raise the materials' change counts.
        // Keeping the earlier value would make the next evaluation see its own edits as a new
        // change.
        material_prefs_hash_ = prefs_hash();
    }
    UInt64 catalogue = 0;
    // Only the address is kept and the database is released at once. A catalogue loaded into a new
    // object thus starts a new purge; 0 stands for no catalogue.
    if (const auto database = common_ketra::ProjectorDatabaseCache::Instance().Acquire())
        catalogue = Address(database.get());
    const auto purge_hash = [&] { return SceneHashMix(SceneHashMix(d, SceneChanges(*document)), catalogue); };
    if (purge_hash() != material_purge_hash_) {
        ++material_purges_;
        // A purge that reports failure stores 0, which the next evaluation's hash will practically
        // never equal, so the purge is tried again. After a success the scene is hashed anew,
        // because removing materials changes the count.
        material_purge_hash_ = PurgeUnusedProjectorMaterials(document) ? purge_hash() : 0;
    }
}

bool ProjectorSceneHook::InitSceneHook(BaseSceneHook*, BaseDocument*, BaseThread*) {
    BeginCatalogueCheckPass();
    return true;
}

void ProjectorSceneHook::FreeSceneHook(BaseSceneHook*, BaseDocument*) {
    EndCatalogueCheckPass();
}

bool ProjectorSceneHook::AddToExecution(BaseSceneHook* node, PriorityList* list) {
    return list && list->Add(node, EXECUTIONPRIORITY_EXPRESSION, EXECUTIONFLAGS::NONE);
}

EXECUTIONRESULT ProjectorSceneHook::Execute(BaseSceneHook*, BaseDocument* doc, BaseThread*, Int32,
                                            EXECUTIONFLAGS) {
    ExecuteHook(doc);
    return EXECUTIONRESULT::OK;
}

void ProjectorSceneHook::ExecuteHook(BaseDocument* document) {
    // Only the active document is kept in step; with no document open there is none (and asking for it
    // would make the host open one).
    if (!document || GetDocumentCount() == 0 || document != GetActiveDocument()) return;
    try {
        FollowViewProjectorResolution(document);
        RefreshProjectors(document);
        // Materials are edited directly only on the main thread. Any other thread leaves them
        // alone and at most queues a redraw.
        if (maxon::IsMainThread()) {
            ApplyMaterialChanges(document);
            // No job is needed once the mapping is off, this document has been cleared and the
            // last sync already saw it off. The last test catches the switch from on to off.
            if (IsCameraMappingEnabled() || mapping_off_document_ != document || last_camera_mapping_ != 0)
                QueueSceneSync(document);
            return;
        }
        // The comparison only reads the stored hash; RunSceneSync brings it up to date.
        if (ProjectorListHash(document) != projector_list_hash_.load()) QueueViewRedraw(document);
    } catch (const std::exception&) {
        // An evaluation never fails over the hook; the next one tries again.
    }
}

bool ProjectorSceneHook::Draw(BaseSceneHook*, BaseDocument* document, BaseDraw* view, BaseDrawHelp*,
                              BaseThread*, SCENEHOOKDRAW flags) {
    // The overlay belongs to the active view, so other views and other drawing passes leave early.
    // Draw returns true on every path, even when the overlay fails.
    if (flags != SCENEHOOKDRAW::DRAW_PASS || !document || !view || view != document->GetActiveBaseDraw()) {
        return true;
    }
    try {
        // Created on the first qualifying draw, so a document that is never drawn holds no
        // overlay.
        if (!luma_overlay_) luma_overlay_ = std::make_unique<LumaMapOverlay>();
        // The links are copied under their lock; no cone is read while it is held.
        UpdateLumaOverlay(*luma_overlay_, document, view, DocumentLinkedProjectors(document));
    } catch (const std::exception&) {
        // No overlay this draw.
    }
    return true;
}

// Returns whether the host accepted the hook. The overlay query is installed first and stays in
// place whatever the result.
bool RegisterProjectorSceneHook() {
    // The projectors' drawing leaves the cells of the hook's overlay uncovered.
    SetLumaOverlayQuery(&LumaOverlayActive);
    return RegisterSceneHookPlugin(kProjectorSceneHookId, "Projector Interaction", 0,
                                   &ProjectorSceneHook::Alloc, kProjectorSceneHookPriority,
                                   kProjectorSceneHookDiskLevel);
}

}  // namespace cinema
