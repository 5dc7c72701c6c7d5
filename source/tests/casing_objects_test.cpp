// The host side of a procedural casing and the conversion of library meshes into polygon objects.
#include "projector/record/casing_frame.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "projector/assembly/polygon_objects.h"
#include "small_generators_fixture.h"

namespace cinema {
namespace {

using testing::SmallGeneratorsTest;
constexpr double kPi = std::numbers::pi;

// Sets the three values that decide the horizontal limit of the lens; the other fields keep their
// defaults.
CasingParams Casing(Float width, Float diameter, Float offset_x) {
    CasingParams c;
    c.body_width = width;
    c.lens_diameter = diameter;
    c.lens_offset_x = offset_x;
    return c;
}

// Compares axis by axis, so the tolerance applies to each coordinate and a failure names the one
// that is off.
void ExpectNear(const Vector& a, const Vector& b, double tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The whole lens must stay on the face, so the offset may go as far as half the width minus half
// the diameter: (80 - 16) / 2 = 32 to either side. A lens as wide as the face leaves 0. One of 90
// would give a limit of -5, which counts as 0, so the lens is centred.
TEST(CasingFrame, OffsetsAreHeldOnTheFrontFace) {
    struct Case {
        Float width, diameter, offset_x, expected;
    };
    const Case cases[] = {
        {80.0, 16.0, 50.0, 32.0}, {80.0, 16.0, -50.0, -32.0}, {80.0, 16.0, 10.0, 10.0},
        {80.0, 80.0, 50.0, 0.0},  {80.0, 90.0, -5.0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ResolveProceduralCasingFrame(Casing(c.width, c.diameter, c.offset_x)).lens_offset_x,
                         c.expected)
            << c.width << " " << c.diameter << " " << c.offset_x;
    }
    // The vertical limit follows the height in the same way: (40 - 16) / 2 = 12, so -30 is held at
    // -12.
    CasingParams tall;
    tall.body_height = 40.0;
    tall.lens_diameter = 16.0;
    tall.lens_offset_y = -30.0;
    EXPECT_DOUBLE_EQ(ResolveProceduralCasingFrame(tall).lens_offset_y, -12.0);
}

// The front face lies at z = 0 with the body behind it in +z, so a straight lens of length 15 ends
// at z = -15 and projects along -z.
TEST(CasingFrame, StraightBent90AndBent180Lenses) {
    CasingParams straight;
    straight.lens_type = 0;
    straight.lens_diameter = 16.0;
    straight.lens_l1 = 15.0;
    const CasingFrame s = ResolveProceduralCasingFrame(straight);
    ExpectNear(s.lens_exit, Vector(0, 0, -15), 1e-12);
    ExpectNear(s.projection_direction, Vector(0, 0, -1), 1e-12);
    EXPECT_DOUBLE_EQ(s.l1_eff, 15.0);
    EXPECT_DOUBLE_EQ(s.roll, -kPi / 2.0);

    CasingParams bent = straight;
    bent.lens_type = 1;
    // An L1 of 5 is too short for this bent lens of diameter 16, and the frame raises it to 13.
    // Code that builds or places the lens has to use l1_eff and not the record's lens_l1.
    bent.lens_l1 = 5.0;
    const CasingFrame b = ResolveProceduralCasingFrame(bent);
    EXPECT_DOUBLE_EQ(b.l1_eff, 13.0);
    // At rotation 0 a bent-90 lens projects upwards.
    ExpectNear(b.projection_direction, Vector(0, 1, 0), 1e-12);

    // The doubly bent lens sends the light back over the body, along +z. Its L1 of 15, copied from
    // the straight lens, is long enough and stays as it is.
    CasingParams folded = straight;
    folded.lens_type = 2;
    const CasingFrame f = ResolveProceduralCasingFrame(folded);
    EXPECT_DOUBLE_EQ(f.l1_eff, 15.0);
    ExpectNear(f.projection_direction, Vector(0, 0, 1), 1e-12);
}

// Values such as 12.3 and 33.3 have no exact binary form, so even a harmless-looking conversion
// there and back could change their last bit. Everything here is within its limits and must pass
// through untouched.
TEST(SanitizeProceduralCasing, AValidRecordStaysBitForBit) {
    CasingParams c;
    c.body_width = 80.0;
    c.body_height = 40.0;
    c.body_depth = 110.0;
    c.lens_offset_x = 12.3;
    c.lens_offset_y = -4.7;
    c.lens_type = 1;
    c.lens_diameter = 16.1;
    c.lens_l1 = 15.3;
    c.lens_l2 = 20.7;
    c.lens_l3 = 14.9;
    c.lens_rotation = 33.3;
    CasingParams sanitized = c;
    SanitizeProceduralCasing(sanitized);
    // Compares the bit patterns because == would miss a change between 0.0 and -0.0. The lens type
    // is an integer and is simply widened.
    const auto bits = [](const CasingParams& p) {
        return std::vector<std::uint64_t>{
            std::bit_cast<std::uint64_t>(p.body_width),    std::bit_cast<std::uint64_t>(p.body_height),
            std::bit_cast<std::uint64_t>(p.body_depth),    std::bit_cast<std::uint64_t>(p.lens_offset_x),
            std::bit_cast<std::uint64_t>(p.lens_offset_y), std::uint64_t(p.lens_type),
            std::bit_cast<std::uint64_t>(p.lens_diameter), std::bit_cast<std::uint64_t>(p.lens_l1),
            std::bit_cast<std::uint64_t>(p.lens_l2),       std::bit_cast<std::uint64_t>(p.lens_l3),
            std::bit_cast<std::uint64_t>(p.lens_rotation)};
    };
    EXPECT_EQ(bits(sanitized), bits(c));
    // A record that is sanitised once is sanitised for good.
    CasingParams wild = Casing(-3.0, 500.0, 900.0);
    wild.lens_type = 7;
    SanitizeProceduralCasing(wild);
    // Sanitising the result again must change nothing; otherwise a record would drift with each
    // pass.
    CasingParams again = wild;
    SanitizeProceduralCasing(again);
    EXPECT_EQ(again, wild);
    // Values out of range go to the nearest limit, not back to a default: the width of -3 becomes
    // 1 and the lens type 7 becomes 2.
    EXPECT_DOUBLE_EQ(wild.body_width, 1.0);
    EXPECT_EQ(wild.lens_type, 2);
}

TEST(SanitizeProceduralCasing, RotationsFoldIntoOneTurn) {
    // The range includes 0 and excludes 360, so 360 folds to 0. Negative angles come up from
    // below: -30 + 360 = 330.
    for (const auto& [in, out] : {std::pair{370.0, 10.0}, {-30.0, 330.0}, {0.0, 0.0}, {360.0, 0.0}}) {
        CasingParams c;
        c.lens_rotation = in;
        SanitizeProceduralCasing(c);
        EXPECT_DOUBLE_EQ(c.lens_rotation, out) << in;
    }
}

TEST(PolygonObjectFromArrays, CopiesArraysWithCornerUvs) {
    HostMeshArrays arrays;
    arrays.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // The second polygon is a triangle, which the host stores as a quad whose third and fourth
    // corners are the same point.
    arrays.polygons = {{0, 1, 2, 3}, {0, 2, 3, 3}};
    arrays.uvs = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    PolygonObject* op = PolygonObjectFromArrays(arrays);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->Points(), arrays.points);
    ASSERT_EQ(op->GetPolygonCount(), 2);
    EXPECT_EQ(op->Polygons()[1], CPolygon(0, 2, 3, 3));
    // Exactly one update is sent for the finished object.
    EXPECT_EQ(op->GetUpdateCount(), 1u);
    auto* uvw = dynamic_cast<UVWTag*>(op->GetTag(kUvwTagType));
    ASSERT_NE(uvw, nullptr);
    ASSERT_EQ(uvw->GetDataCount(), 2);
    // The arrays hold one UV per point, but the tag holds four per polygon. Polygon 1 uses points
    // 0, 2, 3 and 3, so it gets their UVs in that order, the last one twice.
    EXPECT_EQ(uvw->Get(1), (UVWStruct{{0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 0}}));
    delete op;
}

// Each case breaks one thing in a copy of a mesh that is otherwise good, so a null result can be
// put down to that one fault.
TEST(PolygonObjectFromArrays, RefusesWhatItCannotBuild) {
    HostMeshArrays good;
    good.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    good.polygons = {{0, 1, 2, 2}};
    struct Case {
        const char* what;
        HostMeshArrays arrays;
    };
    Case cases[] = {{"no points", good},
                    {"no polygons", good},
                    {"index past the points", good},
                    {"negative index", good}};
    cases[0].arrays.points.clear();
    cases[1].arrays.polygons.clear();
    // Three points have the indices 0 to 2, so 3 is the first one out of range.
    cases[2].arrays.polygons[0].d = 3;
    cases[3].arrays.polygons[0].b = -1;
    for (const Case& c : cases) EXPECT_EQ(PolygonObjectFromArrays(c.arrays), nullptr) << c.what;
    // Uses the unbroken mesh, so the refused allocation is the only reason left for a null result.
    FailNextPolygonObjectAllocations(1);
    EXPECT_EQ(PolygonObjectFromArrays(good), nullptr);
    FailNextPolygonObjectAllocations(0);
    // Without one UV per point there is no UVW tag.
    HostMeshArrays short_uvs = good;
    // Two UVs for three points cannot be assigned, so the mesh is still built but goes without the
    // tag.
    short_uvs.uvs = {{0, 0, 0}, {1, 0, 0}};
    PolygonObject* op = PolygonObjectFromArrays(short_uvs);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->GetTag(kUvwTagType), nullptr);
    delete op;
}

TEST(MeshToPolygonObject, EightPointsWithSevenUvsGiveNoUvwTag) {
    common_ketra::ModelGeometry mesh;
    // Point 5 comes out as (0.05, 0.02, 0.1), since 5 % 2 is 1 and 5 / 4 is 1 in whole numbers.
    // The checks below use it to follow the conversion.
    for (int i = 0; i < 8; ++i) mesh.vertices.push_back({0.01 * i, 0.02 * (i % 2), 0.1 * (i / 4)});
    for (int i = 0; i < 7; ++i) mesh.uvs.push_back({0.1 * i, 0.2});
    mesh.faces = {{0, 1, 2, 3}, {4, 5, 6, 7}};
    PolygonObject* op = MeshToPolygonObject(mesh, 100.0);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->GetTag(kUvwTagType), nullptr);
    // Negating z mirrors the mesh, which would turn its faces inside out. Listing the corners as
    // 0, 3, 2, 1 instead of 0, 1, 2, 3 turns them back.
    EXPECT_EQ(op->Polygons()[0], CPolygon(0, 3, 2, 1));
    // Scaled by 100 with z negated: (0.05, 0.02, 0.1) becomes (5, 2, -10).
    EXPECT_EQ(op->Points()[5], Vector(5.0, 2.0, -10.0));
    delete op;
    mesh.faces.clear();
    // The points are still there, but without faces there is no object, as with an entirely empty
    // mesh.
    EXPECT_EQ(MeshToPolygonObject(mesh, 100.0), nullptr);
    EXPECT_EQ(MeshToPolygonObject(common_ketra::ModelGeometry{}, 100.0), nullptr);
}

