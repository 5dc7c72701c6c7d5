#include "db/catalogue_cipher.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>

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

// Large files are deciphered in runs side by side; the runs start at block boundaries from the block before
// them, so the result is that of one stream whatever the split (sizes about the split points included).
TEST(DecryptFileToMemory, LargeFilesDecipherInRunsAsOneStream) {
    ScratchFolder folder;
    const CipherKey key;
    const std::size_t run = std::size_t{8} << 20;
    for (std::size_t size : {2 * run - 17, 2 * run - 16, 2 * run, 3 * run + 5, 5 * run + 4097}) {
        const std::vector<std::uint8_t> plain = testing::RandomBytes(size);
        ASSERT_TRUE(EncryptBytesToFile(plain, key.key, key.iv, folder / "f.enc"));
        std::vector<std::uint8_t> out;
        std::string message;
        ASSERT_TRUE(DecryptFileToMemory(folder / "f.enc", key.key, key.iv, &out, &message)) << message;
        EXPECT_TRUE(out == plain) << size;
        ByteBuffer buffer;
        ASSERT_TRUE(DecryptFileToBuffer(folder / "f.enc", key.key, key.iv, &buffer, &message)) << message;
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), plain.begin(), plain.end())) << size;
    }
}

// A damaged padding block or a file that is not whole blocks fails, in every run layout.
TEST(DecryptFileToMemory, BadEndsFailInLargeFiles) {
    ScratchFolder folder;
    const CipherKey key;
    const std::vector<std::uint8_t> plain = testing::RandomBytes((std::size_t{8} << 20) * 3 + 100);
    ASSERT_TRUE(EncryptBytesToFile(plain, key.key, key.iv, folder / "f.enc"));
    const std::vector<std::uint8_t> cipher = testing::ReadBytes(folder / "f.enc");
    std::vector<std::uint8_t> last_block_changed = cipher;
    last_block_changed.back() ^= 0x5a;
    std::vector<std::uint8_t> block_missing = cipher;
    block_missing.resize(cipher.size() - 16);
    std::vector<std::uint8_t> not_whole_blocks = cipher;
    not_whole_blocks.push_back(0);
    for (const auto* bytes : {&last_block_changed, &block_missing, &not_whole_blocks}) {
        testing::WriteBytes(folder / "bad.enc", *bytes);
        ByteBuffer out;
        std::string message;
        // A changed last block still ends in valid padding once in 256 times; then the length shows it.
        if (DecryptFileToBuffer(folder / "bad.enc", key.key, key.iv, &out, &message)) {
            EXPECT_NE(out.size(), plain.size());
        } else {
            EXPECT_EQ(message, "AES decryption failed");
            EXPECT_TRUE(out.empty());
        }
    }
    testing::WriteBytes(folder / "empty.enc", {});
    std::vector<std::uint8_t> out;
    std::string message;
    EXPECT_FALSE(DecryptFileToMemory(folder / "empty.enc", key.key, key.iv, &out, &message));
    EXPECT_EQ(message, "AES decryption failed");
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

// The whole-buffer decoder and zlib's streaming inflate answer alike: the same bytes for every container that
// zlib reads, and a refusal whenever zlib refuses, over random payloads and damaged streams.
TEST(PackedContainer, ReadsWhatZlibReadsAndRefusesWhatItRefuses) {
    std::mt19937 random(19);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<std::uint8_t> payload(random() % 20000);
        const int alphabet = 1 + static_cast<int>(random() % 255);
        for (std::uint8_t& b : payload) b = static_cast<std::uint8_t>(random() % alphabet);
        std::vector<std::uint8_t> stream = ZlibStream(payload);
        if (trial % 2 == 1) {
            // Damage one byte of the stream, or cut it.
            const std::size_t at = random() % stream.size();
            if (trial % 4 == 1) {
                stream[at] = static_cast<std::uint8_t>(random());
            } else {
                stream.resize(at);
            }
        }
        std::vector<std::uint8_t> by_zlib(payload.size());
        uLongf length = static_cast<uLongf>(by_zlib.size());
        const bool zlib_reads =
            uncompress(by_zlib.data(), &length, stream.data(), static_cast<uLong>(stream.size())) == Z_OK &&
            length == payload.size();
        ByteBuffer out;
        std::string message;
        const bool ours = UnpackDatabaseContainer(Container(1, payload.size(), stream), &out, &message);
        ASSERT_EQ(ours, zlib_reads) << trial << ": " << message;
        if (ours) {
            EXPECT_TRUE(std::equal(out.begin(), out.end(), by_zlib.begin(), by_zlib.end())) << trial;
        }
    }
}

// A database-like payload: runs of text that compress well between runs of noise that do not (stored blocks),
// so that the packed stream holds both kinds of block.
std::vector<std::uint8_t> MixedPayload(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> payload(size);
    for (std::size_t i = 0; i < size; ++i) {
        const bool noisy = (i / 40000) % 3 == 2;
        payload[i] =
            noisy ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>("lens 1.2-2.0 "[i % 13]);
    }
    return payload;
}

// Where the packer's full flushes left their empty stored blocks in the stream (just after each).
std::vector<std::size_t> FlushPoints(const std::vector<std::uint8_t>& packed) {
    const std::uint8_t marker[4] = {0x00, 0x00, 0xff, 0xff};
    std::vector<std::size_t> points;
    for (auto at = packed.begin() + 18;
         (at = std::search(at, packed.end(), marker, marker + 4)) != packed.end();) {
        at += 4;
        points.push_back(static_cast<std::size_t>(at - packed.begin()));
    }
    return points;
}

