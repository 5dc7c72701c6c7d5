#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "catalogue_fixture.h"
#include "catalogue_server.h"
#include "db/database_cache.h"
#include "db/database_key_holder.h"
#include "db/database_manifest.h"
#include "db/projector_database.h"
#include "net/change_list.h"
#include "net/connection_diagnostics.h"
#include "net/download_jobs.h"
#include "net/network_config.h"
#include "net/network_settings.h"
#include "net/update_checker.h"
#include "util/sha256.h"

namespace common_ketra {
namespace {

using testing::CipherKey;
using testing::CleanNetworkEnvironment;
using testing::ManifestFor;
using testing::Pki;
using testing::ReadBytes;
using testing::Route;
using testing::ScopedEnvironment;
using testing::ScratchFolder;
using testing::SigningKey;
using testing::TestCatalogueServer;
using testing::Text;
using testing::WriteBytes;

constexpr const char* kProd = "/api/downloads/db/prod";
const std::string kManifestRoute = std::string(kProd) + "/manifest/projectors.manifest";
const std::string kFullRoute = std::string(kProd) + "/full/projectors.db.enc";

std::string Sha(const std::vector<std::uint8_t>& bytes) {
    return DigestToHex(Sha256::Of(bytes.data(), bytes.size()));
}

struct Installed {
    std::vector<std::uint8_t> database;
    std::vector<std::uint8_t> manifest;
    bool operator==(const Installed&) const = default;
};

// A folder with an installed catalogue, a server on 127.0.0.1 that the client trusts through HALYX_CA_BUNDLE,
// and nothing of the developer's own network settings.
class CatalogueUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        ApplyNetworkPreferences("", "");
        files_ = DatabaseFileSet::InDirectory(folder_ / "db");
        std::filesystem::create_directories(folder_ / "db");
    }
    void TearDown() override {
        ApplyNetworkPreferences("", "");
        DatabaseKeyHolder::Instance().Clear();
        ProjectorDatabaseCache::Instance().SetCandidates({});
    }

    // A plain catalogue whose brand 1 carries the label (labels of one length give files of one size).
    // Each catalogue is built once per process.
    std::vector<std::uint8_t> Catalogue(const std::string& brand) {
        static std::map<std::string, std::vector<std::uint8_t>> built;
        auto& bytes = built[brand];
        if (bytes.empty()) {
            const auto file = folder_ / ("build-" + std::to_string(++builds_) + ".db");
            testing::CreateSmallCatalogue(file);
            testing::RunSql(file, "UPDATE Brands SET Label = '" + brand + "' WHERE IdBrand = 1;");
            bytes = ReadBytes(file);
        }
        return bytes;
    }
    // Enciphered as the server ships catalogues: packed, or (for files of one size) not.
    std::vector<std::uint8_t> Encipher(const std::vector<std::uint8_t>& plain, const CipherKey& key,
                                       bool packed = true) {
        const auto target = folder_ / ("enc-" + std::to_string(++builds_));
        std::string message;
        EXPECT_TRUE(EncryptBytesToFile(packed ? PackDatabaseContainer(plain) : plain, key.key, key.iv, target,
                                       &message))
            << message;
        return ReadBytes(target);
    }
    void Install(const std::vector<std::uint8_t>& bytes, const std::string& version) {
        WriteBytes(files_.database_path, bytes);
        std::string message;
        ASSERT_TRUE(WriteDatabaseManifest(files_.manifest_path, files_.database_path, version, &message))
            << message;
    }
    Installed Snapshot() const { return {ReadBytes(files_.database_path), ReadBytes(files_.manifest_path)}; }

    void ServeCatalogue(const std::vector<std::uint8_t>& bytes, const std::string& version, bool encrypted) {
        server_.Serve(kManifestRoute, Route{200, ManifestFor(bytes, version, encrypted)});
        server_.Serve(kFullRoute, Route{200, Text(bytes)});
    }

    DatabaseDownloadResult Download(std::int32_t mode = kDownloadModeCheck, const std::string& access = "") {
        DatabaseDownloadRequest request;
        request.channel = kProductionChannel;
        request.database_path = files_.database_path;
        request.manifest_path = files_.manifest_path;
        request.mode = mode;
        request.access_value = access;
        return RunDatabaseDownload(request);
    }

    std::unique_ptr<DatabaseUpdateChecker> Checker(const std::vector<std::uint8_t>& key,
                                                   const std::vector<std::uint8_t>& iv,
                                                   const std::string& pem) {
        return std::make_unique<DatabaseUpdateChecker>(server_.base_url() + kProd, files_.database_path,
                                                       files_.manifest_path, pem, key, iv);
    }

    CleanNetworkEnvironment clean_;
    ScratchFolder folder_;
    TestCatalogueServer server_;
    ScopedEnvironment server_env_{"HALYX_SERVER", server_.base_url()};
    ScopedEnvironment trust_env_{"HALYX_CA_BUNDLE", Pki().ca.string()};
    DatabaseFileSet files_;
    int builds_ = 0;
};

