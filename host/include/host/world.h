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

// The host's own world container (its preferences): 1072 the ceiling on viewport lights and 1073 the
// ceiling on shadow-casting lights (8 each in a fresh host). Null once removed (tests); edits answer false
// then, or when the host refuses.
inline constexpr Int32 kWorldViewportLightCeiling = 1072;
inline constexpr Int32 kWorldShadowLightCeiling = 1073;
std::shared_ptr<const BaseContainer> GetWorldContainer();
bool EditWorldContainer(const std::function<void(BaseContainer&)>& edit);
void RemoveWorldContainer();
// A fresh host's world container again.
void ResetWorldContainer();

// Asks the host to save its world preferences; headless, the saves are counted.
bool SaveWorldPreferences();
Int64 WorldPreferencesSaveCount();

// Failure injection: the next `count` stores or edits are refused.
void FailNextWorldWrites(int count);
// Drops every plugin container and gives the host's own container its fresh values (tests).
void ClearWorldPluginData();

}  // namespace cinema
