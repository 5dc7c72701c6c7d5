// The overall deadline and minimum rate of every request, against a server on 127.0.0.1 that answers slowly.
#include <gtest/gtest.h>

#include "catalogue_fixture.h"
#include "catalogue_server.h"
#include "db/database_manifest.h"
#include "net/download_jobs.h"
#include "net/https_client.h"
#include "net/network_config.h"
#include "net/network_settings.h"
#include "net/transfer_watch.h"

namespace common_ketra {
namespace {

using testing::CleanNetworkEnvironment;
using testing::Pki;
using testing::RequestGate;
using testing::Route;
using testing::ScopedEnvironment;
using testing::TestCatalogueServer;

// Each row sets the two environment variables, resolves the limits and compares the three fields.
// The rate variable reads as bytes per second, optionally followed by a slash and the number of
// seconds: "2048/10" gives 2048 and 10, while a plain "0" gives 0 and leaves the seconds at 60.
TEST(TransferLimits, SettingsAndTheirDefaults) {
    CleanNetworkEnvironment clean;
    struct Row {
        std::optional<std::string> deadline;
        std::optional<std::string> rate;
        TransferLimits limits;
    };
    const TransferLimits defaults;
    EXPECT_EQ(defaults.deadline_seconds, 1800);
    EXPECT_EQ(defaults.min_bytes_per_second, 1024u);
    EXPECT_EQ(defaults.slow_seconds, 60);
    // The rows sit on the edges of the accepted ranges: a deadline of 1 or 604800 is taken, 0 and
    // 604801 are not, and a slow time of 3600 is taken, 0 and 3601 are not.
    const Row rows[] = {
        {std::nullopt, std::nullopt, defaults},
        {"30", "2048/10", {30, 2048, 10}},
        {"604800", "0", {604800, 0, 60}},
        {"1", "1/3600", {1, 1, 3600}},
        // Values that do not read keep the default.
        {"0", "1024/0", defaults},
        {"604801", "1024/3601", defaults},
        {"-5", "-1/60", defaults},
        {"10s", "fast", defaults},
        {"", "/", defaults},
    };
    for (const Row& row : rows) {
        // Both variables are scoped to one pass of the loop, and the limits must be resolved while
        // they live.
        ScopedEnvironment deadline(kRequestDeadlineVariable, row.deadline);
        ScopedEnvironment rate(kMinTransferRateVariable, row.rate);
        const TransferLimits limits = ResolveTransferLimits();
        EXPECT_EQ(limits.deadline_seconds, row.limits.deadline_seconds) << row.deadline.value_or("-");
        EXPECT_EQ(limits.min_bytes_per_second, row.limits.min_bytes_per_second) << row.rate.value_or("-");
        EXPECT_EQ(limits.slow_seconds, row.limits.slow_seconds) << row.rate.value_or("-");
    }
}

// Members are built in the order they are declared: the environment is cleaned first, then the
// test CA is put into it, then the server starts. Keep that order, since a clean-up that came
// later could undo the CA setting.
class SlowServer : public ::testing::Test {
protected:
    // The request carries no limits of its own, so a test sets them through the environment before
    // it calls this. What arrived before a failure can be read from `body`.
    HttpsResponse Get(const std::string& path, std::string& body) {
        HttpsRequest request;
        request.url = server_.base_url() + path;
        return HttpsGetToString(request, body);
    }
    // Host and port without scheme or path, the form in which the error messages name the server.
    // The port is known only at run time, so expected messages are put together from this.
    std::string Endpoint() const { return "127.0.0.1:" + std::to_string(server_.port()); }

