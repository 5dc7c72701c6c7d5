// Memory of the engine function runner against the size of its cases file: a 20 MB file of recorded lot
// "adapter" cases replayed by RunParityRequest, with the heap's peak counted by this binary's operator new.
// Beside it, as the reference, the same file parsed whole and dumped whole (what a runner that holds the
// whole report needs at least). The counters give both peaks as multiples of the file; the goal is at
// most 10.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "function_catalogue/calc_parity.h"

namespace {

std::atomic<std::size_t> g_current{0};
std::atomic<std::size_t> g_peak{0};

void* Allocate(std::size_t size) {
    // The size is kept in front of the block, so that a free knows it.
    auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
    if (!block) throw std::bad_alloc();
    *block = size;
    const std::size_t now = g_current.fetch_add(size) + size;
    std::size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}

void Release(void* pointer) {
    if (!pointer) return;
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(pointer) - sizeof(std::max_align_t));
    g_current.fetch_sub(*block);
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* pointer) noexcept {
    Release(pointer);
}
void operator delete[](void* pointer) noexcept {
    Release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
    Release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    Release(pointer);
}

namespace {

namespace fs = std::filesystem;

struct CasesFile {
    fs::path folder = fs::temp_directory_path() / ("halyx-parity-bench-" + std::to_string(::getpid()));
    fs::path cases = folder / "cases.json";
    std::size_t bytes = 0;

    CasesFile() {
        fs::create_directories(folder);
        std::ofstream out(cases, std::ios::binary);
        out << "{\"tolerance\": 1e-6, \"cases\": [";
        for (int i = 0; bytes < 20u * 1000 * 1000; ++i) {
            const double x = i * 0.37, y = i * -1.25, z = i * 2.5;
            std::ostringstream c;
            c.precision(17);
            c << (i ? ",\n" : "\n") << "{\"name\": \"case " << i
              << "\", \"function\": \"ToKetraPoint\", \"input\": "
              << "{\"c4d\": [" << x << ", " << y << ", " << z << "]}, \"expected\": {\"ketra\": [" << x / 100
              << ", " << z / 100 << ", " << y / 100 << "]}}";
            out << c.str();
            bytes += c.str().size();
        }
        out << "]}\n";
        out.close();
        bytes = fs::file_size(cases);
        std::printf("cases file: %.1f MB\n", bytes / 1e6);
    }
    ~CasesFile() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

const CasesFile& File() {
    static const CasesFile file;
    return file;
}

void ReportPeak(benchmark::State& state, std::size_t base) {
    state.counters["file_MB"] = File().bytes / 1e6;
    state.counters["peak_MB"] = (g_peak.load() - base) / 1e6;
    state.counters["peak_per_file_byte"] = static_cast<double>(g_peak.load() - base) / File().bytes;
}

void BM_RunnerStreamsTheReport(benchmark::State& state) {
    const std::string report = (File().folder / "report.json").string();
    for (auto _ : state) {
        const std::size_t base = g_current.load();
        g_peak.store(base);
        const cinema::ParityRunResult run =
            cinema::RunParityRequest({"adapter", File().cases.string(), report}, cinema::ParityLots());
        if (!run.placed || run.report.value("failed", -1) != 0) state.SkipWithError(run.summary.c_str());
        ReportPeak(state, base);
    }
}

void BM_WholeDocumentReference(benchmark::State& state) {
    for (auto _ : state) {
        const std::size_t base = g_current.load();
        g_peak.store(base);
        std::ifstream in(File().cases, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const nlohmann::json cases = nlohmann::json::parse(text.str());
        const std::string dumped = cases.dump(2);
        benchmark::DoNotOptimize(dumped.data());
        ReportPeak(state, base);
    }
}

}  // namespace

BENCHMARK(BM_RunnerStreamsTheReport)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeDocumentReference)->Iterations(1)->Unit(benchmark::kMillisecond);