TEST_F(CatalogueUpdate, NoUpdateOfferedKeepsTheCatalogueAndItsCache) {
    const CipherKey key;
    const auto installed = Encipher(Catalogue("Alpha-1"), key);
    Install(installed, "2024.1");
    ServeCatalogue(installed, "2024.1", true);
    DatabaseKeyHolder::Instance().Store(key.key, key.iv);
    ProjectorDatabaseCache::Instance().SetCandidates({files_.database_path});
    const auto before = ProjectorDatabaseCache::Instance().Acquire();
    ASSERT_NE(before, nullptr);

    const DatabaseDownloadResult r = Download();
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_FALSE(r.updated);
    EXPECT_FALSE(r.full_download);
    EXPECT_EQ(r.code, kDownloadOk);
    EXPECT_EQ(r.http_status, 200);
    EXPECT_EQ(r.version, "2024.1");
    EXPECT_EQ(r.message, "Projector database ready (version 2024.1).");
    EXPECT_EQ(server_.RequestedPaths(), std::vector<std::string>{kManifestRoute});
    // Not reset: the same catalogue object is handed out.
    EXPECT_EQ(ProjectorDatabaseCache::Instance().Acquire(), before);

    // The protocol's request headers.
    const auto request = server_.Requests().front();
    EXPECT_EQ(request.headers.find("X-Halyx-Accept-Payload-Encoding")->second, "identity");
    EXPECT_EQ(request.headers.find("Connection")->second, "close");
    EXPECT_EQ(request.headers.count("Authorization"), 0u);
    Download(kDownloadModeCheck, "t0ken");
    EXPECT_EQ(server_.Requests().back().headers.find("Authorization")->second, "Bearer t0ken");
}

TEST_F(CatalogueUpdate, FullUpdateIsInstalledWithItsManifestAndResetsTheCaches) {
    const CipherKey key;
    Install(Encipher(Catalogue("Alpha-1"), key, false), "2024.1");
    const auto served = Encipher(Catalogue("Alpha-2"), key, false);
    ServeCatalogue(served, "2024.2", true);
    DatabaseKeyHolder::Instance().Store(key.key, key.iv);
    ProjectorDatabaseCache::Instance().SetCandidates({files_.database_path});
    const auto before = ProjectorDatabaseCache::Instance().Acquire();
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(before->FindBrand(1)->Label, "Alpha-1");
    const auto old_time = std::filesystem::last_write_time(files_.database_path);
    const auto old_size = std::filesystem::file_size(files_.database_path);

    const DatabaseDownloadResult r = Download();
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(r.updated);
    EXPECT_EQ(r.version, "2024.2");
    EXPECT_EQ(r.applied_changes, 0);
    EXPECT_EQ(r.message, "Projector database ready (version 2024.2).");
    // Installed as fetched, still enciphered, with a manifest that describes it.
    EXPECT_EQ(ReadBytes(files_.database_path), served);
    DatabaseManifest manifest;
    ASSERT_TRUE(ReadDatabaseManifest(files_.manifest_path, manifest));
    EXPECT_EQ(manifest.version, "2024.2");
    EXPECT_EQ(manifest.sha256, Sha(served));
    EXPECT_EQ(manifest.size_bytes, served.size());
    EXPECT_TRUE(manifest.encrypted);
    EXPECT_TRUE(VerifyDatabaseFile(files_.manifest_path, files_.database_path));
    EXPECT_FALSE(std::filesystem::exists(files_.database_path.string() + ".download"));

    // Even with the old size and write time, readers get the new catalogue: both caches were reset.
    ASSERT_EQ(std::filesystem::file_size(files_.database_path), old_size);
    std::filesystem::last_write_time(files_.database_path, old_time);
    const auto after = ProjectorDatabaseCache::Instance().Acquire();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->FindBrand(1)->Label, "Alpha-2");
    // Readers that held the old catalogue keep it.
    EXPECT_EQ(before->FindBrand(1)->Label, "Alpha-1");
}

TEST_F(CatalogueUpdate, FirstRunAndForcedUpdateFetchTheWholeCatalogue) {
    const auto served = Catalogue("Alpha-2");
    ServeCatalogue(served, "2024.2", false);

    const DatabaseDownloadResult first = Download();
    ASSERT_TRUE(first.ok) << first.message;
    EXPECT_TRUE(first.full_download);
    EXPECT_TRUE(first.updated);
    EXPECT_EQ(ReadBytes(files_.database_path), served);
    // A first run needs no local manifest and asks for no check.
    EXPECT_EQ(server_.RequestedPaths(), (std::vector<std::string>{kManifestRoute, kFullRoute}));

    // Forced with the same version: fetched again and counted as an update.
    const DatabaseDownloadResult forced = Download(kDownloadModeForced);
    ASSERT_TRUE(forced.ok) << forced.message;
    EXPECT_FALSE(forced.full_download);
    EXPECT_TRUE(forced.updated);
    EXPECT_EQ(server_.RequestedPaths().size(), 4u);

    // A server that names no version: "?" in the message.
    server_.Serve(kManifestRoute, Route{200, ManifestFor(served, "", false)});
    Install(served, "");
    const DatabaseDownloadResult unnamed = Download();
    EXPECT_TRUE(unnamed.ok);
    EXPECT_FALSE(unnamed.updated);
    EXPECT_EQ(unnamed.message, "Projector database ready (version ?).");
}

