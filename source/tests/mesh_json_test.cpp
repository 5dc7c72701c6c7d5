// Host polygon objects written as mesh JSON: counts, bounds, probes, texture coordinates, the mirrored
// writers, the tail selection and the smoothing angle, on hand-made objects.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "json/host_handles.h"
#include "function_catalogue/mesh_json.h"
#include "host/polygon_object.h"
#include "host/tags.h"

namespace cinema {
namespace {

using nlohmann::json;

struct FreePolygonObject {
    void operator()(PolygonObject* object) const {
        BaseObject* base = object;
        BaseObject::Free(base);
    }
};
using MeshHandle = std::unique_ptr<PolygonObject, FreePolygonObject>;

MeshHandle Mesh(const std::vector<Vector>& points, const std::vector<CPolygon>& polygons) {
    MeshHandle mesh(PolygonObject::Alloc(Int32(points.size()), Int32(polygons.size())));
    EXPECT_NE(mesh, nullptr);
    std::copy(points.begin(), points.end(), mesh->GetPointW());
    std::copy(polygons.begin(), polygons.end(), mesh->GetPolygonW());
    return mesh;
}

// The unit quad of the host: 1 m square in the XY plane.
MeshHandle UnitQuad() {
    return Mesh({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}}, {CPolygon(0, 1, 2, 3)});
}

void AddUvTag(PolygonObject& mesh, const std::vector<UVWStruct>& corners) {
    UVWTag* tag = UVWTag::Alloc(Int32(corners.size()));
    ASSERT_NE(tag, nullptr);
    for (std::size_t i = 0; i < corners.size(); ++i) tag->Set(Int32(i), corners[i]);
    mesh.InsertTagLast(tag);
}

void AddSelection(BaseObject& object, const char* name, const std::vector<Int32>& selected) {
    auto* tag = static_cast<SelectionTag*>(BaseTag::Alloc(kPolygonSelectionTagType));
    tag->SetName(String(name));
    for (const Int32 i : selected) tag->GetBaseSelect()->Select(i);
    object.InsertTagLast(tag);
}

std::string ErrorOf(const PolygonObject& mesh, const json& probe) {
    try {
        WriteMeshJson(mesh, probe, Matrix());
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(MeshJson, UnitQuadCountsBoundsAndFaces) {
    const MeshHandle quad = UnitQuad();
    const json answer = WriteMeshJson(*quad, {{"faces", {0}}}, Matrix());
    EXPECT_EQ(answer["vertex_count"], 4);
    EXPECT_EQ(answer["face_count"], 1);
    EXPECT_EQ(answer["bounds"], json::parse("[[0.0, 0.0, 0.0], [1.0, 1.0, 0.0]]"));
    // Z is negated: a zero comes out as a negative zero.
    EXPECT_TRUE(std::signbit(answer["bounds"][0][2].get<double>()));
    EXPECT_TRUE(std::signbit(answer["bounds"][1][2].get<double>()));
    EXPECT_EQ(answer["faces"], json::parse("[[0, [0, 3, 2, 1]]]"));
    EXPECT_FALSE(answer.contains("vertices"));
    EXPECT_FALSE(answer.contains("uvs"));
    EXPECT_FALSE(answer.contains("uv_count"));
}

TEST(MeshJson, TriangleFacesAreReversedAndEndInMinusOne) {
    const MeshHandle mesh = Mesh({{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 0, 100}},
                                 {CPolygon(0, 1, 2, 2), CPolygon(0, 1, 2, 3)});
    EXPECT_EQ(WriteMeshJson(*mesh, {{"faces", {0, 1, 0}}}, Matrix())["faces"],
              json::parse("[[0, [0, 2, 1, -1]], [1, [0, 3, 2, 1]], [0, [0, 2, 1, -1]]]"));
}

TEST(MeshJson, PointsAreMetresWithZNegatedAfterThePlacement) {
    const MeshHandle mesh = Mesh({{0, 0, 50}, {100, 200, -300}}, {CPolygon(0, 1, 1)});
    EXPECT_EQ(WriteMeshJson(*mesh, {{"vertices", {0, 1}}}, Matrix())["vertices"],
              json::parse("[[0, [0.0, 0.0, -0.5]], [1, [1.0, 2.0, 3.0]]]"));
    // A placement turning X onto Y and moving by (50, 0, 0): the point (100, 200, -300) lies at (-150, 100,
    // -300).
    const Matrix placement({50, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
    const json placed = WriteMeshJson(*mesh, {{"vertices", {1}}}, placement);
    EXPECT_EQ(placed["vertices"], json::parse("[[1, [-1.5, 1.0, 3.0]]]"));
    EXPECT_EQ(placed["bounds"], json::parse("[[-1.5, 0.0, -0.5], [0.5, 1.0, 3.0]]"));
}

TEST(MeshJson, MirroredWriters) {
    EXPECT_EQ(WriteMirroredPointJson(Vector(100, 200, 300)), json::parse("[1.0, 2.0, -3.0]"));
    EXPECT_EQ(WriteMirroredVectorJson(Vector(0, 0, 1)), json::parse("[0.0, 0.0, -1.0]"));
    EXPECT_EQ(WriteMirroredVectorJson(Vector(0.5, -2, -3)), json::parse("[0.5, -2.0, 3.0]"));
    // Always floating numbers.
    EXPECT_TRUE(WriteMirroredPointJson(Vector(100, 0, 0))[0].is_number_float());
}

TEST(MeshJson, ProbeListsAndTheirIndexes) {
    const MeshHandle quad = UnitQuad();
    struct Row {
        json probe;
        json vertex_indexes;  // the indexes answered, in order
    };
    const Row rows[] = {
        {{{"vertices", {1.9}}}, {1}},             // truncated toward zero
        {{{"vertices", {-0.5}}}, {0}},            // truncated toward zero, so not negative
        {{{"vertices", {true, false}}}, {1, 0}},  // booleans as 1 and 0
        {{{"vertices", 3}}, {3}},                 // one number is one entry
        {{{"vertices", nullptr}}, json::array()},
        {{{"vertices", {{"b", 2}, {"a", 0}}}}, {0, 2}},  // an object by its values in key order
    };
    for (const Row& row : rows) {
        const json answer = WriteMeshJson(*quad, row.probe, Matrix());
        json indexes = json::array();
        for (const json& entry : answer["vertices"]) indexes.push_back(entry[0]);
        EXPECT_EQ(indexes, row.vertex_indexes) << row.probe.dump();
    }
    // A probe that is no object asks for nothing.
    for (const json& probe : {json(nullptr), json::array({json{{"vertices", {0}}}}), json(5)}) {
        const json answer = WriteMeshJson(*quad, probe, Matrix());
        EXPECT_EQ(answer.size(), 3u) << probe.dump();  // counts and bounds only
    }
}

TEST(MeshJson, ProbeErrors) {
    const MeshHandle quad = UnitQuad();
    AddUvTag(*quad, {{}});
    struct Row {
        json probe;
        std::string error;
    };
    const Row rows[] = {
        {{{"vertices", {4}}}, "probe vertex out of range"},
        {{{"vertices", {-1}}}, "probe vertex out of range"},
        {{{"vertices", {0, 1, 2, 3, 4}}}, "probe vertex out of range"},
        {{{"faces", {1}}}, "probe face out of range"},
        {{{"faces", {-1}}}, "probe face out of range"},
        {{{"uvs", {4}}}, "probe uv out of range"},
        {{{"vertices", {1e12}}}, "probe vertex out of range"},  // saturates, no overflow
    };
    for (const Row& row : rows) EXPECT_EQ(ErrorOf(*quad, row.probe), row.error) << row.probe.dump();
    // An entry that is no number is the JSON library's type error.
    for (const json& entry : {json("1"), json::array({1}), json(nullptr)}) {
        const std::string error = ErrorOf(*quad, {{"vertices", {entry}}});
        EXPECT_NE(error.find("type must be number"), std::string::npos) << entry.dump() << ": " << error;
    }
}

TEST(MeshJson, TextureCoordinatesPerPoint) {
    // Without a texture-coordinate tag: an empty "uvs" and no "uv_count".
    const MeshHandle plain = UnitQuad();
    const json without = WriteMeshJson(*plain, {{"uvs", {0}}}, Matrix());
    EXPECT_EQ(without["uvs"], json::array());
    EXPECT_FALSE(without.contains("uv_count"));

    // Two polygons sharing points 1 and 2, a triangle first (its fourth corner wins over its third), and a
    // point 4 no polygon uses.
    const MeshHandle mesh = Mesh({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}, {50, 50, 0}},
                                 {CPolygon(0, 1, 2, 2), CPolygon(1, 2, 3, 3)});
    AddUvTag(*mesh, {{{0.1, 0.2, 0}, {0.3, 0.4, 0}, {0.5, 0.6, 0}, {0.7, 0.8, 0}},
                     {{0.9, 1.0, 0}, {0.25, 0.75, 9}, {0.05, 0.15, 0}, {0.35, 0.45, 0}}});
    const json answer = WriteMeshJson(*mesh, {{"uvs", {0, 1, 2, 3, 4}}}, Matrix());
    EXPECT_EQ(answer["uv_count"], 5);
    EXPECT_EQ(answer["uvs"], json::parse("[[0, [0.1, 0.2]], [1, [0.9, 1.0]], [2, [0.25, 0.75]],"
                                         " [3, [0.35, 0.45]], [4, [0.0, 0.0]]]"));
    // "uv_count" comes with the tag even when no probe asks for texture coordinates.
    EXPECT_EQ(WriteMeshJson(*mesh, json::object(), Matrix())["uv_count"], 5);
}

TEST(MeshJson, TextureTableSkipsCornersThatNameNoPoint) {
    // A polygon naming points the object does not have, and a tag shorter than the polygon list.
    const MeshHandle mesh = Mesh({{0, 0, 0}, {100, 0, 0}}, {CPolygon(0, 7, -3, 1), CPolygon(1, 0, 0, 0)});
    AddUvTag(*mesh, {{{0.5, 0.5, 0}, {0.6, 0.6, 0}, {0.7, 0.7, 0}, {0.8, 0.8, 0}}});
    const json answer = WriteMeshJson(*mesh, {{"uvs", {0, 1}}}, Matrix());
    EXPECT_EQ(answer["uvs"], json::parse("[[0, [0.5, 0.5]], [1, [0.8, 0.8]]]"));
}

TEST(MeshJson, EmptyObjectsAndNanBounds) {
    const MeshHandle empty = Mesh({}, {});
    EXPECT_EQ(WriteMeshJson(*empty, json::object(), Matrix()),
              (json{{"vertex_count", 0}, {"face_count", 0}}));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN coordinate never replaces a value (the placement makes every coordinate of that point NaN); a
    // NaN first point stays.
    const MeshHandle later = Mesh({{0, 100, 0}, {nan, 300, 0}, {200, 200, 0}}, {});
    EXPECT_EQ(WriteMeshJson(*later, json::object(), Matrix())["bounds"],
              json::parse("[[0.0, 1.0, 0.0], [2.0, 2.0, 0.0]]"));
    const MeshHandle first = Mesh({{nan, 0, 0}, {100, 0, 0}}, {});
    const json bounds = WriteMeshJson(*first, json::object(), Matrix())["bounds"];
    EXPECT_TRUE(std::isnan(bounds[0][0].get<double>()));
    EXPECT_TRUE(std::isnan(bounds[1][0].get<double>()));
}

TEST(MeshJson, TailSelectionStart) {
    struct Row {
        const char* label;
        std::vector<Int32> selected;
        Int32 count;
        Int32 start;
    };
    const Row rows[] = {
        {"one run to the end", {7, 8, 9}, 10, 7},
        {"a gap", {3, 5}, 10, -2},
        {"a run that stops before the end", {3, 4}, 10, -2},
        {"nothing selected", {}, 10, -1},
        {"all selected", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 10, 0},
        {"no polygons counted", {0}, 0, -1},
        {"the count given, not the object's", {7, 8}, 9, 7},
    };
    for (const Row& row : rows) {
        const ObjectHandle object(BaseObject::Alloc(kNullObjectType));
        AddSelection(*object, "Glass", row.selected);
        EXPECT_EQ(FindTailSelectionStart(*object, "Glass", row.count), row.start) << row.label;
    }
    // The first selection of exactly that name counts.
    const ObjectHandle object(BaseObject::Alloc(kNullObjectType));
    EXPECT_EQ(FindTailSelectionStart(*object, "Glass", 10), -1);
    AddSelection(*object, "glass", {9});
    AddSelection(*object, "Glass", {5, 6, 7, 8, 9});
    AddSelection(*object, "Glass", {9});
    EXPECT_EQ(FindTailSelectionStart(*object, "Glass", 10), 5);
}

TEST(MeshJson, SmoothingAngleInDegrees) {
    const ObjectHandle object(BaseObject::Alloc(kNullObjectType));
    EXPECT_EQ(SmoothingAngleDegrees(*object), -1.0);
    BaseTag* tag = object->MakeTag(kPhongTagType);
    tag->GetDataInstance()->SetFloat(kPhongAngle, std::numbers::pi / 4);
    EXPECT_NEAR(SmoothingAngleDegrees(*object), 45.0, 1e-12);
}

}  // namespace
}  // namespace cinema
