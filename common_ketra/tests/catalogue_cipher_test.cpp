#include "db/catalogue_cipher.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "catalogue_fixture.h"

namespace common_ketra {
namespace {

using testing::CipherKey;
using testing::ScratchFolder;

TEST(DecryptFileToMemory, RoundTripsAcrossReadBlocks) {
    ScratchFolder folder;
    const CipherKey key;
    for (std::size_t size : {std::size_t{0}, std::size_t{15}, std::size_t{16}, std::size_t{65536},
                             std::size_t{65536 * 3 + 7}}) {
        const std::vector<std::uint8_t> plain = testing::RandomBytes(size);
        ASSERT_TRUE(EncryptBytesToFile(plain, key.key, key.iv, folder / "f.enc"));
        std::vector<std::uint8_t> out = {1, 2, 3};
        std::string message;
        ASSERT_TRUE(DecryptFileToMemory(folder / "f.enc", key.key, key.iv, &out, &message)) << message;
        EXPECT_EQ(out, plain) << size;
    }
}

TEST(DecryptFileToMemory, FailuresGiveAnEmptyOutputAndTheirMessage) {
    ScratchFolder folder;
    const CipherKey key;
    const std::vector<std::uint8_t> plain = testing::RandomBytes(1000);
    ASSERT_TRUE(EncryptBytesToFile(plain, key.key, key.iv, folder / "f.enc"));
    std::vector<std::uint8_t> out;
    std::string message;

    EXPECT_FALSE(DecryptFileToMemory(folder / "f.enc", key.key, key.iv, nullptr, &message));
    EXPECT_EQ(message, "output must not be null");

    const std::vector<std::uint8_t> short_key(31, 1);
    const std::vector<std::uint8_t> short_iv(15, 1);
    EXPECT_FALSE(DecryptFileToMemory(folder / "f.enc", short_key, key.iv, &out, &message));
    EXPECT_EQ(message, "invalid AES-256-CBC key or IV length");
    EXPECT_FALSE(DecryptFileToMemory(folder / "f.enc", key.key, short_iv, &out, &message));
    EXPECT_EQ(message, "invalid AES-256-CBC key or IV length");

    EXPECT_FALSE(DecryptFileToMemory(folder / "absent.enc", key.key, key.iv, &out, &message));
    EXPECT_EQ(message, "unable to open input file");

    // A cut-off last block fails the padding check.
    std::vector<std::uint8_t> cipher = testing::ReadBytes(folder / "f.enc");
    cipher.resize(cipher.size() - 5);
    testing::WriteBytes(folder / "cut.enc", cipher);
    out = {9};
    EXPECT_FALSE(DecryptFileToMemory(folder / "cut.enc", key.key, key.iv, &out, &message));
    EXPECT_EQ(message, "AES decryption failed");
    EXPECT_TRUE(out.empty());
}

std::vector<std::uint8_t> Header(std::uint8_t version, std::uint64_t announced) {
    std::vector<std::uint8_t> h = {'H', 'L', 'X', 'Z', version, 0, 0, 0};
    for (int i = 0; i < 7; ++i) h.push_back(static_cast<std::uint8_t>(announced >> (8 * i)));
    h.push_back(0);
    return h;
}

std::vector<std::uint8_t> ZlibStream(const std::vector<std::uint8_t>& bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<std::uint8_t> out(size);
    compress(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()));
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> Container(std::uint8_t version, std::uint64_t announced, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> c = Header(version, announced);
    c.insert(c.end(), body.begin(), body.end());
    return c;
}

TEST(PackedContainer, RecognisesAndUnpacks) {
    const std::vector<std::uint8_t> payload(100000, 'x');
    const std::vector<std::uint8_t> packed = PackDatabaseContainer(payload);
    EXPECT_TRUE(IsPackedDatabase(packed));
    EXPECT_LT(packed.size(), payload.size() / 10);
    std::vector<std::uint8_t> out;
    std::string message;
    ASSERT_TRUE(UnpackDatabaseContainer(packed, &out, &message)) << message;
    EXPECT_EQ(out, payload);
    // A hand-built container with the header of the format reads the same.
    ASSERT_TRUE(UnpackDatabaseContainer(Container(1, payload.size(), ZlibStream(payload)), &out, &message));
    EXPECT_EQ(out, payload);

    EXPECT_TRUE(IsPackedDatabase(Header(1, 0)));  // the bare 16-byte header
    std::vector<std::uint8_t> fifteen = Header(1, 0);
    fifteen.pop_back();
    EXPECT_FALSE(IsPackedDatabase(fifteen));
    std::vector<std::uint8_t> other = packed;
    other[3] = 'Y';
    EXPECT_FALSE(IsPackedDatabase(other));
}

TEST(PackedContainer, ErrorTexts) {
    const std::vector<std::uint8_t> payload(5000, 'q');
    const std::vector<std::uint8_t> stream = ZlibStream(payload);
    std::vector<std::uint8_t> out;
    std::string message;

    EXPECT_FALSE(UnpackDatabaseContainer({'S', 'Q', 'L'}, &out, &message));
    EXPECT_EQ(message, "not a packed database");
    EXPECT_FALSE(UnpackDatabaseContainer(Container(1, payload.size(), stream), nullptr, &message));
    EXPECT_EQ(message, "no output buffer");
    EXPECT_FALSE(UnpackDatabaseContainer(Container(2, payload.size(), stream), &out, &message));
    EXPECT_EQ(message.rfind("unsupported container version 2", 0), 0u) << message;
    EXPECT_FALSE(UnpackDatabaseContainer(Container(1, 536870913, stream), &out, &message));
    EXPECT_EQ(message, "container announces 536870913 bytes, beyond the accepted maximum");
    EXPECT_FALSE(UnpackDatabaseContainer(Container(1, 4000, stream), &out, &message));
    EXPECT_EQ(message, "container announces 4000 bytes but inflated to 5000");
    EXPECT_FALSE(UnpackDatabaseContainer(Container(1, 6000, stream), &out, &message));
    EXPECT_EQ(message, "container announces 6000 bytes but inflated to 5000");

    std::vector<std::uint8_t> corrupt = stream;
    corrupt[0] = 0x00;  // no zlib header
    EXPECT_FALSE(UnpackDatabaseContainer(Container(1, payload.size(), corrupt), &out, &message));
    EXPECT_EQ(message, "cannot inflate the database container: incorrect header check");
    std::vector<std::uint8_t> cut = stream;
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(UnpackDatabaseContainer(Container(1, payload.size(), cut), &out, &message));
    EXPECT_EQ(message.rfind("cannot inflate the database container: ", 0), 0u) << message;
    EXPECT_TRUE(out.empty());

    // The largest accepted announcement is no error by itself.
    EXPECT_FALSE(UnpackDatabaseContainer(Container(1, 536870912, stream), &out, &message));
    EXPECT_EQ(message.find("beyond"), std::string::npos) << message;
}

}  // namespace
}  // namespace common_ketra
