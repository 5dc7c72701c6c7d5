#include "update_sync.h"

#include <gtest/gtest.h>

#include "catalogue_fixture.h"
#include "catalogue_server.h"
#include "connection_test.h"
#include "db/database_cache.h"
#include "db/database_manifest.h"
#include "force_update_command.h"
#include "halyx_build_paths.h"
#include "host/background.h"
#include "host/config.h"
#include "host/dialogs.h"
#include "host/jobs.h"
#include "host/module.h"
#include "host/output.h"
#include "host/plugins.h"
#include "host/preference_page.h"
#include "host/world.h"
#include "net/network_settings.h"
#include "plugin_root.h"
#include "preferences.h"
#include "registration.h"
#include "startup/plugin_main.h"
#include "startup/plugin_messages.h"

namespace cinema {
namespace {

namespace kt = common_ketra::testing;

using kt::ManifestFor;
using kt::Text;

Int32 Message(Int32 id, void* data = nullptr) {
    return c4d_main(kActionMessage, reinterpret_cast<void*>(static_cast<std::intptr_t>(id)), data, nullptr);
}

// Runs in a fresh process, before anything has started the plugin.
TEST(DatabaseSyncDeathTest, EmptyRootAnswersNotSetAndLogsNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            maxon::ClearCapturedOutput();
            const DatabaseSyncResult r = SyncProjectorDatabase(kSyncModeUpdateCheck, true);
            std::string version;
            std::string message;
            bool newer = true;
            const bool forced = ForceDatabaseSync(version, message, newer);
            StartDatabaseUpdateCheckThread(false);
            WaitForDatabaseSyncThreads();
            const bool right = GetPluginRootPath().empty() && !r.ok &&
                               r.message == "Plugin root path is not set." && !forced &&
                               message == "Plugin root path is not set." && !newer &&
                               maxon::CapturedLines(maxon::OutputChannel::Diagnostic).empty() &&
                               maxon::PendingMainThreadJobs() == 0;
            std::exit(right ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A plugin whose root is a folder of this test, a catalogue server on 127.0.0.1 that it trusts, and clean
// captured output, dialogs, jobs and configuration.
class DatabaseSync : public testing::Test {
protected:
    void SetUp() override {
        files_ = InstalledDatabaseFiles();
        std::filesystem::create_directories(files_.database_path.parent_path());
        maxon::ClearConfigValues();
        maxon::ResetJobsAndTimers();
        maxon::ClearCapturedOutput();
        ClearShownDialogs();
        common_ketra::ApplyNetworkPreferences("", "");
        PluginRegistry::Instance().Clear();
        // The catalogue the thread reports is the one of this root, and failed loads log nothing here.
        candidates_ = Cache().Candidates();
        logger_ = Cache().LoadLogger();
        Cache().SetCandidates({files_.database_path});
        Cache().SetLoadLogger({});
    }
    void TearDown() override {
        WaitForDatabaseSyncThreads();
        Cache().SetCandidates(candidates_);
        Cache().SetLoadLogger(logger_);
        maxon::ClearConfigValues();
        maxon::ResetJobsAndTimers();
        ClearShownDialogs();
        common_ketra::ApplyNetworkPreferences("", "");
        PluginRegistry::Instance().Clear();
        ClearWorldPluginData();
    }
    const std::filesystem::path& Root() const { return root_folder_.path(); }
    static common_ketra::ProjectorDatabaseCache& Cache() {
        return common_ketra::ProjectorDatabaseCache::Instance();
    }
    // The thread's last line: the catalogue installed under the root (the small catalogue has 3 projectors).
    std::string CatalogueLine() const {
        return "[Projector] catalogue: " + files_.database_path.string() + " (3 projector models)";
    }
    static constexpr const char* kNoCatalogueLine = "[Projector] catalogue: none could be loaded";
    // The line before the catalogue line.
    static std::string SyncLine() {
        const auto lines = DiagnosticLines();
        return lines.size() >= 2 ? lines[lines.size() - 2] : std::string();
    }

    std::vector<std::uint8_t> Catalogue(const std::string& brand) {
        const auto file = folder_ / ("build-" + std::to_string(++builds_) + ".db");
        kt::CreateSmallCatalogue(file);
        kt::RunSql(file, "UPDATE Brands SET Label = '" + brand + "' WHERE IdBrand = 1;");
        return kt::ReadBytes(file);
    }
    void Install(const std::string& version) {
        kt::WriteBytes(files_.database_path, Catalogue("Alpha-1"));
        ASSERT_TRUE(common_ketra::WriteDatabaseManifest(files_.manifest_path, files_.database_path, version));
    }
    void ServeCatalogue(const std::string& channel, const std::vector<std::uint8_t>& bytes,
                        const std::string& version, const std::string& schema = "1.0") {
        server_.Serve("/api/downloads/db/" + channel + "/manifest/projectors.manifest",
                      kt::Route{200, ManifestFor(bytes, version, false, schema)});
        server_.Serve("/api/downloads/db/" + channel + "/full/projectors.db.enc",
                      kt::Route{200, Text(bytes)});
    }
    std::string ChannelUrl(const std::string& channel) const {
        return server_.base_url() + "/api/downloads/db/" + channel;
    }
    static std::vector<std::string> DiagnosticLines() {
        return maxon::CapturedLines(maxon::OutputChannel::Diagnostic);
    }
    static void RunThread(bool check_enabled) {
        ASSERT_TRUE(StartDatabaseUpdateCheckThread(check_enabled));
        WaitForDatabaseSyncThreads();
    }
    static std::vector<std::string> DialogTexts() {
        std::vector<std::string> texts;
        for (const ShownDialog& d : ShownDialogs()) texts.push_back(d.text);
        return texts;
    }

    kt::CleanNetworkEnvironment clean_;
    kt::ScratchFolder root_folder_;
    ScopedPluginRoot root_{root_folder_.path()};
    kt::ScratchFolder folder_;
    kt::TestCatalogueServer server_;
    kt::ScopedEnvironment server_env_{"HALYX_SERVER", server_.base_url() + "/"};
    kt::ScopedEnvironment trust_env_{"HALYX_CA_BUNDLE", kt::Pki().ca.string()};
    common_ketra::DatabaseFileSet files_;
    std::vector<std::filesystem::path> candidates_;
    std::function<void(const std::string&)> logger_;
    int builds_ = 0;
};

TEST_F(DatabaseSync, SwitchedOffWithACatalogueOnlySaysSo) {
    Install("v1");
    RunThread(false);
    EXPECT_EQ(DiagnosticLines(),
              (std::vector<std::string>{"[Projector] update check skipped: switched off in the preferences",
                                        CatalogueLine()}));
    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_EQ(maxon::RunMainThreadJobs(), 0u);
    EXPECT_TRUE(ShownDialogs().empty());
}

TEST_F(DatabaseSync, FirstRunFailureAtProgramStartShowsTheDownloadDialog) {
    // Preference 1090 off, no catalogue: the program-started message downloads anyway.
    ASSERT_NE(EnsurePreferenceDefaults(), nullptr);
    EditWorldPluginData(kPreferencesId, [](BaseContainer& prefs) { prefs.SetFloat(kPrefUpdateCheck, 0.0); });
    ASSERT_FALSE(ProjectorPreferences::UpdateCheckEnabled());
    EXPECT_EQ(Message(kMessageProgramStarted), -1);
    WaitForDatabaseSyncThreads();

    const std::string url = ChannelUrl("prod");
    EXPECT_EQ(DiagnosticLines(),
              (std::vector<std::string>{
                  "[Projector] db sync -- plugin root: " + Root().string(),
                  "[Projector] db sync -- env: prod (" + url + ")",
                  "[Projector] first run: no database yet, downloading from " + url,
                  "[Projector] db sync failed: Failed to fetch the server manifest (HTTP 404)",
                  kNoCatalogueLine,
              }));
    // The dialog waits for the main thread.
    EXPECT_TRUE(ShownDialogs().empty());
    EXPECT_EQ(maxon::RunMainThreadJobs(), 1u);
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{
                                 "Orvane could not download the projector database.\n\n"
                                 "Failed to fetch the server manifest (HTTP 404)\n\n"
                                 "Check your connection, then use Extensions > Force Database Update."});
    EXPECT_FALSE(std::filesystem::exists(files_.database_path));
}

TEST_F(DatabaseSync, BetaChannelUpdateIsLoggedWithoutADialog) {
    Install("v1");
    ASSERT_TRUE(maxon::SetConfigValue(kBetaDatabaseConfig, "true"));
    const auto served = Catalogue("Alpha-2");
    ServeCatalogue("test", served, "v2");
    RunThread(true);
    EXPECT_EQ(DiagnosticLines(), (std::vector<std::string>{
                                     "[Projector] db sync -- plugin root: " + Root().string(),
                                     "[Projector] db sync -- env: beta (" + ChannelUrl("test") + ")",
                                     "[Projector] database ready (v2, 0 change(s))",
                                     CatalogueLine(),
                                 }));
    EXPECT_EQ(kt::ReadBytes(files_.database_path), served);
    EXPECT_EQ(maxon::RunMainThreadJobs(), 0u);
    EXPECT_TRUE(ShownDialogs().empty());
}

TEST_F(DatabaseSync, FailureWithACatalogueInstalledOnlyLogs) {
    Install("v1");
    const auto before = kt::ReadBytes(files_.database_path);
    server_.Serve("/api/downloads/db/prod/manifest/projectors.manifest", kt::Route{403, ""});
    RunThread(true);
    const auto lines = DiagnosticLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "[Projector] db sync failed: Failed to fetch the server manifest (HTTP 403)");
    EXPECT_EQ(lines[3], CatalogueLine());
    EXPECT_EQ(maxon::RunMainThreadJobs(), 0u);
    EXPECT_TRUE(ShownDialogs().empty());
    EXPECT_EQ(kt::ReadBytes(files_.database_path), before);
}

// Proxy texts and server addresses whose credentials hold characters that end an address ("/", "?", "#"):
// they are read right, and neither the console, the diagnostic lines, the two failure dialogs nor the
// connection test's dialog repeat them.
TEST_F(DatabaseSync, CredentialsNeverReachTheConsoleOrDialogs) {
    SetPluginPath(Filename(HALYX_TEST_PLUGIN_ROOT));
    ASSERT_TRUE(RegisterForceDatabaseUpdateCommand());
    const auto command = PluginRegistry::Instance().Find(PluginKind::Command, kForceDatabaseUpdateId);
    ASSERT_TRUE(command.has_value());
    ASSERT_NE(EnsurePreferenceDefaults(), nullptr);
    const auto set_proxy_preference = [](const std::string& text) {
        EditWorldPluginData(kPreferencesId, [&](BaseContainer& prefs) { prefs.SetString(kPrefProxy, text); });
    };
    // Every secret below holds "cret".
    const auto shown_anywhere = [](const std::string& text) {
        std::vector<std::string> texts = maxon::CapturedLines(maxon::OutputChannel::Diagnostic);
        for (const std::string& line : maxon::CapturedLines(maxon::OutputChannel::Application))
            texts.push_back(line);
        for (const ShownDialog& d : ShownDialogs()) texts.push_back(d.text);
        for (const std::string& t : texts) EXPECT_EQ(t.find("cret"), std::string::npos) << text << ": " << t;
        return texts;
    };
    const auto contains = [](const std::vector<std::string>& texts, const std::string& part) {
        for (const std::string& t : texts) {
            if (t.find(part) != std::string::npos) return true;
        }
        return false;
    };

    const std::string closed = "127.0.0.1:" + std::to_string(kt::UnusedPort());
    const std::string server = "127.0.0.1:" + std::to_string(server_.port());
    const std::string refused = "cannot connect to " + server + " through the proxy " + closed;
    const std::pair<std::string, std::string> proxies[] = {
        {"socks5://jo:secret@127.0.0.1:1080",
         "proxy socks5://127.0.0.1:1080 (settings) is not usable: only http proxies are supported"},
        {"http://jo:pa/secret@" + closed, refused},
        {"http://jo:se?cret@" + closed, refused},
        {"http://jo:se#cret@" + closed + "/", refused},
        {"jo:1234/secret@" + closed, refused},
        {"http://jo:se/cret@:3128", "proxy http://:3128 (settings) is not usable: the proxy has no host"},
    };
    for (const auto& [text, failure] : proxies) {
        maxon::ClearCapturedOutput();
        ClearShownDialogs();
        // At program start, without a catalogue: the console line and the download dialog.
        common_ketra::ApplyNetworkPreferences(text, "");
        RunThread(true);
        maxon::RunMainThreadJobs();
        EXPECT_EQ(SyncLine(), "[Projector] db sync failed: Failed to fetch the server manifest: " + failure);
        EXPECT_EQ(DiagnosticLines().back(), kNoCatalogueLine);
        // "Force Database Update" and the connection test, with the proxy typed in the preferences.
        set_proxy_preference(text);
        EXPECT_TRUE(command->command->Execute(nullptr));
        RunConnectionTest();
        const auto texts = shown_anywhere(text);
        ASSERT_EQ(ShownDialogs().size(), 3u) << text;
        for (const ShownDialog& d : ShownDialogs())
            EXPECT_NE(d.text.find(failure), std::string::npos) << d.text;
        EXPECT_TRUE(contains(texts, "Proxy: " + common_ketra::RedactProxyCredentials(text) + " (settings)"));
    }

    set_proxy_preference("");
    common_ketra::ApplyNetworkPreferences("", "");
    for (const std::string address : {"https://jo:secret@127.0.0.1:1", "https://jo:se/cret@127.0.0.1:1",
                                      "https://jo:se?cret@127.0.0.1:1", "https://jo:se#cret@127.0.0.1:1"}) {
        maxon::ClearCapturedOutput();
        ClearShownDialogs();
        kt::ScopedEnvironment environment("HALYX_SERVER", address);
        RunThread(true);
        maxon::RunMainThreadJobs();
        const auto lines = DiagnosticLines();
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[1],
                  "[Projector] db sync -- env: prod (https://***@127.0.0.1:1/api/downloads/db/prod)");
        EXPECT_EQ(
            lines[3],
            "[Projector] db sync failed: Failed to fetch the server manifest: the server address may not "
            "carry credentials");
        EXPECT_TRUE(command->command->Execute(nullptr));
        RunConnectionTest();
        const auto texts = shown_anywhere(address);
        EXPECT_EQ(ShownDialogs().size(), 3u);
        EXPECT_TRUE(contains(texts, "Server: https://***@127.0.0.1:1 (environment)")) << address;
        EXPECT_TRUE(contains(texts, "Health check: not run (the server address may not carry credentials)"));
    }
}

TEST_F(DatabaseSync, NewerServerSchemaIsNoticedOncePerProcess) {
    Install("v1");
    ServeCatalogue("prod", Catalogue("Alpha-2"), "v9", "2.0");
    RunThread(true);
    RunThread(true);
    const auto lines = DiagnosticLines();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[2], "[Projector] db sync skipped: server schema requires a newer plugin");
    EXPECT_EQ(lines[3], CatalogueLine());
    EXPECT_EQ(lines[6], lines[2]);
    EXPECT_EQ(maxon::RunMainThreadJobs(), 1u);
    EXPECT_EQ(DialogTexts(),
              std::vector<std::string>{
                  "A newer projector database is available, but it requires a newer version of the "
                  "Orvane plugin.\n\nYour current database keeps working. Update the plugin to receive "
                  "the latest projector data."});
}

