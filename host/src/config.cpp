/*
 * Holds named boolean settings in two collections under one mutex: registered variables with their
 * defaults, and values parsed from text. A lookup takes a set value first and the registered
 * default second, so a value may be set before its variable is registered.
 */
#include "host/config.h"

#include <map>
#include <mutex>

namespace maxon {

namespace {

struct ConfigState {
    std::mutex lock;
    std::vector<ConfigVariable> variables;
    std::map<std::string, bool> values;
};

ConfigState& State() {
    static ConfigState* state = new ConfigState();
    return *state;
}

std::optional<bool> ParseBool(const std::string& text) {
    if (text == "true" || text == "1" || text == "yes" || text == "on") return true;
    if (text == "false" || text == "0" || text == "no" || text == "off") return false;
    return std::nullopt;
}

}  // namespace

bool RegisterConfigBool(const std::string& name, bool default_value, const std::string& help) {
    std::lock_guard<std::mutex> guard(State().lock);
    for (const auto& v : State().variables) {
        // The first registration wins; a repeated name changes neither its default nor its help.
        if (v.name == name) return false;
    }
    State().variables.push_back(ConfigVariable{name, default_value, help});
    return true;
}

bool GetConfigBool(const std::string& name) {
    std::lock_guard<std::mutex> guard(State().lock);
    if (auto it = State().values.find(name); it != State().values.end()) return it->second;
    for (const auto& v : State().variables) {
        if (v.name == name) return v.default_value;
    }
    // A name neither set nor registered reads as false.
    return false;
}

bool SetConfigValue(const std::string& name, const std::string& text) {
    const auto value = ParseBool(text);
    if (!value) return false;
    std::lock_guard<std::mutex> guard(State().lock);
    State().values[name] = *value;
    return true;
}

bool ParseConfigArgument(const std::string& argument) {
    if (argument.rfind("g_", 0) != 0) return false;
    const auto eq = argument.find('=');
    // With the prefix taking positions 0 and 1, an equals sign at 2 means an empty name: "g_=1" is
    // refused, while "g_x=on" stores true under "g_x".
    if (eq == std::string::npos || eq == 2) return false;
    return SetConfigValue(argument.substr(0, eq), argument.substr(eq + 1));
}

std::vector<ConfigVariable> ConfigVariables() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().variables;
}

// Registrations stay, so lookups fall back to their defaults.
void ClearConfigValues() {
    std::lock_guard<std::mutex> guard(State().lock);
    State().values.clear();
}

}  // namespace maxon
