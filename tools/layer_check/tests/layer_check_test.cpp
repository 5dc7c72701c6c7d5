/*
 * Tests a checker that judges quoted includes between source trees by the LAYERS file at the root
 * of each tree. Most tests plant small trees under the temporary folder, run CheckRepository on
 * them and compare the text and number of the findings, so the wording of the messages is pinned
 * here as well. Two tests skip the disk and feed strings straight to the rule parser and the
 * include scanner. The last one copies the repository's real source/LAYERS into a scratch tree, so
 * a change to that order can fail it although the checker is unchanged.
 */
#include "layer_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "halyx_build_paths.h"
#include "layer_rules.h"

namespace layer_check {
namespace {

namespace fs = std::filesystem;

// The planted trees: a plugin "source" in rooms that uses the library "lib" (includes from lib/src) and the
// host "kit" (includes from kit/include); "side" and "other" share a layer; the host's tests share a helper
// of the library's tests.
constexpr const char* kSourceRules = R"(# planted
uses lib kit
rooms
.
base
mid   # comment after a layer
side other
top
)";

// Starts each test from a repository that keeps all its rules, so a test adds one offending file
// and can put any finding down to it. An edit to the planted files shifts the counts in the first
// test and may give other tests a second finding.
class PlantedTree : public testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        // The process id keeps parallel test processes apart and the counter keeps successive
        // trees of one process apart; AnIncludeAgainstTheRulesNamesBothFiles plants several within
        // a single test.
        root_ = fs::path(testing::TempDir()) /
                ("layer_check_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        // Clears what an earlier run with the same process id may have left, since a stray file
        // would change the counts and findings.
        fs::remove_all(root_);
        Write("source/LAYERS", kSourceRules);
        Write("lib/LAYERS", "include src\n");
        // The grant covers lib/tests alone, not the whole of lib: kit/tests may include
        // mutations.h, yet kit/src/v.cpp in a later test is refused core/v.h.
        Write("kit/LAYERS", "include include\nuses lib/tests\n");
        Write("source/r.h", "#pragma once\n");
        Write("source/base/a.h", "#pragma once\n#include \"r.h\"\n#include <vector>\n");
        Write("source/base/a.cpp",
              "#include \"base/a.h\"\n#include \"core/v.h\"\n#include \"kit/window.h\"\n");
        Write("source/mid/m.h", "#include \"base/a.h\"\n#include \"halyx_generated.h\"\n");
        Write("source/side/s.h", "#include \"mid/m.h\"\n");
        Write("source/other/o.h", "#include \"mid/m.h\"\n");
        Write("source/top/t.cpp", "#include \"side/s.h\"\n#include \"other/o.h\"\n#include \"top/t.h\"\n");
        Write("source/top/t.h", "// the top\n");
        // The folder top/deep is not listed in LAYERS and so belongs to its parent room top. The
        // two includes cover both lookups: "../t.h" from the file's own folder, "r.h" from the
        // root of source.
        Write("source/top/deep/d.cpp", "#include \"../t.h\"\n#include \"r.h\"\n");
        Write("lib/src/core/v.h", "#pragma once\n");
        Write("lib/tests/v_test.cpp", "#include \"core/v.h\"\n");
        Write("lib/tests/mutations.h", "#pragma once\n");
        // The path climbs out of kit into lib, so this include crosses trees without going through
        // an include folder.
        Write("kit/tests/window_test.cpp", "#include \"../../lib/tests/mutations.h\"\n");
        Write("kit/include/kit/window.h", "#pragma once\n");
        Write("kit/src/window.cpp", "#include \"kit/window.h\"\n");
    }
    void TearDown() override { fs::remove_all(root_); }

    // Creates missing folders and replaces a file that already exists, which tests rely on to swap
    // a planted LAYERS or header. The temporary stream closes at the end of the statement, so the
    // text is on disk before a check reads it.
    void Write(const std::string& path, const std::string& text) {
        fs::create_directories((root_ / path).parent_path());
        std::ofstream(root_ / path, std::ios::binary) << text;
    }
    CheckReport Check() { return CheckRepository(root_, {"lib", "kit", "source"}); }

