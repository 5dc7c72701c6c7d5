/*
 * Checks the lookups that start from a projector object: finding cameras in its generated
 * hierarchy, counting stack units, syncing map cameras, and reading its light and axis point. The
 * fixture makes one projector with a turned matrix and clears the world plugin data before and
 * after a test. Tests that need a hierarchy call Generate first, which hangs it on the projector
 * as its cache. Map cameras are children of the projector itself and are compared with the
 * generated camera after a sync.
 */
#include "projector/object/lookups.h"

#include <gtest/gtest.h>

#include <thread>

#include "host/jobs.h"
#include "host/world.h"
#include "preferences.h"
#include "projector/record/projector_params.h"
#include "projector_object_fixture.h"

namespace cinema {
namespace {

using testing::ProjectorObjectTest;

// Appends as the last child, so siblings stand in call order, which the expected depth-first lists
// depend on. With a null parent the object stays loose until the caller places it.
BaseObject* Named(Int32 type, const char* name, BaseObject* parent) {
    BaseObject* op = BaseObject::Alloc(type);
    op->SetName(name);
    if (parent) op->InsertUnderLast(parent);
    return op;
}

// A negative unit leaves the entry out of the container, which is not the same as writing 0.
BaseObject* Camera(const char* name, Int32 unit, BaseObject* parent) {
    BaseObject* camera = Named(kCameraObjectType, name, parent);
    if (unit >= 0) camera->GetDataInstance()->SetInt32(kProjectorUnitIndex, unit);
    return camera;
}

class LookupsTest : public ProjectorObjectTest {
protected:
    // The base SetUp must run first, since it registers the type that NewProjector allocates.
    // Plugin data is cleared so that preferences set by an earlier test cannot change the defaults
    // seen here.
    void SetUp() override {
        ProjectorObjectTest::SetUp();
        maxon::SetMainThread();
        ClearWorldPluginData();
        projector_ = NewProjector();
        // A quarter turn about Y: local Z points along world X, so mixing up local and world
        // directions changes the results.
        projector_->SetMl(
            Matrix(Vector(100, 450, -1200), Vector(0, 0, -1), Vector(0, 1, 0), Vector(1, 0, 0)));
    }
    void TearDown() override {
        // The projector is freed while its type is still registered; the base TearDown empties the
        // registry.
        BaseObject::Free(projector_);
        ClearWorldPluginData();
        ProjectorObjectTest::TearDown();
    }
    // A generated hierarchy: root, body, and a camera group holding the projector camera.
    BaseObject* Generate() {
        // Root, group and camera have different offsets and the camera's axes are turned, so
        // leaving out a level of the hierarchy changes the camera's place in the world.
        BaseObject* root = Named(kNullObjectType, "Root", nullptr);
        root->SetMl(Matrix(Vector(0, -20, 55), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
        Named(kNullObjectType, "Body", root);
        BaseObject* group = Named(kNullObjectType, "Cameras", root);
        group->SetMl(Matrix(Vector(0, 0, 10), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
        BaseObject* camera = Camera("P1 ProjectorCamera main", -1, group);
        camera->SetMl(Matrix(Vector(1, 2, 3), Vector(1, 0, 0), Vector(0, 0, 1), Vector(0, -1, 0)));
        camera->GetDataInstance()->SetFloat(1006, 36.0);
        camera->GetDataInstance()->SetFloat(500, 50.0);
        camera->GetDataInstance()->SetFloat(1118, 0.1);
        camera->GetDataInstance()->SetFloat(1119, -0.2);
        projector_->SetCache(root);
        return camera;
    }
    BaseObject* MapCamera(Int32 unit) {
        BaseObject* map = Camera("Map", unit, projector_);
        // This entry marks the camera as one the sync may move; the user camera in the sync test
        // lacks it and stays put.
        map->GetDataInstance()->SetInt32(kProjectorObjectId, 1);
        return map;
    }
    BaseObject* projector_ = nullptr;
};

TEST_F(LookupsTest, FindsTheProjectorCameraAndTheUnitCameras) {
    BaseObject* camera = Generate();
    BaseObject* root = projector_->GetCache();
    EXPECT_EQ(FindProjectorCamera(root), camera);  // text before and after the name
    // Starting at Body still finds the camera, which lies under Body's next sibling, so the search
    // covers siblings as well as children.
    EXPECT_EQ(FindProjectorCamera(root->GetDown()), camera);
    EXPECT_EQ(FindProjectorCamera(root->GetDown()->GetDown()), nullptr);  // the body has no children
    EXPECT_EQ(FindProjectorCamera(nullptr), nullptr);

    // One camera and no unit cameras: it alone, as unit 0.
    UnitCameraList list{{7, nullptr}};
    // The list starts with a stale entry to show that the call replaces the contents and does not
    // append.
    ListProjectorCameras(root, list);
    EXPECT_EQ(list, (UnitCameraList{{0, camera}}));
    // Unit cameras, depth first, replace it.
    BaseObject* unit1 = Camera("Unit 1", 1, camera->GetUp());
    BaseObject* unit2 = Camera("Unit 2", 2, root->GetDown());
    Camera("Unit 0", 0, root);  // 9030 of 0 is no unit camera
    Named(kNullObjectType, "Not a camera", root)->GetDataInstance()->SetInt32(kProjectorUnitIndex, 3);
    ListProjectorCameras(root, list);
    // Order follows the tree and not the unit number: Body comes before Cameras, so unit 2
    // precedes unit 1.
    EXPECT_EQ(list, (UnitCameraList{{2, unit2}, {1, unit1}}));
    UnitCameraList collected;
    CollectUnitCameras(root, collected);
    EXPECT_EQ(collected, list);
    // No projector camera: no list.
    camera->SetName("Lens");
    // The unit cameras are still in the tree, yet the list ends empty: without a projector camera
    // they do not count.
    ListProjectorCameras(root, list);
    EXPECT_TRUE(list.empty());
    ListProjectorCameras(nullptr, list);
    EXPECT_TRUE(list.empty());
}

TEST_F(LookupsTest, CountsStackUnitsOfTheGeneratedRoot) {
    EXPECT_EQ(CountStackUnits(projector_), 1);
    EXPECT_EQ(CountStackUnits(nullptr), 1);
    Generate();
    BaseObject* root = projector_->GetCache();
    const auto unit = [&](Int32 type) {
        // The row holds 0, so its presence makes a unit, not its value. Body and Cameras are nulls
        // without the row and add nothing.
        Named(type, "Unit", root)->GetDataInstance()->SetInt32(kStackUnitRow, 0);
    };
    unit(kNullObjectType);
    EXPECT_EQ(CountStackUnits(projector_), 1);
    unit(kCameraObjectType);  // not a null
    EXPECT_EQ(CountStackUnits(projector_), 1);
    unit(kNullObjectType);
    unit(kNullObjectType);
    // Three marked nulls give 3, while none and one both give 1: the count has a floor of 1, even
    // for a null projector.
    EXPECT_EQ(CountStackUnits(projector_), 3);
}

TEST_F(LookupsTest, CameraMappingFollowsThePreferenceAndTheProjector) {
    EXPECT_TRUE(IsCameraMappingEnabled());  // the default
    EXPECT_TRUE(UsesCameraMapping(projector_));
    EXPECT_TRUE(UsesCameraMapping(nullptr));
    projector_->GetDataInstance()->SetBool(kProjectorNoCameraMapping, true);
    EXPECT_FALSE(UsesCameraMapping(projector_));
    BaseContainer prefs;
    prefs.SetFloat(kPrefCameraMapping, 0.0);
    ASSERT_TRUE(SetWorldPluginData(kPreferencesId, prefs));
    EXPECT_FALSE(IsCameraMappingEnabled());
    EXPECT_FALSE(UsesCameraMapping(nullptr));
}

TEST_F(LookupsTest, MapCamerasFollowTheGeneratedCamera) {
    BaseObject* camera = Generate();
    // Unit 0 matches the generated camera, which has no unit entry and is listed as unit 0 when
    // there are no unit cameras.
    BaseObject* map = MapCamera(0);
    BaseObject* stray = MapCamera(5);  // follows no camera
    BaseObject* user = Camera("User camera", 0, projector_);
    SyncProjectorMapCameras(projector_);
    // The projector's matrix, then the generated camera's ancestors' and its own: its place in the world.
    const Matrix target =
        projector_->GetMg() * projector_->GetCache()->GetMl() * camera->GetUp()->GetMl() * camera->GetMl();
    // The local offsets add up to (1, -18, 68), which the projector's matrix turns into the world
    // position (168, 432, -1201).
    EXPECT_NEAR((map->GetMg().off - target.off).GetLength(), 0.0, 1e-9);
    EXPECT_NEAR((map->GetMg().v2 - target.v2).GetLength(), 0.0, 1e-12);
    for (Int32 id : {1006, 500, 1118, 1119}) {
        EXPECT_EQ(map->GetDataInstance()->GetFloat(id), camera->GetDataInstance()->GetFloat(id)) << id;
    }
    EXPECT_EQ(stray->GetMl(), Matrix());
    EXPECT_FALSE(stray->GetDataInstance()->Contains(1006));
    EXPECT_EQ(user->GetMl(), Matrix());

    // Within 1e-4 of the target the matrix is kept; beyond it, or with an axis off by more than 1e-7, it is
    // set.
    struct Case {
        Vector offset;
        Vector axis_error;
        bool rewritten;
    };
    const Case cases[] = {{Vector(5e-5, 0, 0), Vector(), false},
                          {Vector(0, 2e-4, 0), Vector(), true},
                          {Vector(), Vector(0, 0, 1e-6), true},
                          {Vector(), Vector(0, 5e-8, 0), false}};
    for (const Case& c : cases) {
        Matrix off = target;
        off.off += c.offset;
        off.v1 += c.axis_error;
        map->SetMg(off);
        // Read after SetMg, so a difference can come from the sync alone.
        const Matrix before = map->GetMl();
        SyncProjectorMapCameras(projector_);
        EXPECT_EQ(map->GetMl() != before, c.rewritten)
            << c.offset.x << " " << c.offset.y << " " << c.axis_error.z;
    }
}

TEST_F(LookupsTest, MapCamerasChangeOnlyOnTheMainThreadOrInTheProjectorsOwnPass) {
    Generate();
    BaseObject* map = MapCamera(0);
    std::thread([&] { SyncProjectorMapCameras(projector_); }).join();
    EXPECT_EQ(map->GetMl(), Matrix());
    // An open scope is not enough: this one names the map camera, not the projector being synced.
    std::thread([&] {
        ProjectorExecutionScope other(map);
        SyncProjectorMapCameras(projector_);
    }).join();
    EXPECT_EQ(map->GetMl(), Matrix());
    std::thread([&] {
        ProjectorExecutionScope own(projector_);
        SyncProjectorMapCameras(projector_);
    }).join();
    EXPECT_NE(map->GetMl(), Matrix());
}

TEST_F(LookupsTest, AMutedProjectorGivesNoCone) {
    common_ketra::ConeDescription cone;
    cone.lumens = 42.0;
    projector_->GetDataInstance()->SetBool(kRowMuted, true);
    EXPECT_FALSE(ReadEmittingProjectorOptics(projector_, cone));
    EXPECT_EQ(cone.lumens, 42.0);  // untouched
    projector_->GetDataInstance()->SetBool(kRowMuted, false);
    projector_->GetDataInstance()->SetBool(kRowLamp, false);
    EXPECT_FALSE(ReadEmittingProjectorOptics(projector_, cone));
    BaseObject plain(kNullObjectType);
    EXPECT_FALSE(ReadEmittingProjectorOptics(&plain, cone));
    EXPECT_FALSE(ReadEmittingProjectorOptics(nullptr, cone));
    EXPECT_EQ(cone.lumens, 42.0);
}

TEST_F(LookupsTest, IlluminanceAtAPointOfTheCone) {
    // A 400 cm wide 16:9 picture at 500 cm (throw ratio 1.25), the light leaving along -Z.
    common_ketra::ConeDescription cone;
    cone.screen_width = 400.0;
    cone.aspect = 0.5625;
    cone.throw_ratio = 1.25;
    cone.screen_distance = 500.0;
    cone.lumens = 5000.0;
    cone.aperture_width = 10.0;
    Float lux = -1, distance = -1;
    ASSERT_TRUE(IlluminanceAtPoint(cone, Vector(0, 0, -500), lux, distance));
    // The picture is 4 m wide and 4 x 0.5625 = 2.25 m high, so 5000 lumens over 9 square metres
    // give about 555.6 lux.
    EXPECT_NEAR(lux, 5000.0 / (4.0 * 2.25), 1e-9);
    EXPECT_NEAR(distance, 500.0, 1e-9);
    // At 500 cm the picture reaches 200 cm to either side, so 1000 is outside. Failure sets both
    // outputs to zero, over the values of the call before.
    EXPECT_FALSE(IlluminanceAtPoint(cone, Vector(1000, 0, -500), lux, distance));
    EXPECT_EQ(lux, 0.0);
    EXPECT_EQ(distance, 0.0);
    EXPECT_FALSE(IlluminanceAtPoint(cone, Vector(0, 0, 500), lux, distance));  // behind the lens
    // A cone whose axes span nothing lights nothing, without an exception.
    cone.right = {0, 0, 0};
    cone.up = {0, 0, 0};
    cone.forward = {0, 0, 0};
    EXPECT_FALSE(IlluminanceAtPoint(cone, Vector(0, 0, -500), lux, distance));
    EXPECT_EQ(lux, 0.0);
}

TEST_F(LookupsTest, TheAxisPointIsTheAnchorOrTheNominalThrowAhead) {
    Vector point;
    ASSERT_TRUE(GetProjectorAxisPoint(projector_, point));
    // A new projector: 500 cm x 0.8 ahead of its axis point.
    const Matrix mg = projector_->GetMg();
    EXPECT_NEAR((point - mg * Vector(0, 0, 400)).GetLength(), 0.0, 1e-9);
    Generator(projector_).axis_offset = Vector(0, 20, -55);
    ASSERT_TRUE(GetProjectorAxisPoint(projector_, point));
    // The offset is subtracted in local space: (0, 0, 400) - (0, 20, -55) = (0, -20, 455), which
    // is (555, 430, -1200) in the world.
    EXPECT_NEAR((point - mg * Vector(0, -20, 455)).GetLength(), 0.0, 1e-9);
    projector_->GetDataInstance()->SetFloat(kProjectorScreenWidth, 0.0);
    projector_->GetDataInstance()->SetFloat(kProjectorThrowRatio, -1.0);
    ASSERT_TRUE(GetProjectorAxisPoint(projector_, point));
    // Width 0 and ratio -1 are each raised to 0.001, so the throw is 0.000001; the tolerance is
    // small enough to tell that from zero.
    EXPECT_NEAR((point - mg * Vector(0, -20, 55 + 0.001 * 0.001)).GetLength(), 0.0, 1e-9);
    Generator(projector_).anchor = Vector(7, 8, 9);
    Generator(projector_).anchor_valid = true;
    ASSERT_TRUE(GetProjectorAxisPoint(projector_, point));
    EXPECT_EQ(point, Vector(7, 8, 9));
    BaseObject plain(kNullObjectType);
    EXPECT_FALSE(GetProjectorAxisPoint(&plain, point));
    EXPECT_FALSE(GetProjectorAxisPoint(nullptr, point));
}

}  // namespace
}  // namespace cinema
