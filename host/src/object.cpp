/*
 * Implements the scene tree: objects linked to parent, first child and siblings, the tags they own
 * and the caches built from them. An object hangs in one place at a time, so inserting it unlinks
 * it from its old place first. Only top-level objects store their document; the others find it by
 * climbing through their parents and, from the top of a cache, on to the object that shows it.
 * Global matrices climb the same way. A cache is reused only while the data count it was built
 * from still stands.
 */
#include "host/object.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "failure_injection.h"
#include "host/document.h"
#include "host/plugins.h"
#include "host/polygon_object.h"
#include "host/tags.h"

namespace cinema {

namespace {

// Object identities: a bijective mix of a counter, so that they are unique in the process and do not look
// like small consecutive numbers.
UInt64 NextObjectGuid() {
    static std::atomic<UInt64> counter{0};
    UInt64 z = counter.fetch_add(1) + 0x6a09e667f3bcc909ull;
    // The xor shifts and the multiplications by odd numbers can each be undone, so two different
    // counter values never give the same result.
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// The live objects by identity. Never destroyed: objects of unloaded modules may still be freed late.
struct ObjectRegistry {
    std::mutex lock;
    std::unordered_map<UInt64, BaseObject*> objects;
};

ObjectRegistry& Registry() {
    static ObjectRegistry* registry = new ObjectRegistry();
    return *registry;
}

bool IsVisibilityMode(Int32 mode) {
    return mode == MODE_ON || mode == MODE_OFF || mode == MODE_UNDEF;
}

// A node of the type: the host's own kinds by their class, every other through the plugin registry. A new
// node (not a copy) gets the defaults of the host's own parameters.
std::unique_ptr<BaseTag> NewTag(Int32 type, bool is_clone) {
    if (type == kUvwTagType) return std::make_unique<UVWTag>();
    if (type == kPolygonSelectionTagType) return std::make_unique<SelectionTag>();
    if (type == kTextureTagType) return std::make_unique<TextureTag>();
    return MakePluginNode<BaseTag>(PluginKind::Tag, type, is_clone);
}

std::unique_ptr<BaseObject> NewObject(Int32 type, bool is_clone) {
    if (type == kPolygonObjectType) return std::unique_ptr<BaseObject>(PolygonObject::Alloc(0, 0));
    std::unique_ptr<BaseObject> op = MakePluginNode<BaseObject>(PluginKind::Object, type, is_clone);
    // A clone needs no default, as GetClone then replaces or removes its container.
    if (op && !is_clone && type == kCubeObjectType) {
        op->GetDataInstance()->SetVector(kCubeSize, Vector(200.0, 200.0, 200.0));
    }
    return op;
}

}  // namespace

BaseTag::BaseTag(Int32 type, std::unique_ptr<NodeData> data) : BaseList2D(type, std::move(data)) {}

BaseTag::~BaseTag() {
    Remove();
}

BaseTag* BaseTag::Alloc(Int32 type) {
    return NewTag(type, false).release();
}

BaseTag* BaseTag::GetClone() const {
    std::unique_ptr<BaseTag> copy = NewTag(GetType(), true);
    if (!copy) return nullptr;
    CopyTagStateTo(*copy);
    copy->SetName(GetName());
    if (const BaseContainer* bc = GetDataInstance()) {
        copy->SetData(*bc);
    } else {
        // A source without a container must give a copy without one, and NewTag may have made one.
        copy->RemoveDataInstance();
    }
    CopyBitsTo(*copy);
    return copy.release();
}

void BaseTag::Free(BaseTag*& tag) {
    delete tag;
    tag = nullptr;
}

BaseDocument* BaseTag::GetNodeDocument() const {
    return object_ ? object_->GetDocument() : nullptr;
}

BaseTag* BaseTag::GetNext() const {
    if (!object_) return nullptr;
    const auto& tags = object_->tags_;
    // Tags hold no sibling pointers; the neighbour comes from a search in the owner's list, so
    // each step takes longer the more tags there are.
    const auto it = std::find(tags.begin(), tags.end(), this);
    return it != tags.end() && it + 1 != tags.end() ? *(it + 1) : nullptr;
}

BaseTag* BaseTag::GetPred() const {
    if (!object_) return nullptr;
    const auto& tags = object_->tags_;
    const auto it = std::find(tags.begin(), tags.end(), this);
    return it != tags.end() && it != tags.begin() ? *(it - 1) : nullptr;
}

// Unlinks the tag without deleting it; the former object no longer frees it.
void BaseTag::Remove() {
    if (!object_) return;
    auto& tags = object_->tags_;
    tags.erase(std::remove(tags.begin(), tags.end(), this), tags.end());
    object_ = nullptr;
}

// marker_ is made from guid_, so guid_ must be declared before it in the class: members are
// initialised in the order of declaration, not in the order written here. The cube's flags are
// fixed here, while those of other types come from the plugin registry.
BaseObject::BaseObject(Int32 type, std::unique_ptr<NodeData> data)
    : BaseList2D(type, std::move(data)),
      guid_(NextObjectGuid()),
      info_(type == kCubeObjectType ? OBJECT_GENERATOR
                                    : PluginRegistry::Instance().FindFlags(PluginKind::Object, type)),
      marker_(GeMarker::New(guid_)) {
    std::lock_guard<std::mutex> guard(Registry().lock);
    Registry().objects.emplace(guid_, this);
}

BaseObject::~BaseObject() {
    {
        // Leaves the registry before anything is torn down, so FindObjectByGUID no longer returns
        // this object. The inner block ends the lock before the children are deleted, since their
        // destructors take the same mutex.
        std::lock_guard<std::mutex> guard(Registry().lock);
        Registry().objects.erase(guid_);
    }
    Remove();
    // Each Remove moves first_child_ on to the next sibling, which ends the loop once none is
    // left.
    while (first_child_) {
        BaseObject* child = first_child_;
        child->Remove();
        delete child;
    }
    while (!tags_.empty()) {
        BaseTag* tag = tags_.back();
        tag->Remove();
        delete tag;
    }
}

namespace {
std::atomic<int> g_fail_object_allocations{0};
}  // namespace

void FailNextObjectAllocations(int count) {
    g_fail_object_allocations = count;
}

BaseObject* BaseObject::Alloc(Int32 type) {
    // GetClone calls NewObject directly and does not pass this check.
    if (detail::TakeInjectedFailure(g_fail_object_allocations)) return nullptr;
    return NewObject(type, false).release();
}

void BaseObject::Free(BaseObject*& object) {
    delete object;
    object = nullptr;
}

// Copies the subtree: the object's state, its tags, its children by recursion and last the
// plugin's own data. The copy owns what has been inserted into it, so each early return of null
// frees what was built so far. The caller owns the result and has to insert it.
BaseObject* BaseObject::GetClone(Int32 flags) const {
    std::unique_ptr<BaseObject> copy = NewObject(GetType(), true);
    if (!copy) return nullptr;
    CopyNodeStateTo(*copy);
    copy->editor_mode_ = editor_mode_;
    copy->render_mode_ = render_mode_;
    copy->deform_mode_ = deform_mode_;
    copy->SetName(GetName());
    if (const BaseContainer* bc = GetDataInstance()) {
        copy->SetData(*bc);
    } else {
        copy->RemoveDataInstance();
    }
    copy->ml_ = ml_;
    for (const BaseTag* tag : tags_) {
        BaseTag* tag_copy = NewTag(tag->GetType(), true).release();
        if (!tag_copy) return nullptr;
        copy->InsertTagLast(tag_copy);
        tag->CopyTagStateTo(*tag_copy);
        tag_copy->SetName(tag->GetName());
        if (const BaseContainer* bc = tag->GetDataInstance()) tag_copy->SetData(*bc);
    }
    BaseObject* last = nullptr;
    for (const BaseObject* child = first_child_; child; child = child->next_) {
        BaseObject* child_copy = child->GetClone(flags);
        if (!child_copy) return nullptr;
        // InsertUnder puts an object in front, so using it for each child would reverse their
        // order; from the second child on, the copy goes behind the last one.
        if (last) {
            child_copy->InsertAfter(last);
        } else {
            child_copy->InsertUnder(copy.get());
        }
        last = child_copy;
    }
    // Comes last, so that CopyTo finds the copy with its container, tags and children in place.
    if (const auto* source = dynamic_cast<const ObjectData*>(GetNodeData())) {
        if (!source->CopyTo(copy->GetNodeData(), this, copy.get(), flags)) return nullptr;
    }
    return copy.release();
}

BaseObject* BaseObject::GetDownLast() const {
    BaseObject* c = first_child_;
    while (c && c->next_) c = c->next_;
    return c;
}

BaseDocument* BaseObject::GetDocument() const {
    const BaseObject* top = this;
    while (top->parent_) top = top->parent_;
    // The top of a cache has no parent, so the search goes on from the object that shows it.
    if (top->cache_parent_) return top->cache_parent_->GetDocument();
    return top->document_;
}

void BaseObject::Remove() {
    // A later sibling is unhooked from its predecessor, a first child from its parent, and the
    // first top-level object from the document. The object keeps its own children and tags.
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
    cache_parent_ = nullptr;
}

// Becomes the first child: with children A and B the order is then this, A, B. The caller must not
// pass a descendant of this object, which would close the tree into a ring.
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
    // If this object is already the last child, InsertAfter gets the object itself and leaves the
    // order alone.
    BaseObject* last = parent->GetDownLast();
    if (last) {
        InsertAfter(last);
    } else {
        InsertUnder(parent);
    }
}

void BaseObject::InsertAfter(BaseObject* pred) {
    if (!pred || pred == this) return;
    // Must come before pred->next_ is read: if this object already follows pred, it would
    // otherwise be linked to itself.
    Remove();
    parent_ = pred->parent_;
    // Beside a child, document_ stays null and GetDocument climbs instead.
    document_ = pred->parent_ ? nullptr : pred->document_;
    pred_ = pred;
    next_ = pred->next_;
    if (next_) next_->pred_ = this;
    pred->next_ = this;
}

void BaseObject::InsertBefore(BaseObject* next) {
    if (!next || next == this) return;
    // If the predecessor is this object, it already stands in the right place and InsertAfter
    // returns at once.
    if (next->pred_) {
        InsertAfter(next->pred_);
        return;
    }
    Remove();
    parent_ = next->parent_;
    document_ = next->parent_ ? nullptr : next->document_;
    next_ = next;
    next->pred_ = this;
    // next was the first of its siblings, so the parent or the document must now start with this
    // object.
    if (parent_) {
        parent_->first_child_ = this;
    } else if (document_) {
        document_->first_ = this;
    }
}

Matrix BaseObject::GetMg() const {
    Matrix m = ml_;
    const BaseObject* top = this;
    // For C under B under A this gives A * (B * C): the object's own matrix acts on a point first,
    // the topmost one last.
    for (const BaseObject* p = parent_; p; p = p->parent_) {
        m = p->ml_ * m;
        top = p;
    }
    return top->cache_parent_ ? top->cache_parent_->GetMg() * m : m;
}

Matrix BaseObject::GetUpMg() const {
    if (parent_) return parent_->GetMg();
    return cache_parent_ ? cache_parent_->GetMg() : Matrix();
}

void BaseObject::SetMg(const Matrix& m) {
    // Solves up * ml = m for ml, so that GetMg gives m again, up to rounding, where the parent
    // matrix has an inverse. Without a parent the two frames are the same.
    ml_ = parent_ || cache_parent_ ? Invert(GetUpMg()) * m : m;
}

namespace {

// Grows around the points added to it. any tells an empty box from one around the origin alone,
// and makes the first point set both corners.
struct Box {
    Vector lo, hi;
    bool any = false;
    void Add(const Vector& p) {
        lo = any ? Vector(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)) : p;
        hi = any ? Vector(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)) : p;
        any = true;
    }
};

