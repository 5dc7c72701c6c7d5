/*
 * Checks how an object's heading, pitch and bank angles become the axes of its local matrix and
 * are read back from it. Angles go in through SetRelRot, the result is read with GetMl, and
 * GetRelRot turns the axes into angles again. The cases run from exact quarter turns through
 * random angles on a scaled, moved object to the vertical pitch, where angles are not unique, and
 * end with tags that lock rotation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "host/object.h"

namespace cinema {
namespace {

constexpr Float kPi = std::numbers::pi;

void ExpectNear(const Vector& a, const Vector& b, Float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Leaves the offset out, since a rotation concerns the axes alone.
void ExpectSameAxes(const Matrix& a, const Matrix& b, Float tolerance) {
    ExpectNear(a.v1, b.v1, tolerance, "v1");
    ExpectNear(a.v2, b.v2, tolerance, "v2");
    ExpectNear(a.v3, b.v3, tolerance, "v3");
}

struct Turn {
    const char* name;
    Vector hpb;
    Matrix axes;
};

TEST(ObjectRotation, EachAngleTurnsClockwiseAboutItsAxis) {
    const Float q = kPi / 2.0;
    // Matrix takes the offset first, then v1, v2 and v3. A heading of 90 degrees sends X to (0, 0,
    // 1) and Z to (-1, 0, 0), leaving Y alone.
    const Turn turns[] = {
        {"none", Vector(), Matrix()},
        {"heading", Vector(q, 0, 0), Matrix(Vector(), Vector(0, 0, 1), Vector(0, 1, 0), Vector(-1, 0, 0))},
        {"pitch", Vector(0, q, 0), Matrix(Vector(), Vector(1, 0, 0), Vector(0, 0, -1), Vector(0, 1, 0))},
        {"bank", Vector(0, 0, q), Matrix(Vector(), Vector(0, -1, 0), Vector(1, 0, 0), Vector(0, 0, 1))},
        // Pitch first (Y onto -Z), then the heading (-Z onto +X).
        {"heading and pitch", Vector(q, q, 0),
         Matrix(Vector(), Vector(0, 0, 1), Vector(1, 0, 0), Vector(0, 1, 0))},
    };
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.name);
        BaseObject object(kNullObjectType);
        object.SetRelRot(turn.hpb);
        ExpectSameAxes(object.GetMl(), turn.axes, 1e-15);
    }
}

TEST(ObjectRotation, AnglesComeBackAndScaleAndPositionStay) {
    std::mt19937_64 random(20240611);
    // Stops short of half a turn, where pi and -pi are the same rotation and the angle could come
    // back with the other sign.
    std::uniform_real_distribution<Float> around(-kPi + 1e-6, kPi - 1e-6);
    // Stays off the vertical, where heading and bank turn about the same line and cannot be told
    // apart.
    std::uniform_real_distribution<Float> tilt(-kPi / 2.0 + 1e-3, kPi / 2.0 - 1e-3);
    for (int i = 0; i < 500; ++i) {
        const Vector hpb(around(random), tilt(random), around(random));
        BaseObject object(kNullObjectType);
        // Three different lengths, so a scale lost or moved to another axis shows up.
        object.SetMl(Matrix(Vector(1, 2, 3), Vector(2, 0, 0), Vector(0, 3, 0), Vector(0, 0, 4)));
        object.SetRelRot(hpb);
        const Matrix& m = object.GetMl();
        ExpectNear(m.off, Vector(1, 2, 3), 0.0, "position");
        EXPECT_NEAR(m.v1.GetLength(), 2.0, 1e-12);
        EXPECT_NEAR(m.v2.GetLength(), 3.0, 1e-12);
        EXPECT_NEAR(m.v3.GetLength(), 4.0, 1e-12);
        EXPECT_NEAR(Dot(m.v1, m.v2), 0.0, 1e-12);
        EXPECT_NEAR(Dot(m.v2, m.v3), 0.0, 1e-12);
        // A positive product means the axes were not mirrored, which lengths and right angles
        // alone would not reveal.
        EXPECT_GT(Dot(Cross(m.v1, m.v2), m.v3), 0.0);
        ExpectNear(object.GetRelRot(), hpb, 1e-9, "angles");
    }
}

// With the pitch vertical, GetRelRot gives heading 0 and leaves the rest of the turn to the other
// angles. The 1.1 put in does not come back, so the axes rebuilt from the angles are compared
// instead.
TEST(ObjectRotation, StraightUpOrDownTheAnglesStillGiveTheAxes) {
    for (const Float pitch : {kPi / 2.0, -kPi / 2.0}) {
        for (const Float bank : {0.0, 0.4, -2.5}) {
            BaseObject object(kNullObjectType);
            object.SetRelRot(Vector(1.1, pitch, bank));
            const Matrix turned = object.GetMl();
            const Vector angles = object.GetRelRot();
            EXPECT_EQ(angles.x, 0.0);
            BaseObject again(kNullObjectType);
            again.SetRelRot(angles);
            ExpectSameAxes(again.GetMl(), turned, 1e-12);
        }
    }
}

TEST(ObjectRotation, TheFirstProtectionTagsRotationLockKeepsTheAxes) {
    struct Case {
        const char* name;
        Int32 first_rotation;
        Int32 second_rotation;
        bool turns;
    };
    const Case cases[] = {
        {"unlocked", 0, 1, true},
        {"locked", 1, 0, false},
        {"any non-zero locks", -3, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseObject object(kNullObjectType);
        BaseTag* first = object.MakeTag(kProtectionTagType);
        BaseTag* second = object.MakeTag(kProtectionTagType);
        ASSERT_TRUE(first && second);
        // Position and scale locks are set in each case, to show that they do not hold the
        // rotation.
        first->GetDataInstance()->SetInt32(kProtectionPosition, 1);
        first->GetDataInstance()->SetInt32(kProtectionScale, 1);
        first->GetDataInstance()->SetInt32(kProtectionRotation, c.first_rotation);
        second->GetDataInstance()->SetInt32(kProtectionRotation, c.second_rotation);
        object.SetRelRot(Vector(0.3, 0.2, 0.1));
        // A new object has the identity matrix, so a refused rotation leaves it exactly equal to
        // Matrix().
        EXPECT_EQ(object.GetMl() == Matrix(), !c.turns);
    }
}

}  // namespace
}  // namespace cinema
