// The host's typed data container: numbered entries of typed values, with sub-containers.
#pragma once

#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "host/link.h"
#include "host/string.h"
#include "host/types.h"

namespace cinema {

class BaseContainer;

// Value types a container entry can hold.
enum class DataType : Int32 {
    None = 0,
    Int32 = 1,
    Int64 = 2,
    Float = 3,
    Vector = 4,
    Matrix = 5,
    String = 6,
    Filename = 7,
    Container = 8,
    Custom = 9,
    Link = 10
};

class CustomDataTypeClass;

// The record of a plugin's custom data type: a plain block made, copied and freed by the type's class.
struct CustomDataType {};

// Data of a custom data type (the host's own, such as gradients, or a plugin's): held by shared pointer and
// copied on write (GeData::GetCustomDataWritable). `type_id` is the data type's identifier. A host type
// copies through `clone` and compares through `equal`; a registered plugin type (`type_class` set) makes,
// copies and compares its records through its class, two values being equal when its Compare answers 0.
struct CustomData {
    Int32 type_id = 0;
    std::shared_ptr<void> data;
    std::shared_ptr<void> (*clone)(const void*) = nullptr;
    bool (*equal)(const void*, const void*) = nullptr;
    std::shared_ptr<CustomDataTypeClass> type_class;
    bool operator==(const CustomData& o) const;
};

// One typed value.
class GeData {
public:
    GeData() = default;
    GeData(Int32 v) : value_(v) {}
    GeData(Int64 v) : value_(v) {}
    GeData(bool v) : value_(Int32(v ? 1 : 0)) {}
    GeData(Float v) : value_(v) {}
    GeData(const Vector& v) : value_(v) {}
    GeData(const Matrix& v) : value_(v) {}
    GeData(const String& v) : value_(v) {}
    GeData(const char* v) : value_(String(v)) {}
    GeData(const Filename& v) : value_(v) {}
    GeData(const BaseContainer& v);
    GeData(const CustomData& v) : value_(v) {}
    GeData(const BaseLink& v) : value_(v) {}
    // A value of the registered custom data type `type`, a copy of `record` made through the type's class;
    // None when the type is not registered or its class fails.
    GeData(Int32 type, const CustomDataType& record);
    GeData(const GeData& o);
    GeData(GeData&& o) noexcept = default;
    GeData& operator=(const GeData& o);
    GeData& operator=(GeData&& o) noexcept = default;
    ~GeData();

    DataType GetType() const { return static_cast<DataType>(value_.index()); }
    bool IsNone() const { return value_.index() == 0; }

    // Numbers convert among themselves; other kinds answer their defaults on a type mismatch.
    Int32 GetInt32(Int32 def = 0) const;
    Int64 GetInt64(Int64 def = 0) const;
    Float GetFloat(Float def = 0.0) const;
    bool GetBool(bool def = false) const;
    Vector GetVector(const Vector& def = Vector()) const;
    Matrix GetMatrix(const Matrix& def = Matrix()) const;
    String GetString(const String& def = String()) const;
    Filename GetFilename(const Filename& def = Filename()) const;
    const BaseContainer* GetContainer() const;
    BaseContainer* GetContainer();
    const CustomData* GetCustomData() const;
    // The link value; null for any other value.
    const BaseLink* GetBaseLink() const;
    BaseLink* GetBaseLink();
    // The linked node resolved in `document`; none for another value.
    BaseList2D* GetLink(const BaseDocument* document) const;
    // The record of a custom value of the type `type_id`; null for any other value.
    const CustomDataType* GetCustomDataType(Int32 type_id) const;
    // The custom data for writing: a value shared with other GeData copies is cloned first.
    CustomData* GetCustomDataWritable();

    bool operator==(const GeData& o) const;

private:
    struct ContainerBox {
        std::unique_ptr<BaseContainer> ptr;
    };
    std::variant<std::monostate, Int32, Int64, Float, Vector, Matrix, String, Filename, ContainerBox,
                 CustomData, BaseLink>
        value_;
};

// A new value of the registered custom data type `type_id` holding its class's AllocData record (the type's
// defaults); None when the type is not registered or the class cannot allocate.
GeData MakeRegisteredCustomData(Int32 type_id);

class BaseContainer {
public:
    explicit BaseContainer(Int32 id = 0) : id_(id) {}

