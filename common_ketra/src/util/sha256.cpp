#include "util/sha256.h"

#include <openssl/evp.h>

#include <new>
#include <stdexcept>

namespace common_ketra {

namespace {

// Fetched once per process (an implicit fetch per digest costs more than hashing a kilobyte); the built-in
// getter serves when fetching fails.
const EVP_MD* Sha256Algorithm() {
    static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched ? fetched : EVP_sha256();
}

void Start(EVP_MD_CTX* context) {
    if (EVP_DigestInit_ex2(context, Sha256Algorithm(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

}  // namespace

void Sha256::ContextFree::operator()(evp_md_ctx_st* context) const {
    EVP_MD_CTX_free(context);
}

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
    if (!context_) throw std::bad_alloc();
    Start(context_.get());
}

Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::Update(const void* data, std::size_t size) {
    if (size > 0) EVP_DigestUpdate(context_.get(), data, size);
}

Sha256::Digest Sha256::Finish() {
    Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_.get(), digest.data(), &length);
    Start(context_.get());
    return digest;
}

Sha256::Digest Sha256::Of(const void* data, std::size_t size) {
    // One digest state per thread, started afresh by every Finish, saves a context allocation per call.
    thread_local Sha256 hash;
    hash.Update(data, size);
    return hash.Finish();
}

std::string DigestToHex(const Sha256::Digest& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (std::uint8_t b : digest) {
        text.push_back(kHex[b >> 4]);
        text.push_back(kHex[b & 0x0f]);
    }
    return text;
}

}  // namespace common_ketra
