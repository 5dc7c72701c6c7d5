/*
 * Checks two functions that are called by name and pack many small results into one JSON answer:
 * GridPg works on lists of numbers and names, DbScanPg goes through a whole catalogue.
 * RoundedCardRatioText is also checked on its own. Most calls go through GeneratorL8Answer, which
 * returns the answer or a text starting with "error: "; the malformed-input test calls
 * GeneratorLotL8 itself to see the exception and the output. DbScanPg draws names and ratios from
 * the catalogue passed in but brand menus from a shared one, so the tests that scan a catalogue
 * open a CatalogueCacheScope first and keep it open during the call.
 */
#include "function_catalogue/generator_lot_l8_sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "function_catalogue/generator_lot_l8.h"
#include "lot_call.h"
#include "projector_test_catalogue.h"

namespace cinema {
namespace {

using nlohmann::json;

// Brands "Testa" (1) and "Zed" (2). Projectors, in the catalogue's order (by Ref): 3 (no label, no ref, no
// matrix), 4 "Odd" (16.6 x 9.4 stored), 2 (no label, 1920 x 1080), 1 "Wide" (1920 x 1200, lenses 11 by
// priority before 10). Lens 11 has no label.
constexpr const char* kSweepCatalogue = R"JSON({
"version": "sweep-1",
"brands": [{"id_brand": 1, "label": "Testa"}, {"id_brand": 2, "label": "Zed"}],
"projectors": [
  {"id_projector": 1, "id_brand": 1, "label": "Wide", "ref": "W1", "matrix_h": 1920, "matrix_v": 1200,
   "lumens_normal_iso": 5000},
  {"id_projector": 2, "id_brand": 1, "ref": "R2", "matrix_h": 1920, "matrix_v": 1080,
   "lumens_normal_iso": 3000},
  {"id_projector": 3, "id_brand": 2, "matrix_h": 0, "matrix_v": 0},
  {"id_projector": 4, "id_brand": 2, "label": "Odd", "ref": "O4", "matrix_h": 4096, "matrix_v": 2160,
   "image_ratio_h": 16.6, "image_ratio_v": 9.4, "lumens_normal_iso": 9000}
],
"lenses": [
  {"id_lens": 10, "ref": "L10", "label": "Zoom", "brand": 1},
  {"id_lens": 11, "ref": "L11", "brand": 1}
],
"relations": [
  {"id_projo": 1, "id_lens": 10, "commercial_ratio_min": 1.2, "commercial_ratio_max": 2, "is_default": 1,
   "priority_lenses_range": 1},
  {"id_projo": 1, "id_lens": 11, "commercial_ratio_min": 0.8, "commercial_ratio_max": 1,
   "priority_lenses_range": 0}
]
})JSON";

// Takes the four lists as JSON text so that a test can write them as literals. No database is
// passed, since GridPg works from its input alone.
json Grid(const char* trs, const char* spans, const char* ratios, const char* renames) {
    return GeneratorL8Answer("GridPg", {{"trs", json::parse(trs)},
                                        {"spans", json::parse(spans)},
                                        {"ratios", json::parse(ratios)},
                                        {"renames", json::parse(renames)}});
}

// The full name is written out by the caller instead of being joined here from head and lens, so a
// comparison also checks the joining. The lens id is the one asked for, even when it matches no
// lens.
json Name(const char* head, const char* model, const char* lens, const char* full, int lens_id) {
    return {{"head", head}, {"model", model}, {"lens", lens}, {"full", full}, {"lens_id", lens_id}};
}

TEST(GridPg, EmptyListsGiveSevenEmptyArrays) {
    // Spelled out as an array because an empty brace list would not give one, and the comparison
    // below would fail.
    const json empty = json::array();
    EXPECT_EQ(Grid("[]", "[]", "[]", "[]"), json({{"colours", empty},
                                                  {"gauge", empty},
                                                  {"mids", empty},
                                                  {"log_ticks", empty},
                                                  {"ratios", empty},
                                                  {"renames", empty},
                                                  {"splits", empty}}));
}