TEST_F(DatabaseSync, ForcedSyncWritesNoLineAndReportsItsOutcome) {
    Install("v1");
    std::string version;
    std::string message;
    bool newer = true;
    server_.Serve("/api/downloads/db/prod/manifest/projectors.manifest", kt::Route{404, ""});
    EXPECT_FALSE(ForceDatabaseSync(version, message, newer));
    EXPECT_EQ(message, "Failed to fetch the server manifest (HTTP 404)");
    EXPECT_EQ(version, "");
    EXPECT_FALSE(newer);

    ServeCatalogue("prod", Catalogue("Alpha-2"), "v1", "2.0");
    message.clear();
    EXPECT_FALSE(ForceDatabaseSync(version, message, newer));
    EXPECT_TRUE(newer);

    // Forced: the whole catalogue, even for the same version.
    const auto served = Catalogue("Alpha-2");
    ServeCatalogue("prod", served, "v1");
    message.clear();
    EXPECT_TRUE(ForceDatabaseSync(version, message, newer));
    EXPECT_EQ(version, "v1");
    EXPECT_EQ(message, "");
    EXPECT_FALSE(newer);
    EXPECT_EQ(kt::ReadBytes(files_.database_path), served);
    EXPECT_TRUE(DiagnosticLines().empty());
}

