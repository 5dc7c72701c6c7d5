// The evaluation passes of a projector object besides its build: the restored origin, the hidden helpers,
// the gate clearance sized to the scene and the scene box behind it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/document.h"
#include "host/execution.h"
#include "host/jobs.h"
#include "host/material.h"
#include "host/polygon_object.h"
#include "host/render.h"
#include "projector/object/evaluation.h"
#include "projector/object/lookups.h"
#include "projector/object/projector_generator.h"
#include "projector/object/scene_bounds.h"
#include "projector/object/view_refresh.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"
#include "projector_evaluation_fixture.h"

namespace cinema {
namespace {

void ExpectNear(const Vector& actual, const Vector& expected, double tolerance = 1e-9) {
    testing::ExpectNearVector(actual, expected, tolerance);
}

// Size is the full edge length, so a cube of 20 reaches 10 to each side of its position. The
// callers insert it into a document.
BaseObject* Cube(const Vector& position, double size) {
    BaseObject* cube = BaseObject::Alloc(kCubeObjectType);
    cube->GetDataInstance()->SetVector(kCubeSize, Vector(size));
    cube->SetRelPos(position);
    return cube;
}

struct ClearanceCase {
    // When false, no clearance is stored yet and the value in stored is only what is assumed, 2.0
    // in both such cases. The value is then written either way, but counts as changed only if
    // needed differs from it.
    bool present;
    Float stored;
    Float needed;
    bool write;
    // Separate from write, since a first write can store the value that was in force already.
    bool changed;
};

// Growing is immediate, while shrinking waits until stored exceeds needed x 1.15 x 1.15 x 1.01.
// For a need of 2 that limit is 2.67145, so 2.66 stays and 2.68 is replaced. An increase as tiny
// as 0.0000005 is not written, which keeps rounding noise from causing updates.
TEST(GateClearanceDecision, GrowsAtOnceAndShrinksOnlyPastTwoSteps) {
    for (const ClearanceCase& c : {
             ClearanceCase{false, 2.0, 2.0, true, false},  // the first write of 2 changes nothing
             ClearanceCase{false, 2.0, 2.3, true, true},
             ClearanceCase{true, 2.0, 2.3, true, true},  // grows at once
             ClearanceCase{true, 2.3, 2.3, false, false},
             ClearanceCase{true, 2.3, 2.0, false, false},  // 2.3 <= 2 x 1.15 x 1.15 x 1.01
             ClearanceCase{true, 3.0, 2.0, true, true},    // 3.0 > 2.6715
             // Either side of the threshold: two ladder steps (2.645) and the one per cent on top.
             ClearanceCase{true, 2.66, 2.0, false, false},
             ClearanceCase{true, 2.68, 2.0, true, true},
             ClearanceCase{true, 2.0, 2.0000005, false, false},
         }) {
        const ClearanceDecision d = DecideGateClearance(c.present, c.stored, c.needed);
        EXPECT_EQ(d.write, c.write) << c.present << " " << c.stored << " " << c.needed;
        EXPECT_EQ(d.changed, c.changed) << c.present << " " << c.stored << " " << c.needed;
    }
}

TEST(SceneBounds, LightsReachTheFarSideOfTheBox) {
    BaseObject* light = BaseObject::Alloc(kLightObjectType);
    // The light sits at the origin and shines along +Z: the box centre is 150 ahead and its
    // half-depth is 50, together 200.
    EXPECT_DOUBLE_EQ(MaxReachAlongLights(light, Vector(-10, -10, 100), Vector(10, 10, 200)), 200.0);
    // Turned away from the box: the box lies behind, no reach.
    light->SetMl(Matrix(Vector(), Vector(-1, 0, 0), Vector(0, 1, 0), Vector(0, 0, -1)));
    // Now the sum is -150 + 50 = -100, and a negative reach is given as 0.
    EXPECT_DOUBLE_EQ(MaxReachAlongLights(light, Vector(-10, -10, 100), Vector(10, 10, 200)), 0.0);
    // A light inside a hierarchy, moved and turned along +X: centre 150 away plus the half-extent 10.
    BaseObject* root = BaseObject::Alloc(kNullObjectType);
    root->SetRelPos(Vector(0, 0, 150));
    light->InsertUnder(root);
    // The offset is relative to root, so in the world the light is at (-150, 0, 150), level with
    // the box centre and 150 from it along X.
    light->SetMl(Matrix(Vector(-150, 0, 0), Vector(0, 0, -1), Vector(0, 1, 0), Vector(1, 0, 0)));
    EXPECT_DOUBLE_EQ(MaxReachAlongLights(root, Vector(-10, -10, 100), Vector(10, 10, 200)), 160.0);
    BaseObject::Free(root);
}

// The scene box is cached outside the document, so it is forgotten before and after each test;
// otherwise a box from an earlier test could be returned.
class SceneBoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSceneBoundsCache();
        document_ = BaseDocument::Alloc();
    }
    void TearDown() override {
        BaseDocument::Free(document_);
        ResetSceneBoundsCache();
    }
    BaseDocument* document_ = nullptr;
};

