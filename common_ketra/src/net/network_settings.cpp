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

// Where the address begins: after the scheme's "://", else at the start.
std::size_t AddressStart(const std::string& text) {
    const std::size_t scheme = text.find("://");
    return scheme == std::string::npos ? 0 : scheme + 3;
}

// The last "@" after the scheme, or npos.
std::size_t CredentialsEnd(const std::string& text) {
    const std::size_t at = text.rfind('@');
    return at == std::string::npos || at < AddressStart(text) ? std::string::npos : at;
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

std::string RedactProxyCredentials(const std::string& text) {
    const std::size_t at = CredentialsEnd(text);
    if (at == std::string::npos) return text;
    return text.substr(0, AddressStart(text)) + "***" + text.substr(at);
}

std::string AddressForMessages(const std::string& text) {
    const std::size_t start = AddressStart(text);
    const std::size_t at = CredentialsEnd(text);
    const std::size_t host = at == std::string::npos ? start : at + 1;
    const std::size_t end = text.find_first_of("/?#", host);
    return text.substr(0, start) +
           text.substr(host, end == std::string::npos ? std::string::npos : end - host);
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
