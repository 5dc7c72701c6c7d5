// Polygon objects, the cube primitive, UVW, selection and Phong tags, and the caches the host builds for
// generators.
#include "host/polygon_object.h"

#include <gtest/gtest.h>

#include "host/document.h"
#include "host/plugins.h"
#include "host/scene_file.h"
#include "host/tags.h"

namespace cinema {
namespace {

// SetUp registers CountingGenerator under this id, and BaseObject::Alloc(kBuilderType) relies on
// that registration.
constexpr Int32 kBuilderType = 424500;

// A generator that builds one null per call and counts its builds.
class CountingGenerator : public ObjectData {
public:
    // The counter goes up before any early return, so a call that hands back the old cache or
    // nullptr counts as well. keep_cache is looked at first and wins over build_nothing while a
    // cache exists.
    BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override {
        ++builds;
        seen_document = hh ? hh->document : nullptr;
        // Returning the object's own cache tells BuildCache to keep it. Without a cache this falls
        // through to a normal build.
        if (keep_cache && op->GetCache()) return op->GetCache();
        if (build_nothing) return nullptr;
        // A build may write its own parameters without rebuilding itself.
        op->SetParameter(DescID(7), GeData(builds));
        return BaseObject::Alloc(kNullObjectType);
    }
    // Running total over the generator's life; a test compares it after each step and does not
    // reset it.
    int builds = 0;
    bool keep_cache = false;
    bool build_nothing = false;
    BaseDocument* seen_document = nullptr;
};

// The plugin registry is one instance shared by the whole process, so the fixture empties it on
// both sides of a test and no registration leaks into the next one.
class GeneratorCacheTest : public testing::Test {
protected:
    void SetUp() override {
        PluginRegistry::Instance().Clear();
        // A fatal failure here makes GoogleTest skip the test body, which could not allocate a
        // builder anyway.
        ASSERT_TRUE(RegisterObjectPlugin(
            kBuilderType, "Builder", 4, [] { return static_cast<NodeData*>(new CountingGenerator); }, "",
            nullptr, 0));
    }
    void TearDown() override { PluginRegistry::Instance().Clear(); }
};

// Cross product of the edges a-b and a-c, not normalised and without corner d, so only its
// direction is of use. For a = (0, 0, 0), b = (1, 0, 0), c = (1, 1, 0) it gives (0, 0, 1).
Vector Normal(const PolygonObject& op, const CPolygon& v) {
    const Vector* p = op.GetPointR();
    return Cross(p[v.b] - p[v.a], p[v.c] - p[v.a]);
}

// The steps build on each other: the same generator goes through them all and its count runs 1, 2,
// 3, 5. A step put in between shifts every later number.
TEST_F(GeneratorCacheTest, BuildsWhenThereIsNoneOrTheDataChangedAndFreesTheOldOne) {
    BaseDocument doc;
    BaseObject* op = BaseObject::Alloc(kBuilderType);
    ASSERT_NE(op, nullptr);
    doc.InsertObject(op, nullptr);
    // A reference to the live generator behind the object, so flags set through it take effect at
    // the next build.
    auto& gen = *op->GetNodeData<CountingGenerator>();
    EXPECT_FALSE(op->IsCacheCurrent());

    BaseObject* first = op->BuildCache();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(gen.builds, 1);
    // The generator gets the document through the hierarchy help because the object was inserted
    // into it beforehand.
    EXPECT_EQ(gen.seen_document, &doc);
    EXPECT_TRUE(op->IsCacheCurrent());
    // Unchanged data keeps the cache, also after the build wrote a parameter of its own.
    EXPECT_EQ(op->BuildCache(), first);
    EXPECT_EQ(gen.builds, 1);

    // The generator never reads parameter 8; a new value alone makes the cache stale.
    op->SetParameter(DescID(8), GeData(2.5));
    EXPECT_FALSE(op->IsCacheCurrent());
    BaseObject* second = op->BuildCache();
    EXPECT_EQ(gen.builds, 2);
    // The new cache is compared with GetCache() and not with the first one: the address of a freed
    // object may be handed out again, so a difference in pointers would prove nothing.
    EXPECT_EQ(op->GetCache(), second);

    // An answer of the cache itself keeps it.
    gen.keep_cache = true;
    // The change is needed to have the generator asked at all. It then returns the old cache, so
    // the count rises to 3 while the pointer stays the same.
    op->SetParameter(DescID(8), GeData(3.5));
    EXPECT_EQ(op->BuildCache(), second);
    EXPECT_EQ(gen.builds, 3);

    // None leaves no cache, so the next request builds again.
    gen.keep_cache = false;
    gen.build_nothing = true;
    op->SetParameter(DescID(8), GeData(4.5));
    EXPECT_EQ(op->BuildCache(), nullptr);
    EXPECT_EQ(op->BuildCache(), nullptr);
    // Both requests reached the generator, the fourth and fifth call, although no parameter
    // changed between them: a missing cache is not current.
    EXPECT_EQ(gen.builds, 5);
}

TEST_F(GeneratorCacheTest, ACubeBuildsASixFaceBoxOfItsSize) {
    BaseObject* cube = BaseObject::Alloc(kCubeObjectType);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetDataInstance()->GetVector(kCubeSize), Vector(200, 200, 200));
    cube->SetParameter(DescID(kCubeSize), GeData(Vector(80, 40, 110)));
    auto* box = dynamic_cast<PolygonObject*>(cube->BuildCache());
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetPointCount(), 8);
    ASSERT_EQ(box->GetPolygonCount(), 6);
    // The finished box has received exactly one update message.
    EXPECT_EQ(box->GetUpdateCount(), 1u);
    // The box is centred on the origin, so each coordinate is half the size: 80, 40, 110 give 40,
    // 20, 55. Halving these is exact in floating point, which allows EXPECT_EQ.
    for (const Vector& p : box->Points()) {
        EXPECT_EQ(std::abs(p.x), 40.0);
        EXPECT_EQ(std::abs(p.y), 20.0);
        EXPECT_EQ(std::abs(p.z), 55.0);
    }
    // Every face is a quad whose normal points away from the centre.
    for (const CPolygon& v : box->Polygons()) {
        EXPECT_FALSE(v.IsTriangle());
        // The middle of the diagonal a-c is the middle of the face. As the box surrounds the
        // origin, this vector also points outwards, and a positive dot product means that the
        // normal does too.
        const Vector centre = (box->Points()[v.a] + box->Points()[v.c]) * 0.5;
        EXPECT_GT(Dot(Normal(*box, v), centre), 0.0);
    }
    // The cube was never put into a document, so the test frees it. The box is the cube's cache
    // and gets no Free of its own.
    BaseObject::Free(cube);
}