TEST_F(SceneBoundsTest, FloorAndSkyAloneGiveNoBox) {
    document_->InsertObject(BaseObject::Alloc(5104), nullptr);
    document_->InsertObject(BaseObject::Alloc(5105), nullptr);
    Vector min, max;
    // After false there is no box, so min and max are not looked at.
    EXPECT_FALSE(GetSceneBounds(document_, min, max));
}

TEST_F(SceneBoundsTest, TurnedAndHiddenObjectsAndTheRecomputation) {
    // This matrix also replaces the position set by Cube. The cube's X axis points along world Y
    // with length 2, so the half-size 10 becomes 20 there, while X and Z keep 10.
    BaseObject* cube = Cube(Vector(100, 0, 0), 20);
    // A quarter turn about Z: the cube's own axes swap, its world box stays 20 wide.
    cube->SetMl(Matrix(Vector(100, 0, 0), Vector(0, 2, 0), Vector(-1, 0, 0), Vector(0, 0, 1)));
    document_->InsertObject(cube, nullptr);
    BaseObject* hidden = Cube(Vector(-500, 0, 0), 10);
    // If it were counted, this cube would pull the smallest X down to -505.
    hidden->SetEditorMode(MODE_OFF);
    document_->InsertObject(hidden, nullptr);
    Vector min, max;
    ASSERT_TRUE(GetSceneBounds(document_, min, max));
    ExpectNear(min, Vector(90, -20, -10));
    ExpectNear(max, Vector(110, 20, 10));
    // Within 200 ms the box is kept; afterwards it follows the scene.
    document_->InsertObject(Cube(Vector(0, 0, 300), 2), nullptr);
    ASSERT_TRUE(GetSceneBounds(document_, min, max));
    ExpectNear(max, Vector(110, 20, 10));
    // The clock is moved by the test, one millisecond past the time the box is kept, so no real
    // waiting is needed.
    maxon::AdvanceClock(201);
    ASSERT_TRUE(GetSceneBounds(document_, min, max));
    // The new cube reaches 1 to each side of (0, 0, 300): it extends the box to X -1 and Z 301,
    // while the first cube still sets the other limits.
    ExpectNear(min, Vector(-1, -20, -10));
    ExpectNear(max, Vector(110, 20, 301));
    // Another document is computed at once.
    BaseDocument* other = BaseDocument::Alloc();
    // No clock step comes before this call, so the empty document's answer cannot be the box kept
    // for the first one.
    EXPECT_FALSE(GetSceneBounds(other, min, max));
    BaseDocument::Free(other);
}

// A free projector (its beam along +Z), the scene box forgotten around each test.
class EvaluationTest : public testing::ProjectorEvaluationTest {
protected:
    void SetUp() override {
        ProjectorEvaluationTest::SetUp();
        ResetSceneBoundsCache();
        bc().SetBool(kProjectorFreeFromTarget, true);
    }
    void TearDown() override {
        ResetSceneBoundsCache();
        ProjectorEvaluationTest::TearDown();
    }
};

TEST_F(EvaluationTest, ThreePassesAreAskedFor) {
    PriorityList list;
    EXPECT_TRUE(gen().AddToExecution(op_, &list));
    ASSERT_EQ(list.Entries().size(), 3u);
    EXPECT_EQ(list.Entries()[0].priority, 1000);
    EXPECT_EQ(list.Entries()[1].priority, 4999);
    EXPECT_EQ(list.Entries()[2].priority, 5001);
    // A missing object or list is accepted with true, and the list keeps its three entries.
    EXPECT_TRUE(gen().AddToExecution(nullptr, &list));
    EXPECT_TRUE(gen().AddToExecution(op_, nullptr));
    EXPECT_EQ(list.Entries().size(), 3u);
    EXPECT_EQ(gen().Execute(nullptr, nullptr, nullptr, 4999, EXECUTIONFLAGS::NONE), EXECUTIONRESULT::OK);
    EXPECT_EQ(gen().Execute(op_, nullptr, nullptr, 5001, EXECUTIONFLAGS::NONE), EXECUTIONRESULT::OK);
}

