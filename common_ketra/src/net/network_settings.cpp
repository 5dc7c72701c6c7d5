#include "net/network_settings.h"

#include <openssl/x509.h>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace common_ketra {

namespace {

struct NetworkSettingsState {
    std::mutex lock;
    NetworkPreferences preferences;
    SystemNetworkServices services;
};

// Never destroyed: the detached catalogue synchronisation reads it while the process exits.
NetworkSettingsState& State() {
    static NetworkSettingsState* state = new NetworkSettingsState();
    return *state;
}

SystemNetworkServices Services() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().services;
}

}  // namespace

void ApplyNetworkPreferences(const std::string& proxy, const std::string& ca_bundle) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().preferences = NetworkPreferences{proxy, ca_bundle};
}

NetworkPreferences GetNetworkPreferences() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().preferences;
}

std::string RedactProxyCredentials(const std::string& proxy) {
    const std::size_t scheme = proxy.find("://");
    const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t end = proxy.find_first_of("/?#", start);
    const std::size_t at = proxy.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at == std::string::npos || at < start) return proxy;
    const std::size_t colon = proxy.find(':', start);
    if (colon == std::string::npos || colon > at) return proxy;
    return proxy.substr(0, colon + 1) + "***" + proxy.substr(at);
}

void SetSystemNetworkServices(const SystemNetworkServices& services) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().services = services;
}

std::string SystemProxyForUrl(const std::string& url) {
    const SystemNetworkServices services = Services();
    return services.proxy_for_url ? services.proxy_for_url(url) : std::string();
}

std::string SystemCaBundlePath() {
    const SystemNetworkServices services = Services();
    if (services.ca_bundle_path) return services.ca_bundle_path();
    const char* file = X509_get_default_cert_file();
    std::error_code error;
    if (file && std::filesystem::is_regular_file(file, error)) return file;
    return {};
}

}  // namespace common_ketra
