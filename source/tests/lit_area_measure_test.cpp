/*
 * Checks how much receiver surface a projector lights, in square metres, on small scenes built in
 * centimetres. A projector at z = 300 and flat quads in its beam make up the scenes; the fixture's
 * document carries them to the measurement, and the answer is compared with an area worked out by
 * hand. Two tests differ: one reads the mesh conversion directly, without a document, and one
 * supplies so many triangles that the answer is marked approximate.
 */
#include "projector/illumination/lit_area_measure.h"

#include <gtest/gtest.h>

#include "illumination_fixture.h"

namespace cinema {
namespace {

class LitAreaMeasureTest : public testing::IlluminationTest {
protected:
    // The result is held by value before Reset, so the test keeps it after the measurement has
    // been cleared.
    LitAreaResult Measure() {
        LitAreaMeasure measure;
        const LitAreaResult r = measure.Measure(doc_);
        measure.Reset();
        return r;
    }
};

// At 3 m the picture is 2 m wide and 1.125 m high, which makes 2.25 square metres. The quad of 6 m
// reaches past it on each side, so the picture and not the quad sets the area.
TEST_F(LitAreaMeasureTest, AnImageOnAWall) {
    AddProjector(Vector(0, 0, 300));
    AddQuad(0, 0, 0, 600, 600);
    const LitAreaResult r = Measure();
    EXPECT_NEAR(r.area, 2.25, 1e-6);
    EXPECT_FALSE(r.approximate);
}

TEST_F(LitAreaMeasureTest, WhatCountsAsAReceiverAsATable) {
    struct Case {
        const char* name;
        void (*scene)(LitAreaMeasureTest&);
        double area;
    };
    const Case cases[] = {
        {"no document's projector", [](LitAreaMeasureTest& t) { t.AddQuad(0, 0, 0, 600, 600); }, 0.0},
        {"no receiver", [](LitAreaMeasureTest& t) { t.AddProjector(Vector(0, 0, 300)); }, 0.0},
        {"a generated projector body",
         [](LitAreaMeasureTest& t) {
             BaseObject* p = t.AddProjector(Vector(0, 0, 300));
             p->SetCache(MakeQuad(0, 0, 0, 600, 600));  // a body in the picture's way
             t.AddQuad(0, 0, 0, 600, 600, p);           // below a projector: never a receiver
         },
         0.0},
        {"a Sonde's probe mesh",
         [](LitAreaMeasureTest& t) {
             t.AddProjector(Vector(0, 0, 300));
             BaseObject* sonde = BaseObject::Alloc(kSondeObjectId);
             t.Append(sonde);
             // A failed ASSERT leaves only this lambda; the loop below still measures the scene.
             ASSERT_NE(sonde->BuildCache(t.doc_), nullptr);
         },
         0.0},
        {"a hidden receiver",
         [](LitAreaMeasureTest& t) {
             t.AddProjector(Vector(0, 0, 300));
             t.AddQuad(0, 0, 0, 600, 600)->SetEditorMode(MODE_OFF);
         },
         0.0},
        {"a slide carrier, its child counts",
         [](LitAreaMeasureTest& t) {
             t.AddProjector(Vector(0, 0, 300));
             PolygonObject* gate = t.AddQuad(0, 0, 0, 600, 600);
             AddSlideSelection(gate, {0});
             // The child lies 1 cm behind the gate, 301 cm from the projector. The picture grows
             // with the square of the distance, to about 2.265; an answer of 2.25 would mean that
             // the gate itself had been measured.
             t.AddQuad(0, 0, -1, 600, 600, gate);
         },
         2.25 * (301.0 / 300.0) * (301.0 / 300.0)},
        {"an occluder over the whole picture",
         [](LitAreaMeasureTest& t) {
             t.AddProjector(Vector(0, 0, 300));
             t.AddQuad(0, 0, 0, 600, 600);
             t.AddQuad(0, 0, 150, 300, 300)->SetEditorMode(MODE_ON);
         },
         0.5625},  // the occluder itself is lit: 1 m x 0.5625 m at 1.5 m
    };
    for (const Case& c : cases) {
        // Each case starts from an empty document. Measure reads doc_, so it must point to the new
        // document before the scene is built.
        ResetDocuments();
        doc_ = BaseDocument::Alloc();
        SetActiveDocument(doc_);
        c.scene(*this);
        EXPECT_NEAR(Measure().area, c.area, 1e-6) << c.name;
    }
    LitAreaMeasure measure;
    EXPECT_EQ(measure.Measure(nullptr).area, 0.0);
}

TEST_F(LitAreaMeasureTest, MeshesInLibraryMetres) {
    PolygonObject* poly = PolygonObject::Alloc(4, 2);
    Vector* p = poly->GetPointW();
    p[0] = Vector(0, 0, 0);
    p[1] = Vector(100, 0, 0);
    p[2] = Vector(100, 0, 100);
    p[3] = Vector(0, 0, 100);
    poly->GetPolygonW()[0] = CPolygon{0, 1, 2, 3};
    // Equal third and fourth indexes mark a triangle, so this polygon adds one triangle and the
    // quad before it two.
    poly->GetPolygonW()[1] = CPolygon{0, 1, 2, 2};
    poly->SetRelPos(Vector(0, 50, 0));
    const common_ketra::LitAreaReceiver mesh = LitAreaMeshOf(*poly);
    ASSERT_EQ(mesh.points.size(), 4u);
    // Point 2 is (100, 0, 100) in the object, and the object's position lifts it to (100, 50, 100)
    // before the axes are swapped.
    EXPECT_EQ(mesh.points[2], common_ketra::Vector3D(1.0, 1.0, 0.5));  // (X, Z, Y) / 100
    ASSERT_EQ(mesh.triangles.size(), 3u);
    EXPECT_EQ(mesh.triangles[0], (std::array<std::int32_t, 3>{0, 1, 2}));
    EXPECT_EQ(mesh.triangles[1], (std::array<std::int32_t, 3>{0, 2, 3}));
    EXPECT_EQ(mesh.triangles[2], (std::array<std::int32_t, 3>{0, 1, 2}));
    poly->GetPolygonW()[1] = CPolygon{0, 1, 9, 9};  // outside the points: left out
    EXPECT_EQ(LitAreaMeshOf(*poly).triangles.size(), 2u);
    // The mesh was never put into a document, so the test frees it itself.
    BaseObject* op = poly;
    BaseObject::Free(op);
}

TEST_F(LitAreaMeasureTest, ManyQueriesMakeTheAreaApproximate) {
    AddProjector(Vector(0, 0, 300));
    // The picture tiled by 100 x 100 quads: 20000 lit triangles of at least 4 samples each.
    constexpr Int32 kSide = 100;
    PolygonObject* grid = PolygonObject::Alloc(4 * kSide * kSide, kSide * kSide);
    Vector* p = grid->GetPointW();
    for (Int32 i = 0; i < kSide * kSide; ++i) {
        // Tile 101 is column 1 of row 1 and starts at (-98, -55.125). The 100 columns of 2 cm and
        // 100 rows of 1.125 cm fill the 200 x 112.5 cm picture exactly, so the expected area stays
        // 2.25.
        const double x = -100.0 + 2.0 * (i % kSide);
        const double y = -56.25 + 1.125 * (i / kSide);
        p[4 * i + 0] = Vector(x, y, 0);
        p[4 * i + 1] = Vector(x + 2.0, y, 0);
        p[4 * i + 2] = Vector(x + 2.0, y + 1.125, 0);
        p[4 * i + 3] = Vector(x, y + 1.125, 0);
        grid->GetPolygonW()[i] = CPolygon{4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 3};
    }
    grid->Message(kMsgUpdate);
    Append(grid);
    const LitAreaResult r = Measure();
    EXPECT_TRUE(r.approximate);
    EXPECT_NEAR(r.area, 2.25, 1e-3);
}

}  // namespace
}  // namespace cinema