TEST(CasingBody, ACubeFillsTheSpaceBehindTheFrontFace) {
    const CasingParams c;  // 80 x 40 x 110
    BaseObject* cube = c.CreateBodyCube(Vector(1, 2, 3));
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetType(), kCubeObjectType);
    EXPECT_EQ(cube->GetDataInstance()->GetVector(kCubeSize), Vector(80, 40, 110));
    // A host cube is centred on its position, while the argument is the centre of the front face.
    // The cube therefore moves back by half its depth: 3 + 110 / 2 = 58.
    EXPECT_EQ(cube->GetRelPos(), Vector(1, 2, 58));
    EXPECT_TRUE(cube->GetName().IsEmpty());
    EXPECT_EQ(cube->GetFirstTag(), nullptr);
    BaseObject::Free(cube);
}

TEST(CasingBody, TheMeshCarriesTheAtlasUvsFromTheFrontFaceBack) {
    const CasingParams c;
    PolygonObject* body = c.CreateBodyMeshObject(Vector(0, 0, -5));
    ASSERT_NE(body, nullptr);
    // Unlike the cube, the mesh has its origin on the front face, so the position is taken over
    // without a shift.
    EXPECT_EQ(body->GetRelPos(), Vector(0, 0, -5));
    EXPECT_EQ(body->GetPolygonCount(), 6);
    auto* uvw = dynamic_cast<UVWTag*>(body->GetTag(kUvwTagType));
    ASSERT_NE(uvw, nullptr);
    EXPECT_EQ(uvw->GetDataCount(), 6);
    // Each point must be a corner of the box: 80 / 2 = 40 to the side, 40 / 2 = 20 up or down, and
    // either on the front plane at 0 or on the back plane at 110.
    for (const Vector& p : body->Points()) {
        EXPECT_NEAR(std::abs(p.x), 40.0, 1e-9);
        EXPECT_NEAR(std::abs(p.y), 20.0, 1e-9);
        EXPECT_TRUE(std::abs(p.z) < 1e-9 || std::abs(p.z - 110.0) < 1e-9) << p.z;
    }
    // Every face points away from the body's centre.
    const Vector centre(0, 0, 55);
    for (const CPolygon& v : body->Polygons()) {
        const Vector* p = body->GetPointR();
        // The cross product of two edges gives the direction that the corner order makes the face
        // look in. It is not normalised because only the sign of the dot product counts.
        const Vector normal = Cross(p[v.b] - p[v.a], p[v.c] - p[v.a]);
        // The middle of the diagonal from a to c is the centre of a rectangular face; seen from
        // the body's centre, the normal must point the same way.
        EXPECT_GT(Dot(normal, (p[v.a] + p[v.c]) * 0.5 - centre), 0.0);
    }
    delete body;
    CasingParams flat;
    // A body without depth gives null, so callers must check the result before using it.
    flat.body_depth = 0.0;
    EXPECT_EQ(flat.CreateBodyMeshObject(Vector()), nullptr);
}

