/*
 * Builds small scenes in a document, saves them, and checks the JSON that OcclusionScene returns
 * for the saved path. Each projector entry holds two lists of 315 blocked flags, one with the
 * projector treated as the emitter and one without, and 14 meter readings. A flag's place follows
 * from depth layer, row and column, so the tests address single samples or whole layers by
 * arithmetic. Where a test needs the beam's geometry it calls Settle() first, because ReadLitCone
 * must describe the same projector that is then saved.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "host/execution.h"
#include "host/polygon_object.h"
#include "host/ray_collider.h"
#include "host_frames.h"
#include "projector/illumination/lux_measure.h"
#include "projector/illumination/scene_description.h"
#include "projector/illumination/scene_document.h"
#include "projector/record/row_state.h"
#include "scene_files_fixture.h"

namespace cinema {
namespace {

using testing::SceneFilesTest;

// The 315 flags are 9 depth layers of 35 samples, each layer 7 rows of 5. Layer 7 lies on the
// screen plane, and row 3, column 2 is the middle of its grid: 245 + 15 + 2 = 262.
constexpr size_t kCentreOnScreen = 7 * 35 + 3 * 5 + 2;

class OcclusionSceneTest : public SceneFilesTest {
protected:
    // Counts over the half-open range from..to, so 0, 35 is exactly the first layer. Only JSON
    // booleans match true; a number 1 would not count. The range must lie inside the array, as the
    // iterators are not checked.
    size_t CountBlocked(const nlohmann::json& values, size_t from, size_t to) {
        return static_cast<size_t>(std::count(values.begin() + from, values.begin() + to, true));
    }
    // Quads across the whole beam at the distance factors of the sample grid (negative behind the lens) of
    // the settled projector's cone, in the projector's coordinates.
    PolygonObject* FacingQuads(BaseObject* projector, std::initializer_list<double> depths) {
        common_ketra::ConeDescription cone;
        EXPECT_TRUE(ReadLitCone(projector, cone));
        // The cone is in world coordinates. Taking the points through the inverse global matrix
        // lets the quads be appended under the projector and still stand at the intended places in
        // the beam.
        const Matrix to_object = Invert(projector->GetMg());
        const Int32 n = static_cast<Int32>(depths.size());
        PolygonObject* quads = PolygonObject::Alloc(4 * n, n);
        Vector* pts = quads->GetPointW();
        Int32 f = 0;
        for (double depth : depths) {
            // The light travels against cone.forward, hence the minus sign: depth 1 is the screen
            // plane, 0 the lens, and -0.2 a fifth of the screen distance behind it.
            const Vector centre =
                AsHostVector(cone.apex) - AsHostVector(cone.forward) * (depth * cone.screen_distance);
            const Vector r = AsHostVector(cone.right) * 800.0;
            const Vector u = AsHostVector(cone.up) * 800.0;
            pts[4 * f + 0] = to_object * (centre - r - u);
            pts[4 * f + 1] = to_object * (centre + r - u);
            pts[4 * f + 2] = to_object * (centre + r + u);
            pts[4 * f + 3] = to_object * (centre - r + u);
            // Polygon f owns points 4f to 4f + 3, so a polygon's index is the position of its
            // depth in the list. The slide selection of the gate test relies on this.
            quads->GetPolygonW()[f] = CPolygon{4 * f, 4 * f + 1, 4 * f + 2, 4 * f + 3};
            ++f;
        }
        quads->Message(kMsgUpdate);
        return quads;
    }
    // The polygon objects of the evaluated document, generator caches included.
    static Int32 CountPolygonObjects(BaseObject* op) {
        Int32 n = 0;
        // Walks the siblings and recurses into caches and children; a null op gives 0, which ends
        // the recursion.
        for (; op; op = op->GetNext()) {
            if (dynamic_cast<PolygonObject*>(op)) ++n;
            n += CountPolygonObjects(op->GetCache()) + CountPolygonObjects(op->GetDown());
        }
        return n;
    }
};

TEST_F(OcclusionSceneTest, AFileWithoutProjectors) {
    AddQuad(0, 0, 0, 600, 600);
    const std::string path = Save();
    const Int32 open = GetDocumentCount();
    EXPECT_EQ(OcclusionScene(path),
              nlohmann::json({{"path", path}, {"projectors", nlohmann::json::array()}}));
    ExpectDocumentsKept(open);
}

TEST_F(OcclusionSceneTest, LampOffGivesOnlyTheNameAndANullCone) {
    SetProjectorRowFlag(AddProjector(Vector(0, 0, 300)), kRowLamp, false);
    const nlohmann::json r = OcclusionScene(Save());
    ASSERT_EQ(r["projectors"].size(), 1u);
    EXPECT_EQ(r["projectors"][0], nlohmann::json({{"name", "P"}, {"cone", nullptr}}));
}

TEST_F(OcclusionSceneTest, TheGridAndItsMeterPoints) {
    BaseObject* projector = AddProjector(Vector(0, 0, 300));
    BaseObject* null = BaseObject::Alloc(kNullObjectType);
    Append(null);
    // Q hangs under a null. The result lists P alone, yet the two rows of the screen reading
    // further down show that Q still counts as a light source.
    AddProjector(Vector(30, 0, 300), 5000.0, 200.0, 1.5, "Q", null);
    Settle();
    const std::string path = Save();
    const nlohmann::json r = OcclusionScene(path);
    ASSERT_EQ(r["projectors"].size(), 1u);
    const nlohmann::json& p = r["projectors"][0];
    EXPECT_EQ(p["name"], "P");
    ASSERT_EQ(p["occluded_as_emitter"].size(), 315u);
    ASSERT_EQ(p["occluded_no_emitter"].size(), 315u);
    ASSERT_EQ(p["meter"].size(), 14u);
    EXPECT_FALSE(p["occluded_as_emitter"][kCentreOnScreen].get<bool>());
    EXPECT_FALSE(p["occluded_no_emitter"][kCentreOnScreen].get<bool>());

    // Entries 4 and 11 read at the image centre, a tenth of the way and on the screen plane, with both
    // projectors (the nested one too) as light sources.
    common_ketra::ConeDescription cone;
    ASSERT_TRUE(ReadLitCone(projector, cone));
    EXPECT_EQ(p["lens_exit"], nlohmann::json::array({cone.apex.x, cone.apex.y, cone.apex.z}));
    LuxSceneMeasure measure;
    for (const auto& [index, t] : {std::pair{3, 0.1}, std::pair{10, 1.0}}) {
        // Measured on the live document at the same cone point, this is the reference for the
        // reading taken from the saved file. The indices 3 and 10 are zero-based.
        measure.MeasureAt(doc_, ConePoint(cone, t, 0.0, 0.0), true, nullptr);
        const nlohmann::json& m = p["meter"][index];
        EXPECT_NEAR(m["total"].get<double>(), measure.total, 1e-9 * measure.total) << index;
        ASSERT_EQ(m["rows"].size(), measure.contributions.size()) << index;
        for (const nlohmann::json& row : m["rows"]) EXPECT_EQ(row.size(), 2u);
    }
    EXPECT_EQ(p["meter"][10]["rows"].size(), 2u);
    measure.OcclusionCache::Reset();
}

TEST_F(OcclusionSceneTest, ACubeInTheBeamBlocksTheScreenCentre) {
    AddProjector(Vector(0, 0, 300));
    BaseObject* cube = BaseObject::Alloc(kCubeObjectType);
    cube->GetDataInstance()->SetVector(kCubeSize, Vector(40.0));
    // With 40 cm edges the cube spans z = 130 to 170, in the path of the light that starts near z
    // = 300.
    cube->SetRelPos(Vector(0, 0, 150));
    Append(cube);
    const nlohmann::json r = OcclusionScene(Save());
    const nlohmann::json& p = r["projectors"][0];
    EXPECT_TRUE(p["occluded_as_emitter"][kCentreOnScreen].get<bool>());
    EXPECT_TRUE(p["occluded_no_emitter"][kCentreOnScreen].get<bool>());
    // At a tenth of the distance the cube is not reached yet.
    EXPECT_FALSE(p["occluded_no_emitter"][5 * 35 + 3 * 5 + 2].get<bool>());
    // The meter reading on the screen centre is in the cube's shadow.
    EXPECT_EQ(p["meter"][10]["total"].get<double>(), 0.0);
    EXPECT_GT(p["meter"][3]["total"].get<double>(), 0.0);
}

TEST_F(OcclusionSceneTest, TheProjectorsOwnPartsBlockOnlyWithoutAnEmitter) {
    BaseObject* projector = AddProjector(Vector(0, 0, 300));
    Settle();
    // A part of the projector behind its lens, between t = -0.05 and t = -0.3.
    Append(FacingQuads(projector, {-0.2}), projector);
    const nlohmann::json r = OcclusionScene(Save());
    const nlohmann::json& p = r["projectors"][0];
    // Layer 0 is the one behind the lens. The child quad covers all 35 of its samples when the
    // projector is not the emitter, and none when it is.
    EXPECT_EQ(CountBlocked(p["occluded_no_emitter"], 0, 35), 35u);
    EXPECT_EQ(CountBlocked(p["occluded_as_emitter"], 0, 315), 0u);
}

TEST_F(OcclusionSceneTest, AGateBoxOfTheEmitterBlocksOffItsSlideFaces) {
    BaseObject* projector = AddProjector(Vector(0, 0, 300));
    Settle();
    // Its slide face in front of the lens (between t = 0.01 and 0.03), another face behind it.
    PolygonObject* gate = FacingQuads(projector, {0.02, -0.2});
    Append(gate, projector);
    // Index 0 is the quad at depth 0.02. Once the projector has a slide selection, its unselected
    // face at -0.2 blocks even as part of the emitter; in the previous test, without a selection,
    // the same face blocked nothing.
    AddSlideSelection(gate, {0});
    const nlohmann::json r = OcclusionScene(Save());
    const nlohmann::json& p = r["projectors"][0];
    EXPECT_EQ(CountBlocked(p["occluded_as_emitter"], 0, 35), 35u);   // the face behind
    EXPECT_EQ(CountBlocked(p["occluded_as_emitter"], 35, 315), 0u);  // the slide face lets the light out
    EXPECT_EQ(CountBlocked(p["occluded_no_emitter"], 0, 35), 35u);
}

TEST_F(OcclusionSceneTest, EachColliderIsBuiltOncePerCall) {
    BaseObject* projector = AddProjector(Vector(0, 0, 300));
    AddQuad(0, 0, 40, 800, 800, projector);  // object coordinates: 40 cm behind
    BaseObject* cube = BaseObject::Alloc(kCubeObjectType);
    cube->SetRelPos(Vector(0, 0, 150));
    Append(cube);
    // The caches of the cube must exist before the polygon objects are counted, otherwise the
    // upper bound below would come out too low.
    doc_->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
    const Int32 polygon_objects = CountPolygonObjects(doc_->GetFirstObject());
    ASSERT_GT(polygon_objects, 1);
    const std::string path = Save();
    const Int64 before = GeRayCollider::GetTotalBuildCount();
    OcclusionScene(path);
    // The counter is a running total, so only the difference belongs to this call. It must be
    // above zero, or the bound would also hold if no collider were counted.
    const Int64 built = GeRayCollider::GetTotalBuildCount() - before;
    EXPECT_GT(built, 0);
    EXPECT_LE(built, polygon_objects);
}

}  // namespace
}  // namespace cinema
