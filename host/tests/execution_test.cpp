// Evaluation of a document: passes by priority around the cache step, the generators' checks, the cache test
// with the build flags, the document's material change count, the string hash and primitive bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/document.h"
#include "host/execution.h"
#include "host/material.h"
#include "host/plugins.h"
#include "host/polygon_object.h"

namespace cinema {
namespace {

constexpr Int32 kRecorderId = 1099001;

// One log shared by the recorder objects and the scene hook, so the order of entries across them
// can be compared. It outlives a test, hence the clearing in the fixture.
std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

// Asks for passes at 5001, 1000 and 4999 (in that order), checks itself, and keeps its cache unless the
// host's cache test asks for a rebuild.
class RecorderData : public ObjectData {
public:
    static NodeData* Alloc() { return new RecorderData(); }
    bool AddToExecution(BaseObject* op, PriorityList* list) override {
        // The priorities are requested out of order so that a run in request order would show up
        // in the log.
        for (const Int32 p : {5001, 1000, 4999}) list->Add(op, p, EXECUTIONFLAGS::NONE);
        return true;
    }
    EXECUTIONRESULT Execute(BaseObject* op, BaseDocument*, BaseThread*, Int32 priority,
                            EXECUTIONFLAGS) override {
        Log().push_back(op->GetName().Utf8() + " " + std::to_string(priority));
        return EXECUTIONRESULT::OK;
    }
    void CheckDirty(BaseObject* op, const BaseDocument*) override {
        Log().push_back(op->GetName().Utf8() + " check");
    }
    BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override {
        // Logged before the cache test, so a "build" entry means the generator was asked, not that
        // it made a new cache. The number is the value of the build flags.
        Log().push_back(op->GetName().Utf8() + " build " +
                        std::to_string(static_cast<Int32>(hh->GetBuildFlags())));
        // Handing back the present cache tells the host to keep it; tests see this as an unchanged
        // cache pointer.
        if (!op->CheckCache(hh)) return op->GetCache();
        BaseObject* root = BaseObject::Alloc(kNullObjectType);
        root->SetName(String("built"));
        // A cube inside the cache is built with it.
        BaseObject::Alloc(kCubeObjectType)->InsertUnder(root);
        return root;
    }
};

constexpr Int32 kHookRecorderId = 1099002;

// A scene hook asking for one pass at 3000, told of each evaluation's start and end.
class HookRecorderData : public SceneHookData {
public:
    static NodeData* Alloc() { return new HookRecorderData(); }
    bool InitSceneHook(BaseSceneHook*, BaseDocument*, BaseThread*) override {
        Log().push_back("hook init");
        return true;
    }
    void FreeSceneHook(BaseSceneHook*, BaseDocument*) override { Log().push_back("hook free"); }
    bool AddToExecution(BaseSceneHook* node, PriorityList* list) override {
        // This priority is the 3000 seen in the log, between the recorder's 1000 and 4999.
        return list->Add(node, EXECUTIONPRIORITY_EXPRESSION, EXECUTIONFLAGS::NONE);
    }
    EXECUTIONRESULT Execute(BaseSceneHook*, BaseDocument*, BaseThread*, Int32 priority,
                            EXECUTIONFLAGS) override {
        Log().push_back("hook " + std::to_string(priority));
        return EXECUTIONRESULT::OK;
    }
};

class ExecutionTest : public ::testing::Test {
protected:
    // The type must be registered before a test allocates a recorder. The log is cleared last so
    // that setup leaves no entries in it.
    void SetUp() override {
        PluginRegistry::Instance().Clear();
        ASSERT_TRUE(RegisterObjectPlugin(kRecorderId, String("Recorder"), 0, &RecorderData::Alloc, String(),
                                         nullptr, 0));
        document_ = BaseDocument::Alloc();
        Log().clear();
    }
    // The document goes first, while the plugin types of its objects are still registered, and the
    // log is cleared after anything that freeing might add.
    void TearDown() override {
        BaseDocument::Free(document_);
        PluginRegistry::Instance().Clear();
        Log().clear();
    }
    // The document owns the returned object. Without a predecessor it lands in front of its
    // siblings, so the tests build a parent with a child to get a predictable order.
    BaseObject* Recorder(const char* name, BaseObject* parent = nullptr) {
        BaseObject* op = BaseObject::Alloc(kRecorderId);
        op->SetName(String(name));
        document_->InsertObject(op, parent);
        return op;
    }
    BaseDocument* document_ = nullptr;
};

// Priority decides first and tree order second: both objects run at 1000 before either runs at
// 4999. The checks and builds fall between 4999 and 5001, so a pass above that point can rely on
// finished caches.
TEST_F(ExecutionTest, PassesRunByPriorityAroundTheCaches) {
    BaseObject* a = Recorder("a");
    Recorder("b", a);
    ASSERT_TRUE(document_->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE));
    EXPECT_EQ(Log(), (std::vector<std::string>{"a 1000", "b 1000", "a 4999", "b 4999", "a check", "b check",
                                               "a build 0", "b build 0", "a 5001", "b 5001"}));
    BaseObject* cache = a->GetCache();
    ASSERT_NE(cache, nullptr);
    ASSERT_NE(cache->GetDown(), nullptr);
    // The cube was only allocated inside the generator's result, so its own cache shows that
    // building goes down into a fresh cache.
    EXPECT_NE(cache->GetDown()->GetCache(), nullptr);
    // Without expressions no pass runs; without caches nothing is built.
    Log().clear();
    document_->ExecutePasses(nullptr, true, false, true, BUILDFLAGS::NONE);
    EXPECT_EQ(Log(), (std::vector<std::string>{"a check", "b check", "a build 0", "b build 0"}));
    Log().clear();
    document_->ExecutePasses(nullptr, true, true, false, BUILDFLAGS::NONE);
    // Two objects with three passes each make six entries, which leaves no room for a check or a
    // build.
    EXPECT_EQ(Log().size(), 6u);
}

// CheckCache answers whether a rebuild is needed for the given flags. The cache pointer shows the
// outcome: it stays the same when the recorder returns its old cache and changes when it builds a
// new one.
TEST_F(ExecutionTest, TheCacheTestSeesDataChangesAndRenderBuilds) {
    BaseObject* a = Recorder("a");
    document_->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
    BaseObject* first = a->GetCache();
    const HierarchyHelp editor{document_, BUILDFLAGS::NONE};
    const HierarchyHelp render{document_, BUILDFLAGS::INTERNALRENDERER};
    // The cache was just built without render flags, so it serves another such build but not one
    // for the renderer.
    EXPECT_FALSE(a->CheckCache(&editor));
    EXPECT_TRUE(a->CheckCache(&render));
    document_->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
    EXPECT_EQ(a->GetCache(), first);
    // A data change makes the cache stale even though the build flags are the same as before.
    a->SetDirty(DirtyFlags::Data);
    EXPECT_TRUE(a->CheckCache(&editor));
    document_->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
    BaseObject* second = a->GetCache();
    EXPECT_NE(second, first);
    // Nothing in the object changed here; the switch to a render build alone forces the new cache.
    // Afterwards the answers swap, and it is the editor build that would need a rebuild.
    document_->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::INTERNALRENDERER);
    EXPECT_NE(a->GetCache(), second);
    EXPECT_FALSE(a->CheckCache(&render));
    EXPECT_TRUE(a->CheckCache(&editor));
    EXPECT_EQ(static_cast<Int32>(BUILDFLAGS::INTERNALRENDERER | BUILDFLAGS::EXTERNALRENDERER),
              kBuildFlagsRenderMask);
}

