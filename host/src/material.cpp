#include "host/material.h"

#include <algorithm>

#include "host/document.h"
#include "host/plugins.h"

namespace cinema {

BaseMaterial::BaseMaterial(Int32 type, std::unique_ptr<NodeData> data) : BaseList2D(type, std::move(data)) {}

BaseMaterial::~BaseMaterial() {
    Remove();
}

BaseMaterial* BaseMaterial::Alloc(Int32 type) {
    return new BaseMaterial(type);
}

void BaseMaterial::Free(BaseMaterial*& material) {
    delete material;
    material = nullptr;
}

void BaseMaterial::InsertShader(BaseShader* shader) {
    if (shader) shader->Attach(this, shaders_);
}

void BaseMaterial::Remove() {
    if (!document_) return;
    auto& list = document_->materials_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    document_ = nullptr;
}

}  // namespace cinema
