/*
 * Checks how URLs split into scheme, authority and path, and how disks held in memory serve files
 * through them. A disk's identifier becomes the authority of its root URL; file URLs are made by
 * appending to that root, and the Io functions find the disk from the URL alone. A disk lives only
 * while a reference to it is held, so a test must keep one for as long as it uses the files.
 */
#include "host/ram_disk.h"

#include <gtest/gtest.h>

#include "host/file_io.h"

namespace maxon {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

TEST(Url, ParseAndPrint) {
    const Url ram = Url::Parse("ramdisk://disk.one/a/b.png");
    EXPECT_EQ(ram.GetScheme(), "ramdisk");
    EXPECT_EQ(ram.GetAuthority(), "disk.one");
    EXPECT_EQ(ram.GetPath(), "/a/b.png");
    EXPECT_EQ(ram.GetName(), "b.png");
    EXPECT_EQ(ram.ToString(), "ramdisk://disk.one/a/b.png");
    EXPECT_EQ(Url::Parse("ramdisk://disk.one").Append("x.png").ToString(), "ramdisk://disk.one/x.png");
    const Url file = Url::Parse("/tmp/some file.png");
    EXPECT_TRUE(file.IsFile());
    EXPECT_EQ(file.ToString(), "/tmp/some file.png");
    EXPECT_EQ(file.GetSystemPath(), std::filesystem::path("/tmp/some file.png"));
    EXPECT_EQ(Url::Parse("file:///tmp/a").ToString(), "/tmp/a");
    EXPECT_EQ(Url::FromSystemPath("/tmp").Append("b/c").ToString(), "/tmp/b/c");
}

TEST(RamDisk, FilesLiveAsLongAsTheDisk) {
    RamDiskRef disk = CreateRamDisk("test.disk").GetValue();
    ASSERT_NE(disk, nullptr);
    const Url root = disk->GetRoot().GetValue();
    EXPECT_EQ(root.ToString(), "ramdisk://test.disk/");
    const Url file = root.Append("tex/one.png");
    ASSERT_TRUE(IoWriteFile(file, Bytes("abc")));
    EXPECT_TRUE(IoFileExists(file));
    // The ".." is resolved first, so both spellings reach the same file.
    EXPECT_TRUE(IoFileExists(Url::Parse("ramdisk://test.disk/tex/../tex/one.png")));
    EXPECT_EQ(IoReadFile(file).GetValue(), Bytes("abc"));
    // The same identifier answers the same disk while it lives.
    auto again = CreateRamDisk("test.disk");
    ASSERT_TRUE(again);
    EXPECT_EQ(again.GetValue(), disk);
    // Drops the second reference to the disk. Otherwise the reset of disk further down would not
    // release the last one and the files would stay.
    again = Error("dropped");
    EXPECT_TRUE(IoDelete(file));
    EXPECT_FALSE(IoFileExists(file));
    EXPECT_TRUE(IoDelete(file));  // a missing file is no error
    ASSERT_TRUE(IoWriteFile(file, Bytes("abc")));
    disk.reset();
    EXPECT_FALSE(IoFileExists(file));
    EXPECT_FALSE(IoReadFile(file));
    // Writing does not bring a released disk back.
    EXPECT_FALSE(IoWriteFile(file, Bytes("x")));
    // A new disk under the identifier starts empty.
    RamDiskRef fresh = CreateRamDisk("test.disk").GetValue();
    EXPECT_EQ(fresh->FileCount(), 0u);
    EXPECT_FALSE(IoFileExists(file));
}

TEST(RamDisk, AnonymousDisksAndRefusals) {
    RamDiskRef a = CreateRamDisk(String()).GetValue();
    RamDiskRef b = CreateRamDisk(String()).GetValue();
    // An empty identifier yields a new one per disk, so anonymous disks never share files.
    EXPECT_NE(a->GetIdentifier(), b->GetIdentifier());
    EXPECT_FALSE(CreateRamDisk("bad/name"));
    FailNextRamDiskCreations(1);
    const auto refused = CreateRamDisk("x");
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.GetError().GetMessage().empty());
    EXPECT_TRUE(CreateRamDisk("x"));
    // Only the next root request fails.
    FailNextRamDiskRoots(1);
    EXPECT_FALSE(a->GetRoot());
    EXPECT_TRUE(a->GetRoot());
    // The root itself is no file and cannot be written.
    EXPECT_FALSE(a->Write("/", Bytes("x")));
}

}  // namespace
}  // namespace maxon
