// Data card and Info tab texts of catalogue projectors, the image-ratio text and material names.
#include "projector/record/spec_texts.h"

#include <gtest/gtest.h>

#include <map>

#include "projector/assembly/material_names.h"
#include "projector/record/projector_params.h"
#include "projector_test_catalogue.h"

namespace cinema {
namespace {

// Projector 1: every value known (both lumens pairs, a weight of 0, quad pixel, 16 x 10, frames 50 with a
// table limit only and 51 with none); 2: ANSI only, a weight missing, no matrix, no sizes; 3: ISO only.
const char* const kSpecCatalogue = R"JSON({
"version": "spec-1",
"brands": [{"id_brand": 1, "label": "Testa"}],
"chip_technologies": [{"id_chip_technology": 1, "label": "3-chip DLP"}],
"lamp_types": [{"id_lamp_type": 1, "label": "Laser"}],
"chassis_colors": [{"id_chassis_color": 1, "label": "Black"}],
"lens_mountings": [{"id_lens_mounting": 1, "label": "Bayonet"}],
"lens_types": [{"id_lens_type": 1, "label": "Zoom"}],
"accessory_types": [{"id_accessory_type": 1, "label": "Rigging"}],
"frame_types": [{"id_frame_type": 1, "label": "Stack frame"}],
"projectors": [
  {"id_projector": 1, "id_brand": 1, "label": "Alpha", "ref": "A-1", "matrix_h": 1920, "matrix_v": 1200,
   "has_quad_pixel_drive": true, "image_ratio_h": 16, "image_ratio_v": 10, "chip_technology": "1",
   "lamp_type": "1", "lumens_normal_iso": 5000, "lumens_normal_ansi": 4800, "lumens_eco_iso": 4000,
   "lumens_eco_ansi": 3900, "contrast_ratio": 10000, "weight": 0, "power_normal_220": 800,
   "power_eco_220": 600, "power_strike_220": 900, "refresh_rate": 120, "stack_max": 3, "v_inclination": 30,
   "h_inclination": 15, "width": 0.5, "height": 0.2, "depth": 0.6, "chip_size_d": 0.67, "chip_size_l": 0.5,
   "id_chassis_color": 1, "id_lens_mounting": 1},
  {"id_projector": 2, "id_brand": 1, "label": "", "ref": "B-2", "matrix_h": 0, "matrix_v": 0,
   "lumens_normal_iso": -1, "lumens_normal_ansi": 4800, "weight": -1, "v_inclination": 0, "h_inclination": 0},
  {"id_projector": 3, "id_brand": 1, "label": "Gamma", "ref": "C-3", "matrix_h": 1920, "matrix_v": 1080,
   "lumens_normal_iso": 5000, "lumens_normal_ansi": -1}
],
"lenses": [
  {"id_lens": 10, "ref": "L10", "label": "Zoom lens", "brand": 1, "id_lens_type": 1, "min_f_value": 1.8,
   "max_f_value": 2.45},
  {"id_lens": 11, "ref": "L11", "label": "", "brand": 1}
],
"relations": [
  {"id_projo": 1, "id_lens": 10, "commercial_ratio_min": 1.2, "commercial_ratio_max": 2.0, "is_default": 1},
  {"id_projo": 1, "id_lens": 11, "commercial_ratio_min": 0.8, "commercial_ratio_max": 1.0}
],
"accessories": [
  {"id_accessory": 50, "label": "Frame A", "ref": "FA", "id_accessory_type": 1, "id_brand": 1},
  {"id_accessory": 51, "label": "Frame B", "ref": "", "id_accessory_type": 1, "id_brand": 1},
  {"id_accessory": 52, "label": "Loose frame", "ref": "FL", "id_accessory_type": 1, "id_brand": 1}
],
"accessory_frames": [
  {"id_accessory": 50, "id_frame_type": 1, "stack_max_table_mount": 4, "stack_max_ceiling_mount": -1},
  {"id_accessory": 51, "id_frame_type": 1, "stack_max_table_mount": -1, "stack_max_ceiling_mount": -1},
  {"id_accessory": 52, "id_frame_type": 1, "stack_max_table_mount": 2, "stack_max_ceiling_mount": 2}
],
"projector_accessories": [{"id_projo": 1, "id_accessory": 50}, {"id_projo": 1, "id_accessory": 51}]
})JSON";

