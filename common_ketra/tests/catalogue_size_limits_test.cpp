// Catalogue files and containers that would take more memory than they may: each is refused, and the memory
// taken meanwhile stays far below what the file or container asks for.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "catalogue_fixture.h"
#include "db/catalogue_cipher.h"
#include "db/database_cache.h"
#include "db/database_connection.h"
#include "db/database_key_holder.h"
#include "db/projector_database.h"
#include "net/catalogue_install.h"

namespace common_ketra {
namespace {

using testing::CipherKey;
using testing::ScratchFolder;

// What the process's resident memory peaked at above its level when the object was made (Linux: the peak is
// reset through /proc/self/clear_refs). Unknown (-1) elsewhere.
class PeakMemoryGrowth {
public:
    PeakMemoryGrowth() {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
        reset.close();
        if (reset) start_ = StatusKilobytes("VmRSS:");
    }
    std::int64_t Megabytes() const {
        if (start_ < 0) return -1;
        return (StatusKilobytes("VmHWM:") - start_) / 1024;
    }

private:
    static std::int64_t StatusKilobytes(const std::string& key) {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size()));
        }
        return -1;
    }
    std::int64_t start_ = -1;
};

// Far below the 200 MB to 2 GB that the inputs below would take if they were read or inflated whole.
constexpr std::int64_t kBoundMegabytes = 64;

void ExpectBounded(const PeakMemoryGrowth& growth, std::int64_t bound = kBoundMegabytes) {
    const std::int64_t megabytes = growth.Megabytes();
    if (megabytes < 0) GTEST_SKIP() << "the peak resident memory can't be read here";
    EXPECT_LT(megabytes, bound);
}

// A file of `size` bytes that takes no disk space: the given first bytes, then a hole.
void WriteSparseFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& head,
                     std::uint64_t size) {
    testing::WriteBytes(file, head);
    std::filesystem::resize_file(file, size);
}

constexpr std::uint64_t kTwoGigabytes = std::uint64_t{2} << 30;
const std::string kTooLarge = "input file has 2147483664 bytes, beyond the accepted maximum";

class OversizeCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDecipheredDatabaseCache();
        DatabaseKeyHolder::Instance().Store(key_.key, key_.iv);
    }
    void TearDown() override {
        ResetDecipheredDatabaseCache();
        DatabaseKeyHolder::Instance().Clear();
    }

    ScratchFolder folder_;
    CipherKey key_;
};

TEST_F(OversizeCatalogue, AnEncipheredFileIsRefusedBeforeItIsRead) {
    const std::filesystem::path file = folder_ / "projectors.db.enc";
    WriteSparseFile(file, testing::RandomBytes(16), kTwoGigabytes + 16);
    const PeakMemoryGrowth growth;

    std::string message;
    std::vector<std::uint8_t> plain = {1};
    EXPECT_FALSE(DecryptFileToMemory(file, key_.key, key_.iv, &plain, &message));
    EXPECT_EQ(message, kTooLarge);
    EXPECT_TRUE(plain.empty());
    ByteBuffer buffer;
    EXPECT_FALSE(DecryptFileToBuffer(file, key_.key, key_.iv, &buffer, &message));
    EXPECT_EQ(message, kTooLarge);

    EXPECT_EQ(OpenDatabaseConnection(file), nullptr);
    ByteBuffer image;
    EXPECT_FALSE(ReadCatalogueImage(file, key_.key, key_.iv, image, &message));
    EXPECT_EQ(message, "cannot decipher the catalogue: " + kTooLarge);
    ExpectBounded(growth);
}

TEST_F(OversizeCatalogue, ALoadRefusedForItsSizeSaysItIsTooLarge) {
    const std::filesystem::path file = folder_ / "projectors.db.enc";
    WriteSparseFile(file, testing::RandomBytes(16), kTwoGigabytes + 16);
    const PeakMemoryGrowth growth;
    ProjectorDatabase database(file);
    EXPECT_FALSE(database.Load());
    EXPECT_EQ(database.Status(), kDatabaseStatusTooLarge);
    // Through the cache, in the line its logger gets.
    ProjectorDatabaseCache& cache = ProjectorDatabaseCache::Instance();
    const auto candidates = cache.Candidates();
    const auto logger = cache.LoadLogger();
    std::vector<std::string> lines;
    cache.SetLoadLogger([&lines](const std::string& line) { lines.push_back(line); });
    cache.SetCandidates({file});
    EXPECT_EQ(cache.Acquire(), nullptr);
    cache.SetLoadLogger(logger);
    cache.SetCandidates(candidates);
    EXPECT_EQ(lines, std::vector<std::string>{
                         "Projector catalogue is too large to be read (more than 1 GiB): " + file.string()});
    ExpectBounded(growth);
}

