// Opening a 50 MB enciphered, packed catalogue (decipher, unpack, deserialise) against the same plain file, and
// the catalogue's own SHA-256 against OpenSSL's on 100 MB. Both comparisons are printed as ratios.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "db/catalogue_cipher.h"
#include "db/database_connection.h"
#include "db/database_key_holder.h"
#include "util/sha256.h"

namespace {

using namespace common_ketra;

struct CatalogueFiles {
    std::filesystem::path folder;
    std::filesystem::path plain;
    std::filesystem::path enciphered;

    CatalogueFiles() {
        folder = std::filesystem::temp_directory_path() / ("halyx-open-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        plain = folder / "projectors.db";
        enciphered = folder / "projectors.db.enc";
        sqlite3* db = nullptr;
        sqlite3_open(plain.c_str(), &db);
        // About 50 MB of model documents, half of each compressible like the JSON they stand for.
        sqlite3_exec(db,
                     "CREATE TABLE Model3D (IdModel3D INTEGER PRIMARY KEY, Model3DName TEXT, FileFormat TEXT,"
                     " ModelFile BLOB);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 42000)"
                     " INSERT INTO Model3D (Model3DName, FileFormat, ModelFile) SELECT 'model-' || i, 'json',"
                     " '{\"vertices\":\"' || hex(randomblob(250)) || substr(hex(zeroblob(300)), 1, 600) || '\"}'"
                     " FROM n;",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        std::vector<std::uint8_t> key(kCatalogueKeyBytes), iv(kCatalogueIvBytes);
        RAND_bytes(key.data(), static_cast<int>(key.size()));
        RAND_bytes(iv.data(), static_cast<int>(iv.size()));
        std::ifstream in(plain, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EncryptBytesToFile(PackDatabaseContainer(bytes), key, iv, enciphered);
        DatabaseKeyHolder::Instance().Store(key, iv);
        std::printf("catalogue: %.1f MB plain, %.1f MB enciphered and packed\n",
                    std::filesystem::file_size(plain) / 1e6, std::filesystem::file_size(enciphered) / 1e6);
    }
    ~CatalogueFiles() { std::filesystem::remove_all(folder); }
};

const CatalogueFiles& Files() {
    static CatalogueFiles files;
    return files;
}

void OpenAndCount(const std::filesystem::path& path, benchmark::State& state) {
    sqlite3* db = OpenDatabaseConnection(path);
    if (!db) {
        state.SkipWithError("catalogue did not open");
        return;
    }
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM Model3D", -1, &statement, nullptr);
    sqlite3_step(statement);
    benchmark::DoNotOptimize(sqlite3_column_int(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

void BM_OpenPlainCatalogue(benchmark::State& state) {
    const CatalogueFiles& files = Files();
    for (auto _ : state) OpenAndCount(files.plain, state);
}
BENCHMARK(BM_OpenPlainCatalogue)->Unit(benchmark::kMillisecond);

// Every iteration deciphers and unpacks afresh: the image cache is emptied first.
void BM_OpenEncipheredCatalogue(benchmark::State& state) {
    const CatalogueFiles& files = Files();
    for (auto _ : state) {
        ResetDecipheredDatabaseCache();
        OpenAndCount(files.enciphered, state);
    }
}
BENCHMARK(BM_OpenEncipheredCatalogue)->Unit(benchmark::kMillisecond);

// Later opens of the same file version hit the deciphered image.
void BM_OpenEncipheredCatalogueCached(benchmark::State& state) {
    const CatalogueFiles& files = Files();
    OpenAndCount(files.enciphered, state);
    for (auto _ : state) OpenAndCount(files.enciphered, state);
}
BENCHMARK(BM_OpenEncipheredCatalogueCached)->Unit(benchmark::kMillisecond);

const std::vector<std::uint8_t>& HundredMegabytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(100u * 1000u * 1000u);
        RAND_bytes(b.data(), static_cast<int>(b.size()));
        return b;
    }();
    return bytes;
}

void BM_Sha256Own(benchmark::State& state) {
    const auto& bytes = HundredMegabytes();
    for (auto _ : state) benchmark::DoNotOptimize(Sha256::Of(bytes.data(), bytes.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Sha256Own)->Unit(benchmark::kMillisecond);

void BM_Sha256OpenSsl(benchmark::State& state) {
    const auto& bytes = HundredMegabytes();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Sha256OpenSsl)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio(const char* label, const std::string& numerator, const std::string& denominator) const {
        const auto n = times.find(numerator);
        const auto d = times.find(denominator);
        if (n == times.end() || d == times.end() || d->second <= 0) return;
        std::printf("%s: %.2f\n", label, n->second / d->second);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("enciphered open / plain open", "BM_OpenEncipheredCatalogue", "BM_OpenPlainCatalogue");
    reporter.PrintRatio("cached enciphered open / plain open", "BM_OpenEncipheredCatalogueCached", "BM_OpenPlainCatalogue");
    reporter.PrintRatio("own SHA-256 / OpenSSL SHA-256", "BM_Sha256Own", "BM_Sha256OpenSsl");
    benchmark::Shutdown();
    return 0;
}