TEST(PolygonObject, AllocBoundsItsCountsAndCanBeRefused) {
    PolygonObject* op = PolygonObject::Alloc(3, 1);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->GetType(), kPolygonObjectType);
    ASSERT_NE(op->GetPointW(), nullptr);
    ASSERT_NE(op->GetPolygonW(), nullptr);
    delete op;
    // Zero counts are valid: the object exists, but its arrays are null, so callers must check the
    // counts before they write.
    PolygonObject* empty = PolygonObject::Alloc(0, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetPointW(), nullptr);
    EXPECT_EQ(empty->GetPolygonW(), nullptr);
    EXPECT_FALSE(empty->ResizeObject(-1, 0));
    delete empty;
    EXPECT_EQ(PolygonObject::Alloc(-1, 0), nullptr);
    // One element above the limit is refused with nullptr, just as a negative count is.
    EXPECT_EQ(PolygonObject::Alloc(0, kMaxPolygonObjectElements + 1), nullptr);
    // Makes just the next allocation fail; the one after it succeeds again.
    FailNextPolygonObjectAllocations(1);
    EXPECT_EQ(PolygonObject::Alloc(1, 1), nullptr);
    PolygonObject* after = PolygonObject::Alloc(1, 1);
    EXPECT_NE(after, nullptr);
    delete after;
    // A polygon object made by type is one too.
    BaseObject* by_type = BaseObject::Alloc(kPolygonObjectType);
    EXPECT_NE(dynamic_cast<PolygonObject*>(by_type), nullptr);
    BaseObject::Free(by_type);
}

