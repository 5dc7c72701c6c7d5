// The network settings taken from the user's preferences (the proxy text and the certificate bundle file) and
// the operating system's answers (its proxy for an address, its bundle of trusted roots), which the embedding
// program hands over. Proxy and certificate-bundle resolution look at the preferences first.
#pragma once

#include <string>

namespace common_ketra {

struct NetworkPreferences {
    std::string proxy;      // may carry credentials: never log or show it in the clear
    std::string ca_bundle;  // path of a PEM bundle of trusted certificates
};

// Stores the pair under the network configuration's lock, replacing the previous one.
void ApplyNetworkPreferences(const std::string& proxy, const std::string& ca_bundle);
NetworkPreferences GetNetworkPreferences();

// Credentials in a proxy text or a server address are everything between the scheme's "://" (or the start)
// and the last "@": a password may hold an unencoded "/", "?" or "#".

// The text with its credentials replaced by "***", for logs and dialogs: "http://user:secret@proxy:8080" and
// "http://user:se/cret@proxy:8080" give "http://***@proxy:8080". A text without "@" is unchanged.
std::string RedactProxyCredentials(const std::string& text);

// Only the scheme (when the text has one), host and port of a proxy text or an address, for error texts:
// "http://jo:secret@proxy:3128/x" gives "http://proxy:3128".
std::string AddressForMessages(const std::string& text);

// The operating system's network answers. Plain functions, so that a detached thread may call them at any
// time.
struct SystemNetworkServices {
    // The system proxy for a URL ("host:port", optionally with a scheme); empty for a direct connection.
    std::string (*proxy_for_url)(const std::string& url) = nullptr;
    // The PEM bundle of the system's trusted roots; empty when there is none.
    std::string (*ca_bundle_path)() = nullptr;
};

// Installs the embedding program's services; a missing function falls back to the default below.
void SetSystemNetworkServices(const SystemNetworkServices& services);
// Without services: no system proxy.
std::string SystemProxyForUrl(const std::string& url);
// Without services: the default certificate file of the TLS library, when it exists.
std::string SystemCaBundlePath();

}  // namespace common_ketra