// Worked rows: 16.6 by 9.4 rounds to 17:9 but cuts to 16:9, and 2.5 by 1.5 gives 3:2 and 2:1. The
// -3 makes its stored pair unusable, so the 1024 by 768 matrix decides and gives 4:3. The middle
// of a window is the square root of the product of its ends, so the reversed window [4, 1] still
// gives 2.
TEST(GridPg, OneEntryPerElementInInputOrder) {
    // A ratios row holds the stored ratio across and down, then the matrix across and down. A
    // renames row holds the current name, the remembered name, the fresh head and the fresh lens.
    // In the raw strings the dash escape is decoded by the JSON parser, in ordinary strings by the
    // compiler; both give the same character.
    const json answer = Grid("[0.3, 9.999, 15]", "[[0, 2], [1, 10], [4, 1]]",
                             R"([[16.6, 9.4, 0, 0], [0, 0, 1920, 1200], [0, 0, 0, 0], [2.5, 1.5, 0, 0],
                                 [-3, 2, 1024, 768], [0, 0, 1920, 1080]])",
                             R"([["", "", "", ""],
                                 ["Old", "Corvessa PX-100 \u2013 LX-400", "", "LX-500"],
                                 ["Corvessa PX-100 \u2013 LX-400", "Corvessa PX-100 \u2013 LX-400",
                                  "Corvessa PX-200", "LX-500"],
                                 ["Stage Corvessa PX-100", "Corvessa PX-100", "Corvessa PX-200", ""]])");
    // The sizes must match before single colours are indexed. The colour for 9.999 is only
    // counted; the two ends have fixed values that can be written down.
    ASSERT_EQ(answer["colours"].size(), 3u);
    ExpectParityAnswer(answer["colours"][0], json::array({0.26, 0.45, 0.95}), "short end");
    ExpectParityAnswer(answer["colours"][2], json::array({0.9, 0.3, 0.3}), "long end");
    // The unrounded value decides the number of decimals: 9.999 is below 10, keeps two and prints
    // as 10.00, while 15 gets only one.
    EXPECT_EQ(answer["gauge"], json::array({"0.30", "10.00", "15.0"}));
    // A window without a low end has its high end as middle and no ticks; a reversed one none either.
    EXPECT_EQ(answer["mids"], json::array({2.0, std::sqrt(10.0), 2.0}));
    // The JSON library compares numbers by value, so the whole numbers written here also match
    // ticks held as floating point.
    EXPECT_EQ(answer["log_ticks"], json::parse("[[], [1, 2, 3, 5, 7, 10], []]"));
    // The info text rounds the stored ratios, the card text cuts them; both fall back on the matrix.
    EXPECT_EQ(answer["ratios"], json::parse(R"([["17:9", "16:9", "17/9"], ["16:10", "8:5", "16/10"],
                                                ["-", "1:1", ""], ["3:2", "2:1", "3/2"],
                                                ["4:3", "4:3", "4/3"], ["16:9", "16:9", "16/9"]])"));
    // An empty fresh head renames nothing, and the remembered name is still split.
    EXPECT_EQ(answer["renames"],
              json::parse(R"([null, null, ["Corvessa PX-200 \u2013 LX-500", "Corvessa PX-200 \u2013 LX-500"],
                              ["Stage Corvessa PX-200", "Corvessa PX-200"]])"));
    // Only the remembered name of a row is split, so the second and third rows agree. The model
    // stays empty in a split because the text does not mark where the brand ends; brand and model
    // stay together in the head.
    EXPECT_EQ(answer["splits"], json::parse(R"([
        {"head": "", "model": "", "lens": "", "full": ""},
        {"head": "Corvessa PX-100", "model": "", "lens": "LX-400", "full": "Corvessa PX-100 \u2013 LX-400"},
        {"head": "Corvessa PX-100", "model": "", "lens": "LX-400", "full": "Corvessa PX-100 \u2013 LX-400"},
        {"head": "Corvessa PX-100", "model": "", "lens": "", "full": "Corvessa PX-100"}])"));
}

