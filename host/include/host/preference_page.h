// Pages of the host's preferences window: a page node made from a registered preference-page plugin. The
// window reads and writes the page's parameters and presses its buttons through the node.
#pragma once

#include <memory>

#include "host/list_node.h"
#include "host/node_data.h"

namespace cinema {

class PreferencePageNode : public BaseList2D {
public:
    // The page of the registered plugin, initialised; null when there is none or its Init fails.
    static std::unique_ptr<PreferencePageNode> Create(Int32 page_id);

    PreferencePageData* GetPageData() const { return GetNodeData<PreferencePageData>(); }
    // Sends the page the message of a pressed button.
    bool PressButton(Int32 button_id);

    using BaseList2D::BaseList2D;
};

}  // namespace cinema
