// Scene objects: nodes in a tree (children, siblings) with a local matrix. An object owns its children;
// the document owns its top-level objects; a removed object belongs to the caller again.
#pragma once

#include "host/list_node.h"
#include "host/types.h"

namespace cinema {

class BaseDocument;

class BaseObject : public BaseList2D {
public:
    explicit BaseObject(Int32 type, std::unique_ptr<NodeData> data = nullptr);
    ~BaseObject() override;

    // An object of the type: with the plugin data of a registered object plugin (allocated and
    // initialised), else a plain object. Null when the plugin's allocator or Init fails.
    static BaseObject* Alloc(Int32 type);
    // Removes the object from its tree and deletes it with its children.
    static void Free(BaseObject*& object);

    BaseObject* GetNext() const { return next_; }
    BaseObject* GetPred() const { return pred_; }
    BaseObject* GetUp() const { return parent_; }
    BaseObject* GetDown() const { return first_child_; }
    BaseObject* GetDownLast() const;
    BaseDocument* GetDocument() const;

    // Insertion removes the object from where it was first.
    void InsertUnder(BaseObject* parent);
    void InsertUnderLast(BaseObject* parent);
    void InsertAfter(BaseObject* pred);
    void InsertBefore(BaseObject* next);
    void Remove();

    const Matrix& GetMl() const { return ml_; }
    void SetMl(const Matrix& m) { ml_ = m; }
    // The global matrix: the parents' local matrices applied in turn.
    Matrix GetMg() const;

private:
    friend class BaseDocument;

    BaseObject* parent_ = nullptr;
    BaseObject* first_child_ = nullptr;
    BaseObject* next_ = nullptr;
    BaseObject* pred_ = nullptr;
    BaseDocument* document_ = nullptr;  // set on top-level objects
    Matrix ml_;
};

}  // namespace cinema
