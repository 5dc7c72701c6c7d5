// What the host tells a plugin module about itself: the API version, the function table handed to the entry
// function, the module's folder, its resource loader and the program's exit code.
#pragma once

#include "host/string.h"
#include "host/types.h"

namespace cinema {

// API version of this host layer.
constexpr Int32 kHostApiVersion = 2026000;

// Entry function actions of the host.
enum EntryAction : Int32 {
    kActionInitialise = 1,
    kActionStart = 2,
    kActionEnd = 3,
    kActionQueryFour = 4,
    kActionMessage = 6,
};

// Plugin messages the host sends through the entry.
enum PluginMessageId : Int32 {
    kMessageNone = 0,
    kMessageInitResources = 1,
    kMessageEndActivity = 1001,
    kMessageCommandLine = 1002,
    kMessageProgramStarted = 450000215,
};

// The function table the host hands to a module at initialisation.
struct HostFunctionTable {
    Int32 api_version = kHostApiVersion;
    const char* host_name = "halyx-host";
};
const HostFunctionTable* GetHostFunctionTable();

// Data of the command-line message: the argument count followed by the argument list.
struct CommandLineData {
    Int32 argc = 0;
    const char* const* argv = nullptr;
};

// The host kit's module object of a plugin module, bound to the host's function table.
bool CreateModuleObject(const HostFunctionTable* table);
void ReleaseModuleObject();
bool IsModuleObjectBound();

// The folder the module was loaded from (set by the host before it calls the module).
Filename GeGetPluginPath();
void SetPluginPath(const Filename& folder);

// Folders of the host by kind. Kind 8 is the writable start-up folder, where plugins may keep files between
// runs; it is empty until the host (or a test) sets it. Other kinds answer an empty name.
inline constexpr Int32 kHostPathStartupWrite = 8;
Filename GeGetHostPath(Int32 kind);
void SetStartupWritePath(const Filename& folder);

// The resource loader of the plugin folder: succeeds when the folder has a "res" folder.
bool InitPluginResources(const Filename& folder);
bool ArePluginResourcesInitialised();

// The host program's exit code, which a plugin may set to report a failed batch job.
void SetProgramExitCode(int code);
int ProgramExitCode();

}  // namespace cinema
