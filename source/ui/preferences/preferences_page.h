// The "Halyx Engine" page of the host's preferences window: shows and edits the preferences of the world
// container 1070099, with range checks and the side effects each value needs.
#pragma once

#include "host/node_data.h"

namespace cinema {

class ProjectorPreferencesPage : public PreferencePageData {
public:
    static NodeData* Alloc();

    bool Init(GeListNode* node, bool is_clone_init) override;
    bool Message(GeListNode* node, Int32 type, void* data) override;
    bool GetDDescription(const GeListNode* node, Description* description,
                         DescFlagsDesc& flags) const override;
    bool GetDParameter(const GeListNode* node, const DescID& id, GeData& value,
                       DescFlagsGet& flags) const override;
    bool SetDParameter(GeListNode* node, const DescID& id, const GeData& value, DescFlagsSet& flags) override;
    bool InitValues(const DescID& id, Description* description) override;
};

}  // namespace cinema