TEST_F(SmallGeneratorsTest, TheLensObjectTakesTheFramesL1AndRoll) {
    CasingParams c;
    c.lens_type = 1;
    c.lens_diameter = 16.0;
    c.lens_l1 = 5.0;
    c.lens_l2 = 20.0;
    c.lens_l3 = 15.0;
    // Deliberately too far out: the frame holds 50 at (80 - 16) / 2 = 32, and with the position's
    // x of 1 the lens lands at 33.
    c.lens_offset_x = 50.0;
    const CasingFrame frame = ResolveProceduralCasingFrame(c);
    BaseObject* lens = c.CreateLensObject(frame, Vector(1, 2, 3));
    ASSERT_NE(lens, nullptr);
    EXPECT_EQ(lens->GetType(), kLensGeneratorObjectId);
    EXPECT_EQ(lens->GetName().Utf8(), "Lens");
    const BaseContainer& bc = *lens->GetDataInstance();
    EXPECT_EQ(bc.GetInt32(kLensGenType), 1);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kLensGenDiameter), 16.0);
    // The frame's raised length of 13, not the 5 in the record. Building with 5 would put the lens
    // out of step with the exit point the frame reports.
    EXPECT_DOUBLE_EQ(bc.GetFloat(kLensGenL1), 13.0);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kLensGenL2), 20.0);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kLensGenL3), 15.0);
    EXPECT_EQ(bc.GetInt32(kLensGenSegments), 24);
    EXPECT_EQ(bc.GetInt32(kLensGenBendSegments), 1);
    EXPECT_EQ(lens->GetRelPos(), Vector(33, 2, 3));
    // Rotation 0: roll -pi/2, so the bank is +pi/2 under a pitch of pi.
    EXPECT_EQ(lens->GetMl().v1, HpbRotationMatrix(0.0, kPi, kPi / 2.0).v1);
    ExpectNear(lens->GetMl().v1, Vector(0, 1, 0), 1e-12);
    ExpectNear(lens->GetMl().v2, Vector(1, 0, 0), 1e-12);
    ExpectNear(lens->GetMl().v3, Vector(0, 0, -1), 1e-12);
    BaseObject::Free(lens);
}

