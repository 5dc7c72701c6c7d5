/*
 * Reads and writes the row flags in the projectors' containers and the group list in the scene
 * hook's container. The flag and colour setters compare with the value a reader would see, default
 * included, and write only a difference. Solo takes two steps: SetProjectorRowFlag stores it
 * without a rebuild, then ApplySolo turns the solo flags of the whole list into muted flags, which
 * IsProjectorLit reads. Groups come from two places, the stored list and the names on the
 * projectors, and are merged on reading.
 */
#include "projector/record/row_state.h"

#include "projector/record/projector_functions.h"

namespace cinema {

namespace {

// Must agree with the defaults ReadProjectorRowState passes for the same ids, or
// SetProjectorRowFlag would take a flag that was never stored for the opposite value.
bool RowFlagDefault(Int32 id) {
    return id == kRowActive || id == kRowLamp || id == kRowSlide;
}

// One entry per projector in walk order, repeats and empty names included; a projector without a
// container counts as in no group.
std::vector<std::string> MemberGroupNames(BaseDocument* document) {
    std::vector<std::string> names;
    for (const BaseObject* op : ListDocumentProjectors(document)) {
        const BaseContainer* bc = op->GetDataInstance();
        names.push_back(bc ? ContainerStringToStd(bc->GetString(kRowGroup)) : std::string());
    }
    return names;
}

BaseContainer* SceneHookContainer(BaseDocument* document) {
    BaseSceneHook* hook = document ? document->FindSceneHook(kProjectorSceneHookId) : nullptr;
    return hook ? hook->GetDataInstance() : nullptr;
}

}  // namespace

std::string ContainerStringToStd(const String& text) {
    return text.GetUtf8();
}

ProjectorRowState ReadProjectorRowState(const BaseObject* projector) {
    ProjectorRowState state;
    const BaseContainer* bc = projector ? projector->GetDataInstance() : nullptr;
    if (!bc) return state;
    state.active = bc->GetBool(kRowActive, true);
    state.lamp = bc->GetBool(kRowLamp, true);
    state.slide = bc->GetBool(kRowSlide, true);
    state.lock = bc->GetBool(kRowLock, false);
    state.solo = bc->GetBool(kRowSolo, false);
    state.muted = bc->GetBool(kRowMuted, false);
    state.flat_colour = bc->GetVector(kRowFlatColour, kDefaultFlatColour);
    state.group = ContainerStringToStd(bc->GetString(kRowGroup));
    state.screen_width = bc->GetFloat(kProjectorScreenWidth, 0.0);
    state.value_2013 = bc->GetFloat(kProjectorValue2013, 0.0);
    state.flag_2014 = bc->GetBool(kProjectorFlag2014, false);
    return state;
}

bool IsProjectorLit(const BaseObject* projector) {
    if (!projector) return false;
    const BaseContainer* bc = projector->GetDataInstance();
    if (!bc) return true;
    return common_ketra::ProjectorEmits(bc->GetBool(kRowActive, true), bc->GetBool(kRowLamp, true),
                                        bc->GetBool(kRowMuted, false));
}

bool IsProjectorActive(const BaseObject* projector) {
    if (!projector) return false;
    const BaseContainer* bc = projector->GetDataInstance();
    return bc ? bc->GetBool(kRowActive, true) : true;
}

void SetProjectorRowFlag(BaseObject* projector, Int32 id, bool value) {
    BaseContainer* bc = projector ? projector->GetDataInstance() : nullptr;
    // An absent flag counts as its default: setting the lamp to true where 9101 was never stored
    // writes nothing and causes no rebuild, while false is stored and marks the data dirty.
    if (!bc || bc->GetBool(id, RowFlagDefault(id)) == value) return;
    bc->SetBool(id, value);
    // Solo has its effect through the muted flags, and ApplySolo marks the projectors whose muted
    // flag it changes.
    if (id != kRowLock && id != kRowSolo) projector->SetDirty(DirtyFlags::Data);
}

void SetProjectorFlatColour(BaseObject* projector, const Vector& colour) {
    BaseContainer* bc = projector ? projector->GetDataInstance() : nullptr;
    if (!bc || bc->GetVector(kRowFlatColour, kDefaultFlatColour) == colour) return;
    bc->SetVector(kRowFlatColour, colour);
    projector->SetDirty(DirtyFlags::Data);
}

void SetProjectorGroupName(BaseObject* projector, const std::string& name) {
    BaseContainer* bc = projector ? projector->GetDataInstance() : nullptr;
    if (bc) bc->SetString(kRowGroup, String(name));
}

void SetProjectorRealParameter(BaseObject* projector, Int32 id, Float value) {
    if (projector) projector->SetParameter(DescID(id), GeData(value));
}

std::vector<BaseObject*> ListDocumentProjectors(BaseDocument* document) {
    std::vector<BaseObject*> out;
    if (document) ListProjectorObjects(document->GetFirstObject(), out);
    return out;
}

bool ApplySolo(const std::vector<BaseObject*>& projectors) {
    std::vector<bool> solo;
    solo.reserve(projectors.size());
    for (const BaseObject* op : projectors) {
        const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
        // A null entry or one without a container still takes a place, so that index i means the
        // same projector in `solo`, `muted` and `projectors`.
        solo.push_back(bc && bc->GetBool(kRowSolo, false));
    }
    const std::vector<bool> muted = common_ketra::ReconcileSolo(solo);
    bool changed = false;
    for (std::size_t i = 0; i < projectors.size(); ++i) {
        BaseContainer* bc = projectors[i] ? projectors[i]->GetDataInstance() : nullptr;
        // Projectors whose muted flag already fits are left alone, which spares them a rebuild.
        if (!bc || bc->GetBool(kRowMuted, false) == muted[i]) continue;
        bc->SetBool(kRowMuted, muted[i]);
        projectors[i]->SetDirty(DirtyFlags::Data);
        changed = true;
    }
    return changed;
}

bool ApplySoloToDocument(BaseDocument* document) {
    return document ? ApplySolo(ListDocumentProjectors(document)) : false;
}

std::vector<common_ketra::ManagerGroup> ReadProjectorGroups(BaseDocument* document) {
    if (!document) return {};
    std::vector<common_ketra::ManagerGroup> stored;
    if (const BaseContainer* hook = SceneHookContainer(document)) {
        if (const BaseContainer* list = hook->GetContainerInstance(kSceneGroupList)) {
            // Entries are expected to be numbered from 0 without gaps, as WriteProjectorGroups
            // stores them; the first missing number ends the list.
            for (Int32 i = 0;; ++i) {
                const BaseContainer* entry = list->GetContainerInstance(i);
                if (!entry) break;
                stored.push_back({ContainerStringToStd(entry->GetString(kGroupEntryName)),
                                  entry->GetBool(kGroupEntryCollapsed, false)});
            }
        }
    }
    return ReconcileProjectorGroups(stored, MemberGroupNames(document));
}

std::vector<common_ketra::ManagerGroup> ReconcileProjectorGroups(
    const std::vector<common_ketra::ManagerGroup>& stored, const std::vector<std::string>& member_names) {
    return common_ketra::ReconcileGroups(stored, member_names);
}

void WriteProjectorGroups(BaseDocument* document, const std::vector<common_ketra::ManagerGroup>& groups) {
    BaseContainer* hook = SceneHookContainer(document);
    if (!hook) return;
    BaseContainer list;
    Int32 next = 0;
    for (const auto& group : groups) {
        // `next` advances for named groups only, so "A", "", "B" are stored as entries 0 and 1; a
        // gap would end the list early in ReadProjectorGroups.
        if (group.name.empty()) continue;
        BaseContainer entry;
        entry.SetString(kGroupEntryName, String(group.name));
        entry.SetBool(kGroupEntryCollapsed, group.collapsed);
        list.SetContainer(next++, entry);
    }
    // The new container takes the place of the whole old list, so entries beyond the new count do
    // not linger.
    hook->SetContainer(kSceneGroupList, list);
    document->SetChanged();
}

std::string NewProjectorGroupName(BaseDocument* document, const std::string& wanted) {
    std::vector<std::string> taken;
    // Uses the merged list, so a name that stands on a projector but not in the stored list counts
    // as taken.
    for (const auto& group : ReadProjectorGroups(document)) taken.push_back(group.name);
    return common_ketra::UniqueGroupName(taken, wanted);
}

}  // namespace cinema
