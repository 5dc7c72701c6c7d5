#include <gtest/gtest.h>

#include <fstream>

#include "catalogue_fixture.h"
#include "catalogue_server.h"
#include "net/download_jobs.h"
#include "net/https_client.h"
#include "net/network_config.h"
#include "net/network_settings.h"
#include "net/proxy.h"
#include "net/trust_store.h"

namespace common_ketra {
namespace {

using testing::CleanNetworkEnvironment;
using testing::ScopedEnvironment;
using testing::ScratchFolder;

void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

TEST(NetworkConfig, ParsesTheFourKeysAndRefusesWrongKinds) {
    const NetworkConfig good = ParseNetworkConfig(
        R"({"server": "https://cat.example", "proxy": "http://p:3128", "ca_bundle": "/etc/co.pem", "database": "prod",
            "delta_public_key": "/etc/halyx/delta.pem", "other": 5})");
    EXPECT_TRUE(good.valid);
    EXPECT_EQ(good.server, "https://cat.example");
    EXPECT_EQ(good.proxy, "http://p:3128");
    EXPECT_EQ(good.ca_bundle, "/etc/co.pem");
    EXPECT_EQ(good.database, "prod");
    EXPECT_EQ(good.delta_public_key, "/etc/halyx/delta.pem");

    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"", "not a JSON object"},
        {"[1, 2]", "not a JSON object"},
        {R"({"server": )", "not a JSON object"},
        {R"({"server": 42})", "\"server\" must be a text"},
        {R"({"proxy": {"host": "p"}})", "\"proxy\" must be a text"},
    };
    for (const auto& c : bad) {
        const NetworkConfig config = ParseNetworkConfig(c.text);
        EXPECT_TRUE(config.found) << c.text;
        EXPECT_FALSE(config.valid) << c.text;
        EXPECT_EQ(config.error, c.error) << c.text;
        EXPECT_TRUE(config.server.empty() && config.proxy.empty()) << c.text;
    }
}

