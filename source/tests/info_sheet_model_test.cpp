/*
 * Checks the JSON that GadgetInfoSheetModel answers, mostly to its "InfoSheet" call: title,
 * subtitle, frame lines and sections made of caption and value cells. The suite builds one
 * catalogue file, loads it into a shared database and hands that to the function with the test's
 * input, then looks cells up by caption. The cases run from a full datasheet to blank values,
 * foreign frames, absent lenses and light loss at a given throw ratio. The last test turns to the
 * "ParseId" call, which works with a null database.
 */
#include "ui/gui/info_sheet_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/catalogue_builder.h"
#include "db/projector_database.h"
#include "info_sheet_catalogue.h"
#include "scratch_folder.h"
#include "ui/gui/am_gadgets.h"

namespace cinema {
namespace {

using nlohmann::json;

// One database serves the whole suite, so a test that changed it would change the results of the
// tests after it.
class InfoSheetCatalogue : public testing::Test {
protected:
    // The order matters: the folder must exist before the file is built, and the file before it is
    // loaded. A failed ASSERT leaves the function at once, so after a failed build catalogue_ is
    // still null.
    static void SetUpTestSuite() {
        folder_ = new common_ketra::testing::ScratchFolder();
        const auto file = *folder_ / "projectors.db";
        std::string error;
        ASSERT_TRUE(common_ketra::BuildCatalogueFile(kInfoSheetCatalogueSource, file, &error)) << error;
        catalogue_ = new common_ketra::ProjectorDatabase(file);
        ASSERT_TRUE(catalogue_->Load());
    }
    // The database goes before the folder that holds its file. Deleting a null pointer does
    // nothing, so this also works after a set-up that stopped halfway.
    static void TearDownTestSuite() {
        delete catalogue_;
        delete folder_;
        catalogue_ = nullptr;
        folder_ = nullptr;
    }

    // Returns a json by value because output dies with this call; a reference into it would
    // dangle.
    static json Sheet(const json& input) {
        json output;
        return GadgetInfoSheetModel(output, "InfoSheet", input, catalogue_);
    }
    // The value of the cell `caption` in section `section`; "<none>" when there is no such cell.
    static std::string Cell(const json& sheet, const std::string& section, const std::string& caption) {
        for (const json& s : sheet.at("sections")) {
            if (s.at("caption") != section) continue;
            for (const json& cell : s.at("cells")) {
                if (cell.at(0) == caption) return cell.at(1).get<std::string>();
            }
        }
        return "<none>";
    }
    // Keeps the order of the cells, so a comparison also checks their sequence. The result is
    // empty both for an absent section and for one without cells.
    static std::vector<std::string> Captions(const json& sheet, const std::string& section) {
        std::vector<std::string> captions;
        for (const json& s : sheet.at("sections")) {
            if (s.at("caption") != section) continue;
            for (const json& cell : s.at("cells")) captions.push_back(cell.at(0).get<std::string>());
        }
        return captions;
    }

