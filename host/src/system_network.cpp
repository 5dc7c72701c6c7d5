/*
 * Answers two network queries: the proxy for a URL, always empty here, and the certificate bundle,
 * the first regular file in a fixed list.
 */
#include "host/system_network.h"

#include <array>
#include <filesystem>
#include <system_error>

namespace maxon {

std::string SystemProxyForUrl(const std::string& url) {
    (void)url;
    return {};
}

std::string SystemCaBundlePath() {
    // The usual places of the distributions' bundles.
    static constexpr std::array<const char*, 4> kBundles = {
        "/etc/ssl/certs/ca-certificates.crt",
        "/etc/pki/tls/certs/ca-bundle.crt",
        "/etc/ssl/ca-bundle.pem",
        "/etc/ssl/cert.pem",
    };
    for (const char* path : kBundles) {
        std::error_code error;
        // With the error code, a failed query does not throw and the next path is tried.
        if (std::filesystem::is_regular_file(path, error)) return path;
    }
    return {};
}

}  // namespace maxon
