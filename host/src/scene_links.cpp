/*
 * Turns links between scene elements into path texts and back. VisitElements walks the document in
 * one fixed order and gives each element its path. Writing uses a table from node serial to path,
 * which LinkPathScope installs for the thread; loading builds the opposite map, from path to node,
 * in ResolvePendingLinks. A path is made of positions among siblings, so links can be resolved
 * only once the elements stand in their final order.
 */
#include "scene_links.h"

#include <functional>

#include "host/base_draw.h"
#include "host/material.h"
#include "host/object.h"
#include "host/scene_file.h"
#include "scene_json.h"

namespace cinema::scene {

namespace {

// Borrowed, not owned: the table must outlive the LinkPathScope that installed it.
thread_local const std::unordered_map<UInt64, std::string>* t_paths = nullptr;

// Calls `visit` with every material, shader, object and tag of the document and its element path, in the
// order of the file.
void VisitElements(const BaseDocument& document,
                   const std::function<void(const BaseList2D&, const std::string&)>& visit) {
    // A std::function, because the lambda has to call itself for the inputs. A shader is visited
    // before its inputs.
    const std::function<void(const BaseShader&, const std::string&, int)> shader =
        [&](const BaseShader& s, const std::string& path, int depth) {
            // Top-level shaders start at depth 1, so exactly kMaxSceneJsonDepth levels pass; the
            // check also bounds the recursion.
            if (depth > kMaxSceneJsonDepth) throw SceneError(path, "shaders nested too deep");
            visit(s, path);
            std::size_t i = 0;
            for (const BaseShader* input : s.GetInputs())
                shader(*input, Item(Member(path, "shaders"), i++), depth + 1);
        };
    const std::function<void(const BaseObject&, const std::string&, int)> object =
        [&](const BaseObject& op, const std::string& path, int depth) {
            if (depth > kMaxSceneJsonDepth) throw SceneError(path, "objects nested too deep");
            visit(op, path);
            std::size_t i = 0;
            // Tags and children are numbered separately, each from 0, and an object's tags come
            // before its children.
            for (const BaseTag* tag : op.GetTags()) visit(*tag, Item(Member(path, "tags"), i++));
            i = 0;
            for (const BaseObject* child = op.GetDown(); child; child = child->GetNext())
                object(*child, Item(Member(path, "children"), i++), depth + 1);
        };
    std::size_t m = 0;
    for (const BaseMaterial* material : document.GetMaterials()) {
        const std::string at = Item("materials", m++);
        visit(*material, at);
        std::size_t i = 0;
        for (const BaseShader* s : material->GetShaders()) shader(*s, Item(Member(at, "shaders"), i++), 1);
    }
    std::size_t o = 0;
    for (const BaseObject* op = document.GetFirstObject(); op; op = op->GetNext())
        object(*op, Item("objects", o++), 1);
}

void ResolveIn(BaseContainer& container, const std::unordered_map<std::string, const BaseList2D*>& nodes,
               int depth) {
    if (depth > kMaxSceneJsonDepth) return;
    for (std::size_t i = 0; i < container.Size(); ++i) {
        GeData* value = container.GetIndexData(i);
        if (BaseContainer* sub = value->GetContainer()) {
            ResolveIn(*sub, nodes, depth + 1);
            continue;
        }
        BaseLink* link = value->GetBaseLink();
        // Leaves alone values that are no links and links that wait for no path.
        if (!link || link->PendingPath().empty()) continue;
        const auto it = nodes.find(link->PendingPath());
        if (it == nodes.end())
            throw SceneError(link->PendingPath(), "a link names this element, which the file does not hold");
        link->SetLink(it->second);
    }
}

}  // namespace

// A snapshot: inserting, removing or moving elements afterwards makes the paths stale.
std::unordered_map<UInt64, std::string> ElementPaths(const BaseDocument& document) {
    std::unordered_map<UInt64, std::string> paths;
    VisitElements(document, [&](const BaseList2D& node, const std::string& path) {
        paths.emplace(node.GetNodeSerial(), path);
    });
    return paths;
}

// Scopes may nest; each restores the table it found, so they must end in reverse order.
LinkPathScope::LinkPathScope(const std::unordered_map<UInt64, std::string>* paths) : previous_(t_paths) {
    t_paths = paths;
}

LinkPathScope::~LinkPathScope() {
    t_paths = previous_;
}

std::string LinkElementPath(const BaseLink& link) {
    const BaseList2D* node = link.ForceGetLink();
    if (!node || !t_paths) return {};
    const auto it = t_paths->find(node->GetNodeSerial());
    return it == t_paths->end() ? std::string() : it->second;
}

void ReadViewCamera(const Json& view, BaseDocument& document) {
    if (!view.is_object()) throw SceneError("view", "{\"camera\"} expected");
    CheckKeys(view, "view", {"camera"});
    const Json* camera = Find(view, "camera");
    if (!camera) return;
    const std::string path = ReadText(*camera, "view.camera");
    const BaseList2D* found = nullptr;
    VisitElements(document, [&](const BaseList2D& node, const std::string& at) {
        if (!found && at == path) found = &node;
    });
    // A path that matched nothing leaves `found` null and the cast gives null too, so an unknown
    // path and an element of another kind share one refusal.
    const auto* object = dynamic_cast<const BaseObject*>(found);
    if (!object || object->GetType() != kCameraObjectType)
        throw SceneError("view.camera", "\"" + path + "\" is no camera object of the file");
    // The path has been checked by now even if there is no active view to receive the camera.
    if (BaseDraw* active = document.GetActiveBaseDraw()) active->SetSceneCamera(object);
}

Json WriteViewCamera(const BaseDocument& document) {
    BaseDraw* active = const_cast<BaseDocument&>(document).GetActiveBaseDraw();
    const BaseObject* camera = active ? active->GetSceneCamera(&document) : nullptr;
    // A null Json tells the caller that there is no camera to write.
    if (!camera || !t_paths) return Json();
    const auto it = t_paths->find(camera->GetNodeSerial());
    if (it == t_paths->end()) return Json();
    return Json::object({{"camera", it->second}});
}

// Works in two steps, since a link may point to an element further on: the map is completed first,
// then each holder's container is searched.
void ResolvePendingLinks(BaseDocument& document) {
    std::unordered_map<std::string, const BaseList2D*> nodes;
    // The document, its active render data and the scene hooks can hold links but have no element
    // path, so here they are sources and not targets.
    std::vector<BaseList2D*> holders{&document, document.GetActiveRenderData()};
    for (BaseSceneHook* hook : document.GetSceneHooks()) holders.push_back(hook);
    VisitElements(document, [&](const BaseList2D& node, const std::string& path) {
        nodes.emplace(path, &node);
        // The visitor hands out const nodes, but the document came in mutable and its containers
        // are changed below.
        holders.push_back(const_cast<BaseList2D*>(&node));
    });
    for (BaseList2D* node : holders) {
        if (BaseContainer* bc = node->GetDataInstance()) ResolveIn(*bc, nodes, 1);
    }
}

}  // namespace cinema::scene
