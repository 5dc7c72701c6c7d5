/*
 * Builds the node of a registered preference page around the data its plugin allocates, and turns
 * button presses into description commands.
 */
#include "host/preference_page.h"

#include "host/plugins.h"

namespace cinema {

std::unique_ptr<PreferencePageNode> PreferencePageNode::Create(Int32 page_id) {
    const auto plugin = PluginRegistry::Instance().Find(PluginKind::PreferencePage, page_id);
    if (!plugin || !plugin->allocator) return nullptr;
    std::unique_ptr<NodeData> data(plugin->allocator());
    // A null from the allocator fails this cast too; data of another kind is still owned by `data`
    // and deleted on return.
    if (!dynamic_cast<PreferencePageData*>(data.get())) return nullptr;
    auto node = std::make_unique<PreferencePageNode>(page_id, std::move(data));
    node->SetName(plugin->name);
    if (!node->InitNodeData()) return nullptr;
    return node;
}

bool PreferencePageNode::PressButton(Int32 button_id) {
    DescriptionCommand command{DescID(button_id)};
    return Message(kMsgDescriptionCommand, &command);
}

}  // namespace cinema
