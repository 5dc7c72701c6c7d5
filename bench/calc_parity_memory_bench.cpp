// Memory of the engine function runner against the size of its cases file: a 20 MB file of recorded lot
// "adapter" cases replayed by RunParityRequest, with the heap's peak counted by this binary's operator new.
// Beside it, as the reference, the same file parsed whole and dumped whole (what a runner that holds the
// whole report needs at least). The counters give both peaks as multiples of the file; the goal is at
// most 10. A brief run replays a 1 MB file.
#include <benchmark/benchmark.h>
#include <malloc.h>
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
#include "ratio_reporter.h"

namespace {

std::atomic<std::size_t> g_current{0};
std::atomic<std::size_t> g_peak{0};

// Blocks are counted by their usable size, which a free finds again: the pointer handed out is the block
// itself, as leak checkers and the libraries that keep blocks until exit expect.
void* Allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block) throw std::bad_alloc();
    const std::size_t bytes = malloc_usable_size(block);
    const std::size_t now = g_current.fetch_add(bytes) + bytes;
    std::size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return block;
}

void Release(void* pointer) {
    if (!pointer) return;
    g_current.fetch_sub(malloc_usable_size(pointer));
    std::free(pointer);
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
        const std::size_t size = halyx_bench::Sized<std::size_t>(20u * 1000 * 1000, 1000u * 1000);
        for (int i = 0; bytes < size; ++i) {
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
        if (!run.placed || run.report.value("failed", -1) != 0) {
            state.SkipWithError(run.summary.c_str());
            break;
        }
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

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(argc, argv, {}, {}, [](const halyx_bench::RatioReporter& r) {
        std::printf("\npeak heap per byte of the cases file:\n");
        halyx_bench::PrintGoal("the runner", r.Counter("BM_RunnerStreamsTheReport", "peak_per_file_byte"),
                               10.0, "x");
        if (const auto whole = r.Counter("BM_WholeDocumentReference", "peak_per_file_byte")) {
            std::printf("  %-52s %8.3g x  (the reference, without a goal)\n",
                        "the file parsed and dumped whole", *whole);
        }
    });
}