TEST(DocumentMaterials, TheMaterialCountOnlyGrows) {
    BaseDocument* document = BaseDocument::Alloc();
    UInt32 last = document->GetHDirty(HDIRTYFLAGS::MATERIAL);
    // Compares with the count of the previous call and remembers the new one, so a second call
    // with nothing in between returns false.
    const auto grew = [&]() {
        const UInt32 now = document->GetHDirty(HDIRTYFLAGS::MATERIAL);
        const bool up = now > last;
        last = now;
        return up;
    };
    BaseMaterial* m = BaseMaterial::Alloc();
    document->InsertMaterial(m);
    EXPECT_TRUE(grew());
    EXPECT_FALSE(grew());
    m->SetDirty(DirtyFlags::Data);
    EXPECT_TRUE(grew());
    // This change is not read before the material leaves. The count must still rise, so a removed
    // material cannot take its share of the changes with it; a plain sum over the present
    // materials would drop here.
    m->SetDirty(DirtyFlags::Data);
    m->Remove();
    EXPECT_TRUE(grew());
    // The material no longer belongs to the document, so freeing it leaves the count alone.
    BaseMaterial::Free(m);
    EXPECT_FALSE(grew());
    // Object changes are counted separately and none were made.
    EXPECT_EQ(document->GetHDirty(HDIRTYFLAGS::OBJECT), 0u);
    BaseDocument::Free(document);
}

// Equal text must give equal hashes however the string was constructed. Differing hashes are
// checked for this one pair, since a hash cannot promise them for all texts.
TEST(HostStrings, TheHashFollowsTheText) {
    EXPECT_EQ(String("P1").GetHashCode(), String(std::string("P1")).GetHashCode());
    EXPECT_NE(String("P1").GetHashCode(), String("P2").GetHashCode());
    EXPECT_EQ(String().GetHashCode(), String("").GetHashCode());
}

// Before there are any points to measure, the radius comes from the size entry: half of (10, 20,
// 30) is (5, 10, 15), centred on the origin. Building the cache must not alter it.
TEST(PrimitiveBounds, ACubeNotBuiltYetIsBoundedByItsSize) {
    BaseObject* cube = BaseObject::Alloc(kCubeObjectType);
    cube->GetDataInstance()->SetVector(kCubeSize, Vector(10, 20, 30));
    EXPECT_EQ(cube->GetRad(), Vector(5, 10, 15));
    EXPECT_EQ(cube->GetMp(), Vector());
    cube->BuildCache();
    EXPECT_EQ(cube->GetRad(), Vector(5, 10, 15));
    BaseObject::Free(cube);
}

TEST_F(ExecutionTest, ASceneHooksPassRunsAmongTheObjectsPasses) {
    ASSERT_TRUE(
        RegisterSceneHookPlugin(kHookRecorderId, String("Hook"), 0, &HookRecorderData::Alloc, 3000, 0));
    // The fixture made the document before this hook was registered, so the lookup confirms that
    // the document has it before any pass runs.
    ASSERT_NE(document_->FindSceneHook(kHookRecorderId), nullptr);
    Recorder("a");
    ASSERT_TRUE(document_->ExecutePasses(nullptr, true, true, false, BUILDFLAGS::NONE));
    // The hook's single pass is sorted in with the object's three by priority. Its init and free
    // calls enclose the whole evaluation, coming before the lowest priority and after the highest.
    EXPECT_EQ(Log(), (std::vector<std::string>{"hook init", "a 1000", "hook 3000", "a 4999", "a 5001",
                                               "hook free"}));
    // Without expressions no pass runs; the hook still hears of the evaluation.
    Log().clear();
    ASSERT_TRUE(document_->ExecutePasses(nullptr, true, false, false, BUILDFLAGS::NONE));
    EXPECT_EQ(Log(), (std::vector<std::string>{"hook init", "hook free"}));
}

}  // namespace
}  // namespace cinema