// The built lens, placed by its object's matrix, ends where the frame says the light leaves.
TEST_F(SmallGeneratorsTest, TheBuiltLensEndsAtTheFramesExit) {
    // Each lens type is tried at three rotations. One of them, 200, is no multiple of 90, so
    // swapped axes or a wrong sign cannot cancel out as they might at right angles.
    for (const Int32 type : {0, 1, 2}) {
        for (const Float rotation : {0.0, 90.0, 200.0}) {
            CasingParams c;
            c.lens_type = type;
            c.lens_diameter = 16.0;
            c.lens_l1 = 15.0;
            c.lens_l2 = 30.0;
            c.lens_l3 = 10.0;
            c.lens_rotation = rotation;
            SanitizeProceduralCasing(c);
            const CasingFrame frame = ResolveProceduralCasingFrame(c);
            // Placed at the origin, so the object's matrix leads straight into the casing's frame,
            // in which lens_exit is given.
            BaseObject* lens = c.CreateLensObject(frame, Vector());
            ASSERT_NE(lens, nullptr);
            PolygonObject* mesh = BuiltMesh(lens);
            ASSERT_NE(mesh, nullptr) << type;
            const SelectionTag* glass = Selection(mesh, kGlassSelectionName);
            ASSERT_NE(glass, nullptr);
            // The centre of the glass's rim, in the casing's frame.
            Vector sum;
            int count = 0;
            // Ranges include their last index, hence the <= below. The first range covers the
            // whole glass as long as its polygons are numbered in one run.
            const auto [first, last] = glass->GetBaseSelect()->GetRanges().front();
            for (Int32 i = first; i <= last; ++i) {
                const CPolygon& v = mesh->Polygons()[i];
                // Points are added once per corner that uses them, so shared points count several
                // times, and count keeps step with that for the average.
                for (const Int32 k : {v.a, v.b, v.c, v.d}) {
                    sum += lens->GetMl() * mesh->Points()[k];
                    ++count;
                }
            }
            const Vector glass_centre = sum * (1.0 / count);
            // The glass sits a little behind the front plane.
            EXPECT_LT((glass_centre - frame.lens_exit).GetLength(), 1.0)
                << "type " << type << " rotation " << rotation;
            BaseObject::Free(lens);
        }
    }
}

}  // namespace
}  // namespace cinema