TEST(PolygonObject, ACloneCopiesArraysAndTagStates) {
    PolygonObject* op = PolygonObject::Alloc(4, 1);
    ASSERT_NE(op, nullptr);
    op->GetPointW()[2] = Vector(1, 2, 3);
    op->GetPolygonW()[0] = CPolygon(0, 1, 2, 3);
    // One entry, to match the single polygon.
    UVWTag* uvw = UVWTag::Alloc(1);
    ASSERT_NE(uvw, nullptr);
    uvw->Set(0, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)});
    op->InsertTag(uvw);
    // The cast relies on the type id, for which Alloc makes a SelectionTag.
    auto* selection = static_cast<SelectionTag*>(BaseTag::Alloc(kPolygonSelectionTagType));
    ASSERT_NE(selection, nullptr);
    selection->SetName("Glass");
    selection->GetBaseSelect()->Select(0);
    op->InsertTag(selection, uvw);

    BaseObject* copy = op->GetClone();
    auto* poly = dynamic_cast<PolygonObject*>(copy);
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->Points(), op->Points());
    EXPECT_EQ(poly->Polygons(), op->Polygons());
    auto* uvw_copy = dynamic_cast<UVWTag*>(copy->GetTag(kUvwTagType));
    ASSERT_NE(uvw_copy, nullptr);
    EXPECT_EQ(uvw_copy->Entries(), uvw->Entries());
    auto* selection_copy = dynamic_cast<SelectionTag*>(copy->GetTag(kPolygonSelectionTagType));
    ASSERT_NE(selection_copy, nullptr);
    EXPECT_EQ(selection_copy->GetName().Utf8(), "Glass");
    EXPECT_TRUE(selection_copy->GetBaseSelect()->IsSelected(0));
    // The dumps cover the object as a whole, beyond the arrays and tags compared one by one above.
    EXPECT_EQ(DumpObject(*copy), DumpObject(*op));
    BaseObject::Free(copy);
    delete op;
}

TEST(ObjectTags, InsertTagGoesFirstOrAfterATagOfTheObject) {
    BaseObject op(kNullObjectType);
    BaseTag* phong = op.MakeTag(kPhongTagType);
    BaseTag* uvw = BaseTag::Alloc(kUvwTagType);
    op.InsertTag(uvw);  // first
    ASSERT_EQ(op.GetTags().size(), 2u);
    EXPECT_EQ(op.GetFirstTag(), uvw);
    BaseTag* selection = BaseTag::Alloc(kPolygonSelectionTagType);
    op.InsertTag(selection, uvw);  // after the UVW tag
    EXPECT_EQ(op.GetTags(), (std::vector<BaseTag*>{uvw, selection, phong}));
    // A tag of another object counts as none: first.
    BaseObject other(kNullObjectType);
    BaseTag* foreign = other.MakeTag(kPhongTagType);
    BaseTag* moved = BaseTag::Alloc(kPhongTagType);
    op.InsertTag(moved, foreign);
    EXPECT_EQ(op.GetFirstTag(), moved);
    // Moving a tag within the object.
    op.InsertTag(uvw, phong);
    // The tag leaves its old place and is not listed twice: {moved, uvw, selection, phong} becomes
    // {moved, selection, phong, uvw}.
    EXPECT_EQ(op.GetTags(), (std::vector<BaseTag*>{moved, selection, phong, uvw}));
    EXPECT_EQ(uvw->GetObject(), &op);
}

TEST(UvwTag, EntriesOutsideTheTagReadAsZeroAndAreNotWritten) {
    UVWTag* tag = UVWTag::Alloc(2);
    ASSERT_NE(tag, nullptr);
    // With two entries the valid indices are 0 and 1. Writing to 5 neither grows the tag nor fails
    // loudly.
    tag->Set(5, {Vector(1), Vector(1), Vector(1), Vector(1)});
    EXPECT_EQ(tag->Get(5), UVWStruct{});
    EXPECT_EQ(tag->Get(-1), UVWStruct{});
    EXPECT_EQ(UVWTag::Alloc(-1), nullptr);
    EXPECT_EQ(UVWTag::Alloc(kMaxUvwEntries + 1), nullptr);
    delete tag;
}

