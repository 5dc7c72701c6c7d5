// Names in their own scripts in the installation report's PDF, as a user gets them from halyx-host: a copy
// of the conference hall whose saved report (container 1070268 of the document) has a title with an
// accented letter, the euro sign, an en dash and ideographs and a Cyrillic client, whose projector is named
// in Greek and a second one with a character no installed font holds. The report window exports it through
// its file dialog, and the batch writes the scene's snapshot and, with renders, the window test's PDF:
// pdftotext reads every name back, pdffonts lists the embedded subsets, qpdf accepts the files, and the
// batch and the window test note the character drawn as the missing glyph. The example venues' PDFs,
// which Helvetica prints, embed no font.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "file_kinds.h"
#include "halyx_build_paths.h"
#include "host_run.h"

namespace {

namespace fs = std::filesystem;
using halyx_test::ReadWhole;
using Json = nlohmann::json;

// "Cafe € 12 – 会場計 plan" with an e acute and an en dash.
const std::string kTitle =
    "Caf\xC3\xA9 \xE2\x82\xAC 12 \xE2\x80\x93 \xE4\xBC\x9A\xE5\xA0\xB4\xE8\xA8\x88 plan";
const std::string kClient = "\xD0\x9E\xD0\x9E\xD0\x9E \xD0\xA1\xD1\x86\xD0\xB5\xD0\xBD\xD0\xB0";  // ООО Сцена
const std::string kProjector =
    "\xCE\xA0\xCF\x81\xCE\xBF\xCE\xB2\xCE\xBF\xCE\xBB\xCE\xAD\xCE\xB1\xCF\x82 \xCE\x91";  // Προβολέας Α
// A noncharacter, which no font holds.
const std::string kUnheld = "Spare \xEF\xB7\x90";

const fs::path kVenues = fs::path(HALYX_SOURCE_DIR) / "examples" / "venues";

fs::path Folder(const std::string& name) {
    const fs::path folder = fs::path(HALYX_TEST_OUTPUT_DIR) / "report_fonts" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// One line of pdffonts: the font's name, its type, whether it is embedded, a subset and has a ToUnicode map.
struct ListedFont {
    std::string name;
    std::string type;
    bool embedded = false;
    bool subset = false;
    bool unicode = false;
};

std::vector<ListedFont> Fonts(const fs::path& pdf) {
    const HostRunResult run = RunProgram("pdffonts " + Quoted(pdf));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    std::vector<ListedFont> fonts;
    const std::regex line("\n(\\S+) +(\\S.*?) {2,}\\S+ +(yes|no) +(yes|no) +(yes|no) +[0-9]+ +[0-9]+(?=\n)");
    for (std::sregex_iterator m(run.output.begin(), run.output.end(), line), end; m != end; ++m)
        fonts.push_back({(*m)[1], (*m)[2], (*m)[3] == "yes", (*m)[4] == "yes", (*m)[5] == "yes"});
    return fonts;
}

std::string Text(const fs::path& pdf) {
    const HostRunResult text = RunProgram("pdftotext " + Quoted(pdf) + " -");
    EXPECT_EQ(text.exit_code, 0) << text.output;
    return text.output;
}

void ExpectAccepted(const fs::path& pdf) {
    const HostRunResult check = RunProgram("qpdf --check " + Quoted(pdf));
    EXPECT_EQ(check.exit_code, 0) << pdf << "\n" << check.output;
    EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos)
        << check.output;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
}

// Whether pdffonts lists an embedded subset with a ToUnicode map of that type whose name ends "+" + name.
bool EmbedsSubset(const std::vector<ListedFont>& fonts, const std::string& type, const std::string& name) {
    const std::regex subset_name("[A-Z]{6}\\+" + name);
    for (const ListedFont& f : fonts) {
        if (f.type == type && f.embedded && f.subset && f.unicode && std::regex_match(f.name, subset_name))
            return true;
    }
    return false;
}

class ReportFontsE2e : public testing::Test {
protected:
    // The hall with its demo report saved by the report window, then the saved report's title and client
    // and the projectors' names set as a person would type them.
    static fs::path NamedHall(const fs::path& folder) {
        std::ofstream(folder / "demo.json") << R"({"dialogs": [{"id": 1070268, "steps": [
            {"area": 2000, "x": 981, "y": 19}, {"tick": 1500}]}]})";
        const HostRunResult saved =
            RunHostProgram("-open " + Quoted(kVenues / "conference_hall.json") +
                               " -command 1070268 -dialog_script demo.json -save saved.json",
                           folder);
        EXPECT_EQ(saved.exit_code, 0) << saved.output;
        Json hall = Json::parse(ReadWhole(kVenues / "conference_hall.json"));
        const Json stored = Json::parse(ReadWhole(folder / "saved.json"));
        hall["document"] = stored.at("document");
        int set = 0;
        for (Json& entry : hall["document"]["data"]) {
            if (entry.value("id", 0) != 1070268) continue;
            for (Json& field : entry["container"]["data"]) {
                const int id = field.value("id", 0);
                if (id == 10 || id == 12) {
                    field["string"] = id == 10 ? kTitle : kClient;
                    ++set;
                }
            }
        }
        EXPECT_EQ(set, 2) << hall["document"].dump();
        Json& objects = hall["objects"];
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (objects[i]["type"] != 1067157) continue;
            Json spare = objects[i];
            objects[i]["name"] = kProjector;
            spare["name"] = kUnheld;
            spare["matrix"]["off"][0] = spare["matrix"]["off"][0].get<double>() + 150.0;
            for (Json& field : spare["data"]) {
                if (field.value("id", 0) == 9020) field["int32"] = 2;  // its number
            }
            objects.push_back(spare);  // last, so that the view's "objects[N]" still names its camera
            break;
        }
        const fs::path scene = folder / "named_hall.json";
        std::ofstream(scene) << hall.dump(1);
        return scene;
    }
};

