// The host's configuration variables: registered by modules with a default and help text, set on the
// command line as "name=value".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace maxon {

struct ConfigVariable {
    std::string name;
    bool default_value = false;
    std::string help;
};

// Registers a bool variable; registering a name twice keeps the first registration.
bool RegisterConfigBool(const std::string& name, bool default_value, const std::string& help);
// The variable's value: the value set on the command line, else its default; false when unknown.
bool GetConfigBool(const std::string& name);
// Sets a value from text ("true"/"false"/"1"/"0"); false when the text is not a bool.
bool SetConfigValue(const std::string& name, const std::string& text);
// Reads "name=value" arguments whose name starts with "g_"; answers whether the argument was one.
bool ParseConfigArgument(const std::string& argument);
std::vector<ConfigVariable> ConfigVariables();
void ClearConfigValues();

}  // namespace maxon
