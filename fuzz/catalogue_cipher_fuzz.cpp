// The front of an enciphered catalogue, with a fixed test key: the file is deciphered, unpacked when it is a
// packed container and checked as a SQLite image, as the updater and the catalogue opener do. The first byte
// picks the form: the rest of the input as the file itself (random cipher text), or as the plain bytes that
// are enciphered into the file first (so that containers and images are reached).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "db/catalogue_cipher.h"
#include "db/database_connection.h"
#include "db/database_key_holder.h"
#include "db/projector_database.h"
#include "net/catalogue_install.h"

namespace {

const std::vector<std::uint8_t> kKey(32, 0x42);
const std::vector<std::uint8_t> kIv(16, 0x24);

const std::filesystem::path& FuzzFile() {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("halyx-cipher-fuzz-" + std::to_string(::getpid()) + ".enc");
    return file;
}

// The file and the side files SQLite may make beside it (a plain image in write-ahead-log form), removed
// after every input, since a run ends without running exit handlers.
void RemoveFuzzFiles() {
    std::error_code ignored;
    for (const char* side : {"", "-wal", "-shm", "-journal"}) {
        std::filesystem::remove(FuzzFile().string() + side, ignored);
    }
}

void WriteFile(const std::vector<std::uint8_t>& bytes) {
    std::FILE* out = std::fopen(FuzzFile().c_str(), "wb");
    if (!out) std::abort();
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace common_ketra;
    if (size == 0) return 0;
    const std::vector<std::uint8_t> rest(data + 1, data + size);
    if (data[0] % 2 == 0) {
        WriteFile(rest);
    } else if (!EncryptBytesToFile(rest, kKey, kIv, FuzzFile())) {
        std::abort();
    }

    std::vector<std::uint8_t> plain;
    std::string message;
    const bool deciphered = DecryptFileToMemory(FuzzFile(), kKey, kIv, &plain, &message);
    if (data[0] % 2 == 1 && (!deciphered || plain != rest)) std::abort();

    ByteBuffer image;
    if (ReadCatalogueImage(FuzzFile(), kKey, kIv, image, &message)) {
        if (!StartsWithSqliteHeader(image.Bytes())) std::abort();
        const std::vector<std::uint8_t> before(image.begin(), image.end());
        CheckCatalogueImage(image, nullptr, &message);
        if (!std::equal(image.begin(), image.end(), before.begin(), before.end())) std::abort();
    }

    // The catalogue opener and the reader over the same file, through the process's key holder.
    DatabaseKeyHolder::Instance().Store(kKey, kIv);
    ResetDecipheredDatabaseCache();
    ProjectorDatabase database(FuzzFile());
    database.Load();
    RemoveFuzzFiles();
    return 0;
}
