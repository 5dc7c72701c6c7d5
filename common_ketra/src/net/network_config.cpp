/*
 * Resolves the settings of a deployment from environment variables and a JSON file. For the server
 * address an environment value goes before the file and the file before the built-in default; the
 * change-list key has the first two sources, and the transfer limits come from the environment or
 * keep their defaults. Nothing is cached: each lookup reads its sources again. Values that cannot
 * be used lead to the next source, a default or an empty text rather than to an exception for the
 * caller.
 */
#include "net/network_config.h"

#include <charconv>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "util/bounded_file.h"
#include "util/bounded_json.h"

#ifndef HALYX_DEFAULT_SERVER
#define HALYX_DEFAULT_SERVER ""
#endif

namespace common_ketra {

namespace {

bool ReadSmallTextFile(const std::filesystem::path& path, std::string& text) {
    return ReadFileBounded(path, kMaxNetworkConfigBytes, text) == FileReadStatus::Ok;
}

// A whole decimal number from low to high, or none.
std::optional<std::uint64_t> WholeNumber(std::string_view text, std::uint64_t low, std::uint64_t high) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "60s" stops at the "s" and is refused, as are an empty
    // text, a sign and a value beyond 64 bits.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<std::string> EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset, so callers move on to their next source. The
    // value is copied because a later change of the environment may invalidate the pointer.
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

std::filesystem::path NetworkConfigPath() {
    // A path set here is final: if no file exists there, the machine-wide place is not tried.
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
    // A refusal by the bounded parser keeps its own reason; other unparsable text is no object
    // either and gets the general message below.
    if (document.is_discarded() && IsJsonRefusal(why)) {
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
    // Values are gathered in a copy, so one bad entry discards them all: with a good "server" and
    // a "proxy" of 5, the returned config has an error and an empty server.
    NetworkConfig read = config;
    for (const auto& k : keys) {
        const auto it = document.find(k.key);
        // A null entry counts as absent. Keys outside the table are not looked at, so they cause
        // no error.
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
            const FileReadStatus read = ReadFileBounded(path, kMaxNetworkConfigBytes, text);
            if (read == FileReadStatus::Ok) {
                config = ParseNetworkConfig(text);
            } else {
                config.found = true;
                config.error = read == FileReadStatus::TooLarge ? "larger than 1 MiB" : "cannot be read";
            }
        }
        // Set after parsing, because ParseNetworkConfig returns a fresh config without a path.
        config.path = path;
    } catch (const std::exception& e) {
        // Starts over, so that no half-filled values go out beside the error.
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
    // A file with an error is passed over like a missing one, and the built-in address applies.
    if (config.valid && !config.server.empty()) return {config.server, "deployment"};
    return {DefaultServerBaseUrl(), "built-in"};
}

std::string ServerBaseUrl() {
    return ResolveServerAddress().url;
}

TransferLimits ResolveTransferLimits() {
    TransferLimits limits;
    if (const auto text = EnvironmentValue(kRequestDeadlineVariable)) {
        if (const auto seconds = WholeNumber(*text, 1, 7 * 24 * 3600)) limits.deadline_seconds = *seconds;
    }
    if (const auto text = EnvironmentValue(kMinTransferRateVariable)) {
        const std::string_view rate(*text);
        const std::size_t slash = rate.find('/');
        // A bare "0" is the one way to switch the minimum off; "0/60" fails the lower bound of 1
        // and changes nothing.
        if (rate == "0") {
            limits.min_bytes_per_second = 0;
        } else if (slash != std::string_view::npos) {
            const auto bytes = WholeNumber(rate.substr(0, slash), 1, std::uint64_t{1} << 40);
            const auto seconds = WholeNumber(rate.substr(slash + 1), 1, 3600);
            // Both parts are taken or neither: "1024/60" sets 1024 and 60, while "1024/0" leaves
            // both defaults in place.
            if (bytes && seconds) {
                limits.min_bytes_per_second = *bytes;
                limits.slow_seconds = static_cast<std::int64_t>(*seconds);
            }
        }
    }
    return limits;
}

std::string DeltaSignaturePublicKey() {
    std::string path;
    if (auto value = EnvironmentValue(kDeltaKeyVariable)) {
        // The environment's path is used even if its file turns out to be unreadable; the result
        // is then empty, without falling back to the configuration file.
        path = *value;
    } else {
        const NetworkConfig config = ReadNetworkConfig();
        if (config.valid) path = config.delta_public_key;
    }
    std::string pem;
    if (path.empty()) return pem;
    try {
        // Clearing on failure keeps a partly read key from being returned.
        if (!ReadSmallTextFile(path, pem)) pem.clear();
    } catch (const std::exception&) {
        pem.clear();
    }
    return pem;
}

}  // namespace common_ketra
