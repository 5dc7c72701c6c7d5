#include "host/system_network.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(SystemNetwork, NoSystemProxyAndAnInstalledRootBundle) {
    EXPECT_EQ(maxon::SystemProxyForUrl("https://catalogue.example/api"), "");
    const std::string bundle = maxon::SystemCaBundlePath();
    // The build machine has the distribution's bundle (ca-certificates); elsewhere none may be installed.
    if (!bundle.empty()) {
        EXPECT_TRUE(std::filesystem::is_regular_file(bundle)) << bundle;
    }
    if (std::filesystem::is_regular_file("/etc/ssl/certs/ca-certificates.crt")) {
        EXPECT_EQ(bundle, "/etc/ssl/certs/ca-certificates.crt");
    }
}

}  // namespace
