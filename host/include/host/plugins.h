// Plugin base classes and the host's plugin registry. Registration records what a plugin passes the host
// (kind, identifier, name, flags, description resource, help, icon) and can be told to refuse the N-th call.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "host/node_data.h"
#include "host/string.h"
#include "host/types.h"

namespace cinema {

class BaseBitmap;
class BaseDocument;

// Plugins that the host keeps one instance of, handed over at registration.
class CommandData {
public:
    virtual ~CommandData() = default;
    // Runs the command (chosen from a menu) on the active document; false when it did not run.
    virtual bool Execute(BaseDocument* doc) { return false; }
};
class ToolData {
public:
    virtual ~ToolData() = default;
};
class CustomDataTypeClass {
public:
    virtual ~CustomDataTypeClass() = default;
};
class CustomGuiData {
public:
    virtual ~CustomGuiData() = default;
};
// A function library that a plugin installs for other modules.
struct FunctionLibrary {
    virtual ~FunctionLibrary() = default;
};

enum class PluginKind {
    CustomDataType,
    CustomGui,
    Library,
    Object,
    Tag,
    PreferencePage,
    SceneHook,
    Tool,
    Command,
    Shader,
    VideoPost,
};

const char* PluginKindName(PluginKind kind);

struct RegisteredPlugin {
    PluginKind kind = PluginKind::Object;
    Int32 id = 0;
    String name;
    Int32 flags = 0;
    String description;  // description resource name, where the kind has one
    String help;
    bool has_icon = false;
    Int32 priority = 0;
    Int32 version = 0;  // libraries
    Int32 parent = 0;   // preference pages: the parent page, 0 for none
    Int32 sort = 0;     // preference pages: sort position
    DataAllocator* allocator = nullptr;
    std::shared_ptr<CommandData> command;
    std::shared_ptr<ToolData> tool;
    std::shared_ptr<CustomDataTypeClass> data_type;
    std::shared_ptr<CustomGuiData> gui;
    std::shared_ptr<FunctionLibrary> library;
};

class PluginRegistry {
public:
    static PluginRegistry& Instance();

    std::vector<RegisteredPlugin> Plugins() const;
    std::optional<RegisteredPlugin> Find(PluginKind kind, Int32 id) const;
    // The `n`-th registration call from now (1 = the next) answers false and records nothing.
    void FailNthRegistration(int n);
    // Registration calls seen since the last Clear (successful or not).
    int RegistrationCalls() const;
    void Clear();

    // Records a plugin; false when refused (injected failure or an identifier already taken by that kind).
    bool Register(RegisteredPlugin plugin);
};

// The host's registration calls. Each takes ownership of the data object it is given (also on failure).
bool RegisterObjectPlugin(Int32 id, const String& name, Int32 flags, DataAllocator* allocator,
                          const String& description, const BaseBitmap* icon, Int32 disk_level);
bool RegisterTagPlugin(Int32 id, const String& name, Int32 flags, DataAllocator* allocator,
                       const String& description, const BaseBitmap* icon, Int32 disk_level);
bool RegisterShaderPlugin(Int32 id, const String& name, Int32 flags, DataAllocator* allocator,
                          const String& description, Int32 disk_level);
bool RegisterVideoPostPlugin(Int32 id, const String& name, Int32 flags, DataAllocator* allocator,
                             const String& description, Int32 disk_level, Int32 priority);
bool RegisterSceneHookPlugin(Int32 id, const String& name, Int32 flags, DataAllocator* allocator, Int32 priority,
                             Int32 disk_level);
bool RegisterPreferencePlugin(Int32 id, const String& name, Int32 flags, DataAllocator* allocator,
                              const String& description, Int32 parent_id = 0, Int32 sort_position = 0);
bool RegisterCommandPlugin(Int32 id, const String& name, Int32 flags, const BaseBitmap* icon, const String& help,
                           CommandData* data);
bool RegisterToolPlugin(Int32 id, const String& name, Int32 flags, const BaseBitmap* icon, const String& help,
                        ToolData* data);
bool RegisterCustomDataTypePlugin(Int32 id, const String& name, Int32 flags, CustomDataTypeClass* data,
                                  Int32 disk_level);
bool RegisterCustomGuiPlugin(Int32 id, const String& name, Int32 flags, CustomGuiData* data);
bool InstallLibrary(Int32 id, FunctionLibrary* library, Int32 version);

// Allocates the plugin data of a node of `type`, registered as `kind`. False when the plugin's allocator fails;
// a type without a registered allocator answers true with no data.
bool AllocatePluginNodeData(PluginKind kind, Int32 type, std::unique_ptr<NodeData>& data);

}  // namespace cinema
