/*
 * Holds the data behind tags for UVW entries, a material link and an index selection. BaseSelect
 * keeps selected indices as sorted inclusive ranges that neither overlap nor touch; SelectRange
 * and Deselect preserve that order, and the binary searches depend on it. Tag copies go through
 * CopyTagStateTo, which hands the entries or the selection to a target of the same class.
 */
#include "host/tags.h"

#include <algorithm>
#include <new>

#include "host/material.h"

namespace cinema {

UVWTag::UVWTag() : BaseTag(kUvwTagType) {}

TextureTag::TextureTag() : BaseTag(kTextureTagType) {}

void TextureTag::SetMaterial(const BaseMaterial* material) {
    if (BaseContainer* bc = GetDataInstance()) bc->SetLink(kTextureTagMaterial, material);
}

BaseMaterial* TextureTag::GetMaterial(const BaseDocument* document) const {
    const BaseContainer* bc = GetDataInstance();
    return bc ? dynamic_cast<BaseMaterial*>(bc->GetLink(kTextureTagMaterial, document)) : nullptr;
}

// Resolves the link without a document, through ForceGetLink. A missing container, value or link,
// or a target that is not a material, gives null.
BaseMaterial* TextureTag::GetMaterial() const {
    const BaseContainer* bc = GetDataInstance();
    const GeData* value = bc ? bc->GetDataPointer(kTextureTagMaterial) : nullptr;
    const BaseLink* link = value ? value->GetBaseLink() : nullptr;
    return link ? dynamic_cast<BaseMaterial*>(link->ForceGetLink()) : nullptr;
}

UVWTag* UVWTag::Alloc(Int32 count) {
    if (count < 0 || count > kMaxUvwEntries) return nullptr;
    auto* tag = new (std::nothrow) UVWTag();
    // A tag whose entries cannot be sized is deleted, so the caller gets either a tag with count
    // entries or null.
    if (tag && !tag->entries_.Resize(static_cast<std::size_t>(count))) {
        delete tag;
        return nullptr;
    }
    return tag;
}

UVWStruct UVWTag::Get(Int32 index) const {
    // An index out of range reads as a default UVWStruct.
    return index >= 0 && index < GetDataCount() ? entries_.Read()[static_cast<std::size_t>(index)]
                                                : UVWStruct{};
}

void UVWTag::Set(Int32 index, const UVWStruct& uvw) {
    if (index < 0 || index >= GetDataCount()) return;
    // Write can give null, in which case the entry stays as it was.
    if (std::vector<UVWStruct>* entries = entries_.Write()) (*entries)[static_cast<std::size_t>(index)] = uvw;
}

bool UVWTag::Resize(Int32 count) {
    if (count < 0 || count > kMaxUvwEntries) return false;
    return entries_.Resize(static_cast<std::size_t>(count));
}

void UVWTag::CopyTagStateTo(BaseTag& copy) const {
    if (auto* target = dynamic_cast<UVWTag*>(&copy)) target->entries_ = entries_;
}

bool BaseSelect::SelectRange(Int32 first, Int32 last) {
    if (first < 0 || last < first) return false;
    // Merge with every range that overlaps or touches [first, last].
    auto it =
        std::lower_bound(ranges_.begin(), ranges_.end(), first,
                         [](const std::pair<Int32, Int32>& r, Int32 v) { return Int64(r.second) + 1 < v; });
    // The search skipped ranges ending before first - 1. With {1,3} and {7,9}, selecting 4 to 6
    // absorbs both and leaves {1,9}. The Int64 sums keep the + 1 from overflowing at the largest
    // Int32.
    Int32 lo = first;
    Int32 hi = last;
    auto end = it;
    while (end != ranges_.end() && Int64(end->first) <= Int64(last) + 1) {
        lo = std::min(lo, end->first);
        hi = std::max(hi, end->second);
        ++end;
    }
    it = ranges_.erase(it, end);
    ranges_.insert(it, {lo, hi});
    return true;
}

bool BaseSelect::Deselect(Int32 index) {
    auto it = std::lower_bound(ranges_.begin(), ranges_.end(), index,
                               [](const std::pair<Int32, Int32>& r, Int32 v) { return r.second < v; });
    // The range found is the first to end at or after index; if it starts later, index lies in a
    // gap.
    if (it == ranges_.end() || it->first > index) return false;
    const auto [lo, hi] = *it;
    it = ranges_.erase(it);
    // The upper part goes in first, so the lower part can be inserted before it: removing 5 from
    // {3,8} leaves {3,4} and {6,8}. An index at either edge leaves that side out.
    if (index < hi) it = ranges_.insert(it, {index + 1, hi});
    if (lo < index) ranges_.insert(it, {lo, index - 1});
    return true;
}

bool BaseSelect::IsSelected(Int32 index) const {
    const auto it = std::lower_bound(ranges_.begin(), ranges_.end(), index,
                                     [](const std::pair<Int32, Int32>& r, Int32 v) { return r.second < v; });
    return it != ranges_.end() && it->first <= index;
}

Int64 BaseSelect::GetCount() const {
    Int64 count = 0;
    // Widened because 0 to the largest Int32 is already one more index than Int32 can count.
    for (const auto& [lo, hi] : ranges_) count += Int64(hi) - lo + 1;
    return count;
}

SelectionTag::SelectionTag(Int32 type) : BaseTag(type) {}

void SelectionTag::CopyTagStateTo(BaseTag& copy) const {
    if (auto* target = dynamic_cast<SelectionTag*>(&copy)) target->selection_ = selection_;
}

}  // namespace cinema
