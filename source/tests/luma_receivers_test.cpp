/*
 * Checks how a walk over a document turns polygon objects into cached receiver triangles, and how
 * the shadow grids of the beams are rebuilt from them. Update runs the walk and fills the cache,
 * the refs, the hash and the dirty boxes; BuildBeamGrids then uses the boxes and leaves them
 * empty. One scene object lives through a whole test, so a later Update is compared with what the
 * earlier one cached. Tests that build no grids clear the boxes by hand before they look at the
 * next change.
 */
#include "projector/illumination/luma_receivers.h"

#include <gtest/gtest.h>

#include "host/parallel.h"
#include "illumination_fixture.h"
#include "luma_fixture.h"

namespace cinema {
namespace {

class LumaReceiversTest : public testing::IlluminationTest {
protected:
    // The hash starts from 0 on each call, so two walks over an unchanged scene can be compared; a
    // seed left from the last call could make them differ.
    void Update() {
        std::uint64_t hash = 0;
        scene_.Update(doc_, &refs_, hash);
        hash_ = hash;
    }
    // Points into the cache, so look the entry up again after an Update. A null answer means that
    // the walk made no entry for the object.
    const LumaReceiverEntry* Entry(const BaseObject* op) const {
        const auto it = scene_.receiver_cache.find(op->GetGUID());
        return it == scene_.receiver_cache.end() ? nullptr : &it->second;
    }
    // Compares addresses. Kept apart from Entry because an object can be cached without being
    // listed here, as a quad inside a projector is.
    bool InRefs(const BaseObject* op) const {
        for (const LumaReceiverRef& r : refs_) {
            if (r.object == op) return true;
        }
        return false;
    }

