// The layout a command's layout restore hands its window: the one the host saved for that window, or, where
// the host has none (a layout restored without saved data), the window's default place and size, so that a
// restored window opens as the command opens it.
#pragma once

#include "host/dialog.h"

namespace cinema {

inline void* SavedLayoutOrDefault(void* secret, DialogLayoutData& fallback) {
    const auto* saved = static_cast<const DialogLayoutData*>(secret);
    if (saved && saved->plugin_id == fallback.plugin_id && saved->sub_id == fallback.sub_id) return secret;
    return &fallback;
}

}  // namespace cinema
