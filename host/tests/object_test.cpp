/*
 * Checks the object tree: cloning, matrices, tags, caches, flag bits and change counters. The
 * fixture registers a test object type whose data, KeeperData, records how it was initialised and
 * can refuse to be copied, so clones can be followed through Init and CopyTo. Objects and tags
 * made with Alloc or MakeTag are linked into owners, moved, copied and freed, and the tests look
 * at both sides of each link. The counters are compared before and after a change, as they only go
 * up here.
 */
#include "host/object.h"

#include <gtest/gtest.h>

#include "host/document.h"
#include "host/hyper_file.h"
#include "host/plugins.h"
#include "host/polygon_object.h"
#include "host/tags.h"

namespace cinema {
namespace {

constexpr Int32 kKeeperType = 424300;

// Object data that keeps a count of its own and records how it was initialised.
class KeeperData : public ObjectData {
public:
    // Writes the default for id 10 on a fresh object only. A clone skips it, as its container has
    // to end up equal to the source's.
    bool Init(GeListNode* node, bool is_clone_init) override {
        clone_init = is_clone_init;
        if (!is_clone_init) static_cast<BaseList2D*>(node)->GetDataInstance()->SetInt32(10, 5);
        return true;
    }
    // Returning false makes the whole GetClone fail and return null, which the clone test brings
    // about through refuse_copy.
    bool CopyTo(NodeData* destination, const GeListNode*, GeListNode*, Int32) const override {
        auto* d = dynamic_cast<KeeperData*>(destination);
        if (!d || refuse_copy) return false;
        d->count = count;
        return true;
    }
    Int32 count = 0;
    bool clone_init = false;
    bool refuse_copy = false;
};

class ObjectTest : public testing::Test {
protected:
    void SetUp() override {
        // Clears before registering too, so the test type does not meet registrations left by an
        // earlier test.
        PluginRegistry::Instance().Clear();
        ASSERT_TRUE(RegisterObjectPlugin(
            kKeeperType, "Keeper", 0, [] { return static_cast<NodeData*>(new KeeperData); }, "", nullptr, 1));
    }
    void TearDown() override { PluginRegistry::Instance().Clear(); }
};

// Follows one object with a matrix, a container, a tag, two children and a cache through GetClone.
// The copy must match in content but share no tags, and must stand alone.
TEST_F(ObjectTest, CloneInitialisesAsACopyAndCopiesEverythingButTheCache) {
    BaseObject* op = BaseObject::Alloc(kKeeperType);
    ASSERT_NE(op, nullptr);
    EXPECT_FALSE(op->GetNodeData<KeeperData>()->clone_init);
    op->GetNodeData<KeeperData>()->count = 7;
    op->SetName("Projector");
    op->SetMl(Matrix(Vector(1, 2, 3), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1)));
    op->GetDataInstance()->SetFloat(11, 2.5);
    BaseTag* tag = op->MakeTag(5629);
    ASSERT_NE(tag, nullptr);
    tag->SetName("Protection");
    tag->GetDataInstance()->SetInt32(1002, 1);
    BaseObject* child = BaseObject::Alloc(kNullObjectType);
    child->SetName("child");
    child->InsertUnder(op);
    BaseObject* second = BaseObject::Alloc(kKeeperType);
    second->SetName("second");
    // Goes in after "child", so the copy can be checked for keeping the order of the children.
    second->InsertUnderLast(op);
    // Given a cache so that the null cache of the copy means it was left out, not that there was
    // none to copy.
    op->SetCache(BaseObject::Alloc(kNullObjectType));

    BaseObject* copy = op->GetClone();
    ASSERT_NE(copy, nullptr);
    auto* data = copy->GetNodeData<KeeperData>();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->clone_init);
    EXPECT_EQ(data->count, 7);
    EXPECT_EQ(copy->GetName().Utf8(), "Projector");
    EXPECT_EQ(copy->GetMl(), op->GetMl());
    EXPECT_EQ(*copy->GetDataInstance(), *op->GetDataInstance());
    ASSERT_NE(copy->GetFirstTag(), nullptr);
    // A tag of its own, pointing back at the copy: sharing the tag would leave two objects owning
    // it.
    EXPECT_NE(copy->GetFirstTag(), tag);
    EXPECT_EQ(copy->GetFirstTag()->GetObject(), copy);
    EXPECT_EQ(copy->GetFirstTag()->GetName().Utf8(), "Protection");
    EXPECT_EQ(copy->GetFirstTag()->GetDataInstance()->GetInt32(1002), 1);
    ASSERT_NE(copy->GetDown(), nullptr);
    EXPECT_EQ(copy->GetDown()->GetName().Utf8(), "child");
    ASSERT_NE(copy->GetDown()->GetNext(), nullptr);
    EXPECT_EQ(copy->GetDown()->GetNext()->GetName().Utf8(), "second");
    // Descendants are initialised as clones as well, not just the object GetClone was called on.
    EXPECT_TRUE(copy->GetDown()->GetNext()->GetNodeData<KeeperData>()->clone_init);
    EXPECT_EQ(copy->GetCache(), nullptr);
    // The copy comes back unlinked, without parent or document, so the caller has to insert or
    // free it.
    EXPECT_EQ(copy->GetUp(), nullptr);
    EXPECT_EQ(copy->GetDocument(), nullptr);
    BaseObject::Free(copy);

