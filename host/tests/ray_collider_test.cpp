#include "host/ray_collider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "host/parallel.h"

namespace cinema {
namespace {

struct ObjectDeleter {
    void operator()(PolygonObject* op) const {
        BaseObject* o = op;
        BaseObject::Free(o);
    }
};
using PolygonPtr = std::unique_ptr<PolygonObject, ObjectDeleter>;

// An axis-aligned box from -h to +h: six quads, outward normals; faces 0 -z, 1 +z, 2 -x, 3 +x, 4 -y, 5 +y.
PolygonPtr MakeBox(Float h) {
    PolygonPtr op(PolygonObject::Alloc(8, 6));
    Vector* p = op->GetPointW();
    for (int i = 0; i < 8; ++i) p[i] = Vector(i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h);
    CPolygon* f = op->GetPolygonW();
    f[0] = CPolygon(0, 2, 3, 1);
    f[1] = CPolygon(4, 5, 7, 6);
    f[2] = CPolygon(0, 4, 6, 2);
    f[3] = CPolygon(1, 3, 7, 5);
    f[4] = CPolygon(0, 1, 5, 4);
    f[5] = CPolygon(2, 6, 7, 3);
    return op;
}

// Ray against a triangle (Moller-Trumbore), distance along the unit direction or -1.
Float BruteTriangle(const Vector& o, const Vector& d, const Vector& a, const Vector& b, const Vector& c) {
    const Vector e1 = b - a, e2 = c - a, pv = Cross(d, e2);
    const Float det = Dot(e1, pv);
    if (std::abs(det) < 1e-12) return -1;
    const Vector tv = o - a;
    const Float u = Dot(tv, pv) / det;
    if (u < 0 || u > 1) return -1;
    const Vector qv = Cross(tv, e1);
    const Float v = Dot(d, qv) / det;
    if (v < 0 || u + v > 1) return -1;
    return Dot(e2, qv) / det;
}

TEST(RayCollider, AnswersEveryIntersectionNearestFirstInObjectCoordinates) {
    PolygonPtr box = MakeBox(10);
    box->SetMl(Matrix(Vector(500, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
    GeRayCollider rc;
    ASSERT_TRUE(rc.Init(box.get()));
    struct Case {
        Vector origin, direction;
        Float length;
        std::vector<Int32> faces;
        std::vector<Float> distances;
    };
    const std::vector<Case> cases = {
        {{0, 0, -50}, {0, 0, 1}, 1e20, {0, 1}, {40, 60}},
        {{0, 0, -50}, {0, 0, 7}, 1e20, {0, 1}, {40, 60}},  // direction of any length
        {{0, 0, -50}, {0, 0, 1}, 45, {0}, {40}},           // the far side lies beyond the length
        {{0, 0, -50}, {0, 0, 1}, 30, {}, {}},
        {{0, 0, 0}, {1, 0, 0}, 1e20, {3}, {10}},  // from inside: only the face ahead
        {{50, 3, 2}, {-1, 0, 0}, 1e20, {3, 2}, {40, 60}},
        {{0, 50, 0}, {0, -1, 0}, 1e20, {5, 4}, {40, 60}},
        {{0, 0, -50}, {0, 1, 0}, 1e20, {}, {}},  // passes beside
        {{0, 0, -50}, {0, 0, 0}, 1e20, {}, {}},  // no direction
    };
    for (const Case& c : cases) {
        std::vector<GeRayColResult> hits;
        EXPECT_EQ(rc.IntersectAll(c.origin, c.direction, c.length, hits), !c.faces.empty());
        ASSERT_EQ(hits.size(), c.faces.size()) << c.origin.x << " " << c.direction.z;
        for (std::size_t i = 0; i < hits.size(); ++i) {
            EXPECT_EQ(hits[i].face_id, c.faces[i]);
            EXPECT_NEAR(hits[i].distance, c.distances[i], 1e-4);
            const Vector expected = c.origin + c.direction.GetNormalized() * c.distances[i];
            EXPECT_NEAR((hits[i].hitpos - expected).GetLength(), 0.0, 1e-4);
        }
    }
    // Front and back: the ray meets face 0 from outside (against its normal), face 1 from inside.
    std::vector<GeRayColResult> hits;
    rc.IntersectAll(Vector(1, 2, -50), Vector(0, 0, 1), 1e20, hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_FALSE(hits[0].backface);
    EXPECT_NEAR(hits[0].f_normal.z, -1.0, 1e-9);
    EXPECT_TRUE(hits[1].backface);
    // The recording form keeps the last ray's answers.
    EXPECT_TRUE(rc.Intersect(Vector(0, 0, -50), Vector(0, 0, 1), 1e20));
    ASSERT_EQ(rc.GetIntersectionCount(), 2);
    GeRayColResult r;
    EXPECT_TRUE(rc.GetNearestIntersection(&r));
    EXPECT_EQ(r.face_id, 0);
    EXPECT_TRUE(rc.GetIntersection(1, &r));
    EXPECT_EQ(r.face_id, 1);
    EXPECT_FALSE(rc.GetIntersection(2, &r));
    EXPECT_TRUE(rc.Intersect(Vector(0, 0, -50), Vector(0, 0, 1), 1e20, true));
    EXPECT_EQ(rc.GetIntersectionCount(), 1);
    EXPECT_FALSE(rc.Intersect(Vector(0, 0, -50), Vector(0, 1, 0), 1e20));
    EXPECT_EQ(rc.GetIntersectionCount(), 0);
}

TEST(RayCollider, SplitsQuadsAlongTheirFirstDiagonalAndFiltersFaces) {
    // One quad (0, 0)-(10, 10) in z = 0 and a triangle behind it in z = 5.
    PolygonPtr op(PolygonObject::Alloc(7, 2));
    Vector* p = op->GetPointW();
    p[0] = {0, 0, 0};
    p[1] = {10, 0, 0};
    p[2] = {10, 10, 0};
    p[3] = {0, 10, 0};
    p[4] = {0, 0, 5};
    p[5] = {10, 0, 5};
    p[6] = {0, 10, 5};
    op->GetPolygonW()[0] = CPolygon(0, 1, 2, 3);
    op->GetPolygonW()[1] = CPolygon(4, 5, 6);
    GeRayCollider rc;
    ASSERT_TRUE(rc.Init(op.get()));
    GeRayColResult hit;
    ASSERT_TRUE(rc.IntersectNearest(Vector(8, 2, -1), Vector(0, 0, 1), 100, hit));
    EXPECT_EQ(hit.face_id, 0);
    EXPECT_EQ(hit.tri_face_id, 0);           // below the diagonal a-c: triangle (a, b, c)
    EXPECT_NEAR(hit.f_normal.z, 1.0, 1e-7);  // by the right hand over a, b, c
    EXPECT_TRUE(hit.backface);               // the ray runs along +Z, as the normal does
    ASSERT_TRUE(rc.IntersectNearest(Vector(2, 8, -1), Vector(0, 0, 1), 100, hit));
    EXPECT_EQ(hit.tri_face_id, 1);
    const GeRayCollider::FaceFilter skip_quad = [](Int32 face) { return face != 0; };
    ASSERT_TRUE(rc.IntersectNearest(Vector(2, 2, -1), Vector(0, 0, 1), 100, hit, &skip_quad));
    EXPECT_EQ(hit.face_id, 1);
    EXPECT_NEAR(hit.distance, 6.0, 1e-5);
    EXPECT_TRUE(rc.IntersectAny(Vector(2, 2, -1), Vector(0, 0, 1), 100));
    EXPECT_FALSE(rc.IntersectAny(Vector(2, 2, -1), Vector(0, 0, 1), 0.5));
    EXPECT_TRUE(rc.IntersectAny(Vector(2, 2, -1), Vector(0, 0, 1), 100, &skip_quad));
    EXPECT_FALSE(rc.IntersectAny(Vector(8, 8, -1), Vector(0, 0, 1), 100, &skip_quad));  // beside the triangle
}

TEST(RayCollider, RebuildsOnlyForAnotherObjectOrChangedData) {
    GeRayCollider rc;
    PolygonPtr box = MakeBox(10);
    ASSERT_TRUE(rc.Init(box.get()));
    ASSERT_TRUE(rc.Init(box.get()));
    EXPECT_EQ(rc.GetBuildCount(), 1);
    box->SetMl(Matrix(Vector(100, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));  // not its data
    ASSERT_TRUE(rc.Init(box.get()));
    EXPECT_EQ(rc.GetBuildCount(), 1);
    ASSERT_TRUE(rc.Init(box.get(), true));
    EXPECT_EQ(rc.GetBuildCount(), 2);
    box->GetPointW()[0] = Vector(-20, -10, -10);
    ASSERT_TRUE(rc.Init(box.get()));
    EXPECT_EQ(rc.GetBuildCount(), 2);  // unchanged until the change is announced
    box->SetDirty(DirtyFlags::Data);
    ASSERT_TRUE(rc.Init(box.get()));
    EXPECT_EQ(rc.GetBuildCount(), 3);
    box->GetPointW()[0] = Vector(-30, -10, -10);
    box->Message(kMsgUpdate);  // the update message announces it as well
    ASSERT_TRUE(rc.Init(box.get()));
    EXPECT_EQ(rc.GetBuildCount(), 4);

    // A new object, even where the freed one was, is another identity and rebuilds.
    const void* old_address = box.get();
    const UInt64 old_guid = box->GetGUID();
    box.reset();
    std::vector<PolygonPtr> made;
    for (int i = 0; i < 8 && (made.empty() || made.back().get() != old_address); ++i)
        made.push_back(MakeBox(5));
    PolygonPtr& next = made.back();
    EXPECT_NE(next->GetGUID(), old_guid);
    ASSERT_TRUE(rc.Init(next.get()));
    EXPECT_EQ(rc.GetBuildCount(), 5);
    std::vector<GeRayColResult> hits;
    rc.IntersectAll(Vector(0, 0, -50), Vector(0, 0, 1), 1e20, hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NEAR(hits[0].distance, 45.0, 1e-4);  // the new box's geometry, not the old one's
}

TEST(RayCollider, RefusesWhatCannotBeBuilt) {
    GeRayCollider rc;
    PolygonPtr box = MakeBox(10);
    EXPECT_FALSE(rc.Init(nullptr));
    FailNextRayColliderBuilds(1);
    EXPECT_FALSE(rc.Init(box.get()));
    EXPECT_FALSE(rc.IsBuilt());
    std::vector<GeRayColResult> hits;
    EXPECT_FALSE(rc.IntersectAll(Vector(0, 0, -50), Vector(0, 0, 1), 1e20, hits));
    EXPECT_TRUE(rc.Init(box.get()));  // a failed build is tried again

    box->GetPolygonW()[2].d = 8;  // an index outside the points
    box->SetDirty(DirtyFlags::Data);
    EXPECT_FALSE(rc.Init(box.get()));
    EXPECT_FALSE(rc.IntersectAny(Vector(0, 0, -50), Vector(0, 0, 1), 1e20));
    box->GetPolygonW()[2].d = 2;
    box->GetPointW()[3].x = std::nan("");
    EXPECT_FALSE(rc.Init(box.get()));  // a failed build is tried again, also without a change
    box->GetPointW()[3].x = 10;
    EXPECT_TRUE(rc.Init(box.get()));

    PolygonPtr empty(PolygonObject::Alloc(0, 0));
    EXPECT_TRUE(rc.Init(empty.get()));
    EXPECT_FALSE(rc.IntersectAny(Vector(0, 0, -50), Vector(0, 0, 1), 1e20));

    EXPECT_EQ(PolygonObject::Alloc(-1, 0), nullptr);
    EXPECT_EQ(PolygonObject::Alloc(0, kMaxPolygonObjectElements + 1), nullptr);
    FailNextRayColliderAllocations(1);
    EXPECT_EQ(GeRayCollider::Alloc(), nullptr);
    GeRayCollider* made = GeRayCollider::Alloc();
    ASSERT_NE(made, nullptr);
    GeRayCollider::Free(made);
    EXPECT_EQ(made, nullptr);
}

// Coordinates reach up to 1e15 from the frame's origin, on each axis and either side, that bound included: a
// point beyond it refuses the build (and says so, where a point that is not finite does not), and a ray
// from beyond it meets nothing.
TEST(RayCollider, CoordinatesReachUpTo1e15AndNoFurther) {
    const Float beyond = std::nextafter(kRayColliderReach, 1e300);
    const Float inf = std::numeric_limits<Float>::infinity();
    const struct {
        Float value;
        bool reaches;
    } cases[] = {
        {0.0, true},
        {kRayColliderReach, true},
        {-kRayColliderReach, true},
        {beyond, false},
        {-beyond, false},
        {2e15, false},
        {1e300, false},
        {inf, false},
        {-inf, false},
        {std::nan(""), false},
    };
    for (const auto& c : cases) {
        for (int axis = 0; axis < 3; ++axis) {
            Vector p(1.0, -2.0, 3.0);
            (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = c.value;
            EXPECT_EQ(RayColliderReaches(p), c.reaches) << c.value << " on axis " << axis;

            // A box with that point for its far corner.
            PolygonPtr box = MakeBox(10);
            box->GetPointW()[7] = p;
            GeRayCollider rc;
            EXPECT_EQ(rc.Init(box.get()), c.reaches) << c.value << " on axis " << axis;
            EXPECT_EQ(rc.BuildRefusedReach(), !c.reaches && std::isfinite(c.value))
                << c.value << " on axis " << axis;
        }
    }
    // A ray along z through a box about the origin: from 1e15 away it meets the box, from beyond it meets
    // nothing; a box refused for its reach is built again once the point is back.
    PolygonPtr box = MakeBox(10);
    GeRayCollider rc;
    ASSERT_TRUE(rc.Init(box.get()));
    GeRayColResult nearest;
    EXPECT_TRUE(rc.IntersectNearest(Vector(0, 0, -kRayColliderReach), Vector(0, 0, 1), 1e20, nearest));
    EXPECT_FALSE(rc.IntersectNearest(Vector(0, 0, -beyond), Vector(0, 0, 1), 1e20, nearest));
    EXPECT_FALSE(rc.IntersectAny(Vector(beyond, 0, 0), Vector(-1, 0, 0), 1e20));
    box->GetPointW()[0].x = -beyond;
    box->SetDirty(DirtyFlags::Data);
    EXPECT_FALSE(rc.Init(box.get()));
    EXPECT_TRUE(rc.BuildRefusedReach());
    box->GetPointW()[0].x = -10;
    box->SetDirty(DirtyFlags::Data);
    EXPECT_TRUE(rc.Init(box.get()));
    EXPECT_FALSE(rc.BuildRefusedReach());
    EXPECT_TRUE(rc.IntersectAny(Vector(0, 0, -50), Vector(0, 0, 1), 1e20));
}

// Random triangles and rays: the collider finds what a loop over every triangle finds, from one thread and
// from several at once.
TEST(RayCollider, AgreesWithABruteForceLoopAlsoFromSeveralThreads) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<Float> u(-100, 100);
    const int n = 400;
    std::vector<Vector> points;
    std::vector<CPolygon> polygons;
    for (int i = 0; i < n; ++i) {
        const Vector c(u(rng), u(rng), u(rng));
        for (int k = 0; k < 3; ++k) points.push_back(c + Vector(u(rng), u(rng), u(rng)) * 0.15);
        polygons.emplace_back(3 * i, 3 * i + 1, 3 * i + 2);
    }
    GeRayCollider rc;
    ASSERT_TRUE(rc.InitMesh(points, polygons));
    struct Ray {
        Vector o, d;
    };
    std::vector<Ray> rays;
    for (int i = 0; i < 2000; ++i)
        rays.push_back({Vector(u(rng), u(rng), u(rng)) * 2.0, Vector(u(rng), u(rng), u(rng))});

    std::vector<std::vector<GeRayColResult>> serial(rays.size());
    std::size_t total = 0;
    for (std::size_t r = 0; r < rays.size(); ++r) {
        rc.IntersectAll(rays[r].o, rays[r].d, 1e20, serial[r]);
        const Vector d = rays[r].d.GetNormalized();
        std::vector<Float> brute;
        for (int i = 0; i < n; ++i) {
            const Float t = BruteTriangle(rays[r].o, d, points[3 * i], points[3 * i + 1], points[3 * i + 2]);
            if (t >= 0) brute.push_back(t);
        }
        std::sort(brute.begin(), brute.end());
        // Rays grazing an edge may be decided either way by the two computations; the rest must agree.
        ASSERT_NEAR(double(serial[r].size()), double(brute.size()), 1.0) << r;
        if (serial[r].size() == brute.size()) {
            for (std::size_t k = 0; k < brute.size(); ++k) EXPECT_NEAR(serial[r][k].distance, brute[k], 1e-3);
        }
        for (std::size_t k = 1; k < serial[r].size(); ++k)
            EXPECT_LE(serial[r][k - 1].distance, serial[r][k].distance);
        // The nearest query stops at the first hit of the list, to the last bit.
        GeRayColResult nearest;
        ASSERT_EQ(rc.IntersectNearest(rays[r].o, rays[r].d, 1e20, nearest), !serial[r].empty()) << r;
        if (!serial[r].empty()) {
            EXPECT_EQ(nearest.distance, serial[r].front().distance) << r;
            EXPECT_EQ(nearest.hitpos, serial[r].front().hitpos) << r;
        }
        total += serial[r].size();
    }
    EXPECT_GT(total, 100u);

    std::vector<std::vector<GeRayColResult>> parallel(rays.size());
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t r = t; r < rays.size(); r += 6)
                rc.IntersectAll(rays[r].o, rays[r].d, 1e20, parallel[r]);
        });
    }
    for (auto& th : threads) th.join();
    for (std::size_t r = 0; r < rays.size(); ++r) {
        ASSERT_EQ(parallel[r].size(), serial[r].size());
        for (std::size_t k = 0; k < serial[r].size(); ++k) {
            EXPECT_EQ(parallel[r][k].face_id, serial[r][k].face_id);
            EXPECT_EQ(parallel[r][k].distance, serial[r][k].distance);
        }
    }
}

// A closed surface of many small quads (a grid folded into a box) with its shared edges and corners: rays
// aimed at the corners, along the edges and through the diagonals of the quads, from inside and outside,
// meet the surface where they cross it, no ray slipping between the triangles that share the point (each
// polygon that holds it answers there), and the occlusion query agrees.
TEST(RayCollider, RaysThroughSharedEdgesAndCornersNeverSlipThrough) {
    const int n = 24;
    const Float h = 120.0;
    std::vector<Vector> points;
    std::vector<CPolygon> polygons;
    // The six faces of the box, each an n x n grid of quads with points of its own (the edges of the box
    // are shared between faces only by coincident points).
    for (int axis = 0; axis < 3; ++axis) {
        for (const Float side : {-h, h}) {
            const auto base = static_cast<Int32>(points.size());
            for (int j = 0; j <= n; ++j) {
                for (int i = 0; i <= n; ++i) {
                    const Float a = -h + 2 * h * i / n, b = -h + 2 * h * j / n;
                    points.push_back(axis == 0   ? Vector(side, a, b)
                                     : axis == 1 ? Vector(b, side, a)
                                                 : Vector(a, b, side));
                }
            }
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < n; ++i) {
                    const Int32 q = base + j * (n + 1) + i;
                    polygons.emplace_back(q, q + 1, q + n + 2, q + n + 1);
                }
            }
        }
    }
    GeRayCollider rc;
    ASSERT_TRUE(rc.InitMesh(points, polygons));
    std::vector<GeRayColResult> hits;
    int rays = 0;
    for (int j = 1; j < n; ++j) {
        for (int i = 1; i < n; ++i) {
            const Float a = -h + 2 * h * i / n, b = -h + 2 * h * j / n, step = h / n;
            // From the centre to a corner of the grid, to the middle of an edge, across a diagonal.
            for (const Vector& target :
                 {Vector(a, b, h), Vector(a + step, b, h), Vector(a + step, b + step, h), Vector(h, a, b),
                  Vector(b, h, a + step)}) {
                SCOPED_TRACE(testing::Message()
                             << i << " " << j << " " << target.x << " " << target.y << " " << target.z);
                const Float out = target.GetLength();
                ASSERT_TRUE(rc.IntersectAll(Vector(), target, 1e6, hits));
                EXPECT_LE(hits.size(), 4u);
                for (const GeRayColResult& hit : hits) EXPECT_NEAR(hit.distance, out, 1e-3);
                EXPECT_TRUE(rc.IntersectAny(Vector(), target, 1e6));
                // Where the triangles that share the point answer slightly different distances, the
                // nearest query finds the least of them, as the list's first.
                GeRayColResult nearest;
                ASSERT_TRUE(rc.IntersectNearest(Vector(), target, 1e6, nearest));
                EXPECT_EQ(nearest.distance, hits.front().distance);
                EXPECT_EQ(nearest.hitpos, hits.front().hitpos);
                // From outside, through the surface and on through the far side.
                ASSERT_TRUE(rc.IntersectAll(target * 2.0, -target, 1e6, hits));
                EXPECT_NEAR(hits.front().distance, out, 1e-3);
                EXPECT_NEAR(hits.back().distance, 3 * out, 1e-3);
                for (const GeRayColResult& hit : hits) {
                    EXPECT_TRUE(std::abs(hit.distance - out) < 1e-3 ||
                                std::abs(hit.distance - 3 * out) < 1e-3);
                }
                ++rays;
            }
        }
    }
    EXPECT_EQ(rays, 5 * (n - 1) * (n - 1));
}

}  // namespace
}  // namespace cinema