TEST_F(CatalogueUpdate, SkippedCheckTouchesNoNetwork) {
    Install(Catalogue("Alpha-1"), "2024.1");
    DatabaseDownloadRequest request;
    request.database_path = files_.database_path;
    request.manifest_path = files_.manifest_path;
    request.check_enabled = false;
    const DatabaseDownloadResult r = RunDatabaseDownload(request);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.skipped);
    EXPECT_EQ(r.version, "2024.1");
    EXPECT_EQ(r.message, "Update check skipped: switched off in the preferences.");
    EXPECT_TRUE(server_.Requests().empty());

    // Without a catalogue file the download runs anyway.
    std::filesystem::remove(files_.database_path);
    ServeCatalogue(Catalogue("Alpha-2"), "2024.2", false);
    const DatabaseDownloadResult missing = RunDatabaseDownload(request);
    EXPECT_TRUE(missing.ok) << missing.message;
    EXPECT_TRUE(missing.full_download);

    DatabaseDownloadRequest nowhere;
    const DatabaseDownloadResult unset = RunDatabaseDownload(nowhere);
    EXPECT_EQ(unset.code, kDownloadNoLocation);
    EXPECT_EQ(unset.message, "The database location is not set.");
    EXPECT_FALSE(IsDatabaseDownloadRunning());
}

// Refused downloads: the installed catalogue and its manifest stay as they were.
TEST_F(CatalogueUpdate, RefusedFullDownloadsLeaveTheCatalogueUnchanged) {
    const auto plain = Catalogue("Alpha-2");
    auto corrupt = plain;
    for (std::size_t i = 4096; i < 3 * 4096 && i < corrupt.size(); ++i) corrupt[i] = 0x5a;
    const CipherKey key;
    const auto enciphered = Encipher(plain, key);
    auto wrong_schema_file = folder_ / "wrong-schema.db";
    testing::CreateSmallCatalogue(wrong_schema_file);
    testing::RunSql(wrong_schema_file, "PRAGMA user_version = 2000;");
    const auto wrong_schema = ReadBytes(wrong_schema_file);
    auto no_lenses_file = folder_ / "no-lenses.db";
    testing::CreateSmallCatalogue(no_lenses_file);
    testing::RunSql(no_lenses_file, "PRAGMA foreign_keys = OFF; DROP TABLE Lenses;");
    const auto no_lenses = ReadBytes(no_lenses_file);

    const struct Case {
        const char* name;
        std::string manifest;
        Route full;
        std::int32_t code;
        std::int32_t status;
        const char* message;
    } cases[] = {
        {"digest mismatch", ManifestFor(Catalogue("Alpha-3"), "2024.2", false), Route{200, Text(plain)}, 9,
         200, "The downloaded database was refused: database hash mismatch"},
        {"short body", ManifestFor(plain, "2024.2", false), Route{200, Text(plain).substr(0, 5000)}, 9, 200,
         "The downloaded database was refused: database size mismatch"},
        {"cut off", ManifestFor(plain, "2024.2", false), Route{200, Text(plain), {}, true}, 6, -1,
         "Failed to download full DB: the connection to 127.0.0.1:"},
        {"longer than announced", ManifestFor(plain, "2024.2", false), Route{200, Text(plain) + "x"}, 9, 200,
         "Failed to download full DB: the server sent more than the expected"},
        {"payload digest", ManifestFor(plain, "2024.2", false) + "payload_hash=" + Sha(enciphered) + "\n",
         Route{200, Text(plain)}, 9, 200, "The downloaded database was refused: database hash mismatch"},
        {"integrity", ManifestFor(corrupt, "2024.2", false), Route{200, Text(corrupt)}, 9, 200,
         "The downloaded database was refused: "},
        {"catalogue without its core tables", ManifestFor(no_lenses, "2024.2", false),
         Route{200, Text(no_lenses)}, 9, 200,
         "The downloaded database was refused: the catalogue lacks its core tables"},
        {"catalogue of another schema", ManifestFor(wrong_schema, "2024.2", false),
         Route{200, Text(wrong_schema)}, 9, 200,
         "The downloaded database was refused: the catalogue uses schema 2.0, which this version can't read"},
        {"plain file announced as enciphered", ManifestFor(plain, "2024.2", true), Route{200, Text(plain)}, 9,
         200, "The downloaded database was refused: it is not in the form the manifest names (encrypted=1)"},
        {"full catalogue missing", ManifestFor(plain, "2024.2", false), Route{404, ""}, 7, 404,
         "Failed to download full DB (HTTP 404)"},
        {"other payload encoding", ManifestFor(plain, "2024.2", false),
         Route{200, Text(plain), {{"X-Halyx-Payload-Encoding", "zstd"}}}, 9, 200,
         "Failed to download full DB: the server sent the payload in an encoding this version does not read "
         "(zstd)"},
        {"manifest without digest", "version=2024.2\nsha256=\nsize_bytes=10\nencrypted=0\n",
         Route{200, Text(plain)}, 9, 200,
         "The server manifest is not valid: it lacks a version, digest or size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install(Catalogue("Alpha-1"), "2024.1");
        const Installed before = Snapshot();
        server_.Serve(kManifestRoute, Route{200, c.manifest});
        server_.Serve(kFullRoute, c.full);
        const DatabaseDownloadResult r = Download();
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.updated);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.http_status, c.status);
        EXPECT_EQ(r.message.rfind(c.message, 0), 0u) << r.message;
        EXPECT_TRUE(Snapshot() == before);
        for (const char* suffix : {".download", ".plain", ".delta"}) {
            EXPECT_FALSE(std::filesystem::exists(files_.database_path.string() + suffix)) << suffix;
        }
        EXPECT_FALSE(IsDatabaseDownloadRunning());
    }

    // An enciphered download is opened with the process's key when there is one; a corrupt one is refused.
    Install(Catalogue("Alpha-1"), "2024.1");
    const Installed before = Snapshot();
    const auto corrupt_enciphered = Encipher(corrupt, key);
    ServeCatalogue(corrupt_enciphered, "2024.2", true);
    DatabaseKeyHolder::Instance().Store(key.key, key.iv);
    const DatabaseDownloadResult r = Download();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message,
              "The downloaded database was refused: the catalogue failed SQLite's integrity check");
    EXPECT_TRUE(Snapshot() == before);
    // So is one without its core tables.
    ServeCatalogue(Encipher(no_lenses, key), "2024.2", true);
    EXPECT_EQ(Download().message, "The downloaded database was refused: the catalogue lacks its core tables");
    EXPECT_TRUE(Snapshot() == before);
}