// Declared ahead because AddOwn and AddTree call each other.
void AddTree(const BaseObject* op, const Matrix& m, Box& box);

// What the object shows itself (its deform cache or cache, or its points), through m into the frame of the
// box.
void AddOwn(const BaseObject* op, const Matrix& m, Box& box) {
    if (const BaseObject* cache = op->GetShownCache()) {
        // A cache may be a row of siblings, so each of them is added with its subtree.
        for (const BaseObject* c = cache; c; c = c->GetNext()) AddTree(c, m * c->GetMl(), box);
    } else if (const auto* poly = dynamic_cast<const PolygonObject*>(op)) {
        for (Int32 i = 0; i < poly->GetPointCount(); ++i) box.Add(m * poly->GetPointR()[i]);
    } else if (op->GetType() == kCubeObjectType) {
        // A primitive not built yet: the box of its size parameter.
        const BaseContainer* bc = op->GetDataInstance();
        const Vector h = (bc ? bc->GetVector(kCubeSize, Vector(200.0)) : Vector(200.0)) * 0.5;
        // The three bits of corner pick the signs: corner 5, binary 101, gives +x, -y, +z.
        for (int corner = 0; corner < 8; ++corner) {
            box.Add(m * Vector(corner & 1 ? h.x : -h.x, corner & 2 ? h.y : -h.y, corner & 4 ? h.z : -h.z));
        }
    }
}

