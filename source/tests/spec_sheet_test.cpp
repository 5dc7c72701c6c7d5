// The selected model's datasheet, lens rows and accessory rows: "Orvel 8" of the sample catalogue, the
// search tests' catalogue for the values it leaves out, and a small catalogue for chips and accessory types.
#include "ui/search/spec_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog_fixture.h"
#include "database_access.h"
#include "search_catalogue.h"
#include "ui/search/query_evaluation.h"

namespace cinema {
namespace {

using testing::kOrvel8;

// The middle dot in UTF-8 with a space on each side. The space also ends the hex escape, so a
// digit that follows cannot be read as part of it.
const std::string kDot = " \xC2\xB7 ";

// Returns the first row with exactly this label, or nullptr. The pointer leads into the given
// vector, so it must not be kept across a call that rebuilds the rows. Tests dereference it for
// rows that must exist and compare it with nullptr for rows that must be left out.
const SpecRow* FindRow(const std::vector<SpecRow>& rows, const std::string& label) {
    for (const SpecRow& row : rows) {
        if (row.label == label) return &row;
    }
    return nullptr;
}

// Keeps the order of the rows, so comparing the result checks the sorting as well as the
// selection.
std::vector<std::int32_t> LensIds(const std::vector<LensRow>& rows) {
    std::vector<std::int32_t> ids;
    for (const LensRow& r : rows) ids.push_back(r.lensId);
    return ids;
}

// The last rows of the datasheet, as label and value.
std::vector<std::string> LastRows(const std::vector<SpecRow>& rows, std::size_t count) {
    std::vector<std::string> texts;
    // Limiting count to the size keeps the unsigned subtraction from wrapping: 12 rows and a count
    // of 3 start at index 9, while 2 rows and a count of 3 start at 0.
    for (std::size_t i = rows.size() - std::min(count, rows.size()); i < rows.size(); ++i)
        texts.push_back(rows[i].label + ": " + rows[i].value);
    return texts;
}

// What selecting a model does to the panels: its lens rows (the lens settled), its accessory rows, the sheet.
void ShowModel(SearchState& state, std::int32_t model, std::int32_t lens) {
    state.selectedModelId = model;
    state.selectedLensId = lens;
    // Comes first because it may replace selectedLensId: lens 0 becomes 104 for Orvel 8. The
    // accessory rows therefore take the lens from the state and not from the parameter, and the
    // sheet is refreshed last because it ends with those accessory rows.
    BuildLensRows(state, model);
    BuildAccessoryRows(state, model, state.selectedLensId);
    RefreshSpecSheet(state);
}

class SpecSheetSampleTest : public testing::SampleCatalogueTest {
protected:
    void SetUp() override {
        SampleCatalogueTest::SetUp();
        state_.database = AcquireProjectorDatabase();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // database without checking it.
        ASSERT_NE(state_.database, nullptr);
    }
    // Lens 0 stands for no choice and leaves the lens to BuildLensRows.
    void Show(std::int32_t model, std::int32_t lens = 0) { ShowModel(state_, model, lens); }
    SearchState state_;
};

TEST_F(SpecSheetSampleTest, TheDatasheetAndLensesOfOrvel8) {
    Show(kOrvel8);
    const std::vector<SpecRow>& rows = state_.specRows;
    // Fatal, because the rows are indexed up to 9 below.
    ASSERT_GE(rows.size(), 10u);
    EXPECT_EQ(rows[0], (SpecRow{"Model", "Aldrion - Orvel 8", "", false}));
    EXPECT_EQ(rows[1], (SpecRow{"Lumens", "8 000", "ISO", false}));
    EXPECT_EQ(rows[2], (SpecRow{"Resolution", "1920 \xC3\x97 1200", "", false}));
    EXPECT_EQ(rows[3], (SpecRow{"Chip", "Single-chip DMD" + kDot + "0.67\"", "", false}));
    EXPECT_EQ(rows[5], (SpecRow{"Contrast", "50 000:1", "", false}));
    EXPECT_EQ(rows[6], (SpecRow{"Weight", "16.5", "kg", false}));
    EXPECT_EQ(rows[9].label, "Max stack");
    // From here rows are found by label, which leaves their place in the sheet open.
    EXPECT_EQ(*FindRow(rows, "Lumens ANSI"), (SpecRow{"Lumens ANSI", "8 240", "lm", false}));
    EXPECT_EQ(*FindRow(rows, "Dimensions"),
              (SpecRow{"Dimensions", "48 \xC3\x97 18 \xC3\x97 52", "cm", false}));
    EXPECT_EQ(*FindRow(rows, "Stacking frame"), (SpecRow{"Stacking frame", "22", "cm", false}));
    EXPECT_EQ(FindRow(rows, "Quad Pixel Drive"), nullptr);

    // The lenses in display order, the default lens selected, the model's throw range.
    EXPECT_EQ(LensIds(state_.lensRows), (std::vector<std::int32_t>{104, 105, 103, 106, 102, 101}));
    // Show was given no lens, so 104 was picked as the default.
    EXPECT_EQ(state_.selectedLensId, 104);
    EXPECT_TRUE(state_.lensRows[0].isDefault);
    EXPECT_FALSE(state_.lensRows[1].isDefault);
    EXPECT_EQ(state_.lensRows[0].name, "Standard zoom 1.2-2.0");
    EXPECT_EQ(state_.lensRows[0].throwText, "1.200 - 2.000");
    EXPECT_EQ(state_.lensRows[4].apertureText, "f/1.9 - f/1.9");
    EXPECT_DOUBLE_EQ(state_.lensRows[0].lossTele, 3.0);
    // The range runs over all six lenses and is joined by an en dash, where a single lens row uses
    // a hyphen. Its ends are the same numbers as the scale limits below.
    EXPECT_EQ(state_.lensList.rangeText, "0.380 \xE2\x80\x93 5.000");
    EXPECT_DOUBLE_EQ(state_.lensList.scaleMin, 0.38);
    EXPECT_DOUBLE_EQ(state_.lensList.scaleMax, 5.0);
    ASSERT_EQ(state_.lensList.rows.size(), 6u);
    for (const LensRow& r : state_.lensList.rows) EXPECT_EQ(r.isSelected, r.lensId == 104) << r.lensId;
    // An accessory row has the type as its label and the name as its value. With lens 104 nothing
    // is added to the name.
    EXPECT_EQ(LastRows(rows, 3),
              (std::vector<std::string>{"Rigging frame: Rigging frame", "Stacking frame: Stacking frame",
                                        "Filter: Dust filter kit"}));

    // With the ultra short throw lens its conflicts show.
    Show(kOrvel8, 101);
    EXPECT_EQ(state_.selectedLensId, 101);
    // A conflict is added to the name after the dot; the filter has an empty conflict text and
    // stays as it was.
    EXPECT_EQ(LastRows(state_.specRows, 3),
              (std::vector<std::string>{"Rigging frame: Rigging frame" + kDot + "Shadow",
                                        "Stacking frame: Stacking frame" + kDot + "Collides",
                                        "Filter: Dust filter kit"}));
    // Accessories without a conflict are still returned, with an empty text.
    EXPECT_EQ(AccessoryConflictList(*state_.database, kOrvel8, 101),
              (std::vector<AccessoryConflict>{{501, "Shadow"}, {502, "Collides"}, {503, ""}}));
    EXPECT_EQ(AccessoryConflictLabels(*state_.database, kOrvel8, 106),
              (std::vector<AccessoryConflictLabel>{{501, ""}, {502, ""}, {503, ""}, {504, ""}}));
}

TEST_F(SpecSheetSampleTest, NoModelEmptiesBothPanelsAndTheSheetNamesItsModel) {
    Show(kOrvel8);
    EXPECT_EQ(state_.specModelId, kOrvel8);
    // Runs after a model was shown, so rows left over from it would be noticed.
    Show(0);
    EXPECT_TRUE(state_.specRows.empty());
    EXPECT_TRUE(state_.lensList.rows.empty());
    // With no lenses the scale goes back to 0 to 1, so it still has a width, and the range text to
    // a dash.
    EXPECT_DOUBLE_EQ(state_.lensList.scaleMin, 0.0);
    EXPECT_DOUBLE_EQ(state_.lensList.scaleMax, 1.0);
    EXPECT_EQ(state_.lensList.rangeText, "-");
    EXPECT_EQ(state_.specModelId, 0);
    // An id the catalogue does not hold. The sheet stays empty but specModelId takes the id, so it
    // tells which model was last asked for even when there is nothing to show.
    state_.selectedModelId = 999;
    RefreshSpecSheet(state_);
    EXPECT_TRUE(state_.specRows.empty());
    EXPECT_EQ(state_.specModelId, 999);
}

class SpecSheetSearchTest : public testing::SearchCatalogueTest {
protected:
    void SetUp() override {
        SearchCatalogueTest::SetUp();
        state_.database = catalogue_->shared();
    }
    void Show(std::int32_t model, std::int32_t lens = 0) { ShowModel(state_, model, lens); }
    SearchState state_;
};

TEST_F(SpecSheetSearchTest, StandardRowsAreMarkedAndOptionalRowsLeftOut) {
    Show(3);  // no lumens, no power, a 3840 x 0 matrix, no chip size
    EXPECT_EQ(*FindRow(state_.specRows, "Lumens"), (SpecRow{"Lumens", "", "ISO", true}));
    // One known side is not enough: 3840 x 0 counts as a missing resolution, and the row is marked
    // without a value.
    EXPECT_EQ(*FindRow(state_.specRows, "Resolution"), (SpecRow{"Resolution", "", "", true}));
    EXPECT_EQ(*FindRow(state_.specRows, "Power"), (SpecRow{"Power", "", "W", true}));
    // Optional rows have no marked form; when the value is missing the whole row is absent.
    EXPECT_EQ(FindRow(state_.specRows, "Lumens ANSI"), nullptr);
    EXPECT_EQ(FindRow(state_.specRows, "Dimensions"), nullptr);
    EXPECT_EQ(state_.specRows[0].value, "S03");  // a brand without label: the display name alone
    EXPECT_EQ(FindRow(state_.specRows, "Series")->value, "Nimbus");

    Show(4);  // 0 lm: shown as 0, unlike the result fields
    // Zero is a known value here. Model 3 without lumens gets an empty, marked row, while 0 lm is
    // written out and left unmarked.
    EXPECT_EQ(*FindRow(state_.specRows, "Lumens"), (SpecRow{"Lumens", "0", "ISO", false}));
    EXPECT_TRUE(state_.lensList.rows.empty());
    EXPECT_EQ(state_.lensList.rangeText, "-");

    Show(1);  // no quad pixel drive: no row at all
    EXPECT_EQ(FindRow(state_.specRows, "Quad Pixel Drive"), nullptr);
    EXPECT_EQ(FindRow(state_.specRows, "Chip")->value, "Three-chip LCoS");
    EXPECT_EQ(*FindRow(state_.specRows, "Weight"), (SpecRow{"Weight", "0.0", "kg", false}));
    // Each angle has its own gap text, so a missing vertical limit does not hide the horizontal
    // one.
    EXPECT_EQ(FindRow(state_.specRows, "Max inclination")->value, "V N.C / H 30\xC2\xB0");
    Show(2);
    EXPECT_EQ(FindRow(state_.specRows, "Quad Pixel Drive")->value, "Yes");
    // A single commercial ratio is widened for the scale.
    EXPECT_EQ(state_.lensList.rangeText, "1.200 \xE2\x80\x93 1.320");
    EXPECT_EQ(state_.lensRows[0].throwText, "1.200 - 1.200");
    EXPECT_EQ(state_.lensRows[0].apertureText, "-");
}

TEST_F(SpecSheetSearchTest, FreeWordsNarrowTheLensesAndAccessories) {
    Show(1, 101);
    EXPECT_EQ(LensIds(state_.lensRows), (std::vector<std::int32_t>{101, 102}));
    EXPECT_EQ(state_.selectedLensId, 101);
    ASSERT_EQ(state_.accessoryRows.size(), 2u);
    EXPECT_EQ(state_.accessoryRows[0].name, "Stack frame");
    EXPECT_EQ(state_.accessoryRows[1].name, "Lens shade");
    EXPECT_EQ(state_.accessoryRows[1].typeText, "Rigging");

    // A word found in one lens leaves that lens; the selected lens, no longer listed, gives way to the
    // default lens when listed, else to the first.
    state_.freeWords = {"short"};
    BuildLensRows(state_, 1);
    // Only the lens rows were rebuilt, so the change of selection comes from BuildLensRows alone.
    EXPECT_EQ(LensIds(state_.lensRows), (std::vector<std::int32_t>{102}));
    EXPECT_EQ(state_.selectedLensId, 102);
    // A word that no lens holds narrows nothing.
    state_.freeWords = {"zzz"};
    BuildLensRows(state_, 1);
    EXPECT_EQ(LensIds(state_.lensRows), (std::vector<std::int32_t>{101, 102}));
    // Lens 101 is listed again but does not get the selection back, because 102 is still listed
    // and a listed selection is kept.
    EXPECT_EQ(state_.selectedLensId, 102);

    state_.freeWords = {"shade"};
    BuildAccessoryRows(state_, 1, 101);
    ASSERT_EQ(state_.accessoryRows.size(), 1u);
    EXPECT_EQ(state_.accessoryRows[0].name, "Lens shade");
    // Gives back the free words that were found in the accessories.
    EXPECT_EQ(WordsMatchingAccessories(state_, AccessoryConflictList(db(), 1, 101)),
              (std::vector<std::string>{"shade"}));
    state_.freeWords = {"hood"};
    BuildAccessoryRows(state_, 1, 101);
    // As with the lenses, a word that matches none of the model's accessories leaves the list
    // whole.
    EXPECT_EQ(state_.accessoryRows.size(), 2u);
    BuildAccessoryRows(state_, 0, 101);
    EXPECT_TRUE(state_.accessoryRows.empty());
    // A link to an accessory the catalogue lacks gives no row.
    BuildAccessoryRows(state_, 3, 104);
    ASSERT_EQ(state_.accessoryRows.size(), 1u);
    EXPECT_EQ(state_.accessoryRows[0].name, "Hood");
}

TEST_F(SpecSheetSearchTest, TheQueryRebuildsTheKeptSelectionsRows) {
    state_.selectedModelId = 1;
    state_.selectedLensId = 101;
    // No Build function is called here, so the rows checked below come from the query itself.
    RunSearchQuery(state_, "short");
    EXPECT_EQ(state_.selectedModelId, 1);
    EXPECT_EQ(LensIds(state_.lensRows), (std::vector<std::int32_t>{102}));
    EXPECT_EQ(state_.selectedLensId, 102);
    ASSERT_EQ(state_.accessoryRows.size(), 1u);
    EXPECT_EQ(state_.accessoryRows[0].name, "Stack frame");
    RunSearchQuery(state_, "dravon");
    // When the selection is not kept, the model returns to 0 and both lists are emptied, so no
    // rows of the earlier model remain.
    EXPECT_EQ(state_.selectedModelId, 0);
    EXPECT_TRUE(state_.lensRows.empty());
    EXPECT_TRUE(state_.accessoryRows.empty());
}

// Chips with and without a label or a size, and accessories without a Label, a type row or a type label (set
// in SQL: the builder refuses an empty label).
const char* const kChipsCatalogue = R"JSON({
"version": "chips-1",
"brands": [{"id_brand": 1, "label": "Lumi"}],
"chip_technologies": [{"id_chip_technology": 1, "label": "LCD"}],
"accessory_types": [{"id_accessory_type": 1, "label": "unnamed"}],
"projectors": [
  {"id_projector": 1, "id_brand": 1, "label": "Both", "ref": "C1", "chip_technology": "1", "chip_size_d": 0.67,
   "chip_size_l": 0.5},
  {"id_projector": 2, "id_brand": 1, "label": "Size", "ref": "C2", "chip_size_d": 0.67},
  {"id_projector": 3, "id_brand": 1, "label": "Label", "ref": "C3", "chip_technology": "1"}
],
"accessories": [
  {"id_accessory": 601, "label": "", "ref": "", "id_accessory_type": 1},
  {"id_accessory": 602, "label": "", "ref": "REF-602", "id_accessory_type": 1}
],
"projector_accessories": [{"id_projo": 1, "id_accessory": 601}, {"id_projo": 1, "id_accessory": 602}]
})JSON";