TEST_F(DatabaseSync, ForceDatabaseUpdateCommandShowsTheOutcome) {
    SetPluginPath(Filename(HALYX_TEST_PLUGIN_ROOT));
    ASSERT_TRUE(RegisterForceDatabaseUpdateCommand());
    const auto plugin = PluginRegistry::Instance().Find(PluginKind::Command, kForceDatabaseUpdateId);
    ASSERT_TRUE(plugin.has_value());
    EXPECT_EQ(plugin->name.Utf8(), "Force Database Update");
    EXPECT_EQ(plugin->help.Utf8(),
              "Force download the latest projector database from the server, bypassing the version check.");
    EXPECT_TRUE(plugin->has_icon);

    Install("v1");
    ServeCatalogue("prod", Catalogue("Alpha-2"), "v2");
    EXPECT_TRUE(plugin->command->Execute(nullptr));
    server_.Remove("/api/downloads/db/prod/full/projectors.db.enc");
    EXPECT_TRUE(plugin->command->Execute(nullptr));
    EXPECT_EQ(DialogTexts(),
              (std::vector<std::string>{
                  "The projector database was updated (version v2).",
                  "The projector database could not be updated.\n\n"
                  "Failed to download full DB (HTTP 404)\n\n"
                  "Check your connection and the network settings in the preferences, then try again.",
              }));
    EXPECT_EQ(ForceUpdateOutcomeText(false, "", "x", true), NewerPluginNoticeText());
    EXPECT_EQ(ForceUpdateOutcomeText(true, "", "", false), "The projector database was updated (version ?).");
}

