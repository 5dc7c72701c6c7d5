/*
 * Records default values of preference parameters, one entry per id, and passes them on to a
 * description if one is given.
 */
#include "host/node_data.h"

namespace cinema {

bool PreferencePageData::InitPreferenceValue(Int32 parameter, const GeData& value, Description* description,
                                             const DescID& requested) {
    // An empty request asks for all parameters; otherwise false means another one was wanted.
    if (!requested.IsEmpty() && requested[0].id != parameter) return false;
    bool replaced = false;
    for (auto& [id, v] : defaults_) {
        if (id == parameter) {
            v = value;
            replaced = true;
        }
    }
    if (!replaced) defaults_.emplace_back(parameter, value);
    if (description) description->SetDefaultValue(parameter, value);
    return true;
}

}  // namespace cinema
