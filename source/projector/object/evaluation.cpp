// The evaluation passes of a projector object at 4999 and 5001, its move check and its state hash. They run
// on the host's evaluation threads (main or worker) and raise nothing.
#include "projector/object/evaluation.h"

#include <cstdint>
#include <string>
#include <system_error>

#include "host/document.h"
#include "math/projection_cone.h"
#include "preferences.h"
#include "projector/object/build_pass.h"
#include "projector/object/consistency.h"
#include "projector/object/lookups.h"
#include "projector/object/projector_generator.h"
#include "projector/object/scene_bounds.h"
#include "projector/object/scene_hook_link.h"
#include "projector/object/view_refresh.h"
#include "projector/optics/optics_update.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"
#include "util/fnv_hash.h"

namespace cinema {

namespace {

constexpr std::uint64_t kStateHashStart = 0x14650fb0739d0383ull;

void SetEditorHide(BaseObject* node) {
    // The bit is tested first, so a node that is already hidden is not changed again.
    if (node && !node->GetNBit(NBIT_EDITOR_HIDE)) node->ChangeNBit(NBIT_EDITOR_HIDE, NBITCONTROL::SET);
}

// The world point a restored projector goes to: the axis hold's position, else the first build's origin;
// none when both are zero.
bool RestoredOrigin(const BaseContainer* container, const Vector& placed, Vector& point) {
    const BaseContainer hold = container ? container->GetContainer(kAxisHoldContainer) : BaseContainer();
    const Vector stored = hold.GetVector(kAxisHoldPosition);
    // The data pointer tells a stored hold from an absent one. A zero vector counts as no
    // position, so a hold exactly at the world origin falls through to `placed`.
    if (container && container->GetDataPointer(kAxisHoldContainer) && stored != Vector()) {
        point = stored;
        return true;
    }
    if (placed != Vector()) {
        point = placed;
        return true;
    }
    return false;
}

}  // namespace

void MarkProjectionLights(BaseObject* first) {
    for (BaseObject* op = first; op; op = op->GetNext()) {
        if (op->GetName().Utf8().find("ProjectionLight") != std::string::npos) SetEditorHide(op);
        // Siblings are walked by the loop and children by recursion, so the call depth follows the
        // depth of the tree and not its width.
        MarkProjectionLights(op->GetDown());
    }
}

void UpdateGateClearanceFromScene(BaseObject* object, BaseDocument* document) {
    BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (!bc || !document) return;
    Vector min;
    Vector max;
    if (!GetSceneBounds(document, min, max)) return;
    const Float reach = MaxReachAlongLights(object->GetCache(), min, max);
    // Written as a negation so that a reach that is not a number is turned away together with zero
    // and negative ones.
    if (!(reach > 0.0)) return;
    // The rule works in a unit a hundred times larger than the scene's: a reach of 500 goes in as
    // 5, and a result of 2 comes back as 200.
    const Float needed = common_ketra::ShadowGateClearanceFor(reach * 0.01) * 100.0;
    // Presence is asked for separately, because the value read next cannot by itself tell a stored
    // clearance from a fallback.
    const bool present = bc->GetDataPointer(kProjectorGateClearance) != nullptr;
    const Float stored = ReadGateClearance(*bc);
    const ClearanceDecision decision = DecideGateClearance(present, stored, needed);
    if (!decision.write) return;
    bc->SetFloat(kProjectorGateClearance, needed);
    // A write need not be a change: the value is then stored, but the object is not marked dirty
    // and no refresh is queued.
    if (!decision.changed) return;
    object->SetDirty(DirtyFlags::Data);
    QueueViewRefreshJob();
}

// Registers the object once for each pass. These priorities have to match the cases in Execute,
// which does nothing for a priority it does not know.
bool ProjectorGenerator::AddToExecution(BaseObject* op, PriorityList* list) {
    if (!op || !list) return true;
    for (const Int32 priority :
         {kMaterialPassPriority, kPlacementPassPriority, kAfterGeneratorsPassPriority}) {
        list->Add(op, priority, EXECUTIONFLAGS::NONE);
    }
    return true;
}

// Runs one pass per call, chosen by the priority. An exception cuts short only the pass that
// raised it, since the other priorities arrive as calls of their own.
EXECUTIONRESULT ProjectorGenerator::Execute(BaseObject* op, BaseDocument* doc, BaseThread*, Int32 priority,
                                            EXECUTIONFLAGS) {
    try {
        switch (priority) {
            case kMaterialPassPriority:
                RunMaterialPass(op, doc);
                break;
            case kPlacementPassPriority:
                RunPlacementPass(op);
                break;
            case kAfterGeneratorsPassPriority:
                RunAfterGeneratorsPass(op, doc);
                break;
            default:
                break;
        }
    } catch (...) {
        // A pass never fails the evaluation: what it reached stays.
    }
    return EXECUTIONRESULT::OK;
}

// Takes one of two paths: the first run after a restore only puts the object in place, while later
// runs follow the stack and then bring parameters and optics up to date.
void ProjectorGenerator::RunPlacementPass(BaseObject* op) {
    TrackProjectorInSceneHook(op);
    if (!op) return;
    if (restore_on_execute) {
        // Cleared before the work, so the restore is tried once even if a call below raises an
        // exception.
        restore_on_execute = false;
        Vector point;
        if (RestoredOrigin(op->GetDataInstance(), build_origin, point)) {
            SetObjectGlobalPosition(op, point);
            last_position = point;
        } else {
            // With no origin to restore, the object stays where it is and its present position
            // becomes the reference.
            last_position = GetObjectGlobalMatrix(op).off;
        }
        last_position_valid = true;
        return;
    }
    // A false result ends the pass before parameters and optics are touched.
    if (!KeepStackOrigin(op)) return;
    BaseContainer* bc = op->GetDataInstance();
    const ResolvedProjector* record = bc ? GetCachedModelRecord(bc) : nullptr;
    // Has to come before the optics update, which then works from the normalized parameters.
    NormalizeProjectorParameters(op, record);
    UpdateProjectorOptics(op, record, false);
}

void ProjectorGenerator::RunAfterGeneratorsPass(BaseObject* op, BaseDocument* doc) {
    if (!op) return;
    BaseObject* cache = op->GetCache();
    // The helpers of a cache are hidden once: a cache is never changed after its build.
    const UInt64 cache_guid = cache ? cache->GetGUID() : 0;
    // A cache with id 7 is handled once and skipped while the id stays 7; a rebuild that yields id
    // 8 enters again. An id of 0 cannot be told apart from the next one, so it is not skipped.
    if (cache_guid == 0 || cache_guid != helpers_hidden_cache) {
        SetEditorHide(FindProjectorCamera(cache));
        MarkProjectionLights(cache);
        helpers_hidden_cache = cache_guid;
    }
    // Caught here and not left to Execute, whose handler would also drop the visibility and map
    // camera steps below.
    try {
        UpdateGateClearanceFromScene(op, doc);
    } catch (const std::system_error&) {
        // The scene box could not be locked: the clearance stays as it is.
    }
    if (cache) {
        const bool active = IsProjectorActive(op);
        // Equality means the bit is wrong: hidden (true) while active (true), or visible (false)
        // while inactive (false). Only then is it flipped.
        if (cache->GetNBit(NBIT_EDITOR_HIDE) == active) {
            cache->ChangeNBit(NBIT_EDITOR_HIDE, active ? NBITCONTROL::CLEAR : NBITCONTROL::SET);
        }
    }
    if (ProjectorPreferences::GetFlag1050()) {
        // The scope object has to stay alive during the sync call, so it is a named local that
        // lasts to the end of the block.
        const ProjectorExecutionScope scope(op);
        SyncProjectorMapCameras(op);
    }
}

// Compares the present global matrix with the one of the last build; until a build has recorded
// its matrix there is nothing to compare and the object is left alone.
void ProjectorGenerator::CheckDirty(BaseObject* op, const BaseDocument*) {
    if (!op || !built_matrix_valid) return;
    if (MovedSinceBuild(GetObjectGlobalMatrix(op), built_matrix)) op->SetDirty(DirtyFlags::Data);
}

// Mixes one word per input in a fixed order. A null document or object still contributes a word,
// so the later inputs keep their place in the sequence.
UInt64 ProjectorGenerator::ComputeStateHash(const BaseObject* op, const BaseDocument* doc) const {
    common_ketra::FnvHash hash(kStateHashStart);
    // The document by its identity, which a later document at the same address does not share.
    hash.MixWord(doc ? doc->GetNodeSerial() : 0);
    hash.MixWord(doc ? doc->GetHDirty(HDIRTYFLAGS::MATERIAL) : 0);
    hash.MixWord(op ? op->GetDirty(DirtyFlags::Data) : 0);
    hash.MixWord(op ? op->GetName().GetHashCode() : String().GetHashCode());
    const bool catalogue = model_record.from_database;
    // Gives 1 for a valid record from the database and 2 otherwise: both flags set is 2 - 1 = 1,
    // while a database record that is not valid is 2 - 0 = 2.
    hash.MixWord(2 - ((catalogue ? 1 : 0) & (model_record_valid ? 1 : 0)));
    return hash.Value();
}

}  // namespace cinema