    LumaReceiverScene scene_;
    std::vector<LumaReceiverRef> refs_;
    std::uint64_t hash_ = 0;
};

TEST_F(LumaReceiversTest, QuadsAndTrianglesInLibraryMetres) {
    PolygonObject* quad = AddQuad(0, 0, 0, 200, 100);
    PolygonObject* triangle = AddQuad(0, 0, 50, 200, 100);
    // A fourth index equal to the third turns the quad into a triangle, which gives one receiver
    // triangle instead of two.
    triangle->GetPolygonW()[0] = CPolygon{0, 1, 2, 2};
    Update();
    ASSERT_NE(Entry(quad), nullptr);
    ASSERT_EQ(Entry(quad)->triangles.size(), 2u);
    const common_ketra::ReceiverTriangle& second = Entry(quad)->triangles[1];
    // The second triangle of a quad is a, c, d. Centimetres become metres and the host's y goes to
    // the third axis: -100 becomes -1.0 and the height -50 becomes -0.5.
    EXPECT_EQ(second.a, common_ketra::Vector3D(-1.0, 0.0, -0.5));  // a: (-100, -50, 0) cm
    EXPECT_EQ(second.b, common_ketra::Vector3D(1.0, 0.0, 0.5));    // c
    EXPECT_EQ(second.c, common_ketra::Vector3D(-1.0, 0.0, 0.5));   // d
    EXPECT_EQ(second.id, -1);
    EXPECT_EQ(Entry(triangle)->triangles.size(), 1u);
    EXPECT_EQ(Entry(quad)->box_min, common_ketra::Vector3D(-1.0, 0.0, -0.5));
    EXPECT_EQ(Entry(quad)->box_max, common_ketra::Vector3D(1.0, 0.0, 0.5));
    EXPECT_EQ(refs_.size(), 2u);
    EXPECT_NE(hash_, 0u);
}

TEST_F(LumaReceiversTest, WhatTheWalkTakesAsATable) {
    struct Case {
        const char* name;
        // Answers the object whose fate is looked at.
        BaseObject* (*scene)(LumaReceiversTest&);
        bool entry;
        std::size_t triangles;
        bool ref;
    };
    const Case cases[] = {
        {"a plain quad", [](LumaReceiversTest& t) -> BaseObject* { return t.AddQuad(0, 0, 0, 10, 10); }, true,
         2, true},
        {"every face a slide",
         [](LumaReceiversTest& t) -> BaseObject* {
             PolygonObject* q = t.AddQuad(0, 0, 0, 10, 10);
             // Face 0 is the quad's only polygon, so no triangle is left, yet the object keeps its
             // entry and its ref.
             AddSlideSelection(q, {0});
             return q;
         },
         true, 0, true},
        {"undefined below a hidden parent",
         [](LumaReceiversTest& t) -> BaseObject* {
             BaseObject* parent = t.AddQuad(50, 0, 0, 10, 10);
             // The child's own mode is left undefined, so it takes over the hidden state of its
             // parent.
             parent->SetEditorMode(MODE_OFF);
             return t.AddQuad(0, 0, 0, 10, 10, parent);
         },
         false, 0, false},
        {"visible below a hidden parent",
         [](LumaReceiversTest& t) -> BaseObject* {
             BaseObject* parent = t.AddQuad(50, 0, 0, 10, 10);
             parent->SetEditorMode(MODE_OFF);
             BaseObject* child = t.AddQuad(0, 0, 0, 10, 10, parent);
             child->SetEditorMode(MODE_ON);
             return child;
         },
         true, 2, true},
        {"below a Sonde",
         [](LumaReceiversTest& t) -> BaseObject* {
             BaseObject* sonde = BaseObject::Alloc(kSondeObjectId);
             t.Append(sonde);
             return t.AddQuad(0, 0, 0, 10, 10, sonde);
         },
         false, 0, false},
        {"a control object",
         [](LumaReceiversTest& t) -> BaseObject* {
             BaseObject* q = t.AddQuad(0, 0, 0, 10, 10);
             q->SetBit(BIT_CONTROLOBJECT);
             return q;
         },
         false, 0, false},
        {"inside a projector",
         [](LumaReceiversTest& t) -> BaseObject* {
             BaseObject* p = t.AddProjector(Vector(0, 0, 300));
             return t.AddQuad(0, 0, 0, 10, 10, p);
         },
         true, 2, false},
    };
    for (const Case& c : cases) {
        // Each row starts with a new document and an emptied scene, so no object or cache entry of
        // the row before can answer for this one.
        ResetDocuments();
        doc_ = BaseDocument::Alloc();
        SetActiveDocument(doc_);
        scene_.Reset();
        BaseObject* op = c.scene(*this);
        Update();
        const LumaReceiverEntry* e = Entry(op);
        EXPECT_EQ(e != nullptr, c.entry) << c.name;
        if (e) {
            EXPECT_EQ(e->triangles.size(), c.triangles) << c.name;
        }
        EXPECT_EQ(InRefs(op), c.ref) << c.name;
    }
}

TEST_F(LumaReceiversTest, SlideFacesAndOwners) {
    BaseObject* p = AddProjector(Vector(0, 0, 300));
    PolygonObject* body = AddQuad(0, 0, 250, 10, 10, p);
    PolygonObject* gate = AddQuad(0, 0, 200, 10, 10, p);
    AddSlideSelection(gate, {0});
    Update();
    EXPECT_EQ(Entry(body)->owner, p->GetGUID());  // never shades its own beam
    EXPECT_EQ(Entry(gate)->owner, 0u);            // shades it everywhere but through the slide
    EXPECT_TRUE(Entry(gate)->triangles.empty());
    // With no triangle to widen it the box keeps its starting values, min above max, and so
    // contains no point.
    EXPECT_EQ(Entry(gate)->box_min.x, 1e300);
    EXPECT_EQ(Entry(gate)->box_max.x, -1e300);
    EXPECT_TRUE(scene_.dirty_boxes.size() == 1u);  // the body only: the gate adds no region
}

TEST_F(LumaReceiversTest, ChangesLeaveDirtyBoxes) {
    PolygonObject* quad = AddQuad(0, 0, 0, 100, 100);
    Update();
    ASSERT_EQ(scene_.dirty_boxes.size(), 1u);
    scene_.dirty_boxes.clear();
    const std::uint64_t first_hash = hash_;
    Update();
    EXPECT_TRUE(scene_.dirty_boxes.empty());
    EXPECT_EQ(hash_, first_hash);

    // The quad is 100 cm wide, so its box begins at -0.5 m; 500 cm further on it begins at 4.5 m.
    // Both places count as changed, the one it left and the one it reached.
    quad->SetRelPos(Vector(500, 0, 0));
    Update();
    ASSERT_EQ(scene_.dirty_boxes.size(), 2u);  // the new box, then the old one
    EXPECT_EQ(scene_.dirty_boxes[0].box_min.x, 4.5);
    EXPECT_EQ(scene_.dirty_boxes[1].box_min.x, -0.5);
    EXPECT_NE(hash_, first_hash);
    scene_.dirty_boxes.clear();

    // A generator whose cache comes back identical: new objects, no dirty box.
    BaseObject* generator = BaseObject::Alloc(kNullObjectType);
    Append(generator);
    generator->SetCache(MakeQuad(0, 0, -100, 50, 50));
    Update();
    EXPECT_EQ(scene_.dirty_boxes.size(), 1u);
    scene_.dirty_boxes.clear();
    const std::size_t entries = scene_.receiver_cache.size();
    // The new quad is another object with the same points: its entry replaces the old one, and as
    // the geometry is unchanged, no region turns dirty.
    generator->SetCache(MakeQuad(0, 0, -100, 50, 50));
    Update();
    EXPECT_TRUE(scene_.dirty_boxes.empty());
    EXPECT_EQ(scene_.receiver_cache.size(), entries);  // the vanished entry went

    // A document without objects: every cached receiver turns into a dirty box.
    std::uint64_t hash = 0;
    scene_.Update(nullptr, &refs_, hash);
    EXPECT_TRUE(scene_.receiver_cache.empty());
    EXPECT_EQ(scene_.dirty_boxes.size(), 2u);
    EXPECT_TRUE(refs_.empty());
}

TEST_F(LumaReceiversTest, GridsRebuildOnlyWhereAChangeMayReach) {
    PolygonObject* left = AddQuad(-300, 0, 0, 100, 100);
    AddQuad(300, 0, 0, 100, 100);
    common_ketra::LumaBeamSet set;
    set.beams = {testing::HostBeam(Vector(-300, 0, 300)), testing::HostBeam(Vector(300, 0, 300))};
    BaseObject* p1 = AddProjector(Vector(-300, 0, 300));
    BaseObject* p2 = AddProjector(Vector(300, 0, 300));
    scene_.SetBeamOwners({p1, p2});
    Update();
    scene_.BuildBeamGrids(set, kLumaGridResolution);
    EXPECT_EQ(scene_.rebuilt_grids, 2);
    ASSERT_EQ(set.grids.size(), 2u);
    ASSERT_NE(set.grids[0], nullptr);
    EXPECT_EQ(set.grids[0]->n, kLumaGridResolution);
    // A copy, so that later builds can be held against it: a generation changes only with its own
    // grid.
    const std::vector<std::uint64_t> generations = scene_.grid_generations;
    EXPECT_FALSE(scene_.force_rebuild);

    Update();
    scene_.BuildBeamGrids(set, kLumaGridResolution);
    EXPECT_EQ(scene_.rebuilt_grids, 0);
    EXPECT_EQ(scene_.grid_generations, generations);

    // Moving the left quad within the left beam dirties only that beam's grid.
    left->SetRelPos(Vector(0, 10, 0));
    Update();
    scene_.BuildBeamGrids(set, kLumaGridResolution);
    EXPECT_EQ(scene_.rebuilt_grids, 1);
    EXPECT_NE(scene_.grid_generations[0], generations[0]);
    EXPECT_EQ(scene_.grid_generations[1], generations[1]);
    EXPECT_TRUE(scene_.dirty_boxes.empty());

    // A changed beam rebuilds its own grid.
    set.beams[1] = testing::HostBeam(Vector(300, 0, 320));
    // No Update comes before this build: the changed beam alone is reason enough to rebuild.
    scene_.BuildBeamGrids(set, kLumaGridResolution);
    EXPECT_EQ(scene_.rebuilt_grids, 1);

    // No beam: every grid entry goes.
    set.beams.clear();
    scene_.BuildBeamGrids(set, kLumaGridResolution);
    EXPECT_TRUE(scene_.grid_map.empty());
    EXPECT_TRUE(set.grids.empty());
    EXPECT_EQ(scene_.rebuilt_grids, 0);
}

TEST_F(LumaReceiversTest, AnOccluderDarkensWhatLiesBehindIt) {
    AddQuad(0, 0, 0, 400, 400);
    // Halfway between the lamp at z 300 and the wall, the 40 cm panel throws a shadow of 80 cm,
    // from -40 to 40: x 0 is dark and x 60 is lit.
    PolygonObject* occluder = AddQuad(0, 0, 150, 40, 40);
    common_ketra::LumaBeamSet set;
    set.beams = {testing::HostBeam(Vector(0, 0, 300))};
    Update();
    for (const bool serial : {true, false}) {
        maxon::SetParallelLoopsSerial(serial);
        // Without this the second round would find nothing changed and would sample the grid built
        // in the first.
        scene_.force_rebuild = true;
        scene_.BuildBeamGrids(set, kLumaGridResolution);
        maxon::SetParallelLoopsSerial(false);
        // A hair in front of the wall, so that the wall does not shade its own surface.
        const common_ketra::Vector3D behind = ToKetraPoint(Vector(0, 0, 0.01));
        const common_ketra::Vector3D open = ToKetraPoint(Vector(60, 0, 0.01));
        EXPECT_EQ(common_ketra::SampleLuxAt(set, behind, nullptr, 1), 0.0) << serial;
        EXPECT_GT(common_ketra::SampleLuxAt(set, open, nullptr, 1), 2000.0) << serial;
        EXPECT_GT(common_ketra::SampleLuxAt(set, ToKetraPoint(Vector(0, 0, 150.01)), nullptr, 1), 0.0);
    }
    // The beam's own projector body never shades it.
    BaseObject* p = AddProjector(Vector(0, 0, 300));
    // The free panel goes and one of the same size takes its place below the projector, so only
    // the owner differs.
    occluder->SetEditorMode(MODE_OFF);
    AddQuad(0, 0, 150, 40, 40, p);
    scene_.SetBeamOwners({p});
    Update();
    scene_.BuildBeamGrids(set, kLumaGridResolution);
    EXPECT_GT(common_ketra::SampleLuxAt(set, ToKetraPoint(Vector(0, 0, 0.01)), nullptr, 1), 2000.0);
    // A build whose parallel loop fails still leaves its one grid counted as rebuilt.
    maxon::FailNextParallelLoops(1);
    scene_.force_rebuild = true;
    scene_.BuildBeamGrids(set, kLumaGridResolution);
    EXPECT_EQ(scene_.rebuilt_grids, 1);
}

}  // namespace
}  // namespace cinema
