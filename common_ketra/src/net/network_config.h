// The network configuration of a deployment: the JSON configuration file and the environment settings that
// name the catalogue server, a proxy, a certificate bundle and the key that signs catalogue changes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "net/transfer_watch.h"

namespace common_ketra {

// Environment settings.
inline constexpr const char* kConfigFileVariable = "HALYX_CONFIG";    // path of the configuration file
inline constexpr const char* kServerVariable = "HALYX_SERVER";        // catalogue server base address
inline constexpr const char* kCaBundleVariable = "HALYX_CA_BUNDLE";   // PEM bundle of trusted certificates
inline constexpr const char* kSslCertFileVariable = "SSL_CERT_FILE";  // the same, shared with other programs
inline constexpr const char* kDeltaKeyVariable = "HALYX_DELTA_PUBLIC_KEY";  // PEM file of the change-list key
// Whole seconds a request may take in all.
inline constexpr const char* kRequestDeadlineVariable = "HALYX_REQUEST_DEADLINE";
// "BYTES/SECONDS": the least a body must deliver over every such span; "0" for no minimum.
inline constexpr const char* kMinTransferRateVariable = "HALYX_MIN_TRANSFER_RATE";
// Largest network configuration file read (and largest PEM file of the change-list key).
inline constexpr std::uint64_t kMaxNetworkConfigBytes = 1024 * 1024;

// The configuration file's keys.
inline constexpr const char* kConfigServerKey = "server";
inline constexpr const char* kConfigProxyKey = "proxy";
inline constexpr const char* kConfigCaBundleKey = "ca_bundle";
inline constexpr const char* kConfigDatabaseKey = "database";
inline constexpr const char* kConfigDeltaKeyKey = "delta_public_key";

struct NetworkConfig {
    std::filesystem::path path;
    bool found = false;  // the file exists
    bool valid = false;  // it was read as a JSON object whose known keys hold texts
    std::string error;   // why a file that exists was not valid
    std::string server;
    std::string proxy;  // may carry credentials
    std::string ca_bundle;
    std::string database;
    std::string delta_public_key;  // path of a PEM file
};

// A non-empty environment value; none when unset or empty.
std::optional<std::string> EnvironmentValue(const char* name);

// `HALYX_CONFIG` when set, else the platform's machine-wide place: %ProgramData%\Halyx\halyx.json on Windows,
// /etc/halyx/halyx.json elsewhere.
std::filesystem::path NetworkConfigPath();

// Reads the configuration file; never throws. A file that is missing or not valid gives empty values.
NetworkConfig ReadNetworkConfig();
NetworkConfig ParseNetworkConfig(const std::string& text);

// The server address built in by the deployment's build (empty when the build names none).
std::string DefaultServerBaseUrl();

// Where the server address comes from: "environment", "deployment" or "built-in".
struct ServerAddress {
    std::string url;
    std::string source;
};
ServerAddress ResolveServerAddress();
// The `HALYX_SERVER` value when set, else `server` of a valid configuration file, else the built-in default.
std::string ServerBaseUrl();

// The deadline and minimum rate of every request: HALYX_REQUEST_DEADLINE (1 to 604800 s) and
// HALYX_MIN_TRANSFER_RATE ("1024/60": bytes per second from 1, over 1 to 3600 s, or "0"); a value that does
// not read keeps the default (1800 s, 1024 bytes/s over 60 s).
TransferLimits ResolveTransferLimits();

// The PEM text of the public key that verifies catalogue change lists: the file named by
// `HALYX_DELTA_PUBLIC_KEY`, else by `delta_public_key` of the configuration file; empty when none can be
// read.
std::string DeltaSignaturePublicKey();

}  // namespace common_ketra
