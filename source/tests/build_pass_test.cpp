// The build pass of a projector object through the host's evaluation: the reuse of an unchanged cache, moves
// that count, renderer switches, the beam frame it records (and the two readers of it), the camera and the
// projection lights of a rig.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/document.h"
#include "host/execution.h"
#include "host/render.h"
#include "host/tags.h"
#include "host_frames.h"
#include "math/projection_cone.h"
#include "projector/assembly/gate_box.h"
#include "projector/assembly/gobo_cache.h"
#include "projector/assembly/projection_light.h"
#include "projector/object/build_pass.h"
#include "projector/object/lookups.h"
#include "projector/object/projector_generator.h"
#include "projector/record/projector_params.h"
#include "projector_evaluation_fixture.h"
#include "shader/testpattern_shader.h"
#include "texture_ram_disk.h"

namespace cinema {
namespace {

void ExpectNear(const Vector& actual, const Vector& expected, double tolerance = 1e-9) {
    testing::ExpectNearVector(actual, expected, tolerance);
}

Vector FromPlain(const common_ketra::Vector3D& v) {
    return Vector(v.x, v.y, v.z);
}

Int32 CountNamed(const BaseObject* first, const std::string& part) {
    Int32 n = 0;
    for (const BaseObject* op = first; op; op = op->GetNext()) {
        if (op->GetName().Utf8().find(part) != std::string::npos) ++n;
        n += CountNamed(op->GetDown(), part);
    }
    return n;
}

class BuildPassTest : public testing::ProjectorEvaluationTest {
protected:
    void SetEngine(Int32 engine) {
        document_->GetActiveRenderData()->GetDataInstance()->SetInt32(RDATA_RENDERENGINE, engine);
    }
};

TEST_F(BuildPassTest, AnUnchangedProjectorKeepsItsCacheUntilItMoves) {
    BaseObject* first = Evaluate();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName().Utf8(), "BoxOrigin");
    EXPECT_EQ(Evaluate(), first);
    EXPECT_EQ(Evaluate(), first);
    // 0.00005 cm is no move; 0.001 cm is one.
    op_->SetRelPos(op_->GetRelPos() + Vector(0.00005, 0.0, 0.0));
    EXPECT_EQ(Evaluate(), first);
    op_->SetRelPos(op_->GetRelPos() + Vector(0.001, 0.0, 0.0));
    BaseObject* moved = Evaluate();
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, first);
    EXPECT_EQ(Evaluate(), moved);
}

TEST_F(BuildPassTest, CheckDirtyMarksAMoveOfMoreThanTheThreshold) {
    ASSERT_NE(Evaluate(), nullptr);
    const UInt32 before = op_->GetDirty(DirtyFlags::Data);
    const Vector origin = op_->GetRelPos();
    struct Case {
        Vector offset;
        bool marks;
    };
    for (const Case& c : {Case{Vector(0.00005, 0, 0), false}, Case{Vector(0, 0, 0.00005), false},
                          Case{Vector(0.001, 0, 0), true}, Case{Vector(0, -0.001, 0), true}}) {
        op_->SetRelPos(origin + c.offset);
        const UInt32 count = op_->GetDirty(DirtyFlags::Data);
        gen().CheckDirty(op_, document_);
        EXPECT_EQ(op_->GetDirty(DirtyFlags::Data) != count, c.marks) << c.offset.x << " " << c.offset.y;
    }
    // A turn of the X axis counts; the Y axis alone is not compared.
    op_->SetRelPos(origin);
    const UInt32 count = op_->GetDirty(DirtyFlags::Data);
    EXPECT_TRUE(
        MovedSinceBuild(Matrix(Vector(), Vector(1, 0.00002, 0), Vector(0, 1, 0), Vector(0, 0, 1)), Matrix()));
    EXPECT_FALSE(
        MovedSinceBuild(Matrix(Vector(), Vector(1, 0, 0), Vector(0.5, 1, 0), Vector(0, 0, 1)), Matrix()));
    EXPECT_GT(op_->GetDirty(DirtyFlags::Data), before);
    EXPECT_EQ(op_->GetDirty(DirtyFlags::Data), count);
}

TEST_F(BuildPassTest, TheGoboRendererAndARenderBuildRebuild) {
    BaseObject* standard = Evaluate();
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(gen().render_mode, 0);
    SetEngine(kRenderEngineGobo);
    BaseObject* viewport = Evaluate();
    EXPECT_NE(viewport, standard);
    EXPECT_EQ(gen().render_mode, 1);
    EXPECT_EQ(Evaluate(), viewport);
    BaseObject* render = Evaluate(BUILDFLAGS::INTERNALRENDERER);
    EXPECT_NE(render, viewport);
    EXPECT_EQ(gen().render_mode, 2);
    EXPECT_EQ(BuildRenderMode(document_, BUILDFLAGS::EXTERNALRENDERER), 2);
    EXPECT_EQ(BuildRenderMode(document_, BUILDFLAGS::ISOLATION), 1);
    SetEngine(kRenderEngineStandard);
    EXPECT_EQ(BuildRenderMode(document_, BUILDFLAGS::INTERNALRENDERER), 0);
    EXPECT_EQ(BuildRenderMode(nullptr, BUILDFLAGS::NONE), 0);
}

