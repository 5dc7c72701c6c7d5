/*
 * Turns JSON parameter files from the plugin's resource folder into parameter lists, keeps them in
 * a process-wide registry by id, and gives each Description its own copy to change. Registration
 * has to come before loading, since loading reads only the registry and never the disk. One mutex
 * guards the registry, while a Description's own list has no lock. Edits made to a Description do
 * not reach the registry or other Descriptions.
 */
#include "host/description.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <mutex>

#include "host/module.h"

namespace cinema {

namespace {

struct DescriptionRegistry {
    std::mutex lock;
    std::map<Int32, std::vector<DescParameter>> descriptions;
};

// Allocated once and not deleted, so the registry stays usable while other static objects are
// being destroyed at exit.
DescriptionRegistry& Registry() {
    static DescriptionRegistry* registry = new DescriptionRegistry();
    return *registry;
}

std::optional<DescKind> KindOf(const std::string& word) {
    static const std::map<std::string, DescKind> kinds = {
        {"group", DescKind::Group},   {"real", DescKind::Real},         {"integer", DescKind::Integer},
        {"bool", DescKind::Bool},     {"text", DescKind::Text},         {"filename", DescKind::Filename},
        {"colour", DescKind::Colour}, {"gradient", DescKind::Gradient}, {"button", DescKind::Button},
        {"cycle", DescKind::Cycle},   {"vector", DescKind::Vector},     {"link", DescKind::Link},
        {"custom", DescKind::Custom},
    };
    const auto it = kinds.find(word);
    return it == kinds.end() ? std::nullopt : std::optional<DescKind>(it->second);
}

// All or nothing: one parameter without an integer id, or with an unknown type word, rejects the
// whole document. An empty parameter array is valid and gives an empty list. Ids are not compared
// with each other, so lookups by id settle on the earliest entry.
std::optional<std::vector<DescParameter>> ParseDescription(const nlohmann::json& doc) {
    if (!doc.is_object() || !doc.contains("parameters") || !doc["parameters"].is_array()) return std::nullopt;
    std::vector<DescParameter> out;
    for (const auto& p : doc["parameters"]) {
        if (!p.is_object() || !p.contains("id") || !p["id"].is_number_integer() || !p.contains("type") ||
            !p["type"].is_string()) {
            return std::nullopt;
        }
        const auto kind = KindOf(p["type"].get<std::string>());
        if (!kind) return std::nullopt;
        DescParameter d;
        d.id = p["id"].get<Int32>();
        d.kind = *kind;
        // value() falls back to the default only when the key is absent; a key of an incompatible
        // type throws, which the caller catches. The limits below are checked first instead, so a
        // non-numeric "min" is ignored and the parameter keeps its initial one.
        d.name = p.value("name", std::string());
        d.parent = p.value("parent", 0);
        if (p.contains("min") && p["min"].is_number()) d.min = p["min"].get<Float>();
        if (p.contains("max") && p["max"].is_number()) d.max = p["max"].get<Float>();
        if (p.contains("step") && p["step"].is_number()) d.step = p["step"].get<Float>();
        d.unit = p.value("unit", std::string());
        d.secret = p.value("secret", false);
        d.short_name = p.value("short_name", std::string());
        d.hidden = p.value("hidden", false);
        d.custom_type = p.value("custom_type", 0);
        d.custom_gui = p.value("custom_gui", 0);
        d.columns = p.value("columns", 1);
        d.scale_horizontally = p.value("scale_horizontally", false);
        d.animatable = p.value("animatable", true);
        // A missing cycle leaves the list empty, but a malformed one fails the document. An entry
        // needs an integer value, while its text may be absent: {"value": 2} becomes 2 with an
        // empty label.
        if (p.contains("cycle")) {
            if (!p["cycle"].is_array()) return std::nullopt;
            for (const auto& e : p["cycle"]) {
                if (!e.is_object() || !e.contains("value") || !e["value"].is_number_integer())
                    return std::nullopt;
                d.cycle.push_back({e["value"].get<Int32>(), String(e.value("text", std::string()))});
            }
        }
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace

// An unregistered id leaves the current parameters and the loaded state untouched. On success the
// list is replaced whole, dropping earlier edits.
bool Description::LoadDescription(Int32 id) {
    auto registered = RegisteredDescription(id);
    if (!registered) return false;
    parameters_ = std::move(*registered);
    loaded_ = true;
    return true;
}

// The pointer goes into the parameter vector, so it holds only until the list is reloaded or
// grows.
const DescParameter* Description::FindParameter(Int32 id) const {
    for (const auto& p : parameters_) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

DescParameter* Description::FindParameter(Int32 id) {
    for (auto& p : parameters_) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

bool Description::SetHidden(Int32 id, bool hidden) {
    DescParameter* p = FindParameter(id);
    if (!p) return false;
    p->hidden = hidden;
    return true;
}

// Replaces the short name as well, so a short name from the file does not outlive a rename.
bool Description::SetName(Int32 id, const String& name) {
    DescParameter* p = FindParameter(id);
    if (!p) return false;
    p->name = name;
    p->short_name = name;
    return true;
}

bool Description::SetCycle(Int32 id, std::vector<DescCycleEntry> entries) {
    DescParameter* p = FindParameter(id);
    if (!p) return false;
    p->cycle = std::move(entries);
    return true;
}

// A known id is overwritten in place and keeps its position; a new one goes to the end. With ids
// 10, 20, 30, setting 20 leaves the order as it was, and setting 40 makes it the fourth.
void Description::SetParameter(const DescParameter& parameter) {
    for (auto& p : parameters_) {
        if (p.id == parameter.id) {
            p = parameter;
            return;
        }
    }
    parameters_.push_back(parameter);
}

bool Description::SetDefaultValue(Int32 id, const GeData& value) {
    for (auto& p : parameters_) {
        if (p.id == id) {
            p.default_value = value;
            return true;
        }
    }
    return false;
}

bool RegisterDescription(Int32 id, const String& resource_name) {
    const std::string name = resource_name.Utf8();
    // The name must be a single path component, since it is joined to the folder below. Any ".."
    // is refused, even inside a name such as "a..b".
    if (name.empty() || name.find_first_of("/\\") != std::string::npos ||
        name.find("..") != std::string::npos) {
        return false;
    }
    const Filename folder = GeGetPluginPath();
    if (!folder.IsPopulated()) return false;
    std::ifstream in(folder.ToPath() / "res" / "description" / (name + ".json"));
    if (!in) return false;
    // With exceptions turned off, a syntax error comes back as a discarded value.
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded()) return false;
    std::optional<std::vector<DescParameter>> parameters;
    // Well-formed JSON can still throw here on a type mismatch, such as "hidden": 1 where a
    // boolean is expected.
    try {
        parameters = ParseDescription(doc);
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    if (!parameters) return false;
    // Locked only once reading and parsing are done, so other threads do not wait on the disk. A
    // failure above leaves an earlier registration of this id in place; success replaces it.
    std::lock_guard<std::mutex> guard(Registry().lock);
    Registry().descriptions[id] = std::move(*parameters);
    return true;
}

// Returns a copy made under the lock, so the caller can use it while other threads register or
// clear.
std::optional<std::vector<DescParameter>> RegisteredDescription(Int32 id) {
    std::lock_guard<std::mutex> guard(Registry().lock);
    const auto it = Registry().descriptions.find(id);
    if (it == Registry().descriptions.end()) return std::nullopt;
    return it->second;
}

void ClearRegisteredDescriptions() {
    std::lock_guard<std::mutex> guard(Registry().lock);
    Registry().descriptions.clear();
}

}  // namespace cinema
