// Signed change lists: the signature front (the package's first line, its Base64 and the Ed25519 check) and
// the body (the change list reader and every change applied to a catalogue, then rolled back). The first byte
// picks the mode: the input as a package as it comes, or the input as a change list that this target signs
// with its fixed test key, so that the body is reached.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../common_ketra/tests/update_text_checks.h"
#include "db/database_writer.h"
#include "net/change_list.h"
#include "util/sha256.h"

namespace {

using namespace common_ketra;

// A test key, made from a fixed seed so that a finding reproduces; it signs nothing but these inputs.
struct TestKey {
    EVP_PKEY* key = nullptr;
    std::string public_pem;
    TestKey() {
        const Sha256::Digest seed = Sha256::Of("halyx change-list fuzz test key", 31);
        key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size());
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, key);
        char* pem = nullptr;
        const long length = BIO_get_mem_data(bio, &pem);
        public_pem.assign(pem, static_cast<std::size_t>(length));
        BIO_free(bio);
    }
    std::string Sign(const std::string& body) const {
        std::vector<std::uint8_t> signature(64);
        std::size_t length = signature.size();
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key);
        EVP_DigestSign(context, signature.data(), &length,
                       reinterpret_cast<const unsigned char*>(body.data()), body.size());
        EVP_MD_CTX_free(context);
        return "signature=" + EncodeBase64(signature) + "\n" + body;
    }
};

const TestKey& Key() {
    static const TestKey* key = new TestKey();
    return *key;
}

// A catalogue in the current layout with a few rows, kept open for the whole run.
DatabaseWriter& Writer() {
    static DatabaseWriter* writer = [] {
        const auto folder =
            std::filesystem::temp_directory_path() / ("halyx-fuzz-changes-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        auto* w = new DatabaseWriter(folder / "catalogue.db");
        if (!w->MigrateDatabaseSchema()) std::abort();
        w->UpsertBrand(1, "Zephyr");
        w->UpsertBrand(2, "Aurora");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(
                std::filesystem::temp_directory_path() / ("halyx-fuzz-changes-" + std::to_string(::getpid())),
                ignored);
        });
        return w;
    }();
    return *writer;
}

void ApplyAll(const std::string& text) {
    const std::string fault = update_text_checks::ChangeListFault(text, &Writer());
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string body;
    std::string message;
    if (data[0] % 2 == 0) {
        if (OpenSignedPackage(text, Key().public_pem, body, &message)) ApplyAll(body);
    } else {
        if (!OpenSignedPackage(Key().Sign(text), Key().public_pem, body, &message) || body != text)
            std::abort();
        ApplyAll(body);
    }
    return 0;
}