    op->GetNodeData<KeeperData>()->refuse_copy = true;
    EXPECT_EQ(op->GetClone(), nullptr);
    BaseObject::Free(op);
}

TEST_F(ObjectTest, GlobalMatrixAndRelativePosition) {
    BaseObject parent(kNullObjectType);
    parent.SetMl(Matrix(Vector(10, 0, 0), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1)));
    BaseObject* child = BaseObject::Alloc(kNullObjectType);
    child->InsertUnder(&parent);
    EXPECT_EQ(child->GetUpMg(), parent.GetMg());
    // Without a parent the matrix above is the identity, so global and local matrices are the
    // same.
    EXPECT_EQ(parent.GetUpMg(), Matrix());
    const Matrix wanted(Vector(4, 5, 6), Vector(1, 0, 0), Vector(0, 0, 1), Vector(0, -1, 0));
    // SetMg has to work out a local matrix under the turned parent. The global position (4, 5, 6)
    // lies (-6, 5, 6) from the parent's origin, which along the parent's axes is (5, 6, 6). Going
    // there and back may round, hence the tolerance below.
    child->SetMg(wanted);
    const Matrix got = child->GetMg();
    for (const auto& [a, b] : {std::pair{got.off, wanted.off}, std::pair{got.v1, wanted.v1},
                               std::pair{got.v2, wanted.v2}, std::pair{got.v3, wanted.v3}}) {
        EXPECT_NEAR((a - b).GetLength(), 0.0, 1e-12);
    }
    child->SetRelPos(Vector(1, 2, 3));
    EXPECT_EQ(child->GetRelPos(), Vector(1, 2, 3));
    EXPECT_EQ(child->GetMl().off, Vector(1, 2, 3));
    BaseObject top(kNullObjectType);
    top.SetMg(wanted);
    // Nothing to convert at the top level, so the comparison can be exact.
    EXPECT_EQ(top.GetMl(), wanted);
}

// MakeTag appends, and GetTag takes a type and a zero-based index among the tags of that type.
// With the order 5612, 5629, 5612, index 1 of 5612 is the third tag, and index 2 gives null.
TEST_F(ObjectTest, TagsInOrder) {
    BaseObject op(kNullObjectType);
    BaseTag* a = op.MakeTag(5612);
    BaseTag* b = op.MakeTag(5629);
    BaseTag* c = op.MakeTag(5612);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(op.GetFirstTag(), a);
    EXPECT_EQ(a->GetNext(), b);
    EXPECT_EQ(c->GetPred(), b);
    EXPECT_EQ(c->GetNext(), nullptr);
    EXPECT_EQ(op.GetTag(5612), a);
    EXPECT_EQ(op.GetTag(5612, 1), c);
    EXPECT_EQ(op.GetTag(5612, 2), nullptr);
    EXPECT_EQ(op.GetTag(5629), b);
    // Remove unlinks the tag without freeing it: b loses its object, its neighbours close up, and
    // it can be inserted elsewhere.
    b->Remove();
    EXPECT_EQ(b->GetObject(), nullptr);
    EXPECT_EQ(a->GetNext(), c);
    BaseObject other(kNullObjectType);
    other.InsertTagLast(b);
    EXPECT_EQ(b->GetObject(), &other);
    other.InsertTagLast(c);  // moves from op to other
    EXPECT_EQ(op.GetTags().size(), 1u);
    EXPECT_EQ(other.GetTags(), (std::vector<BaseTag*>{b, c}));
    // Freeing a tag that is still attached also takes it off its object, so op is left without a
    // dangling pointer.
    BaseTag::Free(a);
    EXPECT_EQ(op.GetFirstTag(), nullptr);
}

TEST_F(ObjectTest, CacheIsOwnedAndReplaced) {
    BaseObject op(kKeeperType);
    EXPECT_EQ(op.GetCache(), nullptr);
    BaseObject* first = BaseObject::Alloc(kNullObjectType);
    // The cache has a child, so replacing it must release a whole tree and not just its root.
    BaseObject::Alloc(kNullObjectType)->InsertUnder(first);
    op.SetCache(first);
    EXPECT_EQ(op.GetCache(), first);
    op.SetCache(first);  // the same cache again stays
    EXPECT_EQ(op.GetCache(), first);
    BaseObject* second = BaseObject::Alloc(kNullObjectType);
    op.SetCache(second);  // frees the first (the sanitizer sees it otherwise)
    EXPECT_EQ(op.GetCache(), second);
    op.SetCache(nullptr);
    EXPECT_EQ(op.GetCache(), nullptr);
}

