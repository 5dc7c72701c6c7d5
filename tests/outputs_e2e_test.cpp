// The outputs of halyx-host (the runner's report, -save_scene, -render) onto every kind of target a careless
// or hostile user may give: a device node, a FIFO, a folder, a link to a file, a link to the input, and two
// runs onto one path at once. Each row says its outcome; nothing that is not the output's own is replaced.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "file_kinds.h"
#include "halyx_build_paths.h"
#include "host_run.h"

namespace {

namespace fs = std::filesystem;
using halyx_test::FifoReader;
using halyx_test::KindAt;
using halyx_test::ReadWhole;

class OutputsE2E : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(HALYX_TEST_OUTPUT_DIR) / "outputs-e2e" /
               testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::copy_file(fs::path(HALYX_SOURCE_DIR) / "examples/cases/adapter.json", dir_ / "cases.json");
        // A wall and a camera, rendered small.
        std::ofstream(dir_ / "scene.json") << R"({"format": "halyx.scene", "version": 1,
            "render": {"data": [{"id": 5008, "int32": 32}, {"id": 5009, "int32": 18}]},
            "objects": [{"type": 5159, "name": "Wall", "matrix": {"off": [0, 0, 500]}},
                        {"type": 5103, "name": "Camera"}]})";
        inputs_ = {ReadWhole(dir_ / "cases.json"), ReadWhole(dir_ / "scene.json")};
    }
    void TearDown() override {
        // The inputs are never touched, whatever the row.
        EXPECT_EQ(ReadWhole(dir_ / "cases.json"), inputs_[0]);
        if (!scene_may_change_) {
            EXPECT_EQ(ReadWhole(dir_ / "scene.json"), inputs_[1]);
        }
        // No temporary file stays behind.
        for (const auto& entry : fs::recursive_directory_iterator(dir_))
            EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
        fs::remove_all(dir_);
    }

    // A device node of this test's own (a null device) where the system lets it make one, else a FIFO.
    fs::path DeviceNode(const std::string& name) {
        const fs::path node = dir_ / name;
        if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return node;
        EXPECT_EQ(::mkfifo(node.c_str(), 0600), 0);
        return node;
    }

    // The command line that writes one output onto `target`.
    std::string Command(const std::string& output, const fs::path& target) const {
        const std::string t = "'" + target.string() + "'";
        if (output == "report")
            return "-qz_calc_parity adapter '" + (dir_ / "cases.json").string() + "' " + t;
        if (output == "save") return "-scene '" + (dir_ / "scene.json").string() + "' -save_scene " + t;
        return "-open '" + (dir_ / "scene.json").string() + "' -render " + t;
    }

    // What a complete output of the kind starts with.
    static bool Whole(const std::string& output, const std::string& bytes) {
        if (output == "render") return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0;
        const nlohmann::json parsed = nlohmann::json::parse(bytes, nullptr, false);
        if (output == "report") return parsed.is_object() && parsed.value("passed", 0) > 0;
        return parsed.is_object() && parsed.value("format", "") == "halyx.scene";
    }

    fs::path dir_;
    std::vector<std::string> inputs_;
    bool scene_may_change_ = false;
};