TEST_F(BuildPassTest, AFreeProjectorShinesAlongItsZWithoutBank) {
    bc().SetBool(kProjectorFreeFromTarget, true);
    bc().SetFloat(kProjectorBank, 0.7);
    BaseObject* root = Evaluate();
    ASSERT_NE(root, nullptr);
    // Recorded as X -right, Y up, Z -forward: the beam along +Z, up +Y, right +X.
    const Matrix& frame = gen().beam_frame;
    ExpectNear(frame.v1, Vector(-1, 0, 0));
    ExpectNear(frame.v2, Vector(0, 1, 0));
    ExpectNear(frame.v3, Vector(0, 0, -1));
    ExpectNear(gen().unbanked_beam_frame.v3, frame.v3);
    ExpectNear(UnaimedBeamFrame().v1, frame.v1);
    // No body direction from the build: the body's -Z is turned onto the beam, upright.
    ExpectNear(root->GetMl().TransformDirection(Vector(0, 0, -1)), Vector(0, 0, 1));
    ExpectNear(root->GetMl().v2, Vector(0, 1, 0));
    EXPECT_TRUE(gen().built_matrix_valid);
}

TEST_F(BuildPassTest, BothReadersOfTheBeamFrameSeeTheAimedBeam) {
    op_->SetRelPos(Vector(10, 20, 30));
    gen().anchor = Vector(310, 20, 30);
    gen().anchor_valid = true;
    bc().SetFloat(kProjectorBank, 0.25);
    ASSERT_NE(Evaluate(), nullptr);
    const Matrix world = op_->GetMg();
    // The object turned to its target: the beam runs from the lens towards the anchor.
    const Vector beam = (gen().anchor - world * -gen().GetAxisPointLocal(op_)).GetNormalized();
    ExpectNear(beam, Vector(1, 0, 0), 1e-6);
    const common_ketra::BeamFrame read = BeamFrameFromHostMatrix(world * gen().beam_frame);
    ExpectNear(FromKetraDir(read.forward), beam, 1e-6);
    common_ketra::ConeDescription cone;
    ASSERT_TRUE(gen().ReadConeDescription(op_, cone));
    // The cone keeps the frame's axes: the light leaves along -forward.
    ExpectNear(FromPlain(cone.forward), -beam, 1e-6);
    ExpectNear(FromPlain(cone.up), FromKetraDir(read.up), 1e-9);
    // The bank turns the picture about the beam; the unbanked frame keeps it level.
    const common_ketra::BeamFrame level = BeamFrameFromHostMatrix(world * gen().unbanked_beam_frame);
    ExpectNear(FromKetraDir(level.forward), beam, 1e-6);
    EXPECT_NEAR(FromKetraDir(level.up).y, 1.0, 1e-6);
    EXPECT_NEAR(Dot(FromKetraDir(read.up), FromKetraDir(level.up)), std::cos(0.25), 1e-6);
    // Published points: the world lens pivot and the anchor.
    ExpectNear(bc().GetVector(kProjectorRigOffset), world * -gen().GetAxisPointLocal(op_), 1e-9);
    EXPECT_TRUE(bc().GetBool(kProjectorAnchorWritten));
    ExpectNear(bc().GetVector(kProjectorAnchorWorld), gen().anchor);
}

TEST_F(BuildPassTest, TheProjectorCameraIsMadeOnceAndKeptWithItsTags) {
    BaseObject* root = Evaluate();
    BaseObject* camera = FindProjectorCamera(root);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetType(), kCameraObjectType);
    EXPECT_EQ(camera->GetUp(), root);
    BaseTag* protection = camera->GetTag(kProtectionTagType);
    ASSERT_NE(protection, nullptr);
    for (const Int32 id : {kProtectionPosition, kProtectionRotation, kProtectionScale}) {
        EXPECT_EQ(protection->GetDataInstance()->GetInt32(id), 1) << id;
    }
    EXPECT_TRUE(protection->GetBit(BIT_HIDE_IN_MANAGER));
    // Focus distance s x tr + 0.01 with the gate scale of the build.
    const double aspect =
        static_cast<double>(bc().GetInt32(kProjectorMatrixV)) / bc().GetInt32(kProjectorMatrixH);
    const double s = common_ketra::ProjectionGateScale(1.5, aspect, 0.0, 0.0, 2.0);
    EXPECT_EQ(camera->GetDataInstance()->GetInt32(1123), 1);
    EXPECT_NEAR(camera->GetDataInstance()->GetFloat(1122), s * 1.5 + 0.01, 1e-12);
    // The camera looks along the body's beam (its -Z) inside the root.
    ExpectNear(camera->GetMl().v3, Vector(0, 0, -1));

    // A rebuild takes the camera out of the old cache, tags and all.
    BaseTag* extra = camera->MakeTag(kPhongTagType);
    ASSERT_NE(extra, nullptr);
    op_->SetDirty(DirtyFlags::Data);
    BaseObject* again = Evaluate();
    ASSERT_NE(again, root);
    EXPECT_EQ(FindProjectorCamera(again), camera);
    EXPECT_EQ(camera->GetTags().size(), 2u);
    EXPECT_EQ(CountNamed(again, "ProjectorCamera"), 1);
}