    fs::path root_;
};

std::string Joined(const std::vector<std::string>& findings) {
    std::string out;
    for (const std::string& f : findings) out += f + "\n";
    return out;
}

TEST_F(PlantedTree, IncludesDownTheLayersAndIntoUsedTreesPass) {
    const CheckReport report = Check();
    EXPECT_TRUE(report.findings.empty()) << Joined(report.findings);
    // Nine files in source, three in lib and three in kit; the LAYERS files are not counted.
    EXPECT_EQ(report.files, 15u);
    // The system and generated headers name no file of the trees and are not counted.
    EXPECT_EQ(report.includes, 15u);
}

// Each case breaks one rule in a fresh tree: upward in the layers, sideways within a layer, into a
// tree not granted by "uses", or from a folder that is no room. Layer numbers in messages count
// from 1, so base, on the second layer line, is layer 2 and top is layer 5. The first case opens
// with an empty line to show that the reported line is the include's own.
TEST_F(PlantedTree, AnIncludeAgainstTheRulesNamesBothFiles) {
    struct Case {
        const char* file;
        const char* text;
        std::vector<std::string> expected;  // parts of the one finding
    };
    const Case cases[] = {
        {"source/base/up.cpp",
         "\n#include \"top/t.h\"\n",
         {"source/base/up.cpp:2 includes source/top/t.h", "room source/base (layer 2 of source/LAYERS)",
          "may not include source/top, which stands above it (layer 5)"}},
        {"source/up.cpp",
         "#include \"side/s.h\"\n",
         {"source/up.cpp:1 includes source/side/s.h", "room source (layer 1", "may not include source/side"}},
        {"source/side/across.cpp",
         "#include \"other/o.h\"\n",
         {"source/side/across.cpp:1 includes source/other/o.h",
          "rooms source/side and source/other share layer 4 of source/LAYERS"}},
        {"lib/src/core/w.cpp",
         "#include \"kit/window.h\"\n",
         {"lib/src/core/w.cpp:1 includes kit/include/kit/window.h", "lib may not include kit (lib/LAYERS)"}},
        {"lib/src/core/p.cpp",
         "#include \"base/a.h\"\n",
         {"includes source/base/a.h", "lib may not include source"}},
        {"kit/src/v.cpp",
         "#include \"core/v.h\"\n",
         {"includes lib/src/core/v.h", "kit may not include lib"}},
        {"kit/src/p.cpp",
         "#include \"mid/m.h\"\n",
         {"includes source/mid/m.h", "kit may not include source"}},
        {"source/stray/z.cpp",
         "#include \"base/a.h\"\n",
         {"source/stray/z.cpp is in no room of source/LAYERS"}},
    };
    for (const Case& c : cases) {
        // Replants for each case, as the previous offending file would otherwise add its finding
        // to the next. The framework has already called SetUp once and calls TearDown once more at
        // the end, so this order keeps the calls paired.
        TearDown();
        SetUp();
        Write(c.file, c.text);
        const CheckReport report = Check();
        // Exactly one finding also means that a file in no room is reported once, without a
        // further finding for its include. ASSERT stops here because findings[0] is read next.
        ASSERT_EQ(report.findings.size(), 1u) << c.file << "\n" << Joined(report.findings);
        for (const std::string& part : c.expected) {
            EXPECT_NE(report.findings[0].find(part), std::string::npos) << part << "\n" << report.findings[0];
        }
    }
}

// The planted mid/m.h already includes base/a.h, so one include back from base yields two
// findings: the upward include first, then the pair of rooms with an example file for each
// direction.
TEST_F(PlantedTree, RoomsThatIncludeEachOtherAreNamedWithBothPairs) {
    Write("source/base/back.cpp", "#include \"mid/m.h\"\n");
    const CheckReport report = Check();
    ASSERT_EQ(report.findings.size(), 2u) << Joined(report.findings);
    EXPECT_NE(report.findings[0].find("source/base/back.cpp:1 includes source/mid/m.h"), std::string::npos);
    EXPECT_EQ(report.findings[1],
              "rooms source/base and source/mid include each other: source/base/back.cpp includes "
              "source/mid/m.h, source/mid/m.h includes source/base/a.h");
}

