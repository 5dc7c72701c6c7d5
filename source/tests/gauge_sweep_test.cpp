/*
 * Scans small and sample catalogues with gauge_sweep::DbScan and checks the shape and order of the
 * JSON it gives. The fixture builds one catalogue for the whole suite and makes it current before
 * each test, so a test that wants another one has to switch before it scans. Models are then
 * looked up by index, in the catalogue's projector order. The last test needs no catalogue: it
 * writes one relation record as JSON and reads it back through the optics case.
 */
#include "projector/optics/gauge_sweep.h"

#include <gtest/gtest.h>

#include <memory>

#include "database_access.h"
#include "optics_test_fixture.h"
#include "preferences.h"
#include "projector/optics/optics_case.h"

namespace cinema {
namespace {

using nlohmann::json;

// 1: two lenses, both marked default; 2: no relation; 3: one lens; 4: one fixed-throw lens.
const char* const kSweepCatalogue = R"JSON({
"version": "sweep-1",
"brands": [{"id_brand": 1, "label": "Testa"}],
"projectors": [
  {"id_projector": 1, "id_brand": 1, "label": "Two", "ref": "S1", "matrix_h": 1920, "matrix_v": 1080,
   "lumens_normal_iso": 5000},
  {"id_projector": 2, "id_brand": 1, "label": "None", "ref": "S2", "matrix_h": 0, "matrix_v": 1080,
   "lumens_normal_iso": 5000},
  {"id_projector": 3, "id_brand": 1, "label": "One", "ref": "S3", "matrix_h": 1920, "matrix_v": 1200,
   "lumens_normal_iso": 5000},
  {"id_projector": 4, "id_brand": 1, "label": "Fixed", "ref": "S4", "matrix_h": 1920, "matrix_v": 1080,
   "lumens_normal_iso": 5000}
],
"lenses": [
  {"id_lens": 1, "ref": "A", "label": "Wide", "brand": 1}, {"id_lens": 2, "ref": "B", "label": "Long", "brand": 1},
  {"id_lens": 3, "ref": "C", "label": "Mid", "brand": 1}, {"id_lens": 4, "ref": "D", "label": "Fix", "brand": 1}
],
"relations": [
  {"id_projo": 1, "id_lens": 1, "commercial_ratio_min": 1.0, "commercial_ratio_max": 1.5, "is_default": 1},
  {"id_projo": 1, "id_lens": 2, "commercial_ratio_min": 2.0, "commercial_ratio_max": 3.0, "is_default": 1},
  {"id_projo": 3, "id_lens": 3, "commercial_ratio_min": 1.2, "commercial_ratio_max": 1.8},
  {"id_projo": 4, "id_lens": 4, "commercial_ratio_min": 1.3, "commercial_ratio_max": 1.3}
]
})JSON";

class GaugeSweepTest : public testing::OpticsObjectTest {
protected:
    // These static functions hide the base's and gtest calls just these, so the base's set-up has
    // to be called by hand.
    static void SetUpTestSuite() {
        OpticsObjectTest::SetUpTestSuite();
        sweep_ = new testing::ProjectorTestCatalogue(kSweepCatalogue, "");
    }
    static void TearDownTestSuite() {
        OpticsObjectTest::TearDownTestSuite();
        delete sweep_;
        // Cleared so that the check in SetUp sees a null pointer and not a deleted catalogue.
        sweep_ = nullptr;
    }
    void SetUp() override {
        OpticsObjectTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test scans a catalogue
        // that didn't load.
        ASSERT_TRUE(sweep_ && sweep_->loaded());
        UseCatalogue(sweep_->file());
    }
    static inline testing::ProjectorTestCatalogue* sweep_ = nullptr;
};