TEST_F(ReportFontsE2e, TheExportedReportPrintsEveryNameInItsOwnScript) {
    const fs::path folder = Folder("export");
    const fs::path scene = NamedHall(folder);
    std::ofstream(folder / "export.json") << R"({"dialogs": [{"id": 1070268, "steps": [
        {"file_answer": "named_hall"}, {"area": 2000, "x": 1270, "y": 19}]}]})";
    const HostRunResult run =
        RunHostProgram("-open " + Quoted(scene) + " -command 1070268 -dialog_script export.json", folder);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("PDF exported ("), std::string::npos) << run.output;
    const fs::path pdf = folder / "named_hall.pdf";
    ASSERT_TRUE(fs::exists(pdf)) << run.output;
    ExpectAccepted(pdf);

    const std::string text = Text(pdf);
    for (const std::string& name : {kTitle, kClient, kProjector})
        EXPECT_NE(text.find(name), std::string::npos) << name << "\n" << text.substr(0, 3000);
    // The character no font holds reads as the replacement character.
    EXPECT_NE(text.find("Spare \xEF\xBF\xBD"), std::string::npos);

    const std::vector<ListedFont> fonts = Fonts(pdf);
    EXPECT_TRUE(EmbedsSubset(fonts, "CID Type 0C", "NotoSansCJK[a-z]+-(Regular|Bold)-Identity-H"));
    EXPECT_TRUE(EmbedsSubset(fonts, "CID TrueType", "DejaVuSans(-Bold)?"));
    for (const ListedFont& f : fonts) {
        if (f.name == "Helvetica" || f.name == "Helvetica-Bold") {
            EXPECT_FALSE(f.embedded) << f.name;
        }
    }
    // The cover, for a person to look at.
    EXPECT_EQ(
        RunProgram("pdftoppm -png -r 72 -f 1 -l 1 " + Quoted(pdf) + " " + Quoted(folder / "cover")).exit_code,
        0);
}

TEST_F(ReportFontsE2e, TheBatchPrintsTheNamesNotesTheCharacterNoFontHoldsAndEmbedsNothingForTheVenues) {
    const fs::path folder = Folder("batch");
    const fs::path scene = NamedHall(folder);
    const HostRunResult run =
        RunHostProgram("-qz_report_test " + Quoted(folder / "check") + " -qz_report_scene " + Quoted(scene));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    const std::string result = ReadWhole(folder / "check" / "report_test.txt");
    EXPECT_TRUE(EndsAllPassed(result)) << result;
    // Noted once, with the first text it stands in.
    const std::string note =
        "\n      scene.pdf: U+FDD0 is drawn as the missing glyph: no installed font holds it (in \"";
    const std::size_t noted = result.find(note);
    ASSERT_NE(noted, std::string::npos) << result;
    const std::string line = result.substr(noted + 1, result.find('\n', noted + 1) - noted - 1);
    EXPECT_NE(line.find(kUnheld + "\")"), std::string::npos) << line;
    EXPECT_EQ(result.find(note, noted + 1), std::string::npos) << result;
    EXPECT_EQ(result.find("default.pdf: U+"), std::string::npos) << result;

    const fs::path pdf = folder / "check" / "scene.pdf";
    ExpectAccepted(pdf);
    EXPECT_NE(Text(pdf).find(kProjector), std::string::npos);
    EXPECT_TRUE(EmbedsSubset(Fonts(pdf), "CID TrueType", "DejaVuSans(-Bold)?"));

    // With renders, the window test writes the scene's PDF and notes the character in its own result.
    const HostRunResult rendered =
        RunHostProgram("-qz_report_test " + Quoted(folder / "rendered") + " -qz_report_scene " +
                       Quoted(scene) + " -qz_report_render");
    const std::string window = ReadWhole(folder / "rendered" / "dialog_test.txt");
    EXPECT_NE(
        window.find(
            "\n      dialog.pdf: U+FDD0 is drawn as the missing glyph: no installed font holds it (in \""),
        std::string::npos)
        << window << rendered.output;
    ExpectAccepted(folder / "rendered" / "dialog.pdf");

    // The example venues, which Helvetica prints: no PDF of theirs embeds a font.
    for (const char* venue : {"conference_hall", "outdoor_facade"}) {
        SCOPED_TRACE(venue);
        const fs::path checked = Folder(venue);
        const HostRunResult venue_run =
            RunHostProgram("-qz_report_test " + Quoted(checked) + " -qz_report_scene " +
                           Quoted(kVenues / (std::string(venue) + ".json")));
        EXPECT_EQ(venue_run.exit_code, 0) << venue_run.output;
        const std::string venue_result = ReadWhole(checked / "report_test.txt");
        EXPECT_TRUE(EndsAllPassed(venue_result)) << venue_result;
        EXPECT_EQ(venue_result.find("missing glyph"), std::string::npos) << venue_result;
        int pdfs = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(checked)) {
            if (entry.path().extension() != ".pdf") continue;
            ++pdfs;
            const std::vector<ListedFont> fonts = Fonts(entry.path());
            EXPECT_FALSE(fonts.empty()) << entry.path();
            for (const ListedFont& f : fonts) EXPECT_FALSE(f.embedded) << entry.path() << ": " << f.name;
        }
        EXPECT_EQ(pdfs, 5);  // the four snapshots of the fixture and the venue's
    }
}

}  // namespace