    Int32 GetId() const { return id_; }
    void SetId(Int32 id) { id_ = id; }

    // Entries keep the order in which they were first set.
    std::size_t Size() const { return entries_.size(); }
    Int32 GetIndexId(std::size_t index) const { return index < entries_.size() ? entries_[index].first : -1; }
    const GeData* GetIndexData(std::size_t index) const {
        return index < entries_.size() ? &entries_[index].second : nullptr;
    }
    GeData* GetIndexData(std::size_t index) {
        return index < entries_.size() ? &entries_[index].second : nullptr;
    }
    const GeData* GetDataPointer(Int32 id) const;
    GeData* GetDataPointer(Int32 id);
    GeData GetData(Int32 id) const;
    bool Contains(Int32 id) const { return GetDataPointer(id) != nullptr; }

    void SetData(Int32 id, GeData value);
    // Appends an entry even when the id is held already (menus' separators share id 0); lookups by id find
    // the first. Only for containers that are never written to a file.
    void InsData(Int32 id, GeData value);
    bool RemoveData(Int32 id);
    void FlushAll() {
        entries_.clear();
        ids_.clear();
        slots_.clear();
    }

    Int32 GetInt32(Int32 id, Int32 def = 0) const;
    Int64 GetInt64(Int32 id, Int64 def = 0) const;
    Float GetFloat(Int32 id, Float def = 0.0) const;
    bool GetBool(Int32 id, bool def = false) const;
    Vector GetVector(Int32 id, const Vector& def = Vector()) const;
    Matrix GetMatrix(Int32 id, const Matrix& def = Matrix()) const;
    String GetString(Int32 id, const String& def = String()) const;
    Filename GetFilename(Int32 id, const Filename& def = Filename()) const;
    // A copy of the sub-container, or an empty container when there is none.
    BaseContainer GetContainer(Int32 id) const;
    // The sub-container held in place, or null.
    BaseContainer* GetContainerInstance(Int32 id);
    const BaseContainer* GetContainerInstance(Int32 id) const;

    void SetInt32(Int32 id, Int32 v) { SetData(id, GeData(v)); }
    void SetInt64(Int32 id, Int64 v) { SetData(id, GeData(v)); }
    void SetFloat(Int32 id, Float v) { SetData(id, GeData(v)); }
    void SetBool(Int32 id, bool v) { SetData(id, GeData(v)); }
    void SetVector(Int32 id, const Vector& v) { SetData(id, GeData(v)); }
    void SetMatrix(Int32 id, const Matrix& v) { SetData(id, GeData(v)); }
    void SetString(Int32 id, const String& v) { SetData(id, GeData(v)); }
    void SetFilename(Int32 id, const Filename& v) { SetData(id, GeData(v)); }
    void SetContainer(Int32 id, const BaseContainer& v) { SetData(id, GeData(v)); }
    // A link to the node (null: an empty link).
    void SetLink(Int32 id, const BaseList2D* node) { SetData(id, GeData(BaseLink(node))); }
    // The entry's linked node resolved in `document`; none when missing, not a link or not resolvable.
    BaseList2D* GetLink(Int32 id, const BaseDocument* document) const;

    // Sets every entry of `source` over this container: its values replace ours, our other entries stay.
    void MergeContainer(const BaseContainer& source) {
        if (&source == this) return;
        for (const auto& [id, value] : source.entries_) SetData(id, value);
    }

    bool operator==(const BaseContainer& o) const { return id_ == o.id_ && entries_ == o.entries_; }

private:
    // The index of the entry of `id`, or the entry count.
    std::size_t Find(Int32 id) const;
    // The hash index over the ids, kept while the container is large: rebuilt from `ids_` when the entry
    // count outgrows it or an entry is removed, extended in place when one is appended.
    void RebuildSlots();
    void Append(Int32 id, GeData value);
    void InsertSlot(std::size_t at);

    Int32 id_ = 0;
    std::vector<std::pair<Int32, GeData>> entries_;
    std::vector<Int32> ids_;  // the entries' ids in their order: a lookup reads these alone
    // Open addressing, a power of two at least twice the entry count: entry index + 1, 0 for an empty slot.
    // Empty while the container is small enough for a scan of `ids_`.
    std::vector<std::uint32_t> slots_;
};

}  // namespace cinema
