// The host's world container: plugin containers by identifier (preferences and other settings that live
// beyond a document). Readers get an immutable snapshot, so any thread may read while the main thread
// writes; writers replace the container or edit a copy that is then published.
#pragma once

#include <functional>
#include <memory>

#include "host/container.h"

namespace cinema {

// The container stored under the identifier, or null.
std::shared_ptr<const BaseContainer> GetWorldPluginData(Int32 id);
// Stores (replaces) the container; false when the host refuses.
bool SetWorldPluginData(Int32 id, const BaseContainer& data);
// Edits the stored container in place of a copy and publishes it; false when there is none or the host
// refuses. The edit runs under the world container's lock and must not call these functions itself.
bool EditWorldPluginData(Int32 id, const std::function<void(BaseContainer&)>& edit);
bool RemoveWorldPluginData(Int32 id);

// Asks the host to save its world preferences; headless, the saves are counted.
bool SaveWorldPreferences();
Int64 WorldPreferencesSaveCount();

// Failure injection: the next `count` stores or edits are refused.
void FailNextWorldWrites(int count);
// Drops every container (tests).
void ClearWorldPluginData();

}  // namespace cinema