// ChangeNBit returns whether the bit really changed, not its new value. Setting a bit that is
// already set gives false.
TEST_F(ObjectTest, EditorBitsChangeApartFromNodeBits) {
    BaseObject* op = BaseObject::Alloc(kNullObjectType);
    struct Step {
        NBITCONTROL mode;
        bool changed, after;
    };
    // The steps run on one object in this order, each starting from the state the step before left
    // behind.
    const Step steps[] = {{NBITCONTROL::CLEAR, false, false}, {NBITCONTROL::SET, true, true},
                          {NBITCONTROL::SET, false, true},    {NBITCONTROL::TOGGLE, true, false},
                          {NBITCONTROL::TOGGLE, true, true},  {NBITCONTROL::CLEAR, true, false}};
    for (const Step& s : steps) {
        EXPECT_EQ(op->ChangeNBit(NBIT_EDITOR_HIDE, s.mode), s.changed);
        EXPECT_EQ(op->GetNBit(NBIT_EDITOR_HIDE), s.after);
        // The same number read as an ordinary bit stays clear, so the two sets must not share
        // storage.
        EXPECT_FALSE(op->GetBit(NBIT_EDITOR_HIDE));
    }
    // Numbers outside the range, at either end, are refused by the setter and read as clear by the
    // getter.
    EXPECT_FALSE(op->ChangeNBit(128, NBITCONTROL::SET));
    EXPECT_FALSE(op->ChangeNBit(-1, NBITCONTROL::SET));
    EXPECT_FALSE(op->GetNBit(128));
    BaseObject::Free(op);
}

// Each kind has its own counter, and a call with combined flags raises each of them once:
// Description is named in both calls and reaches 2, Data in one and reaches 1.
TEST_F(ObjectTest, DescriptionIsADirtyKindOfItsOwn) {
    BaseObject op(kNullObjectType);
    op.SetDirty(DirtyFlags::Description);
    op.SetDirty(DirtyFlags::Description | DirtyFlags::Data);
    EXPECT_EQ(op.GetDirty(DirtyFlags::Description), 2u);
    EXPECT_EQ(op.GetDirty(DirtyFlags::Data), 1u);
    EXPECT_EQ(op.GetDirty(DirtyFlags::Cache | DirtyFlags::Matrix), 0u);
    EXPECT_EQ(static_cast<UInt32>(DirtyFlags::Description), 64u);
}

TEST_F(ObjectTest, InfoFlagsComeFromTheRegisteredKind) {
    constexpr Int32 kGeneratorType = 424301;
    // Registered with non-zero flags, next to the Keeper type's 0, so that GetInfo must look up
    // the object's own type.
    ASSERT_TRUE(RegisterObjectPlugin(
        kGeneratorType, "Generator", 0x84, [] { return static_cast<NodeData*>(new KeeperData); }, "", nullptr,
        1));
    struct Case {
        Int32 type;
        Int32 info;
    };
    const Case cases[] = {{kGeneratorType, 0x84},
                          {kKeeperType, 0},
                          {kCubeObjectType, OBJECT_GENERATOR},
                          {kNullObjectType, 0},
                          {kCameraObjectType, 0}};
    for (const Case& c : cases) {
        BaseObject* op = BaseObject::Alloc(c.type);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->GetInfo(), c.info) << c.type;
        BaseObject* copy = op->GetClone();
        // A clone has the same type and so reports the same flags.
        EXPECT_EQ(copy->GetInfo(), c.info) << c.type;
        BaseObject::Free(copy);
        BaseObject::Free(op);
    }
}

