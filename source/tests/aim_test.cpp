/*
 * Checks how a projector object is turned and kept on its beam: building a rotation from a
 * direction, turning it into angles and back, storing the aim state, writing a rotation past a
 * protection tag, and holding the beam axis when the built model changes. The plain tests call
 * free functions; the fixture tests work on one object and the state in its generator. For the
 * axis tests that state is set by hand: the object is placed first, then the traces of a finished
 * build are recorded from that placement. A test then passes in another model record and measures
 * where the lens point went relative to the old axis.
 */
#include "projector/object/aim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <thread>

#include "host/jobs.h"
#include "host_frames.h"
#include "math/rotation_orders.h"
#include "projector/record/projector_params.h"
#include "projector_object_fixture.h"

namespace cinema {
namespace {

constexpr Float kPi = std::numbers::pi;

void ExpectNear(const Vector& a, const Vector& b, Float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Compares the three axes only; the offset is left out, so a wrong position does not show here.
void ExpectSameAxes(const Matrix& a, const Matrix& b, Float tolerance) {
    ExpectNear(a.v1, b.v1, tolerance);
    ExpectNear(a.v2, b.v2, tolerance);
    ExpectNear(a.v3, b.v3, tolerance);
}

// A rotation from three seeded angles (any rotation comes out of some).
Matrix RandomRotation(std::mt19937_64& random) {
    // The six draws serve as the coordinates of a direction and an up reference. Their lengths do
    // not matter to the rotation, so the range of plus or minus pi only spreads the directions.
    std::uniform_real_distribution<Float> angle(-kPi, kPi);
    return LookAlongMatrix(Vector(angle(random), angle(random), angle(random)),
                           Vector(angle(random), angle(random), angle(random)));
}

// The object owns the tag, and the returned pointer is for reading it back. The position lock is
// set as well, so a test can see that releasing the rotation leaves it alone.
BaseTag* ProtectionTag(BaseObject* op, Int32 lock) {
    BaseTag* tag = op->MakeTag(kProtectionTagType);
    tag->GetDataInstance()->SetInt32(kProtectionPosition, 1);
    tag->GetDataInstance()->SetInt32(kProtectionRotation, lock);
    return tag;
}

// Gives each test a new projector and an empty job queue. The test thread is declared the main
// thread, which decides whether a lock is released at once or through a job.
class AimTest : public testing::ProjectorObjectTest {
protected:
    void SetUp() override {
        ProjectorObjectTest::SetUp();
        maxon::SetMainThread();
        maxon::ResetJobsAndTimers();
        op_ = NewProjector();
    }
    void TearDown() override {
        // The object goes before the base fixture is torn down. A test that puts op_ under a
        // parent must therefore take it out again before it frees that parent.
        BaseObject::Free(op_);
        maxon::ResetJobsAndTimers();
        ProjectorObjectTest::TearDown();
    }
    BaseObject* op_ = nullptr;
};

TEST(LookAlong, ZAlongTheDirectionWithTheUpReference) {
    // The length of the direction, here 5, has no influence: Z along Z with Y up is the identity.
    ExpectSameAxes(LookAlongMatrix(Vector(0, 0, 5), Vector(0, 1, 0)), Matrix(), 1e-15);
    // Z goes to +X and Y stays up, so X must be Y cross Z = (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    ExpectSameAxes(LookAlongMatrix(Vector(3, 0, 0), Vector(0, 1, 0)),
                   Matrix(Vector(), Vector(0, 0, -1), Vector(0, 1, 0), Vector(1, 0, 0)), 1e-15);
    // A direction this short counts as none and gives exactly the identity instead of a division
    // by nearly zero.
    EXPECT_EQ(LookAlongMatrix(Vector(1e-11, 0, 0), Vector(0, 1, 0)), Matrix());
    std::mt19937_64 random(7);
    std::uniform_real_distribution<Float> coordinate(-1.0, 1.0);
    for (int i = 0; i < 200; ++i) {
        const Vector direction(coordinate(random), coordinate(random), coordinate(random));
        const Vector up(coordinate(random), coordinate(random), coordinate(random));
        const Matrix m = LookAlongMatrix(direction, up);
        ExpectNear(m.v3, direction.GetNormalized(), 1e-12);
        ExpectNear(Cross(m.v1, m.v2), m.v3, 1e-12);  // a proper rotation
        EXPECT_NEAR(Dot(m.v1, up), 0.0, 1e-12);      // the up reference lies in the Y-Z plane
        // The dot product with v1 leaves two choices for Y, up or down; this one rules out the
        // upside-down result.
        EXPECT_GE(Dot(m.v2, up), 0.0);
    }
}

TEST(LookAlong, AnglesOfOrderSixSetTheMatrixBack) {
    std::mt19937_64 random(11);
    // Straight up and straight down are the poles of the pitch, where heading and bank are not
    // unique. They need an up reference other than Y, which would be parallel to the direction.
    std::vector<Matrix> rotations = {Matrix(), LookAlongMatrix(Vector(0, 1, 0), Vector(0, 0, 1)),
                                     LookAlongMatrix(Vector(0, -1, 0), Vector(1, 0, 0))};
    for (int i = 0; i < 300; ++i) rotations.push_back(RandomRotation(random));
    for (const Matrix& m : rotations) {
        const common_ketra::HostLayoutMatrix layout{
            {}, {m.v1.x, m.v1.y, m.v1.z}, {m.v2.x, m.v2.y, m.v2.z}, {m.v3.x, m.v3.y, m.v3.z}};
        const common_ketra::Vector3D hpb =
            common_ketra::MatrixToRotationAngles(layout, common_ketra::kRotationHPB, true);
        BaseObject object(kNullObjectType);
        object.SetRelRot(Vector(hpb.x, hpb.y, hpb.z));
        // The matrices are compared and not the angles, since different angle triples can give the
        // same rotation.
        ExpectSameAxes(object.GetMl(), m, 1e-12);
    }
}

TEST(AimState, StoredInHostAxes) {
    common_ketra::AimState state;
    state.edge = {0.6, 0.8, 0.0};
    state.inverted = 1;
    state.sweep = 0.3;
    state.valid = 1;
    BaseContainer bc;
    WriteAimState(&bc, state);
    // Y and Z change places on the way into the container: (0.6, 0.8, 0) is stored as (0.6, 0,
    // 0.8). Reading swaps them back.
    EXPECT_EQ(bc.GetVector(kProjectorAimUp), Vector(0.6, 0.0, 0.8));
    EXPECT_TRUE(bc.GetBool(kProjectorAimFlag));
    EXPECT_EQ(bc.GetFloat(kProjectorAimAngle), 0.3);
    common_ketra::AimState back;
    ReadAimState(back, &bc);
    EXPECT_EQ(back.edge, state.edge);
    EXPECT_EQ(back.inverted, 1);
    EXPECT_EQ(back.sweep, 0.3);
    EXPECT_EQ(back.valid, 1);

    // An invalid state writes nothing; a short up reference reads as invalid.
    BaseContainer empty;
    WriteAimState(&empty, common_ketra::AimState());
    EXPECT_FALSE(empty.Contains(kProjectorAimUp));
    // The length is the square root of 0.12, about 0.35, far from the unit length of a stored
    // edge.
    bc.SetVector(kProjectorAimUp, Vector(0.2, 0.2, 0.2));
    ReadAimState(back, &bc);
    EXPECT_EQ(back.valid, 0);
    // A missing container clears the state that is passed in, so nothing of an earlier read stays
    // behind.
    ReadAimState(back, nullptr);
    EXPECT_EQ(back.valid, 0);
    EXPECT_EQ(back.sweep, 0.0);
}

TEST_F(AimTest, ALockedProtectionTagStillLetsTheObjectBeAimed) {
    BaseObject* parent = BaseObject::Alloc(kNullObjectType);
    // The turned parent makes local and global axes differ. Otherwise the test could not tell that
    // the angles are applied locally while stored_rotation holds the global axes.
    parent->SetMl(LookAlongMatrix(Vector(1, 0, 1), Vector(0, 1, 0)));
    op_->InsertUnder(parent);
    for (const Int32 lock : {0, 1, 7}) {
        SCOPED_TRACE(lock);
        BaseTag* tag = ProtectionTag(op_, lock);
        const Vector angles(0.4, -0.2, 1.1);
        // Cleared in each round, so that the check below proves this call set it.
        Generator(op_).hold_flag = false;
        Generator(op_).ApplyAimRotation(op_, angles);
        ExpectSameAxes(op_->GetMl(), HostMatrixFromRotationAngles(angles), 1e-12);
        // The lock is lifted only for the write: the value found before, 0, 1 or 7, has to be back
        // afterwards.
        EXPECT_EQ(tag->GetDataInstance()->GetInt32(kProtectionRotation), lock);
        EXPECT_EQ(tag->GetDataInstance()->GetInt32(kProtectionPosition), 1);
        EXPECT_TRUE(Generator(op_).hold_flag);
        const Matrix global = op_->GetMg();
        EXPECT_EQ(Generator(op_).stored_rotation, Matrix(Vector(), global.v1, global.v2, global.v3));
        // The tag goes first, so that no lock is on during the reset and the tag of the next round
        // is again the first of its type.
        BaseTag::Free(tag);
        op_->SetMl(Matrix());
    }
    // Without the lift the lock keeps the rotation.
    ProtectionTag(op_, 1);
    // The counter-check: a plain SetRelRot under the same lock leaves the identity, so the
    // rotations above did not get through for lack of a working lock.
    op_->SetRelRot(Vector(0.4, 0, 0));
    EXPECT_EQ(op_->GetMl(), Matrix());
    op_->Remove();
    BaseObject::Free(parent);
}

TEST_F(AimTest, AWorldRotationIsBroughtIntoTheParentsSpace) {
    BaseObject* parent = BaseObject::Alloc(kNullObjectType);
    // The parent is turned a quarter about Y. If the world rotation were written as the local one,
    // the object would end up turned by that quarter too much.
    parent->SetMl(Matrix(Vector(5, 6, 7), Vector(0, 0, -1), Vector(0, 1, 0), Vector(1, 0, 0)));
    op_->InsertUnder(parent);
    const Matrix world = LookAlongMatrix(Vector(1, 2, 3), Vector(0, 1, 0));
    Generator(op_).ApplyWorldAimRotation(op_, world);
    ExpectSameAxes(op_->GetMg(), world, 1e-12);
    op_->Remove();
    BaseObject::Free(parent);
}

TEST_F(AimTest, ReleasingTheRotationLockWritesOnlyWhatItMust) {
    struct Case {
        const char* name;
        bool tag;
        bool has_lock;
        Int32 lock;
        bool written;
    };
    // A tag without a stored lock is written too, so it ends with an explicit 0. A stored 0 is
    // left alone, which avoids marking the tag dirty for nothing.
    const Case cases[] = {
        {"locked", true, true, 1, true},
        {"unlocked", true, true, 0, false},
        {"no lock stored", true, false, 0, true},
        {"no tag", false, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseObject* op = NewProjector();
        BaseTag* tag = nullptr;
        if (c.tag) {
            tag = op->MakeTag(kProtectionTagType);
            if (c.has_lock) tag->GetDataInstance()->SetInt32(kProtectionRotation, c.lock);
        }
        BaseTag* second = op->MakeTag(kProtectionTagType);
        second->GetDataInstance()->SetInt32(kProtectionRotation, 3);
        // For the unlocked case the value is 0 before and after; only the dirty count shows
        // whether a write took place.
        const UInt32 before = tag ? tag->GetDirty(DirtyFlags::Data) : 0;
        ReleaseProjectorRotationLock(op);
        if (tag) {
            // The default of -1 separates a stored 0 from a key that is still missing.
            EXPECT_EQ(tag->GetDataInstance()->GetInt32(kProtectionRotation, -1), c.written ? 0 : c.lock);
            EXPECT_EQ(tag->GetDirty(DirtyFlags::Data) != before, c.written);
        } else {
            // The first tag of the type is the one: here the second tag made is the first.
            EXPECT_EQ(second->GetDataInstance()->GetInt32(kProtectionRotation), 0);
        }
        if (tag) {
            EXPECT_EQ(second->GetDataInstance()->GetInt32(kProtectionRotation), 3);
        }
        BaseObject::Free(op);
    }
    ReleaseProjectorRotationLock(nullptr);
    EXPECT_EQ(maxon::PendingMainThreadJobs(), 0u);
}

TEST_F(AimTest, OffTheMainThreadTheWriteIsQueued) {
    BaseTag* tag = ProtectionTag(op_, 1);
    // The new thread is not the main thread, so the call may only queue. Joining at once keeps the
    // checks below free of a race.
    std::thread([this] { ReleaseProjectorRotationLock(op_); }).join();
    EXPECT_EQ(tag->GetDataInstance()->GetInt32(kProtectionRotation), 1);
    ASSERT_EQ(maxon::PendingMainThreadJobs(), 1u);
    maxon::RunMainThreadJobs();
    EXPECT_EQ(tag->GetDataInstance()->GetInt32(kProtectionRotation), 0);

    // Nothing to release queues nothing; a job whose object was freed does nothing.
    std::thread([this] { ReleaseProjectorRotationLock(op_); }).join();
    // The lock is already 0 from the job above, and this is found before anything is queued.
    EXPECT_EQ(maxon::PendingMainThreadJobs(), 0u);
    BaseObject* other = NewProjector();
    ProtectionTag(other, 1);
    std::thread([other] { ReleaseProjectorRotationLock(other); }).join();
    BaseObject::Free(other);
    // The job still runs and is counted, although its object is gone; it must notice that and not
    // touch the freed memory.
    EXPECT_EQ(maxon::RunMainThreadJobs(), 1u);
}

// A catalogue record of a resolved model: its base pivot, the lens's mesh shift and projection direction.
ResolvedProjector ModelRecord(const Vector& mesh_shift, const Vector& direction) {
    ResolvedProjector record;
    record.from_database = true;
    // The base pivot of a build is this point plus the mesh shift: (0, -20, 55) + (1.5, -2, 12) =
    // (1.5, -22, 67) for the switched lens below.
    record.body_bottom_point = Vector(0, -20, 55);
    record.mesh_shift_valid = true;
    record.mesh_shift = mesh_shift;
    record.proj_dir_valid = true;
    record.proj_dir = direction;
    return record;
}

// The world rotation of a body whose projection direction (host axes) the beam frame carries.
Matrix BodyRotation(const Matrix& world_beam, const Vector& direction) {
    return HostMatrixFromBodyRotation(
        common_ketra::FrameFromDirection(BeamFrameFromHostMatrix(world_beam), ToKetraDir(direction)));
}

// A catalogue projector in base mode 1, turned and placed, as its last build with `built` left it: the
// beam frame aimed along its Z axis with a bank, the build key of `built` and the world base pivot.
class LensSwitchHoldTest : public AimTest {
protected:
    void SetUp() override {
        AimTest::SetUp();
        Place();
    }
    // A new object placed as above.
    void Place() {
        // Starts over with a new object, so a loop can call this for each case without carrying
        // over state from the last one.
        BaseObject::Free(op_);
        op_ = NewProjector();
        BaseContainer& bc = *op_->GetDataInstance();
        bc.SetInt32(kProjectorKind, kCatalogueProjector);
        bc.SetInt32(kProjectorPlacementMode, 1);
        bc.SetBool(kProjectorFreeFromTarget, false);
        bc.SetFloat(kProjectorBank, 0.3);
        op_->SetRelRot(Vector(0.7, -0.25, 0.1));
        op_->SetRelPos(Vector(120, 340, -60));
        ProjectorGenerator& g = Generator(op_);
        // The forward axis (0, 1, 0) is host Z after the swap of Y and Z, and the bank equals the
        // one stored in the container.
        g.beam_frame = HostMatrixFromBeamFrame(common_ketra::MakeBeamFrame({0, 1, 0}, {0, 0, 1}, 0.3));
        // Has to come last, because it derives the world points from the placement and beam frame
        // set above.
        Built(built_);
    }
    // The state a build of the record leaves.
    void Built(const ResolvedProjector& record) {
        ProjectorGenerator& g = Generator(op_);
        const Matrix global = op_->GetMg();
        const Vector pivot = record.body_bottom_point + record.mesh_shift;
        g.build_hold_frame.key_pivot = pivot;
        g.build_hold_frame.key_direction = record.proj_dir.GetNormalized();
        g.build_hold_frame.key_valid = true;
        // Despite the field's name this is the base pivot in the world: the pivot, measured from
        // the lens point, is turned with the body and added to it.
        g.build_hold_frame.lens_world_point =
            LensPoint() + BodyRotation(global * g.beam_frame, record.proj_dir).TransformDirection(pivot);
        g.build_hold_frame.lens_point_known = true;
    }
    Vector LensPoint() const { return op_->GetMg() * -Generator(op_).GetAxisPointLocal(op_); }
    Vector BeamAxis() const {
        return FromKetraDir(BeamFrameFromHostMatrix(op_->GetMg() * Generator(op_).beam_frame).forward);
    }
    // How far the point lies from the line through `on` along `axis`.
    static Float OffAxis(const Vector& point, const Vector& on, const Vector& axis) {
        // The cross product with a unit axis gives the perpendicular distance: an offset of (3, 4,
        // 9) from a line along Z gives 5. Sliding along the axis does not count.
        return Cross(point - on, axis.GetNormalized()).GetLength();
    }

    const ResolvedProjector built_ = ModelRecord(Vector(), Vector(0, 0, -1));
    // Both the pivot and the projection direction differ from built_, so the body turns relative
    // to the beam as well as shifting.
    const ResolvedProjector switched_ = ModelRecord(Vector(1.5, -2, 12), Vector(0.05, 0, -1));
};

TEST_F(LensSwitchHoldTest, ALensSwitchKeepsTheBeamAxis) {
    for (const bool with_target : {false, true}) {
        SCOPED_TRACE(with_target);
        Place();
        ProjectorGenerator& g = Generator(op_);
        const Vector lens = LensPoint();
        const Vector axis = BeamAxis();
        const Matrix rotation = op_->GetMl();
        if (with_target) {
            // The target sits 30 units above a point on the axis, so aiming at it would visibly
            // turn the object; the rotation check below expects no turn.
            g.anchor = lens + axis * 700.0 + Vector(0, 30, 0);
            g.anchor_valid = true;
        }
        g.KeepAxisOnBuildChange(op_, &switched_);
        // Without this the axis check would also pass if the call did nothing.
        EXPECT_GT((LensPoint() - lens).GetLength(), 1.0);  // it moved
        EXPECT_LT(OffAxis(LensPoint(), lens, axis), 1e-6);
        ExpectSameAxes(op_->GetMl(), rotation, 0.0);
        EXPECT_TRUE(g.moved_by_build);
        EXPECT_TRUE(g.last_position_valid);
        EXPECT_EQ(g.last_position, op_->GetMg().off);
        ExpectNear(g.build_hold_frame.key_pivot, Vector(1.5, -22, 67), 1e-12);
        ExpectNear(g.build_hold_frame.key_direction, Vector(0.05, 0, -1).GetNormalized(), 1e-15);

        // A chain of lens changes keeps the axis of the first (with a target, the build between them aims
        // the body first).
        if (with_target) continue;
        // Works from the key and pivot the previous call left, not from a new build. Going back to
        // the first record must therefore return the lens to its starting point.
        g.KeepAxisOnBuildChange(op_, &built_);
        EXPECT_LT(OffAxis(LensPoint(), lens, axis), 1e-6);
        ExpectNear(LensPoint(), lens, 1e-9);  // back where it started
    }
}

TEST_F(LensSwitchHoldTest, AHeldAxisCentreKeepsItsOffsetInTheObjectsFrame) {
    ProjectorGenerator& g = Generator(op_);
    const Vector lens = LensPoint();
    const Vector axis = BeamAxis();
    g.hold_mode = 6;
    g.held = true;
    g.held_position = lens;
    g.axis_offset = Vector(0, 0, 150);
    // Moves the object's origin 150 along its own Z while the held lens point stays, which is how
    // a held axis centre relates the two. The assertion below makes sure the recorded build still
    // fits.
    op_->SetMg(Matrix(lens + op_->GetMg().TransformDirection(g.axis_offset), op_->GetMg().v1, op_->GetMg().v2,
                      op_->GetMg().v3));
    ASSERT_LT((LensPoint() - lens).GetLength(), 1e-9);
    g.KeepAxisOnBuildChange(op_, &switched_);
    EXPECT_LT(OffAxis(g.held_position, lens, axis), 1e-6);
    ExpectNear(op_->GetMg().off, g.held_position + op_->GetMg().TransformDirection(g.axis_offset), 1e-9);
}

TEST_F(LensSwitchHoldTest, OtherProjectorsAndStatesDoNotMove) {
    struct Case {
        const char* name;
        void (*change)(BaseContainer&, ProjectorGenerator&, ResolvedProjector&);
    };
    // Each case breaks one condition of a setup that would otherwise move, so a failure points to
    // that condition.
    const Case cases[] = {
        {"base mode 2", [](BaseContainer& bc, ProjectorGenerator&,
                           ResolvedProjector&) { bc.SetInt32(kProjectorPlacementMode, 2); }},
        {"custom projector", [](BaseContainer& bc, ProjectorGenerator&,
                                ResolvedProjector&) { bc.SetInt32(kProjectorKind, kCustomProjector); }},
        {"no model in the record",
         [](BaseContainer&, ProjectorGenerator&, ResolvedProjector& r) { r.from_database = false; }},
        {"no build yet", [](BaseContainer&, ProjectorGenerator& g,
                            ResolvedProjector&) { g.build_hold_frame.key_valid = false; }},
        {"no lens point", [](BaseContainer&, ProjectorGenerator& g,
                             ResolvedProjector&) { g.build_hold_frame.lens_point_known = false; }},
        {"held target",
         [](BaseContainer&, ProjectorGenerator& g, ResolvedProjector&) {
             g.hold_mode = 2;
             g.held = true;
             g.held_position = Vector(1, 2, 3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place();
        ProjectorGenerator& g = Generator(op_);
        ResolvedProjector record = switched_;
        c.change(*op_->GetDataInstance(), g, record);
        const Matrix placed = op_->GetMl();
        const BuildHoldFrame frame = g.build_hold_frame;
        const Vector held = g.held_position;
        g.KeepAxisOnBuildChange(op_, &record);
        EXPECT_EQ(op_->GetMl(), placed);
        // The key stays as it was too, unlike in the next test, where the hold applies but the
        // move is too small.
        EXPECT_EQ(g.build_hold_frame, frame);
        EXPECT_EQ(g.held_position, held);
        EXPECT_FALSE(g.moved_by_build);
    }
    Generator(op_).KeepAxisOnBuildChange(op_, nullptr);
    Generator(op_).KeepAxisOnBuildChange(nullptr, &switched_);
}

TEST_F(LensSwitchHoldTest, AHoldWithinAThousandthWritesTheKeyAndLensPointOnly) {
    ProjectorGenerator& g = Generator(op_);
    const Matrix placed = op_->GetMl();
    // The shift of 0.0004 changes the pivot to (0, -20, 55.0004), which is below the step that
    // moves the object but still a new key.
    const ResolvedProjector nearly = ModelRecord(Vector(0, 0, 0.0004), Vector(0, 0, -1));
    // Cleared so that the check below can show that no position was recorded without a move.
    g.last_position_valid = false;
    g.KeepAxisOnBuildChange(op_, &nearly);
    EXPECT_EQ(op_->GetMl(), placed);
    EXPECT_FALSE(g.moved_by_build);
    EXPECT_FALSE(g.last_position_valid);
    EXPECT_EQ(g.build_hold_frame.key_pivot, Vector(0, -20, 55.0004));
    ExpectNear(g.build_hold_frame.lens_world_point,
               LensPoint() + BodyRotation(op_->GetMg() * g.beam_frame, nearly.proj_dir)
                                 .TransformDirection(g.build_hold_frame.key_pivot),
               1e-3);
}

}  // namespace
}  // namespace cinema
