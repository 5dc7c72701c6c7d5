// The host's file object, its folder test and the status bar text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/events.h"
#include "host/file_io.h"

namespace cinema {
namespace {

// Gives each test a folder of its own and clears injected failures afterwards.
class BaseFileTest : public testing::Test {
protected:
    void SetUp() override {
        // The name is built from the run's seed and the test's name, so tests of one run do not
        // share files.
        dir_ = std::filesystem::temp_directory_path() /
               ("halyx-base-file-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        // Setting the counts to zero drops failures that a test requested but did not use up;
        // otherwise they would hit the next test.
        FailNextFileOpens(0);
        maxon::FailNextFileWrites(0);
        maxon::FailNextFileReads(0);
    }
    Filename File(const char* name) const { return Filename::FromPath(dir_ / name); }
    std::filesystem::path dir_;
};

bool WriteText(const Filename& name, const std::string& text) {
    BaseFile* file = BaseFile::Alloc();
    const bool ok =
        file->Open(name, FileOpenMode::Write) && file->WriteBytes(text.data(), Int64(text.size()));
    // Closing is part of writing: it moves the finished file into place and can fail on its own.
    // It is called even when the open or the write failed, and its result is kept apart.
    const bool closed = file->Close();
    BaseFile::Free(file);
    return ok && closed;
}

std::string ReadText(const Filename& name) {
    BaseFile* file = BaseFile::Alloc();
    std::string text;
    if (file->Open(name, FileOpenMode::Read)) {
        text.resize(static_cast<std::size_t>(file->GetLength()));
        // A failed read gives a marker text, so it cannot pass for an empty file.
        if (!file->ReadBytes(text.data(), Int64(text.size()))) text = "<short>";
        char extra = 0;
        // The whole length has been read, so one byte more must be refused.
        EXPECT_FALSE(file->ReadBytes(&extra, 1));
    }
    file->Close();
    BaseFile::Free(file);
    return text;
}

TEST_F(BaseFileTest, WritesReplaceAndReadBack) {
    const Filename name = File("a.json");
    ASSERT_TRUE(WriteText(name, "first"));
    EXPECT_EQ(ReadText(name), "first");
    ASSERT_TRUE(WriteText(name, "second, longer"));
    EXPECT_EQ(ReadText(name), "second, longer");
    EXPECT_TRUE(IsExistingDirectory(Filename::FromPath(dir_)));
    EXPECT_FALSE(IsExistingDirectory(name));
    EXPECT_FALSE(IsExistingDirectory(File("missing")));
    EXPECT_FALSE(IsExistingDirectory(Filename()));
}

TEST_F(BaseFileTest, EveryStepReportsFailureAndAFailedWriteKeepsTheOldFile) {
    const Filename name = File("a.json");
    ASSERT_TRUE(WriteText(name, "kept"));
    // A refused open, a refused close (the move into place), a folder and a missing file all fail.
    FailNextFileOpens(1);
    EXPECT_FALSE(WriteText(name, "lost"));
    // Hits the close and not the write call, as the new content is put in place there.
    maxon::FailNextFileWrites(1);
    EXPECT_FALSE(WriteText(name, "lost"));
    EXPECT_FALSE(WriteText(Filename::FromPath(dir_), "x"));
    EXPECT_FALSE(WriteText(File("no/such/folder/a.json"), "x"));
    EXPECT_EQ(ReadText(name), "kept");
    // A file that cannot be opened reads as an empty text.
    EXPECT_EQ(ReadText(File("missing.json")), "");

    // A write that fails midway leaves the bytes short: closing puts nothing in place.
    BaseFile* writer = BaseFile::Alloc();
    ASSERT_TRUE(writer->Open(name, FileOpenMode::Write));
    EXPECT_TRUE(writer->WriteBytes("lo", 2));
    EXPECT_FALSE(writer->WriteBytes(nullptr, 2));
    // A later write still reports success, but it cannot make up for the lost bytes: the failure
    // is remembered, Close returns false and the old content stays.
    EXPECT_TRUE(writer->WriteBytes("st", 2));
    EXPECT_FALSE(writer->Close());
    EXPECT_EQ(writer->LastError(), "there are no bytes to write");
    BaseFile::Free(writer);
    EXPECT_EQ(ReadText(name), "kept");

    BaseFile* file = BaseFile::Alloc();
    EXPECT_FALSE(file->WriteBytes("x", 1));  // not open
    ASSERT_TRUE(file->Open(name, FileOpenMode::Read));
    EXPECT_FALSE(file->Open(name, FileOpenMode::Read));  // already open
    EXPECT_FALSE(file->WriteBytes("x", 1));              // open for reading
    EXPECT_TRUE(file->Close());
    // Closing a file that is not open counts as success.
    EXPECT_TRUE(file->Close());
    BaseFile::Free(file);
    // Only a.json may be in the folder, after failed writes as well as good ones.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);  // no temporary left
}

// Each failed step says why, as the output-file rules or the system word it; an open that succeeds forgets
// it.
TEST_F(BaseFileTest, EachFailureSaysWhy) {
    const Filename locked = File("locked.json");
    ASSERT_TRUE(WriteText(locked, "kept"));
    std::filesystem::permissions(locked.ToPath(), std::filesystem::perms::owner_read);
    const std::string folder = "\"" + dir_.string() + "\"";
    const struct {
        const char* what;
        Filename name;
        bool inject_open;
        std::string why;
    } cases[] = {
        {"a folder", Filename::FromPath(dir_), false, folder + " is a folder"},
        {"a read-only file", locked, false,
         "\"" + locked.ToPath().string() + "\" is read-only"},
        {"a missing folder", File("no/such/a.json"), false, "No such file or directory"},
        {"a full disk", Filename("/dev/full"), false, "cannot write \"/dev/full\": No space left on device"},
        {"a refused open", File("b.json"), true, "cannot open \"" + (dir_ / "b.json").string() + "\""},
        {"no name", Filename(), false, "no file is named"},
    };
    for (const auto& c : cases) {
        if (c.inject_open) FailNextFileOpens(1);
        BaseFile* file = BaseFile::Alloc();
        const bool opened = file->Open(c.name, FileOpenMode::Write);
        // The cases fail at different steps, so the chain covers open, write and close, and the
        // message is checked afterwards.
        const bool closed = opened && file->WriteBytes("x", 1) && file->Close();
        EXPECT_FALSE(closed) << c.what;
        // Searches for a part of the message, since the system's wording may come with text around
        // it.
        EXPECT_NE(file->LastError().find(c.why), std::string::npos) << c.what << ": " << file->LastError();
        // Uses the same object again. A second open on an open file is refused, so this also shows
        // that the failed step left it closed.
        ASSERT_TRUE(file->Open(File("fine.json"), FileOpenMode::Write)) << c.what;
        EXPECT_EQ(file->LastError(), "") << c.what;
        EXPECT_TRUE(file->Close());
        BaseFile::Free(file);
    }
}

TEST_F(BaseFileTest, AReadOnlyFileIsNotReplaced) {
    const Filename name = File("read-only.json");
    ASSERT_TRUE(WriteText(name, "kept"));
    // Moving a new file over an old one needs write permission on the folder and not on the file,
    // so the file's own mode has to be checked for this to be refused.
    std::filesystem::permissions(name.ToPath(), std::filesystem::perms::owner_read);
    EXPECT_FALSE(WriteText(name, "lost"));
    EXPECT_EQ(ReadText(name), "kept");
}

TEST_F(BaseFileTest, TheLengthIsKnownBeforeTheBytesAreRead) {
    const Filename name = File("gone.json");
    ASSERT_TRUE(WriteText(name, "twelve bytes"));
    BaseFile* file = BaseFile::Alloc();
    ASSERT_TRUE(file->Open(name, FileOpenMode::Read));
    // Known right after opening: the 12 characters of the text.
    EXPECT_EQ(file->GetLength(), 12);
    std::filesystem::remove(name.ToPath());  // the bytes are taken at the first read
    char bytes[12];
    EXPECT_FALSE(file->ReadBytes(bytes, 12));
    EXPECT_TRUE(file->Close());
    // Closing forgets the length.
    EXPECT_EQ(file->GetLength(), 0);
    EXPECT_FALSE(file->Open(Filename::FromPath(dir_), FileOpenMode::Read));  // a folder has no length

    ASSERT_TRUE(WriteText(name, "again"));
    ASSERT_TRUE(file->Open(name, FileOpenMode::Read));
    // Fails one read; the file stays open, and the repeated read still gets its five bytes.
    maxon::FailNextFileReads(1);
    EXPECT_FALSE(file->ReadBytes(bytes, 5));
    EXPECT_TRUE(file->ReadBytes(bytes, 5));  // the next read takes the bytes
    BaseFile::Free(file);
}

TEST(StatusBar, KeepsTheLastText) {
    // The text is shared by the whole process, so it is put back at the end for other tests.
    const String before = StatusText();
    StatusSetText(String("Saved /tmp/a.json"));
    EXPECT_EQ(StatusText().Utf8(), "Saved /tmp/a.json");
    StatusSetText(before);
}

}  // namespace
}  // namespace cinema
