#include "db/catalogue_cipher.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <fstream>
#include <memory>
#include <system_error>

#include "util/atomic_file.h"

namespace common_ketra {

namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

bool Fail(std::vector<std::uint8_t>* output, std::string* message, const char* text) {
    if (output) output->clear();
    if (message) *message = text;
    return false;
}

constexpr std::size_t kCipherReadBlock = 65536;
constexpr char kPackedMagic[4] = {'H', 'L', 'X', 'Z'};
constexpr std::size_t kPackedHeaderBytes = 16;

}  // namespace

bool DecryptFileToMemory(const std::filesystem::path& path, const std::vector<std::uint8_t>& key,
                         const std::vector<std::uint8_t>& iv, std::vector<std::uint8_t>* output,
                         std::string* message) {
    if (!output) return Fail(nullptr, message, "output must not be null");
    output->clear();
    if (key.size() != kCatalogueKeyBytes || iv.size() != kCatalogueIvBytes) {
        return Fail(output, message, "invalid AES-256-CBC key or IV length");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(output, message, "unable to open input file");
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) return Fail(output, message, "unable to create OpenSSL cipher context");
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1) {
        return Fail(output, message, "AES decryption failed");
    }
    std::error_code size_error;
    const auto file_size = std::filesystem::file_size(path, size_error);
    if (!size_error) output->reserve(static_cast<std::size_t>(file_size) + EVP_MAX_BLOCK_LENGTH);

    std::vector<unsigned char> block(kCipherReadBlock);
    std::vector<unsigned char> plain(kCipherReadBlock + EVP_MAX_BLOCK_LENGTH);
    while (in) {
        in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        int written = 0;
        if (EVP_DecryptUpdate(context.get(), plain.data(), &written, block.data(), static_cast<int>(got)) != 1) {
            return Fail(output, message, "AES decryption failed");
        }
        output->insert(output->end(), plain.begin(), plain.begin() + written);
    }
    if (in.bad()) return Fail(output, message, "AES decryption failed");
    int written = 0;
    if (EVP_DecryptFinal_ex(context.get(), plain.data(), &written) != 1) {
        return Fail(output, message, "AES decryption failed");
    }
    output->insert(output->end(), plain.begin(), plain.begin() + written);
    return true;
}

bool EncryptBytesToFile(const std::vector<std::uint8_t>& plain, const std::vector<std::uint8_t>& key,
                        const std::vector<std::uint8_t>& iv, const std::filesystem::path& path,
                        std::string* message) {
    if (key.size() != kCatalogueKeyBytes || iv.size() != kCatalogueIvBytes) {
        return Fail(nullptr, message, "invalid AES-256-CBC key or IV length");
    }
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) return Fail(nullptr, message, "unable to create OpenSSL cipher context");
    std::vector<unsigned char> cipher(plain.size() + EVP_MAX_BLOCK_LENGTH);
    int written = 0;
    int final_written = 0;
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1 ||
        EVP_EncryptUpdate(context.get(), cipher.data(), &written, plain.data(), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), cipher.data() + written, &final_written) != 1) {
        return Fail(nullptr, message, "AES encryption failed");
    }
    cipher.resize(static_cast<std::size_t>(written + final_written));
    return WriteFileAtomically(path, cipher.data(), cipher.size(), message);
}

bool IsPackedDatabase(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() > 15 && bytes[0] == kPackedMagic[0] && bytes[1] == kPackedMagic[1] &&
           bytes[2] == kPackedMagic[2] && bytes[3] == kPackedMagic[3];
}

bool UnpackDatabaseContainer(const std::vector<std::uint8_t>& container, std::vector<std::uint8_t>* output,
                             std::string* message) {
    auto fail = [&](std::string text) {
        if (output) output->clear();
        if (message) *message = std::move(text);
        return false;
    };
    if (!IsPackedDatabase(container)) return fail("not a packed database");
    if (!output) return fail("no output buffer");
    output->clear();
    if (container[4] != kPackedContainerVersion) {
        return fail("unsupported container version " + std::to_string(container[4]) + " (this build reads " +
                    std::to_string(kPackedContainerVersion) + ")");
    }
    std::uint64_t announced = 0;
    for (int i = 0; i < 7; ++i) announced |= static_cast<std::uint64_t>(container[8 + i]) << (8 * i);
    if (announced > kMaxPackedDatabaseBytes) {
        return fail("container announces " + std::to_string(announced) + " bytes, beyond the accepted maximum");
    }

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return fail(std::string("cannot inflate the database container: ") + zError(Z_MEM_ERROR));
    }
    stream.next_in = const_cast<Bytef*>(container.data() + kPackedHeaderBytes);
    stream.avail_in = static_cast<uInt>(container.size() - kPackedHeaderBytes);
    // The output grows with the inflated data up to the announced size, so that a short container announcing
    // a large size costs nothing. A longer stream is inflated on into scratch space only to count its length,
    // up to the accepted maximum.
    const std::size_t target = static_cast<std::size_t>(announced);
    std::vector<std::uint8_t> scratch;
    int rc = Z_OK;
    while (true) {
        if (stream.avail_out == 0) {
            const std::size_t filled = std::min<std::size_t>(stream.total_out, target);
            if (filled < target) {
                output->resize(std::min(target, std::max<std::size_t>(output->size() * 2, 1 << 20)));
                stream.next_out = output->data() + filled;
                stream.avail_out = static_cast<uInt>(output->size() - filled);
            } else {
                if (stream.total_out > kMaxPackedDatabaseBytes) {
                    rc = Z_STREAM_END;
                    break;
                }
                scratch.resize(65536);
                stream.next_out = scratch.data();
                stream.avail_out = static_cast<uInt>(scratch.size());
            }
        }
        rc = inflate(&stream, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) break;
        if (rc == Z_BUF_ERROR && stream.avail_out == 0) continue;
        if (rc != Z_OK) break;
        if (stream.avail_in == 0 && stream.avail_out > 0) {
            rc = Z_BUF_ERROR;  // the input ended inside the stream
            break;
        }
    }
    const std::uint64_t inflated = stream.total_out;
    const std::string zlib_text = stream.msg ? stream.msg : zError(rc);
    inflateEnd(&stream);
    if (rc != Z_STREAM_END) return fail("cannot inflate the database container: " + zlib_text);
    if (inflated <= target) output->resize(static_cast<std::size_t>(inflated));
    if (inflated != announced) {
        return fail("container announces " + std::to_string(announced) + " bytes but inflated to " +
                    std::to_string(inflated));
    }
    return true;
}

std::vector<std::uint8_t> PackDatabaseContainer(const std::vector<std::uint8_t>& bytes) {
    uLongf bound = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<std::uint8_t> packed(kPackedHeaderBytes + bound, 0);
    std::copy(std::begin(kPackedMagic), std::end(kPackedMagic), packed.begin());
    packed[4] = kPackedContainerVersion;
    const std::uint64_t size = bytes.size();
    for (int i = 0; i < 7; ++i) packed[8 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    compress2(packed.data() + kPackedHeaderBytes, &bound, bytes.data(), static_cast<uLong>(bytes.size()),
              Z_BEST_COMPRESSION);
    packed.resize(kPackedHeaderBytes + bound);
    return packed;
}

}  // namespace common_ketra
