// Any bytes typed into a number field of the configuration panel's custom sheet: the first byte picks the
// row, the second the lens type the sheet was built for, the rest is the text; every property of
// config_text_checks.h must hold.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../source/tests/config_text_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const std::string fault = cinema::config_text_checks::ConfigTextFault(
        data[0], data[1], std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
