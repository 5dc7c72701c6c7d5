/*
 * Implements materials: channel switches, shader slots, cloning and leaving the document. A slot
 * is a link in the container, while the shader itself sits in the material's shader list, so a
 * slot counts only when the linked shader also has this material as its owner. Dirty changes of
 * materials also advance one process-wide counter.
 */
#include "host/material.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "host/document.h"
#include "host/plugins.h"

namespace cinema {

std::atomic<UInt64>& MaterialChangeWatch() {
    static std::atomic<UInt64> watch{0};
    return watch;
}

BaseMaterial::BaseMaterial(Int32 type, std::unique_ptr<NodeData> data) : BaseList2D(type, std::move(data)) {
    // From here on, each SetDirty on this material raises the shared counter as well.
    change_watch_ = &MaterialChangeWatch();
}

BaseMaterial::~BaseMaterial() {
    // Leaves the document first, so that its material list does not keep a pointer to a freed
    // material.
    Remove();
}

BaseMaterial* BaseMaterial::Alloc(Int32 type) {
    return new BaseMaterial(type);
}

void BaseMaterial::Free(BaseMaterial*& material) {
    delete material;
    material = nullptr;
}

BaseMaterial* BaseMaterial::GetClone() const {
    auto copy = std::make_unique<BaseMaterial>(GetType());
    copy->SetName(GetName());
    if (const BaseContainer* bc = GetDataInstance()) copy->SetData(*bc);
    for (Int32 bit = 0; bit < 128; ++bit) {
        if (GetBit(bit)) copy->SetBit(bit);
    }
    std::vector<std::pair<UInt64, BaseShader*>> copies;
    for (const BaseShader* shader : GetShaders()) {
        // Fills copies with pairs of source serial and copy. The relinking below needs the full
        // list, so it waits until all shaders are cloned.
        BaseShader* shader_copy = shader->GetClone(&copies);
        if (!shader_copy) return nullptr;
        copy->InsertShader(shader_copy);
    }
    // Slot links follow the copies; a link to anything else stays as it is.
    BaseContainer* bc = copy->GetDataInstance();
    for (std::size_t i = 0; bc && i < bc->Size(); ++i) {
        BaseLink* link = bc->GetIndexData(i)->GetBaseLink();
        const BaseList2D* target = link ? link->ForceGetLink() : nullptr;
        if (!target) continue;
        for (const auto& [serial, shader_copy] : copies) {
            if (serial == target->GetNodeSerial()) link->SetLink(shader_copy);
        }
    }
    return copy.release();
}

void BaseMaterial::SetChannelState(Int32 channel, bool on) {
    // Channel 3 is stored at kMaterialChannelStateFirst + 3; a channel out of range would write to
    // an unrelated id.
    if (channel < 0 || channel >= kChannelCount) return;
    if (BaseContainer* bc = GetDataInstance()) bc->SetBool(kMaterialChannelStateFirst + channel, on);
}

bool BaseMaterial::GetChannelState(Int32 channel) const {
    const BaseContainer* bc = GetDataInstance();
    return channel >= 0 && channel < kChannelCount && bc && bc->GetBool(kMaterialChannelStateFirst + channel);
}

BaseShader* BaseMaterial::GetSlotShader(Int32 slot) const {
    const BaseContainer* bc = GetDataInstance();
    const GeData* value = bc ? bc->GetDataPointer(slot) : nullptr;
    const BaseLink* link = value ? value->GetBaseLink() : nullptr;
    auto* shader = dynamic_cast<BaseShader*>(link ? link->ForceGetLink() : nullptr);
    // A link may lead to another material's shader, which does not fill this slot.
    return shader && shader->GetOwner() == this ? shader : nullptr;
}

void BaseMaterial::Update(bool preview, bool render) {
    if (preview) ++preview_updates_;
    if (render) ++render_updates_;
}

void BaseMaterial::InsertShader(BaseShader* shader) {
    if (shader) shader->Attach(this, shaders_);
}

void BaseMaterial::Remove() {
    if (!document_) return;
    auto& list = document_->materials_;
    // A material with 4 data changes raises the document's counter by 5 below: those 4, and 1 for
    // the removal.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Counted with its changes, so that the document's material count never goes back.
    document_->material_list_changes_ += 1 + GetDirty(DirtyFlags::Data);
    document_ = nullptr;
}

}  // namespace cinema