// GetHDirty adds up the counters of an object and everything below it, picked by kind. A change
// deep in the tree can thus be noticed by asking the top alone.
TEST_F(ObjectTest, HierarchyChangeCountsSumTheSubtreeByKind) {
    BaseObject* top = BaseObject::Alloc(kNullObjectType);
    BaseObject* child = BaseObject::Alloc(kNullObjectType);
    BaseObject* grandchild = BaseObject::Alloc(kNullObjectType);
    BaseObject* sibling = BaseObject::Alloc(kNullObjectType);
    child->InsertUnder(top);
    grandchild->InsertUnder(child);
    sibling->InsertAfter(top);  // beside the object: not counted
    const auto counts = [&] {
        return std::vector<UInt32>{top->GetHDirty(HDIRTYFLAGS::OBJECT),
                                   top->GetHDirty(HDIRTYFLAGS::OBJECT_MATRIX),
                                   top->GetHDirty(HDIRTYFLAGS::OBJECT_HIERARCHY),
                                   top->GetHDirty(HDIRTYFLAGS::OBJECT | HDIRTYFLAGS::OBJECT_MATRIX),
                                   top->GetHDirty(HDIRTYFLAGS::MATERIAL)};
    };
    // Inserting objects may already have raised counters, so the changes are measured from here.
    const std::vector<UInt32> before = counts();
    grandchild->SetDirty(DirtyFlags::Data);
    top->SetDirty(DirtyFlags::Matrix);
    child->SetDirty(DirtyFlags::Children);
    // Raises all three kinds beside the tree; if siblings were summed, each count below would be
    // one too high.
    sibling->SetDirty(DirtyFlags::Data | DirtyFlags::Matrix | DirtyFlags::Children);
    const std::vector<UInt32> after = counts();
    EXPECT_EQ(after[0], before[0] + 1);
    EXPECT_EQ(after[1], before[1] + 1);
    EXPECT_EQ(after[2], before[2] + 1);
    // A mask of two kinds gives the sum of both: one data change on the grandchild and one matrix
    // change on the top make 2.
    EXPECT_EQ(after[3], before[3] + 2);
    EXPECT_EQ(after[4], 0u);
    // With no children, the sum is the object's own counter.
    EXPECT_EQ(grandchild->GetHDirty(HDIRTYFLAGS::OBJECT), grandchild->GetDirty(DirtyFlags::Data));
    BaseObject::Free(sibling);
    BaseObject::Free(top);
}

// Putting in a new deform cache and taking it away each raise the Cache counter by one, while
// setting the same pointer again raises nothing.
TEST_F(ObjectTest, ANewDeformCacheMarksTheObjectsCache) {
    BaseObject op(kNullObjectType);
    const UInt32 cache = op.GetDirty(DirtyFlags::Cache);
    op.SetDeformCache(BaseObject::Alloc(kNullObjectType));
    EXPECT_EQ(op.GetDirty(DirtyFlags::Cache), cache + 1);
    op.SetDeformCache(op.GetDeformCache());  // the same one again
    EXPECT_EQ(op.GetDirty(DirtyFlags::Cache), cache + 1);
    op.SetDeformCache(nullptr);
    EXPECT_EQ(op.GetDirty(DirtyFlags::Cache), cache + 2);
}

TEST_F(ObjectTest, ATagCloneCopiesItsContainerBitsAndState) {
    BaseObject op(kNullObjectType);
    BaseTag* tag = op.MakeTag(5616);
    tag->SetName(String("Mapped"));
    tag->GetDataInstance()->SetInt32(1004, 8);
    tag->SetBit(BIT_HIDE_IN_MANAGER);
    tag->ChangeNBit(NBIT_EDITOR_HIDE, NBITCONTROL::SET);
    BaseTag* copy = tag->GetClone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetType(), 5616);
    // The clone belongs to no object until it is inserted, even though its source is attached.
    EXPECT_EQ(copy->GetObject(), nullptr);
    EXPECT_EQ(copy->GetName().Utf8(), "Mapped");
    EXPECT_EQ(copy->GetDataInstance()->GetInt32(1004), 8);
    EXPECT_TRUE(copy->GetBit(BIT_HIDE_IN_MANAGER));
    EXPECT_TRUE(copy->GetNBit(NBIT_EDITOR_HIDE));
    // The serial identifies the node itself, so it is the one thing here that must differ from the
    // source.
    EXPECT_NE(copy->GetNodeSerial(), tag->GetNodeSerial());
    // After the last tag, or first on an object without tags.
    op.InsertTag(copy, op.GetTags().back());
    EXPECT_EQ(op.GetTags(), (std::vector<BaseTag*>{tag, copy}));
    BaseObject bare(kNullObjectType);
    BaseTag* another = copy->GetClone();
    // A null predecessor puts the tag first.
    bare.InsertTag(another, nullptr);
    EXPECT_EQ(bare.GetFirstTag(), another);

    // Holds two entries, and only the second, index 1, is filled, so a copy must keep the position
    // as well as the values.
    UVWTag* uvw = UVWTag::Alloc(2);
    uvw->Set(1, UVWStruct{Vector(1, 0, 0), Vector(0, 1, 0), Vector(1, 1, 0), Vector()});
    BaseTag* uvw_copy = uvw->GetClone();
    // Cloning through the base class must still give a UVWTag; this check is what makes the
    // static_cast below valid.
    ASSERT_NE(dynamic_cast<UVWTag*>(uvw_copy), nullptr);
    EXPECT_EQ(static_cast<UVWTag*>(uvw_copy)->Entries(), uvw->Entries());
    BaseTag::Free(uvw_copy);
    BaseTag* uvw_tag = uvw;
    BaseTag::Free(uvw_tag);
}

}  // namespace
}  // namespace cinema
