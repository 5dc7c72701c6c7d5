// Output files: what stands at the path decides how it is written, and nothing that is not the output's own
// is ever replaced.
#include "host/output_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/file_io.h"
#include "host/url.h"
#include "../../tests/file_kinds.h"

namespace maxon {
namespace {

namespace fs = std::filesystem;
using halyx_test::FifoReader;
using halyx_test::KindAt;
using halyx_test::ReadWhole;

// Opening without an append flag empties a file that already stands there. The stream is a
// temporary, so it is closed by the end of the statement and the text is in the file before the
// next line runs.
void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The span only borrows the string's storage. A temporary made from a literal lives until the end
// of the full expression, which is long enough for a call such as WriteOutputFile(path,
// Bytes("x")), but the span must not be kept beyond it.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The names in the folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order, so lists can be compared with == only after
    // sorting.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test a folder of its own, named after the process and the test, so that test binaries
// running side by side do not see each other's files. The folder starts empty, which lets tests
// compare its whole listing.
class OutputFileTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("halyx-output-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier process with the same id may have died before its teardown and left a folder
        // of this name.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        // Only one test makes this file. The error code form keeps teardown from throwing in the
        // tests where it is missing.
        fs::permissions(dir_ / "locked.txt", fs::perms::owner_all, ignored);
        fs::remove_all(dir_, ignored);
    }
    fs::path dir_;
};

TEST_F(OutputFileTest, EveryKindOfTargetIsWrittenOrRefusedAsItsKindAsks) {
    const fs::path elsewhere = dir_ / "elsewhere";
    fs::create_directories(elsewhere);
    // One kind of target. A row without a refusal must name the file in holds, because that file
    // is then read back; a row with a refusal leaves holds empty.
    struct Row {
        std::string name;
        std::function<fs::path()> make;      // sets the target up, answers the output path
        std::optional<std::string> refusal;  // a part of the message, or none when written
        std::string kind_after;              // what stands at the path afterwards
        fs::path holds;                      // the file that must then hold the output (empty: none)
    };
    const std::string output = "the new output";
    // The make functions run only in the loop below, one row at a time and in this order, all in
    // the same folder. What an earlier row left is therefore still there when a later one is
    // written.
    std::vector<Row> rows = {
        {"new file", [&] { return dir_ / "new.txt"; }, std::nullopt, "file", dir_ / "new.txt"},
        {"older file",
         [&] {
             // The old text has 31 characters and the new output 14, so a writer that overwrote in
             // place without cutting the file would leave a tail and fail the comparison.
             Write(dir_ / "old.txt", "an older output that was longer");
             fs::permissions(dir_ / "old.txt", fs::perms::owner_read | fs::perms::owner_write);
             return dir_ / "old.txt";
         },
         std::nullopt, "file", dir_ / "old.txt"},
        {"link to a file",
         [&] {
             Write(elsewhere / "real.txt", "older");
             // A relative link target counts from the folder that holds the link, not from the
             // working directory of the process.
             fs::create_symlink("elsewhere/real.txt", dir_ / "link.txt");
             return dir_ / "link.txt";
         },
         std::nullopt, "link", elsewhere / "real.txt"},
        {"link to a link to nothing yet",
         [&] {
             // A chain of an absolute and a relative link: near.txt leads to far.txt, which leads
             // to elsewhere/made.txt. That last file does not exist yet, so the write has to
             // create it at the end of the chain and leave the link standing.
             fs::create_symlink(elsewhere / "made.txt", dir_ / "far.txt");
             fs::create_symlink("far.txt", dir_ / "near.txt");
             return dir_ / "near.txt";
         },
         std::nullopt, "link", elsewhere / "made.txt"},
        {"folder",
         [&] {
             fs::create_directories(dir_ / "folder.txt");
             // This file is the witness that the folder was neither emptied nor replaced; the loop
             // reads it before and after every write.
             Write(dir_ / "folder.txt" / "keep", "kept");
             return dir_ / "folder.txt";
         },
         "\"" + (dir_ / "folder.txt").string() + "\" is a folder, not a file to write",
         "folder",
         {}},
        {"link to a folder",
         [&] {
             fs::create_symlink(elsewhere, dir_ / "to-folder.txt");
             return dir_ / "to-folder.txt";
         },
         "names \"" + elsewhere.string() + "\", which is a folder",
         "link",
         {}},
        {"read-only file",
         [&] {
             Write(dir_ / "locked.txt", "protected");
             // Renaming another file over this one needs write permission on the folder only, so
             // the system would not prevent a replacement. The refusal must come from looking at
             // the file's own permissions.
             fs::permissions(dir_ / "locked.txt", fs::perms::owner_read);
             return dir_ / "locked.txt";
         },
         "is read-only",
         "file",
         {}},
        {"socket",
         [&] {
             const fs::path path = dir_ / "socket";
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
             // Binding creates the socket's name in the file system, and closing the descriptor
             // does not remove it, so the writer still meets a socket there.
             EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(fd);
             return path;
         },
         "is a socket",
         "socket",
         {}},
        {"link loop",
         [&] {
             // Creating a link does not check its target, so the first one can point at a name
             // that is made a line later. Following either link never reaches a file.
             fs::create_symlink("loop-b", dir_ / "loop-a");
             fs::create_symlink("loop-a", dir_ / "loop-b");
             return dir_ / "loop-a";
         },
         "too many levels of symbolic links",
         "link",
         {}},
    };
    // A block device only where the system lets this process make one.
    if (::mknod((dir_ / "probe-block").c_str(), S_IFBLK | 0600, makedev(7, 200)) == 0) {
        // The probe has already made the node, so the row only returns its path. Where the process
        // may not create devices, the row is left out instead of failing.
        rows.push_back(
            {"block device", [&] { return dir_ / "probe-block"; }, "is a block device", "block device", {}});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path path = row.make();
        // Taken after make, so that the files of the set-up count as present before and only the
        // writer's own changes can show.
        const auto before = Names(dir_);
        const std::string folder_before = ReadWhole(dir_ / "folder.txt" / "keep");
        const Result<void> written = WriteOutputFile(path, Bytes(output));
        if (row.refusal) {
            // The assertion leaves the test on an unexpected success, so the error is read only
            // from a result that has one.
            ASSERT_FALSE(written);
            EXPECT_NE(written.GetError().GetMessage().find(*row.refusal), std::string::npos)
                << written.GetError().GetMessage();
        } else {
            ASSERT_TRUE(written) << written.GetError().GetMessage();
            EXPECT_EQ(ReadWhole(row.holds), output);
        }
        EXPECT_EQ(KindAt(path), row.kind_after);
        // Nothing is left beside it, and nothing else changed.
        auto after = Names(dir_);
        // The output's own name may be new, as for new.txt, so it is taken out of both lists. A
        // temporary file left behind would remain as an extra name.
        after.erase(std::remove(after.begin(), after.end(), path.filename().string()), after.end());
        auto expected = before;
        expected.erase(std::remove(expected.begin(), expected.end(), path.filename().string()),
                       expected.end());
        EXPECT_EQ(after, expected);
        EXPECT_EQ(ReadWhole(dir_ / "folder.txt" / "keep"), folder_before);
    }
    EXPECT_EQ(ReadWhole(dir_ / "locked.txt"), "protected");
    // The replaced file keeps its permissions.
    EXPECT_EQ(fs::status(dir_ / "old.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // The listing of dir_ does not descend into this folder, so it is checked separately: just the
    // two link targets, with no temporary file beside them.
    EXPECT_EQ(Names(elsewhere), (std::vector<std::string>{"made.txt", "real.txt"}));
}

TEST_F(OutputFileTest, AFifoAndACharacterDeviceAreWrittenStraight) {
    const fs::path fifo = dir_ / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing normally blocks until someone has it open for reading, so the
    // reader has to exist before the write.
    FifoReader reader(fifo);
    ASSERT_TRUE(WriteOutputFile(fifo, Bytes("through the pipe")));
    EXPECT_EQ(reader.Take(), "through the pipe");
    EXPECT_EQ(KindAt(fifo), "fifo");
    // The pipe is the only name, so no temporary file stayed beside it.
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"pipe"});

    // A private null device where this process may make one; else the system's own, which is only written.
    fs::path null_device = dir_ / "null";
    if (::mknod(null_device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) null_device = "/dev/null";
    ASSERT_EQ(KindAt(null_device), "character device");
    ASSERT_TRUE(WriteOutputFile(null_device, Bytes("nowhere")));
    // A writer that replaced its target by renaming would have left a regular file here.
    EXPECT_EQ(KindAt(null_device), "character device");
    const Result<OutputTarget> target = ResolveOutputTarget(null_device);
    ASSERT_TRUE(target);
    EXPECT_EQ(target.GetValue().kind, OutputKind::kStream);
    // Through the host's file writer too.
    EXPECT_TRUE(IoWriteFile(Url::FromSystemPath(null_device), Bytes("nowhere either")));
    EXPECT_EQ(KindAt(null_device), "character device");
}

TEST_F(OutputFileTest, TemporaryFilesAreTheirOwnAndGoWhenAWriteIsGivenUp) {
    const fs::path path = dir_ / "report.json";
    // A stale temporary name of an older scheme that links elsewhere is never written through.
    Write(dir_ / "victim.txt", "must stay");
    // Opening report.json.part for writing would follow this link and overwrite victim.txt.
    fs::create_symlink("victim.txt", dir_ / "report.json.part");
    {
        // The inner block ends the life of this writer without the output having been completed.
        OutputFile out;
        ASSERT_TRUE(out.Open(path));
        const fs::path temporary = out.WritingPath();
        EXPECT_EQ(temporary.parent_path(), dir_);
        EXPECT_NE(temporary, dir_ / "report.json.part");
        EXPECT_TRUE(out.Write("half"));
        // A second writer of the same path has a file of its own.
        OutputFile second;
        ASSERT_TRUE(second.Open(path));
        EXPECT_NE(second.WritingPath(), temporary);
        // The second writer gives up while the first is still open, and its file goes at once
        // rather than at destruction.
        second.Abandon();
        EXPECT_FALSE(fs::exists(second.WritingPath()));
        // Given up (here by the destructor): nothing stays, nothing is replaced.
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{"report.json.part", "victim.txt"}));
    EXPECT_EQ(ReadWhole(dir_ / "victim.txt"), "must stay");
    // A missing folder is refused when the file cannot be made beside.
    const Result<void> missing = WriteOutputFile(dir_ / "no" / "such.json", Bytes("x"));
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.GetError().GetMessage().find("cannot create a file beside"), std::string::npos);
}

