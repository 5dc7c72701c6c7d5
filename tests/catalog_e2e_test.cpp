// The "Projector Catalog" as a user drives it from the command line: halyx-host -command 1068745 with a
// dialog script, the scene saved, and the saved scene opened again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "halyx_build_paths.h"
#include "host_run.h"
#include "shown_texts.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The bytes E2 80 93 are the UTF-8 form of an en dash. The name is compared with the saved scene
// and searched for in the host's output, so it has to match both byte for byte.
constexpr const char* kOrvel8Name = "Aldrion Orvel 8 \xE2\x80\x93 Standard zoom 1.2-2.0";

// Gives each test a folder named after the test. The host is run inside it, so a bare file name
// means the same file in a script, on the command line and in the helpers here.
class CatalogE2E : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(HALYX_TEST_OUTPUT_DIR) / "catalog-e2e" /
               testing::UnitTest::GetInstance()->current_test_info()->name();
        // Files left by an earlier run would spoil the checks that out.json does not exist, and
        // could stand in for output this run failed to write.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // host is started.
    void Write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
    // A missing or malformed file makes the parser throw, which fails the test.
    json Read(const std::string& name) const {
        std::ifstream in(dir_ / name);
        return json::parse(in);
    }
    std::pair<int, int> PngSize(const std::string& name) const { return PngFileSize(dir_ / name); }
    fs::path dir_;
};

TEST_F(CatalogE2E, APickedModelIsSavedAndOpensAgain) {
    Write("pick.json", R"({"dialogs": [{"id": 1068745, "steps": [
        {"type": "orvel 8"}, {"snapshot": "catalog.png"}, {"key": "enter"}]}]})");
    const HostRunResult run =
        RunHostProgram("-command 1068745 -dialog_script pick.json -save out.json", dir_);
    // Fatal, because the checks below read out.json, which a failed run may not have written.
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const json scene = Read("out.json");
    // Guards the index 0 used next, which is not valid on an empty array.
    ASSERT_FALSE(scene["objects"].empty());
    EXPECT_EQ(scene["objects"][0]["type"], 1067157);
    EXPECT_EQ(scene["objects"][0]["name"], kOrvel8Name);
    EXPECT_EQ(PngSize("catalog.png"), std::make_pair(380, 460));
    EXPECT_FALSE(fs::exists(dir_ / "catalog.png.part"));

    // A second process, so only out.json carries the picked model over to it.
    const HostRunResult opened = RunHostProgram("-open out.json", dir_);
    EXPECT_EQ(opened.exit_code, 0) << opened.output;
    EXPECT_NE(opened.output.find(std::string("Projector \"") + kOrvel8Name +
                                 "\": Aldrion Orvel 8, lens Standard zoom 1.2-2.0"),
              std::string::npos)
        << opened.output;
}

TEST_F(CatalogE2E, AScriptThatCannotBeDoneSavesNothing) {
    // Steps are counted from zero in the messages: typing is steps[0] and the press is steps[1].
    // The filter leaves 3 rows, so row 9 cannot be pressed.
    Write("press.json", R"({"dialogs": [{"id": 1068745, "steps": [{"type": "orvel"}, {"press": 9}]}]})");
    const HostRunResult run =
        RunHostProgram("-command 1068745 -dialog_script press.json -save out.json", dir_);
    EXPECT_EQ(run.exit_code, 2) << run.output;
    EXPECT_NE(
        run.output.find("dialog script press.json: dialogs[0].steps[1] (press): the tree view shows no row 9 "
                        "(it shows 3 rows)"),
        std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(dir_ / "out.json"));

    Write("bad.json", R"({"dialogs": [{"id": 1068745, "steps": [{"key": "tab"}]}]})");
    const HostRunResult bad = RunHostProgram("-command 1068745 -dialog_script bad.json -save out.json", dir_);
    EXPECT_EQ(bad.exit_code, 2) << bad.output;
    EXPECT_NE(bad.output.find("dialogs[0].steps[0].key: not a key"), std::string::npos) << bad.output;
    // The run before left no out.json either, so this still tells something about the refused key
    // alone.
    EXPECT_FALSE(fs::exists(dir_ / "out.json"));

    // Without a script the dialog closes at once and nothing is added.
    const HostRunResult closed = RunHostProgram("-command 1068745 -save out.json", dir_);
    EXPECT_EQ(closed.exit_code, 0) << closed.output;
    // The folder held no out.json until now, so the empty scene read here was written by this run.
    EXPECT_TRUE(Read("out.json")["objects"].empty());
}

// The list as a user reads it at the interface's scale and at twice it: as it opens, turned to its end by
// the wheel, and filtered. Every text lies in its row or gadget, none over another; the wheel brings the
// last model into view and the first out of it.
TEST_F(CatalogE2E, TheListScrollsAndItsTextsFitTheirBoxesAtBothScales) {
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const std::string s = std::to_string(scale);
        // The raw string is closed and reopened around the scale: for 2 the first step reads
        // {"texts": "top2.txt"}. Separate names keep one scale's files from replacing the other's.
        Write("list" + s + ".json", R"({"dialogs": [{"id": 1068745, "steps": [
            {"texts": "top)" + s + R"(.txt"},
            {"wheel": 1001, "delta": -2400}, {"snapshot": "end)" +
                                        s + R"(.png"}, {"texts": "end)" + s + R"(.txt"},
            {"type": "zen"}, {"texts": "zen)" +
                                        s + R"(.txt"}]}]})");
        // The trailing space is needed, since this text is put directly in front of the host's
        // path.
        const HostRunResult run = RunHostProgram("-command 1068745 -dialog_script list" + s + ".json", dir_,
                                                 "HALYX_INTERFACE_SCALE=" + s + " ");
        ASSERT_EQ(run.exit_code, 0) << run.output;
        // At scale 2 this expects 760 x 920.
        EXPECT_EQ(PngSize("end" + s + ".png"), std::make_pair(380 * scale, 460 * scale));
        for (const char* file : {"top", "end", "zen"})
            EXPECT_EQ(halyx_test::LayoutFaults(dir_ / (file + s + ".txt")), "") << file;
        const auto top = halyx_test::ReadShownTexts(dir_ / ("top" + s + ".txt"));
        const auto end = halyx_test::ReadShownTexts(dir_ / ("end" + s + ".txt"));
        // Both models are looked for in both lists. Without the two checks for absence, a list
        // that ignored the wheel and showed every row at once would pass.
        EXPECT_NE(halyx_test::FindShownText(top, "Aldrion Kestra 3"), nullptr);
        EXPECT_EQ(halyx_test::FindShownText(top, "Varkon Talomar 36"), nullptr);
        EXPECT_EQ(halyx_test::FindShownText(end, "Aldrion Kestra 3"), nullptr);
        EXPECT_NE(halyx_test::FindShownText(end, "Varkon Talomar 36"), nullptr);
        EXPECT_NE(halyx_test::FindShownText(halyx_test::ReadShownTexts(dir_ / ("zen" + s + ".txt")),
                                            "Mirelle Zentara 6 Studio"),
                  nullptr);
    }
}

}  // namespace