TEST_F(CatalogueUpdate, StatusCodesOfBothJobs) {
    Install(Catalogue("Alpha-1"), "2024.1");
    const Installed before = Snapshot();
    const struct {
        Route manifest;
        std::int32_t code;
        std::int32_t status;
        const char* message;
    } cases[] = {
        {Route{403, "no"}, 5, 403, "Failed to fetch the server manifest (HTTP 403)"},
        {Route{401, ""}, 5, 401, "Failed to fetch the server manifest (HTTP 401)"},
        {Route{404, ""}, 7, 404, "Failed to fetch the server manifest (HTTP 404)"},
        {Route{500, ""}, 7, 500, "Failed to fetch the server manifest (HTTP 500)"},
        {Route{302, "", {{"Location", "https://elsewhere.example/"}}}, 7, 302,
         "Failed to fetch the server manifest (HTTP 302)"},
        {Route{200, "this is no manifest"}, 9, 200,
         "The server manifest is not valid: manifest is missing required keys"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        server_.Serve(kManifestRoute, c.manifest);
        const DatabaseDownloadResult download = Download();
        EXPECT_FALSE(download.ok);
        EXPECT_EQ(download.code, c.code);
        EXPECT_EQ(download.http_status, c.status);
        EXPECT_EQ(download.message, c.message);
        const DatabaseCheckResult check = CheckDatabaseUpdate(kProductionChannel, files_, "");
        EXPECT_FALSE(check.ok);
        EXPECT_EQ(check.code, c.code);
        EXPECT_EQ(check.http_status, c.status);
        EXPECT_EQ(check.message, c.message);
        EXPECT_TRUE(Snapshot() == before);
    }

    // Nothing listens: a transfer failure, status -1, code 6.
    {
        ScopedEnvironment nowhere("HALYX_SERVER",
                                  "https://127.0.0.1:" + std::to_string(testing::UnusedPort()));
        const DatabaseDownloadResult download = Download();
        EXPECT_EQ(download.code, kDownloadTransferFailed);
        EXPECT_EQ(download.http_status, -1);
        EXPECT_EQ(
            download.message.rfind("Failed to fetch the server manifest: cannot connect to 127.0.0.1:", 0),
            0u)
            << download.message;
        EXPECT_EQ(CheckDatabaseUpdate(kProductionChannel, files_, "").code, kDownloadTransferFailed);
    }

    // A check that works.
    server_.Serve(kManifestRoute, Route{200, ManifestFor(ReadBytes(files_.database_path), "2024.3", false)});
    const DatabaseCheckResult check = CheckDatabaseUpdate(kProductionChannel, files_, "");
    EXPECT_TRUE(check.ok) << check.message;
    EXPECT_EQ(check.code, kDownloadOk);
    EXPECT_TRUE(check.update_available);
    EXPECT_EQ(check.local_version, "2024.1");
    EXPECT_EQ(check.remote_version, "2024.3");
    EXPECT_EQ(CheckDatabaseUpdate(kProductionChannel, DatabaseFileSet{}, "").code, kDownloadNoLocation);
    EXPECT_TRUE(Snapshot() == before);

    // Without a local manifest the check fails before asking the server.
    std::filesystem::remove(files_.manifest_path);
    const DatabaseCheckResult no_manifest = CheckDatabaseUpdate(kProductionChannel, files_, "");
    EXPECT_EQ(no_manifest.code, kDownloadFailed);
    EXPECT_EQ(no_manifest.message, "Cannot read the local manifest: unable to open manifest file");
}

TEST_F(CatalogueUpdate, ServerSchemaNewerInstallsNothing) {
    Install(Catalogue("Alpha-1"), "2024.1");
    const Installed before = Snapshot();
    const auto served = Catalogue("Alpha-2");
    server_.Serve(kManifestRoute, Route{200, ManifestFor(served, "2025.1", false, "2.0")});
    server_.Serve(kFullRoute, Route{200, Text(served)});

    const DatabaseDownloadResult check = Download();
    EXPECT_FALSE(check.ok);
    EXPECT_TRUE(check.server_schema_newer);
    EXPECT_EQ(check.code, kDownloadSchemaNewer);
    EXPECT_EQ(check.version, "2024.1");
    EXPECT_EQ(check.message,
              "The server database uses a newer format than this version of the plugin supports.");

    // Forced, the full catalogue is not fetched either: this version could not read it.
    const DatabaseDownloadResult forced = Download(kDownloadModeForced);
    EXPECT_FALSE(forced.ok);
    EXPECT_TRUE(forced.server_schema_newer);
    EXPECT_EQ(forced.code, kDownloadSchemaNewer);
    EXPECT_EQ(forced.message,
              "The server database uses schema 2.0, which needs a newer version of the plugin.");
    EXPECT_TRUE(Snapshot() == before);
    for (const std::string& path : server_.RequestedPaths()) EXPECT_EQ(path, kManifestRoute);
}

TEST_F(CatalogueUpdate, ASecondDownloadIsBusyWhileOneRuns) {
    Install(Catalogue("Alpha-1"), "2024.1");
    testing::RequestGate gate;
    server_.Serve(kManifestRoute,
                  gate.Hold(Route{200, ManifestFor(ReadBytes(files_.database_path), "2024.1", false)}));

    DatabaseDownloadResult first;
    std::thread running([&] { first = Download(); });
    gate.WaitForArrival();
    EXPECT_TRUE(IsDatabaseDownloadRunning());
    const DatabaseDownloadResult second = Download(kDownloadModeForced);
    EXPECT_TRUE(second.busy);
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.code, kDownloadBusy);
    EXPECT_EQ(second.message, "A database download is already running.");
    // The busy answer leaves the running job's flag alone.
    EXPECT_TRUE(IsDatabaseDownloadRunning());
    gate.Release();
    running.join();
    EXPECT_TRUE(first.ok) << first.message;
    EXPECT_FALSE(IsDatabaseDownloadRunning());
}

