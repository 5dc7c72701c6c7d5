/*
 * Checks that opening a file hands its exact path to the desktop's opener without a shell reading
 * it. HALYX_OPEN_FILES chooses the route: with "0" the path is just recorded, with "1" the
 * xdg-open found on the PATH is started too. File names full of spaces, quotes and commands go
 * through both routes, and a file named SHELL_RAN would appear in the working folder if a shell
 * ran one of them.
 */
#include "host/open_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "halyx_build_paths.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // Keeps the name as a bare pointer, so it must outlive the object, as the literals here do.
    // The old value is copied, because setenv may invalidate what getenv returned.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that was not set is removed again, which is not the same as leaving it empty.
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class OpenFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The record is shared by the whole process, so it is emptied before and after each test.
        ClearExecutedFiles();
        // A folder of each test's own: CTest runs the tests of this suite side by side.
        folder_ =
            fs::path(HALYX_TEST_OUTPUT_DIR) /
            ("open-file-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // One left by an earlier run would look like a shell having run now.
        fs::remove(fs::current_path() / "SHELL_RAN");
    }
    void TearDown() override { ClearExecutedFiles(); }

    fs::path Touch(const std::string& name) {
        const fs::path file = folder_ / name;
        // The stream is a temporary, so the file is written and closed before the path is
        // returned.
        std::ofstream(file) << "%PDF-1.4\n";
        return file;
    }

    fs::path folder_;
};

// Names a shell would split, quote or run.
const char* const kAwkwardNames[] = {
    "hall report.pdf",        "it's \"final\".pdf",    "a;touch SHELL_RAN;.pdf",
    "$(touch SHELL_RAN).pdf", "`touch SHELL_RAN`.pdf", "-n.pdf",
};

TEST_F(OpenFileTest, HeadlessRecordsTheAbsolutePath) {
    ScopedEnv off("HALYX_OPEN_FILES", "0");
    for (const char* name : kAwkwardNames) {
        const fs::path file = Touch(name);
        EXPECT_TRUE(GeExecuteFile(Filename::FromPath(file))) << name;
    }
    // A relative name is recorded from the working folder, normalised.
    const fs::path relative = fs::relative(folder_ / "hall report.pdf", fs::current_path());
    // Names the first awkward file again by a roundabout path, so its record must equal the first
    // one.
    EXPECT_TRUE(GeExecuteFile(Filename::FromPath(fs::path("./") / relative)));
    const std::vector<std::string> opened = ExecutedFiles();
    ASSERT_EQ(opened.size(), std::size(kAwkwardNames) + 1);
    for (std::size_t i = 0; i < std::size(kAwkwardNames); ++i)
        EXPECT_EQ(opened[i], (fs::absolute(folder_) / kAwkwardNames[i]).lexically_normal().string());
    EXPECT_EQ(opened.back(), opened.front());
    EXPECT_FALSE(fs::exists(fs::current_path() / "SHELL_RAN"));
}

TEST_F(OpenFileTest, AMissingFileIsNotOpened) {
    ScopedEnv off("HALYX_OPEN_FILES", "0");
    EXPECT_FALSE(GeExecuteFile(Filename::FromPath(folder_ / "never-written.pdf")));
    EXPECT_FALSE(GeExecuteFile(Filename()));
    EXPECT_TRUE(ExecutedFiles().empty());
}

// With opening asked for, the opener on the PATH receives each path as its one argument: a stand-in opener
// writes what it received into a file.
TEST_F(OpenFileTest, TheOpenerGetsThePathAsItsOneArgument) {
    const fs::path bin = folder_ / "bin";
    fs::create_directories(bin);
    const fs::path opener = bin / "xdg-open";
    const fs::path received = folder_ / "received.txt";
    // The script writes to a .part file and then renames it, so the waiting test never reads a
    // half-written result.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << received.string()
                          << ".part\" && mv \"" << received.string() << ".part\" \"" << received.string()
                          << "\"\n";
    ::chmod(opener.c_str(), 0755);
    ScopedEnv on("HALYX_OPEN_FILES", "1");
    ScopedEnv path("PATH", bin.string() + ":/usr/bin:/bin");
    for (const char* name : kAwkwardNames) {
        SCOPED_TRACE(name);
        // Without this the wait below could end at once on the previous name's result.
        fs::remove(received);
        const fs::path file = Touch(name);
        ASSERT_TRUE(GeExecuteFile(Filename::FromPath(file)));
        // The opener runs as a separate process and may finish after the call returns, so its
        // result is polled for, up to 20 seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(received) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(fs::exists(received)) << "the opener did not run";
        std::ifstream in(received);
        std::string count;
        std::string argument;
        std::getline(in, count);
        std::getline(in, argument);
        // Split at its space, "hall report.pdf" would arrive as two arguments.
        EXPECT_EQ(count, "1");
        EXPECT_EQ(argument, fs::absolute(file).lexically_normal().string());
    }
    EXPECT_EQ(ExecutedFiles().size(), std::size(kAwkwardNames));
    EXPECT_FALSE(fs::exists(fs::current_path() / "SHELL_RAN"));
}

}  // namespace
}  // namespace cinema