void AddTree(const BaseObject* op, const Matrix& m, Box& box) {
    AddOwn(op, m, box);
    for (const BaseObject* c = op->GetDown(); c; c = c->GetNext()) AddTree(c, m * c->GetMl(), box);
}

// The identity keeps the box in the object's own frame. The object's children in the scene are
// left out; only those inside a cache are walked.
Box OwnBox(const BaseObject* op) {
    Box box;
    AddOwn(op, Matrix(), box);
    return box;
}

}  // namespace

Vector BaseObject::GetMp() const {
    const Box box = OwnBox(this);
    return box.any ? (box.lo + box.hi) * 0.5 : Vector();
}

Vector BaseObject::GetRad() const {
    const Box box = OwnBox(this);
    // Half the extent per axis: an unbuilt cube of size 200 reaches from -100 to 100 and gives
    // 100.
    return box.any ? (box.hi - box.lo) * 0.5 : Vector();
}

BaseTag* BaseObject::GetTag(Int32 type, Int32 nr) const {
    for (BaseTag* tag : tags_) {
        // nr goes down only on tags of the asked type, so nr 1 gives the second match and a
        // negative nr gives none.
        if (tag->GetType() == type && nr-- == 0) return tag;
    }
    return nullptr;
}

void BaseObject::InsertTagLast(BaseTag* tag) {
    if (!tag) return;
    // Taken from its former object first, or both would delete it.
    tag->Remove();
    tag->object_ = this;
    tags_.push_back(tag);
}

