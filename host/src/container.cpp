/*
 * Implements a variant value, GeData, and BaseContainer, an ordered list of such values keyed by
 * integer id. Typed getters convert between numbers where they can and otherwise return the
 * caller's default, so a missing id and a value of the wrong type look alike. Copying a value
 * duplicates a nested container but shares a custom record until someone asks to write to it. The
 * container keeps its ids in a list parallel to its entries, and once it grows it adds a hash
 * index of positions, which each append or removal must keep in step.
 */
#include "host/container.h"

#include <algorithm>

#include "host/plugins.h"

namespace cinema {

namespace {

// A record of the class's type held by a shared pointer that frees it through the class.
std::shared_ptr<void> OwnRecord(const std::shared_ptr<CustomDataTypeClass>& type_class,
                                CustomDataType* record) {
    // The captured class pointer keeps the class alive until its last record has been freed. The
    // deleter also runs for a null record, hence the test.
    return std::shared_ptr<void>(record, [type_class](void* p) {
        if (p) type_class->FreeData(static_cast<CustomDataType*>(p));
    });
}

// A copy of `source` made through its class; null when the class cannot allocate or copy.
std::shared_ptr<void> CopyRecord(const std::shared_ptr<CustomDataTypeClass>& type_class,
                                 const CustomDataType* source) {
    // Ownership is taken before copying, so a failed CopyData still frees the new record.
    std::shared_ptr<void> copy = OwnRecord(type_class, type_class->AllocData());
    if (!copy || !type_class->CopyData(source, static_cast<CustomDataType*>(copy.get()))) return nullptr;
    return copy;
}

}  // namespace

// Records that are the same object are equal without any call. Otherwise the class compares them,
// or the `equal` function when there is no class; with neither, distinct records are unequal.
bool CustomData::operator==(const CustomData& o) const {
    if (type_id != o.type_id) return false;
    if (data == o.data) return true;
    if (!data || !o.data) return false;
    if (type_class) {
        return type_class->Compare(static_cast<const CustomDataType*>(data.get()),
                                   static_cast<const CustomDataType*>(o.data.get())) == 0;
    }
    return equal && equal(data.get(), o.data.get());
}

// An unknown type or a failed allocation gives an empty value, so callers must check what they
// get.
GeData MakeRegisteredCustomData(Int32 type_id) {
    std::shared_ptr<CustomDataTypeClass> type_class = FindCustomDataTypeClass(type_id);
    if (!type_class) return GeData();
    CustomData custom;
    custom.type_id = type_id;
    custom.data = OwnRecord(type_class, type_class->AllocData());
    if (!custom.data) return GeData();
    custom.type_class = std::move(type_class);
    return GeData(custom);
}

// The record is copied through its class, so the caller keeps its own. If the class is unknown or
// the copy fails, the value stays as default constructed.
GeData::GeData(Int32 type, const CustomDataType& record) {
    std::shared_ptr<CustomDataTypeClass> type_class = FindCustomDataTypeClass(type);
    if (!type_class) return;
    CustomData custom;
    custom.type_id = type;
    custom.data = CopyRecord(type_class, &record);
    if (!custom.data) return;
    custom.type_class = std::move(type_class);
    value_ = std::move(custom);
}

GeData::GeData(const BaseContainer& v) : value_(ContainerBox{std::make_unique<BaseContainer>(v)}) {}
GeData::~GeData() = default;

GeData::GeData(const GeData& o) { *this = o; }

GeData& GeData::operator=(const GeData& o) {
    if (this == &o) return *this;
    // A nested container is copied whole, so changing one value's container never shows in the
    // other.
    if (const auto* box = std::get_if<ContainerBox>(&o.value_)) {
        value_ = ContainerBox{std::make_unique<BaseContainer>(*box->ptr)};
    } else {
        switch (o.value_.index()) {
            case 0: value_ = std::monostate{}; break;
            case 1: value_ = std::get<1>(o.value_); break;
            case 2: value_ = std::get<2>(o.value_); break;
            case 3: value_ = std::get<3>(o.value_); break;
            case 4: value_ = std::get<4>(o.value_); break;
            case 5: value_ = std::get<5>(o.value_); break;
            case 6: value_ = std::get<6>(o.value_); break;
            case 7: value_ = std::get<7>(o.value_); break;
            // For custom data this copies the shared pointer, not the record;
            // GetCustomDataWritable separates the two later.
            case 9: value_ = std::get<9>(o.value_); break;
            case 10: value_ = std::get<10>(o.value_); break;
            default: break;
        }
    }
    return *this;
}

Int64 GeData::GetInt64(Int64 def) const {
    if (const auto* v = std::get_if<Int32>(&value_)) return *v;
    if (const auto* v = std::get_if<Int64>(&value_)) return *v;
    if (const auto* v = std::get_if<Float>(&value_)) {
        // NaN and infinity have no integer counterpart and give the default.
        if (!std::isfinite(*v)) return def;
        // Converting an out-of-range float to an integer is undefined, so the limits sit just
        // inside the Int64 range of about 9.223e18: 9.21e18 already gives INT64_MAX. Other values
        // lose their fraction, so -2.7 becomes -2.
        if (*v >= 9.2e18) return INT64_MAX;
        if (*v <= -9.2e18) return INT64_MIN;
        return static_cast<Int64>(*v);
    }
    return def;
}

Int32 GeData::GetInt32(Int32 def) const {
    if (IsNone()) return def;
    if (!std::holds_alternative<Int32>(value_) && !std::holds_alternative<Int64>(value_) &&
        !std::holds_alternative<Float>(value_))
        return def;
    // Going through Int64 lets large values saturate instead of wrapping: a Float of 3e9 becomes
    // 3000000000 and then INT32_MAX.
    const Int64 v = GetInt64(def);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<Int32>(v);
}

Float GeData::GetFloat(Float def) const {
    if (const auto* v = std::get_if<Int32>(&value_)) return *v;
    if (const auto* v = std::get_if<Int64>(&value_)) return static_cast<Float>(*v);
    if (const auto* v = std::get_if<Float>(&value_)) return *v;
    return def;
}

bool GeData::GetBool(bool def) const {
    if (const auto* v = std::get_if<Int32>(&value_)) return *v != 0;
    if (const auto* v = std::get_if<Int64>(&value_)) return *v != 0;
    // Compared as a float, so 0.5 is true although GetInt64 reads it as 0.
    if (const auto* v = std::get_if<Float>(&value_)) return *v != 0.0;
    return def;
}

Vector GeData::GetVector(const Vector& def) const {
    if (const auto* v = std::get_if<Vector>(&value_)) return *v;
    return def;
}

Matrix GeData::GetMatrix(const Matrix& def) const {
    if (const auto* v = std::get_if<Matrix>(&value_)) return *v;
    return def;
}

String GeData::GetString(const String& def) const {
    if (const auto* v = std::get_if<String>(&value_)) return *v;
    return def;
}

Filename GeData::GetFilename(const Filename& def) const {
    if (const auto* v = std::get_if<Filename>(&value_)) return *v;
    // A string is accepted as a path, but GetString does not accept a Filename in return.
    if (const auto* v = std::get_if<String>(&value_)) return Filename(*v);
    return def;
}

// The pointer refers to the container this value owns, so it must not outlive the value or a new
// assignment to it.
const BaseContainer* GeData::GetContainer() const {
    if (const auto* v = std::get_if<ContainerBox>(&value_)) return v->ptr.get();
    return nullptr;
}

BaseContainer* GeData::GetContainer() {
    if (auto* v = std::get_if<ContainerBox>(&value_)) return v->ptr.get();
    return nullptr;
}

const CustomData* GeData::GetCustomData() const { return std::get_if<CustomData>(&value_); }
const BaseLink* GeData::GetBaseLink() const { return std::get_if<BaseLink>(&value_); }
BaseLink* GeData::GetBaseLink() { return std::get_if<BaseLink>(&value_); }
BaseList2D* GeData::GetLink(const BaseDocument* document) const {
    const BaseLink* link = GetBaseLink();
    return link ? link->GetLink(document) : nullptr;
}

// Copy on write: call this before changing a record, since copies of a GeData share it. With two
// holders the count is 2, so this one gets its own duplicate and the other keeps the old record.
CustomData* GeData::GetCustomDataWritable() {
    auto* custom = std::get_if<CustomData>(&value_);
    if (!custom) return nullptr;
    if (custom->data && custom->data.use_count() > 1) {
        std::shared_ptr<void> copy;
        if (custom->type_class) {
            copy = CopyRecord(custom->type_class, static_cast<const CustomDataType*>(custom->data.get()));
        } else if (custom->clone) {
            copy = custom->clone(custom->data.get());
        }
        // When the record cannot be duplicated the caller gets null and the value still shares the
        // old one, so no other holder sees a change.
        if (!copy) return nullptr;
        custom->data = std::move(copy);
    }
    return custom;
}

const CustomDataType* GeData::GetCustomDataType(Int32 type_id) const {
    const CustomData* custom = GetCustomData();
    // Only a record made through a registered class may be viewed as a CustomDataType; others give
    // null even when the type id matches.
    if (!custom || custom->type_id != type_id || !custom->type_class) return nullptr;
    return static_cast<const CustomDataType*>(custom->data.get());
}

bool GeData::operator==(const GeData& o) const {
    // Values of different kinds are never equal, so an Int32 1 differs from a Float 1.0. This
    // check also ensures that `o` holds a container whenever this value does.
    if (value_.index() != o.value_.index()) return false;
    if (const auto* a = GetContainer()) return *a == *o.GetContainer();
    switch (value_.index()) {
        case 0: return true;
        case 1: return std::get<1>(value_) == std::get<1>(o.value_);
        case 2: return std::get<2>(value_) == std::get<2>(o.value_);
        case 3: return std::get<3>(value_) == std::get<3>(o.value_);
        case 4: return std::get<4>(value_) == std::get<4>(o.value_);
        case 5: return std::get<5>(value_) == std::get<5>(o.value_);
        case 6: return std::get<6>(value_) == std::get<6>(o.value_);
        case 7: return std::get<7>(value_) == std::get<7>(o.value_);
        case 9: return std::get<9>(value_) == std::get<9>(o.value_);
        case 10: return std::get<10>(value_) == std::get<10>(o.value_);
        default: return false;
    }
}

namespace {

// Containers up to this many entries are scanned; larger ones keep a hash index.
constexpr std::size_t kScanEntries = 16;

// Unsigned arithmetic lets negative ids and overflow wrap in a defined way. The mask must be a
// power of two minus one; with 64 slots, id 1 lands in slot 51 and id 2 in slot 38.
std::size_t SlotOf(Int32 id, std::size_t mask) {
    return (static_cast<std::uint32_t>(id) * 0x9E3779B1u >> 7) & mask;
}

}  // namespace

// Returns the position of the first entry with this id, or the number of ids when there is none.
std::size_t BaseContainer::Find(Int32 id) const {
    if (slots_.empty())
        return static_cast<std::size_t>(std::find(ids_.begin(), ids_.end(), id) - ids_.begin());
    const std::size_t mask = slots_.size() - 1;
    // Linear probing ends at the first empty slot; the table is kept at most half full, so there
    // always is one. Slots hold the position plus one, leaving 0 to mean empty.
    for (std::size_t slot = SlotOf(id, mask);; slot = (slot + 1) & mask) {
        const std::uint32_t at = slots_[slot];
        if (at == 0) return ids_.size();
        if (ids_[at - 1] == id) return at - 1;
    }
}

// Small containers end up with no index, which makes Find scan instead.
void BaseContainer::RebuildSlots() {
    slots_.clear();
    if (ids_.size() <= kScanEntries) return;
    // Doubling from 64 keeps the capacity a power of two, as the mask needs, and at least twice
    // the entry count: 17 entries get 64 slots, 33 get 128.
    std::size_t capacity = 64;
    while (capacity < ids_.size() * 2) capacity *= 2;
    slots_.assign(capacity, 0);
    // Inserting in list order keeps the earliest of several equal ids first on its probe chain.
    for (std::size_t at = 0; at < ids_.size(); ++at) InsertSlot(at);
}

void BaseContainer::InsertSlot(std::size_t at) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = SlotOf(ids_[at], mask);
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::uint32_t>(at + 1);
}

