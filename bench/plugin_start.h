// The plugin started once per benchmark process, on the sample catalogue, with the calling thread as the
// host's main thread.
#pragma once

#include "db/database_cache.h"
#include "db/projector_database.h"
#include "halyx_build_paths.h"
#include "host/jobs.h"
#include "host/module.h"
#include "startup/plugin_main.h"

namespace halyx_bench {

inline void StartPlugin() {
    static const bool started = [] {
        maxon::SetMainThread();
        cinema::SetPluginPath(cinema::Filename(HALYX_BENCH_PLUGIN_ROOT));
        cinema::PluginStart();
        common_ketra::ProjectorDatabaseCache::Instance().SetCandidates({common_ketra::DefaultDatabasePath()});
        return true;
    }();
    (void)started;
}

}  // namespace halyx_bench
