// The world preferences replaced for the length of a test (none: every preference at its default), and put
// back as they were afterwards.
#pragma once

#include <initializer_list>
#include <optional>
#include <utility>

#include "host/world.h"
#include "preferences.h"

namespace cinema::testing {

class PreferencesScope {
public:
    // The given reals over an empty preferences container; with none, no container at all.
    explicit PreferencesScope(std::initializer_list<std::pair<Int32, Float>> values = {}) {
        if (const auto prefs = GetWorldPluginData(kPreferencesId)) saved_ = *prefs;
        if (values.size() == 0) {
            RemoveWorldPluginData(kPreferencesId);
            return;
        }
        BaseContainer prefs(kPreferencesId);
        for (const auto& [id, value] : values) prefs.SetFloat(id, value);
        SetWorldPluginData(kPreferencesId, prefs);
    }
    ~PreferencesScope() {
        if (saved_) {
            SetWorldPluginData(kPreferencesId, *saved_);
        } else {
            RemoveWorldPluginData(kPreferencesId);
        }
    }
    PreferencesScope(const PreferencesScope&) = delete;
    PreferencesScope& operator=(const PreferencesScope&) = delete;

private:
    std::optional<BaseContainer> saved_;
};

}  // namespace cinema::testing