TEST_F(CatalogueUpdate, ServerCertificateAndHostNameAreVerified) {
    Install(Catalogue("Alpha-1"), "2024.1");
    const Installed before = Snapshot();
    ServeCatalogue(Catalogue("Alpha-2"), "2024.2", false);
    {
        ScopedEnvironment untrusted("HALYX_CA_BUNDLE", std::nullopt);
        const DatabaseDownloadResult r = Download();
        EXPECT_EQ(r.code, kDownloadTransferFailed);
        EXPECT_EQ(r.http_status, -1);
        EXPECT_NE(r.message.find("is not trusted or not issued for 127.0.0.1"), std::string::npos)
            << r.message;
        EXPECT_TRUE(Snapshot() == before);
        EXPECT_TRUE(server_.Requests().empty());

        // The bundle named in the preferences is trusted as well.
        ApplyNetworkPreferences("", Pki().ca.string());
        EXPECT_TRUE(CheckDatabaseUpdate(kProductionChannel, files_, "").ok);
        ApplyNetworkPreferences("", "");
        ScopedEnvironment ssl("SSL_CERT_FILE", Pki().ca.string());
        EXPECT_TRUE(CheckDatabaseUpdate(kProductionChannel, files_, "").ok);
    }

    // A trusted authority, but a certificate issued for another host.
    TestCatalogueServer other(true);
    other.Serve(kManifestRoute, Route{200, ManifestFor(ReadBytes(files_.database_path), "2024.2", false)});
    ScopedEnvironment elsewhere("HALYX_SERVER", other.base_url());
    const DatabaseDownloadResult r = Download();
    EXPECT_EQ(r.code, kDownloadTransferFailed);
    EXPECT_NE(r.message.find("is not trusted or not issued for 127.0.0.1"), std::string::npos) << r.message;
    EXPECT_TRUE(other.Requests().empty());
    EXPECT_TRUE(Snapshot() == before);
}

TEST_F(CatalogueUpdate, ProxyFromTheEnvironmentAndItsExceptions) {
    Install(Catalogue("Alpha-1"), "2024.1");
    server_.Serve(kManifestRoute, Route{200, ManifestFor(ReadBytes(files_.database_path), "2024.1", false)});
    testing::TestConnectProxy proxy;
    const std::string connect = "CONNECT 127.0.0.1:" + std::to_string(server_.port()) + " HTTP/1.1";
    ScopedEnvironment https("HTTPS_PROXY", "http://jo:s%3Acret@127.0.0.1:" + std::to_string(proxy.port()));

    EXPECT_TRUE(Download().ok);
    ASSERT_EQ(proxy.Requests().size(), 1u);
    const std::string head = proxy.Requests().front();
    EXPECT_EQ(head.rfind(connect, 0), 0u) << head;
    // Basic credentials "jo:s:cret".
    EXPECT_NE(head.find("Proxy-Authorization: Basic am86czpjcmV0"), std::string::npos) << head;
    // The proxy's credentials stay with the proxy.
    for (const auto& request : server_.Requests())
        EXPECT_EQ(request.headers.count("Proxy-Authorization"), 0u);

    {
        ScopedEnvironment exempt("NO_PROXY", "localhost,127.0.0.1");
        EXPECT_TRUE(Download().ok);
        EXPECT_EQ(proxy.Requests().size(), 1u);
    }

    // A proxy that refuses the tunnel fails the transfer with its status.
    ScopedEnvironment broken("HTTPS_PROXY", "http://127.0.0.1:" + std::to_string(testing::UnusedPort()));
    const DatabaseDownloadResult r = Download();
    EXPECT_EQ(r.code, kDownloadTransferFailed);
    EXPECT_NE(r.message.find("through the proxy 127.0.0.1:"), std::string::npos) << r.message;
}