// Besides the kind of error, this pins that a failing list leaves no partial answer behind,
// whichever of the four lists it is.
TEST(GridPg, MalformedInputEndsTheCaseWithTheJsonLibrarysError) {
    struct Case {
        json input;
        const char* error;  // the start of the text
    };
    const json ok = json::array();
    // Starts from four valid empty lists and changes a single key, so an error can only come from
    // that key. A null pointer removes the key; a text replaces its value.
    const auto with = [&](const char* key, const char* value) {
        json input = {{"trs", ok}, {"spans", ok}, {"ratios", ok}, {"renames", ok}};
        if (value) {
            input[key] = json::parse(value);
        } else {
            input.erase(key);
        }
        return input;
    };
    // The number in the error tells how the input was wrong: 403 a missing key, 401 a list that is
    // too short, 302 a value of the wrong type, 304 an index into something that is not a list.
    // For example, [16, 9, 1920] has the indexes 0 to 2, so the first one missing is 3.
    const Case cases[] = {
        {with("trs", nullptr), "[json.exception.out_of_range.403] key 'trs' not found"},
        {with("renames", nullptr), "[json.exception.out_of_range.403] key 'renames' not found"},
        {with("trs", R"(["1.5"])"), "[json.exception.type_error.302]"},
        {with("spans", "3"), "[json.exception.type_error.303]"},
        {with("spans", "[[1]]"), "[json.exception.out_of_range.401] array index 1 is out of range"},
        {with("spans", R"([{"low": 1, "high": 2}])"), "[json.exception.type_error.304]"},
        {with("spans", "[[1, null]]"), "[json.exception.type_error.302]"},
        {with("ratios", "[[16, 9, 1920]]"),
         "[json.exception.out_of_range.401] array index 3 is out of range"},
        {with("ratios", R"([[16, 9, "1920", 1080]])"), "[json.exception.type_error.302]"},
        {with("renames", R"([["a", "b", "c"]])"), "[json.exception.out_of_range.401] array index 3"},
        {with("renames", R"([["a", "b", "c", 4]])"), "[json.exception.type_error.302]"},
        {with("renames", R"(["abcd"])"), "[json.exception.type_error.304]"},
    };
    for (const Case& c : cases) {
        json out = "untouched";
        // Stands for a call that did not throw; it matches no expected text, so such a case fails
        // below.
        std::string text = "(no error)";
        try {
            // Called directly because the exception itself and the state of the output are both
            // needed here.
            GeneratorLotL8(out, "GridPg", c.input, nullptr);
        } catch (const json::exception& e) {
            text = e.what();
        }
        // A reverse search from position 0 can only match at the very start, which makes this a
        // prefix test. The rest of the library's message is left open.
        EXPECT_EQ(text.rfind(c.error, 0), 0u) << c.input.dump() << ": " << text;
        EXPECT_EQ(out, "untouched") << c.input.dump();
    }
}

TEST(DbScanPg, NeedsADatabase) {
    EXPECT_EQ(GeneratorL8Answer("DbScanPg", json::object()), "error: DbScanPg needs a database");
}

TEST(DbScanPg, ACatalogueWithoutProjectorsOrBrands) {
    // A catalogue with nothing but a version still loads, so an empty scan is an answer and not an
    // error.
    const testing::ProjectorTestCatalogue empty(R"({"version": "empty-1"})", "");
    ASSERT_TRUE(empty.loaded());
    const testing::CatalogueCacheScope shared(empty.file());
    // The input key is one DbScanPg does not know; it changes nothing in the answer.
    const json answer = GeneratorL8Answer("DbScanPg", {{"ignored", 1}}, empty.get());
    // What a menu without items looks like. The inner braces at "visible" make a list that holds
    // one empty list, not an empty list.
    const json no_items = {{"item_refs", json::array()}, {"has_all", false},    {"groups", json::array()},
                           {"family_count", 0},          {"group_of_ref_3", 0}, {"group_of", json::array()},
                           {"visible", {json::array()}}, {"first_model", 0}};
    json catalogues = json::array();
    // Three brand ids that match no brand are probed before the real ones. They appear even in a
    // catalogue without brands, and their order is part of the answer.
    for (const int brand : {0, -1, 999999}) {
        json catalogue = no_items;
        catalogue["brand"] = brand;
        catalogues.push_back(catalogue);
    }
    EXPECT_EQ(answer, json({{"projectors", json::array()}, {"catalogues", catalogues}}));
}

