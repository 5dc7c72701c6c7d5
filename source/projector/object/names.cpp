/*
 * Gives a projector its Protection tag and keeps the name of a catalogue projector in step with
 * its model and lens. Tag work runs at once on the main thread and is otherwise queued there.
 * Renaming first compares the stored key with the current model and lens, so the catalogue is read
 * only when they differ or no name is stored. The remembered name and its key are written together
 * after a valid rename, and the next call relies on both.
 */
#include "projector/object/names.h"

#include "database_access.h"
#include "host/jobs.h"
#include "host/list_node.h"
#include "projector/object/aim.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"

namespace cinema {

namespace {

constexpr Int32 kStoredAutoName = 1005;
constexpr Int32 kStoredAutoNameKey = 1006;

void AddProtectionTag(BaseObject& object) {
    // A tag already there keeps its position and scale settings; only its rotation lock is
    // released.
    if (object.GetTag(kProtectionTagType)) {
        ReleaseProjectorRotationLock(&object);
        return;
    }
    BaseTag* tag = object.MakeTag(kProtectionTagType);
    if (!tag) return;
    tag->SetParameter(DescID(kProtectionPosition), GeData(Int32(0)));
    tag->SetParameter(DescID(kProtectionRotation), GeData(Int32(0)));
    tag->SetParameter(DescID(kProtectionScale), GeData(Int32(1)));
    tag->SetBit(BIT_HIDE_IN_MANAGER);
}

}  // namespace

void EnsureProjectorProtectionTag(BaseObject* object) {
    if (!object) return;
    if (maxon::IsMainThread()) {
        AddProtectionTag(*object);
        return;
    }
    // The job carries the GUID and not the pointer, because the object may be gone when the job
    // runs; the lookup then finds nothing and no tag is made.
    maxon::ExecuteOnMainThread([guid = object->GetGUID()] {
        if (BaseObject* live = FindObjectByGUID(guid)) AddProtectionTag(*live);
    });
}

common_ketra::AutoNameParts ReadAutoNameParts(const BaseContainer* container) {
    if (!container || container->GetInt32(kProjectorModel) < 1) return {};
    const auto database = AcquireProjectorDatabase();
    if (!database) return {};
    return common_ketra::ComposeAutoName(*database, container->GetInt32(kProjectorModel),
                                         container->GetInt32(kProjectorLens));
}

ProjectorNamePair GetDatabaseProjectorNames(const BaseObject* object) {
    const BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (!bc || bc->GetInt32(kProjectorKind) != kCatalogueProjector) return {};
    const common_ketra::AutoNameParts parts = ReadAutoNameParts(bc);
    return {parts.model, parts.lens};
}

Int64 AutoNameKey(Int32 model, Int32 lens) {
    // Casting through UInt32 stops a negative id from spreading its sign into the other half:
    // model 5 with lens -1 gives 0x5FFFFFFFF.
    const auto high = static_cast<UInt64>(static_cast<UInt32>(model)) << 32;
    return static_cast<Int64>(high | static_cast<UInt32>(lens));
}

void RefreshProjectorAutoName(BaseObject* object, bool only_when_stored) {
    BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (!bc || bc->GetInt32(kProjectorKind) != kCatalogueProjector || !maxon::IsMainThread()) return;
    const std::string stored = ContainerStringToStd(bc->GetString(kStoredAutoName));
    if (only_when_stored && stored.empty()) return;
    const Int64 key = AutoNameKey(bc->GetInt32(kProjectorModel), bc->GetInt32(kProjectorLens));
    if (!stored.empty() && bc->GetInt64(kStoredAutoNameKey) == key) return;
    const common_ketra::AutoRenameResult renamed = common_ketra::RenameWithAutoName(
        ContainerStringToStd(object->GetName()), stored, ReadAutoNameParts(bc));
    // A failed rename leaves the stored name and key as they were, so a later call tries again.
    if (!renamed.valid) return;
    if (renamed.name != ContainerStringToStd(object->GetName())) {
        object->SetName(String(renamed.name));
        object->SetDirty(DirtyFlags::Data);
    }
    // Stored even when the name did not change, so that the next call can stop at the key
    // comparison.
    bc->SetString(kStoredAutoName, String(renamed.remember));
    bc->SetInt64(kStoredAutoNameKey, key);
}

}  // namespace cinema