struct RigLightCase {
    const char* name;
    bool per_unit;
    Int32 root_lights;
    Int32 unit_lights;
};

class RigLightTest : public BuildPassTest, public ::testing::WithParamInterface<RigLightCase> {};

TEST_P(RigLightTest, LightsGoToTheUnitsOrTheRoot) {
    const RigLightCase& c = GetParam();
    bc().SetInt32(kProjectorKind, kCustomProjector);
    bc().SetBool(kStackEnabled, true);
    bc().SetInt32(kStackUnits, 2);
    bc().SetInt32(kStackUnitsCross, 1);
    bc().SetInt32(kFrameChoice, 1);
    bc().SetBool(kStackGatePerUnit, c.per_unit);
    BaseObject* root = Evaluate();
    ASSERT_NE(root, nullptr);
    Int32 on_root = 0;
    Int32 on_units = 0;
    for (BaseObject* child = root->GetDown(); child; child = child->GetNext()) {
        if (child->GetType() == kLightObjectType) ++on_root;
        if (child->GetDataInstance()->GetDataPointer(kStackUnitRow))
            on_units += CountNamed(child->GetDown(), "ProjectionLight");
    }
    EXPECT_EQ(on_root, c.root_lights);
    EXPECT_EQ(on_units, c.unit_lights);
}

// The name (on the texture RAM disk) of the picture a gobo light under `unit` shows, or empty.
std::string GoboPictureOf(const BaseObject* unit) {
    for (const BaseObject* child = unit->GetDown(); child; child = child->GetNext()) {
        if (child->GetType() != kRendererLightType) continue;
        const BaseContainer* picture = child->GetDataInstance()->GetContainerInstance(GOBOLIGHT_PICTURE);
        if (!picture) return {};
        const std::string path = picture->GetFilename(GOBOLIGHT_PICTURE_PATH).Utf8();
        return path.substr(path.rfind('/') + 1);
    }
    return {};
}

TEST_F(BuildPassTest, EachUnitOfARigKeepsItsOwnViewportGoboPicture) {
    ResetGoboCaches();
    ASSERT_TRUE(RegisterTestPatternShader());
    SetEngine(kRenderEngineGobo);
    bc().SetInt32(kProjectorKind, kCustomProjector);
    bc().SetBool(kStackEnabled, true);
    bc().SetInt32(kStackUnits, 2);
    bc().SetInt32(kStackUnitsCross, 1);
    bc().SetInt32(kFrameChoice, 1);
    bc().SetBool(kStackGatePerUnit, true);
    Evaluate();  // the slide material is made on the main thread
    op_->SetDirty(DirtyFlags::Data);
    BaseObject* root = Evaluate();
    ASSERT_NE(root, nullptr);
    std::vector<std::string> pictures;
    for (BaseObject* child = root->GetDown(); child; child = child->GetNext()) {
        if (child->GetDataInstance()->GetDataPointer(kStackUnitRow)) pictures.push_back(GoboPictureOf(child));
    }
    // The two units' windows differ (each has its own shift), so each has its own file, and the second
    // unit's picture does not replace the first's.
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_NE(pictures[0], pictures[1]);
    for (const std::string& name : pictures) {
        EXPECT_FALSE(name.empty());
        EXPECT_TRUE(TextureRamDisk::Exists(String(name))) << name;
    }
    EXPECT_EQ(UnitGoboSlot(0, 0), 1);
    EXPECT_EQ(UnitGoboSlot(1, 0), 65);
    EXPECT_EQ(UnitGoboSlot(0, 2), 3);
    ResetGoboCaches();
}

INSTANTIATE_TEST_SUITE_P(Rigs, RigLightTest,
                         ::testing::Values(RigLightCase{"OnePerUnit", true, 0, 2},
                                           RigLightCase{"OneOnTheRoot", false, 1, 0}),
                         [](const ::testing::TestParamInfo<RigLightCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace cinema
