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
class BaseDraw;
class BaseDrawHelp;
class BaseThread;
class EditorWindow;

// States of commands and tools.
inline constexpr Int32 CMD_ENABLED = 2;
inline constexpr Int32 CMD_VALUE = 4;

// Plugins that the host keeps one instance of, handed over at registration.
class CommandData {
public:
    virtual ~CommandData() = default;
    // Runs the command (chosen from a menu) on the active document; false when it did not run.
    virtual bool Execute(BaseDocument* doc) { return false; }
    // The command's state in the host's menus for the document (CMD_ENABLED, checked with CMD_VALUE added);
    // enabled by default.
    virtual Int32 GetState(BaseDocument* doc) { return CMD_ENABLED; }
    // Reopens the command's window when the host restores a saved layout (`secret` is the host's layout
    // data, a DialogLayoutData of dialog.h); false when it has none.
    virtual bool RestoreLayout(void* secret) { return false; }
};
// A viewport tool. While it is the document's active tool (BaseDocument::SetAction) the host hands it the
// views' mouse events and cursor queries (tools.h) and calls its Draw when it draws a view. `data` is the
// tool's settings container in the document.
class ToolData {
public:
    virtual ~ToolData() = default;
    // A mouse event of a view (BFM_INPUT_CHANNEL, BFM_INPUT_X, BFM_INPUT_Y, ...); false when it failed.
    virtual bool MouseInput(BaseDocument* doc, BaseContainer& data, BaseDraw* view, EditorWindow* window,
                            const BaseContainer& msg) {
        return true;
    }
    // Draws in the view; `flags` empty is the normal tool pass. Answers what the host is to draw besides.
    virtual TOOLDRAW Draw(BaseDocument* doc, BaseContainer& data, BaseDraw* view, BaseDrawHelp* help,
                          BaseThread* thread, TOOLDRAWFLAGS flags) {
        return TOOLDRAW::NONE;
    }
    // The pointer is at (x, y) of the view; the tool puts its cursor into `result` (RESULT_CURSOR).
    virtual bool GetCursorInfo(BaseDocument* doc, BaseContainer& data, BaseDraw* view, Float x, Float y,
                               BaseContainer& result) {
        return true;
    }
    // The description resource of the tool's settings; empty for none.
    virtual String GetResourceSymbol() const { return String(); }
    virtual Int32 GetState(BaseDocument* doc) { return CMD_ENABLED; }
    // Writes the defaults of the settings.
    virtual void InitDefaultSettings(BaseDocument* doc, BaseContainer& data) {}
    virtual Int32 GetToolPluginId() const { return 0; }
};
class CDialog;
class HyperFile;
struct CustomProperty;

// A plugin's custom data type: its records are made, freed, copied, compared, written and read through it.
class CustomDataTypeClass {
public:
    virtual ~CustomDataTypeClass() = default;
    virtual Int32 GetId() const = 0;
    // A new record with the type's defaults; null when the host allocator refuses.
    virtual CustomDataType* AllocData() = 0;
    virtual void FreeData(CustomDataType* data) = 0;
    virtual bool CopyData(const CustomDataType* source, CustomDataType* destination) const = 0;
    // 0 when equal, else -1 or +1.
    virtual Int32 Compare(const CustomDataType* left, const CustomDataType* right) const = 0;
    virtual bool WriteData(const CustomDataType* data, HyperFile* file) const = 0;
    virtual bool ReadData(CustomDataType* data, HyperFile* file, Int32 level) = 0;
    virtual const char* GetResourceSym() const = 0;
};

// A plugin's custom GUI: makes the sub-dialogs that show values of its data types.
class CustomGuiData {
public:
    virtual ~CustomGuiData() = default;
    virtual Int32 GetId() const = 0;
    // A new GUI built with the host's settings; null when it cannot be made.
    virtual CDialog* Alloc(const BaseContainer& settings) = 0;
    // Destroys the GUI handed over as `user_data` (the dialog's iCustomGui).
    virtual void Free(CDialog* dialog, void* user_data) = 0;
    virtual const char* GetResourceSym() const = 0;
    // The GUI's property table; null for none.
    virtual const CustomProperty* GetProperties() const { return nullptr; }
    // The data types it shows: sets `table` and answers the count.
    virtual Int32 GetResourceDataType(const Int32*& table) const = 0;
};

// A function record that a plugin installs as a library for other modules. The plugin keeps the record for
// the life of the module; the host keeps a pointer to it.
struct FunctionLibrary {};

