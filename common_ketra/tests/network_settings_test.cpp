#include "net/network_settings.h"

#include <gtest/gtest.h>

#include <tuple>

namespace common_ketra {
namespace {

TEST(NetworkSettings, StoredPairAndRedactedProxy) {
    ApplyNetworkPreferences("proxy.example:8080", "/etc/roots.pem");
    EXPECT_EQ(GetNetworkPreferences().proxy, "proxy.example:8080");
    EXPECT_EQ(GetNetworkPreferences().ca_bundle, "/etc/roots.pem");
    ApplyNetworkPreferences("", "");
    EXPECT_EQ(GetNetworkPreferences().proxy, "");

    // Text, as shown in dialogs, as named in error texts. Everything from the scheme to the last "@" counts
    // as credentials.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"http://user:secret@proxy:8080", "http://***@proxy:8080", "http://proxy:8080"},
        {"user:secret@proxy:8080", "***@proxy:8080", "proxy:8080"},
        {"http://user:p@ss@proxy:8080/path", "http://***@proxy:8080/path", "http://proxy:8080"},
        {"http://jo:pa/ss@host:3128", "http://***@host:3128", "http://host:3128"},
        {"http://jo:pa?ss@host:3128", "http://***@host:3128", "http://host:3128"},
        {"http://jo:pa#ss@host:3128", "http://***@host:3128", "http://host:3128"},
        {"jo:1234/x@host:3128", "***@host:3128", "host:3128"},
        {"https://jo:pw@[::1]:9000/api?x=1", "https://***@[::1]:9000/api?x=1", "https://[::1]:9000"},
        {"http://user@proxy:8080", "http://***@proxy:8080", "http://proxy:8080"},
        {"http://proxy:8080", "http://proxy:8080", "http://proxy:8080"},
        {"http://proxy:8080/a/b", "http://proxy:8080/a/b", "http://proxy:8080"},
        {"http://proxy:8080/a@b", "http://***@b", "http://b"},
        {"", "", ""},
    };
    for (const auto& [text, shown, named] : cases) {
        EXPECT_EQ(RedactProxyCredentials(text), shown) << text;
        EXPECT_EQ(AddressForMessages(text), named) << text;
    }
}

}  // namespace
}  // namespace common_ketra
