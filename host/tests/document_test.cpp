/*
 * Exercises documents and their object trees: injected allocation failures, insertion and removal,
 * global matrices, parameter routing through plugin data, scene hooks and the active document.
 * Tree shapes are compared as strings that Names builds from objects made by Named. The plugin
 * registry and the active document are shared by the whole process, so the tests using them reset
 * them at the start and again at the end.
 */
#include "host/document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/plugins.h"

namespace cinema {
namespace {

// Writes one string per sibling, with children in brackets after the parent's name. Nested names
// are joined without a separator, so b holding a, d and c reads "b(adc)"; one-letter names keep
// that unambiguous.
std::vector<std::string> Names(BaseObject* first) {
    std::vector<std::string> out;
    for (BaseObject* op = first; op; op = op->GetNext()) {
        std::string n = op->GetName().Utf8();
        if (op->GetDown())
            n += "(" + [&] {
                std::string inner;
                for (const auto& s : Names(op->GetDown())) inner += s;
                return inner;
            }() + ")";
        out.push_back(n);
    }
    return out;
}

// The object belongs to no document until the caller inserts it.
BaseObject* Named(const char* name) {
    BaseObject* op = BaseObject::Alloc(5140);
    op->SetName(name);
    return op;
}

TEST(BaseDocument, AllocationFailuresCanBeInjected) {
    FailNextDocumentAllocations(1);
    EXPECT_EQ(BaseDocument::Alloc(), nullptr);
    BaseDocument* doc = BaseDocument::Alloc();
    ASSERT_NE(doc, nullptr);
    // The count is used up by failed calls: two allocations give null and the third succeeds.
    FailNextObjectAllocations(2);
    EXPECT_EQ(BaseObject::Alloc(5140), nullptr);
    EXPECT_EQ(BaseObject::Alloc(5140), nullptr);
    BaseObject* op = BaseObject::Alloc(5140);
    EXPECT_NE(op, nullptr);
    BaseObject::Free(op);
    BaseDocument::Free(doc);
    // Free takes the pointer by reference and leaves it null.
    EXPECT_EQ(doc, nullptr);
}

TEST(BaseDocument, ObjectTreeInsertAndRemove) {
    auto* doc = BaseDocument::Alloc();
    BaseObject* a = Named("a");
    BaseObject* b = Named("b");
    BaseObject* c = Named("c");
    BaseObject* d = Named("d");
    // With neither parent nor predecessor an object goes to the front, so inserting b and then a
    // gives a, b. Naming b as predecessor puts c behind it.
    doc->InsertObject(b, nullptr);
    doc->InsertObject(a, nullptr);
    doc->InsertObject(c, nullptr, b);
    doc->InsertObject(d, b);
    EXPECT_EQ(Names(doc->GetFirstObject()), (std::vector<std::string>{"a", "b(d)", "c"}));
    EXPECT_EQ(d->GetDocument(), doc);
    EXPECT_EQ(d->GetUp(), b);
    // Both calls move objects that are already in the tree, without a Remove first. Under b the
    // children go from d to d, c and then to a, d, c, which leaves b alone at the top level.
    c->InsertUnderLast(b);
    a->InsertBefore(d);
    EXPECT_EQ(Names(doc->GetFirstObject()), (std::vector<std::string>{"b(adc)"}));
    // Removing b takes its children along and clears its document, yet the object stays alive and
    // can be inserted again below.
    b->Remove();
    EXPECT_EQ(doc->GetFirstObject(), nullptr);
    EXPECT_EQ(b->GetDocument(), nullptr);
    doc->InsertObject(b, nullptr);
    d->Remove();
    BaseObject::Free(d);
    EXPECT_EQ(Names(doc->GetFirstObject()), (std::vector<std::string>{"b(ac)"}));
    // Freeing the document frees its objects with their children (the sanitizer sees a leak otherwise).
    BaseDocument::Free(doc);
    EXPECT_EQ(doc, nullptr);
}

// The parent is turned a quarter about z and shifted by 10 in x. The child's offset (1, 2, 3)
// becomes (10, 0, 0) + 1*(0, 1, 0) + 2*(-1, 0, 0) + 3*(0, 0, 1) = (8, 1, 3).
TEST(BaseDocument, GlobalMatrixAppliesParents) {
    BaseObject parent(5140);
    BaseObject* child = new BaseObject(5140);
    child->InsertUnder(&parent);
    parent.SetMl(Matrix(Vector(10, 0, 0), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1)));
    child->SetMl(Matrix(Vector(1, 2, 3), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
    EXPECT_EQ(child->GetMg().off, Vector(8, 1, 3));
}

// Covers the three answers plugin data can give. Id 100 is handled here and flagged as read or
// written, id 101 refuses a write by returning false, and other ids return true without a flag,
// which leaves them to the host.
class CountingData : public ObjectData {
public:
    bool GetDParameter(const GeListNode*, const DescID& id, GeData& value,
                       DescFlagsGet& flags) const override {
        if (id[0].id != 100) return true;
        value = GeData(Int32(42));
        flags |= DescFlagsGet::ParameterRead;
        return true;
    }
    bool SetDParameter(GeListNode*, const DescID& id, const GeData& value, DescFlagsSet& flags) override {
        if (id[0].id == 101) return false;
        if (id[0].id != 100) return true;
        last = value.GetInt32();
        flags |= DescFlagsSet::ParameterWritten;
        return true;
    }
    Int32 last = 0;
};

TEST(BaseList2D, ParametersRouteThroughPluginData) {
    PluginRegistry::Instance().Clear();
    ASSERT_TRUE(RegisterObjectPlugin(
        424242, "Counting", 0, [] { return static_cast<NodeData*>(new CountingData); }, "", nullptr, 0));
    BaseObject* op = BaseObject::Alloc(424242);
    ASSERT_NE(op, nullptr);
    GeData v;
    ASSERT_TRUE(op->GetParameter(DescID(100), v));
    EXPECT_EQ(v.GetInt32(), 42);
    const UInt32 dirty = op->GetDirty(DirtyFlags::Data);
    ASSERT_TRUE(op->SetParameter(DescID(100), GeData(Int32(7))));
    EXPECT_EQ(op->GetNodeData<CountingData>()->last, 7);
    // A value the plugin took for itself must not also be stored in the container.
    EXPECT_EQ(op->GetDataInstance()->GetDataPointer(100), nullptr);
    // Parameters left to the host live in the container.
    ASSERT_TRUE(op->SetParameter(DescID(200), GeData(2.5)));
    EXPECT_DOUBLE_EQ(op->GetDataInstance()->GetFloat(200), 2.5);
    ASSERT_TRUE(op->GetParameter(DescID(200), v));
    EXPECT_DOUBLE_EQ(v.GetFloat(), 2.5);
    // Two writes succeeded, ids 100 and 200, and each raised the data count by one, whoever stored
    // the value.
    EXPECT_EQ(op->GetDirty(DirtyFlags::Data), dirty + 2);
    EXPECT_FALSE(op->SetParameter(DescID(101), GeData(1.0)));
    // Nobody handles id 300 and the container has no entry for it, so the read fails.
    EXPECT_FALSE(op->GetParameter(DescID(300), v));
    // Without a container the host has nowhere to put id 200, so the same write that worked above
    // now fails. Failed writes leave the change count where it was.
    op->RemoveDataInstance();
    EXPECT_FALSE(op->SetParameter(DescID(200), GeData(1.0)));
    EXPECT_EQ(op->GetDirty(DirtyFlags::Data | DirtyFlags::Matrix), dirty + 2);
    BaseObject::Free(op);
    PluginRegistry::Instance().Clear();
}

TEST(BaseDocument, SceneHooksOfRegisteredPlugins) {
    PluginRegistry::Instance().Clear();
    BaseDocument doc;
    EXPECT_EQ(doc.FindSceneHook(1069639), nullptr);
    // The document already exists when the plugin is registered, so the lookup has to notice hooks
    // registered later.
    ASSERT_TRUE(RegisterSceneHookPlugin(1069639, "Hook", 0, nullptr, 3000, 0));
    BaseSceneHook* hook = doc.FindSceneHook(1069639);
    ASSERT_NE(hook, nullptr);
    ASSERT_NE(hook->GetDataInstance(), nullptr);
    hook->GetDataInstance()->SetInt32(1, 5);
    // Repeated lookups return the same hook, so what is stored in its container persists. Writing
    // there does not mark the document as changed.
    EXPECT_EQ(doc.FindSceneHook(1069639), hook);
    EXPECT_EQ(doc.FindSceneHook(1069639)->GetDataInstance()->GetInt32(1), 5);
    EXPECT_FALSE(doc.GetChanged());
    doc.SetChanged();
    EXPECT_TRUE(doc.GetChanged());
    PluginRegistry::Instance().Clear();
}

TEST(BaseDocument, ActiveDocument) {
    ResetDocuments();
    BaseDocument* first = GetActiveDocument();
    // Even straight after a reset there is an active document, and asking twice gives the same
    // one.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetActiveDocument(), first);
    BaseDocument* other = BaseDocument::Alloc();
    SetActiveDocument(other);
    EXPECT_EQ(GetActiveDocument(), other);
    ResetDocuments();
}

}  // namespace
}  // namespace cinema