TEST_F(PlantedTree, AnIncludeIsResolvedFromTheIncludingFolderFirst) {
    // The root room stands on top here, so that taking the root's "h.h" for the folder's own would fail.
    Write("source/LAYERS", "uses lib kit\nrooms\nbase\n.\n");
    // The planted a.h includes "r.h" from the root room, which now stands above base, and would be
    // a finding of its own.
    Write("source/base/a.h", "#pragma once\n");
    Write("source/h.h", "\n");
    Write("source/base/h.h", "\n");
    Write("source/base/x.cpp", "#include \"h.h\"\n");
    // These folders are no longer listed. The room "." takes only files directly in the root, so
    // their files would be reported as being in no room.
    for (const char* unused : {"source/mid", "source/side", "source/other", "source/top"})
        fs::remove_all(root_ / unused);
    const CheckReport report = Check();
    EXPECT_TRUE(report.findings.empty()) << Joined(report.findings);
    // Naming the root's header explicitly does go upward. This proves that the clean result above
    // came from picking base/h.h, not from a rule that fails to bite.
    Write("source/base/y.cpp", "#include \"../h.h\"\n");
    EXPECT_EQ(Check().findings.size(), 1u);
}

TEST_F(PlantedTree, FaultyOrMissingRulesAreFindings) {
    fs::remove(root_ / "kit/LAYERS");
    Write("lib/LAYERS", "include src\nrooms\ncore\ncore\n../up\nrules\n");
    // Searches the joined text instead of counting, because broken rules may bring further
    // findings along.
    const std::string findings = Joined(Check().findings);
    EXPECT_NE(findings.find("kit/LAYERS: cannot be read"), std::string::npos) << findings;
    EXPECT_NE(findings.find("lib/LAYERS:4: the room core is named twice"), std::string::npos) << findings;
    EXPECT_NE(findings.find("lib/LAYERS:5: the room ../up is no folder of lib"), std::string::npos)
        << findings;
    // After "rooms" every line is a layer: "rules" is a room, not a word of the file.
    EXPECT_EQ(findings.find("lib/LAYERS:6"), std::string::npos) << findings;
}

// Shows that an unknown word is reported with its line and parsing goes on, that "./src/" and
// "ui/gui/" lose their extra dots and slashes, that repeated "uses" lines add up, and that a blank
// line makes no layer.
TEST(LayerRules, ReadsTheDirectivesAndTheLayers) {
    std::vector<std::string> errors;
    const TreeRules rules = ParseTreeRules(
        "source",
        "include ./src/\nuses lib\nuses kit  # and the host\nbind lib\nrooms\n.\nui ui/gui/\n\nreport\n",
        "source/LAYERS", errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "source/LAYERS:4: expected \"include FOLDER\", \"uses TREE...\" or \"rooms\", not \"bind\"");
    EXPECT_EQ(rules.include_root, "src");
    EXPECT_EQ(rules.uses, (std::vector<std::string>{"lib", "kit"}));
    EXPECT_EQ(rules.layers, (std::vector<std::vector<std::string>>{{"."}, {"ui", "ui/gui"}, {"report"}}));
    // LayerOf counts from 0, unlike the messages, and knows only listed names: "ui/search" gives
    // -1 although it lies in the room ui. A folder has to go through RoomOf first.
    EXPECT_EQ(rules.LayerOf("ui/gui"), 1);
    EXPECT_EQ(rules.LayerOf("ui/search"), -1);
    // The longest listed room that is the folder itself or a parent of it wins, so "ui/gui/deep"
    // falls to "ui/gui" and not to "ui". Matching stops at slashes, hence "reports" is not part of
    // "report", and an unlisted folder gives an empty name instead of falling back to ".".
    const std::pair<const char*, const char*> rooms[] = {
        {".", "."},           {"ui", "ui"},
        {"ui/gui", "ui/gui"}, {"ui/gui/deep", "ui/gui"},
        {"ui/search", "ui"},  {"report/pdf", "report"},
        {"reports", ""},      {"projector", ""},
    };
    for (const auto& [folder, room] : rooms) EXPECT_EQ(rules.RoomOf(folder), room) << folder;
}

