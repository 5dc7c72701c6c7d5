// The catalogue synchronisation of a user's start-up, end to end: halyx-host -plugin_root DIR -diagnostic
// against a plain HTTPS file server on 127.0.0.1 that serves a newer catalogue under the paths the update
// checker asks for, trusted through HALYX_CA_BUNDLE.
#include <gtest/gtest.h>

#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "catalogue_fixture.h"
#include "catalogue_server.h"
#include "host_run.h"
#include "halyx_build_paths.h"

namespace {

namespace fs = std::filesystem;
namespace kt = common_ketra::testing;

// Written into the served manifest and looked for again in the host's ready line, so both sides of
// the check come from this one constant.
constexpr const char* kNewVersion = "2099.1-e2e";

// A plugin root of this test: the build's module and resources linked in, the catalogue folder a copy.
class StartupSync : public testing::Test {
protected:
    // Lays out the plugin root, then the files to serve, then starts the server. The manifest has
    // to come after the SQL edit because it is computed from the edited bytes.
    void SetUp() override {
        const fs::path built(HALYX_PLUGIN_ROOT);
        root_ = folder_ / "plugin";
        fs::create_directories(root_ / "modules");
        // The module and resources are only linked, while the db folder below is a real directory,
        // so a catalogue installed there never touches the build's own.
        fs::create_symlink(built / "halyx.so", root_ / "halyx.so");
        fs::create_directory_symlink(built / "res", root_ / "res");
        fs::create_directory_symlink(built / "modules" / "icons", root_ / "modules" / "icons");
        db_folder_ = root_ / "modules" / "common_ketra" / "data" / "db";
        fs::create_directories(db_folder_);
        const fs::path shipped = built / "modules" / "common_ketra" / "data" / "db";
        old_catalogue_ = kt::ReadBytes(shipped / "projectors.db.enc");
        old_manifest_ = kt::ReadBytes(shipped / "projectors.manifest");

        // The newer catalogue: the shipped one with one brand renamed, and its manifest.
        const fs::path www = folder_ / "www" / "api" / "downloads" / "db" / "prod";
        fs::create_directories(www / "manifest");
        fs::create_directories(www / "full");
        const fs::path newer = www / "full" / "projectors.db.enc";
        fs::copy_file(shipped / "projectors.db.enc", newer);
        // MIN(IdBrand) picks a single brand. The edit changes the file but adds or removes no
        // projector, so the model count of the shipped catalogue holds for this one too.
        kt::RunSql(
            newer,
            "UPDATE Brands SET Label = Label || ' 2099' WHERE IdBrand = (SELECT MIN(IdBrand) FROM Brands);");
        new_catalogue_ = kt::ReadBytes(newer);
        std::ofstream(www / "manifest" / "projectors.manifest", std::ios::binary)
            << kt::ManifestFor(new_catalogue_, kNewVersion, false);

        server_ =
            std::make_unique<httplib::SSLServer>(kt::Pki().server_cert.c_str(), kt::Pki().server_key.c_str());
        ASSERT_TRUE(server_->set_mount_point("/", (folder_ / "www").string()));
        // The system picks a free port. It is bound before the thread starts, so port_ is already
        // known when Start() builds the server address.
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
    }
    // stop() has an effect only on a running server, hence the wait before it; without it join()
    // could block for good. The join must precede destruction, as a std::thread destroyed while
    // joinable ends the process.
    void TearDown() override {
        while (!server_->is_running()) std::this_thread::yield();
        server_->stop();
        thread_.join();
    }

    // The shipped catalogue and manifest installed again, as before the first start.
    void InstallShipped() {
        kt::WriteBytes(db_folder_ / "projectors.db.enc", old_catalogue_);
        kt::WriteBytes(db_folder_ / "projectors.manifest", old_manifest_);
    }

    HostRunResult Start() {
        // The -u options drop inherited keys, proxies and certificate settings, so the caller's
        // shell cannot change which server is reached or what is trusted.
        const std::string environment =
            "env -u HALYX_CATALOGUE_KEY -u HALYX_CATALOGUE_IV -u HTTPS_PROXY -u https_proxy -u HTTP_PROXY "
            "-u http_proxy -u ALL_PROXY -u all_proxy -u SSL_CERT_FILE -u HALYX_DELTA_PUBLIC_KEY "
            "HALYX_CONFIG=/nonexistent/halyx-e2e/halyx.json HALYX_SERVER=https://127.0.0.1:" +
            std::to_string(port_) + " HALYX_CA_BUNDLE='" + kt::Pki().ca.string() + "' ";
        return RunHostProgram("-plugin_root '" + root_.string() + "' -diagnostic", {}, environment);
    }

    kt::ScratchFolder folder_;
    fs::path root_;
    fs::path db_folder_;
    std::vector<std::uint8_t> old_catalogue_;
    std::vector<std::uint8_t> old_manifest_;
    std::vector<std::uint8_t> new_catalogue_;
    std::unique_ptr<httplib::SSLServer> server_;
    int port_ = 0;
    std::thread thread_;
};

TEST_F(StartupSync, InstallsTheNewerCatalogueAndReportsItBeforeTheProgramEnds) {
    const std::string ready = std::string("[Projector] database ready (") + kNewVersion + ", 0 change(s))";
    const std::string projectors =
        kt::QueryText(fs::path(HALYX_PLUGIN_ROOT) / "modules/common_ketra/data/db/projectors.db.enc",
                      "SELECT count(*) FROM Projectors;");
    const std::string loaded = "[Projector] catalogue: " + (db_folder_ / "projectors.db.enc").string() +
                               " (" + projectors + " projector models)";
    // Each run puts the shipped catalogue back first, so there is an update to install every time.
    // Repeating the start gives a timing-dependent failure more chances to show.
    for (int run = 1; run <= 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        InstallShipped();
        const HostRunResult r = Start();
        EXPECT_EQ(r.exit_code, 0) << r.output;
        const std::size_t ready_at = r.output.find(ready);
        EXPECT_NE(ready_at, std::string::npos) << r.output;
        // Searching from the ready line on demands that the catalogue is loaded after the update;
        // an earlier load line does not count. If the ready line is missing, the search covers the
        // whole output.
        EXPECT_NE(r.output.find(loaded, ready_at == std::string::npos ? 0 : ready_at), std::string::npos)
            << r.output;
        EXPECT_EQ(kt::ReadBytes(db_folder_ / "projectors.db.enc"), new_catalogue_);
        // EXPECT failures do not end the loop, so this stops at the first bad run.
        if (testing::Test::HasFailure()) break;
    }
}

}  // namespace