const GeData* BaseContainer::GetDataPointer(Int32 id) const {
    const std::size_t at = Find(id);
    return at < entries_.size() ? &entries_[at].second : nullptr;
}

// The pointer refers into the entry list, so adding or removing entries may invalidate it.
GeData* BaseContainer::GetDataPointer(Int32 id) {
    const std::size_t at = Find(id);
    return at < entries_.size() ? &entries_[at].second : nullptr;
}

GeData BaseContainer::GetData(Int32 id) const {
    const GeData* d = GetDataPointer(id);
    return d ? *d : GeData();
}

// An existing id keeps its place in the order, and only its first entry is replaced.
void BaseContainer::SetData(Int32 id, GeData value) {
    if (GeData* d = GetDataPointer(id)) {
        *d = std::move(value);
        return;
    }
    Append(id, std::move(value));
}

// Adds without looking for the id, so duplicates can arise; lookups see the first until it is
// removed.
void BaseContainer::InsData(Int32 id, GeData value) {
    Append(id, std::move(value));
}

// A held id appended again lies later on its probe chain, so a lookup still finds the first.
void BaseContainer::Append(Int32 id, GeData value) {
    entries_.emplace_back(id, std::move(value));
    ids_.push_back(id);
    // The 17th entry builds the index and the 33rd outgrows 64 slots, since 66 exceeds 64. In
    // between, only the new position is inserted.
    if (slots_.empty() ? ids_.size() > kScanEntries : ids_.size() * 2 > slots_.size())
        RebuildSlots();
    else if (!slots_.empty())
        InsertSlot(ids_.size() - 1);
}

