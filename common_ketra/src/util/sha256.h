// SHA-256 (FIPS 180-4), streaming, through OpenSSL's digest with one algorithm object fetched per process.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace common_ketra {

class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    // std::bad_alloc when OpenSSL has no memory for the digest's state.
    Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    ~Sha256();

    void Update(const void* data, std::size_t size);
    void Update(std::string_view text) { Update(text.data(), text.size()); }
    // Applies the padding and answers the digest; the object starts afresh afterwards.
    Digest Finish();

    static Digest Of(const void* data, std::size_t size);

private:
    struct ContextFree {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, ContextFree> context_;
};

// 64 lowercase hexadecimal digits.
std::string DigestToHex(const Sha256::Digest& digest);

}  // namespace common_ketra