TEST_F(OutputsE2E, EveryOutputOntoEveryKindOfTarget) {
    struct Row {
        std::string target;  // what stands at the output path
        std::string output;  // report, save or render
        int exit_code;
        std::string message;     // a part of what the run prints (empty: nothing checked)
        std::string kind_after;  // what stands at the path afterwards
    };
    const std::vector<Row> rows = {
        {"device node", "report", 0, "", ""},
        {"device node", "save", 0, "", ""},
        {"device node", "render", 0, "", ""},
        {"fifo", "report", 0, "", "fifo"},
        {"fifo", "save", 0, "", "fifo"},
        {"fifo", "render", 0, "", "fifo"},
        {"folder", "report", 1, "is a folder, not a file to write", "folder"},
        {"folder", "save", 5, "is a folder, not a file to write", "folder"},
        {"folder", "render", 6, "is a folder, not a file to write", "folder"},
        {"link to a file", "report", 0, "", "link"},
        {"link to a file", "save", 0, "", "link"},
        {"link to a file", "render", 0, "", "link"},
        {"link to the input", "report", 1, "would replace the cases file", "link"},
        {"link to the input", "render", 2, "would write over the scene file", "link"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target + " <- " + row.output);
        const std::string suffix = row.output == "render" ? ".png" : ".json";
        const fs::path path = dir_ / (row.output + "-" + std::to_string(&row - rows.data()) + suffix);
        std::optional<FifoReader> reader;
        fs::path holder;  // the file that gets the output, when it is one
        std::string kind_after = row.kind_after;
        if (row.target == "device node") {
            DeviceNode(path.filename().string());
            kind_after = KindAt(path);
            if (kind_after == "fifo") reader.emplace(path);
        } else if (row.target == "fifo") {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            reader.emplace(path);
        } else if (row.target == "folder") {
            fs::create_directories(path);
            std::ofstream(path / "keep") << "kept";
        } else if (row.target == "link to a file") {
            holder = dir_ / ("real-" + path.filename().string());
            std::ofstream(holder) << "older";
            fs::create_symlink(holder.filename(), path);
        } else {
            fs::create_symlink(row.output == "report" ? "cases.json" : "scene.json", path);
        }
        const HostRunResult r = RunHostProgram(Command(row.output, path), dir_);
        EXPECT_EQ(r.exit_code, row.exit_code) << r.output;
        if (!row.message.empty()) {
            EXPECT_NE(r.output.find(row.message), std::string::npos) << r.output;
        }
        EXPECT_EQ(KindAt(path), kind_after);
        if (reader) {
            EXPECT_TRUE(Whole(row.output, reader->Take()));
        }
        if (!holder.empty()) {
            EXPECT_TRUE(Whole(row.output, ReadWhole(holder)));
        }
        if (row.target == "folder") {
            EXPECT_EQ(ReadWhole(path / "keep"), "kept");
        }
    }
}

TEST_F(OutputsE2E, SavingOverTheOpenedSceneThroughALinkKeepsTheLink) {
    scene_may_change_ = true;
    fs::create_symlink("scene.json", dir_ / "venue.json");
    const HostRunResult r = RunHostProgram(Command("save", dir_ / "venue.json"), dir_);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(KindAt(dir_ / "venue.json"), "link");
    EXPECT_EQ(KindAt(dir_ / "scene.json"), "file");
    EXPECT_TRUE(Whole("save", ReadWhole(dir_ / "scene.json")));
}

TEST_F(OutputsE2E, TwoRunsOntoOneReportEachPutAWholeReport) {
    const fs::path report = dir_ / "report.json";
    auto first =
        std::async(std::launch::async, [&] { return RunHostProgram(Command("report", report), dir_); });
    auto second =
        std::async(std::launch::async, [&] { return RunHostProgram(Command("report", report), dir_); });
    for (HostRunResult r : {first.get(), second.get()}) {
        EXPECT_EQ(r.exit_code, 0) << r.output;
        EXPECT_NE(r.output.find("-> " + report.string() + "\n"), std::string::npos) << r.output;
    }
    EXPECT_EQ(KindAt(report), "file");
    EXPECT_TRUE(Whole("report", ReadWhole(report)));
}

TEST_F(OutputsE2E, TwoOutputsOntoOnePathAreRefusedBeforeAnythingIsWritten) {
    for (const std::string name : {"both.png", "./sub/../both.png"}) {
        fs::create_directories(dir_ / "sub");
        const HostRunResult r = RunHostProgram(
            "-open '" + (dir_ / "scene.json").string() + "' -render both.png " + "-save_scene '" + name + "'",
            dir_);
        EXPECT_EQ(r.exit_code, 2) << r.output;
        EXPECT_NE(r.output.find("-render and -save_scene name the same file"), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(dir_ / "both.png"));
    }
}

}  // namespace
