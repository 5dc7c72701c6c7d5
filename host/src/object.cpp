#include "host/object.h"

#include "host/document.h"
#include "host/plugins.h"

namespace cinema {

BaseObject::BaseObject(Int32 type, std::unique_ptr<NodeData> data) : BaseList2D(type, std::move(data)) {}

BaseObject::~BaseObject() {
    Remove();
    while (first_child_) {
        BaseObject* child = first_child_;
        child->Remove();
        delete child;
    }
}

BaseObject* BaseObject::Alloc(Int32 type) {
    std::unique_ptr<NodeData> data;
    if (!AllocatePluginNodeData(PluginKind::Object, type, data)) return nullptr;
    auto* object = new BaseObject(type, std::move(data));
    if (!object->InitNodeData()) {
        delete object;
        return nullptr;
    }
    return object;
}

void BaseObject::Free(BaseObject*& object) {
    delete object;
    object = nullptr;
}

BaseObject* BaseObject::GetDownLast() const {
    BaseObject* c = first_child_;
    while (c && c->next_) c = c->next_;
    return c;
}

BaseDocument* BaseObject::GetDocument() const {
    const BaseObject* top = this;
    while (top->parent_) top = top->parent_;
    return top->document_;
}

void BaseObject::Remove() {
    if (pred_) {
        pred_->next_ = next_;
    } else if (parent_) {
        parent_->first_child_ = next_;
    } else if (document_ && document_->first_ == this) {
        document_->first_ = next_;
    }
    if (next_) next_->pred_ = pred_;
    parent_ = nullptr;
    next_ = nullptr;
    pred_ = nullptr;
    document_ = nullptr;
}

void BaseObject::InsertUnder(BaseObject* parent) {
    if (!parent || parent == this) return;
    Remove();
    parent_ = parent;
    next_ = parent->first_child_;
    if (next_) next_->pred_ = this;
    parent->first_child_ = this;
}

void BaseObject::InsertUnderLast(BaseObject* parent) {
    if (!parent || parent == this) return;
    BaseObject* last = parent->GetDownLast();
    if (last) {
        InsertAfter(last);
    } else {
        InsertUnder(parent);
    }
}

void BaseObject::InsertAfter(BaseObject* pred) {
    if (!pred || pred == this) return;
    Remove();
    parent_ = pred->parent_;
    document_ = pred->parent_ ? nullptr : pred->document_;
    pred_ = pred;
    next_ = pred->next_;
    if (next_) next_->pred_ = this;
    pred->next_ = this;
}

void BaseObject::InsertBefore(BaseObject* next) {
    if (!next || next == this) return;
    if (next->pred_) {
        InsertAfter(next->pred_);
        return;
    }
    Remove();
    parent_ = next->parent_;
    document_ = next->parent_ ? nullptr : next->document_;
    next_ = next;
    next->pred_ = this;
    if (parent_) {
        parent_->first_child_ = this;
    } else if (document_) {
        document_->first_ = this;
    }
}

Matrix BaseObject::GetMg() const {
    Matrix m = ml_;
    for (const BaseObject* p = parent_; p; p = p->parent_) m = p->ml_ * m;
    return m;
}

}  // namespace cinema