// Info flags of custom data types.
inline constexpr Int32 CUSTOMDATATYPEINFO_UNDOSAVECOMPLETE = 8;
inline constexpr Int32 CUSTOMDATATYPEINFO_LOADSAVE = 512;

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
    Int32 version = 0;      // disk level of nodes and data types; version of libraries
    Int32 record_size = 0;  // libraries: the size of the function record
    Int32 parent = 0;       // preference pages: the parent page, 0 for none
    Int32 sort = 0;         // preference pages: sort position
    DataAllocator* allocator = nullptr;
    std::shared_ptr<CommandData> command;
    std::shared_ptr<ToolData> tool;
    std::shared_ptr<CustomDataTypeClass> data_type;
    std::shared_ptr<CustomGuiData> gui;
    const FunctionLibrary* library = nullptr;
};

class PluginRegistry {
public:
    static PluginRegistry& Instance();

    std::vector<RegisteredPlugin> Plugins() const;
    std::optional<RegisteredPlugin> Find(PluginKind kind, Int32 id) const;
    // The registered flags of the plugin; 0 when there is none.
    Int32 FindFlags(PluginKind kind, Int32 id) const;
    // The `n`-th registration call from now (1 = the next) answers false and records nothing.
    void FailNthRegistration(int n);
    // Registration calls seen since the last Clear (successful or not).
    int RegistrationCalls() const;
    void Clear();

    // Records a plugin; false when refused (injected failure or an identifier already taken by that kind).
    bool Register(RegisteredPlugin plugin);
};

// The host's registration calls. Each takes ownership of the data object it is given (also on failure). The
// host keeps a copy of an object's icon in its icon table.
bool RegisterObjectPlugin(Int32 id, const String& name, Int32 flags, DataAllocator* allocator,
                          const String& description, const BaseBitmap* icon, Int32 disk_level);
bool RegisterTagPlugin(Int32 id, const String& name, Int32 flags, DataAllocator* allocator,
                       const String& description, const BaseBitmap* icon, Int32 disk_level);
bool RegisterShaderPlugin(Int32 id, const String& name, Int32 flags, DataAllocator* allocator,
                          const String& description, Int32 disk_level);
bool RegisterVideoPostPlugin(Int32 id, const String& name, Int32 flags, DataAllocator* allocator,
                             const String& description, Int32 disk_level, Int32 priority);
bool RegisterSceneHookPlugin(Int32 id, const String& name, Int32 flags, DataAllocator* allocator,
                             Int32 priority, Int32 disk_level);
bool RegisterPreferencePlugin(Int32 id, const String& name, Int32 flags, DataAllocator* allocator,
                              const String& description, Int32 parent_id = 0, Int32 sort_position = 0);
bool RegisterCommandPlugin(Int32 id, const String& name, Int32 flags, const BaseBitmap* icon,
                           const String& help, CommandData* data);
bool RegisterToolPlugin(Int32 id, const String& name, Int32 flags, const BaseBitmap* icon, const String& help,
                        ToolData* data);
// A null class object is refused. The identifier is the class's GetId; `info` is the GUI's info value.
bool RegisterCustomDataTypePlugin(const String& name, Int32 flags, CustomDataTypeClass* data,
                                  Int32 disk_level);
bool RegisterCustomGuiPlugin(const String& name, Int32 info, CustomGuiData* data);
// Installs the plugin's function record of `size` bytes under `id`; a null record or a size of 0 is refused.
bool InstallLibrary(Int32 id, const FunctionLibrary* library, Int32 version, Int32 size);

// A command with this flag is registered but offered in none of the host's menus.
inline constexpr Int32 PLUGINFLAG_HIDE = 0x20000000;
// The commands the host's menus offer: the registered commands without PLUGINFLAG_HIDE, in the order they
// were registered.
std::vector<RegisteredPlugin> MenuCommands();

// The class of the registered custom data type `type_id`, or null.
std::shared_ptr<CustomDataTypeClass> FindCustomDataTypeClass(Int32 type_id);

// A new node of `type` (a class whose constructor takes the type and the plugin data) with the plugin data
// registered for the type as `kind`, initialised (a copy: with the clone flag); null when the plugin's
// allocator or Init fails.
template <typename Node>
std::unique_ptr<Node> MakePluginNode(PluginKind kind, Int32 type, bool is_clone = false);

// Allocates the plugin data of a node of `type`, registered as `kind`. False when the plugin's allocator
// fails; a type without a registered allocator answers true with no data.
bool AllocatePluginNodeData(PluginKind kind, Int32 type, std::unique_ptr<NodeData>& data);

template <typename Node>
std::unique_ptr<Node> MakePluginNode(PluginKind kind, Int32 type, bool is_clone) {
    std::unique_ptr<NodeData> data;
    if (!AllocatePluginNodeData(kind, type, data)) return nullptr;
    auto node = std::make_unique<Node>(type, std::move(data));
    if (!node->InitNodeData(is_clone)) return nullptr;
    return node;
}

}  // namespace cinema