TEST(DbScanPg, NamesRatiosAndBrandCataloguesOfEveryProjector) {
    const testing::ProjectorTestCatalogue catalogue(kSweepCatalogue, "");
    ASSERT_TRUE(catalogue.loaded());
    // The shared catalogue and the one handed in are the same file here, so menus and names
    // describe the same projectors.
    const testing::CatalogueCacheScope shared(catalogue.file());
    const json answer = GeneratorL8Answer("DbScanPg", json::object(), catalogue.get());
    // A failure would arrive as an error text, so it is printed before the lookups below throw on
    // it.
    ASSERT_TRUE(answer.is_object()) << answer.dump();

    const json& projectors = answer.at("projectors");
    ASSERT_EQ(projectors.size(), 4u);
    // Catalogue order.
    for (std::size_t i = 0; i < projectors.size(); ++i) {
        EXPECT_EQ(projectors[i]["id"], catalogue.db().Projectors()[i].IdProjector) << i;
    }
    // Id 0, -1 and 999999 stand for no lens, and the entry repeats the id asked for while the lens
    // text stays empty.
    const json wide_name = Name("Testa Wide", "Wide", "", "Testa Wide", 0);
    json probes = json::array();
    for (const int lens : {0, -1, 999999}) {
        json name = wide_name;
        name["lens_id"] = lens;
        probes.push_back(name);
    }
    // The three probes come first, then the projector's own lenses by priority. Lens 11 has
    // priority 0 and so precedes lens 10 with priority 1; lacking a label, it shows its ref "L11".
    json wide_names = probes;
    wide_names.push_back(Name("Testa Wide", "Wide", "L11", "Testa Wide \u2013 L11", 11));
    wide_names.push_back(Name("Testa Wide", "Wide", "Zoom", "Testa Wide \u2013 Zoom", 10));
    EXPECT_EQ(projectors[3], json({{"id", 1},
                                   {"brand", 1},
                                   {"names", wide_names},
                                   {"info_ratio", "16:10"},
                                   {"card_ratio", "8:5"},
                                   {"sheet_ratio", "16/10"}}));
    // No lens: the probe ids give an empty lens and a full name equal to the head.
    EXPECT_EQ(projectors[2]["names"].size(), 3u);
    // Projector 2 has no label, so its ref "R2" takes that place behind the brand.
    for (const json& name : projectors[2]["names"]) {
        EXPECT_EQ(name["lens"], "");
        EXPECT_EQ(name["full"], name["head"]);
        EXPECT_EQ(name["head"], "Testa R2");
    }
    const auto ratios = [](const json& p) {
        return json::array({p["info_ratio"], p["card_ratio"], p["sheet_ratio"]});
    };
    EXPECT_EQ(ratios(projectors[2]), json::array({"16:9", "16:9", "16/9"}));
    // No matrix: the card's sides are raised to 1.
    EXPECT_EQ(projectors[0]["names"][0], Name("Zed Projector", "Projector", "", "Zed Projector", 0));
    // With neither ratio nor matrix, the info text shows a dash and the sheet text is empty, while
    // the card still shows a ratio. Having neither label nor ref, this projector is also called
    // plain "Projector" above.
    EXPECT_EQ(ratios(projectors[0]), json::array({"-", "1:1", ""}));
    // Stored ratios are rounded for the card too.
    EXPECT_EQ(ratios(projectors[1]), json::array({"17:9", "17:9", "17/9"}));

    const json& catalogues = answer.at("catalogues");
    // Three probed ids and the two brands of the catalogue.
    ASSERT_EQ(catalogues.size(), 5u);
    const json brands = json::array({catalogues[3]["brand"], catalogues[4]["brand"]});
    EXPECT_EQ(brands, json::array({1, 2}));
    // The menu has its own order. The catalogue order 3, 4, 2, 1 filtered by brand would give 2, 1
    // and 3, 4, but the menus list 1, 2 and 4, 3. The first model is the first entry of that menu
    // order.
    EXPECT_EQ(catalogues[3]["item_refs"], json::array({1, 2}));
    EXPECT_EQ(catalogues[3]["first_model"], 1);
    EXPECT_EQ(catalogues[4]["item_refs"], json::array({4, 3}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(catalogues[i]["item_refs"], json::array()) << i;
}

TEST(DbScanPg, BrandCataloguesComeFromTheSharedCatalogue) {
    const testing::ProjectorTestCatalogue catalogue(kSweepCatalogue, "");
    ASSERT_TRUE(catalogue.loaded());
    // The menus read the shared catalogue, as the configuration's do: without one every catalogue is empty,
    // while the brands probed are still those of the catalogue handed in.
    const testing::CatalogueCacheScope none(std::filesystem::path("/nonexistent/halyx/projectors.db"));
    const json answer = GeneratorL8Answer("DbScanPg", json::object(), catalogue.get());
    ASSERT_EQ(answer.at("catalogues").size(), 5u);
    EXPECT_EQ(answer["catalogues"][4]["brand"], 2);
    for (const json& entry : answer["catalogues"]) EXPECT_EQ(entry["item_refs"], json::array());
    // Names and ratios do not depend on the shared catalogue, so the four projectors are still
    // there.
    EXPECT_EQ(answer["projectors"].size(), 4u);
}

TEST(RoundedCardRatioText, RoundsHalfAwayFromZeroAndRaisesTheMatrix) {
    // -2.4 rounds to -2, which is no usable side, so the matrix decides; its 0 is raised to 1.
    EXPECT_EQ(RoundedCardRatioText(15.5, -2.4, 0, 1080), "1:1080");
    // 16.5 tells the rounding rules apart: away from zero gives 17, whereas rounding to even would
    // give 16:9, which is also what this matrix would yield.
    EXPECT_EQ(RoundedCardRatioText(16.5, 9.4, 1920, 1080), "17:9");
    EXPECT_EQ(RoundedCardRatioText(0, 0, 1920, 1200), "8:5");
    // A ratio beyond the 32-bit range counts as none: the card falls back on the matrix.
    EXPECT_EQ(RoundedCardRatioText(1e12, 2, 0, 1080), "1:1080");
    // One side out of range is enough to drop the pair, although the 2 alone would be usable.
    EXPECT_EQ(RoundedCardRatioText(2, 1e300, 1920, 1080), "16:9");
}

}  // namespace
}  // namespace cinema
