// Receivers, their bounds and geometry hashes, the map cameras' culling frusta and the box-frustum test.
#include "projector/illumination/receivers_frusta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "scene_sync_fixture.h"

namespace cinema {
namespace {

using testing::SceneSyncTest;

// A box whose eight corners coincide turns the box test into a point test, so the limits of the
// frustum can be probed exactly.
std::array<Vector, 8> Point(const Vector& p) {
    std::array<Vector, 8> corners;
    corners.fill(p);
    return corners;
}

// A camera turned and moved away from the world axes, so that the planes are tested in a general frame.
BaseObject* MakeCamera(Float focal, Float aperture, Float offset_x = 0.0, Float offset_y = 0.0) {
    BaseObject* camera = BaseObject::Alloc(kCameraObjectType);
    // A turn of 0.7 radians about the vertical axis; the three axes stay perpendicular and of unit
    // length. The camera is in no document and has no parent, so its local matrix is also its
    // global one. The caller has to free it.
    const Float c = std::cos(0.7), s = std::sin(0.7);
    camera->SetMl(Matrix(Vector(120, -40, 310), Vector(c, 0, -s), Vector(0, 1, 0), Vector(s, 0, c)));
    camera->GetDataInstance()->SetFloat(kCameraFocus, focal);
    camera->GetDataInstance()->SetFloat(kCameraAperture, aperture);
    camera->GetDataInstance()->SetFloat(kCameraFilmOffsetX, offset_x);
    camera->GetDataInstance()->SetFloat(kCameraFilmOffsetY, offset_y);
    return camera;
}

// With focal length and aperture equal, the half width at depth 1 is 0.5, and the culling window
// widens it to 0.52. Divided by 16:9 that gives a half height of 0.2925. The limits grow with
// depth: at 10 they are 5.2 and 2.925, so (5.1, -2.9) is inside, and at 100 the limit is 52, so
// 52.5 is outside.
TEST(MapFrustum, TheCullingWindowOfA36MillimetreLens) {
    BaseObject* camera = MakeCamera(36.0, 36.0);
    const auto [frustum, hash] = BuildMapFrustum(camera, true, 16.0 / 9.0);
    const Matrix mg = camera->GetMg();
    struct Case {
        Vector camera_space;
        bool inside;
    };
    // Most points lie in pairs just inside and just outside a limit, on both sides of the axis.
    // The depths 0 and 0.001 enclose the near limit: the first fails and the second passes.
    const Case cases[] = {
        {Vector(0.5, 0, 1), true},      {Vector(0.53, 0, 1), false},   {Vector(-0.5, 0, 1), true},
        {Vector(-0.53, 0, 1), false},   {Vector(0, 0.29, 1), true},    {Vector(0, 0.295, 1), false},
        {Vector(0, -0.29, 1), true},    {Vector(0, -0.295, 1), false}, {Vector(0.519, 0.2924, 1), true},
        {Vector(5.1, -2.9, 10), true},  {Vector(0, 0, 0), false},      {Vector(0, 0, -1), false},
        {Vector(0.0, 0.0, 1e-3), true}, {Vector(52.5, 0, 100), false},
    };
    for (const Case& c : cases) {
        // The planes are in world space, so each camera-space point goes through the camera's
        // matrix first.
        EXPECT_EQ(BoxTouchesFrustum(frustum, Point(mg * c.camera_space)), c.inside)
            << c.camera_space.x << " " << c.camera_space.y << " " << c.camera_space.z;
    }
    // The camera's own position fails the forward plane.
    const FrustumPlane& front = frustum.planes[0];
    // A point is on the inner side of a plane when this sum is not negative. The check also fixes
    // the forward plane as the first in the array.
    EXPECT_LT(Dot(front.normal, mg.off) + front.offset, 0.0);
    BaseObject::Free(camera);
}

// The offset is a share of the film width, so vertically it is scaled by the aspect too: 0.2925 +
// 0.3 * 9 / 16 = 0.46125. The window grows on both sides instead of shifting, and a negative
// offset grows it just as much. The other axis keeps its limit, which is why y = 0.3 stays outside
// under a horizontal offset.
TEST(MapFrustum, FilmOffsetsWidenBothSides) {
    struct Case {
        Float offset_x, offset_y;
        Vector camera_space;
        bool inside;
    };
    // With an offset of 0.3 the half widths grow from 0.52 to 0.82 (x) and 0.2925 to 0.46125 (y).
    const Case cases[] = {
        {0.3, 0.0, Vector(0.8, 0, 1), true},    {0.3, 0.0, Vector(-0.8, 0, 1), true},
        {0.3, 0.0, Vector(0.83, 0, 1), false},  {0.3, 0.0, Vector(0, 0.3, 1), false},
        {0.0, 0.3, Vector(0, 0.46, 1), true},   {0.0, 0.3, Vector(0, -0.46, 1), true},
        {0.0, 0.3, Vector(0, 0.462, 1), false}, {0.0, 0.3, Vector(0.53, 0, 1), false},
        {-0.3, 0.0, Vector(0.8, 0, 1), true},   {-0.3, 0.0, Vector(-0.8, 0, 1), true},
    };
    for (const Case& c : cases) {
        BaseObject* camera = MakeCamera(36.0, 36.0, c.offset_x, c.offset_y);
        const auto [frustum, hash] = BuildMapFrustum(camera, true, 16.0 / 9.0);
        EXPECT_EQ(BoxTouchesFrustum(frustum, Point(camera->GetMg() * c.camera_space)), c.inside)
            << c.offset_x << " " << c.offset_y << " " << c.camera_space.x << " " << c.camera_space.y;
        BaseObject::Free(camera);
    }
}

TEST(MapFrustum, EverythingThatShapesTheFrustumChangesItsHash) {
    BaseObject* camera = MakeCamera(36.0, 36.0);
    const UInt64 base = BuildMapFrustum(camera, true, 16.0 / 9.0).second;
    // Unchanged input has to give the same hash again, or the inequalities below would prove
    // nothing.
    EXPECT_EQ(BuildMapFrustum(camera, true, 16.0 / 9.0).second, base);
    EXPECT_NE(BuildMapFrustum(camera, false, 16.0 / 9.0).second, base);
    EXPECT_NE(BuildMapFrustum(camera, true, 1.6).second, base);
    for (Int32 id : {kCameraFocus, kCameraAperture, kCameraFilmOffsetX, kCameraFilmOffsetY}) {
        const Float was = camera->GetDataInstance()->GetFloat(id);
        camera->GetDataInstance()->SetFloat(id, was + 0.5);
        EXPECT_NE(BuildMapFrustum(camera, true, 16.0 / 9.0).second, base) << id;
        // Each value is put back before the next is changed, so every comparison with the base
        // hash tests one parameter alone.
        camera->GetDataInstance()->SetFloat(id, was);
    }
    // Even a shift of a thousandth of a unit counts as a change, so the position enters the hash
    // without coarse rounding.
    camera->SetRelPos(camera->GetRelPos() + Vector(0, 0, 1e-3));
    EXPECT_NE(BuildMapFrustum(camera, true, 16.0 / 9.0).second, base);
    BaseObject* other = MakeCamera(36.0, 36.0);
    EXPECT_NE(BuildMapFrustum(other, true, 16.0 / 9.0).second,
              BuildMapFrustum(camera, true, 16.0 / 9.0).second);
    BaseObject::Free(other);
    BaseObject::Free(camera);
}

TEST(MapFrustum, ABoxBehindTheCameraIsNeverSeen) {
    BaseObject* camera = MakeCamera(36.0, 36.0);
    const auto [frustum, hash] = BuildMapFrustum(camera, true, 16.0 / 9.0);
    const Matrix mg = camera->GetMg();
    std::array<Vector, 8> huge;
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: bit 0 the side, bit 1 the height and bit 2 the depth. The
        // nearest corners are at depth -1, so the whole box is behind the camera.
        huge[static_cast<std::size_t>(i)] =
            mg * Vector(i & 1 ? 5000.0 : -5000.0, i & 2 ? 5000.0 : -5000.0, i & 4 ? -1.0 : -9000.0);
    }
    // The box is so wide that corners lie on the inner side of every side plane; the forward plane
    // alone rejects it.
    EXPECT_FALSE(BoxTouchesFrustum(frustum, huge));
    // Reaching past the camera's plane it is seen (the test is conservative).
    huge[7] = mg * Vector(5000, 5000, 10);
    // The moved corner is far outside the window at depth 10, where the half width is 5.2. The box
    // still counts as seen, because it is rejected only when one plane has all eight corners
    // outside.
    EXPECT_TRUE(BoxTouchesFrustum(frustum, huge));
    BaseObject::Free(camera);
}

class ReceiversTest : public SceneSyncTest {};

TEST_F(ReceiversTest, PolygonObjectsAndGeneratorsReceiveOutsideProjectors) {
    BaseObject* null = BaseObject::Alloc(kNullObjectType);
    document_->InsertObject(null, nullptr);
    BaseObject* inner = AddBox("Under a null", Vector(0, 0, 100), 10.0, null);
    BaseObject* light = BaseObject::Alloc(5102);
    document_->InsertObject(light, nullptr, null);
    BaseObject* cube = BaseObject::Alloc(kCubeObjectType);
    document_->InsertObject(cube, nullptr, light);
    BaseObject* input = AddBox("Generator input", Vector(), 10.0, cube);
    BaseObject* projector = AddProjector("P");
    BaseObject* under_projector = AddBox("Under the projector", Vector(), 10.0, projector);

    std::vector<BaseObject*> all, receivers;
    // The walk is depth first in tree order and fills both lists in one go. It enters the null but
    // stops at the cube, whose child is only the generator's input, and it leaves out the
    // projector with everything below it.
    CollectReceivers(document_->GetFirstObject(), all, receivers);
    EXPECT_EQ(all, (std::vector<BaseObject*>{null, inner, light, cube}));
    // The null and the light are scene objects but have no surface to light, so they appear in the
    // first list only.
    EXPECT_EQ(receivers, (std::vector<BaseObject*>{inner, cube}));
    EXPECT_EQ(std::count(all.begin(), all.end(), input), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), under_projector), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), projector), 0);
}

