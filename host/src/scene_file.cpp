/*
 * Turns a scene document into a JSON tree and back, and builds loading, saving, dumping and
 * cloning on that pair. Reading checks the text first, then walks the parsed tree from the root
 * down, makes each node, hands it to its owner and fills it in; links are resolved in a second
 * pass, once the nodes exist. Writing walks the document in the same shape and applies the
 * reader's type checks and limits, so that a saved file can be loaded again. Failures inside
 * travel as exceptions, and the public functions turn them into a null, a false or an error text.
 */
#include "host/scene_file.h"

#include <algorithm>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "document_state.h"
#include "host/base_draw.h"
#include "host/description.h"
#include "host/file_io.h"
#include "host/hyper_file.h"
#include "host/material.h"
#include "host/plugins.h"
#include "host/polygon_object.h"
#include "host/render.h"
#include "host/shader.h"
#include "host/tags.h"
#include "host/user_actions.h"
#include "scene_json.h"
#include "scene_limits.h"
#include "scene_links.h"

namespace cinema {

namespace {

using scene::Find;
using scene::Item;
using scene::Json;
using scene::Member;
using scene::SceneError;

// ---- reading ----

void CheckMaterialType(Int32 type, const std::string& path) {
    // The reader and the writer both call this, so a document with another material type is
    // refused when it is saved and not only when the file is loaded.
    if (type != kMaterialType) {
        throw SceneError(Member(path, "type"), "no material of type " + std::to_string(type) +
                                                   " is known (the host's materials are of type " +
                                                   std::to_string(kMaterialType) + ")");
    }
}

// The node types the host makes itself, by kind; every other type must be a registered plugin of the kind.
bool IsHostType(PluginKind kind, Int32 type) {
    static constexpr Int32 kObjects[] = {kPolygonObjectType, kLightObjectType, kCameraObjectType,
                                         kNullObjectType,    kCubeObjectType,  kGoboLightObjectType};
    constexpr Int32 kDisplayTag = 5613;
    static constexpr Int32 kTags[] = {kPhongTagType,           kDisplayTag,         kTextureTagType,
                                      kProtectionTagType,      kCompositingTagType, kUvwTagType,
                                      kPolygonSelectionTagType};
    static constexpr Int32 kShaders[] = {kColourShaderType, kBitmapShaderType};
    // The span lets one search serve the three tables although their lengths differ.
    const auto listed = [type](std::span<const Int32> types) {
        return std::find(types.begin(), types.end(), type) != types.end();
    };
    switch (kind) {
        case PluginKind::Object:
            return listed(kObjects);
        case PluginKind::Tag:
            return listed(kTags);
        case PluginKind::Shader:
            return listed(kShaders);
        // Other kinds have no host-made types in this list. A video post, for example, is accepted
        // by KnownType only when a plugin of its type is registered.
        default:
            return false;
    }
}

// The type of a node of the kind, refused unless the host or a registered plugin makes it.
Int32 KnownType(PluginKind kind, Int32 type, const char* noun, const std::string& path) {
    // The host's own types are tried first, so the registry is asked only about the rest. The
    // reader uses the returned type, which comes back unchanged; the writer calls this for the
    // exception alone.
    if (!IsHostType(kind, type) && !PluginRegistry::Instance().Find(kind, type)) {
        throw SceneError(Member(path, "type"),
                         "no " + std::string(noun) + " of type " + std::to_string(type) +
                             " is known (neither the host's nor a registered plugin's)");
    }
    return type;
}

// Gives back the same reference after the check, so the result lives only as long as the tree it
// points into. The message quotes at most 60 characters of the wrong value.
const Json& ListOf(const Json& j, const std::string& path) {
    if (!j.is_array()) throw SceneError(path, "a list expected, got " + j.dump().substr(0, 60));
    return j;
}

// A node without "data" keeps the container it was made with. The entries are read straight into
// that live container, so the node must exist, with its defaults in place, before this runs.
void ReadData(const Json& node, const std::string& path, BaseList2D& target) {
    const Json* data = Find(node, "data");
    if (!data) return;
    BaseContainer* bc = target.GetDataInstance();
    if (!bc) throw SceneError(Member(path, "data"), "the node has no data container");
    // An entry takes the kind of the node's default, else of its description.
    const std::optional<std::vector<DescParameter>> described = RegisteredDescription(target.GetType());
    // The pointer leads into the local optional, which lives until the call returns. It is null
    // when the type has no registered description.
    scene::ReadEntries(*data, Member(path, "data"), *bc, 1, nullptr, described ? &*described : nullptr);
}

void ReadName(const Json& node, const std::string& path, BaseList2D& target) {
    if (const Json* name = Find(node, "name"))
        target.SetName(String(scene::ReadText(*name, Member(path, "name"))));
}

// Also the check that the node is a JSON object. Callers run it before looking up other keys, so a
// list item such as 5 fails here with its path. A missing type is an error unless a fallback is
// passed, which only the materials do.
Int32 ReadType(const Json& node, const std::string& path, const Int32* fallback = nullptr) {
    if (!node.is_object()) throw SceneError(path, "an object expected, got " + node.dump().substr(0, 60));
    const Json* type = Find(node, "type");
    if (!type) {
        if (fallback) return *fallback;
        throw SceneError(path, "\"type\" missing");
    }
    return scene::ReadInt32(*type, Member(path, "type"));
}

// Feeds an object's saved private values back to its plugin. The values are wrapped in an
// in-memory HyperFile that the plugin's own Read consumes, the counterpart of the Write call in
// WriteObject.
void ReadNodeStream(const Json& node, const std::string& path, BaseObject& op) {
    const Json* stream = Find(node, "node");
    if (!stream) return;
    const std::string at = Member(path, "node");
    if (!stream->is_object()) throw SceneError(at, "{\"level\", \"values\"} expected");
    scene::CheckKeys(*stream, at, {"level", "values"});
    // The cast also gives null when the object has no node data at all, so both cases end in the
    // same error: a "node" entry on an object that could not use it is refused and not dropped.
    auto* data = dynamic_cast<ObjectData*>(op.GetNodeData());
    if (!data)
        throw SceneError(at,
                         "an object of type " + std::to_string(op.GetType()) + " keeps no data of its own");
    const Json* level = Find(*stream, "level");
    const Json* values = Find(*stream, "values");
    // Both members are optional: without "level" the plugin sees level 0, and without "values" it
    // reads from an empty file and decides itself whether that is a failure.
    const Int32 disk_level = level ? scene::ReadInt32(*level, Member(at, "level")) : 0;
    HyperFile file(values ? scene::ReadHyperValues(*values, Member(at, "values")) : std::vector<HyperValue>{},
                   disk_level);
    if (!data->Read(&op, &file, disk_level)) throw SceneError(at, "the object's data does not read");
}

// Reads the shaders of a material or the inputs of a shader. The outer call passes the material
// and a null owner; the recursion passes a null material and the shader just made, so one of the
// two must be set.
void ReadShaders(const Json& node, const std::string& path, BaseMaterial* material, BaseShader* owner) {
    const Json* shaders = Find(node, "shaders");
    if (!shaders) return;
    const std::string list_path = Member(path, "shaders");
    const Json& list = ListOf(*shaders, list_path);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string at = Item(list_path, i);
        const Int32 type = KnownType(PluginKind::Shader, ReadType(list[i], at), "shader", at);
        scene::CheckKeys(list[i], at, {"type", "name", "data", "shaders"});
        BaseShader* shader = BaseShader::Alloc(type);
        if (!shader) throw SceneError(at, "a shader of type " + std::to_string(type) + " cannot be made");
        // The new shader is handed over before the next step that can throw, because no other
        // pointer to it outlives this pass of the loop.
        if (owner) {
            owner->InsertShader(shader);
        } else {
            material->InsertShader(shader);
        }
        scene::CountSceneNode(at, shader->GetDataInstance());
        ReadName(list[i], at, *shader);
        ReadData(list[i], at, *shader);
        // The inputs of this shader go through the same function, one level deeper. The nesting
        // check on the text bounds this recursion when a file is loaded, and the depth check in
        // WriteShader bounds it for a clone.
        ReadShaders(list[i], at, nullptr, shader);
    }
}

// A list member of `node` read item by item, each with its path; false when the member is absent.
template <typename ReadItem>
bool ReadListMember(const Json& node, const std::string& path, std::string_view key, ReadItem&& read_item) {
    const Json* member = Find(node, key);
    if (!member) return false;
    const std::string list_path = Member(path, key);
    const Json& list = ListOf(*member, list_path);
    // The index is passed along so that the callback can write into an array sized beforehand.
    for (std::size_t i = 0; i < list.size(); ++i) read_item(list[i], Item(list_path, i), i);
    return true;
}

// Counts bounded by the host's limits of the kind.
Int32 ListCount(const Json& node, std::string_view key, Int32 limit, const std::string& path) {
    const Json* member = Find(node, key);
    // A member that is absent or not a list counts as 0 here. The wrong kind is still refused, by
    // ListOf, when ReadListMember reaches the same key.
    if (!member || !member->is_array()) return 0;
    // Compared at full width before the cast below, so a huge list is refused and not narrowed to
    // a wrong Int32.
    if (member->size() > static_cast<std::size_t>(limit)) {
        throw SceneError(Member(path, key), "more than " + std::to_string(limit) + " items");
    }
    return static_cast<Int32>(member->size());
}

// "points": [[x, y, z], ...], "polygons": [[a, b, c, d] or [a, b, c], ...] with every index a point's.
void ReadPolygonArrays(const Json& node, const std::string& path, BaseObject& op) {
    auto* poly = dynamic_cast<PolygonObject*>(&op);
    if (!poly) {
        // An object without polygon data may not even carry an empty "points" or "polygons" list;
        // the key alone is an error, so geometry is never dropped silently.
        for (const char* key : {"points", "polygons"}) {
            if (Find(node, key))
                throw SceneError(Member(path, key), "only polygon objects have " + std::string(key));
        }
        return;
    }
    const Int32 point_count = ListCount(node, "points", kMaxPolygonObjectElements, path);
    const Int32 polygon_count = ListCount(node, "polygons", kMaxPolygonObjectElements, path);
    // Both arrays get their final size here, because the callbacks below store by index and never
    // grow them. With neither key in the file the object is resized to zero points and polygons.
    if (!poly->ResizeObject(point_count, polygon_count)) throw SceneError(path, "the arrays cannot be made");
    ReadListMember(node, path, "points", [&](const Json& j, const std::string& at, std::size_t i) {
        poly->GetPointW()[i] = scene::ReadVector(j, at);
    });
    ReadListMember(node, path, "polygons", [&](const Json& j, const std::string& at, std::size_t i) {
        if (!j.is_array() || (j.size() != 3 && j.size() != 4))
            throw SceneError(at, "[a, b, c, d] or [a, b, c] expected");
        Int32 corner[4];
        for (std::size_t k = 0; k < j.size(); ++k) {
            corner[k] = scene::ReadInt32(j[k], Item(at, k));
            // With four points the valid corners are 0 to 3, so a 4 is refused with the path of
            // that corner. If "points" is missing, point_count is 0 and the first polygon already
            // fails.
            if (corner[k] < 0 || corner[k] >= point_count)
                throw SceneError(Item(at, k), "no point " + std::to_string(corner[k]));
        }
        // A triangle is stored by repeating its third corner: [5, 6, 7] becomes (5, 6, 7, 7).
        // WritePolygonArrays recognises it by c == d and writes three corners again, so a file's
        // [5, 6, 7, 7] is saved as [5, 6, 7].
        if (j.size() == 3) corner[3] = corner[2];
        poly->GetPolygonW()[i] = CPolygon(corner[0], corner[1], corner[2], corner[3]);
    });
}

// "uvw": [[[u, v, w] x 4], ...] of a UVW tag; "selection": [[first, last], ...] of a selection tag.
void ReadTagState(const Json& node, const std::string& path, BaseTag& tag) {
    // The casts decide what the tag can hold. State for the wrong kind of tag is an error, so a
    // mistyped tag does not lose its data without notice.
    auto* uvw = dynamic_cast<UVWTag*>(&tag);
    auto* selection = dynamic_cast<SelectionTag*>(&tag);
    if (!uvw && Find(node, "uvw")) throw SceneError(Member(path, "uvw"), "only UVW tags have uvw");
    if (!selection && Find(node, "selection"))
        throw SceneError(Member(path, "selection"), "only selection tags have a selection");
    if (uvw) {
        // Sized before the entries are set by index. A UVW tag without a "uvw" member is resized
        // to zero entries.
        uvw->Resize(ListCount(node, "uvw", kMaxUvwEntries, path));
        ReadListMember(node, path, "uvw", [&](const Json& j, const std::string& at, std::size_t i) {
            if (!j.is_array() || j.size() != 4) throw SceneError(at, "four corners [u, v, w] expected");
            uvw->Set(static_cast<Int32>(i),
                     {scene::ReadVector(j[0], Item(at, 0)), scene::ReadVector(j[1], Item(at, 1)),
                      scene::ReadVector(j[2], Item(at, 2)), scene::ReadVector(j[3], Item(at, 3))});
        });
    }
    if (selection) {
        ReadListMember(node, path, "selection", [&](const Json& j, const std::string& at, std::size_t) {
            if (!j.is_array() || j.size() != 2) throw SceneError(at, "[first, last] expected");
            const Int32 first = scene::ReadInt32(j[0], Item(at, 0));
            const Int32 last = scene::ReadInt32(j[1], Item(at, 1));
            // SelectRange itself judges the pair; a false result becomes an error at the path of
            // that pair, so one bad range fails the whole load.
            if (!selection->GetBaseSelect()->SelectRange(first, last))
                throw SceneError(at, "not a range of indices from 0");
        });
    }
}

// The object and its children, made under `parent` (or at the top of `doc`) after `pred`.
void ReadObject(const Json& node, const std::string& path, BaseDocument& doc, BaseObject* parent,
                BaseObject* pred) {
    // The type is settled first, since it decides which class is allocated and therefore which of
    // the other members are allowed.
    const Int32 type = KnownType(PluginKind::Object, ReadType(node, path), "object", path);
    scene::CheckKeys(
        node, path,
        {"type", "name", "marker", "matrix", "data", "node", "points", "polygons", "tags", "children"});
    BaseObject* op = BaseObject::Alloc(type);
    if (!op) throw SceneError(path, "an object of type " + std::to_string(type) + " cannot be made");
    // pred wins over parent: the first child goes under its parent, and each later one goes after
    // its elder sibling, which keeps the order of the file. With neither, the object becomes the
    // first at the top level. The insertion comes before the steps that can throw, so a failed
    // read leaves the object in the document and not loose.
    if (pred) {
        op->InsertAfter(pred);
    } else if (parent) {
        op->InsertUnder(parent);
    } else {
        doc.InsertObject(op, nullptr);
    }
    // Gets the container as the allocation left it, before ReadData adds the entries of the file.
    scene::CountSceneNode(path, op->GetDataInstance());
    ReadName(node, path, *op);
    if (const Json* marker = Find(node, "marker")) {
        const std::string at = Member(path, "marker");
        const std::optional<GeMarker> read = GeMarker::FromHex(scene::ReadText(*marker, at));
        // A malformed marker fails the load. An absent one is no error: the object then keeps the
        // marker it was made with.
        if (!read) throw SceneError(at, "not a marker (hexadecimal digits in pairs, at most 64 bytes)");
        op->SetMarker(*read);
    }
    // This is the local matrix, relative to the parent, so it can be set before the children exist
    // and needs nothing from the objects above.
    if (const Json* m = Find(node, "matrix")) op->SetMl(scene::ReadMatrix(*m, Member(path, "matrix")));
    ReadData(node, path, *op);
    ReadPolygonArrays(node, path, *op);
    if (const Json* tags = Find(node, "tags")) {
        const std::string list_path = Member(path, "tags");
        const Json& list = ListOf(*tags, list_path);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string at = Item(list_path, i);
            const Int32 tag_type = KnownType(PluginKind::Tag, ReadType(list[i], at), "tag", at);
            scene::CheckKeys(list[i], at, {"type", "name", "data", "uvw", "selection"});
            // The tag is made on the object itself, so it needs no separate insertion and is
            // already attached when one of the reads below throws.
            BaseTag* tag = op->MakeTag(tag_type);
            if (!tag) throw SceneError(at, "a tag of type " + std::to_string(tag_type) + " cannot be made");
            scene::CountSceneNode(at, tag->GetDataInstance());
            ReadName(list[i], at, *tag);
            ReadData(list[i], at, *tag);
            ReadTagState(list[i], at, *tag);
        }
    }
    // The plugin's Read receives the object, so it runs when the container, the points and the
    // tags are in place. The children are not made yet at this point.
    ReadNodeStream(node, path, *op);
    if (const Json* children = Find(node, "children")) {
        const std::string list_path = Member(path, "children");
        const Json& list = ListOf(*children, list_path);
        BaseObject* last = nullptr;
        for (std::size_t i = 0; i < list.size(); ++i) {
            ReadObject(list[i], Item(list_path, i), doc, op, last);
            // Steps to the object just made, because ReadObject returns nothing. For children A, B
            // and C, last is null while A is read, then GetDown gives A, B goes after A, and A's
            // GetNext gives B for C to follow.
            last = last ? last->GetNext() : op->GetDown();
        }
    }
}

