/*
 * Checks that WriteFileAtomically replaces an existing file's content and leaves no other file
 * beside it.
 */
#include "util/atomic_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "scratch_folder.h"

namespace common_ketra {
namespace {

// Gives an empty vector when the file cannot be opened, so a missing file shows up as a failed
// comparison.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AtomicFile, WriteReplacesTheFileWhole) {
    const testing::ScratchFolder scratch;
    const auto& dir = scratch.path();
    const auto path = dir / "out.png";
    { std::ofstream(path) << "old"; }
    ASSERT_TRUE(WriteFileAtomically(path, {1, 2, 3}));
    EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
    // A missing parent folder is reported as false; it is not created.
    EXPECT_FALSE(WriteFileAtomically(dir / "missing" / "x.png", {1}));
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);  // no temporary left behind
}

}  // namespace
}  // namespace common_ketra