TEST_F(ReceiversTest, BoundsOfOnePartAnySeveralPartsAndNone) {
    // A box turned by 45 degrees keeps its oriented corners.
    BaseObject* box = AddBox("Box", Vector(0, 0, 500), 20.0);
    const Float r = std::sqrt(0.5);
    box->SetMl(Matrix(Vector(0, 0, 500), Vector(r, r, 0), Vector(-r, r, 0), Vector(0, 0, 1)));
    std::array<Vector, 8> corners;
    ComputeReceiverCorners(box, corners);
    // A side of 20 puts each corner at the square root of 3 * 10 * 10, about 17.32, from the
    // centre. A box aligned with the world axes around the turned one would have corners at about
    // 22.36 and fail here.
    for (const Vector& c : corners) EXPECT_NEAR((c - Vector(0, 0, 500)).GetLength(), std::sqrt(300.0), 1e-9);
    // Turned by 45 degrees, the corners reach 14.14 sideways instead of 10.
    EXPECT_NEAR(std::max({corners[0].x, corners[1].x, corners[2].x, corners[3].x}), 10.0 * std::sqrt(2.0),
                1e-9);

    // A generator whose cache holds two parts far apart is their hull: seen by a view of the gap between.
    BaseObject* generator = BaseObject::Alloc(kCubeObjectType);
    document_->InsertObject(generator, nullptr);
    BaseObject* root = BaseObject::Alloc(kNullObjectType);
    for (Float x : {-300.0, 300.0}) {
        // Each part is 20 wide and centred at -300 or 300, which puts the ends of the hull at -310
        // and 310.
        PolygonObject* part = BuildCubeCache(Vector(20, 20, 20));
        part->SetRelPos(Vector(x, 0, 500));
        part->InsertUnderLast(root);
    }
    generator->SetCache(root);
    ComputeReceiverCorners(generator, corners);
    const auto [lo, hi] = std::minmax_element(corners.begin(), corners.end(),
                                              [](const Vector& a, const Vector& b) { return a.x < b.x; });
    EXPECT_NEAR(lo->x, -310.0, 1e-9);
    EXPECT_NEAR(hi->x, 310.0, 1e-9);
    BaseObject* camera = BaseObject::Alloc(kCameraObjectType);
    camera->GetDataInstance()->SetFloat(kCameraFocus, 36.0);
    camera->GetDataInstance()->SetFloat(kCameraAperture, 36.0);
    camera->SetRelPos(Vector(0, 0, 300));  // 200 in front: the view spans x -104 .. 104
    const MapFrustum frustum = BuildMapFrustum(camera, true, 16.0 / 9.0).first;
    EXPECT_TRUE(BoxTouchesFrustum(frustum, corners));
    std::array<Vector, 8> one_part;
    ComputeReceiverCorners(root->GetDown(), one_part);
    // The first part alone spans -310 to -290, outside the view. That the generator is seen all
    // the same comes from the hull bridging the gap.
    EXPECT_FALSE(BoxTouchesFrustum(frustum, one_part));
    BaseObject::Free(camera);

    // Nothing to measure: a point at the object's position, still found inside a view.
    BaseObject* empty = BaseObject::Alloc(kCubeObjectType);
    empty->GetDataInstance()->SetVector(kCubeSize, Vector());
    empty->SetRelPos(Vector(3, 4, 5));
    ComputeReceiverCorners(empty, corners);
    for (const Vector& c : corners) EXPECT_EQ(c, Vector(3, 4, 5));
    BaseObject::Free(empty);
}