TEST(QuotedIncludes, OnlyQuotedIncludeLinesAreRead) {
    const std::vector<QuotedInclude> found = ReadQuotedIncludes(
        "#include \"a.h\"\n"
        "  #  include \"b/c.h\"  // why\n"
        "#include <d.h>\n"
        "// #include \"e.h\"\n"
        "#include \"\"\n"
        "#import \"f.h\"\n"
        "\t#include\t\"g.h\"\n");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].line, 1);
    EXPECT_EQ(found[0].path, "a.h");
    EXPECT_EQ(found[1].line, 2);
    EXPECT_EQ(found[1].path, "b/c.h");
    EXPECT_EQ(found[2].line, 7);
    EXPECT_EQ(found[2].path, "g.h");
}

// The plugin's own room order, read from the repository, judging planted files.
TEST(RepositoryOrder, ThePluginsRoomsKeepTheirDirection) {
    std::ifstream in(std::string(HALYX_SOURCE_DIR) + "/source/LAYERS");
    const std::string rules((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as an empty string, so this stops the test before the
    // cases run without rules.
    ASSERT_FALSE(rules.empty());
    struct Case {
        const char* file;
        const char* include;
        const char* target;
        const char* expected;  // part of the one finding; null for none
    };
    const Case cases[] = {
        {"projector/record/r.cpp", "projector/object/o.h", "projector/object/o.h", "which stands above it"},
        {"projector/optics/p.cpp", "projector/cones/c.h", "projector/cones/c.h", "which stands above it"},
        {"json/j.cpp", "function_catalogue/lot.h", "function_catalogue/lot.h", "which stands above it"},
        {"projector/object/o.cpp", "projector/illumination/scene_hook.h",
         "projector/illumination/scene_hook.h", "which stands above it"},
        {"ui/search/s.cpp", "report/r.h", "report/r.h", "share layer"},
        {"function_catalogue/lot.cpp", "venue/v.h", "venue/v.h", "share layer"},
        {"projector/object/o.cpp", "projector/record/r.h", "projector/record/r.h", nullptr},
        {"report/pdf/w.cpp", "resources/drawing_kit.h", "resources/drawing_kit.h", nullptr},
        {"startup/m.cpp", "venue/v.h", "venue/v.h", nullptr},
        {"projector/p.cpp", "preferences.h", "preferences.h", "is in no room"},
    };
    for (const Case& c : cases) {
        const fs::path root = fs::path(testing::TempDir()) / ("layer_order_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "source");
        std::ofstream(root / "source/LAYERS") << rules;
        // The target must exist too, because an include that names no file of the trees is not
        // judged. Opening in append mode is enough to create an empty file.
        for (const std::string& path : {std::string(c.file), std::string(c.target)}) {
            fs::create_directories((root / "source" / path).parent_path());
            std::ofstream(root / "source" / path, std::ios::app);
        }
        std::ofstream(root / "source" / c.file) << "#include \"" << c.include << "\"\n";
        const CheckReport report = CheckRepository(root, {"source"});
        // Removed before the assertions, since a failing ASSERT leaves the function at once and
        // would leave the tree behind.
        fs::remove_all(root);
        if (!c.expected) {
            EXPECT_TRUE(report.findings.empty()) << c.file << "\n" << Joined(report.findings);
            continue;
        }
        ASSERT_EQ(report.findings.size(), 1u) << c.file << "\n" << Joined(report.findings);
        EXPECT_NE(report.findings[0].find(c.expected), std::string::npos) << report.findings[0];
        // The finding for a file in no room names just that file, so the text with line and target
        // is expected only from the other cases.
        if (report.findings[0].find("no room") == std::string::npos) {
            EXPECT_NE(
                report.findings[0].find(std::string("source/") + c.file + ":1 includes source/" + c.target),
                std::string::npos)
                << report.findings[0];
        }
    }
}

}  // namespace
}  // namespace layer_check