void BaseObject::InsertTag(BaseTag* tag, BaseTag* pred) {
    if (!tag || tag == pred) return;
    tag->Remove();
    tag->object_ = this;
    // The search follows the removal, which may have shifted the tags in this same list. Without
    // pred, or with one that is not on this object, the tag goes to the front.
    const auto at = pred ? std::find(tags_.begin(), tags_.end(), pred) : tags_.end();
    tags_.insert(at == tags_.end() ? tags_.begin() : at + 1, tag);
}

BaseTag* BaseObject::MakeTag(Int32 type) {
    BaseTag* tag = BaseTag::Alloc(type);
    // A null tag is ignored here and returned to the caller.
    InsertTagLast(tag);
    return tag;
}

BaseObject* FindObjectByGUID(UInt64 guid) {
    std::lock_guard<std::mutex> guard(Registry().lock);
    const auto it = Registry().objects.find(guid);
    return it != Registry().objects.end() ? it->second : nullptr;
}

void BaseObject::SetEditorMode(Int32 mode) {
    // An unknown mode is ignored and the old one stays.
    if (IsVisibilityMode(mode)) editor_mode_ = mode;
}

void BaseObject::SetRenderMode(Int32 mode) {
    if (IsVisibilityMode(mode)) render_mode_ = mode;
}