TEST(SpecSheet, ChipTextsAndAccessoriesWithoutTheirRows) {
    // The SQL leaves 601 with a type whose label is empty and 602 with type 9, which has no row.
    // The two cases give different type texts below.
    testing::ProjectorTestCatalogue chips(
        kChipsCatalogue,
        "UPDATE AccessoryType SET Label = '' WHERE IdAccessoryType = 1;"
        "UPDATE Accessories SET IdAccessoryType = 9 WHERE IdAccessory = 602;");
    ASSERT_TRUE(chips.loaded());
    SearchState state;
    state.database = chips.shared();
    // Indexed by model - 1. The dot appears only when both the technology and the size are known.
    const std::vector<std::string> expected = {"LCD" + kDot + "0.67\"", "0.67\"", "LCD"};
    for (std::int32_t model = 1; model <= 3; ++model) {
        state.selectedModelId = model;
        BuildAccessoryRows(state, model, 0);
        RefreshSpecSheet(state);
        EXPECT_EQ(FindRow(state.specRows, "Chip")->value, expected[model - 1]) << model;
    }
    state.selectedModelId = 1;
    BuildAccessoryRows(state, 1, 0);
    RefreshSpecSheet(state);
    EXPECT_EQ(FindRow(state.specRows, "Chip width")->value, "0.50\"");
    ASSERT_EQ(state.accessoryRows.size(), 2u);
    // The name falls back from the label to the reference and then to a fixed word: 601 has
    // neither, 602 has its reference.
    EXPECT_EQ(state.accessoryRows[0].name, "Accessory");
    EXPECT_EQ(state.accessoryRows[0].typeText, "");
    EXPECT_EQ(state.accessoryRows[1].name, "REF-602");
    EXPECT_EQ(state.accessoryRows[1].typeText, "-");
    // In the sheet an empty type text is replaced by "Accessory" as the row's label, while the
    // dash of a missing type row is kept.
    EXPECT_EQ(LastRows(state.specRows, 2), (std::vector<std::string>{"Accessory: Accessory", "-: REF-602"}));
}

}  // namespace
}  // namespace cinema