// Fills a newly made document, both for ReadSceneText and for GetClone, whose tree was never text.
// Links are left pending, so the caller must run ResolvePendingLinks afterwards.
void ReadDocument(const Json& root, BaseDocument& doc) {
    if (!root.is_object()) throw SceneError("", "the scene file is not a JSON object");
    scene::CheckKeys(root, "", {"format", "version", "document", "hooks", "render", "materials", "objects", "view"});
    const Json* format = Find(root, "format");
    // The kind is tested before get, which would otherwise throw the JSON library's own error
    // without the path or the explanation given below.
    if (!format || !format->is_string() || format->get<std::string>() != kSceneFileFormat) {
        throw SceneError("format",
                         "not a scene file (\"format\" must be \"" + std::string(kSceneFileFormat) + "\")");
    }
    const Json* version = Find(root, "version");
    if (!version) throw SceneError("version", "missing");
    const Int32 v = scene::ReadInt32(*version, "version");
    // Only the exact version is accepted; older and newer files are refused alike, with no
    // conversion.
    if (v != kSceneFileVersion)
        throw SceneError("version", "version " + std::to_string(v) + " is not supported");

    if (const Json* d = Find(root, "document")) {
        if (!d->is_object()) throw SceneError("document", "{\"data\"} expected");
        scene::CheckKeys(*d, "document", {"data"});
        ReadData(*d, "document", doc);
    }
    if (const Json* hooks = Find(root, "hooks")) {
        const Json& list = ListOf(*hooks, "hooks");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string at = Item("hooks", i);
            const Int32 type = ReadType(list[i], at);
            scene::CheckKeys(list[i], at, {"type", "data"});
            // Hooks are not made from the file. The document already holds them, and the file only
            // fills their containers, so a file with data for a hook that is not registered does
            // not load.
            BaseSceneHook* hook = doc.FindSceneHook(type);
            if (!hook)
                throw SceneError(at, "no scene hook of type " + std::to_string(type) + " is registered");
            ReadData(list[i], at, *hook);
        }
    }
    if (const Json* render = Find(root, "render")) {
        if (!render->is_object()) throw SceneError("render", "{\"data\", \"video_posts\"} expected");
        scene::CheckKeys(*render, "render", {"data", "video_posts"});
        // The settings go into the render data the document already has, so none is allocated
        // here.
        RenderData& rd = *doc.GetActiveRenderData();
        ReadData(*render, "render", rd);
        if (const Json* posts = Find(*render, "video_posts")) {
            const Json& list = ListOf(*posts, "render.video_posts");
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string at = Item("render.video_posts", i);
                const Int32 type = KnownType(PluginKind::VideoPost, ReadType(list[i], at), "video post", at);
                scene::CheckKeys(list[i], at, {"type", "name", "enabled", "data"});
                BaseVideoPost* post = BaseVideoPost::Alloc(type);
                if (!post)
                    throw SceneError(at, "a video post of type " + std::to_string(type) + " cannot be made");
                // Appending keeps the posts in the order of the file.
                rd.InsertVideoPostLast(post);
                scene::CountSceneNode(at, post->GetDataInstance());
                ReadName(list[i], at, *post);
                if (const Json* on = Find(list[i], "enabled"))
                    post->SetEnabled(scene::ReadBool(*on, Member(at, "enabled")));
                ReadData(list[i], at, *post);
            }
        }
    }
    if (const Json* materials = Find(root, "materials")) {
        const Json& list = ListOf(*materials, "materials");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string at = Item("materials", i);
            // ReadType takes its fallback by address, so the constant needs a variable. A material
            // entry may therefore leave out "type", though WriteNodeFields writes it.
            const Int32 standard = kMaterialType;
            const Int32 type = ReadType(list[i], at, &standard);
            CheckMaterialType(type, at);
            scene::CheckKeys(list[i], at, {"type", "name", "data", "shaders"});
            BaseMaterial* material = BaseMaterial::Alloc(type);
            if (!material)
                throw SceneError(at, "a material of type " + std::to_string(type) + " cannot be made");
            doc.InsertMaterial(material);
            scene::CountSceneNode(at, material->GetDataInstance());
            ReadName(list[i], at, *material);
            ReadData(list[i], at, *material);
            ReadShaders(list[i], at, material, nullptr);
        }
    }
    if (const Json* objects = Find(root, "objects")) {
        const Json& list = ListOf(*objects, "objects");
        BaseObject* last = nullptr;
        for (std::size_t i = 0; i < list.size(); ++i) {
            ReadObject(list[i], Item("objects", i), doc, nullptr, last);
            // The same stepping as for children in ReadObject, with the document's first object in
            // place of the parent's first child.
            last = last ? last->GetNext() : doc.GetFirstObject();
        }
    }
    // Read after the objects, so the tree the view belongs to is already built.
    if (const Json* view = Find(root, "view")) scene::ReadViewCamera(*view, doc);
}

