/*
 * Exercises the change of a projector's lens to one that covers its throw ratio, and the solving
 * of its optics against the target afterwards. The tests start from Placed, which leaves an object
 * on lens 11 with its record read and its hold frame filled in. They then call the generator
 * directly, with no build in between, and read back the container, the cached record, the hold
 * frame and the object's position.
 */
#include "projector/object/lens_pick.h"

#include <gtest/gtest.h>

#include <string>

#include "host/jobs.h"
#include "host_frames.h"
#include "math/aim_geometry.h"
#include "optics_test_fixture.h"

namespace cinema {
namespace {

// On the test catalogue, model 1 offers lens 10 for a throw ratio of 1.6 (the only lens covering it) and
// lens 11 for none of 0.6, 1.0 or 2.5.
class LensPickTest : public testing::OpticsObjectTest {
protected:
    void SetUp() override {
        OpticsObjectTest::SetUp();
        maxon::SetMainThread();
    }
    // Model 1 on lens 11 at a throw ratio, placed and turned, as a build of lens 11 left it.
    BaseObject* Placed(Float throw_ratio) {
        BaseObject* op = MakeCatalogue(1, 11);
        BaseContainer& bc = Data(op);
        bc.SetFloat(kProjectorThrowRatio, throw_ratio);
        bc.SetFloat(kProjectorScreenWidth, 300.0);
        // No pick in these tests produces a count of 7, so a "7" found later proves that the field
        // was not written.
        bc.SetString(kProjectorLensCover, "7");
        // Turned about two axes, so that a slide along the beam cannot pass by following a world
        // axis.
        op->SetRelRot(Vector(0.5, -0.1, 0.0));
        op->SetRelPos(Vector(40, 250, -700));
        ProjectorGenerator& g = Generator(op);
        g.beam_frame = HostMatrixFromBeamFrame(common_ketra::MakeBeamFrame({0, 1, 0}, {0, 0, 1}, 0.0));
        const ResolvedProjector* record = g.GetCachedModelRecord(&bc);
        // An ASSERT can't be used in a function that returns a value, so the expectation records
        // the failure and the next line keeps a null record from being dereferenced.
        EXPECT_TRUE(record && record->id_lens == 11);
        if (!record) return op;
        const Matrix global = op->GetMg();
        const Vector pivot = record->body_bottom_point + record->mesh_shift;
        g.build_hold_frame.key_pivot = pivot;
        g.build_hold_frame.key_direction = record->proj_dir;
        g.build_hold_frame.key_valid = true;
        // The body's rotation comes from the beam's world frame and the record's projection
        // direction. It turns the pivot into world axes; a direction transform carries no
        // translation, so global.off is added separately.
        const Matrix body = HostMatrixFromBodyRotation(common_ketra::FrameFromDirection(
            BeamFrameFromHostMatrix(global * g.beam_frame), ToKetraDir(record->proj_dir)));
        g.build_hold_frame.lens_world_point = global.off + body.TransformDirection(pivot);
        g.build_hold_frame.lens_point_known = true;
        return op;
    }
};

TEST_F(LensPickTest, TheLensForTheThrowRatioIsMountedAndItsRecordRead) {
    for (const bool hold_axis : {false, true}) {
        SCOPED_TRACE(hold_axis);
        BaseObject* op = Placed(1.6);
        ProjectorGenerator& g = Generator(op);
        // Position and beam axis are taken before the pick, since the pick may move the object.
        const Vector lens = op->GetMg().off;
        const Vector axis = FromKetraDir(BeamFrameFromHostMatrix(op->GetMg() * g.beam_frame).forward);
        EXPECT_TRUE(g.PickLensForThrowRatio(op, &Data(op), hold_axis));
        EXPECT_EQ(Data(op).GetInt32(kProjectorLens), 10);
        EXPECT_EQ(Text(op, kProjectorLensCover), "1");
        EXPECT_EQ(g.build_hold_frame.pending_lens_id, 10);
        // Placed read the record for lens 11, so a valid record for lens 10 shows that the pick
        // read it again.
        EXPECT_TRUE(g.model_record_valid);
        EXPECT_EQ(g.model_record_lens, 10);
        const Vector moved = op->GetMg().off - lens;
        if (hold_axis) {
            // Lens 11 shifted the models by (-25, -10, 8): the lens slides along its beam.
            EXPECT_GT(moved.GetLength(), 1.0);
            // The cross product is zero for parallel vectors, forwards or backwards. It would also
            // be zero for no move at all, which the length check above rules out.
            EXPECT_LT(Cross(moved, axis).GetLength(), 1e-6);
            EXPECT_TRUE(g.moved_by_build);
        } else {
            EXPECT_EQ(moved, Vector());
        }
    }
}

TEST_F(LensPickTest, TheSameLensStillRefreshesItsCoverCount) {
    for (const Float ratio : {1.0, 2.5}) {
        BaseObject* op = Placed(ratio);
        // False means that the lens id stayed the same, not that nothing was written: the cover
        // text still goes from "7" to "0".
        EXPECT_FALSE(Generator(op).PickLensForThrowRatio(op, &Data(op), true));
        EXPECT_EQ(Data(op).GetInt32(kProjectorLens), 11);
        EXPECT_EQ(Text(op, kProjectorLensCover), "0");
        EXPECT_EQ(Generator(op).build_hold_frame.pending_lens_id, 0);
    }
}

TEST_F(LensPickTest, StepsThatDoNotApplyChangeNothing) {
    struct Case {
        const char* name;
        void (*change)(BaseContainer&);
    };
    // Each case changes one setting of an object that would otherwise move to lens 10 with a count
    // of "1", so lens 11 and "7" show that this setting alone stopped the pick.
    const Case cases[] = {
        {"locked lens", [](BaseContainer& bc) { bc.SetBool(kProjectorLensLock, true); }},
        {"custom projector", [](BaseContainer& bc) { bc.SetInt32(kProjectorKind, kCustomProjector); }},
        {"throw ratio 0.001", [](BaseContainer& bc) { bc.SetFloat(kProjectorThrowRatio, 0.001); }},
        {"no model", [](BaseContainer& bc) { bc.SetInt32(kProjectorModel, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseObject* op = Placed(1.6);
        // Applied after Placed, which sets its own throw ratio and expects to find the record of
        // lens 11.
        c.change(Data(op));
        EXPECT_FALSE(Generator(op).PickLensForThrowRatio(op, &Data(op), true));
        EXPECT_EQ(Data(op).GetInt32(kProjectorLens), 11);
        EXPECT_EQ(Text(op, kProjectorLensCover), "7");
    }
    // Without a catalogue the windows cannot be collected.
    BaseObject* op = Placed(1.6);
    // Switched only after Placed has read its record. The count then stays "7" rather than "0",
    // which keeps a failed collection apart from one where no lens covers the ratio.
    UseCatalogue(catalogue_->file().parent_path() / "missing.db");
    EXPECT_FALSE(Generator(op).PickLensForThrowRatio(op, &Data(op), true));
    EXPECT_EQ(Text(op, kProjectorLensCover), "7");
    EXPECT_FALSE(Generator(op).PickLensForThrowRatio(nullptr, &Data(op), true));
    EXPECT_FALSE(PickLensOnContainer(nullptr, nullptr));
}

TEST_F(LensPickTest, TheOpticsFollowTheTargetDistanceAfterALensChange) {
    BaseObject* op = Placed(1.6);
    BaseContainer& bc = Data(op);
    bc.SetInt32(kProjectorCalcMode, 1);
    ProjectorGenerator& g = Generator(op);
    const Float width = bc.GetFloat(kProjectorScreenWidth);
    const Float ratio = bc.GetFloat(kProjectorThrowRatio);
    // Within 0.001 of the pivot, free, in throw-distance mode or without an anchor: no re-solve.
    g.anchor = op->GetMg().off + Vector(0, 0, 0.0005);
    g.anchor_valid = true;
    g.KeepTargetDistanceOnLensChange(op, &bc, nullptr);
    EXPECT_EQ(bc.GetFloat(kProjectorScreenWidth), width);
    EXPECT_EQ(bc.GetFloat(kProjectorThrowRatio), ratio);
    // Now far beyond the 0.001 limit, so in the checks that follow only the changed setting or the
    // cleared flag can prevent a solve.
    g.anchor = op->GetMg().off + op->GetMg().v3 * 450.0;
    for (const auto& [id, value] : {std::pair<Int32, Int32>{kProjectorFreeFromTarget, 1},
                                    std::pair<Int32, Int32>{kProjectorCalcMode, 2}}) {
        // Copied before SetData overwrites it and put back after the check, so the next case again
        // differs in one setting only.
        const GeData kept = *bc.GetDataPointer(id);
        bc.SetData(id, GeData(value));
        g.KeepTargetDistanceOnLensChange(op, &bc, nullptr);
        EXPECT_EQ(bc.GetFloat(kProjectorThrowRatio), ratio) << id;
        bc.SetData(id, kept);
    }
    g.anchor_valid = false;
    g.KeepTargetDistanceOnLensChange(op, &bc, nullptr);
    EXPECT_EQ(bc.GetFloat(kProjectorThrowRatio), ratio);

    // 450 cm away the screen width is kept and the throw ratio follows.
    g.anchor_valid = true;
    g.KeepTargetDistanceOnLensChange(op, &bc, g.GetCachedModelRecord(&bc));
    // Width times throw ratio is the throw distance. Placed starts at 300 * 1.6 = 480, so
    // untouched values would fail; with the width kept at 300 the ratio becomes 450 / 300 = 1.5.
    EXPECT_NEAR(bc.GetFloat(kProjectorScreenWidth) * bc.GetFloat(kProjectorThrowRatio), 450.0, 1e-6);
}

}  // namespace
}  // namespace cinema
