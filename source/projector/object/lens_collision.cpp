/*
 * Projectors under watch are gathered in one shared list, and a single one-shot timer later drains
 * it and deals with each of them. WatchProjectorForLensClash adds a link and arms the timer.
 * LensCollisionCheck re-arms while the left button is held, otherwise empties the list, finds the
 * projectors in the active document and removes what clashes. The text must be built before the
 * removal, because both read the same chosen entries and the removal clears those choices.
 */
#include "projector/object/lens_collision.h"

#include <vector>

#include "host/dialogs.h"
#include "host/document.h"
#include "host/events.h"
#include "host/jobs.h"
#include "host/link.h"
#include "projector/object/consistency.h"
#include "projector/object/projector_generator.h"
#include "projector/object/settle.h"
#include "projector/optics/optics_update.h"
#include "projector/record/accessory_resolution.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

constexpr double kCheckDelaySeconds = 0.15;
constexpr double kCheckToleranceSeconds = 0.015;

// The watch, shared by every projector and document. Touched on the main thread only, so it takes no lock;
// allocated once and never destroyed, so that no static destructor runs after the host layer has gone.
struct LensWatch {
    std::vector<BaseLink*> projectors;
    bool armed = false;
    maxon::TimerRef timer;
};

LensWatch& Watch() {
    static LensWatch* watch = new LensWatch();
    return *watch;
}

// The list owns its links, so each one is freed before the pointers are dropped.
void FreeLinks(std::vector<BaseLink*>& links) {
    for (BaseLink*& link : links) BaseLink::Free(link);
    links.clear();
}

ProjectorGenerator* GeneratorOf(BaseObject* object) {
    return object ? object->GetNodeData<ProjectorGenerator>() : nullptr;
}

}  // namespace

String LensCollisionMessage(BaseObject* object) {
    ProjectorGenerator* generator = GeneratorOf(object);
    BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (!generator || !bc) return String();
    const ResolvedProjector* record = generator->GetCachedModelRecord(bc);
    if (!record) return String();
    const std::vector<ClashEntry> entries = ChosenAccessoryEntries(bc, record);
    if (entries.empty()) return String();
    std::string text = "The lens now on " + object->GetName().Utf8() + " collides with:\n";
    // Every entry starts with its own line break, and the heading already ends in one, so a blank
    // line separates the heading from the first entry. A frame labelled A becomes "- Frame A",
    // another accessory labelled B becomes "- B".
    for (const ClashEntry& entry : entries) text += (entry.is_frame ? "\n- Frame " : "\n- ") + entry.label;
    text += "\n\nThese accessories were removed (Ctrl+Z to put them back).";
    return String(text);
}

// Resets the choices, then rebuilds what depends on them: record, stack origin, parameters,
// optics. It returns before opening an undo step when nothing clashes, so no empty step is left
// behind.
void ProjectorGenerator::RemoveClashingAccessories(BaseObject* object) {
    BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (!bc) return;
    const ResolvedProjector* record = GetCachedModelRecord(bc);
    if (!record) return;
    const std::vector<ClashEntry> entries = ChosenAccessoryEntries(bc, record);
    if (entries.empty()) return;
    BaseDocument* document = object->GetDocument();
    if (document) {
        document->StartUndo();
        // The undo entry has to be added before the container is written, since it keeps the state
        // to go back to. Without a document the removal still happens, only with no undo.
        document->AddUndo(UNDOTYPE::CHANGE_SMALL, object);
    }
    for (const ClashEntry& entry : entries) {
        if (entry.is_frame) {
            bc->SetInt32(kFrameChoice, 0);
            bc->SetBool(kLegacyCustomFrame, false);
        } else {
            bc->SetInt32(kHandAccessory, 0);
        }
    }
    if (document) document->EndUndo();
    // The cached record was resolved while the accessories were still chosen. It is dropped here
    // so that the steps below work with one resolved from the changed container; `record` is not
    // used past this point.
    InvalidateModelRecord();
    const ResolvedProjector* fresh = GetCachedModelRecord(bc);
    KeepStackOrigin(object);
    NormalizeProjectorParameters(object, fresh);
    UpdateProjectorOptics(object, fresh, false);
    object->SetDirty(DirtyFlags::Data | DirtyFlags::Cache | DirtyFlags::Description);
    object->Message(kMsgUpdate);
    EventAdd();
}

void WatchProjectorForLensClash(BaseObject* projector) {
    if (!projector || !maxon::IsMainThread()) return;
    LensWatch& watch = Watch();
    bool watched = false;
    for (const BaseLink* link : watch.projectors) watched = watched || link->ForceGetLink() == projector;
    if (!watched) {
        BaseLink* link = BaseLink::Alloc();
        if (!link) return;
        link->SetLink(projector);
        watch.projectors.push_back(link);
    }
    // One timer serves the whole list: a projector added while the check is armed is handled by
    // that same check.
    if (watch.armed) return;
    // Set before the timer is requested, because ArmLensCollisionTimer clears it again when the
    // timer is refused.
    watch.armed = true;
    ArmLensCollisionTimer();
}

void ArmLensCollisionTimer() {
    LensWatch& watch = Watch();
    maxon::TimerRef timer =
        maxon::AddOneShotTimer(kCheckDelaySeconds, kCheckToleranceSeconds, [] { LensCollisionCheck(); });
    // The watched links stay in the list after a refusal, so the next successful check covers them
    // too.
    if (!timer) {
        watch.armed = false;
        return;
    }
    watch.timer = std::move(timer);
}

void LensCollisionCheck() {
    LensWatch& watch = Watch();
    if (LeftButtonHeld()) {
        // The armed flag stays true across this re-arm, so projectors put under watch meanwhile
        // only join the list and start no second timer.
        ArmLensCollisionTimer();
        return;
    }
    // The flag is cleared and the list swapped out before any removal or dialog. A projector put
    // under watch during those steps therefore starts a new round and does not alter the list
    // being walked.
    watch.armed = false;
    std::vector<BaseLink*> links;
    links.swap(watch.projectors);
    BaseDocument* document = GetActiveDocument();
    std::vector<BaseObject*> projectors;
    for (const BaseLink* link : links) {
        auto* projector =
            document ? static_cast<BaseObject*>(link->GetLink(document, kProjectorObjectId)) : nullptr;
        // A projector not found in the active document is dropped from the watch, not kept for a
        // later check.
        if (projector) projectors.push_back(projector);
    }
    FreeLinks(links);
    for (BaseObject* projector : projectors) {
        const String text = LensCollisionMessage(projector);
        if (text.IsEmpty()) continue;
        if (ProjectorGenerator* generator = GeneratorOf(projector))
            generator->RemoveClashingAccessories(projector);
        MessageDialog(text);
    }
}

bool LensCollisionArmed() {
    return Watch().armed;
}

Int32 WatchedProjectorCount() {
    return static_cast<Int32>(Watch().projectors.size());
}

void ResetLensCollisionWatch() {
    LensWatch& watch = Watch();
    FreeLinks(watch.projectors);
    watch.armed = false;
    watch.timer.reset();
}

}  // namespace cinema
