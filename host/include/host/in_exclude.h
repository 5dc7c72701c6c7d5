// The host's include/exclude list data type (custom data type 1009290): objects, held by identity, each with
// flags. Lights keep one to include or exclude objects from their light and shadows. Scene files do not
// store it.
#pragma once

#include <vector>

#include "host/container.h"
#include "host/types.h"

namespace cinema {

class BaseDocument;
class BaseObject;

inline constexpr Int32 CUSTOMDATATYPE_INEXCLUDE_LIST = 1009290;
// Entry flags: what the entry concerns of a light.
inline constexpr Int32 INEXCLUDE_FLAG_ILLUMINATION = 1;
inline constexpr Int32 INEXCLUDE_FLAG_SHADOW = 2;

class InExcludeData {
public:
    // Appends the object; false for null or an object already listed.
    bool InsertObject(const BaseObject* object, Int32 flags);
    Int32 GetObjectCount() const { return static_cast<Int32>(entries_.size()); }
    // The listed object when it is still an object of `document`, else null.
    BaseObject* ObjectFromIndex(const BaseDocument* document, Int32 index) const;
    // The entry's flags; 0 outside the list.
    Int32 GetFlags(Int32 index) const;
    UInt64 GetGUID(Int32 index) const;
    // Whether the object is listed, with the entry's flags.
    bool Contains(const BaseObject* object, Int32* flags = nullptr) const;
    bool operator==(const InExcludeData& o) const = default;

private:
    struct Entry {
        UInt64 guid = 0;
        Int32 flags = 0;
        bool operator==(const Entry& o) const = default;
    };
    std::vector<Entry> entries_;
};

// Include/exclude values in a GeData.
GeData MakeInExcludeData(const InExcludeData& list = InExcludeData());
// The list a value holds, or null.
const InExcludeData* GetInExcludeData(const GeData& value);

}  // namespace cinema