TEST_F(DatabaseSync, ForcedSyncIsBusyWhileTheThreadDownloads) {
    Install("v1");
    kt::RequestGate gate;
    server_.Serve("/api/downloads/db/prod/manifest/projectors.manifest",
                  gate.Hold(kt::Route{200, ManifestFor(kt::ReadBytes(files_.database_path), "v1", false)}));

    ASSERT_TRUE(StartDatabaseUpdateCheckThread(true));
    gate.WaitForArrival();
    std::string version;
    std::string message;
    bool newer = false;
    EXPECT_FALSE(ForceDatabaseSync(version, message, newer));
    EXPECT_EQ(message, "A database download is already running.");
    gate.Release();
    WaitForDatabaseSyncThreads();
    EXPECT_EQ(SyncLine(), "[Projector] database ready (v1, 0 change(s))");
    EXPECT_TRUE(ShownDialogs().empty());
}

TEST_F(DatabaseSync, ASlowServerCannotKeepTheDownloadBusy) {
    Install("v1");
    kt::Route trickle{200, ManifestFor(kt::ReadBytes(files_.database_path), "v2", false)};
    trickle.trickle_ms = 400;
    server_.Serve("/api/downloads/db/prod/manifest/projectors.manifest", trickle);
    kt::ScopedEnvironment deadline("HALYX_REQUEST_DEADLINE", "1");
    RunThread(true);
    const std::string cut =
        "Failed to fetch the server manifest: the request to 127.0.0.1:" + std::to_string(server_.port()) +
        " took longer than 1 s";
    EXPECT_EQ(SyncLine(), "[Projector] db sync failed: " + cut);
    std::string version;
    std::string message;
    bool newer = false;
    EXPECT_FALSE(ForceDatabaseSync(version, message, newer));
    EXPECT_EQ(message, cut);
}