TEST_F(ReceiversTest, OnlyReceiversWhoseGeometryChangedAreMeasuredAgain) {
    BaseObject* a = AddBox("A", Vector(0, 0, 500));
    BaseObject* b = AddBox("B", Vector(50, 0, 500));
    BaseObject* generator = BaseObject::Alloc(kCubeObjectType);
    document_->InsertObject(generator, nullptr);
    BaseObject* input = AddBox("Input", Vector(), 5.0, generator);
    // Rebuilds the object lists as a new pass would but keeps the stored bounds, because the next
    // pass finds changes by comparing against them.
    const auto pass = [&] {
        state_.scene_objects.clear();
        state_.receivers.clear();
        CollectReceivers(document_->GetFirstObject(), state_.scene_objects, state_.receivers);
        UpdateReceiverBounds(state_);
        return state_.changed_receivers;
    };
    // The first pass measures both boxes and the generator, as none has an entry yet; the
    // generator's input is not a receiver. The second pass has nothing to do.
    EXPECT_EQ(pass().size(), 3u);
    EXPECT_TRUE(pass().empty());
    // Moving a receiver counts as a geometry change, since its corners are in world space. Each
    // later pass has to name only the newest change, which also shows that the previous one was
    // recorded.
    a->SetRelPos(Vector(0, 1, 500));
    EXPECT_EQ(pass(), std::vector<BaseObject*>{a});
    b->SetDirty(DirtyFlags::Data);
    EXPECT_EQ(pass(), std::vector<BaseObject*>{b});
    // The input is never measured itself; its change has to be reported through the generator that
    // uses it.
    input->SetDirty(DirtyFlags::Data);  // the generator's input changed
    EXPECT_EQ(pass(), std::vector<BaseObject*>{generator});
    a->SetDeformCache(BuildCubeCache(Vector(30, 30, 30)));
    EXPECT_EQ(pass(), std::vector<BaseObject*>{a});
    // The deform cache is still the same object here, so its dirty state has to enter the hash and
    // not just its presence.
    a->GetDeformCache()->SetDirty(DirtyFlags::Data);
    EXPECT_EQ(pass(), std::vector<BaseObject*>{a});
    // A receiver that is gone loses its entry.
    BaseObject::Free(b);
    EXPECT_TRUE(pass().empty());
    // Box A and the generator remain. Without this removal the map would keep an entry under the
    // key of a freed object.
    EXPECT_EQ(state_.receiver_bounds.size(), 2u);
    EXPECT_FALSE(state_.IsReceiver(KeyOf(input)));
}

}  // namespace
}  // namespace cinema
