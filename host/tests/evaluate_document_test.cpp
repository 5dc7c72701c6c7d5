// The host program's evaluation of an opened scene: pass after pass until the document settles. A generator
// that rebuilds its cache on every pass, or a hook that queues a job on every pass, does not keep it from
// settling; a change left for the next pass does.
#include <gtest/gtest.h>

#include "host/document.h"
#include "host/execution.h"
#include "host/jobs.h"
#include "host/plugins.h"
#include "scene_steps.h"

namespace cinema {
namespace {

constexpr Int32 kChurnId = 1099101;

// What the generator does in each pass (container entries of the object).
constexpr Int32 kMovesLeft = 1;    // passes in which a queued job still moves the object
constexpr Int32 kChangesLeft = 2;  // passes in which a queued job still marks the object's data changed

// Builds a new cache on every pass and queues a main-thread job on every pass; the job moves the object or
// marks its data changed while the counters last.
class ChurnData : public ObjectData {
public:
    static NodeData* Alloc() { return new ChurnData(); }
    bool AddToExecution(BaseObject* op, PriorityList* list) override {
        return list->Add(op, EXECUTIONPRIORITY_INITIAL, EXECUTIONFLAGS::NONE);
    }
    EXECUTIONRESULT Execute(BaseObject* op, BaseDocument*, BaseThread*, Int32, EXECUTIONFLAGS) override {
        maxon::ExecuteOnMainThread([op] {
            BaseContainer& bc = *op->GetDataInstance();
            if (const Int32 moves = bc.GetInt32(kMovesLeft); moves > 0) {
                op->SetRelPos(op->GetRelPos() + Vector(1.0, 0.0, 0.0));
                bc.SetInt32(kMovesLeft, moves - 1);
            } else if (const Int32 changes = bc.GetInt32(kChangesLeft); changes > 0) {
                bc.SetInt32(kChangesLeft, changes - 1);
                op->SetDirty(DirtyFlags::Data);
            }
        });
        return EXECUTIONRESULT::OK;
    }
    BaseObject* GetVirtualObjects(BaseObject*, const HierarchyHelp*) override {
        return BaseObject::Alloc(kNullObjectType);
    }
};

class EvaluateDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        maxon::SetMainThread();
        maxon::ResetJobsAndTimers();
        PluginRegistry::Instance().Clear();
        ASSERT_TRUE(
            RegisterObjectPlugin(kChurnId, String("Churn"), 0, &ChurnData::Alloc, String(), nullptr, 0));
        document_ = BaseDocument::Alloc();
    }
    void TearDown() override {
        BaseDocument::Free(document_);
        PluginRegistry::Instance().Clear();
        maxon::ResetJobsAndTimers();
    }
    BaseDocument* document_ = nullptr;
};

TEST_F(EvaluateDocumentTest, SettlesOnceAPassChangesNothing) {
    const struct {
        const char* what;
        Int32 moves, changes;
        int passes;
        bool settled;
    } rows[] = {
        {"only rebuilds and queues jobs", 0, 0, 1, true},
        {"moves in two passes", 2, 0, 3, true},
        {"changes its data in three passes", 0, 3, 4, true},
        {"moves, then changes its data", 1, 2, 4, true},
        {"keeps moving", 100, 0, halyx_host::kMaxEvaluationPasses, false},
    };
    for (const auto& row : rows) {
        BaseObject* op = BaseObject::Alloc(kChurnId);
        ASSERT_NE(op, nullptr);
        document_->InsertObject(op, nullptr);
        op->GetDataInstance()->SetInt32(kMovesLeft, row.moves);
        op->GetDataInstance()->SetInt32(kChangesLeft, row.changes);
        const halyx_host::EvaluationResult result = halyx_host::EvaluateDocument(document_);
        EXPECT_EQ(result.passes, row.passes) << row.what;
        EXPECT_EQ(result.settled, row.settled) << row.what;
        EXPECT_NE(op->GetCache(), nullptr) << row.what;
        EXPECT_EQ(maxon::PendingMainThreadJobs(), 0u) << row.what;
        op->Remove();
        BaseObject::Free(op);
    }
    EXPECT_FALSE(halyx_host::EvaluateDocument(nullptr).settled);
}

}  // namespace
}  // namespace cinema