// The packer ends every MiB with a full flush, and the whole stays one zlib stream: the reader inflates the
// pieces side by side, zlib reads it whole, and sizes on and around the piece size come back exactly.
TEST(PackedContainer, FlushedPiecesReadBackAtEverySize) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, kMiB - 1, kMiB, kMiB + 1, 2 * kMiB, 3 * kMiB + kMiB / 2}) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t> payload = MixedPayload(size, static_cast<std::uint32_t>(size));
        const std::vector<std::uint8_t> packed = PackDatabaseContainer(payload);
        EXPECT_EQ(FlushPoints(packed).size(), size == 0 ? 0 : (size - 1) / kMiB);
        // Each piece starts afresh: inflated alone, with no earlier bytes to refer to, it gives its MiB.
        const std::vector<std::size_t> points = FlushPoints(packed);
        for (std::size_t k = 0; k < points.size(); ++k) {
            z_stream piece{};
            ASSERT_EQ(inflateInit2(&piece, -15), Z_OK);
            std::vector<std::uint8_t> out(kMiB);
            const std::size_t end = k + 1 < points.size() ? points[k + 1] : packed.size();
            piece.next_in = const_cast<Bytef*>(packed.data() + points[k]);
            piece.avail_in = static_cast<uInt>(end - points[k]);
            piece.next_out = out.data();
            piece.avail_out = static_cast<uInt>(out.size());
            const int rc = inflate(&piece, Z_SYNC_FLUSH);
            EXPECT_TRUE(rc == Z_OK || rc == Z_STREAM_END) << k << ": " << rc;
            EXPECT_EQ(piece.total_out, std::min(kMiB, size - (k + 1) * kMiB)) << k;
            EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(piece.total_out),
                                   payload.begin() + static_cast<std::ptrdiff_t>((k + 1) * kMiB)))
                << k;
            inflateEnd(&piece);
        }
        std::vector<std::uint8_t> by_zlib(size + 1);
        uLongf length = static_cast<uLongf>(by_zlib.size());
        ASSERT_EQ(
            uncompress(by_zlib.data(), &length, packed.data() + 16, static_cast<uLong>(packed.size() - 16)),
            Z_OK);
        EXPECT_EQ(length, size);
        ByteBuffer out;
        std::string message;
        ASSERT_TRUE(UnpackDatabaseContainer(packed, &out, &message)) << message;
        EXPECT_TRUE(std::equal(out.begin(), out.end(), payload.begin(), payload.end()));
    }
}

// A file packed before the flushes (one stream of the same bytes) still opens, as does a flushed stream whose
// stored noise happens to hold the flush marker's bytes; one damaged piece, a damaged checksum or a cut
// stream is refused with zlib's reason, the output left empty.
TEST(PackedContainer, OldStreamsOpenAndDamagedPiecesAreRefused) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    const std::vector<std::uint8_t> payload = MixedPayload(3 * kMiB + 12345, 7);
    ByteBuffer out;
    std::string message;
    ASSERT_TRUE(UnpackDatabaseContainer(Container(1, payload.size(), ZlibStream(payload)), &out, &message))
        << message;
    EXPECT_TRUE(std::equal(out.begin(), out.end(), payload.begin(), payload.end()));

    std::vector<std::uint8_t> marked = payload;
    for (std::size_t i = 0; i + 4 < marked.size(); i += 4000) {
        const std::uint8_t marker[4] = {0x00, 0x00, 0xff, 0xff};
        if ((i / 40000) % 3 == 2)
            std::copy(marker, marker + 4, marked.begin() + static_cast<std::ptrdiff_t>(i));
    }
    const std::vector<std::uint8_t> packed_marked = PackDatabaseContainer(marked);
    ASSERT_GT(FlushPoints(packed_marked).size(), 3u);  // the noise's own markers beside the three flushes
    ASSERT_TRUE(UnpackDatabaseContainer(packed_marked, &out, &message)) << message;
    EXPECT_TRUE(std::equal(out.begin(), out.end(), marked.begin(), marked.end()));

    const std::vector<std::uint8_t> packed = PackDatabaseContainer(payload);
    const std::vector<std::size_t> points = FlushPoints(packed);
    ASSERT_EQ(points.size(), 3u);
    const struct Damage {
        const char* name;
        std::size_t at;  // the byte whose bits flip; SIZE_MAX cuts the stream in its second piece
        const char* reason;
    } damages[] = {
        {"a piece's block header", points[1], "cannot inflate the database container: "},
        {"inside a piece", (points[1] + points[2]) / 2, "cannot inflate the database container: "},
        {"the checksum", packed.size() - 2, "cannot inflate the database container: incorrect data check"},
        {"cut", SIZE_MAX, "cannot inflate the database container: "},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::vector<std::uint8_t> damaged = packed;
        if (d.at == SIZE_MAX) {
            damaged.resize(points[1] + 100);
        } else {
            damaged[d.at] ^= 0x5a;
        }
        ByteBuffer refused;
        EXPECT_FALSE(UnpackDatabaseContainer(damaged, &refused, &message));
        EXPECT_EQ(message.rfind(d.reason, 0), 0u) << message;
        EXPECT_TRUE(refused.empty());
    }
}

}  // namespace
}  // namespace common_ketra