// Each step compares with the hash taken just before it, so every change has to show by itself and
// not through an earlier one.
TEST_F(EvaluationTest, TheStateHashFollowsNameMaterialsAndData) {
    const UInt64 start = gen().ComputeStateHash(op_, document_);
    EXPECT_EQ(gen().ComputeStateHash(op_, document_), start);
    op_->SetName(String("Renamed"));
    const UInt64 renamed = gen().ComputeStateHash(op_, document_);
    EXPECT_NE(renamed, start);
    BaseMaterial* material = BaseMaterial::Alloc();
    document_->InsertMaterial(material);
    const UInt64 inserted = gen().ComputeStateHash(op_, document_);
    EXPECT_NE(inserted, renamed);
    // Only the dirty count rises here, with no value edited, and that is enough to alter the hash.
    material->SetDirty(DirtyFlags::Data);
    const UInt64 changed = gen().ComputeStateHash(op_, document_);
    EXPECT_NE(changed, inserted);
    op_->SetDirty(DirtyFlags::Data);
    EXPECT_NE(gen().ComputeStateHash(op_, document_), changed);
    // Another document, and none.
    BaseDocument* other = BaseDocument::Alloc();
    EXPECT_NE(gen().ComputeStateHash(op_, other), gen().ComputeStateHash(op_, document_));
    EXPECT_NE(gen().ComputeStateHash(op_, nullptr), gen().ComputeStateHash(op_, document_));
    BaseDocument::Free(other);
}

TEST_F(EvaluationTest, TheMaterialPassRunsAgainOnlyAfterARenameOrAMaterialChange) {
    ASSERT_NE(Evaluate(), nullptr);
    EXPECT_TRUE(gen().materials_synced);
    // The stored hash has to match the state after the pass, including the materials the pass
    // itself added; otherwise the next evaluation would see a difference and run it again.
    EXPECT_EQ(gen().state_hash, gen().ComputeStateHash(op_, document_));
    ASSERT_NE(bc().GetDataPointer(kProjectorSlideMaterial), nullptr);
    // The pass makes sure of the slide link: with it gone, a pass that runs brings it back.
    const auto reruns = [this](const auto& change) {
        // Removing the link must not alter the hash by itself, or the calls with an empty change
        // would also report a run.
        bc().RemoveData(kProjectorSlideMaterial);
        change();
        Evaluate();
        return bc().GetDataPointer(kProjectorSlideMaterial) != nullptr;
    };
    EXPECT_FALSE(reruns([] {}));
    EXPECT_TRUE(reruns([this] { op_->SetName(String("Renamed")); }));
    // The quiet evaluation after each change shows that the new hash was stored, so one change
    // causes one run.
    EXPECT_FALSE(reruns([] {}));
    EXPECT_TRUE(reruns([this] { document_->GetFirstMaterial()->SetDirty(DirtyFlags::Data); }));
    EXPECT_FALSE(reruns([] {}));
}

TEST_F(EvaluationTest, WorkerEvaluationsQueueOneRedrawForAllProjectors) {
    maxon::ResetJobsAndTimers();
    ClearViewRefreshFlag();
    std::vector<BaseObject*> projectors{op_};
    for (int i = 0; i < 4; ++i) {
        projectors.push_back(BaseObject::Alloc(kProjectorObjectId));
        document_->InsertObject(projectors.back(), nullptr);
    }
    // Execute is called away from the main thread, where the materials are not synchronised; a
    // redraw is queued for the main thread instead.
    std::thread worker([&] {
        for (BaseObject* op : projectors) {
            op->GetNodeData<ProjectorGenerator>()->Execute(op, document_, nullptr, 1000,
                                                           EXECUTIONFLAGS::NONE);
        }
    });
    // Everything below reads what the worker wrote, so the thread has to be finished first.
    worker.join();
    // Five projectors were evaluated, yet one job waits: once the flag is up, further evaluations
    // add none.
    EXPECT_EQ(maxon::PendingMainThreadJobs(), 1u);
    EXPECT_TRUE(ViewRefreshQueued());
    for (BaseObject* op : projectors) EXPECT_FALSE(op->GetNodeData<ProjectorGenerator>()->materials_synced);
    EXPECT_EQ(maxon::RunMainThreadJobs(), 1u);
    // Running the job lowers the flag again, so that later worker evaluations can queue a new
    // redraw.
    EXPECT_FALSE(ViewRefreshQueued());
    // The main thread's evaluation synchronises them.
    Evaluate();
    for (BaseObject* op : projectors) EXPECT_TRUE(op->GetNodeData<ProjectorGenerator>()->materials_synced);
    // Jobs, timers and the flag outlast the document, so they are cleared for the tests that
    // follow.
    maxon::ResetJobsAndTimers();
    ClearViewRefreshFlag();
}

