/*
 * Routes mouse input and cursor queries in a view to the scene hooks, in the order
 * SceneHooksByPriority gives, and then to the tool named by the document's current action. Each
 * tool's settings live in the document's view state and are made on first request.
 */
#include "host/tools.h"

#include <memory>

#include "document_state.h"
#include "host/base_draw.h"
#include "host/plugins.h"

namespace cinema {

namespace {

// Null for an unknown id. The shared pointer keeps the tool alive while the caller uses it.
std::shared_ptr<ToolData> FindTool(Int32 id) {
    const auto plugin = PluginRegistry::Instance().Find(PluginKind::Tool, id);
    return plugin ? plugin->tool : nullptr;
}

}  // namespace

BaseContainer* BaseDocument::GetToolSettings(Int32 tool_id) {
    const auto tool = FindTool(tool_id);
    if (!tool) return nullptr;
    GetActiveBaseDraw();  // makes the view state
    // Settings already present are left alone; the tool fills in defaults just when the entry is
    // new.
    auto [it, made] = views_->tool_data.try_emplace(tool_id, BaseContainer(tool_id));
    if (made) tool->InitDefaultSettings(this, it->second);
    return &it->second;
}

BaseContainer* GetToolData(BaseDocument* document, Int32 tool_id) {
    return document ? document->GetToolSettings(tool_id) : nullptr;
}

bool SendViewMouseInput(BaseDocument* document, BaseDraw* view, const BaseContainer& msg) {
    if (!document || !view) return false;
    for (const auto& [hook, data] : SceneHooksByPriority(document)) {
        // The first hook to return true consumes the input, and the tool does not see it.
        if (data->MouseInput(hook, document, view, view->GetEditorWindow(), msg)) return true;
    }
    const auto tool = FindTool(document->GetAction());
    BaseContainer* data = GetToolData(document, document->GetAction());
    if (!tool || !data) return false;
    return tool->MouseInput(document, *data, view, view->GetEditorWindow(), msg);
}

BaseContainer QueryViewCursor(BaseDocument* document, BaseDraw* view, Float x, Float y) {
    BaseContainer result;
    if (!document || !view) return result;
    for (const auto& [hook, data] : SceneHooksByPriority(document)) {
        if (data->GetCursorInfo(hook, document, view, x, y, result)) return result;
        // Discards whatever a declining hook wrote, so the next hook or the tool starts from an
        // empty container.
        result = BaseContainer();
    }
    const auto tool = FindTool(document->GetAction());
    BaseContainer* data = GetToolData(document, document->GetAction());
    if (tool && data) tool->GetCursorInfo(document, *data, view, x, y, result);
    return result;
}

}  // namespace cinema