// One catalogue is built for the whole suite and shared by its tests, which read it without
// changing it. Each test checks in SetUp that it was loaded.
class SpecTextsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { catalogue_ = new testing::ProjectorTestCatalogue(kSpecCatalogue, ""); }
    static void TearDownTestSuite() {
        delete catalogue_;
        catalogue_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(catalogue_ != nullptr && catalogue_->loaded()); }

    // Returns the lines keyed by label, which loses their order and would merge equal labels.
    // Tests that check order or count ask for the plain list through lines.
    static std::map<std::string, std::string> Card(Int32 projector, Int32 frame_choice,
                                                   std::vector<SpecCardLine>* lines = nullptr) {
        std::vector<SpecCardLine> out;
        EXPECT_TRUE(SpecCard(catalogue_->get(), projector, frame_choice, out));
        std::map<std::string, std::string> card;
        for (const SpecCardLine& line : out) card[line.label.Utf8()] = line.value.Utf8();
        if (lines) *lines = out;
        return card;
    }

    // Takes the container by value, so InfoTab writes into a copy and the caller's container stays
    // as it was.
    static std::map<Int32, std::string> Info(BaseContainer bc) {
        InfoTab(bc, catalogue_->get());
        std::map<Int32, std::string> info;
        for (const Int32 id : kInfoTabParameters) {
            // Checked apart from the text, because a parameter that was never set could otherwise
            // pass for an empty one.
            EXPECT_TRUE(bc.Contains(id)) << id;
            info[id] = bc.GetString(id).Utf8();
        }
        return info;
    }

    // Sets the four parameters that choose a catalogue model and its lens. Tests start from this
    // and change one of them to reach the other cases.
    static BaseContainer CatalogueProjector(Int32 model, Int32 lens, bool quad = false) {
        BaseContainer bc;
        bc.SetInt32(kProjectorKind, kCatalogueProjector);
        bc.SetInt32(kProjectorModel, model);
        bc.SetInt32(kProjectorLens, lens);
        bc.SetBool(kProjectorQuadPixel, quad);
        return bc;
    }

    static inline testing::ProjectorTestCatalogue* catalogue_ = nullptr;
};