TEST(NetworkConfig, ServerAddressComesFromEnvironmentThenFileThenBuild) {
    CleanNetworkEnvironment clean;
    ScratchFolder folder;
    const auto file = folder / "halyx.json";
    ScopedEnvironment config(kConfigFileVariable, file.string());
    EXPECT_EQ(NetworkConfigPath(), file);

    // No file: the built-in default of this build.
    EXPECT_FALSE(ReadNetworkConfig().found);
    EXPECT_EQ(ResolveServerAddress().source, "built-in");
    EXPECT_EQ(ServerBaseUrl(), DefaultServerBaseUrl());

    WriteText(file, R"({"server": "https://deploy.example/"})");
    EXPECT_EQ(ServerBaseUrl(), "https://deploy.example/");
    EXPECT_EQ(ResolveServerAddress().source, "deployment");
    EXPECT_EQ(BuildDatabaseDownloadUrl(kProductionChannel), "https://deploy.example/api/downloads/db/prod");

    // An invalid file is ignored as a whole; an empty value counts as none.
    WriteText(file, R"({"server": "https://deploy.example", "proxy": 1})");
    EXPECT_EQ(ServerBaseUrl(), DefaultServerBaseUrl());
    WriteText(file, R"({"server": ""})");
    EXPECT_EQ(ServerBaseUrl(), DefaultServerBaseUrl());
    // The file is read with a size limit of 1 MiB.
    const std::string head = R"({"server": "https://deploy.example", "pad": ")";
    WriteText(file, head + std::string(1024 * 1024 - head.size() - 2, ' ') + "\"}");
    EXPECT_EQ(ServerBaseUrl(), "https://deploy.example");
    WriteText(file, head + std::string(1024 * 1024 - head.size() - 1, ' ') + "\"}");
    EXPECT_EQ(ServerBaseUrl(), DefaultServerBaseUrl());
    EXPECT_EQ(ReadNetworkConfig().error, "larger than 1 MiB");

    WriteText(file, R"({"server": "https://deploy.example"})");
    ScopedEnvironment server(kServerVariable, "https://env.example///");
    EXPECT_EQ(ServerBaseUrl(), "https://env.example///");
    EXPECT_EQ(ResolveServerAddress().source, "environment");
    // Every trailing slash goes: exactly one before "api".
    EXPECT_EQ(BuildDatabaseDownloadUrl(kTestChannel), "https://env.example/api/downloads/db/test");
    EXPECT_EQ(BuildDatabaseDownloadUrl(7), "https://env.example/api/downloads/db/prod");
}

TEST(NetworkConfig, ChannelNamesAndAnEmptyBase) {
    CleanNetworkEnvironment clean;
    EXPECT_STREQ(DatabaseChannelName(1), "test");
    EXPECT_STREQ(DatabaseChannelName(0), "prod");
    EXPECT_STREQ(DatabaseChannelName(-3), "prod");
    if (DefaultServerBaseUrl().empty()) {
        EXPECT_EQ(BuildDatabaseDownloadUrl(1), "/api/downloads/db/test");
    }
}

TEST(NetworkConfig, DeltaPublicKeyIsADeploymentFile) {
    CleanNetworkEnvironment clean;
    ScratchFolder folder;
    const auto config = folder / "halyx.json";
    ScopedEnvironment config_path(kConfigFileVariable, config.string());
    EXPECT_EQ(DeltaSignaturePublicKey(), "");
    WriteText(folder / "from-file.pem", "FILE KEY");
    WriteText(folder / "from-env.pem", "ENV KEY");
    WriteText(config, R"({"delta_public_key": ")" + (folder / "from-file.pem").string() + R"("})");
    EXPECT_EQ(DeltaSignaturePublicKey(), "FILE KEY");
    ScopedEnvironment env(kDeltaKeyVariable, (folder / "from-env.pem").string());
    EXPECT_EQ(DeltaSignaturePublicKey(), "ENV KEY");
    ScopedEnvironment missing(kDeltaKeyVariable, (folder / "missing.pem").string());
    EXPECT_EQ(DeltaSignaturePublicKey(), "");
}

TEST(Proxy, ParsesProxyTexts) {
    const struct {
        const char* text;
        const char* host;
        int port;
        const char* user;
        const char* password;
    } good[] = {
        {"proxy.corp:3128", "proxy.corp", 3128, "", ""},
        {"http://proxy.corp", "proxy.corp", 8080, "", ""},
        {"  HTTP://proxy.corp:80/  ", "proxy.corp", 80, "", ""},
        {"http://jo:s%40cret@proxy.corp:3128", "proxy.corp", 3128, "jo", "s@cret"},
        {"http://jo:p@ss@proxy.corp:1", "proxy.corp", 1, "jo", "p@ss"},
        {"jo@[::1]:9000", "::1", 9000, "jo", ""},
        // The user information runs to the last "@", past an unencoded "/", "?" or "#" of the password.
        {"http://jo:pa/ss@proxy.corp:3128", "proxy.corp", 3128, "jo", "pa/ss"},
        {"jo:1234/x@proxy.corp:3128", "proxy.corp", 3128, "jo", "1234/x"},
        {"http://jo:p?w#d@proxy.corp:1/", "proxy.corp", 1, "jo", "p?w#d"},
    };
    for (const auto& c : good) {
        ProxyEndpoint e;
        std::string message;
        ASSERT_TRUE(ParseProxyText(c.text, e, &message)) << c.text << ": " << message;
        EXPECT_EQ(e.host, c.host) << c.text;
        EXPECT_EQ(e.port, c.port) << c.text;
        EXPECT_EQ(e.user, c.user) << c.text;
        EXPECT_EQ(e.password, c.password) << c.text;
    }
    for (const char* text :
         {"", "http://", "socks5://proxy:1080", "https://proxy:443", "proxy:0", "proxy:65536", "proxy:80x",
          "http://jo:secret@:3128", "http://jo:se/cret@:3128", "socks5://jo:se?cret@proxy:1080"}) {
        ProxyEndpoint e;
        std::string message;
        EXPECT_FALSE(ParseProxyText(text, e, &message)) << text;
        EXPECT_EQ(message.find("secret"), std::string::npos) << message;
    }
}

TEST(Proxy, NoProxyListsExemptHostsAndDomains) {
    const struct {
        const char* list;
        const char* host;
        int port;
        bool exempt;
    } cases[] = {
        {"*", "anything.example", 443, true},
        {"127.0.0.1", "127.0.0.1", 443, true},
        {"localhost,127.0.0.1", "127.0.0.1", 8443, true},
        {"example.com", "example.com", 443, true},
        {"example.com", "cat.example.com", 443, true},
        {".example.com", "cat.example.com", 443, true},
        {"*.example.com", "cat.example.com", 443, true},
        {"example.com", "badexample.com", 443, false},
        {"EXAMPLE.com", "Cat.Example.COM.", 443, true},
        {"example.com:8443", "example.com", 8443, true},
        {"example.com:8443", "example.com", 443, false},
        {" other.org , example.com ", "example.com", 443, true},
        {"other.org example.com", "example.com", 443, true},
        {"", "example.com", 443, false},
        {"[::1]", "::1", 443, true},
        {"10.0.0.1", "10.0.0.10", 443, false},
        {"0.0.1", "10.0.0.1", 443, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NoProxyExempts(c.list, c.host, c.port), c.exempt) << c.list << " / " << c.host;
    }
}

TEST(Proxy, ResolvesSettingsThenDeploymentThenEnvironment) {
    CleanNetworkEnvironment clean;
    ScratchFolder folder;
    const auto file = folder / "halyx.json";
    ScopedEnvironment config(kConfigFileVariable, file.string());
    ApplyNetworkPreferences("", "");

    ProxyResolution none = ResolveProxy("cat.example", 443);
    EXPECT_FALSE(none.use);
    EXPECT_EQ(none.source, "none");
    EXPECT_EQ(none.proxy, "");

    ScopedEnvironment all("all_proxy", "http://last:1");
    EXPECT_EQ(ResolveProxy("cat.example", 443).endpoint.host, "last");
    ScopedEnvironment http("HTTP_PROXY", "http://plain:2");
    EXPECT_EQ(ResolveProxy("cat.example", 443).endpoint.host, "plain");
    ScopedEnvironment https("https_proxy", "http://env.proxy:3128");
    ProxyResolution env = ResolveProxy("cat.example", 443);
    EXPECT_TRUE(env.use);
    EXPECT_EQ(env.source, "environment");
    EXPECT_EQ(env.note, "from https_proxy");
    EXPECT_EQ(env.endpoint.host, "env.proxy");

    {
        ScopedEnvironment no_proxy("no_proxy", "example,cat.example");
        ProxyResolution exempt = ResolveProxy("cat.example", 443);
        EXPECT_FALSE(exempt.use);
        EXPECT_EQ(exempt.source, "none");
        EXPECT_EQ(exempt.note, "https_proxy is set, but no_proxy exempts cat.example");
        EXPECT_TRUE(ResolveProxy("other.org", 443).use);
    }

    WriteText(file, R"({"proxy": "http://deploy.proxy:8000"})");
    ProxyResolution deployment = ResolveProxy("cat.example", 443);
    EXPECT_EQ(deployment.source, "deployment");
    EXPECT_EQ(deployment.endpoint.port, 8000);

    ApplyNetworkPreferences("http://jo:secret@settings.proxy:9000", "");
    ProxyResolution settings = ResolveProxy("cat.example", 443);
    EXPECT_EQ(settings.source, "settings");
    EXPECT_EQ(settings.endpoint.password, "secret");
    EXPECT_EQ(RedactProxyCredentials(settings.proxy), "http://***@settings.proxy:9000");

    // A proxy that can't be used makes the request fail rather than go around it; the error names only its
    // scheme, host and port.
    ApplyNetworkPreferences("socks5://jo:secret@settings.proxy:1080", "");
    ProxyResolution unusable = ResolveProxy("cat.example", 443);
    EXPECT_FALSE(unusable.use);
    EXPECT_EQ(unusable.error,
              "proxy socks5://settings.proxy:1080 (settings) is not usable: only http proxies are supported");
    ApplyNetworkPreferences("http://jo:se/cret@:3128/", "");
    EXPECT_EQ(ResolveProxy("cat.example", 443).error,
              "proxy http://:3128 (settings) is not usable: the proxy has no host");
    ApplyNetworkPreferences("", "");
}

TEST(Proxy, SystemProxyComesLastAndDefaultsToNone) {
    CleanNetworkEnvironment clean;
    ApplyNetworkPreferences("", "");
    EXPECT_EQ(SystemProxyForUrl("https://cat.example/"), "");
    SystemNetworkServices services;
    services.proxy_for_url = [](const std::string& url) {
        return url.find("cat.example") != std::string::npos ? std::string("sys.proxy:8081") : std::string();
    };
    SetSystemNetworkServices(services);
    ProxyResolution system = ResolveProxy("cat.example", 443);
    EXPECT_EQ(system.source, "system");
    EXPECT_EQ(system.endpoint.host, "sys.proxy");
    {
        ScopedEnvironment env("HTTPS_PROXY", "http://env.proxy:1");
        EXPECT_EQ(ResolveProxy("cat.example", 443).source, "environment");
    }
    SetSystemNetworkServices({});
    EXPECT_EQ(ResolveProxy("cat.example", 443).source, "none");
}

TEST(Trust, CompanyBundleComesFromSettingsThenEnvironmentThenFile) {
    CleanNetworkEnvironment clean;
    ScratchFolder folder;
    const auto file = folder / "halyx.json";
    ScopedEnvironment config(kConfigFileVariable, file.string());
    ApplyNetworkPreferences("", "");
    EXPECT_EQ(ResolveTrustSources().company_bundle, "");

    ScopedEnvironment ssl("SSL_CERT_FILE", "/ssl.pem");
    EXPECT_EQ(ResolveTrustSources().company_source, "SSL_CERT_FILE");
    WriteText(file, R"({"ca_bundle": "/deploy.pem"})");
    EXPECT_EQ(ResolveTrustSources().company_bundle, "/deploy.pem");
    EXPECT_EQ(ResolveTrustSources().company_source, "deployment");
    ScopedEnvironment halyx("HALYX_CA_BUNDLE", "/halyx.pem");
    EXPECT_EQ(ResolveTrustSources().company_source, "HALYX_CA_BUNDLE");
    ApplyNetworkPreferences("", "/settings.pem");
    const TrustSources sources = ResolveTrustSources();
    EXPECT_EQ(sources.company_bundle, "/settings.pem");
    EXPECT_EQ(sources.company_source, "settings");

    // A bundle that can't be read is skipped and noted.
    std::string notes;
    X509_STORE* store = BuildTrustStore(sources, &notes);
    ASSERT_NE(store, nullptr);
    X509_STORE_free(store);
    EXPECT_NE(notes.find("The company certificate bundle could not be read: /settings.pem"),
              std::string::npos);
    ApplyNetworkPreferences("", "");
}

TEST(HttpsUrl, ParsesHttpsAddressesOnly) {
    const struct {
        const char* url;
        const char* host;
        int port;
        const char* target;
    } good[] = {
        {"https://cat.example", "cat.example", 443, "/"},
        {"HTTPS://cat.example:8443/api/x?y=1#frag", "cat.example", 8443, "/api/x?y=1"},
        {"https://[::1]:9000/health", "::1", 9000, "/health"},
        {"https://127.0.0.1:1/a/b", "127.0.0.1", 1, "/a/b"},
    };
    for (const auto& c : good) {
        HttpsUrl u;
        ASSERT_TRUE(ParseHttpsUrl(c.url, u)) << c.url;
        EXPECT_EQ(u.host, c.host);
        EXPECT_EQ(u.port, c.port);
        EXPECT_EQ(u.target, c.target);
    }
    const struct {
        const char* url;
        const char* message;
    } bad[] = {
        {"/api/downloads/db/prod", "no catalogue server address is set"},
        {"http://cat.example", "the server address must start with https://: http://cat.example"},
        {"https://user:pw@cat.example", "the server address may not carry credentials"},
        {"https://user:p/w@cat.example", "the server address may not carry credentials"},
        {"https://user:p?w@cat.example", "the server address may not carry credentials"},
        {"https://user:p#w@cat.example/x", "the server address may not carry credentials"},
        {"http://user:pw@cat.example/x", "the server address must start with https://: http://cat.example"},
        {"https://:443/x", "the server address has no host: https://:443"},
        {"https://cat.example:0", "the server address has a bad port: https://cat.example:0"},
        {"https://cat.example:http", "the server address has a bad port: https://cat.example:http"},
    };
    for (const auto& c : bad) {
        HttpsUrl u;
        std::string message;
        EXPECT_FALSE(ParseHttpsUrl(c.url, u, &message)) << c.url;
        EXPECT_EQ(message, c.message);
    }
    EXPECT_EQ(EncodePathSegment("2024.1 beta/2"), "2024.1%20beta%2F2");
}

}  // namespace
}  // namespace common_ketra