TEST_F(OutputFileTest, ConcurrentWritersOfOnePathEachPutAWholeFile) {
    const fs::path path = dir_ / "shared.json";
    std::vector<std::thread> writers;
    std::vector<std::string> texts;
    // Each text repeats one letter, 'a' to 'h', so a file mixed from two writers would equal none
    // of them.
    for (int i = 0; i < 8; ++i) texts.push_back(std::string(200000, static_cast<char>('a' + i)));
    // Every thread sets its own int. Neighbouring elements of a vector<bool> share storage, and
    // writing them from several threads would be a data race.
    std::vector<int> ok(texts.size(), 0);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        writers.emplace_back([&, i] { ok[i] = WriteOutputFile(path, Bytes(texts[i])) ? 1 : 0; });
    }
    for (std::thread& t : writers) t.join();
    EXPECT_EQ(std::count(ok.begin(), ok.end(), 1), 8);
    const std::string result = ReadWhole(path);
    // Which writer comes last is not fixed, so any one of the texts is accepted, provided it is
    // whole.
    EXPECT_NE(std::find(texts.begin(), texts.end(), result), texts.end());
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"shared.json"});
}

TEST_F(OutputFileTest, SameTargetSeesThroughLinksAndSpellings) {
    Write(dir_ / "a.png", "x");
    fs::create_symlink("a.png", dir_ / "link.png");
    fs::create_directories(dir_ / "sub");
    // new.png does not exist, so its two spellings can only be matched through their folder. The
    // last pair shares a file name but not a folder, which must not count as the same target.
    const struct {
        fs::path a, b;
        bool same;
    } cases[] = {
        {dir_ / "a.png", dir_ / "link.png", true},
        {dir_ / "a.png", dir_ / "sub" / ".." / "a.png", true},
        {dir_ / "new.png", dir_ / "sub" / ".." / "new.png", true},
        {dir_ / "new.png", dir_ / "other.png", false},
        {dir_ / "a.png", dir_ / "sub" / "a.png", false},
    };
    for (const auto& c : cases) EXPECT_EQ(SameOutputTarget(c.a, c.b), c.same) << c.a << " " << c.b;
}

}  // namespace
}  // namespace maxon
