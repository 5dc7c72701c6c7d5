/*
 * Keeps an ordered list of objects with flags, and wraps it as a custom data value. Entries hold
 * GUIDs instead of pointers, and ObjectFromIndex looks the object up again on each call.
 */
#include "host/in_exclude.h"

#include <algorithm>
#include <memory>

#include "host/object.h"
#include "host_custom_data.h"

namespace cinema {

bool InExcludeData::InsertObject(const BaseObject* object, Int32 flags) {
    // Inserting an object twice fails and leaves the flags of the first entry as they were.
    if (!object || Contains(object)) return false;
    entries_.push_back({object->GetGUID(), flags});
    return true;
}

BaseObject* InExcludeData::ObjectFromIndex(const BaseDocument* document, Int32 index) const {
    if (index < 0 || index >= GetObjectCount()) return nullptr;
    BaseObject* object = FindObjectByGUID(entries_[static_cast<std::size_t>(index)].guid);
    // An object that is no longer found, or that belongs to another document, gives null, although
    // its entry stays in the list and still counts.
    return object && object->GetDocument() == document ? object : nullptr;
}

Int32 InExcludeData::GetFlags(Int32 index) const {
    return index >= 0 && index < GetObjectCount() ? entries_[static_cast<std::size_t>(index)].flags : 0;
}

UInt64 InExcludeData::GetGUID(Int32 index) const {
    return index >= 0 && index < GetObjectCount() ? entries_[static_cast<std::size_t>(index)].guid : 0;
}

bool InExcludeData::Contains(const BaseObject* object, Int32* flags) const {
    if (!object) return false;
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Entry& e) { return e.guid == object->GetGUID(); });
    if (it == entries_.end()) return false;
    // The flags are written only when the object is found.
    if (flags) *flags = it->flags;
    return true;
}

GeData MakeInExcludeData(const InExcludeData& list) {
    return MakeHostCustomData(CUSTOMDATATYPE_INEXCLUDE_LIST, list);
}

const InExcludeData* GetInExcludeData(const GeData& value) {
    return GetHostCustomData<InExcludeData>(value, CUSTOMDATATYPE_INEXCLUDE_LIST);
}

}  // namespace cinema