void BaseObject::SetCache(BaseObject* cache) {
    // Setting the present cache again must end here, since reset would delete the very object
    // being set.
    if (cache == cache_.get()) return;
    if (cache) cache->Remove();
    cache_.reset(cache);
    // Follows Remove, which clears cache_parent_.
    if (cache) cache->cache_parent_ = this;
}

void BaseObject::SetDeformCache(BaseObject* cache) {
    if (cache == deform_cache_.get()) return;
    if (cache) cache->Remove();
    deform_cache_.reset(cache);
    if (cache) cache->cache_parent_ = this;
    // For the plain cache this count is raised by RebuildCache instead.
    SetDirty(DirtyFlags::Cache);
}

// Adds up the counts of the object and all its descendants for the asked kinds. Flags outside
// these three add nothing.
UInt32 BaseObject::GetHDirty(HDIRTYFLAGS flags) const {
    DirtyFlags kinds = DirtyFlags::None;
    if (HasFlag(flags, HDIRTYFLAGS::OBJECT)) kinds = kinds | DirtyFlags::Data;
    if (HasFlag(flags, HDIRTYFLAGS::OBJECT_MATRIX)) kinds = kinds | DirtyFlags::Matrix;
    if (HasFlag(flags, HDIRTYFLAGS::OBJECT_HIERARCHY)) kinds = kinds | DirtyFlags::Children;
    if (kinds == DirtyFlags::None) return 0;
    UInt32 sum = GetDirty(kinds);
    // Below the object, depth first without recursion.
    const BaseObject* op = first_child_;
    while (op) {
        sum += op->GetDirty(kinds);
        if (op->first_child_) {
            op = op->first_child_;
            continue;
        }
        while (op && op != this && !op->next_) op = op->parent_;
        // The climb above ends at an ancestor with a next sibling or at this object, whose own
        // siblings do not belong to the sum. With children A, holding A1, and B the visits go A,
        // A1, B.
        op = op && op != this ? op->next_ : nullptr;
    }
    return sum;
}

bool BaseObject::IsCacheCurrent() const {
    return cache_ && GetDirty(DirtyFlags::Data) == cache_data_count_;
}

// True asks for a rebuild: there is no cache, the data count has moved, or the render bits differ
// from those of the last build. Null help stands for no render bits.
bool BaseObject::CheckCache(const HierarchyHelp* help) const {
    const Int32 bits = help ? (help->flags & kBuildFlagsRenderMask) : 0;
    return !IsCacheCurrent() || bits != cache_render_bits_;
}

BaseObject* BaseObject::BuildCache(BaseDocument* document) {
    // A cache built with render bits is not reused here, even if the data is unchanged.
    if (IsCacheCurrent() && cache_render_bits_ == 0) return cache_.get();
    return RebuildCache(HierarchyHelp{document ? document : GetDocument()});
}

// Takes over the built object as the new cache. A type with neither ObjectData nor a built-in
// build gives null, which drops the earlier cache.
BaseObject* BaseObject::RebuildCache(const HierarchyHelp& help) {
    BaseObject* built = nullptr;
    if (auto* data = dynamic_cast<ObjectData*>(GetNodeData())) {
        built = data->GetVirtualObjects(this, &help);
    } else if (GetType() == kCubeObjectType) {
        const BaseContainer* bc = GetDataInstance();
        built = BuildCubeCache(bc ? bc->GetVector(kCubeSize, Vector(200.0)) : Vector(200.0));
    }
    // Compared before SetCache, after which the two are always equal. GetVirtualObjects may return
    // the present cache to keep it, and then no Cache change is counted.
    const bool replaced = built != cache_.get();
    SetCache(built);
    // Counted after the build, so that what the build writes into its own object does not rebuild it.
    cache_data_count_ = GetDirty(DirtyFlags::Data);
    cache_render_bits_ = help.flags & kBuildFlagsRenderMask;
    if (replaced) SetDirty(DirtyFlags::Cache);
    return cache_.get();
}

}  // namespace cinema