// The delta update: a signed change list, applied on a copy in one transaction.
class DeltaUpdate : public CatalogueUpdate {
protected:
    static std::string Package(const SigningKey& signer, const std::string& list) {
        return "signature=" + EncodeBase64(signer.Sign(list)) + "\n" + list;
    }
    static std::string ChangeListText(const std::string& from, const std::string& to,
                                      const std::string& changes) {
        return R"({"format": "halyx.catalogue-changes", "from_version": ")" + from + R"(", "to_version": ")" +
               to + R"(", "changes": [)" + changes + "]}";
    }
    void ServeDelta(const std::string& from, const std::string& package) {
        server_.Serve(std::string(kProd) + "/delta/" + from, Route{200, package});
    }

    const CipherKey key_;
    const SigningKey signer_;
    const std::string changes_ =
        R"({"op": "upsert", "table": "brands", "row": {"id_brand": 1, "label": "Zephyr II"}},
           {"op": "upsert", "table": "projectors", "row": {"id_projector": 4, "id_brand": 1, "label": "ZD-9",
            "ref": "ZD9", "matrix_h": 3840, "matrix_v": 2160, "width": 0.6, "height": 0.25, "depth": 0.5,
            "image_ratio_h": 16, "image_ratio_v": 9, "lumens_normal_iso": 20000}},
           {"op": "upsert", "table": "lamp_types", "row": {"id_lamp_type": 8, "label": "LED"}},
           {"op": "delete", "table": "relations", "key": {"id_projo": 2, "id_lens": 11}})";
};

TEST_F(DeltaUpdate, SignedChangeListIsAppliedToACopyAndInstalled) {
    for (const bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered ? "enciphered catalogue" : "plain catalogue");
        const auto plain = Catalogue("Zephyr");
        Install(enciphered ? Encipher(plain, key_) : plain, "v1");
        server_.Serve(kManifestRoute, Route{200, ManifestFor(plain, "v2", false)});
        server_.Remove(kFullRoute);
        ServeDelta("v1", Package(signer_, ChangeListText("v1", "v2", changes_)));

        const auto checker = Checker(key_.key, key_.iv, signer_.PublicPem());
        const DatabaseUpdateResult r = checker->Update();
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.version, "v2");
        EXPECT_EQ(r.applied_changes, 4);
        EXPECT_EQ(r.http_status, 200);

        const auto& db = files_.database_path;
        EXPECT_EQ(testing::QueryText(db, "SELECT Label FROM Brands WHERE IdBrand = 1;"), "Zephyr II");
        EXPECT_EQ(
            testing::QueryText(db, "SELECT Label || ' ' || MatrixH FROM Projectors WHERE IdProjector = 4;"),
            "ZD-9 3840");
        EXPECT_EQ(testing::QueryText(db, "SELECT Label FROM LampType WHERE IdLampType = 8;"), "LED");
        EXPECT_EQ(
            testing::QueryText(db, "SELECT count(*) FROM Relations WHERE IdProjector = 2 AND IdLens = 11;"),
            "0");
        EXPECT_EQ(testing::QueryText(db, "SELECT count(*) FROM Relations;"), "6");
        EXPECT_EQ(testing::QueryText(db, "PRAGMA journal_mode;"), "delete");

        DatabaseManifest manifest;
        ASSERT_TRUE(ReadDatabaseManifest(files_.manifest_path, manifest));
        EXPECT_EQ(manifest.version, "v2");
        EXPECT_FALSE(manifest.encrypted);
        EXPECT_TRUE(VerifyDatabaseFile(files_.manifest_path, db));
        ProjectorDatabase loaded(db);
        ASSERT_TRUE(loaded.Load());
        EXPECT_EQ(loaded.FindProjector(4)->Label, "ZD-9");
        for (const char* suffix : {".delta", ".delta-wal", ".delta-shm"}) {
            EXPECT_FALSE(std::filesystem::exists(db.string() + suffix)) << suffix;
        }
    }
}

