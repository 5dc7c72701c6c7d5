// What the operating system says about the network: its proxy for an address and its bundle of trusted root
// certificates. This host has no system proxy settings and no certificate store of its own: it answers "no
// proxy" and the PEM bundle that the system's TLS library trusts.
#pragma once

#include <string>

namespace maxon {

// The system proxy for the URL as "host:port" (or with a scheme); empty for a direct connection.
std::string SystemProxyForUrl(const std::string& url);

// The path of the system's PEM bundle of trusted root certificates; empty when none is installed.
std::string SystemCaBundlePath();

}  // namespace maxon