    CleanNetworkEnvironment clean_;
    ScopedEnvironment trust_{"HALYX_CA_BUNDLE", Pki().ca.string()};
    TestCatalogueServer server_;
};

TEST_F(SlowServer, ABodyThatTricklesInEndsAtTheDeadlineOrBelowTheRate) {
    struct Row {
        int trickle_ms;  // a byte every so many milliseconds: 1000 bytes would take 20 s or more
        const char* deadline;
        const char* rate;
        std::string message;
    };
    // Each row lets one limit act first. A byte every 50 ms needs about 50 s for the body, so the
    // 2 s deadline ends it, with a rate of 0 asking for no minimum. A byte every 20 ms is about 50
    // bytes/s, far below 1000, so the rate ends it after 2 s, long before the 1800 s deadline.
    const Row rows[] = {
        {50, "2", "0", "the request to " + Endpoint() + " took longer than 2 s"},
        {20, "1800", "1000/2", "the transfer from " + Endpoint() + " was slower than 1000 bytes/s for 2 s"},
    };
    for (const Row& row : rows) {
        Route trickle{200, std::string(1000, 'x')};
        trickle.trickle_ms = row.trickle_ms;
        server_.Serve("/slow", trickle);
        ScopedEnvironment deadline(kRequestDeadlineVariable, row.deadline);
        ScopedEnvironment rate(kMinTransferRateVariable, row.rate);
        std::string body;
        const HttpsResponse response = Get("/slow", body);
        EXPECT_FALSE(response.ok);
        // The route answers 200, yet a transfer that is cut off reports -1, so a caller can't take
        // the partial body for a complete answer.
        EXPECT_EQ(response.status, -1);
        EXPECT_EQ(response.message, row.message);
        EXPECT_LT(body.size(), 1000u);
    }
}

TEST_F(SlowServer, AnAnswerThatNeverComesEndsAtTheDeadline) {
    RequestGate gate;
    server_.Serve("/held", gate.Hold(Route{200, "late"}));
    // The rate keeps its default of 60 slow seconds, too long to act within this 1 s deadline.
    ScopedEnvironment deadline(kRequestDeadlineVariable, "1");
    std::string body;
    const HttpsResponse response = Get("/held", body);
    // Released only after Get has returned, so nothing but the deadline can have ended the
    // request.
    gate.Release();
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.message, "the request to " + Endpoint() + " took longer than 1 s");
}

TEST_F(SlowServer, ATransferWithinTheLimitsIsUntouched) {
    // 4 << 20 is 4194304 bytes, enough for a real transfer while the rate is watched over a window
    // of just one second.
    const std::string big(4 << 20, 'y');
    server_.Serve("/big", Route{200, big});
    ScopedEnvironment deadline(kRequestDeadlineVariable, "60");
    ScopedEnvironment rate(kMinTransferRateVariable, "1024/1");
    std::string body;
    const HttpsResponse response = Get("/big", body);
    EXPECT_TRUE(response.ok) << response.message;
    EXPECT_EQ(body, big);
}

// A download that ends at its deadline releases the single-download flag: the next one is not busy.
TEST_F(SlowServer, ADownloadCutOffReleasesTheDownloadFlag) {
    // A local catalogue at v1 faces a server that offers v2, but the manifest never arrives whole,
    // so its contents don't matter here.
    testing::ScratchFolder folder;
    const DatabaseFileSet files = DatabaseFileSet::InDirectory(folder / "db");
    std::filesystem::create_directories(folder / "db");
    testing::CreateSmallCatalogue(files.database_path);
    ASSERT_TRUE(WriteDatabaseManifest(files.manifest_path, files.database_path, "v1"));
    Route trickle{200, "version=v2\nsha256=00\nsize_bytes=1\nencrypted=0\n"};
    // The manifest has 46 bytes, so at one byte every 500 ms it would take about 23 s; the 1 s
    // deadline cuts it off after a few bytes.
    trickle.trickle_ms = 500;
    server_.Serve("/api/downloads/db/prod/manifest/projectors.manifest", trickle);
    ScopedEnvironment server("HALYX_SERVER", server_.base_url());
    ScopedEnvironment deadline(kRequestDeadlineVariable, "1");

    DatabaseDownloadRequest request;
    request.database_path = files.database_path;
    request.manifest_path = files.manifest_path;
    // The second mode runs straight after the first was cut off. If the first run had kept the
    // flag, the second would report busy instead of a failed transfer.
    for (const std::int32_t mode : {kDownloadModeCheck, kDownloadModeForced}) {
        request.mode = mode;
        const DatabaseDownloadResult result = RunDatabaseDownload(request);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.busy);
        EXPECT_EQ(result.code, kDownloadTransferFailed);
        // The download puts its own prefix before the client's message and keeps the rest word for
        // word, so the cause stays readable.
        EXPECT_EQ(result.message, "Failed to fetch the server manifest: the request to " + Endpoint() +
                                      " took longer than 1 s");
        EXPECT_FALSE(IsDatabaseDownloadRunning());
    }
}

}  // namespace
}  // namespace common_ketra
