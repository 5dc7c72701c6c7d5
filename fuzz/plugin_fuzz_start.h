// The plugin started once per fuzz process, as the host starts it: every plugin registered, the catalogue of
// the build's plugin root, the calling thread as the host's main thread.
#pragma once

#include "halyx_build_paths.h"
#include "host/jobs.h"
#include "host/module.h"
#include "startup/plugin_main.h"

namespace halyx_fuzz {

inline void StartPluginOnce() {
    static const bool started = [] {
        maxon::SetMainThread();
        cinema::SetPluginPath(cinema::Filename(HALYX_PLUGIN_ROOT));
        return cinema::PluginStart();
    }();
    (void)started;
}

}  // namespace halyx_fuzz