TEST_F(OversizeCatalogue, APlainFileIsRefusedBeforeItIsCopiedForAnUpdate) {
    const std::filesystem::path file = folder_ / "projectors.db";
    const std::string header = "SQLite format 3";
    std::vector<std::uint8_t> head(header.begin(), header.end());
    head.push_back(0);
    WriteSparseFile(file, head, kTwoGigabytes + 16);
    const PeakMemoryGrowth growth;

    ByteBuffer image;
    std::string message;
    EXPECT_FALSE(ReadCatalogueImage(file, {}, {}, image, &message));
    EXPECT_EQ(message, kTooLarge);
    EXPECT_FALSE(ReadFileToMemory(file, &image, &message));
    EXPECT_EQ(message, kTooLarge);
    EXPECT_TRUE(image.empty());
    ExpectBounded(growth);
}

std::vector<std::uint8_t> ContainerHeader(std::uint64_t announced) {
    std::vector<std::uint8_t> h = {'H', 'L', 'X', 'Z', kPackedContainerVersion, 0, 0, 0};
    for (int i = 0; i < 7; ++i) h.push_back(static_cast<std::uint8_t>(announced >> (8 * i)));
    h.push_back(0);
    return h;
}

// A container whose zlib stream inflates to `zeros` zero bytes, built a megabyte at a time.
std::vector<std::uint8_t> ZerosContainer(std::uint64_t announced, std::size_t zeros) {
    std::vector<std::uint8_t> container = ContainerHeader(announced);
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, Z_BEST_COMPRESSION), Z_OK);
    const std::vector<std::uint8_t> megabyte(1 << 20, 0);
    std::vector<std::uint8_t> out(1 << 16);
    for (std::size_t left = zeros; left > 0 || stream.avail_in > 0;) {
        if (stream.avail_in == 0) {
            const std::size_t piece = std::min(left, megabyte.size());
            stream.next_in = const_cast<Bytef*>(megabyte.data());
            stream.avail_in = static_cast<uInt>(piece);
            left -= piece;
        }
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, Z_NO_FLUSH);
        container.insert(container.end(), out.data(), out.data() + (out.size() - stream.avail_out));
    }
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        rc = deflate(&stream, Z_FINISH);
        container.insert(container.end(), out.data(), out.data() + (out.size() - stream.avail_out));
    }
    deflateEnd(&stream);
    return container;
}

TEST(PackedContainerMemory, AStreamFarLongerThanAnnouncedIsCountedInScratchSpace) {
    const std::size_t inflated = std::size_t{200} << 20;
    const std::vector<std::uint8_t> bomb = ZerosContainer(1 << 20, inflated);
    ASSERT_LT(bomb.size(), std::size_t{1} << 20);
    const PeakMemoryGrowth growth;
    ByteBuffer out;
    std::string message;
    EXPECT_FALSE(UnpackDatabaseContainer(bomb, &out, &message));
    EXPECT_EQ(message, "container announces 1048576 bytes but inflated to " + std::to_string(inflated));
    EXPECT_TRUE(out.empty());
    ExpectBounded(growth);
}

TEST(PackedContainerMemory, AShortStreamAnnouncingTheMaximumTakesOnlyWhatItFills) {
    const std::vector<std::uint8_t> container = ZerosContainer(kMaxPackedDatabaseBytes, 5000);
    const PeakMemoryGrowth growth;
    ByteBuffer out;
    std::string message;
    EXPECT_FALSE(UnpackDatabaseContainer(container, &out, &message));
    EXPECT_EQ(message, "container announces 536870912 bytes but inflated to 5000");
    // The output is allocated at the announced 512 MiB but only its first pages are filled; the sanitizer
    // build adds an eighth of the allocation for its shadow memory.
    ExpectBounded(growth, 128);
}

}  // namespace
}  // namespace common_ketra
