// Any bytes as a dialog script given to the plugin's windows on the outdoor facade venue, as the host program
// runs "-open VENUE -command ID -dialog_script FILE": every property of command_windows_checks.h must hold.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "../source/tests/command_windows_checks.h"
#include "halyx_build_paths.h"
#include "plugin_fuzz_start.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// Never destroyed, like every static of the target.
const std::string& VenueText() {
    static const std::string* text = [] {
        std::ifstream in(
            std::filesystem::path(HALYX_SOURCE_DIR) / "examples" / "venues" / "outdoor_facade.json",
            std::ios::binary);
        auto* read = new std::string(std::istreambuf_iterator<char>(in), {});
        if (read->empty()) Fail("the outdoor facade venue does not read");
        return read;
    }();
    return *text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    halyx_fuzz::StartPluginOnce();
    const std::string fault = cinema::command_windows_checks::CommandWindowsFault(
        std::string_view(reinterpret_cast<const char*>(data), size), VenueText());
    if (!fault.empty()) Fail(fault);
    return 0;
}
