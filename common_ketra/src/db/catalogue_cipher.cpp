#include "db/catalogue_cipher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "util/atomic_file.h"

namespace common_ketra {

namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

constexpr std::size_t kCipherBlock = 16;
// Each thread deciphers at least this much; a catalogue of a few megabytes is deciphered on the caller's
// thread.
constexpr std::size_t kMinBytesPerThread = std::size_t{8} << 20;
constexpr std::size_t kMaxCipherThreads = 4;
// The largest piece handed to one EVP call (its length is an int); a multiple of the block.
constexpr std::size_t kMaxCipherPiece = std::size_t{1} << 30;

template <typename Buffer>
bool Fail(Buffer* output, std::string* message, std::string text) {
    if (output) output->clear();
    if (message) *message = std::move(text);
    return false;
}

// Fetched once per process; the built-in getter serves when fetching fails.
const EVP_CIPHER* Aes256Cbc() {
    static EVP_CIPHER* const fetched = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    return fetched ? fetched : EVP_aes_256_cbc();
}

enum class FileRead { kRead, kCannotOpen, kTooLarge, kCannotRead };

// Reads the whole file into `output` with one read, after its size passed the maximum.
template <typename Buffer>
FileRead ReadWholeFile(const std::filesystem::path& path, Buffer& output, std::uint64_t& size) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return FileRead::kCannotOpen;
    std::error_code error;
    size = std::filesystem::file_size(path, error);
    if (error) return FileRead::kCannotRead;
    if (size > kMaxCatalogueFileBytes) return FileRead::kTooLarge;
    output.resize(static_cast<std::size_t>(size));
    if (size == 0) return FileRead::kRead;
    in.read(reinterpret_cast<char*>(output.data()), static_cast<std::streamsize>(size));
    return static_cast<std::uint64_t>(in.gcount()) == size ? FileRead::kRead : FileRead::kCannotRead;
}

std::string TooLargeText(std::uint64_t size) {
    return "input file has " + std::to_string(size) + " bytes, beyond the accepted maximum";
}

// One run of whole blocks, deciphered in place with padding off; `iv` is the cipher block before the run.
bool DecipherRun(EVP_CIPHER_CTX* context, const std::vector<std::uint8_t>& key, const std::uint8_t* iv,
                 std::uint8_t* data, std::size_t size) {
    if (EVP_DecryptInit_ex2(context, Aes256Cbc(), key.data(), iv, nullptr) != 1) return false;
    EVP_CIPHER_CTX_set_padding(context, 0);
    while (size > 0) {
        const std::size_t piece = std::min(size, kMaxCipherPiece);
        int written = 0;
        if (EVP_DecryptUpdate(context, data, &written, data, static_cast<int>(piece)) != 1 ||
            static_cast<std::size_t>(written) != piece) {
            return false;
        }
        data += piece;
        size -= piece;
    }
    return true;
}

// CBC deciphering of each block needs only the cipher block before it, so the blocks are split into runs at
// block boundaries, each run started from a copy of the block before it (taken before any run overwrites
// it), and the runs are deciphered side by side. A thread that can't be started leaves its run to the caller.
bool DecipherInPlace(std::uint8_t* data, std::size_t size, const std::vector<std::uint8_t>& key,
                     const std::vector<std::uint8_t>& iv, std::vector<CipherContext>& contexts) {
    const std::size_t runs = contexts.size();
    const std::size_t blocks = size / kCipherBlock;
    const std::size_t blocks_per_run = (blocks + runs - 1) / runs;
    struct Run {
        std::uint8_t* data = nullptr;
        std::size_t size = 0;
        std::uint8_t iv[kCipherBlock] = {};
        bool ok = false;
    };
    std::vector<Run> work(runs);
    for (std::size_t i = 0; i < runs; ++i) {
        const std::size_t first = std::min(blocks, i * blocks_per_run);
        const std::size_t last = std::min(blocks, first + blocks_per_run);
        work[i].data = data + first * kCipherBlock;
        work[i].size = (last - first) * kCipherBlock;
        const std::uint8_t* before = first == 0 ? iv.data() : data + (first - 1) * kCipherBlock;
        std::copy(before, before + kCipherBlock, work[i].iv);
    }
    auto decipher = [&](std::size_t i) {
        work[i].ok = DecipherRun(contexts[i].get(), key, work[i].iv, work[i].data, work[i].size);
    };
    std::vector<std::thread> threads;
    std::vector<std::size_t> left;
    for (std::size_t i = 1; i < runs; ++i) {
        try {
            threads.emplace_back(decipher, i);
        } catch (const std::system_error&) {
            left.push_back(i);
        }
    }
    decipher(0);
    for (std::size_t i : left) decipher(i);
    for (std::thread& thread : threads) thread.join();
    return std::all_of(work.begin(), work.end(), [](const Run& run) { return run.ok; });
}

