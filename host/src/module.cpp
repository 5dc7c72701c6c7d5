/*
 * Keeps the module's global state behind plain functions: the bound function table, two paths, the
 * resource flag and the exit code. One mutex guards all of it but the exit code, which is atomic.
 * Paths are returned by value, so callers never hold a reference into the guarded state.
 */
#include "host/module.h"

#include <atomic>
#include <filesystem>
#include <mutex>

namespace cinema {

namespace {

struct ModuleState {
    std::mutex lock;
    Filename plugin_path;
    Filename startup_write_path;
    const HostFunctionTable* bound_table = nullptr;
    bool resources = false;
    std::atomic<int> exit_code{0};
};

ModuleState& State() {
    // Not destroyed, so code that runs during static destruction can still reach it.
    static ModuleState* state = new ModuleState();
    return *state;
}

}  // namespace

const HostFunctionTable* GetHostFunctionTable() {
    static const HostFunctionTable table{};
    return &table;
}

bool CreateModuleObject(const HostFunctionTable* table) {
    if (!table) return false;
    std::lock_guard<std::mutex> guard(State().lock);
    // Only the pointer is kept, so the table must outlive the binding; a second call replaces the
    // first.
    State().bound_table = table;
    return true;
}

void ReleaseModuleObject() {
    std::lock_guard<std::mutex> guard(State().lock);
    State().bound_table = nullptr;
}

bool IsModuleObjectBound() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().bound_table != nullptr;
}

Filename GeGetPluginPath() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().plugin_path;
}

void SetPluginPath(const Filename& folder) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().plugin_path = folder;
}

Filename GeGetHostPath(Int32 kind) {
    std::lock_guard<std::mutex> guard(State().lock);
    return kind == kHostPathStartupWrite ? State().startup_write_path : Filename();
}

void SetStartupWritePath(const Filename& folder) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().startup_write_path = folder;
}

bool InitPluginResources(const Filename& folder) {
    std::error_code ec;
    // The disk is asked before the lock is taken, so other callers do not wait for it. With the
    // error_code a failed query counts as false instead of throwing.
    const bool ok = folder.IsPopulated() && std::filesystem::is_directory(folder.ToPath() / "res", ec);
    std::lock_guard<std::mutex> guard(State().lock);
    // A later call that fails also withdraws an earlier success.
    State().resources = ok;
    return ok;
}

bool ArePluginResourcesInitialised() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().resources;
}

void SetProgramExitCode(int code) {
    State().exit_code = code;
}
int ProgramExitCode() {
    return State().exit_code;
}

}  // namespace cinema