TEST_F(GaugeSweepTest, ModelsInCatalogueOrderWithFourSets) {
    const json doc = gauge_sweep::DbScan();
    // The document is an object, so its size counts keys: "models" is the only one.
    ASSERT_EQ(doc.size(), 1u);
    const json& models = doc["models"];
    ASSERT_EQ(models.size(), 4u);
    // Every model gets the same four sets: the mode changes slowest, and both distance pairs come
    // under each mode.
    const struct {
        const char* mode;
        double sw, l;
    } sets[] = {{"SW", 3.0, 5.0}, {"SW", 8.0, 15.0}, {"L", 3.0, 5.0}, {"L", 8.0, 15.0}};
    for (std::size_t m = 0; m < models.size(); ++m) {
        EXPECT_EQ(models[m]["id"], m + 1);
        ASSERT_EQ(models[m]["sets"].size(), 4u);
        for (std::size_t s = 0; s < 4; ++s) {
            const json& set = models[m]["sets"][s];
            EXPECT_EQ(set["mode"], sets[s].mode);
            EXPECT_EQ(set["sw_m"], sets[s].sw);
            EXPECT_EQ(set["l_m"], sets[s].l);
            // Spans go one to a window, picks one to each window and layout, scales two to each
            // layout. Projector 1, with 2 windows and 9 layouts, has 18 picks and 18 scales;
            // projector 2, with no window and 1 layout, has no pick but still 2 scales.
            EXPECT_EQ(set["spans"].size(), set["windows"].size());
            EXPECT_EQ(set["picks"].size(), set["windows"].size() * set["layouts"].size());
            EXPECT_EQ(set["scales"].size(), 2 * set["layouts"].size());
        }
    }
    // The same catalogue gives the same document.
    EXPECT_EQ(gauge_sweep::DbScan(), doc);
}

TEST_F(GaugeSweepTest, AModelWithoutRelations) {
    // Taken by value: the document is a temporary, and a reference into it would dangle after this
    // line.
    const json model = gauge_sweep::DbScan()["models"][1];
    EXPECT_EQ(model["relations"], 0u);
    // The key stays, holding an empty array, so a reader needs no special case for a missing one.
    EXPECT_TRUE(model["recalcs"].is_array() && model["recalcs"].empty());
    for (const json& set : model["sets"]) {
        EXPECT_TRUE(set["windows"].empty() && set["spans"].empty() && set["order"].empty() &&
                    set["picks"].empty());
        // Even without a lens there is one layout, at throw ratio 1.5, with zeros for its numbers.
        ASSERT_EQ(set["layouts"].size(), 1u);
        const json& layout = set["layouts"][0];
        EXPECT_EQ(layout["tr"], 1.5);
        EXPECT_FALSE(layout["valid"].get<bool>());
        EXPECT_EQ(layout["g"], json::array({0.0, 0.0}));
        EXPECT_EQ(layout["track"], json::array({0.0, 0.0, 0.0, 0.0}));
        EXPECT_EQ(layout["pos"], 0.0);
        EXPECT_TRUE(layout["slots"].empty());
        ASSERT_EQ(set["scales"].size(), 2u);
        for (const json& scale : set["scales"]) {
            EXPECT_TRUE(scale["bands"].empty());
            // The axis still has a range: half of 1.5 up to twice 1.5.
            EXPECT_EQ(scale["axis_min"], 0.75);
            EXPECT_EQ(scale["axis_max"], 3.0);
        }
    }
}

TEST_F(GaugeSweepTest, OneLensAndAFixedLens) {
    const json models = gauge_sweep::DbScan()["models"];
    for (const json& set : models[2]["sets"]) {
        // One window leaves nothing to order, so the list is empty and not a list of one.
        EXPECT_TRUE(set["order"].empty());
        EXPECT_EQ(set["windows"].size(), 1u);
        EXPECT_EQ(set["layouts"].size(), 9u);
        for (const json& layout : set["layouts"]) EXPECT_FALSE(layout["valid"].get<bool>());
        EXPECT_EQ(set["picks"].size(), 9u);
        EXPECT_EQ(set["scales"].size(), 18u);
    }
    for (const json& set : models[3]["sets"]) {
        ASSERT_EQ(set["layouts"].size(), 1u);
        // A lens of 1.3 to 1.3 gives a single layout, at 1.5 like the model without lenses and not
        // at the lens's own 1.3.
        EXPECT_EQ(set["layouts"][0]["tr"], 1.5);
    }
}