TEST_F(SpecTextsTest, ACardHasItsTwelveLinesInOrder) {
    std::vector<SpecCardLine> lines;
    const auto card = Card(1, 0, &lines);
    const char* const labels[] = {"RESOLUTION",       "RATIO",     "CHIP",   "LUMENS (ISO / ANSI)",
                                  "ECO (ISO / ANSI)", "CONTRAST",  "WEIGHT", "POWER",
                                  "REFRESH",          "MAX STACK", "TILT",   "SIZE (CM)"};
    // Fatal, because the loop below indexes twelve lines.
    ASSERT_EQ(lines.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(lines[i].label.Utf8(), labels[i]);
    // Several values are worked out: the ratio is 1920 / 1200 = 1.60, and the size turns 0.5 m
    // into 50 cm. Tilt takes the vertical 30 and not the horizontal 15, and power takes the normal
    // 800 out of 800, 600 and 900. A weight of 0 is known and is written as 0.0 kg.
    const std::map<std::string, std::string> expected = {
        {"RESOLUTION", "1920 x 1200"},
        {"RATIO", "1.60:1"},
        {"CHIP", "3-chip DLP"},
        {"LUMENS (ISO / ANSI)", "5000 / 4800 lm"},
        {"ECO (ISO / ANSI)", "4000 / 3900 lm"},
        {"CONTRAST", "10000:1"},
        {"WEIGHT", "0.0 kg"},
        {"POWER", "800 W"},
        {"REFRESH", "120 Hz"},
        {"MAX STACK", "3"},
        {"TILT", "30 deg"},
        {"SIZE (CM)", "50 x 20 x 60"},
    };
    // Comparing whole maps also catches a label that should not be there.
    EXPECT_EQ(card, expected);
}

TEST_F(SpecTextsTest, MissingValuesLeaveCardValuesEmpty) {
    const auto two = Card(2, 0);
    // A 0 x 0 matrix leaves both the resolution and the ratio empty, since the ratio is worked out
    // from it.
    EXPECT_EQ(two.at("RESOLUTION"), "");
    EXPECT_EQ(two.at("RATIO"), "");
    // The unit is dropped as soon as one side is missing, and with both sides missing, as for eco,
    // the value is empty.
    EXPECT_EQ(two.at("LUMENS (ISO / ANSI)"), "N.C / 4800");
    EXPECT_EQ(two.at("ECO (ISO / ANSI)"), "");
    EXPECT_EQ(two.at("WEIGHT"), "");
    EXPECT_EQ(two.at("SIZE (CM)"), "");
    EXPECT_EQ(two.at("MAX STACK"), "");
    EXPECT_EQ(Card(3, 0).at("LUMENS (ISO / ANSI)"), "5000 / N.C");

    // Filled beforehand to show that a failed call empties the list and does not leave old lines
    // behind.
    std::vector<SpecCardLine> lines{{"stale", "line"}};
    EXPECT_FALSE(SpecCard(catalogue_->get(), 99, 0, lines));
    EXPECT_TRUE(lines.empty());
    lines = {{"stale", "line"}};
    EXPECT_FALSE(SpecCard(catalogue_->get(), 0, 0, lines));
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(SpecCard(nullptr, 1, 0, lines));
}

TEST_F(SpecTextsTest, FrameLinesFollowTheFrameChoice) {
    struct Case {
        Int32 choice;
        std::vector<std::pair<std::string, std::string>> frame_lines;
    };
    // Choice 1 is the custom frame, and choices above 1000 are 1000 plus an accessory id, so 1050
    // means accessory 50. The name is the reference, or the label where the reference is empty:
    // "FA" but "Frame B". One known stack limit gives "4 / N.C"; with none known the line stays,
    // with an empty value. Choice 1099 names an accessory the catalogue does not have.
    const Case cases[] = {
        {0, {}},
        {1, {{"FRAME", "Custom Frame"}}},
        {1000, {}},
        {1050, {{"FRAME", "FA"}, {"STACK WITH FRAME (TABLE / CEILING)", "4 / N.C"}}},
        {1051, {{"FRAME", "Frame B"}, {"STACK WITH FRAME (TABLE / CEILING)", ""}}},
        {1052, {}},  // a frame the projector does not list
        {1099, {}},
        {2, {}},
    };
    for (const Case& c : cases) {
        std::vector<SpecCardLine> lines;
        Card(1, c.choice, &lines);
        // Frame lines come after the twelve fixed ones, so they start at index 12, and a choice
        // that gives no frame adds nothing.
        ASSERT_EQ(lines.size(), 12 + c.frame_lines.size()) << c.choice;
        for (std::size_t i = 0; i < c.frame_lines.size(); ++i) {
            EXPECT_EQ(lines[12 + i].label.Utf8(), c.frame_lines[i].first) << c.choice;
            EXPECT_EQ(lines[12 + i].value.Utf8(), c.frame_lines[i].second) << c.choice;
        }
    }
}

TEST_F(SpecTextsTest, TheInfoTabOfAKnownModelAndLens) {
    // The matrix is followed by its double, 1920 x 1200 to 3840 x 2400. Sizes stay in metres with
    // three decimals, unlike the card's centimetres, and f-numbers are rounded to one decimal, so
    // 2.45 becomes 2.5. Power lists the normal, eco and strike values in that order.
    const std::map<Int32, std::string> expected = {
        {6010, "Testa"},
        {6011, "Alpha"},
        {6012, "A-1"},
        {6020, "3-chip DLP"},
        {6021, "Laser"},
        {6022, "1920 x 1200 -> 3840 x 2400 (XPR)"},
        {6023, "16:10"},
        {6024, "Yes"},
        {6025, "0.67\" diag / 0.50\""},
        {6026, "120 Hz"},
        {6027, "10000:1"},
        {6030, "5000 / 4800 lm"},
        {6031, "4000 / 3900 lm"},
        {6040, "0.500 x 0.200 x 0.600 m"},
        {6041, "-"},
        {6042, "Black"},
        {6043, "Bayonet"},
        {6044, "800 / 600 / 900 W"},
        {6045, "30\u00b0 / 15\u00b0"},
        {6046, "3"},
        {6050, "L10"},
        {6051, "Zoom lens"},
        {6052, "Zoom"},
        {6053, "F1.8 - F2.5"},
    };
    // The doubled resolution shows whether or not the object drives it.
    EXPECT_EQ(Info(CatalogueProjector(1, 10, false)), expected);
    EXPECT_EQ(Info(CatalogueProjector(1, 10, true)), expected);
    // A lens without a label shows its reference; no type and no f-numbers give dashes.
    const auto other_lens = Info(CatalogueProjector(1, 11));
    EXPECT_EQ(other_lens.at(6051), "L11");
    EXPECT_EQ(other_lens.at(6052), "-");
    EXPECT_EQ(other_lens.at(6053), "-");
}

TEST_F(SpecTextsTest, MissingValuesShowDashesOnTheInfoTab) {
    // Lens 77 is not in the catalogue, so the four lens texts become dashes along with the model's
    // missing values.
    const auto two = Info(CatalogueProjector(2, 77));
    for (const Int32 id : {6020, 6021, 6022, 6023, 6025, 6026, 6027, 6031, 6040, 6041, 6042, 6043, 6044, 6045,
                           6046, 6050, 6051, 6052, 6053}) {
        EXPECT_EQ(two.at(id), "-") << id;
    }
    // The model has an empty label, so its reference takes the place of the name.
    EXPECT_EQ(two.at(6011), "B-2");
    // A missing flag reads as "No" and not as a dash.
    EXPECT_EQ(two.at(6024), "No");
    // Here the stored -1 is printed as it is, where the card writes N.C for the same projector.
    EXPECT_EQ(two.at(6030), "-1 / 4800 lm");

    // The reset cases: every one of the 24 is "-".
    BaseContainer custom = CatalogueProjector(1, 10);
    // Model 1 and lens 10 are still set, so the kind alone is enough to reset the tab.
    custom.SetInt32(kProjectorKind, kCustomProjector);
    // Lens 10 exists, yet its texts are reset too, because the model does not.
    BaseContainer unknown = CatalogueProjector(99, 10);
    BaseContainer none = CatalogueProjector(0, 10);
    for (const BaseContainer& bc : {custom, unknown, none}) {
        for (const auto& [id, text] : Info(bc)) EXPECT_EQ(text, "-") << id;
    }
    BaseContainer no_catalogue = CatalogueProjector(1, 10);
    // Called directly, because Info always passes the suite's catalogue.
    InfoTab(no_catalogue, nullptr);
    for (const Int32 id : kInfoTabParameters) EXPECT_EQ(no_catalogue.GetString(id).Utf8(), "-");
}

TEST(SpecTextFormatters, NumbersAndGaps) {
    EXPECT_EQ(TextOrDash("").Utf8(), "-");
    EXPECT_EQ(TextOrDash("x").Utf8(), "x");
    // A dash appears when neither number is above zero. With one above zero both are printed as
    // whole numbers, so 5000.4 and 0 give "5000 / 0 lm".
    EXPECT_EQ(FormatLumensPair(0.0, -1.0).Utf8(), "-");
    EXPECT_EQ(FormatLumensPair(5000.4, 0.0).Utf8(), "5000 / 0 lm");
    // The sign is tested before rounding: any negative number is missing, while 0 is a known
    // value. FormatPositiveInt below differs in that 0 counts as missing.
    EXPECT_EQ(FormatNonNegative(-0.5, 1, " kg").Utf8(), "");
    EXPECT_EQ(FormatNonNegative(0.0, 1, " kg").Utf8(), "0.0 kg");
    EXPECT_EQ(FormatPositiveInt(0, ":1").Utf8(), "");
    EXPECT_EQ(FormatPositiveInt(2000, ":1").Utf8(), "2000:1");
    EXPECT_EQ(FormatIsoAnsiPair(-1.0, -1.0, " lm").Utf8(), "");
    EXPECT_EQ(FormatIsoAnsiPair(5000.0, 4800.0, " lm").Utf8(), "5000 / 4800 lm");
    // The unit is written only when both numbers are known.
    EXPECT_EQ(FormatIsoAnsiPair(5000.0, -1.0, " lm").Utf8(), "5000 / N.C");
    EXPECT_EQ(FormatIsoAnsiPair(-1.0, 4800.0, " lm").Utf8(), "N.C / 4800");
}

TEST(FormatImageRatioString, StoredRatioElseTheReducedMatrix) {
    struct Case {
        double ratio_h, ratio_v;
        Int32 matrix_h, matrix_v;
        const char* text;
    };
    // A stored ratio is rounded to whole numbers, so 16.4 and 9.6 give 16:10. Without one the
    // matrix is divided by its greatest common divisor: 1920 x 1080 by 120 gives 16:9, and 1400 x
    // 1050 by 350 gives 4:3. 1920 x 1200 reduces to 8:5 but is written in its usual form, 16:10.
    // With a negative ratio and a matrix side of 0 nothing is left but the dash.
    const Case cases[] = {
        {16.0, 9.0, 0, 0, "16:9"},      {16.4, 9.6, 0, 0, "16:10"}, {0.0, 0.0, 1920, 1200, "16:10"},
        {0.0, 0.0, 1920, 1080, "16:9"}, {0.0, 0.0, 0, 0, "-"},      {-1.0, 9.0, 0, 1080, "-"},
        {0.0, 0.0, 1400, 1050, "4:3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatImageRatioString(c.ratio_h, c.ratio_v, c.matrix_h, c.matrix_v).Utf8(), c.text)
            << c.ratio_h << " " << c.ratio_v << " " << c.matrix_h << " " << c.matrix_v;
    }
}

TEST(FormatThrowRatioString, TheGaugeStyle) {
    struct Case {
        double tr;
        const char* text;
    };
    // The decimals are chosen before rounding: 9.999 is below 10 and keeps two.
    const Case cases[] = {
        {9.999, "10.00"}, {150.0, "150"}, {0.456, "0.46"}, {12.34, "12.3"}, {99.96, "100.0"}};
    // Values below 10 get two decimals, those below 100 get one and larger ones none. That is why
    // 99.96 becomes "100.0" while 150 has no decimal.
    for (const Case& c : cases) EXPECT_EQ(FormatThrowRatioString(c.tr), c.text) << c.tr;
}

TEST(ColourMaterialName, WhiteKeepsTheLabelAndOtherTintsGetTheirHexCode) {
    struct Case {
        Vector colour;
        const char* name;
    };
    // Channels are clamped to 0 to 1, scaled by 255 and rounded with halves going up: 0.5 gives
    // 127.5, so 128 or 80 in hex, and -1 and 2 give 00 and FF. 0.9995 gives 254.87, which rounds
    // to 255, and the name stays plain. 0.998 gives 254.49, so FE, and one such channel is enough
    // to add the code.
    const Case cases[] = {
        {{1.0, 1.0, 1.0}, "Body"},
        {{0.9995, 0.9995, 0.9995}, "Body"},
        {{0.5, 0.5, 0.5}, "Body #808080"},
        {{1.0, 0.5, 0.0}, "Body #FF8000"},
        {{0.998, 1.0, 1.0}, "Body #FEFFFF"},
        {{-1.0, 2.0, 0.0}, "Body #00FF00"},
        {{0.5 / 255.0, 1.5 / 255.0, 0.0}, "Body #010200"},
    };
    for (const Case& c : cases) EXPECT_EQ(ColourMaterialName("Body", c.colour).Utf8(), c.name) << c.name;
}

}  // namespace
}  // namespace cinema
