// Any bytes as report text: RbWinAnsi writes only code-page bytes, RbTextWidth a sane width, and RbWrapLines
// (at widths and a size taken from the first two bytes, zero, negative and NaN among them) ends with lines
// that keep the text, never cut a character and stay within their widths unless they are one character.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../source/tests/report_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string fault =
        cinema::report_checks::TextFault(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
