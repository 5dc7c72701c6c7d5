/*
 * Checks the project's SHA-256 against published digests and against OpenSSL as an independent
 * reference. Both sides pass through DigestToHex, so the literal digests are what would reveal a
 * fault in the hex conversion itself. Data enters in one call, in pieces or from a file, and each
 * route must give the same text.
 */
#include "util/sha256.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

#include "catalogue_fixture.h"
#include "db/database_manifest.h"

namespace common_ketra {
namespace {

// EVP_MAX_MD_SIZE leaves room for longer digests than this one; SHA-256 fills the first 32 bytes,
// and just those are copied.
std::string OpenSslHex(const std::vector<std::uint8_t>& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    Sha256::Digest d{};
    std::copy(digest, digest + 32, d.begin());
    return DigestToHex(d);
}

std::string OwnHex(std::string_view text) { return DigestToHex(Sha256::Of(text.data(), text.size())); }

TEST(Sha256, StandardVectors) {
    EXPECT_EQ(OwnHex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(OwnHex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(OwnHex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(OwnHex("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrs"
                     "mnopqrstnopqrstu"),
              "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
    // A thousand chunks of 1000 bytes make a million. As 1000 = 15 * 64 + 40, chunks end inside a
    // 64-byte block and the remainder must carry over to the next Update.
    Sha256 million;
    const std::string chunk(1000, 'a');
    for (int i = 0; i < 1000; ++i) million.Update(chunk);
    EXPECT_EQ(DigestToHex(million.Finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, MatchesOpenSslAcrossPaddingBoundariesAndChunkings) {
    std::mt19937 random(20240611);
    // Padding adds at least 9 bytes, so 55 bytes still fit one block while 56 need a second; 0 to
    // 300 crosses that edge several times.
    for (std::size_t size = 0; size <= 300; ++size) {
        std::vector<std::uint8_t> bytes(size);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        const std::string expected = OpenSslHex(bytes);
        ASSERT_EQ(DigestToHex(Sha256::Of(bytes.data(), bytes.size())), expected) << size;
        // The same bytes fed in uneven pieces.
        Sha256 pieces;
        std::size_t at = 0;
        while (at < bytes.size()) {
            // Pieces of 1 to 70 bytes can be shorter or longer than a block; the cap stops at the
            // end of the data.
            const std::size_t take = std::min<std::size_t>(1 + random() % 70, bytes.size() - at);
            pieces.Update(bytes.data() + at, take);
            at += take;
        }
        ASSERT_EQ(DigestToHex(pieces.Finish()), expected) << size;
    }
    // The object starts afresh after Finish.
    Sha256 reused;
    reused.Update("junk");
    reused.Finish();
    reused.Update("abc");
    EXPECT_EQ(DigestToHex(reused.Finish()), OwnHex("abc"));
}

TEST(Sha256, FileDigestMatchesOpenSslOnALargeRandomFile) {
    testing::ScratchFolder folder;
    const std::vector<std::uint8_t> bytes = testing::RandomBytes(5 * 1024 * 1024 + 123);
    testing::WriteBytes(folder / "random.bin", bytes);
    EXPECT_EQ(Sha256File(folder / "random.bin"), OpenSslHex(bytes));
    testing::WriteBytes(folder / "empty.bin", {});
    EXPECT_EQ(Sha256File(folder / "empty.bin"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // A file that can't be read gives an empty string, distinct from the digest of an empty file.
    EXPECT_EQ(Sha256File(folder / "absent.bin"), "");
}

}  // namespace
}  // namespace common_ketra
