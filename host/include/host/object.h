// Scene objects: nodes in a tree (children, siblings) with a local matrix, a list of tags and the cache a
// generator built. An object owns its children, its tags and its cache; the document owns its top-level
// objects; a removed object belongs to the caller again. The host's own kinds with more than a container
// are in polygon_object.h (polygon objects, the cube) and tags.h (UVW and selection tags).
#pragma once

#include <memory>
#include <vector>

#include "host/list_node.h"
#include "host/types.h"

namespace cinema {

class BaseDocument;
class BaseObject;

// Host object types.
inline constexpr Int32 kCameraObjectType = 5103;
inline constexpr Int32 kNullObjectType = 5140;

// A tag of an object: a type, a name and a data container (and the plugin data of a registered tag plugin).
class BaseTag : public BaseList2D {
public:
    explicit BaseTag(Int32 type, std::unique_ptr<NodeData> data = nullptr);
    ~BaseTag() override;

    // A tag of the type: with the plugin data of a registered tag plugin (allocated and initialised), else a
    // plain tag. Null when the plugin's allocator or Init fails.
    static BaseTag* Alloc(Int32 type);
    // Removes the tag from its object and deletes it.
    static void Free(BaseTag*& tag);

    // The object the tag is on; null for a free tag.
    BaseObject* GetObject() const { return object_; }
    BaseTag* GetNext() const;
    BaseTag* GetPred() const;
    BaseDocument* GetNodeDocument() const override;
    // Gives the tag back to the caller.
    void Remove();

protected:
    // Copies what a tag kind keeps beside its container into a copy of the same kind.
    virtual void CopyTagStateTo(BaseTag& copy) const {}

private:
    friend class BaseObject;
    BaseObject* object_ = nullptr;
};

// What the host hands a generator that builds its cache.
struct HierarchyHelp {
    BaseDocument* document = nullptr;  // the document evaluated; may be null for a free object
};

class BaseObject : public BaseList2D {
public:
    explicit BaseObject(Int32 type, std::unique_ptr<NodeData> data = nullptr);
    ~BaseObject() override;

    // An object of the type: with the plugin data of a registered object plugin (allocated and
    // initialised), else a plain object. Null when the plugin's allocator or Init fails.
    static BaseObject* Alloc(Int32 type);
    // Removes the object from its tree and deletes it with its children.
    static void Free(BaseObject*& object);

    // A copy of the object with its name, matrix, container, tags and children, outside any tree: the copy's
    // plugin data is initialised with the clone flag, then the source's plugin data copies its state into it
    // (CopyTo). The cache is not copied. Null when an allocation, the Init or a CopyTo fails.
    BaseObject* GetClone(Int32 flags = 0) const;

    BaseObject* GetNext() const { return next_; }
    BaseObject* GetPred() const { return pred_; }
    BaseObject* GetUp() const { return parent_; }
    BaseObject* GetDown() const { return first_child_; }
    BaseObject* GetDownLast() const;
    BaseDocument* GetDocument() const;
    BaseDocument* GetNodeDocument() const override { return GetDocument(); }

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
    // Sets the local matrix so that the global matrix becomes `m`.
    void SetMg(const Matrix& m);
    // The parent's global matrix; the identity at the top of a tree.
    Matrix GetUpMg() const;
    // The position relative to the parent (the local matrix's offset).
    Vector GetRelPos() const { return ml_.off; }
    void SetRelPos(const Vector& position) { ml_.off = position; }

    // The tags in order; the object owns them.
    BaseTag* GetFirstTag() const { return tags_.empty() ? nullptr : tags_.front(); }
    const std::vector<BaseTag*>& GetTags() const { return tags_; }
    // The `nr`-th tag of the type (0 = the first), or null.
    BaseTag* GetTag(Int32 type, Int32 nr = 0) const;
    // Appends the tag (removing it from where it was first).
    void InsertTagLast(BaseTag* tag);
    // Inserts the tag after `pred` when that is a tag of this object, else as the first tag (removing it
    // from where it was first).
    void InsertTag(BaseTag* tag, BaseTag* pred = nullptr);
    // Allocates a tag of the type and appends it; null when the allocation fails.
    BaseTag* MakeTag(Int32 type);

    // The hierarchy a generator built for this object, or null; the object owns it. Setting a cache frees
    // the one before.
    BaseObject* GetCache() const { return cache_.get(); }
    void SetCache(BaseObject* cache);
    // Builds the cache when there is none yet or the object's data changed since the last build: the
    // object's plugin data answers GetVirtualObjects (a cube builds its box); the answer replaces the old
    // cache, which is freed (an answer of the cache itself keeps it). Answers the cache (null when nothing
    // was built). `document` defaults to the object's document.
    BaseObject* BuildCache(BaseDocument* document = nullptr);
    // A cache exists and the data did not change since it was built.
    bool IsCacheCurrent() const;

protected:
    // Copies what an object kind keeps beside its container into a copy of the same kind.
    virtual void CopyNodeStateTo(BaseObject& copy) const {}

private:
    friend class BaseDocument;
    friend class BaseTag;

    BaseObject* parent_ = nullptr;
    BaseObject* first_child_ = nullptr;
    BaseObject* next_ = nullptr;
    BaseObject* pred_ = nullptr;
    BaseDocument* document_ = nullptr;  // set on top-level objects
    Matrix ml_;
    std::vector<BaseTag*> tags_;
    std::unique_ptr<BaseObject> cache_;
    UInt32 cache_data_count_ = 0;  // the data change count when the cache was built
};

}  // namespace cinema
