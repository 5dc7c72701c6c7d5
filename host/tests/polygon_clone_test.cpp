// Clones of polygon objects and their UVW tags share the point, polygon and UV arrays of their source until
// one side writes: every way of writing leaves the other copies as they were and copies only what it wrote,
// also with copies made, written and freed on several threads at once.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "host/polygon_object.h"
#include "host/tags.h"

namespace cinema {
namespace {

struct ObjectFree {
    void operator()(BaseObject* op) const { BaseObject::Free(op); }
};
using OwnedObject = std::unique_ptr<BaseObject, ObjectFree>;

// A strip of `quads` quads with a UV per corner and an update message sent, as a build makes its meshes.
OwnedObject MakeStrip(Int32 quads) {
    PolygonObject* op = PolygonObject::Alloc(2 * (quads + 1), quads);
    EXPECT_NE(op, nullptr);
    Vector* p = op->GetPointW();
    CPolygon* v = op->GetPolygonW();
    UVWTag* uvw = UVWTag::Alloc(quads);
    EXPECT_NE(uvw, nullptr);
    for (Int32 i = 0; i <= quads; ++i) {
        p[2 * i] = Vector(10.0 * i, 0, 0);
        p[2 * i + 1] = Vector(10.0 * i, 10, 0);
    }
    for (Int32 i = 0; i < quads; ++i) {
        v[i] = CPolygon(2 * i, 2 * i + 1, 2 * i + 3, 2 * i + 2);
        const Float u0 = Float(i) / quads, u1 = Float(i + 1) / quads;
        uvw->Set(i, {Vector(u0, 0, 0), Vector(u0, 1, 0), Vector(u1, 1, 0), Vector(u1, 0, 0)});
    }
    op->InsertTagLast(uvw);
    op->Message(kMsgUpdate);
    return OwnedObject(op);
}

PolygonObject& Mesh(const OwnedObject& op) {
    return *static_cast<PolygonObject*>(op.get());
}

UVWTag& Uvw(const OwnedObject& op) {
    return *static_cast<UVWTag*>(op->GetTag(kUvwTagType));
}

OwnedObject CloneOf(const OwnedObject& op) {
    BaseObject* copy = op->GetClone();
    EXPECT_NE(dynamic_cast<PolygonObject*>(copy), nullptr);
    EXPECT_NE(dynamic_cast<UVWTag*>(copy ? copy->GetTag(kUvwTagType) : nullptr), nullptr);
    return OwnedObject(copy);
}

// What a copy holds.
struct Arrays {
    std::vector<Vector> points;
    std::vector<CPolygon> polygons;
    std::vector<UVWStruct> uvs;
    bool operator==(const Arrays&) const = default;
};

Arrays ArraysOf(const OwnedObject& op) {
    return {Mesh(op).Points(), Mesh(op).Polygons(), Uvw(op).Entries()};
}

// Which arrays two copies share.
struct Sharing {
    bool points, polygons, uvs;
    bool operator==(const Sharing&) const = default;
};

Sharing SharingOf(const OwnedObject& a, const OwnedObject& b) {
    return {Mesh(a).SharesPointsWith(Mesh(b)), Mesh(a).SharesPolygonsWith(Mesh(b)),
            Uvw(a).SharesEntriesWith(Uvw(b))};
}

void PrintTo(const Sharing& s, std::ostream* os) {
    *os << "{points " << s.points << ", polygons " << s.polygons << ", uvs " << s.uvs << "}";
}

TEST(PolygonClone, SharesItsArraysUntilAWriteAndAWriteChangesOnlyItsCopyAndArray) {
    struct Case {
        const char* name;
        std::function<void(const OwnedObject&)> write;
        Sharing kept;  // what the written copy still shares with the others
    };
    const UVWStruct corner{Vector(7, 7, 0), Vector(7, 8, 0), Vector(8, 8, 0), Vector(8, 7, 0)};
    const Case cases[] = {
        {"a point through the writable pointer",
         [](const OwnedObject& op) { Mesh(op).GetPointW()[3] = Vector(-5, 6, 7); },
         {false, true, true}},
        {"a polygon through the writable pointer",
         [](const OwnedObject& op) { Mesh(op).GetPolygonW()[1] = CPolygon(0, 1, 2); },
         {true, false, true}},
        {"new counts",
         [](const OwnedObject& op) { EXPECT_TRUE(Mesh(op).ResizeObject(3, 1)); },
         {false, false, true}},
        {"a UV entry", [&corner](const OwnedObject& op) { Uvw(op).Set(2, corner); }, {true, true, false}},
        {"a UV count", [](const OwnedObject& op) { EXPECT_TRUE(Uvw(op).Resize(1)); }, {true, true, false}},
    };
    for (const Case& c : cases) {
        // The source, its clone and a clone of that clone; each in turn is written.
        for (int written = 0; written < 3; ++written) {
            SCOPED_TRACE(std::string(c.name) + " written in copy " + std::to_string(written));
            std::vector<OwnedObject> copies;
            copies.push_back(MakeStrip(4));
            copies.push_back(CloneOf(copies[0]));
            copies.push_back(CloneOf(copies[1]));
            const Arrays before = ArraysOf(copies[0]);
            for (int k = 1; k < 3; ++k) {
                EXPECT_EQ(ArraysOf(copies[k]), before);
                EXPECT_EQ(SharingOf(copies[k], copies[0]), (Sharing{true, true, true}));
            }
            c.write(copies[written]);
            EXPECT_NE(ArraysOf(copies[written]), before);
            const int a = (written + 1) % 3, b = (written + 2) % 3;
            EXPECT_EQ(SharingOf(copies[written], copies[a]), c.kept);
            EXPECT_EQ(SharingOf(copies[a], copies[b]), (Sharing{true, true, true}));
            // The others keep what they had, also once the copy they came from is gone.
            const Arrays changed = ArraysOf(copies[written]);
            copies[0].reset();
            for (int k : {a, b, written}) {
                if (!copies[k]) continue;
                EXPECT_EQ(ArraysOf(copies[k]), k == written ? changed : before) << "copy " << k;
            }
        }
    }
}

TEST(PolygonClone, ACloneBeforeTheUpdateMessageCopiesWhatTheWritablePointersMayStillChange) {
    PolygonObject* op = PolygonObject::Alloc(3, 1);
    ASSERT_NE(op, nullptr);
    OwnedObject source(op);
    Vector* points = op->GetPointW();
    CPolygon* polygons = op->GetPolygonW();
    points[1] = Vector(1, 0, 0);
    OwnedObject early(op->GetClone());
    auto& copy = *static_cast<PolygonObject*>(early.get());
    EXPECT_FALSE(copy.SharesPointsWith(*op));
    EXPECT_FALSE(copy.SharesPolygonsWith(*op));
    // The pointers taken before the clone still write the source alone.
    points[2] = Vector(0, 1, 0);
    polygons[0] = CPolygon(0, 1, 2);
    EXPECT_EQ(copy.Points(), (std::vector<Vector>{Vector(), Vector(1, 0, 0), Vector()}));
    EXPECT_EQ(copy.Polygons()[0], CPolygon());
    // Once the update message says the writes are done, a clone shares.
    op->Message(kMsgUpdate);
    OwnedObject late(op->GetClone());
    EXPECT_TRUE(static_cast<PolygonObject*>(late.get())->SharesPointsWith(*op));
    EXPECT_EQ(static_cast<PolygonObject*>(late.get())->Points(), op->Points());
}

// Threads that each clone one source, write their clone through every accessor, check it and free it,
// while others read the source: the source never changes, and each clone holds only its own writes.
TEST(PolygonClone, ClonesWrittenAndFreedOnSeveralThreadsLeaveTheirSourceAndEachOther) {
    const OwnedObject source = MakeStrip(64);
    const Arrays before = ArraysOf(source);
    constexpr int kThreads = 6;
    constexpr int kRounds = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                if (t % 3 == 0) {
                    // A reader, as a render reads the source.
                    EXPECT_EQ(ArraysOf(source), before);
                    continue;
                }
                OwnedObject mine = CloneOf(source);
                OwnedObject second = CloneOf(mine);
                const Float mark = 1000.0 * t + round;
                Mesh(mine).GetPointW()[t] = Vector(mark, 0, 0);
                Mesh(mine).GetPolygonW()[t] = CPolygon(t, t, t);
                Uvw(mine).Set(t, {Vector(mark), Vector(), Vector(), Vector()});
                Arrays expected = before;
                expected.points[static_cast<std::size_t>(t)] = Vector(mark, 0, 0);
                expected.polygons[static_cast<std::size_t>(t)] = CPolygon(t, t, t);
                expected.uvs[static_cast<std::size_t>(t)] = {Vector(mark), Vector(), Vector(), Vector()};
                EXPECT_EQ(ArraysOf(mine), expected);
                EXPECT_EQ(ArraysOf(second), before);
                EXPECT_EQ(SharingOf(second, source), (Sharing{true, true, true}));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(ArraysOf(source), before);
}

}  // namespace
}  // namespace cinema