TEST_F(EvaluationTest, HelpersAndInactiveCachesAreHiddenInTheEditor) {
    BaseObject* cache = Evaluate();
    ASSERT_NE(cache, nullptr);
    // With an active projector only the helpers are hidden; the root of the cache stays visible.
    EXPECT_FALSE(cache->GetNBit(NBIT_EDITOR_HIDE));
    BaseObject* camera = FindProjectorCamera(cache);
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->GetNBit(NBIT_EDITOR_HIDE));
    Int32 lights = 0;
    for (BaseObject* child = cache->GetDown(); child; child = child->GetNext()) {
        if (child->GetName().Utf8().find("ProjectionLight") == std::string::npos) continue;
        ++lights;
        EXPECT_TRUE(child->GetNBit(NBIT_EDITOR_HIDE));
    }
    // Without this count the loop would pass even if no light had been found by name.
    EXPECT_GE(lights, 1);
    SetProjectorRowFlag(op_, kRowActive, false);
    // Taken afresh from the new evaluation, since the earlier cache may have been replaced by the
    // rebuild.
    BaseObject* inactive = Evaluate();
    ASSERT_NE(inactive, nullptr);
    EXPECT_TRUE(inactive->GetNBit(NBIT_EDITOR_HIDE));
    EXPECT_TRUE(FindProjectorCamera(inactive)->GetNBit(NBIT_EDITOR_HIDE));
    SetProjectorRowFlag(op_, kRowActive, true);
    EXPECT_FALSE(Evaluate()->GetNBit(NBIT_EDITOR_HIDE));
}

TEST_F(EvaluationTest, AStoredAxisHoldPositionIsRestoredAfterTheFirstBuild) {
    BaseContainer hold;
    hold.SetVector(kAxisHoldPosition, Vector(100, 20, -30));
    bc().SetContainer(kAxisHoldContainer, hold);
    ASSERT_NE(Evaluate(), nullptr);
    // The first evaluation's 4999 pass ran before the build: the object stays until the next one.
    ExpectNear(op_->GetMg().off, Vector());
    // The request stays up until the next evaluation, which moves the object, lowers the flag and
    // notes the position reached.
    EXPECT_TRUE(gen().restore_on_execute);
    Evaluate();
    ExpectNear(op_->GetMg().off, Vector(100, 20, -30));
    EXPECT_FALSE(gen().restore_on_execute);
    ExpectNear(gen().last_position, Vector(100, 20, -30));
    // With the flag down, a further evaluation leaves the object where it is.
    Evaluate();
    ExpectNear(op_->GetMg().off, Vector(100, 20, -30));
}

TEST_F(EvaluationTest, TheGateClearanceFollowsTheScene) {
    // The light of a free projector runs along +Z: a box 40 m ahead asks for 2.3 cm.
    document_->InsertObject(Cube(Vector(0, 0, 4000), 10), nullptr);
    Evaluate();
    EXPECT_FALSE(bc().GetDataPointer(kProjectorGateClearance) == nullptr);
    // The cube's far side is at 4005, and the clearance asked for is one ladder step above 2: 2 x
    // 1.15 = 2.3.
    EXPECT_NEAR(bc().GetFloat(kProjectorGateClearance), 2.3, 1e-9);
    // Floor and sky alone give no box: the clearance is left alone.
    BaseDocument* bare = BaseDocument::Alloc();
    bare->InsertObject(BaseObject::Alloc(5104), nullptr);
    bare->InsertObject(BaseObject::Alloc(5105), nullptr);
    // With the stored value removed, any write by the call below would show up as a value that
    // exists again.
    bc().RemoveData(kProjectorGateClearance);
    ResetSceneBoundsCache();
    UpdateGateClearanceFromScene(op_, bare);
    EXPECT_EQ(bc().GetDataPointer(kProjectorGateClearance), nullptr);
    BaseDocument::Free(bare);
}

}  // namespace
}  // namespace cinema
