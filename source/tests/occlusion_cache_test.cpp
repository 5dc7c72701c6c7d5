/*
 * Checks how shadows and surface picks are found among a document's objects by casting rays at
 * them. Small scenes are built around one fixed lens and wall point, and the cache is asked
 * whether something lies between the two, what a pick through a view meets, or what a raw cast
 * returns. An unfrozen cache walks the object tree and a frozen one uses an index, so several
 * tests run both and demand equal answers. A cache stays bound to a document and keeps colliders
 * between calls, so a scene must be complete before it is frozen, and tests reset their caches
 * when done.
 */
#include "projector/illumination/occlusion_cache.h"

#include <functional>

#include <gtest/gtest.h>

#include "host/camera.h"
#include "illumination_fixture.h"

namespace cinema {
namespace {

// The segment used by most scenes runs down z from 300 to 0 while drifting to (20, 10). Halfway,
// at z = 150, it passes (10, 5), which is why an occluder centred at (0, 0, 150) lies across it
// and one at x = 500 does not.
const Vector kLens(0.0, 0.0, 300.0);
const Vector kWallPoint(20.0, 10.0, 0.0);

class OcclusionCacheTest : public testing::IlluminationTest {
protected:
    // Asks through the fixture's one cache about the current doc_. A test that replaces doc_
    // between calls therefore also makes the cache move to another document.
    bool Blocked(const Vector& from, const Vector& to, const BaseObject* excluded = nullptr,
                 const BaseObject* emitter = nullptr) {
        return cache_.SegmentBlocked(doc_, from, to, excluded, emitter);
    }
    // Keeps its colliders from one call to the next, which the tests of changed objects, flushing
    // and failed builds rely on.
    OcclusionCache cache_;
};

TEST_F(OcclusionCacheTest, SegmentsAndPicksAsATable) {
    struct Case {
        const char* name;
        // Builds the scene around a wall at z = 0; answers the emitter (may be null).
        std::function<BaseObject*(OcclusionCacheTest&, BaseObject*& excluded)> scene;
        Vector from;
        Vector to;
        bool blocked;
    };
    // This wall holds the end point of the segment itself. It must not count as an occluder, since
    // the tested part of the segment stops just short of its target.
    auto wall = [](OcclusionCacheTest& t) { return t.AddQuad(0, 0, 0, 400, 400); };
    const Case cases[] = {
        {"a lit point on a wall",
         [&](OcclusionCacheTest& t, BaseObject*&) -> BaseObject* {
             wall(t);
             return nullptr;
         },
         kLens, kWallPoint, false},
        {"points under 1e-6 apart across an occluder",
         [&](OcclusionCacheTest& t, BaseObject*&) -> BaseObject* {
             // The quad lies exactly between two points 5e-7 apart. They are too close to form a
             // segment, so the answer is "not blocked" without regard to the quad.
             t.AddQuad(0, 0, 150, 100, 100);
             return nullptr;
         },
         Vector(0, 0, 150.00000025), Vector(0, 0, 149.99999975), false},
        {"an occluder in front of the wall",
         [&](OcclusionCacheTest& t, BaseObject*&) -> BaseObject* {
             wall(t);
             t.AddQuad(0, 0, 150, 100, 100);
             return nullptr;
         },
         kLens, kWallPoint, true},
        {"a hidden occluder",
         [&](OcclusionCacheTest& t, BaseObject*&) -> BaseObject* {
             t.AddQuad(0, 0, 150, 100, 100)->SetEditorMode(MODE_OFF);
             return nullptr;
         },
         kLens, kWallPoint, false},
        {"an undefined occluder below a hidden parent",
         [&](OcclusionCacheTest& t, BaseObject*&) -> BaseObject* {
             // The parent stands aside at x = 500, off the segment, so the result depends on the
             // child alone. The child has no editor mode of its own and takes over the parent's
             // hidden state.
             BaseObject* parent = t.AddQuad(500, 0, 150, 10, 10);
             parent->SetEditorMode(MODE_OFF);
             t.AddQuad(0, 0, 150, 100, 100, parent);
             return nullptr;
         },
         kLens, kWallPoint, false},
        {"a visible child of a hidden parent",
         [&](OcclusionCacheTest& t, BaseObject*&) -> BaseObject* {
             BaseObject* parent = t.AddQuad(500, 0, 150, 10, 10);
             parent->SetEditorMode(MODE_OFF);
             // An explicit MODE_ON overrides the hidden parent. A walk that skipped the whole
             // subtree of a hidden object would miss this occluder.
             t.AddQuad(0, 0, 150, 100, 100, parent)->SetEditorMode(MODE_ON);
             return nullptr;
         },
         kLens, kWallPoint, true},
        {"a control object",
         [&](OcclusionCacheTest& t, BaseObject*&) -> BaseObject* {
             t.AddQuad(0, 0, 150, 100, 100)->SetBit(BIT_CONTROLOBJECT);
             return nullptr;
         },
         kLens, kWallPoint, false},
        {"the excluded subtree",
         [&](OcclusionCacheTest& t, BaseObject*& excluded) -> BaseObject* {
             excluded = t.AddQuad(500, 0, 150, 10, 10);
             // MODE_ON rules out visibility as the reason for the clear path: the child is passed
             // over because its parent is the excluded object.
             t.AddQuad(0, 0, 150, 100, 100, excluded)->SetEditorMode(MODE_ON);
             return nullptr;
         },
         kLens, kWallPoint, false},
        {"the emitter's own child",
         [&](OcclusionCacheTest& t, BaseObject*&) -> BaseObject* {
             BaseObject* emitter = t.AddQuad(500, 0, 150, 10, 10);
             t.AddQuad(0, 0, 150, 100, 100, emitter);
             return emitter;
         },
         kLens, kWallPoint, false},
    };
    for (const Case& c : cases) {
        ResetDocuments();
        doc_ = BaseDocument::Alloc();
        SetActiveDocument(doc_);
        BaseObject* excluded = nullptr;
        // The scene has to run before the query, as it both returns the emitter and fills in the
        // excluded object through the reference.
        BaseObject* emitter = c.scene(*this, excluded);
        EXPECT_EQ(Blocked(c.from, c.to, excluded, emitter), c.blocked) << c.name;
    }
    cache_.Reset();
}

// A body with two faces across the beam: face 0 at z = 200, face 1 at z = 100.
PolygonObject* TwoFaceBody() {
    // The faces share no points: face f owns points 4f to 4f + 3, so face 1 uses 4 to 7. Seen from
    // the lens at z = 300, face 0 is met first, and slide selections can pick either face by its
    // index.
    PolygonObject* body = PolygonObject::Alloc(8, 2);
    Vector* p = body->GetPointW();
    for (int f = 0; f < 2; ++f) {
        const double z = f == 0 ? 200.0 : 100.0;
        p[4 * f + 0] = Vector(-50, -50, z);
        p[4 * f + 1] = Vector(50, -50, z);
        p[4 * f + 2] = Vector(50, 50, z);
        p[4 * f + 3] = Vector(-50, 50, z);
        body->GetPolygonW()[f] = CPolygon{4 * f, 4 * f + 1, 4 * f + 2, 4 * f + 3};
    }
    // Points and polygons were written directly, so the object has to be told that its geometry
    // changed.
    body->Message(kMsgUpdate);
    return body;
}

// A frozen document's casts, through the index of its occluders, find exactly what the walk over every object
// finds: hidden objects and their children, caches, a moved and turned parent, slide faces under an emitter,
// an excluded object, equal distances.
TEST_F(OcclusionCacheTest, AFrozenDocumentFindsWhatTheWalkFinds) {
    AddQuad(0, 0, 0, 400, 400);
    AddQuad(0, 0, 0, 400, 400);  // the same wall twice: equal distances
    BaseObject* parent = AddQuad(-80, 40, 120, 30, 30);
    // The axes are perpendicular and of unit length (0.8² + 0.6² = 1), a turn about z with an
    // offset. Two thirds of the quads below hang under this parent, so their rays have to be taken
    // through a turned frame.
    parent->SetMg(Matrix(Vector(15, -10, 20), Vector(0.8, 0.6, 0), Vector(-0.6, 0.8, 0), Vector(0, 0, 1)));
    for (int i = 0; i < 12; ++i)
        AddQuad(-150 + 25 * i, -60 + 9 * i, 40 + 13 * i, 14, 18, i % 3 ? parent : nullptr);
    BaseObject* hidden = AddQuad(30, 30, 200, 60, 60);
    hidden->SetEditorMode(MODE_OFF);
    AddQuad(35, 25, 210, 20, 20, hidden);  // below a hidden parent, undefined: hidden too
    BaseObject* shown = AddQuad(-30, -30, 210, 20, 20, hidden);
    shown->SetEditorMode(MODE_ON);
    // Placed at x = 900, beyond the x range of the ray origins and targets, so that it matters as
    // the owner of the body below and not as an occluder.
    BaseObject* emitter = AddQuad(900, 0, 0, 1, 1);
    PolygonObject* body = TwoFaceBody();
    Append(body, emitter);
    AddSlideSelection(body, {0});
    PolygonObject* other = TwoFaceBody();
    other->SetMg(Matrix(Vector(120, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
    Append(other);
    AddSlideSelection(other, {0, 1});
    BaseObject* excluded = AddQuad(60, -40, 160, 50, 50);

    // Two caches are needed because freezing changes how a cache searches. Both look at the same
    // finished scene, and the index is made after the last object was added.
    OcclusionCache walk, frozen;
    walk.Bind(doc_);
    frozen.Freeze(doc_);
    int hits = 0;
    for (int i = 0; i < 400; ++i) {
        // The multipliers and remainders scatter the rays without a random generator, so a failure
        // repeats with the same i. Origins lie at z = 300 to 420 and targets at z = -6 to 6; the
        // target serves to give a direction, as no length is passed to the cast.
        const Vector from(-200 + (i * 37) % 400, -150 + (i * 53) % 300, 300 + (i % 7) * 20);
        const Vector to(-180 + (i * 71) % 360, -170 + (i * 29) % 340, (i % 5) * 3.0 - 6.0);
        const Vector direction = (to - from).GetNormalized();
        for (const bool slide : {false, true}) {
            for (const BaseObject* skip :
                 {static_cast<const BaseObject*>(nullptr), static_cast<const BaseObject*>(excluded)}) {
                for (const BaseObject* lit :
                     {static_cast<const BaseObject*>(nullptr), static_cast<const BaseObject*>(emitter)}) {
                    // Fresh hits for every combination, so that no result of an earlier cast can
                    // leak into the comparison.
                    OcclusionHit a, b;
                    walk.CastRay(doc_->GetFirstObject(), false, slide, skip, lit, false, from, direction, a);
                    frozen.CastRay(doc_->GetFirstObject(), false, slide, skip, lit, false, from, direction,
                                   b);
                    ASSERT_EQ(a.valid, b.valid) << i;
                    if (!a.valid) continue;
                    ++hits;
                    // Exact equality is intended, not a tolerance: the index may change which
                    // objects are tested, but not the arithmetic of the hit or the choice between
                    // candidates.
                    EXPECT_EQ(a.distance, b.distance) << i;
                    EXPECT_EQ(a.point, b.point) << i;
                }
            }
        }
    }
    // Guards against a test that passes because nothing was hit. 400 rays in 8 combinations of
    // flags make 3200 casts, of which more than 1000 must find a surface.
    EXPECT_GT(hits, 1000);
    frozen.Thaw();
    walk.Reset();
    frozen.Reset();
}

// A ray through a frozen grid of probes tests the few objects along it, not every object of the grid: aimed
// from a lens, or parallel to an axis (straight down onto each quad, or along a row above the grid, which
// meets no box), where the walk tests all 400 objects for each ray.
TEST_F(OcclusionCacheTest, AFrozenGridTestsTheObjectsAlongEachRay) {
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < 20; ++column) AddQuad(-190 + 20 * column, -190 + 20 * row, 0, 12, 12);
    const struct {
        const char* name;
        Vector (*origin)(const Vector& quad);
        Vector (*direction)(const Vector& quad);
        bool hits;
        // An upper bound averaged over the rays: 2 allows 800 tests for the 400 rays from the
        // lens, against 160000 in the walk. A bound of 0 means that not one object may be tested.
        std::size_t most_per_ray;  // objects the frozen cast tests
    } rays[] = {
        {"from the lens", [](const Vector&) { return kLens; },
         [](const Vector& quad) { return (quad - kLens).GetNormalized(); }, true, 2},
        {"straight down", [](const Vector& quad) { return quad + Vector(0, 0, 300); },
         [](const Vector&) { return Vector(0, 0, -1); }, true, 1},
        {"along a row above the grid", [](const Vector& quad) { return Vector(quad.x, -300, 5); },
         [](const Vector&) { return Vector(0, 1, 0); }, false, 0},
    };
    for (const auto& ray : rays) {
        // TestedCount adds up over the casts of a cache, so each kind of ray starts with new ones.
        OcclusionCache walk, frozen;
        walk.Bind(doc_);
        frozen.Freeze(doc_);
        std::size_t count = 0;
        for (int row = 0; row < 20; ++row) {
            for (int column = 0; column < 20; ++column, ++count) {
                // Must repeat the formula that placed the quads, since the rays are aimed at these
                // centres.
                const Vector quad(-190 + 20 * column, -190 + 20 * row, 0);
                OcclusionHit a, b;
                walk.CastRay(doc_->GetFirstObject(), false, false, nullptr, nullptr, false, ray.origin(quad),
                             ray.direction(quad), a);
                frozen.CastRay(doc_->GetFirstObject(), false, false, nullptr, nullptr, false,
                               ray.origin(quad), ray.direction(quad), b);
                ASSERT_EQ(a.valid, ray.hits) << ray.name;
                ASSERT_EQ(b.valid, ray.hits) << ray.name;
                EXPECT_EQ(a.distance, b.distance) << ray.name;
            }
        }
        // The walk has no early way out: it tests all 400 objects for a ray even when one was
        // already hit. This is the baseline that gives the frozen bound its meaning.
        EXPECT_EQ(walk.TestedCount(), 400u * count) << ray.name;
        EXPECT_LE(frozen.TestedCount(), ray.most_per_ray * count) << ray.name;
        walk.Reset();
        frozen.Reset();
    }
}

// The occluders a frozen document's index must still reach: children of an object that is no occluder,
// meshes of a generator's cache, and objects too far out to be boxed (tested on every cast); and the
// refusals, with the object named, of an occluder whose geometry or frame lies beyond the rays' reach.
// The walk and the frozen index answer alike.
TEST_F(OcclusionCacheTest, FarOccludersAndTheirRefusalsFrozenOrNot) {
    const std::string reach = " the occlusion rays' reach (1e15 cm)";
    struct Case {
        const char* name;
        // Returns void because ASSERT_NE inside a scene needs a void function. A failure there
        // leaves just the scene, and the checks after it still run.
        void (*scene)(OcclusionCacheTest&);
        bool blocked;
        // Compared word for word, and empty when the query was answered normally. A refused query
        // also answers "not blocked", so the text is what tells it from a clear path.
        std::string refusal;
    };
    const Case cases[] = {
        {"a child of a null",
         [](OcclusionCacheTest& t) {
             BaseObject* null = BaseObject::Alloc(kNullObjectType);
             t.Append(null);
             t.AddQuad(0, 0, 150, 100, 100, null);
         },
         true, ""},
        {"a probe's mesh in its cache",
         [](OcclusionCacheTest& t) {
             BaseObject* sonde = BaseObject::Alloc(kSondeObjectId);
             // Exactly the point where the segment crosses z = 150. The mesh to be hit exists in
             // the generator's cache, hence the BuildCache call after the object is in the
             // document.
             sonde->SetRelPos(Vector(10, 5, 150));
             t.Append(sonde);
             ASSERT_NE(sonde->BuildCache(t.doc_), nullptr);
         },
         true, ""},
        {"a quad stretched beyond the reach, its own points within it",
         [](OcclusionCacheTest& t) {
             PolygonObject* floor = t.AddQuad(0, 0, 150, 200, 200);
             // Stretched by 2e13, a point at x = 100 lands at 2e15, past the limit of 1e15. In the
             // quad's own frame the points stay small and the ray shrinks along x, so the cast is
             // still answered.
             floor->SetMg(Matrix(Vector(), Vector(2e13, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
         },
         true, ""},
        {"a point beyond the reach",
         [](OcclusionCacheTest& t) {
             PolygonObject* quad = t.AddQuad(0, 0, 150, 100, 100);
             quad->SetName(String("Rigging"));
             // Here the object's own point data passes the limit, which refuses the whole query
             // instead of ignoring the object.
             quad->GetPointW()[2].x = 2e15;
             quad->Message(kMsgUpdate);
         },
         false, "object \"Rigging\" has a point beyond" + reach},
        {"an occluder moved beyond the reach, away from the ray",
         [](OcclusionCacheTest& t) {
             PolygonObject* floor = t.AddQuad(0, 0, 150, 100, 100);
             floor->SetName(String("Floor"));
             // In this object's frame the lens lies at about y = -1e20. The query is refused
             // although the quad is nowhere near the ray.
             floor->SetRelPos(Vector(0, 1e20, 0));
         },
         false, "a ray taken into the frame of object \"Floor\" starts beyond" + reach},
        {"a probe's mesh moved beyond the reach",
         [](OcclusionCacheTest& t) {
             BaseObject* sonde = BaseObject::Alloc(kSondeObjectId);
             sonde->SetName(String("Far probe"));
             // The mesh inside the cache has no name, so the message gives the empty name followed
             // by the named object it belongs to.
             sonde->SetRelPos(Vector(0, 0, -1e16));
             t.Append(sonde);
             ASSERT_NE(sonde->BuildCache(t.doc_), nullptr);
         },
         false, "a ray taken into the frame of object \"\" of \"Far probe\" starts beyond" + reach},
    };
    for (const Case& c : cases) {
        for (const bool frozen : {false, true}) {
            ResetDocuments();
            doc_ = BaseDocument::Alloc();
            SetActiveDocument(doc_);
            c.scene(*this);
            OcclusionCache cache;
            // Has to follow the scene, as the index is made from the objects present at this
            // moment.
            if (frozen) cache.Freeze(doc_);
            EXPECT_EQ(cache.SegmentBlocked(doc_, kLens, kWallPoint, nullptr, nullptr), c.blocked)
                << c.name << (frozen ? ", frozen" : "");
            EXPECT_EQ(cache.Refusal(), c.refusal) << c.name << (frozen ? ", frozen" : "");
            cache.Reset();
        }
    }
}

// A slide face is passed through whoever owns the body, and the cast goes on to the face behind
// it. Other faces block, except on a body under the emitter that has no slide selection, which
// casts no shadow for its own beam.
TEST_F(OcclusionCacheTest, SlideFacesLetLightThrough) {
    struct Case {
        const char* name;
        std::initializer_list<Int32> slide;  // empty: no "diapo" tag
        bool under_emitter;
        bool blocked;
    };
    const Case cases[] = {
        {"front face a slide, back face blocks", {0}, true, true},
        {"both faces slides", {0, 1}, true, false},
        {"both faces slides, another projector's body", {0, 1}, false, false},
        {"front face a slide, another projector's body", {0}, false, true},
        {"the emitter's plain body", {}, true, false},
        {"another plain body", {}, false, true},
    };
    for (const Case& c : cases) {
        ResetDocuments();
        doc_ = BaseDocument::Alloc();
        SetActiveDocument(doc_);
        BaseObject* emitter = AddQuad(900, 0, 0, 1, 1);
        PolygonObject* body = TwoFaceBody();
        Append(body, c.under_emitter ? emitter : nullptr);
        if (c.slide.size() > 0) AddSlideSelection(body, c.slide);
        // The emitter is passed in every case, also when the body stands outside it, so the
        // position in the tree decides and not a missing emitter.
        EXPECT_EQ(Blocked(kLens, kWallPoint, nullptr, emitter), c.blocked) << c.name;
    }
    cache_.Reset();
}

TEST_F(OcclusionCacheTest, PickingSeesSlideFacesButNotHiddenObjects) {
    BaseDraw* view = FrontView();
    PolygonObject* body = TwoFaceBody();
    Append(body);
    AddSlideSelection(body, {0, 1});
    // Projects the world origin to the screen, giving the pixel whose ray runs down the middle of
    // both faces.
    const Vector centre = view->WS(Vector(0, 0, 0));
    OcclusionHit hit = cache_.PickSurface(doc_, view, centre.x, centre.y);
    ASSERT_TRUE(hit.valid);
    // Face 0 is returned although both faces are slides: a pick wants the visible surface, not the
    // path of light. With the camera at z = 800 the distance is 800 - 200 = 600.
    EXPECT_NEAR(hit.point.z, 200.0, 1e-6);
    EXPECT_NEAR(hit.distance, 600.0, 1e-6);
    body->SetEditorMode(MODE_OFF);
    EXPECT_FALSE(cache_.PickSurface(doc_, view, centre.x, centre.y).valid);
    EXPECT_FALSE(cache_.PickSurface(nullptr, view, centre.x, centre.y).valid);
    EXPECT_FALSE(cache_.PickSurface(doc_, nullptr, centre.x, centre.y).valid);
}

TEST_F(OcclusionCacheTest, AParallelViewPicksBehindItsPlane) {
    BaseDraw* view = FrontView();
    // Switches the camera's projection through its raw parameter; the assertion below confirms
    // that the view took it over.
    view->GetEditorCamera()->GetDataInstance()->SetInt32(kCameraProjection, 1);
    ASSERT_EQ(view->GetProjection(), CameraProjection::Parallel);
    AddQuad(0, 0, 900, 50, 50);  // behind the camera at z = 800
    const Vector centre = view->WS(Vector(0, 0, 0));
    const OcclusionHit hit = cache_.PickSurface(doc_, view, centre.x, centre.y);
    ASSERT_TRUE(hit.valid);
    // Floats near one million are 0.0625 apart, so the 1e-6 tolerance of the perspective pick
    // could not hold here.
    EXPECT_NEAR(hit.point.z, 900.0, 0.1);  // single-precision hits a million units along the ray
}

TEST_F(OcclusionCacheTest, ColliderMapFlushesAbove512AndOnAnotherDocument) {
    // The quads start at x = 1000, off the segment, yet each gets a collider when tested. The map
    // is checked before an entry is added: the 513th finds 512 and is stored, the next new object
    // finds 513, which is above 512, and empties the map first.
    for (int i = 0; i < 513; ++i) AddQuad(1000.0 + 10.0 * i, 0, 0, 1, 1);
    EXPECT_FALSE(Blocked(kLens, kWallPoint));
    EXPECT_EQ(cache_.ColliderCount(), 513u);
    AddQuad(0, 0, 150, 100, 100);
    EXPECT_TRUE(Blocked(kLens, kWallPoint));
    EXPECT_EQ(cache_.ColliderCount(), 1u);  // the 514th object started a new map

    BaseDocument* other = BaseDocument::Alloc();
    EXPECT_FALSE(cache_.SegmentBlocked(other, kLens, kWallPoint, nullptr, nullptr));
    EXPECT_EQ(cache_.ColliderCount(), 0u);
    EXPECT_EQ(cache_.GetDocument(), other);
    // Unbinds the cache before the document is freed, so that it does not keep a pointer to it.
    cache_.Reset();
    EXPECT_EQ(cache_.GetDocument(), nullptr);
    BaseDocument::Free(other);
}

TEST_F(OcclusionCacheTest, AChangedObjectIsTestedAsItIsNow) {
    PolygonObject* occluder = AddQuad(0, 0, 150, 100, 100);
    EXPECT_TRUE(Blocked(kLens, kWallPoint));
    // Moves the quad from x = 0 to x = 500 in its own points. The collider from the first query is
    // now out of date and must be rebuilt after the update message, or the old place would still
    // block.
    for (Int32 i = 0; i < 4; ++i) occluder->GetPointW()[i].x += 500.0;
    occluder->Message(kMsgUpdate);
    EXPECT_FALSE(Blocked(kLens, kWallPoint));
    // Moving the object (not its points) needs no rebuild: the ray is taken into its frame.
    occluder->SetRelPos(Vector(-500.0, 0.0, 0.0));
    EXPECT_TRUE(Blocked(kLens, kWallPoint));
}

TEST_F(OcclusionCacheTest, AFailedColliderCountsAsAbsent) {
    AddQuad(0, 0, 150, 100, 100);
    // Each failure applies to one attempt, first at the allocation and then at the build. The
    // third query succeeds, which shows that a failed collider is not remembered but tried again.
    FailNextRayColliderAllocations(1);
    EXPECT_FALSE(Blocked(kLens, kWallPoint));
    FailNextRayColliderBuilds(1);
    EXPECT_FALSE(Blocked(kLens, kWallPoint));
    EXPECT_TRUE(Blocked(kLens, kWallPoint));
    EXPECT_FALSE(cache_.SegmentBlocked(nullptr, kLens, kWallPoint, nullptr, nullptr));
}

TEST(OcclusionEntries, SegmentsInHostAxes) {
    // Both ends are pulled in by 0.1 so that the surfaces they lie on do not count: the ray starts
    // at y = 0.1 and, with a reach of 99.8, ends at y = 99.9.
    const common_ketra::Segment s = OcclusionSegment(Vector(0, 0, 0), Vector(0, 100, 0));
    ASSERT_TRUE(s.valid);
    EXPECT_DOUBLE_EQ(s.origin.y, 0.1);
    EXPECT_DOUBLE_EQ(s.direction.y, 1.0);
    EXPECT_DOUBLE_EQ(s.length, 100.0);
    EXPECT_DOUBLE_EQ(s.reach, 99.8);
    EXPECT_FALSE(OcclusionSegment(Vector(0, 0, 0), Vector(1e-6, 0, 0)).valid);
    // The reach is an open limit: a hit at 99.7 blocks, while one at exactly 99.8 already belongs
    // to the target.
    EXPECT_TRUE(OcclusionSegmentBlocked(Vector(0, 0, 0), Vector(0, 0, 100), 99.7));
    EXPECT_FALSE(OcclusionSegmentBlocked(Vector(0, 0, 0), Vector(0, 0, 100), 99.8));
    struct Case {
        bool inside, slide_faces, on_slide, shadows;
    };
    // Being under the emitter exempts a body without slide faces. Once it has some, its remaining
    // faces shadow again, and a hit on a slide face casts no shadow.
    for (const Case& c : {Case{false, false, false, true}, Case{true, false, false, false},
                          Case{true, true, false, true}, Case{false, true, true, false}}) {
        EXPECT_EQ(OccluderShadowsBeamEntry(c.inside, c.slide_faces, c.on_slide), c.shadows);
    }
}

}  // namespace
}  // namespace cinema
