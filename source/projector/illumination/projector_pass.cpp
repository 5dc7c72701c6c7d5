// The scene hook's per-evaluation projector pass and the render resolution that follows a projector the
// active view looks through.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>

#include "host/base_draw.h"
#include "host/events.h"
#include "host/jobs.h"
#include "host/render_data.h"
#include "math/manager_rules.h"
#include "projector/illumination/scene_hook.h"
#include "projector/object/names.h"
#include "projector/object/slides.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"

namespace cinema {

namespace {

constexpr Int32 kRenderSaved = kProjectorSceneHookId;  // sub-container of the replaced values
constexpr Int32 kRenderResolutionPreset = 6002;
constexpr Int32 kRenderWidth = 5008;
constexpr Int32 kRenderHeight = 5009;
constexpr Int32 kRenderFilmAspect = 6006;
constexpr Int32 kRenderPixelAspect = 6008;
// Holds every id that ApplyRenderResolution writes; an id written there but absent here would keep
// the projector's value after the restore.
constexpr Int32 kSavedRenderValues[] = {kRenderResolutionPreset, kRenderWidth, kRenderHeight,
                                        kRenderFilmAspect, kRenderPixelAspect};

// The ticket of the test-card sync waiting on the main thread; 0 when none waits. A job dropped unrun (a
// flushed queue) gives its ticket back as it is destroyed, so a later rename queues a sync again.
std::atomic<std::uint64_t> g_test_card_sync_ticket{0};
// Starts at 1 because 0 in the waiting slot means that no sync waits.
std::atomic<std::uint64_t> g_next_test_card_ticket{1};

// Clears the slot only while it still holds this ticket. If job 5 has run and a rename has since
// queued job 6, the late destruction of job 5 finds 6 and leaves it alone.
void ReturnTestCardTicket(std::uint64_t ticket) {
    g_test_card_sync_ticket.compare_exchange_strong(ticket, 0);
}

struct TestCardTicket {
    explicit TestCardTicket(std::uint64_t t) : ticket(t) {}
    TestCardTicket(const TestCardTicket&) = delete;
    TestCardTicket& operator=(const TestCardTicket&) = delete;
    ~TestCardTicket() { ReturnTestCardTicket(ticket); }
    const std::uint64_t ticket;
};

// The ticket goes back before the names are read, so a rename that arrives during the sync can
// queue another one instead of being lost.
void RunTestCardSync(std::uint64_t ticket) {
    ReturnTestCardTicket(ticket);
    BaseDocument* document = GetActiveDocument();
    if (!document) return;
    std::vector<BaseObject*> projectors;
    ListProjectorObjects(document->GetFirstObject(), projectors);
    for (BaseObject* op : projectors) SyncTestCardNameOnRename(op);
    EventAdd();
}

// Sets the entry when its value differs (a NaN never equals).
template <typename T>
bool SetIfDifferent(BaseContainer& bc, Int32 id, const T& value) {
    const GeData* current = bc.GetDataPointer(id);
    if (current && *current == GeData(value)) return false;
    bc.SetData(id, GeData(value));
    return true;
}

// A catalogue projector named before whose model or lens changed since.
bool AutoNameOutdated(const BaseObject* op) {
    const BaseContainer* bc = op->GetDataInstance();
    if (!bc || bc->GetInt32(kProjectorKind) != kCatalogueProjector || bc->GetString(1005).IsEmpty())
        return false;
    return bc->GetInt64(1006) != AutoNameKey(bc->GetInt32(kProjectorModel), bc->GetInt32(kProjectorLens));
}

// The muted flags differ from what the solo flags ask.
bool SoloOutdated(const std::vector<BaseObject*>& projectors) {
    // solo, muted and projectors run in parallel, so an index means the same projector in all
    // three.
    std::vector<bool> solo;
    for (const BaseObject* op : projectors) solo.push_back(op->GetDataInstance()->GetBool(kRowSolo, false));
    const std::vector<bool> muted = common_ketra::ReconcileSolo(solo);
    for (std::size_t i = 0; i < projectors.size(); ++i) {
        if (projectors[i]->GetDataInstance()->GetBool(kRowMuted, false) != muted[i]) return true;
    }
    return false;
}

}  // namespace

// True means that a sync is waiting, whether queued by this call or an earlier one; false means
// that the main thread did not take the job.
bool QueueTestCardSync() {
    std::uint64_t none = 0;
    const std::uint64_t ticket = g_next_test_card_ticket.fetch_add(1);
    // Of several threads arriving together, one swaps 0 for its ticket and queues the job. The
    // others leave with their numbers unused, which only makes gaps in the sequence.
    if (!g_test_card_sync_ticket.compare_exchange_strong(none, ticket)) return true;
    // Shared ownership lets the job be copied while the ticket is still returned once, when the
    // last copy is destroyed.
    auto held = std::make_shared<TestCardTicket>(ticket);
    if (maxon::ExecuteOnMainThread([held] { RunTestCardSync(held->ticket); })) return true;
    ReturnTestCardTicket(ticket);
    return false;
}

bool TestCardSyncQueued() {
    return g_test_card_sync_ticket.load() != 0;
}

// Returns whether any entry was written, so the caller can skip the scene event when the settings
// already match. The height must not be 0, as it divides the width.
bool ApplyRenderResolution(BaseContainer& render, Int32 width, Int32 height) {
    bool changed = false;
    if (render.GetInt32(kRenderResolutionPreset) != 0) {
        render.SetInt32(kRenderResolutionPreset, 0);
        changed = true;
    }
    // The setter stands left of the || so that it runs even when changed is already true.
    changed = SetIfDifferent(render, kRenderWidth, width) || changed;
    changed = SetIfDifferent(render, kRenderHeight, height) || changed;
    const Float aspect = static_cast<Float>(width) / static_cast<Float>(height);
    const GeData* film = render.GetDataPointer(kRenderFilmAspect);
    // An entry of another type is rewritten as a Float, and the negated equality also replaces a
    // stored NaN.
    if (!film || film->GetType() != DataType::Float || !(film->GetFloat() == aspect)) {
        render.SetFloat(kRenderFilmAspect, aspect);
        changed = true;
    }
    changed = SetIfDifferent(render, kRenderPixelAspect, 1.0) || changed;
    return changed;
}

// On the main thread this applies names, slide materials and solo flags directly; on another
// thread it only compares and queues main-thread work where something differs.
void ProjectorSceneHook::RefreshProjectors(BaseDocument* document) {
    pass_projectors_.clear();
    ListProjectorObjects(document->GetFirstObject(), pass_projectors_);
    if (pass_projectors_.empty()) {
        data_dirty_by_key_.clear();
        name_by_key_.clear();
        return;
    }
    const bool main = maxon::IsMainThread();
    bool names_changed = false;
    bool main_work = false;  // renames or solo flags for the main thread
    for (BaseObject* op : pass_projectors_) {
        if (main) {
            // Runs before the name comparison below, so a name set here is noticed in the same
            // pass.
            RefreshProjectorAutoName(op, true);
        } else {
            main_work = main_work || AutoNameOutdated(op);
        }
        const UInt64 key = ObjectGuidHash(op);
        const UInt32 dirty = op->GetDirty(DirtyFlags::Data);
        const auto known = data_dirty_by_key_.find(key);
        // The count is stored only on the main thread, so a change first met on another thread
        // still counts as new in the next main-thread pass.
        if (main && (known == data_dirty_by_key_.end() || known->second != dirty)) {
            SyncSlideMaterial(op);
            data_dirty_by_key_[key] = dirty;
        }
        const auto named = name_by_key_.find(key);
        // A projector seen for the first time counts as renamed, and one changed name leads to a
        // test-card sync of all projectors.
        if (named == name_by_key_.end() || named->second != op->GetName()) {
            name_by_key_[key] = op->GetName();
            names_changed = true;
        }
    }
    if (names_changed) {
        if (main) {
            for (BaseObject* op : pass_projectors_) SyncTestCardNameOnRename(op);
        } else {
            QueueTestCardSync();
        }
    }
    // Entries of deleted projectors stay in the maps until this bound is passed: 3 projectors
    // allow 28 entries. Clearing costs one repeated sync, since every projector then looks new.
    const std::size_t limit = 4 * pass_projectors_.size() + 16;
    if (data_dirty_by_key_.size() > limit) data_dirty_by_key_.clear();
    if (name_by_key_.size() > limit) name_by_key_.clear();
    if (main) {
        if (ApplySolo(pass_projectors_)) EventAdd();
    } else if (main_work || SoloOutdated(pass_projectors_)) {
        QueueMainThreadPass(document);
    }
}

void ProjectorSceneHook::QueueMainThreadPass(BaseDocument* document) {
    QueueJob(pass_job_queued_, [document](ProjectorSceneHook& hook) {
        // The flag is cleared before the work, so a change arriving during the job can queue the
        // next one.
        hook.pass_job_queued_.store(false);
        // The captured pointer is only compared until here; a job whose document is no longer the
        // active one does nothing.
        if (GetActiveDocument() != document) return;
        hook.FollowViewProjectorResolution(document);
        hook.RefreshProjectors(document);
    });
}

// Replaces the render size while the active view looks through a projector and puts the saved
// values back once it no longer does. The last projector and size are remembered, so an unchanged
// evaluation ends early.
void ProjectorSceneHook::FollowViewProjectorResolution(BaseDocument* document) {
    BaseDraw* view = document->GetActiveBaseDraw();
    BaseObject* camera = view ? view->GetSceneCamera(document) : nullptr;
    BaseObject* projector = FindViewProjector(camera, document);
    const BaseContainer* pc = projector ? projector->GetDataInstance() : nullptr;
    const Int32 width = pc ? pc->GetInt32(kProjectorMatrixH) : 0;
    const Int32 height = pc ? pc->GetInt32(kProjectorMatrixV) : 0;
    if (projector == resolution_projector_ && width == resolution_width_ && height == resolution_height_)
        return;
    // The render settings change on the main thread.
    if (!maxon::IsMainThread()) {
        // Nothing is recorded on this path, so the queued pass finds the same difference and
        // carries it out.
        QueueMainThreadPass(document);
        return;
    }
    RenderData* render = document->GetActiveRenderData();
    BaseContainer* rc = render ? render->GetDataInstance() : nullptr;
    const auto record = [&](const BaseObject* p, Int32 w, Int32 h) {
        resolution_projector_ = p;
        resolution_width_ = w;
        resolution_height_ = h;
    };
    if (rc && projector && width > 0 && height > 0) {
        // The saved container marks that the values were already replaced. Switching from one
        // projector to another therefore keeps the values from before the first one.
        const bool first = rc->GetContainerInstance(kRenderSaved) == nullptr;
        if (first) {
            BaseContainer saved(kRenderSaved);
            for (Int32 id : kSavedRenderValues) {
                // An entry that is absent is left out of the copy, which tells the restore to
                // remove it.
                if (const GeData* value = rc->GetDataPointer(id)) saved.SetData(id, *value);
            }
            rc->SetContainer(kRenderSaved, saved);
        }
        const bool changed = ApplyRenderResolution(*rc, width, height);
        record(projector, width, height);
        if (first || changed) EventAdd();
        return;
    }
    if (rc && !projector && rc->GetContainerInstance(kRenderSaved)) {
        // Copied by value because the source lies inside the container that the loop writes to.
        const BaseContainer saved = *rc->GetContainerInstance(kRenderSaved);
        for (Int32 id : kSavedRenderValues) {
            if (const GeData* value = saved.GetDataPointer(id)) {
                rc->SetData(id, *value);
            } else {
                rc->RemoveData(id);
            }
        }
        rc->RemoveData(kRenderSaved);
        record(nullptr, 0, 0);
        EventAdd();
        return;
    }
    // Reached, for instance, when no projector is viewed and nothing was saved, or when the
    // projector has no usable size; the render settings stay as they are.
    record(projector, width, height);
}

}  // namespace cinema