// ---- writing ----

void WriteNodeFields(const BaseList2D& node, const std::string& path, Json& out) {
    // The fields that shaders, objects, tags and materials share. Whatever equals an empty state
    // is left out: no name, a unit matrix or an empty container gives no key, and the reader then
    // leaves that part of the new node alone.
    out["type"] = node.GetType();
    if (node.GetName().IsPopulated()) out["name"] = node.GetName().Utf8();
    if (const auto* op = dynamic_cast<const BaseObject*>(&node); op && op->GetMl() != Matrix()) {
        out["matrix"] = scene::WriteMatrix(op->GetMl());
    }
    if (const BaseContainer* bc = node.GetDataInstance(); bc && bc->Size() > 0) {
        out["data"] = scene::WriteEntries(*bc, Member(path, "data"), 1);
    }
}

Json WriteShader(const BaseShader& shader, const std::string& path, int depth) {
    // Stops the recursion itself, before any text exists that could be checked. Each step down
    // adds two JSON levels, the list and the object in it, so the later nesting check on the text
    // is the stricter of the two.
    if (depth > kMaxSceneJsonDepth) throw SceneError(path, "shaders nested too deep");
    // A node the file could not make again is not written.
    KnownType(PluginKind::Shader, shader.GetType(), "shader", path);
    Json out = Json::object();
    WriteNodeFields(shader, path, out);
    if (!shader.GetInputs().empty()) {
        Json list = Json::array();
        for (const BaseShader* input : shader.GetInputs()) {
            // The size before the push is the index of the item being written, so the path in an
            // error matches the one a reader would report.
            list.push_back(WriteShader(*input, Item(Member(path, "shaders"), list.size()), depth + 1));
        }
        out["shaders"] = std::move(list);
    }
    return out;
}

