/*
 * Keeps the process-wide list of registered plugins and answers lookups by kind and id. The
 * Register... functions each fill a RegisteredPlugin and pass it to PluginRegistry::Register,
 * which refuses entries without their data and repeated kind and id pairs. The list, the call
 * counter and the planned failure live in one state behind one mutex. Lookups return copies, so
 * callers work on them without the lock.
 */
#include "host/plugins.h"

#include <mutex>

#include "host/icons.h"

namespace cinema {

namespace {

struct RegistryState {
    mutable std::mutex lock;
    std::vector<RegisteredPlugin> plugins;
    // Counts refused registrations as well as accepted ones.
    int calls = 0;
    int fail_at = 0;  // absolute call number that fails; 0 = none
};

// Allocated once and never deleted, so the state is still usable while static objects are
// destroyed at exit. Callers take the lock themselves before they touch the members.
RegistryState& State() {
    static RegistryState* state = new RegistryState();
    return *state;
}

}  // namespace

const char* PluginKindName(PluginKind kind) {
    switch (kind) {
        case PluginKind::CustomDataType: return "data type";
        case PluginKind::CustomGui: return "custom GUI";
        case PluginKind::Library: return "library";
        case PluginKind::Object: return "object";
        case PluginKind::Tag: return "tag";
        case PluginKind::PreferencePage: return "preference page";
        case PluginKind::SceneHook: return "scene hook";
        case PluginKind::Tool: return "tool";
        case PluginKind::Command: return "command";
        case PluginKind::Shader: return "shader";
        case PluginKind::VideoPost: return "video post";
    }
    // Reached only by a value outside the cases above. With no default in the switch, a compiler
    // that checks enum switches can point out a kind that lacks a name.
    return "plugin";
}

namespace {

// Kinds that are nothing without their data object refuse a registration without one.
bool HasItsData(const RegisteredPlugin& p) {
    switch (p.kind) {
        case PluginKind::CustomDataType:
            return p.data_type != nullptr;
        case PluginKind::CustomGui:
            return p.gui != nullptr;
        case PluginKind::Library:
            // A library needs a positive record size as well as its pointer.
            return p.library != nullptr && p.record_size > 0;
        default:
            return true;
    }
}

}  // namespace

PluginRegistry& PluginRegistry::Instance() {
    static PluginRegistry* registry = new PluginRegistry();
    return *registry;
}

// Copies the list under the lock; later registrations do not show in the copy, and shared data
// objects stay alive as long as it does.
std::vector<RegisteredPlugin> PluginRegistry::Plugins() const {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().plugins;
}

std::vector<RegisteredPlugin> MenuCommands() {
    std::vector<RegisteredPlugin> commands;
    // The loop owns the copy that Plugins returns, so moving entries out of it leaves the registry
    // as it was. Commands keep their order of registration.
    for (RegisteredPlugin& p : PluginRegistry::Instance().Plugins())
        if (p.kind == PluginKind::Command && (p.flags & PLUGINFLAG_HIDE) == 0) commands.push_back(std::move(p));
    return commands;
}

// Kind and id are matched together, so the same id may serve an object and a tag. Register lets in
// no second entry of a pair, which makes the first match the only one.
std::optional<RegisteredPlugin> PluginRegistry::Find(PluginKind kind, Int32 id) const {
    std::lock_guard<std::mutex> guard(State().lock);
    for (const auto& p : State().plugins) {
        if (p.kind == kind && p.id == id) return p;
    }
    return std::nullopt;
}

// Saves copying the whole entry when just its flags are wanted. A result of 0 can mean no such
// plugin or a plugin without flags; Find tells them apart.
Int32 PluginRegistry::FindFlags(PluginKind kind, Int32 id) const {
    std::lock_guard<std::mutex> guard(State().lock);
    for (const auto& p : State().plugins) {
        if (p.kind == kind && p.id == id) return p.flags;
    }
    return 0;
}

void PluginRegistry::FailNthRegistration(int n) {
    std::lock_guard<std::mutex> guard(State().lock);
    // Turned into an absolute call number: after 3 calls, n = 2 makes call 5 fail. Zero or a
    // negative n cancels a planned failure.
    State().fail_at = n > 0 ? State().calls + n : 0;
}

int PluginRegistry::RegistrationCalls() const {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().calls;
}

// The counter and the planned failure go back to 0 with the list, so the next registration is call
// 1.
void PluginRegistry::Clear() {
    std::lock_guard<std::mutex> guard(State().lock);
    State().plugins.clear();
    State().calls = 0;
    State().fail_at = 0;
}

// One lock covers the duplicate search and the insertion, so two threads cannot both add the same
// kind and id. Returns false and leaves the list unchanged on a refusal.
bool PluginRegistry::Register(RegisteredPlugin plugin) {
    std::lock_guard<std::mutex> guard(State().lock);
    // Counted before the checks, so that a call refused below still uses up its number. The
    // planned failure stays set, but the growing count passes it, so it strikes once.
    const int call = ++State().calls;
    if (State().fail_at != 0 && call == State().fail_at) return false;
    if (!HasItsData(plugin)) return false;
    for (const auto& p : State().plugins) {
        if (p.kind == plugin.kind && p.id == plugin.id) return false;
    }
    State().plugins.push_back(std::move(plugin));
    return true;
}

namespace {

RegisteredPlugin Describe(PluginKind kind, Int32 id, const String& name, Int32 flags) {
    RegisteredPlugin p;
    p.kind = kind;
    p.id = id;
    p.name = name;
    p.flags = flags;
    return p;
}

}  // namespace

// Returns false, with no icon registered, when the registry refuses the entry. The icon is
// registered after that answer because its flags overwrite: a refused duplicate id must not
// replace the icon of the plugin that holds the id.
bool RegisterObjectPlugin(Int32 id, const String& name, Int32 flags, DataAllocator* allocator,
                          const String& description, const BaseBitmap* icon, Int32 disk_level) {
    RegisteredPlugin p = Describe(PluginKind::Object, id, name, flags);
    p.allocator = allocator;
    p.description = description;
    p.has_icon = icon != nullptr;
    p.version = disk_level;
    if (!PluginRegistry::Instance().Register(std::move(p))) return false;
    // The host keeps its own copy of the object's icon for its menus and managers.
    if (icon) RegisterIcon(id, icon, 0, 0, -1, -1, kIconFlagCopy | kIconFlagOverwrite);
    return true;
}

// Notes only whether an icon was given; unlike an object's, the icon itself is not registered
// here.
bool RegisterTagPlugin(Int32 id, const String& name, Int32 flags, DataAllocator* allocator,
                       const String& description, const BaseBitmap* icon, Int32 disk_level) {
    RegisteredPlugin p = Describe(PluginKind::Tag, id, name, flags);
    p.allocator = allocator;
    p.description = description;
    p.has_icon = icon != nullptr;
    p.version = disk_level;
    return PluginRegistry::Instance().Register(std::move(p));
}

bool RegisterShaderPlugin(Int32 id, const String& name, Int32 flags, DataAllocator* allocator,
                          const String& description, Int32 disk_level) {
    RegisteredPlugin p = Describe(PluginKind::Shader, id, name, flags);
    p.allocator = allocator;
    p.description = description;
    p.version = disk_level;
    return PluginRegistry::Instance().Register(std::move(p));
}

bool RegisterVideoPostPlugin(Int32 id, const String& name, Int32 flags, DataAllocator* allocator,
                             const String& description, Int32 disk_level, Int32 priority) {
    RegisteredPlugin p = Describe(PluginKind::VideoPost, id, name, flags);
    p.allocator = allocator;
    p.description = description;
    p.version = disk_level;
    p.priority = priority;
    return PluginRegistry::Instance().Register(std::move(p));
}

bool RegisterSceneHookPlugin(Int32 id, const String& name, Int32 flags, DataAllocator* allocator, Int32 priority,
                             Int32 disk_level) {
    RegisteredPlugin p = Describe(PluginKind::SceneHook, id, name, flags);
    p.allocator = allocator;
    p.priority = priority;
    p.version = disk_level;
    return PluginRegistry::Instance().Register(std::move(p));
}

bool RegisterPreferencePlugin(Int32 id, const String& name, Int32 flags, DataAllocator* allocator,
                              const String& description, Int32 parent_id, Int32 sort_position) {
    RegisteredPlugin p = Describe(PluginKind::PreferencePage, id, name, flags);
    p.allocator = allocator;
    p.description = description;
    p.parent = parent_id;
    p.sort = sort_position;
    return PluginRegistry::Instance().Register(std::move(p));
}

// Takes ownership of data whatever the result: the shared pointer holds it from the first line, so
// a refused registration deletes it. The caller must not delete it or use it after a false return.
bool RegisterCommandPlugin(Int32 id, const String& name, Int32 flags, const BaseBitmap* icon, const String& help,
                           CommandData* data) {
    std::shared_ptr<CommandData> owned(data);
    RegisteredPlugin p = Describe(PluginKind::Command, id, name, flags);
    p.has_icon = icon != nullptr;
    p.help = help;
    p.command = std::move(owned);
    return PluginRegistry::Instance().Register(std::move(p));
}

// Owns data in the same way as RegisterCommandPlugin, refusals included.
bool RegisterToolPlugin(Int32 id, const String& name, Int32 flags, const BaseBitmap* icon, const String& help,
                        ToolData* data) {
    std::shared_ptr<ToolData> owned(data);
    RegisteredPlugin p = Describe(PluginKind::Tool, id, name, flags);
    p.has_icon = icon != nullptr;
    p.help = help;
    p.tool = std::move(owned);
    return PluginRegistry::Instance().Register(std::move(p));
}

bool RegisterCustomDataTypePlugin(const String& name, Int32 flags, CustomDataTypeClass* data,
                                  Int32 disk_level) {
    std::shared_ptr<CustomDataTypeClass> owned(data);
    // The id comes from the data object and must be read before the pointer is moved into the
    // entry. Null data gets id 0 here and is then refused by HasItsData.
    RegisteredPlugin p = Describe(PluginKind::CustomDataType, owned ? owned->GetId() : 0, name, flags);
    p.data_type = std::move(owned);
    p.version = disk_level;
    return PluginRegistry::Instance().Register(std::move(p));
}

// The id comes from the data object, which is owned from here on even when refused; info is stored
// as the entry's flags.
bool RegisterCustomGuiPlugin(const String& name, Int32 info, CustomGuiData* data) {
    std::shared_ptr<CustomGuiData> owned(data);
    RegisteredPlugin p = Describe(PluginKind::CustomGui, owned ? owned->GetId() : 0, name, info);
    p.gui = std::move(owned);
    return PluginRegistry::Instance().Register(std::move(p));
}

// Keeps the caller's pointer without taking ownership, so the library must outlive its entry. A
// null library or a size of 0 or less is refused.
bool InstallLibrary(Int32 id, const FunctionLibrary* library, Int32 version, Int32 size) {
    RegisteredPlugin p = Describe(PluginKind::Library, id, String(), 0);
    p.library = library;
    p.version = version;
    p.record_size = size;
    return PluginRegistry::Instance().Register(std::move(p));
}

// The returned pointer shares ownership, so the class outlives a Clear of the registry while a
// caller holds it. Null when the type is unknown.
std::shared_ptr<CustomDataTypeClass> FindCustomDataTypeClass(Int32 type_id) {
    const auto plugin = PluginRegistry::Instance().Find(PluginKind::CustomDataType, type_id);
    return plugin ? plugin->data_type : nullptr;
}

// False means only that an allocator ran and returned null. An unknown plugin, or one without an
// allocator, gives true with data left null, so callers must check data too. The allocator runs
// after Find has released the lock and may use the registry itself.
bool AllocatePluginNodeData(PluginKind kind, Int32 type, std::unique_ptr<NodeData>& data) {
    data.reset();
    const auto plugin = PluginRegistry::Instance().Find(kind, type);
    if (!plugin || !plugin->allocator) return true;
    data.reset(plugin->allocator());
    return data != nullptr;
}

}  // namespace cinema