TEST_F(DeltaUpdate, RefusedChangeListsLeaveTheCatalogueUnchanged) {
    const SigningKey stranger;
    const std::string list = ChangeListText("v1", "v2", changes_);
    std::string tampered = Package(signer_, list);
    tampered.replace(tampered.find("Zephyr II"), 9, "Zephyr XX");
    const std::string failing_change =
        ChangeListText("v1", "v2",
                       R"({"op": "upsert", "table": "brands", "row": {"id_brand": 1, "label": "Changed"}},
           {"op": "upsert", "table": "relations", "row": {"id_projo": 999, "id_lens": 10}})");
    const std::string unknown_table =
        ChangeListText("v1", "v2", R"({"op": "upsert", "table": "Brands; DROP TABLE Brands", "row": {}})");
    const struct {
        const char* name;
        std::string package;
        const char* message;
    } cases[] = {
        {"signed by another key", Package(stranger, list), "the signature of the change list is not valid"},
        {"changed after signing", tampered, "the signature of the change list is not valid"},
        {"no signature", list, "the change list carries no signature"},
        {"malformed signature", "signature=***\n" + list, "the signature of the change list is not valid"},
        {"other versions", Package(signer_, ChangeListText("v0", "v2", changes_)),
         "the change list leads from v0 to v2, not from v1 to v2"},
        {"another version than the manifest's", Package(signer_, ChangeListText("v1", "v3", changes_)),
         "the change list leads from v1 to v3, not from v1 to v2"},
        {"a failing change", Package(signer_, failing_change), "change 2 (upsert relations) failed: "},
        {"unknown table", Package(signer_, unknown_table),
         "change 1 (upsert Brands; DROP TABLE Brands) failed: unsupported change: upsert Brands; DROP TABLE "
         "Brands"},
        {"not a change list", Package(signer_, R"({"format": "other"})"), "not a catalogue change list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Install(Catalogue("Zephyr"), "v1");
        const Installed before = Snapshot();
        server_.Serve(kManifestRoute, Route{200, ManifestFor(before.database, "v2", false)});
        server_.Remove(kFullRoute);
        ServeDelta("v1", c.package);
        const DatabaseUpdateResult r = Checker(key_.key, key_.iv, signer_.PublicPem())->Update();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message.rfind(std::string("delta failed (") + c.message, 0), 0u) << r.message;
        EXPECT_NE(r.message.find("; full-DB fallback failed (Failed to download full DB (HTTP 404))"),
                  std::string::npos)
            << r.message;
        EXPECT_EQ(r.http_status, 404);
        EXPECT_TRUE(Snapshot() == before);
        EXPECT_FALSE(std::filesystem::exists(files_.database_path.string() + ".delta"));
    }

    // Without a configured public key no change list is applied.
    Install(Catalogue("Zephyr"), "v1");
    const DatabaseUpdateResult no_key = Checker(key_.key, key_.iv, "")->Update();
    EXPECT_EQ(no_key.message.rfind("delta failed (no public key for change lists is configured)", 0), 0u);
}

TEST_F(DeltaUpdate, FullCatalogueStandsInForAFailedChangeList) {
    Install(Catalogue("Zephyr"), "v1");
    const auto served = Catalogue("Zephyr III");
    const auto enciphered = Encipher(served, key_);
    ServeCatalogue(enciphered, "v2", true);
    ServeDelta("v1", Package(SigningKey(), ChangeListText("v1", "v2", changes_)));

    const DatabaseUpdateResult r = Checker(key_.key, key_.iv, signer_.PublicPem())->Update();
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.version, "v2");
    EXPECT_EQ(r.applied_changes, 0);
    // With the key the catalogue is kept deciphered, as change lists need it.
    EXPECT_EQ(ReadBytes(files_.database_path), served);
    DatabaseManifest manifest;
    ASSERT_TRUE(ReadDatabaseManifest(files_.manifest_path, manifest));
    EXPECT_FALSE(manifest.encrypted);
    EXPECT_EQ(manifest.sha256, Sha(served));

    // An empty key never asks for a change list.
    Install(Catalogue("Zephyr"), "v1");
    const std::size_t asked = server_.RequestedPaths().size();
    ASSERT_TRUE(Checker({}, {}, signer_.PublicPem())->Update().ok);
    const auto paths = server_.RequestedPaths();
    for (std::size_t i = asked; i < paths.size(); ++i) EXPECT_EQ(paths[i].find("/delta/"), std::string::npos);
    EXPECT_EQ(ReadBytes(files_.database_path), enciphered);
}

TEST(ChangeList, Base64AndSignatures) {
    for (const std::string text : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        std::vector<std::uint8_t> back;
        ASSERT_TRUE(DecodeBase64(EncodeBase64(bytes), back)) << text;
        EXPECT_EQ(back, bytes);
    }
    EXPECT_EQ(EncodeBase64({'f', 'o', 'o', 'b'}), "Zm9vYg==");
    std::vector<std::uint8_t> ignored;
    for (const char* bad : {"Zm9", "Zm9vYg=", "Zm=vYg==", "Zm9v\nYg==", "Zm9vY===", "Zm9vYg=x",
                            "Zm9vYh==", "Zm9=", "Zm9vYmF="}) {
        EXPECT_FALSE(DecodeBase64(bad, ignored)) << bad;
    }

    const SigningKey signer;
    const std::string data = "catalogue";
    std::string message;
    EXPECT_TRUE(VerifyEd25519Signature(signer.PublicPem(), signer.Sign(data), data, &message)) << message;
    EXPECT_FALSE(VerifyEd25519Signature(signer.PublicPem(), signer.Sign(data), "catalogu3", &message));
    EXPECT_EQ(message, "the signature of the change list is not valid");
    EXPECT_FALSE(VerifyEd25519Signature("not a key", signer.Sign(data), data, &message));
    EXPECT_EQ(message, "the configured public key is not an Ed25519 key in PEM form");
    // An EC key is not an Ed25519 key.
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, testing::MakeEcKey().get());
    char* pem = nullptr;
    const long size = BIO_get_mem_data(bio, &pem);
    EXPECT_FALSE(VerifyEd25519Signature(std::string(pem, size), signer.Sign(data), data, &message));
    BIO_free(bio);
}

