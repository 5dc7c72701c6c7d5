// The README's first venue done as a newcomer does it: every command and file of the section "Plan your first
// venue" copied out in its order and run in a shell from a fresh home folder, with halyx-host on the PATH;
// then every output the section says lands is there, and the outputs read as the section says.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_kinds.h"
#include "halyx_build_paths.h"
#include "host_run.h"

namespace {

namespace fs = std::filesystem;
using halyx_test::ReadWhole;

constexpr const char* kSection = "## Plan your first venue\n";

// The section's text, up to the next section.
std::string FirstVenueSection() {
    const std::string readme = ReadWhole(fs::path(HALYX_SOURCE_DIR) / "README.md");
    const std::size_t start = readme.find(kSection);
    if (start == std::string::npos) return {};
    const std::size_t end = readme.find("\n## ", start + 1);
    return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

struct Block {
    std::string info;  // the words after the fence: the language, then the file a block is saved as
    std::string text;
};

std::vector<Block> FencedBlocks(const std::string& text) {
    std::vector<Block> blocks;
    std::istringstream in(text);
    Block* open = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0) {
            if (open) {
                open = nullptr;
            } else {
                blocks.push_back({line.substr(3), {}});
                open = &blocks.back();
            }
        } else if (open) {
            open->text += line + "\n";
        }
    }
    return blocks;
}

// The shell script the section amounts to: each `sh` block as it stands, each `json NAME` block saved as NAME
// where the commands before it left the shell.
std::string SectionScript(const std::vector<Block>& blocks) {
    std::string script = "set -eu\n";
    for (const Block& b : blocks) {
        if (b.info == "sh") {
            script += b.text;
        } else if (b.info.rfind("json ", 0) == 0) {
            script += "cat > '" + b.info.substr(5) + "' <<'HALYX_README_FILE'\n" + b.text + "HALYX_README_FILE\n";
        }
    }
    return script + "echo \"folder: $PWD\"\n";
}

// The files named in backquotes in the list "Where each output lands".
std::vector<std::string> LandedFiles(const std::string& section) {
    std::vector<std::string> files;
    const std::size_t start = section.find("Where each output lands");
    const std::size_t end = section.find("\n**", start);
    if (start == std::string::npos) return files;
    const std::string list = section.substr(start, end == std::string::npos ? std::string::npos : end - start);
    for (std::size_t at = list.find('`'); at != std::string::npos; at = list.find('`', at + 1)) {
        const std::size_t close = list.find('`', at + 1);
        if (close == std::string::npos) break;
        const std::string word = list.substr(at + 1, close - at - 1);
        if (word.find(' ') == std::string::npos && word.find('.') != std::string::npos) files.push_back(word);
        at = close;
    }
    return files;
}

TEST(FirstVenueE2E, EveryCommandOfTheSectionRunsFromAFreshFolder) {
    const std::string section = FirstVenueSection();
    ASSERT_FALSE(section.empty());
    const std::vector<Block> blocks = FencedBlocks(section);
    const fs::path home = fs::path(HALYX_TEST_OUTPUT_DIR) / "first-venue-e2e";
    fs::remove_all(home);
    fs::create_directories(home);
    std::ofstream(home / "first_venue.sh") << SectionScript(blocks);
    const std::string bin = fs::path(HALYX_HOST_BIN).parent_path().string();
    const HostRunResult run = RunProgram("cd " + Quoted(home) + " && env HOME=" + Quoted(home) + " PATH=" +
                                         Quoted(bin) + ":\"$PATH\" bash -x first_venue.sh");
    ASSERT_EQ(run.exit_code, 0) << run.output;

    const std::size_t folder_at = run.output.rfind("folder: ");
    ASSERT_NE(folder_at, std::string::npos) << run.output;
    const fs::path folder = run.output.substr(folder_at + 8, run.output.find('\n', folder_at) - folder_at - 8);
    EXPECT_NE(folder, home);  // the section works in a folder of its own
    const std::vector<std::string> landed = LandedFiles(section);
    EXPECT_GE(landed.size(), 5u);
    for (const std::string& file : landed) EXPECT_TRUE(fs::is_regular_file(folder / file)) << file;

    // What the section says of them.
    EXPECT_NE(run.output.find("Projector \"Main projector\": Aldrion Orvel 12 UHD, lens Standard zoom 1.2-2.0"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("  853.3 lux | 8.00 m | 2.60 mm/px"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("PDF exported (2 pages)."), std::string::npos) << run.output;
    for (const char* result : {"report-check/report_test.txt", "report-check/dialog_test.txt"})
        EXPECT_TRUE(EndsAllPassed(ReadWhole(folder / result))) << result;
    const HostRunResult check = RunProgram("qpdf --check " + Quoted(folder / "first_venue_report.pdf"));
    EXPECT_EQ(check.exit_code, 0) << check.output;
    EXPECT_EQ(PngFileSize(folder / "first_venue.png"), std::make_pair(1280, 720));
    EXPECT_EQ(PngFileSize(folder / "report-window" / "edit.png"), std::make_pair(1320, 880));
    const std::string catalog = ReadWhole(folder / "catalog.txt");
    EXPECT_NE(catalog.find("\tAldrion Orvel 12 UHD\n"), std::string::npos) << catalog;
    EXPECT_NE(catalog.find("\t1 of 41 projectors\n"), std::string::npos) << catalog;

    // The section's scene is the example file.
    const std::string example = ReadWhole(fs::path(HALYX_SOURCE_DIR) / "examples" / "scenes" / "first_venue.json");
    EXPECT_EQ(nlohmann::json::parse(ReadWhole(folder / "first_venue.json")), nlohmann::json::parse(example));
    fs::remove_all(home);
}

}  // namespace
