#include "net/network_config.h"

#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "util/bounded_json.h"

#ifndef HALYX_DEFAULT_SERVER
#define HALYX_DEFAULT_SERVER ""
#endif

namespace common_ketra {

namespace {

bool ReadSmallTextFile(const std::filesystem::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}

}  // namespace

std::optional<std::string> EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

std::filesystem::path NetworkConfigPath() {
    if (auto path = EnvironmentValue(kConfigFileVariable)) return std::filesystem::path(*path);
#ifdef _WIN32
    const std::filesystem::path base = EnvironmentValue("ProgramData").value_or("C:\\ProgramData");
    return base / "Halyx" / "halyx.json";
#else
    return std::filesystem::path("/etc/halyx/halyx.json");
#endif
}

NetworkConfig ParseNetworkConfig(const std::string& text) {
    NetworkConfig config;
    config.found = true;
    std::string why;
    const nlohmann::json document = ParseJsonBounded(text, false, false, &why);
    if (document.is_discarded() && why == JsonDepthErrorText()) {
        config.error = why;
        return config;
    }
    if (!document.is_object()) {
        config.error = "not a JSON object";
        return config;
    }
    const struct {
        const char* key;
        std::string NetworkConfig::*field;
    } keys[] = {
        {kConfigServerKey, &NetworkConfig::server},
        {kConfigProxyKey, &NetworkConfig::proxy},
        {kConfigCaBundleKey, &NetworkConfig::ca_bundle},
        {kConfigDatabaseKey, &NetworkConfig::database},
        {kConfigDeltaKeyKey, &NetworkConfig::delta_public_key},
    };
    NetworkConfig read = config;
    for (const auto& k : keys) {
        const auto it = document.find(k.key);
        if (it == document.end() || it->is_null()) continue;
        if (!it->is_string()) {
            config.error = std::string("\"") + k.key + "\" must be a text";
            return config;
        }
        read.*k.field = it->get<std::string>();
    }
    read.valid = true;
    return read;
}

NetworkConfig ReadNetworkConfig() {
    NetworkConfig config;
    try {
        const std::filesystem::path path = NetworkConfigPath();
        std::error_code error;
        if (std::filesystem::exists(path, error)) {
            std::string text;
            if (ReadSmallTextFile(path, text)) {
                config = ParseNetworkConfig(text);
            } else {
                config.found = true;
                config.error = "cannot be read";
            }
        }
        config.path = path;
    } catch (const std::exception& e) {
        config = NetworkConfig{};
        config.found = true;
        config.error = e.what();
    }
    return config;
}

std::string DefaultServerBaseUrl() {
    return HALYX_DEFAULT_SERVER;
}

ServerAddress ResolveServerAddress() {
    if (auto server = EnvironmentValue(kServerVariable)) return {*server, "environment"};
    const NetworkConfig config = ReadNetworkConfig();
    if (config.valid && !config.server.empty()) return {config.server, "deployment"};
    return {DefaultServerBaseUrl(), "built-in"};
}

std::string ServerBaseUrl() {
    return ResolveServerAddress().url;
}

std::string DeltaSignaturePublicKey() {
    std::string path;
    if (auto value = EnvironmentValue(kDeltaKeyVariable)) {
        path = *value;
    } else {
        const NetworkConfig config = ReadNetworkConfig();
        if (config.valid) path = config.delta_public_key;
    }
    std::string pem;
    if (path.empty()) return pem;
    try {
        if (!ReadSmallTextFile(path, pem)) pem.clear();
    } catch (const std::exception&) {
        pem.clear();
    }
    return pem;
}

}  // namespace common_ketra
