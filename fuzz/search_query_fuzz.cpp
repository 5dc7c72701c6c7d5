// Any bytes as the projector search's line, against the catalogue of the build's plugin root: every property
// of search_query_checks.h must hold. The first byte picks the selected model, the last the field the line
// is rewritten for; the first eight bytes, read as a double and as two integers, also go through the number
// texts and the lumens gadgets' clamp.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "../source/tests/search_query_checks.h"
#include "database_access.h"
#include "plugin_fuzz_start.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

const std::shared_ptr<const common_ketra::ProjectorDatabase>& Catalogue() {
    static const auto* database = [] {
        halyx_fuzz::StartPluginOnce();
        auto* shared =
            new std::shared_ptr<const common_ketra::ProjectorDatabase>(cinema::AcquireProjectorDatabase());
        if (!*shared || (*shared)->Projectors().empty()) Fail("the plugin root has no catalogue");
        return shared;
    }();
    return *database;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace cinema;
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::uint32_t model = size > 0 ? data[0] : 0u;
    const std::uint32_t field = size > 0 ? data[size - 1] : 0u;
    if (const std::string fault = search_query_checks::SearchLineFault(line, Catalogue(), model, field);
        !fault.empty())
        Fail(fault);
    if (size >= sizeof(double)) {
        double x = 0.0;
        std::memcpy(&x, data, sizeof x);
        if (const std::string fault = search_query_checks::NumberTextsFault(x); !fault.empty()) Fail(fault);
        std::int32_t ints[2] = {0, 0};
        std::memcpy(ints, data, sizeof ints);
        const LumensGadgetValues clamped = ClampLumensGadgetValues(ints[0], ints[1], ints[0] ^ ints[1]);
        if (clamped.min < 0 || clamped.max < 0) Fail("a lumens gadget below 0");
    }
    return 0;
}