TEST(ChangeList, ParsesOnlyWellFormedLists) {
    ChangeList list;
    std::string message;
    ASSERT_TRUE(ParseChangeList(
        R"({"format": "halyx.catalogue-changes", "from_version": "", "to_version": "2",
            "changes": [{"op": "delete", "table": "lenses", "key": {"id_lens": 3}}]})",
        list, &message))
        << message;
    EXPECT_EQ(list.to_version, "2");
    ASSERT_EQ(list.changes.size(), 1u);
    EXPECT_EQ(list.changes[0].row["id_lens"], 3);
    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"[]", "the change list is not a JSON object"},
        {R"({"format": "halyx.catalogue-changes", "to_version": "2", "changes": []})",
         "the change list lacks its versions or changes"},
        {R"({"format": "halyx.catalogue-changes", "from_version": "1", "to_version": "", "changes": []})",
         "the change list lacks its versions or changes"},
        {R"({"format": "halyx.catalogue-changes", "from_version": "1", "to_version": "2", "changes": [3]})",
         "change 1 is not an object"},
        {R"({"format": "halyx.catalogue-changes", "from_version": "1", "to_version": "2",
             "changes": [{"op": "drop", "table": "lenses", "row": {}}]})",
         "change 1 has the unknown op drop"},
        {R"({"format": "halyx.catalogue-changes", "from_version": "1", "to_version": "2",
             "changes": [{"op": "upsert", "table": "lenses", "key": {}}]})",
         "change 1 lacks its row"},
    };
    for (const auto& c : bad) {
        EXPECT_FALSE(ParseChangeList(c.text, list, &message)) << c.text;
        EXPECT_EQ(message, c.message);
    }
}

TEST_F(CatalogueUpdate, ConnectionDiagnosticsReportTheRouteTaken) {
    server_.Serve("/health", Route{200, "ok"});
    ServerConnectionReport report = TestServerConnection();
    EXPECT_TRUE(report.ok) << report.summary;
    EXPECT_EQ(report.http_status, 200);
    EXPECT_EQ(
        report.summary.rfind("The catalogue server can be reached.\nServer: " + server_.base_url() +
                                 " (environment)\nConfiguration file: /nonexistent/halyx-test/halyx.json "
                                 "(not present)\nCertificates: ",
                             0),
        0u)
        << report.summary;
    EXPECT_NE(report.summary.find("company " + Pki().ca.string() + " (HALYX_CA_BUNDLE)"), std::string::npos);
    EXPECT_NE(report.summary.find("Health check: " + server_.base_url() + "/health answered HTTP 200"),
              std::string::npos);
    EXPECT_EQ(report.proxy, "");
    EXPECT_EQ(report.proxy_source, "none");
    EXPECT_EQ(report.company_certificate, Pki().ca.string());

    // Through the preferences' proxy: shown with its password masked.
    testing::TestConnectProxy proxy;
    ApplyNetworkPreferences("http://jo:secret@127.0.0.1:" + std::to_string(proxy.port()), Pki().ca.string());
    report = TestServerConnection();
    EXPECT_TRUE(report.ok) << report.summary;
    EXPECT_EQ(report.proxy, "http://***@127.0.0.1:" + std::to_string(proxy.port()));
    EXPECT_EQ(report.proxy_source, "settings");
    EXPECT_EQ(report.summary.find("secret"), std::string::npos);
    EXPECT_EQ(proxy.Requests().size(), 1u);
    ApplyNetworkPreferences("", "");

    // A server address with credentials is not asked, and the report shows it masked.
    for (const std::string address : {"https://jo:secret@127.0.0.1:1", "https://jo:se/cret@127.0.0.1:1/x",
                                      "https://jo:se?cret@127.0.0.1:1", "https://jo:se#cret@127.0.0.1:1"}) {
        ScopedEnvironment with_credentials("HALYX_SERVER", address);
        report = TestServerConnection();
        EXPECT_FALSE(report.ok);
        EXPECT_EQ(report.summary.find("cret"), std::string::npos) << report.summary;
        EXPECT_NE(report.summary.find("Server: https://***@127.0.0.1:1"), std::string::npos)
            << report.summary;
        EXPECT_NE(report.summary.find("Health check: not run (the server address may not carry credentials)"),
                  std::string::npos)
            << report.summary;
    }

    server_.Remove("/health");
    report = TestServerConnection();
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.http_status, 404);
    EXPECT_NE(report.summary.find("Health check: " + server_.base_url() +
                                  "/health failed: the server answered HTTP 404"),
              std::string::npos);

    ScopedEnvironment unset("HALYX_SERVER", std::nullopt);
    if (DefaultServerBaseUrl().empty()) {
        report = TestServerConnection();
        EXPECT_FALSE(report.ok);
        EXPECT_NE(report.summary.find("Server: not set (built-in)"), std::string::npos) << report.summary;
        EXPECT_NE(report.summary.find("Health check: not run (no catalogue server address is set)"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace common_ketra
