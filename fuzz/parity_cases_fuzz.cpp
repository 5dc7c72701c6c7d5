// Cases files through the engine function runner's reader, its comparison and its report writer: any file
// must end in a report or an error text, never in a crash, a hang or undefined behaviour. The first byte
// picks the lot: 0 an echo lot (so that the comparison meets any value), then every lot of the runner's
// table in its order ("adapter", "L1", "L2", ... "L18"), the plugin started as the host program starts it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../source/tests/parity_cases_checks.h"
#include "plugin_fuzz_start.h"

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        const auto path =
            std::filesystem::temp_directory_path() / ("halyx-fuzz-cases-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Folder(), ignored);
        });
        return path;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace cinema;
    halyx_fuzz::StartPluginOnce();
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto lots = ParityLots();
    const std::size_t pick = data[0] % (lots.size() + 1);
    std::string fault;
    if (pick == 0) {
        fault = parity_cases_checks::ParityRunFault(text, "echo", parity_cases_checks::kEchoLots, Folder());
    } else {
        fault = parity_cases_checks::ParityRunFault(text, lots[pick - 1].name, lots, Folder());
    }
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
