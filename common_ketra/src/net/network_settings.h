// The network settings taken from the user's preferences: the proxy text and the certificate bundle file.
// Proxy and certificate-bundle resolution look here first.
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

// The proxy text with the password of its user information replaced by "***", for logs and dialogs:
// "http://user:secret@proxy:8080" gives "http://user:***@proxy:8080".
std::string RedactProxyCredentials(const std::string& proxy);

}  // namespace common_ketra