// For polygon objects both lists are written even when empty; for other objects neither key may
// appear, since ReadPolygonArrays refuses them there.
void WritePolygonArrays(const BaseObject& op, Json& out) {
    const auto* poly = dynamic_cast<const PolygonObject*>(&op);
    if (!poly) return;
    Json points = Json::array();
    for (const Vector& p : poly->Points()) points.push_back(scene::WriteVector(p));
    Json polygons = Json::array();
    // A triangle is written with its three corners, so that a saved file holds no more values than it read.
    for (const CPolygon& v : poly->Polygons())
        polygons.push_back(v.c == v.d ? Json::array({v.a, v.b, v.c}) : Json::array({v.a, v.b, v.c, v.d}));
    out["points"] = std::move(points);
    out["polygons"] = std::move(polygons);
}

// Writes the keys ReadTagState accepts, chosen by the same casts. A UVW entry becomes four vectors
// and a selection becomes its [first, last] pairs, the form that SelectRange takes back.
void WriteTagState(const BaseTag& tag, Json& out) {
    if (const auto* uvw = dynamic_cast<const UVWTag*>(&tag)) {
        Json list = Json::array();
        for (const UVWStruct& e : uvw->Entries()) {
            list.push_back(Json::array({scene::WriteVector(e.a), scene::WriteVector(e.b),
                                        scene::WriteVector(e.c), scene::WriteVector(e.d)}));
        }
        out["uvw"] = std::move(list);
    }
    if (const auto* selection = dynamic_cast<const SelectionTag*>(&tag)) {
        Json list = Json::array();
        for (const auto& [first, last] : selection->GetBaseSelect()->GetRanges()) {
            list.push_back(Json::array({first, last}));
        }
        out["selection"] = std::move(list);
    }
}

