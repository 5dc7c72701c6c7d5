#include "net/network_settings.h"

#include <gtest/gtest.h>

namespace common_ketra {
namespace {

TEST(NetworkSettings, StoredPairAndRedactedProxy) {
    ApplyNetworkPreferences("proxy.example:8080", "/etc/roots.pem");
    EXPECT_EQ(GetNetworkPreferences().proxy, "proxy.example:8080");
    EXPECT_EQ(GetNetworkPreferences().ca_bundle, "/etc/roots.pem");
    ApplyNetworkPreferences("", "");
    EXPECT_EQ(GetNetworkPreferences().proxy, "");

    const std::pair<const char*, const char*> cases[] = {
        {"http://user:secret@proxy:8080", "http://user:***@proxy:8080"},
        {"user:secret@proxy:8080", "user:***@proxy:8080"},
        {"http://user:p@ss@proxy:8080/path", "http://user:***@proxy:8080/path"},
        {"http://user@proxy:8080", "http://user@proxy:8080"},
        {"http://proxy:8080", "http://proxy:8080"},
        {"http://proxy:8080/a@b", "http://proxy:8080/a@b"},
        {"", ""},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(RedactProxyCredentials(text), shown) << text;
}

}  // namespace
}  // namespace common_ketra