// The standard block padding: the last byte n (1 to 16) ends n bytes of value n. Answers the plain length, or
// none when the padding is not valid.
bool StripPadding(const std::uint8_t* data, std::size_t size, std::size_t& plain_size) {
    const std::uint8_t pad = data[size - 1];
    if (pad == 0 || pad > kCipherBlock) return false;
    for (std::size_t i = 1; i <= pad; ++i) {
        if (data[size - i] != pad) return false;
    }
    plain_size = size - pad;
    return true;
}

template <typename Buffer>
bool DecryptFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& key,
                 const std::vector<std::uint8_t>& iv, Buffer* output, std::string* message) {
    if (!output) return Fail(output, message, "output must not be null");
    output->clear();
    if (key.size() != kCatalogueKeyBytes || iv.size() != kCatalogueIvBytes) {
        return Fail(output, message, "invalid AES-256-CBC key or IV length");
    }
    try {
        std::uint64_t size = 0;
        switch (ReadWholeFile(path, *output, size)) {
            case FileRead::kRead:
                break;
            case FileRead::kCannotOpen:
                return Fail(output, message, "unable to open input file");
            case FileRead::kTooLarge:
                return Fail(output, message, TooLargeText(size));
            case FileRead::kCannotRead:
                return Fail(output, message, "AES decryption failed");
        }
        const std::size_t runs =
            std::clamp<std::size_t>(output->size() / kMinBytesPerThread, 1, kMaxCipherThreads);
        std::vector<CipherContext> contexts;
        for (std::size_t i = 0; i < runs; ++i) {
            contexts.emplace_back(EVP_CIPHER_CTX_new());
            if (!contexts.back()) return Fail(output, message, "unable to create OpenSSL cipher context");
        }
        // Only whole blocks decipher, and the last one carries at least one byte of padding.
        std::size_t plain_size = 0;
        if (output->empty() || output->size() % kCipherBlock != 0 ||
            !DecipherInPlace(output->data(), output->size(), key, iv, contexts) ||
            !StripPadding(output->data(), output->size(), plain_size)) {
            return Fail(output, message, "AES decryption failed");
        }
        output->resize(plain_size);
        return true;
    } catch (const std::bad_alloc&) {
        return Fail(output, message, "not enough memory to decipher the catalogue");
    }
}

}  // namespace

bool DecryptFileToMemory(const std::filesystem::path& path, const std::vector<std::uint8_t>& key,
                         const std::vector<std::uint8_t>& iv, std::vector<std::uint8_t>* output,
                         std::string* message) {
    return DecryptFile(path, key, iv, output, message);
}

bool DecryptFileToBuffer(const std::filesystem::path& path, const std::vector<std::uint8_t>& key,
                         const std::vector<std::uint8_t>& iv, ByteBuffer* output, std::string* message) {
    return DecryptFile(path, key, iv, output, message);
}

bool ReadFileToMemory(const std::filesystem::path& path, ByteBuffer* output, std::string* message) {
    if (!output) return Fail(output, message, "output must not be null");
    output->clear();
    try {
        std::uint64_t size = 0;
        switch (ReadWholeFile(path, *output, size)) {
            case FileRead::kRead:
                return true;
            case FileRead::kTooLarge:
                return Fail(output, message, TooLargeText(size));
            default:
                return Fail(output, message, "unable to read " + path.string());
        }
    } catch (const std::bad_alloc&) {
        return Fail(output, message, "not enough memory to read " + path.string());
    }
}

bool EncryptBytesToFile(const std::vector<std::uint8_t>& plain, const std::vector<std::uint8_t>& key,
                        const std::vector<std::uint8_t>& iv, const std::filesystem::path& path,
                        std::string* message) {
    if (key.size() != kCatalogueKeyBytes || iv.size() != kCatalogueIvBytes) {
        return Fail<ByteBuffer>(nullptr, message, "invalid AES-256-CBC key or IV length");
    }
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) return Fail<ByteBuffer>(nullptr, message, "unable to create OpenSSL cipher context");
    std::vector<unsigned char> cipher(plain.size() + EVP_MAX_BLOCK_LENGTH);
    int written = 0;
    int final_written = 0;
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1 ||
        EVP_EncryptUpdate(context.get(), cipher.data(), &written, plain.data(),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), cipher.data() + written, &final_written) != 1) {
        return Fail<ByteBuffer>(nullptr, message, "AES encryption failed");
    }
    cipher.resize(static_cast<std::size_t>(written + final_written));
    return WriteFileAtomically(path, cipher.data(), cipher.size(), message);
}

}  // namespace common_ketra
