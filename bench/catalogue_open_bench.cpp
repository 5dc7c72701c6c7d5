// Opening a 57 MB catalogue and counting its rows: the plain file against the same bytes enciphered, and
// enciphered inside a packed container (flushed every MiB as the packer writes it, its pieces inflated side
// by side; and as one stream, as files packed before the flushes hold it). Every enciphered open deciphers
// afresh (the image cache is emptied first), except in the cached case.
#include <benchmark/benchmark.h>
#include <openssl/rand.h>
#include <sqlite3.h>
#include <zlib.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "db/catalogue_cipher.h"
#include "db/database_connection.h"
#include "db/database_key_holder.h"
#include "ratio_reporter.h"

namespace {

using namespace common_ketra;

// The model documents of the catalogue (a tenth in a brief run).
const int kModels = halyx_bench::Sized(42000, 4200);

// The container as the packer wrote it before the flushes: the header, then one zlib stream.
std::vector<std::uint8_t> OneStreamContainer(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> packed = PackDatabaseContainer({});
    packed.resize(16);
    for (int i = 0; i < 7; ++i)
        packed[8 + i] = static_cast<std::uint8_t>(std::uint64_t{bytes.size()} >> (8 * i));
    uLongf bound = compressBound(static_cast<uLong>(bytes.size()));
    packed.resize(16 + bound);
    compress2(packed.data() + 16, &bound, bytes.data(), static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION);
    packed.resize(16 + bound);
    return packed;
}

struct CatalogueFiles {
    std::filesystem::path folder;
    std::filesystem::path plain;
    std::filesystem::path enciphered;
    std::filesystem::path packed;
    std::filesystem::path one_stream;

    CatalogueFiles() {
        folder = std::filesystem::temp_directory_path() / ("halyx-open-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        plain = folder / "projectors.db";
        enciphered = folder / "enciphered.db.enc";
        packed = folder / "packed.db.enc";
        one_stream = folder / "one-stream.db.enc";
        sqlite3* db = nullptr;
        sqlite3_open(plain.c_str(), &db);
        // About 57 MB of model documents (a tenth in a brief run), half of each compressible like the JSON
        // they stand for.
        const std::string rows = std::to_string(kModels);
        const std::string sql =
            "CREATE TABLE Model3D (IdModel3D INTEGER PRIMARY KEY, Model3DName TEXT, FileFormat TEXT,"
            " ModelFile BLOB);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            rows +
            ")"
            " INSERT INTO Model3D (Model3DName, FileFormat, ModelFile) SELECT 'model-' || i, 'json',"
            " '{\"vertices\":\"' || hex(randomblob(250)) || substr(hex(zeroblob(300)), 1, 600) || '\"}'"
            " FROM n;";
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        std::vector<std::uint8_t> key(kCatalogueKeyBytes), iv(kCatalogueIvBytes);
        RAND_bytes(key.data(), static_cast<int>(key.size()));
        RAND_bytes(iv.data(), static_cast<int>(iv.size()));
        std::ifstream in(plain, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        EncryptBytesToFile(bytes, key, iv, enciphered);
        EncryptBytesToFile(PackDatabaseContainer(bytes), key, iv, packed);
        EncryptBytesToFile(OneStreamContainer(bytes), key, iv, one_stream);
        DatabaseKeyHolder::Instance().Store(key, iv);
        std::printf("catalogue: %.1f MB plain, %.1f MB enciphered, %.1f MB enciphered and packed\n",
                    std::filesystem::file_size(plain) / 1e6, std::filesystem::file_size(enciphered) / 1e6,
                    std::filesystem::file_size(packed) / 1e6);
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
    if (sqlite3_step(statement) != SQLITE_ROW || sqlite3_column_int(statement, 0) != kModels) {
        state.SkipWithError("catalogue did not count");
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

void BM_OpenPlainCatalogue(benchmark::State& state) {
    const CatalogueFiles& files = Files();
    for (auto _ : state) OpenAndCount(files.plain, state);
}
BENCHMARK(BM_OpenPlainCatalogue)->Unit(benchmark::kMillisecond)->Repetitions(halyx_bench::Repetitions());

void BM_OpenEncipheredCatalogue(benchmark::State& state) {
    const CatalogueFiles& files = Files();
    for (auto _ : state) {
        ResetDecipheredDatabaseCache();
        OpenAndCount(files.enciphered, state);
    }
}
BENCHMARK(BM_OpenEncipheredCatalogue)->Unit(benchmark::kMillisecond)->Repetitions(halyx_bench::Repetitions());

void BM_OpenPackedCatalogue(benchmark::State& state) {
    const CatalogueFiles& files = Files();
    for (auto _ : state) {
        ResetDecipheredDatabaseCache();
        OpenAndCount(files.packed, state);
    }
}
BENCHMARK(BM_OpenPackedCatalogue)->Unit(benchmark::kMillisecond)->Repetitions(halyx_bench::Repetitions());

void BM_OpenOneStreamPackedCatalogue(benchmark::State& state) {
    const CatalogueFiles& files = Files();
    for (auto _ : state) {
        ResetDecipheredDatabaseCache();
        OpenAndCount(files.one_stream, state);
    }
}
BENCHMARK(BM_OpenOneStreamPackedCatalogue)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(halyx_bench::Repetitions());

// Later opens of the same file version hit the deciphered image.
void BM_OpenEncipheredCatalogueCached(benchmark::State& state) {
    const CatalogueFiles& files = Files();
    ResetDecipheredDatabaseCache();
    OpenAndCount(files.packed, state);
    for (auto _ : state) OpenAndCount(files.packed, state);
}
BENCHMARK(BM_OpenEncipheredCatalogueCached)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(halyx_bench::Repetitions());

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"enciphered open / plain open", "BM_OpenEncipheredCatalogue", "BM_OpenPlainCatalogue", 1.2},
         {"enciphered packed open / plain open", "BM_OpenPackedCatalogue", "BM_OpenPlainCatalogue", 2.5},
         {"packed as one stream (older files) / plain open", "BM_OpenOneStreamPackedCatalogue",
          "BM_OpenPlainCatalogue", 0},
         {"cached enciphered open / plain open", "BM_OpenEncipheredCatalogueCached", "BM_OpenPlainCatalogue",
          0}});
}
