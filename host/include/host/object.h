// Scene objects: nodes in a tree (children, siblings) with a local matrix, a list of tags and the cache a
// generator built. An object owns its children, its tags and its cache; the document owns its top-level
// objects; a removed object belongs to the caller again. The host's own kinds with more than a container
// are in polygon_object.h (polygon objects, the cube) and tags.h (UVW and selection tags).
#pragma once

#include <memory>
#include <vector>

#include "host/list_node.h"
#include "host/marker.h"
#include "host/types.h"

namespace cinema {

class BaseDocument;
class BaseObject;

// Host object types.
inline constexpr Int32 kCameraObjectType = 5103;
inline constexpr Int32 kNullObjectType = 5140;
// Host tag types.
inline constexpr Int32 kCompositingTagType = 5637;
inline constexpr Int32 kProtectionTagType = 5629;
// Protection tag parameters (int32, non-zero locks): position, scale, rotation. A locked rotation keeps
// SetRelRot from turning the object.
inline constexpr Int32 kProtectionPosition = 1000;
inline constexpr Int32 kProtectionScale = 1001;
inline constexpr Int32 kProtectionRotation = 1002;

// Editor and render visibility modes of an object: on, off, or undefined (follows the parent).
inline constexpr Int32 MODE_ON = 0;
inline constexpr Int32 MODE_OFF = 1;
inline constexpr Int32 MODE_UNDEF = 2;

// Node bit of an object consumed as an input by a generator (the generator's cache stands for it).
inline constexpr Int32 BIT_CONTROLOBJECT = 9;

// Info flag of an object kind that builds a cache (a registered object plugin's flags, the cube's).
inline constexpr Int32 OBJECT_GENERATOR = 4;

// Kinds of hierarchical change counts: of an object and what lies below it (data, matrices, children), and
// of a document's materials.
enum class HDIRTYFLAGS : Int32 { OBJECT = 2, OBJECT_MATRIX = 4, OBJECT_HIERARCHY = 8, MATERIAL = 32 };
constexpr HDIRTYFLAGS operator|(HDIRTYFLAGS a, HDIRTYFLAGS b) {
    return static_cast<HDIRTYFLAGS>(static_cast<Int32>(a) | static_cast<Int32>(b));
}
constexpr bool HasFlag(HDIRTYFLAGS flags, HDIRTYFLAGS kind) {
    return (static_cast<Int32>(flags) & static_cast<Int32>(kind)) != 0;
}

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
    // A free copy of the tag of the same kind: its name, container, node and editor bits and what the kind
    // keeps beside them. Null when the allocation fails.
    BaseTag* GetClone() const;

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
    BUILDFLAGS flags = BUILDFLAGS::NONE;
    BaseDocument* GetDocument() const { return document; }
    BUILDFLAGS GetBuildFlags() const { return flags; }
};

class BaseObject : public BaseList2D {
public:
    explicit BaseObject(Int32 type, std::unique_ptr<NodeData> data = nullptr);
    ~BaseObject() override;

    // An object of the type: with the plugin data of a registered object plugin (allocated and
    // initialised), else a plain object. Null when the plugin's allocator or Init fails, or when the host
    // refuses (see FailNextObjectAllocations).
    static BaseObject* Alloc(Int32 type);
    // Removes the object from its tree and deletes it with its children.
    static void Free(BaseObject*& object);

    // A copy of the object with its name, matrix, container, tags and children, outside any tree: the copy's
    // plugin data is initialised with the clone flag, then the source's plugin data copies its state into it
    // (CopyTo). The cache is not copied. Null when an allocation, the Init or a CopyTo fails.
    BaseObject* GetClone(Int32 flags = 0) const;

    // The object's identity: unique among the objects of the process, never reused, new for a copy. Keys
    // that must not confuse a freed object with a new one at the same address use it.
    UInt64 GetGUID() const { return guid_; }
    // The info flags of the object's kind (OBJECT_GENERATOR, ...): a registered object plugin's flags, the
    // generator flag for the cube, 0 for the host's other kinds.
    Int32 GetInfo() const { return info_; }
    // The change counts of the kinds summed over the object and everything below it (not its caches):
    // OBJECT its data, OBJECT_MATRIX its matrix, OBJECT_HIERARCHY its children.
    UInt32 GetHDirty(HDIRTYFLAGS flags) const;

    // The object's unique node identifier: new for every object and copy, kept by save and load.
    const GeMarker& GetMarker() const { return marker_; }
    // Host side: the marker a scene file names.
    void SetMarker(const GeMarker& marker) { marker_ = marker; }

    // Editor and render visibility (MODE_ON, MODE_OFF, MODE_UNDEF); a new object is undefined. Other values
    // are ignored.
    Int32 GetEditorMode() const { return editor_mode_; }
    void SetEditorMode(Int32 mode);
    Int32 GetRenderMode() const { return render_mode_; }
    void SetRenderMode(Int32 mode);
    // The enable switch of generators and deformers (the deform mode); a new object is enabled.
    bool GetDeformMode() const { return deform_mode_; }
    void SetDeformMode(bool enabled) { deform_mode_ = enabled; }

