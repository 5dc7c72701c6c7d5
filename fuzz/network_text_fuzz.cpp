// Texts that reach the network code from outside (a server's manifest and change lists, the configuration
// file, proxy settings, NO_PROXY lists, server addresses): the readers must not crash, hang or read out of
// bounds. The first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "db/database_manifest.h"
#include "net/change_list.h"
#include "net/https_client.h"
#include "net/network_config.h"
#include "net/proxy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    using namespace common_ketra;
    switch (data[0] % 7) {
        case 0: {
            DatabaseManifest manifest;
            ParseDatabaseManifest(text, manifest);
            break;
        }
        case 1: {
            ChangeList list;
            if (ParseChangeList(text, list) && list.to_version.empty()) std::abort();
            break;
        }
        case 2: {
            std::string body;
            // No key: every package is refused, whatever it holds.
            if (OpenSignedPackage(text, "", body)) std::abort();
            std::vector<std::uint8_t> bytes;
            if (DecodeBase64(text, bytes) && EncodeBase64(bytes) != text) std::abort();
            break;
        }
        case 3:
            ParseNetworkConfig(text);
            break;
        case 4: {
            ProxyEndpoint endpoint;
            if (ParseProxyText(text, endpoint) &&
                (endpoint.host.empty() || endpoint.port < 1 || endpoint.port > 65535)) {
                std::abort();
            }
            break;
        }
        case 5: {
            const std::size_t cut = text.find('|');
            if (cut != std::string::npos) NoProxyExempts(text.substr(0, cut), text.substr(cut + 1), 443);
            break;
        }
        default: {
            HttpsUrl url;
            if (ParseHttpsUrl(text, url) &&
                (url.host.empty() || url.target.empty() || url.target[0] != '/')) {
                std::abort();
            }
            break;
        }
    }
    return 0;
}