// With `markers` (a saved document, not a dump) every object's marker is written.
Json WriteObject(const BaseObject& op, const std::string& path, int depth, bool markers) {
    // Top-level objects start at depth 1 and every generation adds one. The check comes first, so
    // a tree that is too deep is refused before more of it is built.
    if (depth > kMaxSceneJsonDepth) throw SceneError(path, "objects nested too deep");
    KnownType(PluginKind::Object, op.GetType(), "object", path);
    Json out = Json::object();
    WriteNodeFields(op, path, out);
    if (markers) out["marker"] = op.GetMarker().ToHex();
    // Only objects with plugin data of their own get a "node" entry, because ReadNodeStream
    // refuses one on the others.
    if (const auto* data = dynamic_cast<const ObjectData*>(op.GetNodeData())) {
        HyperFile file;
        const auto plugin = PluginRegistry::Instance().Find(PluginKind::Object, op.GetType());
        // The level stored is the version of the registered plugin, set before Write runs, so that
        // Read is later told which version laid out the values. A type without a registered plugin
        // gets 0.
        file.SetLevel(plugin ? plugin->version : 0);
        if (!data->Write(&op, &file))
            throw SceneError(Member(path, "node"), "the object's data cannot be written");
        Json stream = Json::object();
        stream["level"] = file.GetLevel();
        stream["values"] = scene::WriteHyperValues(file.Values());
        out["node"] = std::move(stream);
    }
    WritePolygonArrays(op, out);
    if (!op.GetTags().empty()) {
        Json list = Json::array();
        for (const BaseTag* tag : op.GetTags()) {
            Json t = Json::object();
            const std::string at = Item(Member(path, "tags"), list.size());
            KnownType(PluginKind::Tag, tag->GetType(), "tag", at);
            WriteNodeFields(*tag, at, t);
            WriteTagState(*tag, t);
            list.push_back(std::move(t));
        }
        out["tags"] = std::move(list);
    }
    // Siblings are walked by the loop and generations by recursion, so a long flat list costs no
    // stack depth.
    if (op.GetDown()) {
        Json list = Json::array();
        for (const BaseObject* child = op.GetDown(); child; child = child->GetNext()) {
            list.push_back(
                WriteObject(*child, Item(Member(path, "children"), list.size()), depth + 1, markers));
        }
        out["children"] = std::move(list);
    }
    return out;
}