bool BaseContainer::RemoveData(Int32 id) {
    const std::size_t at = Find(id);
    if (at >= entries_.size()) return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    ids_.erase(ids_.begin() + static_cast<std::ptrdiff_t>(at));
    // Erasing shifts every later position down by one, so stored slots would point at wrong
    // entries. Falling from 17 entries to 16 drops the index.
    if (!slots_.empty()) RebuildSlots();
    return true;
}

Int32 BaseContainer::GetInt32(Int32 id, Int32 def) const {
    const GeData* d = GetDataPointer(id);
    return d ? d->GetInt32(def) : def;
}
Int64 BaseContainer::GetInt64(Int32 id, Int64 def) const {
    const GeData* d = GetDataPointer(id);
    return d ? d->GetInt64(def) : def;
}
Float BaseContainer::GetFloat(Int32 id, Float def) const {
    const GeData* d = GetDataPointer(id);
    return d ? d->GetFloat(def) : def;
}
bool BaseContainer::GetBool(Int32 id, bool def) const {
    const GeData* d = GetDataPointer(id);
    return d ? d->GetBool(def) : def;
}
Vector BaseContainer::GetVector(Int32 id, const Vector& def) const {
    const GeData* d = GetDataPointer(id);
    return d ? d->GetVector(def) : def;
}
Matrix BaseContainer::GetMatrix(Int32 id, const Matrix& def) const {
    const GeData* d = GetDataPointer(id);
    return d ? d->GetMatrix(def) : def;
}
String BaseContainer::GetString(Int32 id, const String& def) const {
    const GeData* d = GetDataPointer(id);
    return d ? d->GetString(def) : def;
}
Filename BaseContainer::GetFilename(Int32 id, const Filename& def) const {
    const GeData* d = GetDataPointer(id);
    return d ? d->GetFilename(def) : def;
}
BaseList2D* BaseContainer::GetLink(Int32 id, const BaseDocument* document) const {
    const GeData* d = GetDataPointer(id);
    return d ? d->GetLink(document) : nullptr;
}
// Returns a copy, so edits to it do not reach the stored container; GetContainerInstance gives
// access to the stored one, or null.
BaseContainer BaseContainer::GetContainer(Int32 id) const {
    const BaseContainer* c = GetContainerInstance(id);
    return c ? *c : BaseContainer();
}
BaseContainer* BaseContainer::GetContainerInstance(Int32 id) {
    GeData* d = GetDataPointer(id);
    return d ? d->GetContainer() : nullptr;
}
const BaseContainer* BaseContainer::GetContainerInstance(Int32 id) const {
    const GeData* d = GetDataPointer(id);
    return d ? d->GetContainer() : nullptr;
}

}  // namespace cinema