TEST_F(GaugeSweepTest, TwoLensesPicksAndRecalculations) {
    const json model = gauge_sweep::DbScan()["models"][0];
    EXPECT_EQ(model["relations"], 2u);
    const json& set = model["sets"][0];
    ASSERT_EQ(set["windows"].size(), 2u);
    EXPECT_EQ(set["order"].size(), 2u);
    EXPECT_EQ(set["layouts"].size(), 9u);
    EXPECT_TRUE(set["layouts"][3]["valid"].get<bool>());  // the middle of the envelope
    EXPECT_EQ(set["layouts"][3]["slots"].size(), 2u);
    EXPECT_EQ(set["layouts"][3]["slots"][0].size(), 7u);
    // The first window's second pick (the first window's lens as current) equals its first.
    for (std::size_t p = 0; p < 9; ++p) EXPECT_EQ(set["picks"][p][0], set["picks"][p][1]);

    // 2 lock states x 3 modes x 4 throw ratios, with the later default lens selected.
    const json& recalcs = model["recalcs"];
    ASSERT_EQ(recalcs.size(), 24u);
    // The first and last entries pin the nesting: lock state outermost, then mode, then throw
    // ratio.
    EXPECT_EQ(recalcs[0]["in"], json::array({false, "SW", 0.4}));
    EXPECT_EQ(recalcs[23]["in"], json::array({true, "Pixel", 6.0}));
    // Entries 12 to 23 are the locked half. Lens 2 stays there at every ratio, even at 0.4 and
    // 6.0, which lie outside its 2.0 to 3.0.
    for (std::size_t i = 12; i < 24; ++i) EXPECT_EQ(recalcs[i]["lens"], 2) << i;
}

TEST_F(GaugeSweepTest, NoCatalogue) {
    UseCatalogue(sweep_->file().parent_path() / "missing.db");
    try {
        gauge_sweep::DbScan();
        // Reached only when the scan doesn't throw, which would otherwise pass unnoticed.
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the shared database is not loaded");
    }
}

TEST_F(GaugeSweepTest, TheSampleCatalogue) {
    UseSampleCatalogue();
    // Acquired after the switch, so that the scan and the records it is compared with come from
    // the same catalogue.
    const auto database = AcquireProjectorDatabase();
    ASSERT_TRUE(database);
    const json doc = gauge_sweep::DbScan();
    ASSERT_EQ(doc["models"].size(), database->Projectors().size());
    for (std::size_t m = 0; m < doc["models"].size(); ++m) {
        const json& model = doc["models"][m];
        EXPECT_EQ(model["id"], database->Projectors()[m].IdProjector);
        EXPECT_EQ(model["sets"].size(), 4u);
        // Recalculations need a lens: a model has all 24 or none.
        EXPECT_EQ(model["recalcs"].size(), model["relations"].get<std::size_t>() > 0 ? 24u : 0u);
    }
}

TEST(GaugeSweep, RelationObjects) {
    common_ketra::RelationRecord r;
    r.IdProjector = 3;
    r.IdLens = 9;
    r.IsDefault = true;
    r.FormulaRatioLWL = "1.2";
    const json j = gauge_sweep::LensRelationToJson(r);
    EXPECT_EQ(j.size(), 12u);
    EXPECT_EQ(j["IsDefault"], 1);
    // The comparison with 1 would also hold for 1.0, so the integer type is checked apart.
    EXPECT_TRUE(j["IsDefault"].is_number_integer());
    EXPECT_EQ(j["FormulaRatioLWSW"], "");
    // Fields the record was not given are still written: a text as "", this number as -1.0.
    EXPECT_EQ(j["LuminosityLossT"], -1.0);
    // The optics case reads it back as it was.
    const common_ketra::RelationRecord back = ReadRelationRowJson(j);
    EXPECT_EQ(back.IdLens, 9);
    EXPECT_TRUE(back.IsDefault);
    EXPECT_EQ(back.FormulaRatioLWL, "1.2");
}

}  // namespace
}  // namespace cinema