TEST_F(DatabaseSync, AThreadTheHostCannotStartIsReported) {
    Install("v1");
    maxon::FailNextBackgroundJobs(1);
    EXPECT_FALSE(StartDatabaseUpdateCheckThread(true));
    EXPECT_EQ(DiagnosticLines(),
              std::vector<std::string>{"[Projector] db sync not started: no thread could be started"});
    EXPECT_EQ(maxon::RunningBackgroundJobs(), 0u);
    EXPECT_TRUE(server_.Requests().empty());
    // The next start works again.
    RunThread(false);
    EXPECT_EQ(DiagnosticLines().back(), CatalogueLine());
}

TEST_F(DatabaseSync, ConnectionTestButtonShowsTheNetworkState) {
    SetPluginPath(Filename(HALYX_TEST_PLUGIN_ROOT));
    ASSERT_TRUE(RegisterProjectorPreferencesPage());
    auto page = PreferencePageNode::Create(kPreferencesId);
    ASSERT_NE(page, nullptr);
    server_.Serve("/health", kt::Route{200, "ok"});
    kt::TestConnectProxy proxy;
    const std::string proxy_text = "http://jo:secret@127.0.0.1:" + std::to_string(proxy.port());
    ASSERT_TRUE(page->SetParameter(DescID(kPrefProxy), GeData(String(proxy_text))));
    ASSERT_TRUE(page->SetParameter(DescID(kPrefCaBundle), GeData(Filename::FromPath(kt::Pki().ca))));
    // What is typed on the page is in force at once.
    EXPECT_EQ(common_ketra::GetNetworkPreferences().proxy, proxy_text);

    ASSERT_TRUE(page->PressButton(kPrefTestConnection));
    const auto texts = DialogTexts();
    ASSERT_EQ(texts.size(), 1u);
    const std::string& text = texts[0];
    EXPECT_EQ(text.rfind("The catalogue server can be reached.\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n\nProxy: http://***@127.0.0.1:" + std::to_string(proxy.port()) +
                        " (settings)\nCompany certificate: " + kt::Pki().ca.string()),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("secret"), std::string::npos);
    EXPECT_EQ(proxy.Requests().size(), 1u);
    page.reset();
}

TEST(ConnectionTestDialog, ProxyLineAndExtras) {
    common_ketra::ServerConnectionReport report;
    report.summary = "Verdict\nstep";
    report.proxy_source = "none";
    EXPECT_EQ(ConnectionTestDialogText(report), "Verdict\nstep\n\nProxy: direct");
    report.proxy = "http://p:3128";
    report.proxy_source = "environment";
    report.proxy_note = "from HTTPS_PROXY";
    report.company_certificate = "/etc/co.pem";
    EXPECT_EQ(ConnectionTestDialogText(report),
              "Verdict\nstep\n\nProxy: http://p:3128 (environment)\nCompany certificate: /etc/co.pem\nfrom "
              "HTTPS_PROXY");
    report.proxy.clear();
    report.proxy_source.clear();
    report.company_certificate.clear();
    report.proxy_note = "HTTPS_PROXY is set, but NO_PROXY exempts cat.example";
    EXPECT_EQ(ConnectionTestDialogText(report),
              "Verdict\nstep\n\nProxy: direct\nHTTPS_PROXY is set, but NO_PROXY exempts cat.example");
}

}  // namespace
}  // namespace cinema
