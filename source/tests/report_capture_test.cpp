/*
 * Checks what CaptureProjectorForReport reads from a projector object into a ReportRigCapture:
 * unit positions, grid offsets, rotation and whether the images fit. The fixture supplies one
 * projector at a known place, and the tests change its container, matrix or cache and capture
 * again, since a capture is a snapshot that does not follow later edits. Expected positions are
 * the projector's position plus the rig and unit offsets, added directly because the axes are
 * unrotated.
 */
#include "projector/object/report_capture.h"

#include <gtest/gtest.h>

#include <numbers>

#include "math/rotation_orders.h"
#include "projector/record/projector_params.h"
#include "projector_object_fixture.h"

namespace cinema {
namespace {

using testing::ProjectorObjectTest;

constexpr Float kDeg = std::numbers::pi / 180.0;

// Takes heading, pitch and bank in degrees as x, y and z; the conversion works in radians, hence
// the factor on each.
Matrix Rotated(const common_ketra::Vector3D& hpb_degrees, const Vector& position) {
    const common_ketra::HostLayoutMatrix m = common_ketra::RotationAnglesToMatrix(
        {hpb_degrees.x * kDeg, hpb_degrees.y * kDeg, hpb_degrees.z * kDeg}, common_ketra::kRotationHPB);
    const auto host = [](const common_ketra::Vector3D& v) { return Vector(v.x, v.y, v.z); };
    return Matrix(position, host(m.v1), host(m.v2), host(m.v3));
}

class ReportCaptureTest : public ProjectorObjectTest {
protected:
    // The base fixture is set up before the projector is made and torn down after it is freed, so
    // the projector lives wholly within it.
    void SetUp() override {
        ProjectorObjectTest::SetUp();
        op_ = NewProjector();
        op_->SetMl(Matrix(Vector(100, 450, -1200), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
    }
    void TearDown() override {
        BaseObject::Free(op_);
        ProjectorObjectTest::TearDown();
    }
    // Returns the projector's own container and not a copy, so a setting made through it is seen
    // by the next capture.
    BaseContainer& Data() { return *op_->GetDataInstance(); }
    void Stack(Int32 rows, Int32 columns) {
        Data().SetBool(kStackEnabled, true);
        Data().SetInt32(kStackUnits, rows);
        Data().SetInt32(kStackUnitsCross, columns);
    }
    BaseObject* op_ = nullptr;
};

TEST_F(ReportCaptureTest, StackingOffIsOneUnitAtTheCentre) {
    ReportRigCapture rig;
    ASSERT_TRUE(CaptureProjectorForReport(op_, rig));
    EXPECT_FALSE(rig.stacked);
    ASSERT_EQ(rig.rig_units.size(), 1u);
    const ReportRigUnit& unit = rig.rig_units[0];
    EXPECT_EQ(unit.row, 0);
    EXPECT_EQ(unit.column, 0);
    EXPECT_EQ(unit.offset, Vector(0, 0, 0));
    EXPECT_EQ(unit.world_position, Vector(100, 450, -1200));
    EXPECT_EQ(rig.rig_position, unit.world_position);
    EXPECT_FALSE(unit.residual);
    EXPECT_EQ(rig.rotation, Vector(0, 0, 0));
    EXPECT_TRUE(rig.outline_valid);  // the custom shift zone
    EXPECT_TRUE(rig.within_image_circle);
    // Without a generated hierarchy the rig sits at the offset 60016.
    Data().SetVector(kProjectorRigOffset, Vector(0, -20, 55));
    // The offset adds to the position: 450 - 20 = 430 and -1200 + 55 = -1145. The same rig is
    // filled again.
    ASSERT_TRUE(CaptureProjectorForReport(op_, rig));
    EXPECT_EQ(rig.rig_units[0].world_position, Vector(100, 430, -1145));
}

TEST_F(ReportCaptureTest, AStackedRigReportsItsUnitObjects) {
    Stack(2, 1);
    ReportRigCapture grid;
    ASSERT_TRUE(CaptureProjectorForReport(op_, grid));
    EXPECT_TRUE(grid.stacked);
    EXPECT_EQ(grid.units, 2);
    EXPECT_EQ(grid.units_cross, 1);
    EXPECT_GT(grid.pitch, 0.0);
    ASSERT_EQ(grid.rig_units.size(), 2u);
    // Without unit objects the units stand where the grid puts them.
    for (const ReportRigUnit& u : grid.rig_units) {
        // Two rows lie evenly about the centre, half a pitch each way; the sign for each row is
        // left open here.
        EXPECT_EQ(std::abs(u.offset.y), grid.pitch / 2.0);
        EXPECT_EQ(u.world_position, Vector(100, 450, -1200) + u.offset);
    }

    // A hand-built hierarchy plays the generated one: the root carries the rig offset, and each
    // child names its grid place by the row and column in its container.
    BaseObject* root = BaseObject::Alloc(kNullObjectType);
    root->SetMl(Matrix(Vector(0, -20, 55), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
    for (Int32 row : {0, 1}) {
        BaseObject* unit = BaseObject::Alloc(kNullObjectType);
        unit->GetDataInstance()->SetInt32(kStackUnitRow, row);
        unit->GetDataInstance()->SetInt32(kStackUnitColumn, 0);
        unit->SetRelPos(Vector(3, row == 0 ? -30 : 30, 7));
        unit->InsertUnderLast(root);
    }
    op_->SetCache(root);
    ReportRigCapture rig;
    ASSERT_TRUE(CaptureProjectorForReport(op_, rig));
    ASSERT_EQ(rig.rig_units.size(), 2u);
    for (const ReportRigUnit& u : rig.rig_units) {
        // Projector, root and unit positions add up: for row 0, x is 100 + 0 + 3 = 103, y is 450 -
        // 20 - 30 = 400 and z is -1200 + 55 + 7 = -1138.
        EXPECT_EQ(u.world_position, Vector(103, 430 + (u.row == 0 ? -30 : 30), -1138)) << u.row;
    }
    // The offset remains that of the grid even when the world position comes from a unit object.
    EXPECT_EQ(rig.rig_units[0].offset, grid.rig_units[0].offset);
    // 60019 decides whether the images fit.
    Data().SetBool(kProjectorRigFits, false);
    ASSERT_TRUE(CaptureProjectorForReport(op_, rig));
    EXPECT_FALSE(rig.within_image_circle);
}

TEST_F(ReportCaptureTest, RotationsAreReportedWithinPlusMinus180) {
    // A heading of 190 is the same direction as 190 - 360 = -170, the form the report must give.
    op_->SetMl(Rotated({190, 20, -30}, Vector(1, 2, 3)));
    ReportRigCapture rig;
    ASSERT_TRUE(CaptureProjectorForReport(op_, rig));
    EXPECT_NEAR(rig.rotation.x, -170.0, 1e-9);
    EXPECT_NEAR(rig.rotation.y, 20.0, 1e-9);
    EXPECT_NEAR(rig.rotation.z, -30.0, 1e-9);
    EXPECT_EQ(rig.rig_units[0].rotation, rig.rotation);
    const struct {
        // The range leaves out -180 and includes 180, so -180 and 540 both become 180. A result
        // just above -180 would miss by nearly 360, so the tolerance does not hide a wrong side.
        Float degrees, reported;
    } cases[] = {{190, -170}, {-180, 180}, {180, 180},   {540, 180},
                 {-190, 170}, {0, 0},      {-0.5, -0.5}, {360, 0}};
    for (const auto& c : cases)
        EXPECT_NEAR(ReportAngleDegrees(c.degrees * kDeg), c.reported, 1e-9) << c.degrees;
}

TEST_F(ReportCaptureTest, OnlyProjectorsWithAContainerAreCaptured) {
    ReportRigCapture rig;
    // Filled beforehand, so that equality with a new capture shows that a refused object also
    // clears old contents.
    rig.stacked = true;
    rig.rig_units.resize(3);
    BaseObject plain(kNullObjectType);
    EXPECT_FALSE(CaptureProjectorForReport(&plain, rig));
    EXPECT_EQ(rig, ReportRigCapture());
    EXPECT_FALSE(CaptureProjectorForReport(nullptr, rig));
    op_->RemoveDataInstance();
    EXPECT_FALSE(CaptureProjectorForReport(op_, rig));
    EXPECT_EQ(rig, ReportRigCapture());
}

}  // namespace
}  // namespace cinema