// Builds the whole tree that ReadDocument understands. The callers keep a LinkPathScope alive
// around it, so that links can be written as element paths.
Json WriteDocument(const BaseDocument& doc) {
    Json root = Json::object();
    root["format"] = kSceneFileFormat;
    root["version"] = kSceneFileVersion;
    if (const BaseContainer* bc = doc.GetDataInstance(); bc && bc->Size() > 0) {
        root["document"] = Json::object({{"data", scene::WriteEntries(*bc, "document.data", 1)}});
    }
    Json hooks = Json::array();
    // The cast is needed only because GetSceneHooks is not a const member; the hooks are read and
    // not changed.
    for (const BaseSceneHook* hook : const_cast<BaseDocument&>(doc).GetSceneHooks()) {
        const BaseContainer* bc = hook->GetDataInstance();
        // A hook without entries is skipped, so the file does not demand that hook at load, where
        // a listed type that is not registered is an error.
        if (!bc || bc->Size() == 0) continue;
        const std::string at = Item("hooks", hooks.size());
        Json h = Json::object();
        h["type"] = hook->GetType();
        h["data"] = scene::WriteEntries(*bc, Member(at, "data"), 1);
        hooks.push_back(std::move(h));
    }
    if (!hooks.empty()) root["hooks"] = std::move(hooks);

    const RenderData& rd = *doc.GetActiveRenderData();
    Json render = Json::object();
    if (const BaseContainer* bc = rd.GetDataInstance(); bc && bc->Size() > 0) {
        render["data"] = scene::WriteEntries(*bc, "render.data", 1);
    }
    if (!rd.GetVideoPosts().empty()) {
        Json list = Json::array();
        for (const BaseVideoPost* post : rd.GetVideoPosts()) {
            const std::string at = Item("render.video_posts", list.size());
            KnownType(PluginKind::VideoPost, post->GetType(), "video post", at);
            Json p = Json::object();
            p["type"] = post->GetType();
            if (post->GetName().IsPopulated()) p["name"] = post->GetName().Utf8();
            // Written for enabled posts too, unlike the name and data, which are left out when
            // empty.
            p["enabled"] = post->IsEnabled();
            if (const BaseContainer* bc = post->GetDataInstance(); bc && bc->Size() > 0) {
                p["data"] = scene::WriteEntries(*bc, Member(at, "data"), 1);
            }
            list.push_back(std::move(p));
        }
        render["video_posts"] = std::move(list);
    }
    if (!render.empty()) root["render"] = std::move(render);

    if (!doc.GetMaterials().empty()) {
        Json list = Json::array();
        for (const BaseMaterial* material : doc.GetMaterials()) {
            const std::string at = Item("materials", list.size());
            CheckMaterialType(material->GetType(), at);
            Json m = Json::object();
            WriteNodeFields(*material, at, m);
            Json shaders = Json::array();
            for (const BaseShader* shader : material->GetShaders()) {
                shaders.push_back(WriteShader(*shader, Item(Member(at, "shaders"), shaders.size()), 1));
            }
            if (!shaders.empty()) m["shaders"] = std::move(shaders);
            list.push_back(std::move(m));
        }
        root["materials"] = std::move(list);
    }
    // Unlike the other sections, "objects" is written even when the list is empty.
    Json objects = Json::array();
    for (const BaseObject* op = doc.GetFirstObject(); op; op = op->GetNext()) {
        objects.push_back(WriteObject(*op, Item("objects", objects.size()), 1, true));
    }
    root["objects"] = std::move(objects);
    // A null result means there is nothing to store about the view, and the key is left out.
    if (Json view = scene::WriteViewCamera(doc); !view.is_null()) root["view"] = std::move(view);
    return root;
}

// What a load of the document would make: its nodes and their entries.
struct SceneTally {
    // Counts objects, tags, shaders, materials and video posts, the same kinds the reader passes
    // to CountSceneNode. The document, its hooks and its render data are counted on neither side.
    std::size_t nodes = 0;
    std::size_t entries = 0;

    void Add(const BaseList2D& node) {
        ++nodes;
        // A node without a container still counts as a node but adds no entries.
        if (const BaseContainer* bc = node.GetDataInstance()) entries += scene::CountEntries(*bc);
    }
    void AddShader(const BaseShader& shader) {
        Add(shader);
        for (const BaseShader* input : shader.GetInputs()) AddShader(*input);
    }
    // Takes the first of a row of siblings; a null ends the recursion at a childless object. An
    // object with two tags and one bare child gives four nodes.
    void AddObjects(const BaseObject* first) {
        for (const BaseObject* op = first; op; op = op->GetNext()) {
            Add(*op);
            for (const BaseTag* tag : op->GetTags()) Add(*tag);
            AddObjects(op->GetDown());
        }
    }
};

// Needs no JSON, so WriteSceneText can refuse a document that is too large before it builds the
// tree.
SceneTally TallyDocument(const BaseDocument& doc) {
    SceneTally tally;
    for (const BaseVideoPost* post : doc.GetActiveRenderData()->GetVideoPosts()) tally.Add(*post);
    for (const BaseMaterial* material : doc.GetMaterials()) {
        tally.Add(*material);
        for (const BaseShader* shader : material->GetShaders()) tally.AddShader(*shader);
    }
    tally.AddObjects(doc.GetFirstObject());
    return tally;
}

// Callers may pass null when they do not want the message, so errors are reported through here and
// not by writing to the pointer directly.
void SetError(String* error, const std::string& text) {
    if (error) *error = String(text);
}

}  // namespace

