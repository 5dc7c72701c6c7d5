// The catalogue's SHA-256 against OpenSSL's best use (a fetched algorithm and a reused context) on 1 KB, 1 MB
// and 64 MB, and the file digest against fread in 1 MB blocks into the same OpenSSL digest.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "db/database_manifest.h"
#include "ratio_reporter.h"
#include "util/sha256.h"

namespace {

using namespace common_ketra;

// The file's and the largest block's size: 64 MB, 1 MB in a brief run (which hashes only 1 KB blocks).
const std::size_t kFileBytes = halyx_bench::Sized<std::size_t>(64u << 20, 1u << 20);

// Filled once, on the first call, and then shared: both digests hash the first bytes of this one
// buffer, and the file holds the same content. A block size above kFileBytes would read past its
// end.
const std::vector<std::uint8_t>& RandomBytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(kFileBytes);
        RAND_bytes(b.data(), static_cast<int>(b.size()));
        return b;
    }();
    return bytes;
}

struct RandomFile {
    std::filesystem::path path;
    RandomFile() {
        // The process id keeps two runs at the same time from writing and removing each other's
        // file.
        path = std::filesystem::temp_directory_path() /
               ("halyx-sha-bench-" + std::to_string(::getpid()) + ".bin");
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(RandomBytes().data()),
                  static_cast<std::streamsize>(kFileBytes));
    }
    ~RandomFile() { std::filesystem::remove(path); }
};

// Written on the first call and kept for both file benchmarks; the static object's destructor
// removes it when the program exits normally.
const RandomFile& File() {
    static RandomFile file;
    return file;
}

// The digest is fetched and the context allocated once, outside the timed loops; a fetch per hash
// would weigh most on the 1 KB blocks. The struct owns both pointers, so a copy would free them
// twice.
struct OpenSslDigest {
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~OpenSslDigest() {
        EVP_MD_CTX_free(context);
        EVP_MD_free(md);
    }
};

void BM_Sha256Ours(benchmark::State& state) {
    const auto& bytes = RandomBytes();
    const auto size = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(Sha256::Of(bytes.data(), size));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_Sha256OpenSsl(benchmark::State& state) {
    const auto& bytes = RandomBytes();
    const auto size = static_cast<std::size_t>(state.range(0));
    OpenSslDigest digest;
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        // Finishing a digest ends its use, so the reused context is set up again before each
        // message.
        EVP_DigestInit_ex2(digest.context, digest.md, nullptr);
        EVP_DigestUpdate(digest.context, bytes.data(), size);
        EVP_DigestFinal_ex(digest.context, out, &length);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// Called while the program's globals are being set up, so kFileBytes has to stay defined above the
// registrations.
void OnEachSize(benchmark::internal::Benchmark* b) {
    halyx_bench::Args(b->Unit(benchmark::kMicrosecond),
                      {1 << 10, 1 << 20, static_cast<std::int64_t>(kFileBytes)})
        ->Repetitions(halyx_bench::Repetitions());
}
BENCHMARK(BM_Sha256Ours)->Apply(OnEachSize);
BENCHMARK(BM_Sha256OpenSsl)->Apply(OnEachSize);

void BM_Sha256FileOurs(benchmark::State& state) {
    const RandomFile& file = File();
    for (auto _ : state) {
        // A SHA-256 digest of 32 bytes is 64 hex digits; another length is taken as a failure.
        if (Sha256File(file.path).size() != 64) state.SkipWithError("file was not hashed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_Sha256FileOurs)->Unit(benchmark::kMillisecond)->Repetitions(halyx_bench::Repetitions());

void BM_Sha256FileFreadOpenSsl(benchmark::State& state) {
    const RandomFile& file = File();
    OpenSslDigest digest;
    std::vector<unsigned char> block(1 << 20);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        // Opening and closing are timed too, as Sha256File is given only a path.
        std::FILE* in = std::fopen(file.path.c_str(), "rb");
        EVP_DigestInit_ex2(digest.context, digest.md, nullptr);
        std::size_t got = 0;
        // Only the bytes actually read are hashed, so a short last block adds nothing left from
        // the one before. A 64 MB file takes 64 full reads, then the read that returns 0 ends the
        // loop.
        while ((got = std::fread(block.data(), 1, block.size(), in)) > 0)
            EVP_DigestUpdate(digest.context, block.data(), got);
        EVP_DigestFinal_ex(digest.context, out, &length);
        std::fclose(in);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_Sha256FileFreadOpenSsl)->Unit(benchmark::kMillisecond)->Repetitions(halyx_bench::Repetitions());

}  // namespace

int main(int argc, char** argv) {
    // The number after the slash is the registered block size in bytes, so 1 << 10 gives /1024; a
    // changed size in OnEachSize must be changed here too.
    std::vector<halyx_bench::Ratio> ratios = {
        {"Sha256 / OpenSSL, 1 KB", "BM_Sha256Ours/1024", "BM_Sha256OpenSsl/1024", 1.1}};
    if (!halyx_bench::Brief()) {
        ratios.push_back(
            {"Sha256 / OpenSSL, 1 MB", "BM_Sha256Ours/1048576", "BM_Sha256OpenSsl/1048576", 1.1});
        ratios.push_back(
            {"Sha256 / OpenSSL, 64 MB", "BM_Sha256Ours/67108864", "BM_Sha256OpenSsl/67108864", 1.1});
    }
    ratios.push_back({"Sha256File / fread + EVP, " + std::to_string(kFileBytes >> 20) + " MB file",
                      "BM_Sha256FileOurs", "BM_Sha256FileFreadOpenSsl", 1.2});
    return halyx_bench::RunWithRatios(argc, argv, ratios);
}
