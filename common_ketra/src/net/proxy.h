// Which proxy a request to the catalogue server goes through: the preferences' proxy, the deployment's
// configuration file, the environment (with its NO_PROXY exceptions) or the operating system, in that order.
#pragma once

#include <string>

namespace common_ketra {

// Proxy sources, as the connection diagnostics show them.
inline constexpr const char* kProxySourceSettings = "settings";
inline constexpr const char* kProxySourceDeployment = "deployment";
inline constexpr const char* kProxySourceEnvironment = "environment";
inline constexpr const char* kProxySourceSystem = "system";
inline constexpr const char* kProxySourceNone = "none";

// An HTTP proxy: "[http://][user[:password]@]host[:port][/]" (port 8080 when none is given). User and
// password may be percent-encoded; the user information runs to the last "@".
struct ProxyEndpoint {
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
};

// False with a message for an empty host, a port outside 1..65535 or another scheme than http. The message
// never repeats the text.
bool ParseProxyText(const std::string& text, ProxyEndpoint& endpoint, std::string* message = nullptr);

// Whether a NO_PROXY list (entries separated by commas or white space) exempts the host: "*" exempts every
// host; an entry exempts the host itself and, for a domain, its sub-domains (a leading "." or "*." is
// optional); an entry's ":port" must match the port when it has one. Case does not matter.
bool NoProxyExempts(const std::string& no_proxy, const std::string& host, int port);

struct ProxyResolution {
    std::string
        proxy;  // the proxy text in use (may carry credentials; show it through RedactProxyCredentials)
    // The error names the proxy by AddressForMessages only.
    std::string source;  // one of the sources above
    std::string note;    // one more line for the diagnostics; may be empty
    ProxyEndpoint endpoint;
    bool use = false;   // a proxy was chosen and parsed
    std::string error;  // the chosen proxy could not be parsed; the request must fail rather than go direct
};

// The proxy for a request to the host and port of an https address.
ProxyResolution ResolveProxy(const std::string& host, int port);

}  // namespace common_ketra