// Returns a finished document or null, never a partly read one: the document is owned inside the
// try block, so an exception from any step frees it.
std::unique_ptr<BaseDocument> ReadSceneText(std::string_view text, String* error) {
    try {
        // The cheapest test comes first, before the text is scanned at all. The shift by 20 turns
        // bytes into MiB for the message: 1048576 >> 20 is 1.
        if (text.size() > kMaxSceneFileBytes) {
            throw SceneError("",
                             "the scene is larger than " + std::to_string(kMaxSceneFileBytes >> 20) + " MiB");
        }
        // ReadObject and ReadShaders recurse once per nested level, so a bound on the nesting of
        // the text also bounds their stack.
        scene::CheckNestingDepth(text, kMaxSceneJsonDepth);
        // Bounded before anything is built; the parser's message names the byte where the text stops being
        // JSON.
        scene::CheckSceneText(text);
        auto doc = std::make_unique<BaseDocument>();
        {
            const Json root = scene::ParseJsonText(text);
            // Lives exactly as long as the reading, so the count covers one load and starts anew
            // with the next.
            const scene::SceneBudgetScope budget;
            ReadDocument(root, *doc);
        }  // the file's tree is let go before the links are resolved
        // A link may name an element further down in the file, so links are resolved only after
        // the whole document has been built.
        scene::ResolvePendingLinks(*doc);
        // Comes last, so that the edits made while building do not leave a freshly read document
        // marked as changed.
        doc->ClearChanged();
        return doc;
    } catch (const std::exception& e) {
        SetError(error, e.what());
    }
    return nullptr;
}

// On failure the caller's text is left as it was, since it is assigned only after every check has
// passed.
bool WriteSceneText(const BaseDocument& document, std::string& text, String* error) {
    try {
        const auto paths = scene::ElementPaths(document);
        // The scope keeps a pointer to the map, so the map is declared first and is destroyed
        // after it.
        const scene::LinkPathScope links(&paths);
        const SceneTally tally = TallyDocument(document);
        scene::CheckSceneTally(tally.nodes, tally.entries);
        std::string out = scene::Print(WriteDocument(document));
        // What is written must read again.
        if (out.size() > kMaxSceneFileBytes) {
            throw SceneError(
                "", "the scene would be larger than " + std::to_string(kMaxSceneFileBytes >> 20) + " MiB");
        }
        // The same two checks ReadSceneText makes, run on the finished text, so what would fail at
        // load fails here instead.
        scene::CheckNestingDepth(out, kMaxSceneJsonDepth);
        scene::CheckSceneText(out);
        text = std::move(out);
        return true;
    } catch (const std::exception& e) {
        SetError(error, e.what());
    }
    return false;
}

// Never passes on a std::exception: the reason becomes the returned text. It works on one object
// and its children, sets up no link paths and leaves the markers out.
std::string DumpObject(const BaseObject& object) {
    try {
        return scene::Print(WriteObject(object, "object", 1, false));
    } catch (const std::exception& e) {
        return std::string("cannot dump: ") + e.what() + "\n";
    }
}

// The caller owns the returned document. On failure it returns null, with an error text that
// starts with the file name.
BaseDocument* LoadDocument(const Filename& name, String* error) {
    const std::string file = name.Utf8();
    std::error_code ec;
    // The size is asked for before the file is read, so an oversized file is not brought into
    // memory. ReadSceneText tests the bytes really read once more, as the file may have changed in
    // between.
    const auto size = std::filesystem::file_size(name.ToPath(), ec);
    if (ec) {
        SetError(error, file + ": cannot be read (" + ec.message() + ")");
        return nullptr;
    }
    if (size > kMaxSceneFileBytes) {
        SetError(error, file + ": larger than " + std::to_string(kMaxSceneFileBytes >> 20) + " MiB");
        return nullptr;
    }
    String why;
    std::unique_ptr<BaseDocument> doc;
    {
        const auto bytes = maxon::IoReadFile(maxon::Url::FromSystemPath(name.ToPath()));
        if (!bytes) {
            SetError(error, file + ": " + bytes.GetError().GetMessage());
            return nullptr;
        }
        const auto& data = bytes.GetValue();
        // The view points into the bytes without copying them, so they must stay alive until the
        // call returns.
        doc = ReadSceneText(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), &why);
        if (!doc) {
            SetError(error, file + ": " + why.Utf8());
            return nullptr;
        }
    }  // the file's bytes are let go before the document is written out below
    // Path and name are set before the load message goes out, so its receivers can already ask the
    // document where it came from.
    doc->SetDocumentPath(name.GetDirectory());
    doc->SetDocumentName(name.GetFile());
    SendDocumentInfo(doc.get(), MSG_DOCUMENTINFO_TYPE_LOAD);
    // A scene the host reads is one it can save again (within the same bounds): what its nodes' defaults
    // and the load add is measured by writing it.
    std::string text;
    // Only the result matters here; the text is thrown away. It runs after the load message so
    // that what the receivers added is measured too, and a failure frees the document and fails
    // the load.
    if (!WriteSceneText(*doc, text, &why)) {
        SetError(error, file + ": the scene would not save again: " + why.Utf8());
        return nullptr;
    }
    return doc.release();
}

BaseDocument* LoadDocument(const Filename& name, Int32 filter, BaseThread* thread, String* error) {
    if (thread) {
        SetError(error, name.Utf8() + ": the stand-in loads on the calling thread only");
        return nullptr;
    }
    // Objects are the one part that cannot be filtered out. Without that flag the call fails
    // before the file is opened.
    if (!(filter & SCENEFILTER_OBJECTS)) {
        SetError(error, name.Utf8() + ": a filter without objects reads nothing");
        return nullptr;
    }
    BaseDocument* doc = LoadDocument(name, error);
    // The filter is applied after a full load, so the materials in the file must still be valid
    // and count towards the limits even when they are not wanted.
    if (doc && !(filter & SCENEFILTER_MATERIALS)) {
        // Each pass takes the first material anew, since the one before was unlinked and freed.
        // Remove comes before Free so that the document no longer lists a material that is gone.
        while (BaseMaterial* m = doc->GetFirstMaterial()) {
            m->Remove();
            BaseMaterial::Free(m);
        }
    }
    return doc;
}

