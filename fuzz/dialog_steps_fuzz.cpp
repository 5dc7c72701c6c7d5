// Any bytes as a dialog script whose steps then run against an open dialog with a gadget of every kind a
// step reaches: every property of dialog_steps_checks.h must hold. Snapshots go to one file of the run's
// scratch folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "../host/tests/dialog_steps_checks.h"

namespace {

// Never destroyed: the exit handler that removes its folder runs after the static destructors.
const std::filesystem::path& Snapshot() {
    static const std::filesystem::path* file = [] {
        const auto folder =
            std::filesystem::temp_directory_path() / ("halyx-fuzz-steps-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Snapshot().parent_path(), ignored);
        });
        return new std::filesystem::path(folder / "snapshot.png");
    }();
    return *file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string fault = cinema::dialog_steps_checks::DialogStepsFault(
        std::string_view(reinterpret_cast<const char*>(data), size), Snapshot());
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
