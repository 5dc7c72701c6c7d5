#include "function_catalogue/mesh_json.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "json/json_int32.h"
#include "json/json_list.h"
#include "json/parity_json.h"
#include "host/tags.h"

namespace cinema {

namespace {

using nlohmann::json;

constexpr double kMetresPerCm = 0.01;
constexpr double kPi = 3.141592653589793;

// A host position in metres with Z negated.
Vector MirroredMetres(const Vector& q) {
    return Vector(q.x * kMetresPerCm, q.y * kMetresPerCm, q.z * -kMetresPerCm);
}

struct UvPair {
    double u = 0.0;
    double v = 0.0;
};

// The indexes a probe object lists under `key`, each checked against `count`; nothing when the probe is no
// object or has no such key.
template <typename Each>
void ForEachProbeIndex(const json& probe, const char* key, Int32 count, const char* range_error, Each each) {
    ForEachJsonListItem(probe.at(key), [&](const json& entry) {
        const Int32 k = JsonToInt32(entry);
        if (k < 0 || k >= count) throw std::runtime_error(range_error);
        each(k);
    });
}

bool ProbeAsks(const json& probe, const char* key) {
    return probe.is_object() && probe.contains(key);
}

json IndexedJson(Int32 index, json value) {
    return json::array({index, std::move(value)});
}

json FaceJson(const CPolygon& p) {
    if (p.c == p.d) return json::array({p.a, p.c, p.b, -1});
    return json::array({p.a, p.d, p.c, p.b});
}

// The corners' texture coordinates stored at their points, polygon by polygon, so that the fourth corner
// wins over the third of a triangle and a later polygon over an earlier one. A corner that names no point
// of the object is skipped.
std::vector<UvPair> PointUvTable(const PolygonObject& object, const UVWTag& tag) {
    const Int32 n = object.GetPointCount();
    std::vector<UvPair> table(static_cast<std::size_t>(n));
    const std::vector<CPolygon>& polygons = object.Polygons();
    const Int32 count = std::min(object.GetPolygonCount(), tag.GetDataCount());
    const auto store = [&](Int32 point, const Vector& uvw) {
        if (point >= 0 && point < n) table[static_cast<std::size_t>(point)] = {uvw.x, uvw.y};
    };
    for (Int32 i = 0; i < count; ++i) {
        const CPolygon& p = polygons[static_cast<std::size_t>(i)];
        const UVWStruct uvw = tag.Get(i);
        store(p.a, uvw.a);
        store(p.b, uvw.b);
        store(p.c, uvw.c);
        store(p.d, uvw.d);
    }
    return table;
}

}  // namespace

json WriteMeshJson(const PolygonObject& object, const json& probe, const Matrix& m) {
    const Int32 n = object.GetPointCount();
    const Int32 f = object.GetPolygonCount();

    // Every point transformed once; the bounds follow in the same pass. A coordinate replaces a bound only
    // when it compares below (above) it, so a NaN never replaces a value and a NaN first point stays.
    std::vector<Vector> points(static_cast<std::size_t>(n));
    const std::vector<Vector>& source = object.Points();
    Vector lo;
    Vector hi;
    if (!points.empty()) {
        points[0] = MirroredMetres(m * source[0]);
        lo = hi = points[0];
    }
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Vector p = MirroredMetres(m * source[i]);
        points[i] = p;
        lo.x = p.x < lo.x ? p.x : lo.x;
        lo.y = p.y < lo.y ? p.y : lo.y;
        lo.z = p.z < lo.z ? p.z : lo.z;
        hi.x = p.x > hi.x ? p.x : hi.x;
        hi.y = p.y > hi.y ? p.y : hi.y;
        hi.z = p.z > hi.z ? p.z : hi.z;
    }

    json answer = {{"vertex_count", n}, {"face_count", f}};
    if (n > 0) answer["bounds"] = json::array({WriteVec3Json(lo), WriteVec3Json(hi)});

    if (ProbeAsks(probe, "vertices")) {
        json vertices = json::array();
        ForEachProbeIndex(probe, "vertices", n, "probe vertex out of range", [&](Int32 k) {
            vertices.push_back(IndexedJson(k, WriteVec3Json(points[static_cast<std::size_t>(k)])));
        });
        answer["vertices"] = std::move(vertices);
    }
    if (ProbeAsks(probe, "faces")) {
        json faces = json::array();
        const std::vector<CPolygon>& polygons = object.Polygons();
        ForEachProbeIndex(probe, "faces", f, "probe face out of range", [&](Int32 k) {
            faces.push_back(IndexedJson(k, FaceJson(polygons[static_cast<std::size_t>(k)])));
        });
        answer["faces"] = std::move(faces);
    }

    const auto* uvw_tag = dynamic_cast<const UVWTag*>(object.GetTag(kUvwTagType));
    if (uvw_tag) {
        answer["uv_count"] = n;
        if (ProbeAsks(probe, "uvs")) {
            const std::vector<UvPair> table = PointUvTable(object, *uvw_tag);
            json uvs = json::array();
            ForEachProbeIndex(probe, "uvs", n, "probe uv out of range", [&](Int32 k) {
                const UvPair& uv = table[static_cast<std::size_t>(k)];
                uvs.push_back(IndexedJson(k, json::array({uv.u, uv.v})));
            });
            answer["uvs"] = std::move(uvs);
        }
    } else if (ProbeAsks(probe, "uvs")) {
        answer["uvs"] = json::array();
    }
    return answer;
}

json WriteMirroredPointJson(const Vector& p) {
    return WriteVec3Json(MirroredMetres(p));
}

json WriteMirroredVectorJson(const Vector& d) {
    return WriteVec3Json(Vector(d.x, d.y, -d.z));
}

Int32 FindTailSelectionStart(const BaseObject& object, const char* name, Int32 polygon_count) {
    const SelectionTag* selection = nullptr;
    for (const BaseTag* tag : object.GetTags()) {
        if (tag->GetType() == kPolygonSelectionTagType && tag->GetName().Utf8() == name) {
            selection = dynamic_cast<const SelectionTag*>(tag);
            break;
        }
    }
    const BaseSelect* select = selection ? selection->GetBaseSelect() : nullptr;
    if (!select || polygon_count < 1) return -1;
    Int32 first = -1;
    for (Int32 i = 0; i < polygon_count; ++i) {
        const bool selected = select->IsSelected(i);
        if (selected && first < 0) first = i;
        if (!selected && first >= 0) return -2;
    }
    return first;
}

double SmoothingAngleDegrees(const BaseObject& object) {
    const BaseTag* tag = object.GetTag(kPhongTagType);
    if (!tag) return -1.0;
    const BaseContainer* data = tag->GetDataInstance();
    const double radians = data ? data->GetFloat(kPhongAngle) : 0.0;
    return (radians * 180.0) / kPi;
}

}  // namespace cinema