bool SaveDocument(BaseDocument* document, const Filename& name, String* error) {
    if (!document) {
        SetError(error, "no document to save");
        return false;
    }
    // Runs before the text is made, so what the hooks change in the document goes into the file.
    // Their changes remain even if a later step fails.
    RunDocumentSaveHooks(document, name);
    std::string text;
    String why;
    // The whole text is built in memory before the file is touched, so a document that cannot be
    // written leaves an existing file as it was.
    if (!WriteSceneText(*document, text, &why)) {
        SetError(error, name.Utf8() + ": " + why.Utf8());
        return false;
    }
    const auto written = maxon::IoWriteFile(
        maxon::Url::FromSystemPath(name.ToPath()),
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!written) {
        SetError(error, written.GetError().GetMessage());
        return false;
    }
    // Only a successful write gives the document its new path and name and clears the changed
    // mark; after a failure it still counts as unsaved under its old name.
    document->SetDocumentPath(name.GetDirectory());
    document->SetDocumentName(name.GetFile());
    document->ClearChanged();
    return true;
}

namespace {

// The copy's views: as many as the original's, each with its frame, container and editor camera, its scene
// camera the copy's object at the same element path, and the same one active.
void CopyViews(BaseDocument& from, BaseDocument& to) {
    // Relies on both documents having the same tree, so that equal paths mean matching objects. A
    // camera with serial 17 is looked up as its path, that path as a serial of the copy, say 42,
    // and 42 as the object.
    const auto from_paths = scene::ElementPaths(from);
    std::unordered_map<std::string, UInt64> to_serials;
    for (const auto& [serial, path] : scene::ElementPaths(to)) to_serials.emplace(path, serial);
    std::unordered_map<UInt64, BaseObject*> to_objects;
    std::vector<BaseObject*> stack;
    for (BaseObject* op = to.GetFirstObject(); op; op = op->GetNext()) stack.push_back(op);
    // An explicit stack in place of recursion. The order of the visit does not matter, because the
    // result is a map keyed by serial.
    while (!stack.empty()) {
        BaseObject* op = stack.back();
        stack.pop_back();
        to_objects.emplace(op->GetNodeSerial(), op);
        for (BaseObject* child = op->GetDown(); child; child = child->GetNext()) stack.push_back(child);
    }
    BaseDraw* active = from.GetActiveBaseDraw();
    const Int32 count = from.GetBaseDrawCount();
    for (Int32 i = 0; i < count; ++i) {
        BaseDraw* source = from.GetBaseDraw(i);
        // The first view of the original goes into the view the copy already has, and only the
        // rest are added: three views need two AddBaseDraw calls.
        BaseDraw* target = i == 0 ? to.GetActiveBaseDraw() : to.AddBaseDraw();
        Int32 l = 0, t = 0, r = 0, b = 0;
        source->GetFrame(&l, &t, &r, &b);
        target->SetFrame(l, t, r, b);
        if (const BaseContainer* bc = source->GetDataInstance()) target->SetData(*bc);
        BaseObject* editor = source->GetEditorCamera();
        BaseObject* editor_copy = target->GetEditorCamera();
        if (editor && editor_copy) {
            if (const BaseContainer* bc = editor->GetDataInstance()) editor_copy->SetData(*bc);
            editor_copy->SetMg(editor->GetMg());
        }
        BaseObject* camera_copy = nullptr;
        if (const BaseObject* camera = source->GetSceneCamera(&from)) {
            const auto path = from_paths.find(camera->GetNodeSerial());
            if (path != from_paths.end()) {
                const auto serial = to_serials.find(path->second);
                if (serial != to_serials.end()) {
                    const auto object = to_objects.find(serial->second);
                    if (object != to_objects.end()) camera_copy = object->second;
                }
            }
        }
        // Set even when null, which is the case if the source has no scene camera or a lookup
        // fails, so a camera set earlier while the tree was read does not remain.
        target->SetSceneCamera(camera_copy);
        // The active view need not be the first, so it is recognised by its pointer. Switching
        // inside the loop does no harm, since the copy's active view is asked for only in the
        // first pass.
        if (source == active) to.SetActiveBaseDraw(target);
    }
}

}  // namespace

// Copies by writing the document to a JSON tree and reading that into a new one, without going
// through text. A document the writer refuses, for example one with an object type that is no
// longer registered, therefore gives null.
BaseDocument* BaseDocument::GetClone(Int32 /*flags*/) const {
    BaseDocument* copy = BaseDocument::Alloc();
    if (!copy) return nullptr;
    try {
        Json root;
        {
            // The paths belong to the original, so the map and its scope end before the copy is
            // read.
            const auto paths = scene::ElementPaths(*this);
            const scene::LinkPathScope links(&paths);
            root = WriteDocument(*this);
        }
        ReadDocument(root, *copy);
        scene::ResolvePendingLinks(*copy);
        copy->SetDocumentPath(GetDocumentPath());
        copy->SetDocumentName(GetDocumentName());
        // Needs the finished object tree of the copy to find the cameras. It runs after the
        // general read because it carries over all the views with their frames.
        CopyViews(const_cast<BaseDocument&>(*this), *copy);
        copy->ClearChanged();
        return copy;
    } catch (const std::exception&) {
        // The copy is a raw pointer here, so it has to be freed by hand. The reason is dropped, as
        // the function has no way to report one.
        BaseDocument::Free(copy);
    }
    return nullptr;
}

}  // namespace cinema