    static inline common_ketra::testing::ScratchFolder* folder_ = nullptr;
    static inline common_ketra::ProjectorDatabase* catalogue_ = nullptr;
};

// Each inner pair starts with a string, which makes nlohmann::json build an object here and not an
// array of arrays. Tests compare it whole, so an extra key in the answer fails them too.
const json kEmptySheet = {
    {"sections", json::array()},           {"title", ""}, {"subtitle", ""}, {"frame", ""}, {"frame_ref", ""},
    {"empty_reason", "No model selected."}};

TEST_F(InfoSheetCatalogue, NoModelAndUnknownModel) {
    EXPECT_EQ(Sheet({{"id_projector", 0}}), kEmptySheet);
    json output;
    // A null database gives the same sheet as id 0, even though the input names a model.
    EXPECT_EQ(GadgetInfoSheetModel(output, "InfoSheet", {{"id_projector", 1}}, nullptr), kEmptySheet);
    json unknown = kEmptySheet;
    unknown["empty_reason"] = "Model 77 is not in this database.";
    // The frame_ref of -1, which yields "Custom Frame" on a known model, leaves no trace when the
    // model is unknown.
    EXPECT_EQ(Sheet({{"id_projector", 77}, {"frame_ref", -1}}), unknown);
    // id_projector is required, and quad_pixel must be a JSON boolean: the number 1 is refused,
    // not converted.
    EXPECT_THROW(Sheet(json::object()), json::out_of_range);
    EXPECT_THROW(Sheet({{"id_projector", 1}, {"quad_pixel", 1}}), json::type_error);
}

TEST_F(InfoSheetCatalogue, DatasheetOfACatalogueProjector) {
    const json sheet = Sheet({{"id_projector", 1}, {"id_lens", 10}, {"frame_ref", 501}});
    EXPECT_EQ(sheet.at("title"), "Vega 10");
    EXPECT_EQ(sheet.at("subtitle"), "Aldrion - Kestra");
    EXPECT_EQ(sheet.at("frame"), "Frame");
    EXPECT_EQ(sheet.at("frame_ref"), "RF-1");
    // The reason text is present on a filled sheet as well, so it can't be used to tell whether a
    // sheet is empty.
    EXPECT_EQ(sheet.at("empty_reason"), "No model selected.");
    std::vector<std::string> sections;
    for (const json& s : sheet.at("sections")) sections.push_back(s.at("caption"));
    EXPECT_EQ(sections,
              (std::vector<std::string>{"IMAGING", "LUMINOSITY", "PHYSICAL AND ELECTRICAL", "LENS"}));

    const std::pair<const char*, const char*> imaging[] = {
        {"CHIP TECHNOLOGY", "DLP"}, {"LAMP TYPE", "Laser"},      {"NATIVE RESOLUTION", "1920 x 1080"},
        {"IMAGE RATIO", "16/9"},    {"CHIP SIZE", "0.67 in"},    {"REFRESH RATE", "60 Hz"},
        {"CONTRAST", "20000:1"},    {"QUAD PIXEL DRIVE", "Yes"},
    };
    // The size check catches additional cells, which the lookups by caption below would not
    // notice.
    EXPECT_EQ(Captions(sheet, "IMAGING").size(), std::size(imaging));
    for (const auto& [caption, value] : imaging) EXPECT_EQ(Cell(sheet, "IMAGING", caption), value) << caption;

    EXPECT_EQ(Cell(sheet, "LUMINOSITY", "CENTER LUMENS"), "");
    EXPECT_EQ(Cell(sheet, "LUMINOSITY", "NORMAL (ISO / ANSI)"), "10000 / 9500");
    // When one value of a pair is missing it reads "N.C" and the other is kept. With both missing
    // the cell is blank, as the projector 2 test shows.
    EXPECT_EQ(Cell(sheet, "LUMINOSITY", "ECO (ISO / ANSI)"), "7000 / N.C");

    const std::pair<const char*, const char*> physical[] = {
        {"DIMENSIONS (W x H x D)", "0.500 x 0.200 x 0.625 m"},
        {"WEIGHT", "25.5 kg"},
        {"CHASSIS COLOUR", "Black"},
        {"LENS MOUNTING", "Interchangeable"},
        {"POWER (STRIKE / NORMAL / ECO)", "1200 / N.C / 900 W"},
        {"MAX TILT (V / H)", "30 deg / 15 deg"},
        {"STACK MAX WITH NO FRAME", "2"},
        {"WITH FRAME (TABLE / CEILING)", "2 / 3"},
    };
    EXPECT_EQ(Captions(sheet, "PHYSICAL AND ELECTRICAL").size(), std::size(physical));
    for (const auto& [caption, value] : physical) {
        EXPECT_EQ(Cell(sheet, "PHYSICAL AND ELECTRICAL", caption), value) << caption;
    }

    // Without loss_shown in the input, the section has no light loss cells.
    EXPECT_EQ(Captions(sheet, "LENS"),
              (std::vector<std::string>{"MODEL", "REFERENCE", "TYPE", "F-VALUE", "THROW RATIO"}));
    EXPECT_EQ(Cell(sheet, "LENS", "MODEL"), "Standard zoom");
    EXPECT_EQ(Cell(sheet, "LENS", "REFERENCE"), "L10");
    EXPECT_EQ(Cell(sheet, "LENS", "TYPE"), "Zoom");
    EXPECT_EQ(Cell(sheet, "LENS", "F-VALUE"), "1.8 / 2.4");
    EXPECT_EQ(Cell(sheet, "LENS", "THROW RATIO"), "1.200 - 2.400");
}

TEST_F(InfoSheetCatalogue, QuadPixelResolution) {
    const json on = Sheet({{"id_projector", 1}, {"quad_pixel", true}});
    // The enhanced figure doubles each side of the native 1920 x 1080 and takes the place of the
    // native cell.
    EXPECT_EQ(Cell(on, "IMAGING", "ENHANCED RESOLUTION"), "3840 x 2160");
    EXPECT_EQ(Cell(on, "IMAGING", "NATIVE RESOLUTION"), "<none>");
    // Without quad-pixel drive the switch changes nothing.
    const json off = Sheet({{"id_projector", 3}, {"quad_pixel", true}});
    EXPECT_EQ(Cell(off, "IMAGING", "NATIVE RESOLUTION"), "1920 x 1080");
    EXPECT_EQ(Cell(off, "IMAGING", "QUAD PIXEL DRIVE"), "No");
}

TEST_F(InfoSheetCatalogue, TitlesFramesAndMissingValues) {
    const json bare = Sheet({{"id_projector", 2}, {"frame_ref", -1}});
    EXPECT_EQ(bare.at("title"), "Reference 2");
    EXPECT_EQ(bare.at("subtitle"), "Aldrion");
    EXPECT_EQ(bare.at("frame"), "Frame");
    // A frame_ref of -1 stands for a custom frame: it gets a label but no stacking cell.
    EXPECT_EQ(bare.at("frame_ref"), "Custom Frame");
    EXPECT_EQ(Cell(bare, "PHYSICAL AND ELECTRICAL", "WITH FRAME (TABLE / CEILING)"), "<none>");
    EXPECT_EQ(Cell(bare, "PHYSICAL AND ELECTRICAL", "POWER (STRIKE / NORMAL / ECO)"), "");
    EXPECT_EQ(Cell(bare, "PHYSICAL AND ELECTRICAL", "DIMENSIONS (W x H x D)"), "");
    EXPECT_EQ(Cell(bare, "PHYSICAL AND ELECTRICAL", "STACK MAX WITH NO FRAME"), "");
    EXPECT_EQ(Cell(bare, "IMAGING", "IMAGE RATIO"), "16/10");
    EXPECT_EQ(Cell(bare, "IMAGING", "CONTRAST"), "");
    EXPECT_EQ(Cell(bare, "LUMINOSITY", "NORMAL (ISO / ANSI)"), "");
    // The lens section stays in the sheet without a lens, reduced to two captions with blank
    // values.
    EXPECT_EQ(Captions(bare, "LENS"), (std::vector<std::string>{"MODEL", "REFERENCE"}));
    EXPECT_EQ(Cell(bare, "LENS", "MODEL"), "");

    EXPECT_EQ(Sheet({{"id_projector", 3}}).at("title"), "body-x");
    // A frame without a reference shows its label; a missing stack count is "N.C".
    const json labelled = Sheet({{"id_projector", 1}, {"frame_ref", 502}});
    EXPECT_EQ(labelled.at("frame_ref"), "Stack frame");
    EXPECT_EQ(Cell(labelled, "PHYSICAL AND ELECTRICAL", "WITH FRAME (TABLE / CEILING)"), "N.C / 4");
    // A frame the projector does not offer shows no frame line.
    const json foreign = Sheet({{"id_projector", 1}, {"frame_ref", 503}});
    EXPECT_EQ(foreign.at("frame"), "");
    EXPECT_EQ(foreign.at("frame_ref"), "");
    EXPECT_EQ(Cell(foreign, "PHYSICAL AND ELECTRICAL", "WITH FRAME (TABLE / CEILING)"), "<none>");
    // With id_lens 0, or a lens the catalogue does not hold, the lens section is the two empty cells.
    for (int lens : {0, 99}) {
        // loss_shown is set to prove that it adds no loss cells when there is no lens to take them
        // from.
        EXPECT_EQ(Captions(Sheet({{"id_projector", 1}, {"id_lens", lens}, {"loss_shown", true}}), "LENS"),
                  (std::vector<std::string>{"MODEL", "REFERENCE"}))
            << lens;
    }
    // A lens without a relation has no throw ratio; a lens without a label shows its model name.
    EXPECT_EQ(Cell(Sheet({{"id_projector", 1}, {"id_lens", 12}}), "LENS", "THROW RATIO"), "");
    EXPECT_EQ(Cell(Sheet({{"id_projector", 1}, {"id_lens", 11}}), "LENS", "MODEL"), "lens-b");
    // Zeros are printed as numbers here, not turned into a blank or "N.C".
    EXPECT_EQ(Cell(Sheet({{"id_projector", 1}, {"id_lens", 11}}), "LENS", "F-VALUE"), "0.0 / 0.0");
}

TEST_F(InfoSheetCatalogue, LightLossAtTheCurrentThrow) {
    struct Case {
        json input;
        const char* at_current;
    };
    // Lens 10 has throw ratios 1.2 to 2.4 and losses of 10 % to 20 %, and the loss is interpolated
    // between them: 1.8 is halfway, so 10 + 0.5 * 10 = 15.0 %. Ratios outside the range take the
    // nearer end, so 3 gives 20.0 % and 1.0 gives 10.0 %. live_several overrides the figure with
    // "Multiple", and a ratio of 0 leaves the cell blank. The 3 and the 0 are JSON integers, so
    // those must be accepted beside fractions.
    const Case cases[] = {
        {{{"live_tr", 1.8}}, "15.0 %"}, {{{"live_tr", 3}}, "20.0 %"},
        {{{"live_tr", 1.0}}, "10.0 %"}, {{{"live_tr", 1.8}, {"live_several", true}}, "Multiple"},
        {{{"live_tr", 0}}, ""},
    };
    for (const Case& c : cases) {
        json input = c.input;
        input["id_projector"] = 1;
        input["id_lens"] = 10;
        input["loss_shown"] = true;
        const json sheet = Sheet(input);
        // The wide and tele figures belong to the lens and must not move with live_tr.
        EXPECT_EQ(Cell(sheet, "LENS", "LIGHT LOSS (WIDE / TELE)"), "10.0 % / 20.0 %");
        EXPECT_EQ(Cell(sheet, "LENS", "AT CURRENT THROW"), c.at_current) << input;
        EXPECT_EQ(Captions(sheet, "LENS"),
                  (std::vector<std::string>{"MODEL", "REFERENCE", "TYPE", "F-VALUE",
                                            "LIGHT LOSS (WIDE / TELE)", "AT CURRENT THROW", "THROW RATIO"}));
    }
    // Lens 11 has a single throw ratio and one loss, so both cells show one figure instead of a
    // pair, and the throw at 1.5 must not divide by the zero width of the range.
    const json single = Sheet({{"id_projector", 1}, {"id_lens", 11}, {"loss_shown", true}, {"live_tr", 1.5}});
    EXPECT_EQ(Cell(single, "LENS", "LIGHT LOSS (WIDE / TELE)"), "5.0 %");
    EXPECT_EQ(Cell(single, "LENS", "AT CURRENT THROW"), "5.0 %");
    EXPECT_EQ(Cell(single, "LENS", "THROW RATIO"), "1.500");
}

TEST(GadgetInfoSheetModel, ParseIdAndUnknownNames) {
    struct Case {
        const char* text;
        int id;
    };
    // The whole text has to be a number: "4a2" gives 0, not 4. Empty text and a value too large
    // for an int give 0 as well, the id that the sheet treats as no model, while 2147483647 still
    // fits.
    for (const Case& c : {Case{"42", 42}, Case{"4a2", 0}, Case{"", 0}, Case{"99999999999", 0},
                          Case{"2147483647", 2147483647}}) {
        json output;
        const json& answer = GadgetInfoSheetModel(output, "ParseId", {{"text", c.text}}, nullptr);
        EXPECT_EQ(answer, c.id) << c.text;
        // Needed beside the comparison above, since json counts 42 and 42.0 as equal.
        EXPECT_TRUE(answer.is_number_integer());
    }
    json output;
    EXPECT_THROW(GadgetInfoSheetModel(output, "ParseId", {{"text", 42}}, nullptr), json::type_error);
    // A try block lets the message be compared too. The empty input would lack id_projector, but
    // json exceptions don't derive from std::runtime_error, so reaching this catch shows that the
    // name is rejected first. Names are case-sensitive.
    try {
        GadgetInfoSheetModel(output, "infosheet", json::object(), nullptr);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "am_gadgets: no L12 function infosheet");
    }
}

}  // namespace
}  // namespace cinema