TEST(BaseSelect, RangesMergeSplitAndCount) {
    BaseSelect s;
    EXPECT_FALSE(s.Select(-1));
    EXPECT_FALSE(s.SelectRange(5, 4));
    EXPECT_TRUE(s.SelectRange(10, 20));
    EXPECT_TRUE(s.Select(3));
    EXPECT_TRUE(s.Select(21));  // touches: merged
    EXPECT_TRUE(s.SelectRange(0, 2));
    using Ranges = std::vector<std::pair<Int32, Int32>>;
    // Ranges include both ends and join when they touch: 0-2 meets 3 and becomes 0-3, and 10-20
    // takes in 21.
    EXPECT_EQ(s.GetRanges(), (Ranges{{0, 3}, {10, 21}}));
    // 4 elements in 0-3 and 12 in 10-21.
    EXPECT_EQ(s.GetCount(), 16);
    EXPECT_TRUE(s.Deselect(15));
    // Index 7 was not selected, so nothing changes and the answer is false.
    EXPECT_FALSE(s.Deselect(7));
    EXPECT_EQ(s.GetRanges(), (Ranges{{0, 3}, {10, 14}, {16, 21}}));
    EXPECT_TRUE(s.IsSelected(14));
    EXPECT_FALSE(s.IsSelected(15));
    // Overlaps all three ranges and fuses them into one that keeps the lower start, 0.
    EXPECT_TRUE(s.SelectRange(2, 30));
    EXPECT_EQ(s.GetRanges(), (Ranges{{0, 30}}));
    // A range up to the largest index holds no element per index.
    EXPECT_TRUE(s.SelectRange(100, 2147483647));
    // 31 for 0-30 and 2147483548 for the second range, together 2147483579.
    EXPECT_EQ(s.GetCount(), 31 + (2147483647LL - 100 + 1));
    s.DeselectAll();
    EXPECT_EQ(s.GetCount(), 0);
}

TEST(UpdateMessage, IsCountedPerNode) {
    BaseObject op(kNullObjectType);
    EXPECT_EQ(op.GetUpdateCount(), 0u);
    EXPECT_TRUE(op.Message(kMsgUpdate));
    // This message is accepted too but leaves the update count alone.
    EXPECT_TRUE(op.Message(kMsgDescriptionValidate));
    EXPECT_EQ(op.GetUpdateCount(), 1u);
}

TEST(PolygonSceneForm, PointsPolygonsUvwAndSelectionsRoundTrip) {
    const char* text = R"({"format": "halyx.scene", "version": 1, "objects": [
        {"type": 5100, "name": "Lens", "points": [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, -2.5]],
         "polygons": [[0, 1, 2, 3], [0, 2, 3]],
         "tags": [{"type": 5671, "uvw": [[[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]],
                                          [[0, 0, 0], [0.5, 0.5, 0], [1, 1, 0], [1, 1, 0]]]},
                  {"type": 5673, "name": "Glass", "selection": [[1, 1]]},
                  {"type": 5612, "data": [{"id": 1001, "int32": 1}, {"id": 1002, "real": 0.7}]}]},
        {"type": 5159, "data": [{"id": 1100, "vector": [80, 40, 110]}]}]})";
    String error;
    const auto doc = ReadSceneText(text, &error);
    ASSERT_NE(doc, nullptr) << error.Utf8();
    auto* poly = dynamic_cast<PolygonObject*>(doc->GetFirstObject());
    ASSERT_NE(poly, nullptr);
    ASSERT_EQ(poly->GetPointCount(), 4);
    EXPECT_EQ(poly->Points()[3], Vector(0, 1, -2.5));
    // Three indices make a triangle that repeats its last corner.
    EXPECT_EQ(poly->Polygons()[1], CPolygon(0, 2, 3, 3));
    auto* uvw = dynamic_cast<UVWTag*>(poly->GetTag(kUvwTagType));
    ASSERT_NE(uvw, nullptr);
    EXPECT_EQ(uvw->Get(1).b, Vector(0.5, 0.5, 0));
    auto* glass = dynamic_cast<SelectionTag*>(poly->GetTag(kPolygonSelectionTagType));
    ASSERT_NE(glass, nullptr);
    // The pair [1, 1] is a first and last index, both included, so it selects polygon 1 only.
    EXPECT_TRUE(glass->GetBaseSelect()->IsSelected(1));
    EXPECT_FALSE(glass->GetBaseSelect()->IsSelected(0));
    EXPECT_EQ(poly->GetTag(kPhongTagType)->GetDataInstance()->GetFloat(kPhongAngle), 0.7);
    EXPECT_EQ(poly->GetNext()->GetDataInstance()->GetVector(kCubeSize), Vector(80, 40, 110));

    std::string written;
    ASSERT_TRUE(WriteSceneText(*doc, written, &error));
    const auto again = ReadSceneText(written, &error);
    ASSERT_NE(again, nullptr) << error.Utf8();
    // Reading, writing and reading again must leave the first object with the same dump, so
    // whatever the dump shows has to survive the writer.
    EXPECT_EQ(DumpObject(*again->GetFirstObject()), DumpObject(*doc->GetFirstObject()));
    EXPECT_NE(written.find("\"selection\": [[1, 1]]"), std::string::npos) << written;
}

}  // namespace
}  // namespace cinema