    BaseObject* GetNext() const { return next_; }
    BaseObject* GetPred() const { return pred_; }
    BaseObject* GetUp() const { return parent_; }
    BaseObject* GetDown() const { return first_child_; }
    BaseObject* GetDownLast() const;
    // The document of the tree (for an object of a cache, the generator's); null outside any.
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
    // The global matrix: the parents' local matrices applied in turn; an object of a generator's cache lies
    // in the generator's frame, so its global matrix includes the generator's.
    Matrix GetMg() const;
    // Sets the local matrix so that the global matrix becomes `m`.
    void SetMg(const Matrix& m);
    // The parent's global matrix (for the top of a cache, the generator's); the identity at the top of a
    // tree.
    Matrix GetUpMg() const;
    // The bounding box of what the object shows, in its own coordinates: its centre and half-size. A polygon
    // object's points; a generator's cache (every object of it); a cube not built yet by its size; zero for
    // anything else.
    Vector GetMp() const;
    Vector GetRad() const;

    // The position relative to the parent (the local matrix's offset).
    Vector GetRelPos() const { return ml_.off; }
    void SetRelPos(const Vector& position) { ml_.off = position; }
    // The rotation relative to the parent as heading, pitch and bank in radians: the local axes are
    // Ry(heading) Rx(pitch) Rz(bank) applied to the unit axes, each rotation turning clockwise seen from
    // the positive end of its axis. Scale is left out.
    Vector GetRelRot() const;
    // Turns the local axes to the angles, keeping their lengths and the position. Nothing while the
    // object's first Protection tag locks rotation.
    void SetRelRot(const Vector& hpb);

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

    // What deformers made of the object (a deformed copy of its points or of its cache), or null; the object
    // owns it and it lies in the object's frame. Setting another one frees the one before and marks the
    // object's cache changed.
    BaseObject* GetDeformCache() const { return deform_cache_.get(); }
    void SetDeformCache(BaseObject* cache);
    // What views and renders show in place of the object itself: the deform cache, else the cache; null for
    // neither.
    BaseObject* GetShownCache() const { return deform_cache_ ? deform_cache_.get() : cache_.get(); }

    // The hierarchy a generator built for this object, or null; the object owns it. Setting a cache frees
    // the one before.
    BaseObject* GetCache() const { return cache_.get(); }
    void SetCache(BaseObject* cache);
    // The generator whose cache (or deform cache) this object tops; null for any other object.
    BaseObject* GetCacheParent() const { return cache_parent_; }
    // Builds the cache when there is none yet or the object's data changed since the last build: the
    // object's plugin data answers GetVirtualObjects (a cube builds its box); the answer replaces the old
    // cache, which is freed (an answer of the cache itself keeps it). Answers the cache (null when nothing
    // was built). `document` defaults to the object's document.
    BaseObject* BuildCache(BaseDocument* document = nullptr);
    // A cache exists and the data did not change since it was built.
    bool IsCacheCurrent() const;
    // The host's cache test for a build: true (rebuild) without a cache, when the data changed since the
    // cache was built or when the build is for another purpose (the render bits of its flags differ).
    bool CheckCache(const HierarchyHelp* help) const;
    // Asks the plugin data for its hierarchy whatever the state of the cache (the generator decides whether
    // to keep it) and keeps the answer as BuildCache does; answers the cache.
    BaseObject* RebuildCache(const HierarchyHelp& help);

protected:
    // Copies what an object kind keeps beside its container into a copy of the same kind.
    virtual void CopyNodeStateTo(BaseObject& copy) const {}

private:
    friend class BaseDocument;
    friend class BaseTag;

    UInt64 guid_;
    Int32 info_ = 0;
    GeMarker marker_;
    Int32 editor_mode_ = MODE_UNDEF;
    Int32 render_mode_ = MODE_UNDEF;
    bool deform_mode_ = true;
    BaseObject* parent_ = nullptr;
    BaseObject* first_child_ = nullptr;
    BaseObject* next_ = nullptr;
    BaseObject* pred_ = nullptr;
    BaseDocument* document_ = nullptr;    // set on top-level objects
    BaseObject* cache_parent_ = nullptr;  // set on the top object of a cache
    Matrix ml_;
    std::unique_ptr<BaseObject> deform_cache_;
    std::vector<BaseTag*> tags_;
    std::unique_ptr<BaseObject> cache_;
    UInt32 cache_data_count_ = 0;  // the data change count when the cache was built
    Int32 cache_render_bits_ = 0;  // the render bits of the build flags the cache was built with
};

// The live object with the identity (GetGUID), or null once it was freed.
BaseObject* FindObjectByGUID(UInt64 guid);
// Failure injection: the next `count` calls of BaseObject::Alloc answer null.
void FailNextObjectAllocations(int count);

}  // namespace cinema
