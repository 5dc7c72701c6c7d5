// Every markdown file of the repository renders each of its tables whole: cmark-gfm, with its table
// extension, makes as many rows of a table as its source has. A row that leaves the table's indentation (a
// row at column 0 inside a list item) ends the table there, and the rows after it render as a paragraph of
// pipes.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "file_kinds.h"
#include "halyx_build_paths.h"
#include "host_run.h"

namespace {

namespace fs = std::filesystem;
using halyx_test::ReadWhole;

std::string Trimmed(const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : line.substr(first);
}

// The row count of each table as written: a header line with a pipe, its delimiter row, then every line
// after them that starts with a pipe (after blanks). Fenced code is no table.
std::vector<int> SourceTableRows(const std::string& text) {
    static const std::regex delimiter(R"(^\s*\|?\s*:?-+:?\s*(\|\s*:?-+:?\s*)*\|?\s*$)");
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::vector<int> rows;
    bool fenced = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string t = Trimmed(lines[i]);
        if (t.rfind("```", 0) == 0 || t.rfind("~~~", 0) == 0) {
            fenced = !fenced;
            continue;
        }
        if (fenced || i + 1 >= lines.size() || t.find('|') == std::string::npos) continue;
        if (lines[i + 1].find('|') == std::string::npos || !std::regex_match(lines[i + 1], delimiter)) continue;
        int count = 1;
        std::size_t j = i + 2;
        while (j < lines.size() && Trimmed(lines[j]).rfind('|', 0) == 0) {
            ++count;
            ++j;
        }
        rows.push_back(count);
        i = j - 1;
    }
    return rows;
}

// The row count of each table cmark-gfm renders of the file.
std::vector<int> RenderedTableRows(const fs::path& file, std::string& failure) {
    const HostRunResult run = RunProgram("cmark-gfm -e table " + Quoted(file));
    if (run.exit_code != 0) {
        failure = "cmark-gfm failed on " + file.string() + ": " + run.output;
        return {};
    }
    std::vector<int> rows;
    for (std::size_t at = run.output.find("<table>"); at != std::string::npos;
         at = run.output.find("<table>", at + 1)) {
        const std::size_t end = run.output.find("</table>", at);
        int count = 0;
        for (std::size_t tr = run.output.find("<tr>", at); tr != std::string::npos && tr < end;
             tr = run.output.find("<tr>", tr + 1))
            ++count;
        rows.push_back(count);
    }
    return rows;
}

// The markdown files of the source tree, less the build trees and hidden folders.
std::vector<fs::path> MarkdownFiles() {
    std::vector<fs::path> files;
    const fs::path top(HALYX_SOURCE_DIR);
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name.starts_with(".") || (it.depth() == 0 && name.starts_with("build")))) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && it->path().extension() == ".md") files.push_back(it->path());
    }
    return files;
}

TEST(MarkdownTables, EveryTableOfTheRepositoryRendersWhole) {
    const std::vector<fs::path> files = MarkdownFiles();
    ASSERT_FALSE(files.empty());
    bool readme = false;
    for (const fs::path& file : files) {
        readme = readme || file.filename() == "README.md";
        std::string failure;
        const std::vector<int> rendered = RenderedTableRows(file, failure);
        ASSERT_TRUE(failure.empty()) << failure;
        EXPECT_EQ(rendered, SourceTableRows(ReadWhole(file))) << file;
    }
    EXPECT_TRUE(readme);
}

// The check itself on the fault it is there for: a table in a list item whose middle row starts at column 0,
// beside a table that renders whole and a table shown as code.
TEST(MarkdownTables, ARowOutsideItsListItemIsCaught) {
    const fs::path dir = fs::path(HALYX_TEST_OUTPUT_DIR) / "markdown-tables";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "broken.md";
    std::ofstream(file) << "- Figures:\n\n"
                           "  | a | b |\n"
                           "  |---|---|\n"
                           "  | 1 | 2 |\n"
                           "| 3 | 4 |\n"
                           "  | 5 | 6 |\n\n"
                           "| whole | table |\n"
                           "|:--|--:|\n"
                           "| 1 | 2 |\n\n"
                           "```\n| code | only |\n|---|---|\n```\n";
    EXPECT_EQ(SourceTableRows(ReadWhole(file)), (std::vector<int>{4, 2}));
    std::string failure;
    EXPECT_EQ(RenderedTableRows(file, failure), (std::vector<int>{2, 2}));
    EXPECT_TRUE(failure.empty()) << failure;
}

}  // namespace
