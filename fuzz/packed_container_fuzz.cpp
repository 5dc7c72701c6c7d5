// The packed database container: any bytes are refused or unpacked to exactly the announced size, and every
// container that zlib reads to its announced size unpacks to the same bytes. Announced sizes up to the
// maximum are cut to 4 MiB so that a run stays fast; larger ones are refused from the header.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "db/catalogue_cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace common_ketra;
    std::vector<std::uint8_t> container(data, data + size);
    std::uint64_t announced = 0;
    if (IsPackedDatabase(container)) {
        for (int i = 0; i < 7; ++i) announced |= static_cast<std::uint64_t>(container[8 + i]) << (8 * i);
        if (announced <= kMaxPackedDatabaseBytes) {
            announced %= std::uint64_t{4} << 20;
            for (int i = 0; i < 7; ++i) container[8 + i] = static_cast<std::uint8_t>(announced >> (8 * i));
        }
    }
    ByteBuffer out;
    std::string message;
    const bool unpacked = UnpackDatabaseContainer(container, &out, &message);
    if (unpacked != message.empty()) std::abort();
    if (!unpacked && !out.empty()) std::abort();
    if (unpacked && out.size() != announced) std::abort();
    if (!IsPackedDatabase(container) || container[4] != kPackedContainerVersion ||
        announced > kMaxPackedDatabaseBytes) {
        if (unpacked) std::abort();
        return 0;
    }

    // zlib's answer on the same stream, into a buffer of the announced size.
    std::vector<std::uint8_t> by_zlib(static_cast<std::size_t>(announced) + 1);
    uLongf length = static_cast<uLongf>(announced);
    const bool zlib_reads = uncompress(by_zlib.data(), &length, container.data() + 16,
                                       static_cast<uLong>(container.size() - 16)) == Z_OK &&
                            length == announced;
    if (unpacked != zlib_reads) std::abort();
    if (unpacked && announced > 0 && std::memcmp(by_zlib.data(), out.data(), out.size()) != 0) std::abort();
    return 0;
}
