// Lot "L12": a model's published data, datasheet and the catalogue sweep by name; the case catalogue and
// its cache, the order in which names are recognised, the matrix text and the generator side's functions.
#include "function_catalogue/lot_l12.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "db/catalogue_builder.h"
#include "db/json_import.h"
#include "db/projector_database.h"
#include "function_catalogue/calc_parity.h"
#include "function_catalogue/generator_lot_l12.h"
#include "info_sheet_catalogue.h"
#include "lot_call.h"
#include "projector_test_catalogue.h"
#include "scratch_folder.h"

namespace cinema {
namespace {

using common_ketra::ProjectorDatabase;
using nlohmann::json;

json Call(const std::string& function, const json& input) {
    return ParityLotL12(function, input);
}

std::string ErrorOf(const std::string& function, const json& input) {
    return LotErrorOf(ParityLotL12, function, input);
}

// The catalogue may be null, which suits the functions that need none and lets the tests provoke
// the refusals of the others.
json Generator(const std::string& function, const json& input, const ProjectorDatabase* database) {
    return GeneratorLotL12(function, input, database);
}

std::string GeneratorErrorOf(const std::string& function, const json& input,
                             const ProjectorDatabase* database) {
    try {
        GeneratorLotL12(function, input, database);
    } catch (const std::exception& e) {
        return e.what();
    }
    // A call that does not throw gives this text, so a missing error shows up as a failed
    // comparison.
    return "(no error)";
}

// The JSON library's text for a missing key, up to the opening quote. Tests append the key's name
// and the rest of the sentence.
const std::string kMissing = "[json.exception.out_of_range.403] key '";

// Two models: a quad-pixel Aldrion with two related lenses, a Corvessa without any relation.
json TwoModels() {
    // The data is deliberately uneven. Brands and relations stand in the reverse of the order the
    // answers use, and one relation has its minimum above its maximum. The Corvessa's keys "" and
    // "x7" do not parse, and it has no ISO lumens. A change here shifts expected values in many of
    // the tests below.
    return json::parse(R"({
      "brands": [{"id_brand": 2, "label": "Corvessa"}, {"id_brand": 1, "label": "Aldrion"}],
      "chip_technologies": [{"id_chip_technology": 3, "label": "DLP"}],
      "lamp_types": [{"id_lamp_type": 7, "label": "Laser"}],
      "projectors": [
        {"id_projector": 10, "id_brand": 1, "label": "Kestra 9", "ref": "AL-K9", "matrix_h": 1920,
         "matrix_v": 1080, "has_quad_pixel_drive": true, "chip_technology": "3", "lamp_type": "7",
         "lumens_normal_iso": 9000, "lumens_normal_ansi": 9500},
        {"id_projector": 20, "id_brand": 2, "label": "Orin 4", "ref": "CV-O4", "matrix_h": 3840,
         "matrix_v": 2160, "chip_technology": "", "lamp_type": "x7", "lumens_normal_ansi": 4500}
      ],
      "lenses": [
        {"id_lens": 100, "ref": "ZL-1", "label": "Wide zoom", "brand": 1},
        {"id_lens": 101, "ref": "ZL-2", "label": "Long zoom", "brand": 1}
      ],
      "relations": [
        {"id_projo": 10, "id_lens": 101, "commercial_ratio_min": 2.4, "commercial_ratio_max": 1.8,
         "priority_lenses_range": 2},
        {"id_projo": 10, "id_lens": 100, "commercial_ratio_min": 1.2, "commercial_ratio_max": 1.6,
         "is_default": 1, "priority_lenses_range": 1}
      ]
    })");
}

std::unique_ptr<ProjectorDatabase> Import(const json& document) {
    // An empty path ties the catalogue to no file; its rows come from the document alone.
    auto database = std::make_unique<ProjectorDatabase>(std::filesystem::path());
    EXPECT_TRUE(common_ketra::ImportDatabaseJson(*database, document.dump()));
    // The caller owns the catalogue and must keep it alive while the raw pointer from get() is in
    // use. A temporary lasts until the end of its statement.
    return database;
}

TEST(LotL12Table, StandsBetweenL8AndL13) {
    const std::span<const ParityLot> lots = ParityLots();
    const ParityLot* lot = FindParityLot(lots, "L12");
    ASSERT_NE(lot, nullptr);
    EXPECT_EQ(lot->function, &ParityLotL12);
    // Both pointers lead into the same table, so comparing them compares positions. Other lots may
    // stand in between.
    EXPECT_LT(FindParityLot(lots, "L8"), lot);
    EXPECT_LT(lot, FindParityLot(lots, "L13"));
}

TEST(LotL12, PublishedLumens) {
    struct Row {
        json input;
        double lumens;
        double report;
    };
    // The ISO value counts when it is above 0, otherwise the ANSI value does. Hence 0, -3 and NaN
    // all fall through to ANSI, while 5000 wins over a larger 5200. NaN is the telling row: a test
    // for "at most 0" would let it through, because comparisons with NaN are false.
    const Row rows[] = {
        {json::object(), 0.0, 0.0},
        {{{"lumens_normal_iso", 0}, {"lumens_normal_ansi", 4500}}, 4500.0, 4500.0},
        {{{"lumens_normal_iso", -3}, {"lumens_normal_ansi", 5200}}, 5200.0, 5200.0},
        {{{"lumens_normal_iso", 5000}, {"lumens_normal_ansi", 5200}}, 5000.0, 5000.0},
        {{{"lumens_eco_iso", 3000}, {"lumens_eco_ansi", 3100}}, 0.0, 0.0},  // eco values never count
        {{{"lumens_normal_iso", std::nan("")}, {"lumens_normal_ansi", 10}}, 10.0, 10.0},
    };
    for (const Row& row : rows) {
        // The extra parentheses keep the commas inside the braces from being taken as separate
        // macro arguments.
        EXPECT_EQ(Call("PublishedLumens", row.input),
                  (json{{"lumens", row.lumens}, {"report_lumens", row.report}}))
            << row.input.dump();
    }
    // The eco values do not count, yet they are read, so a wrong type there is still an error.
    EXPECT_EQ(ErrorOf("PublishedLumens", {{"lumens_eco_ansi", "4500"}}),
              "[json.exception.type_error.302] type must be number, but is string");
}

TEST(LotL12, ParseForeignKeyReadsTheTextTwice) {
    struct Row {
        const char* text;
        int id;
    };
    // Plain digits are accepted, leading zeros included, and anything else gives 0, as an empty
    // text does. A sign is refused even in "+5". 2147483647 is the largest id, and one more gives
    // 0 and does not wrap round.
    for (const Row& row : {Row{"42", 42}, Row{"", 0}, Row{"4 2", 0}, Row{"-1", 0}, Row{"2147483648", 0},
                           Row{"2147483647", 2147483647}, Row{"007", 7}, Row{"+5", 0}}) {
        EXPECT_EQ(Call("ParseForeignKey", {{"text", row.text}}),
                  (json{{"id", row.id}, {"id_spec_card", row.id}}))
            << row.text;
        // A third reader, on the generator side, must agree with the two above. It needs no
        // catalogue.
        EXPECT_EQ(Generator("SpecParseId", {{"text", row.text}}, nullptr), row.id) << row.text;
    }
    // Unreadable text gives 0, but an absent key or one that is no string is an error.
    EXPECT_EQ(ErrorOf("ParseForeignKey", json::object()), kMissing + "text' not found");
    EXPECT_EQ(ErrorOf("ParseForeignKey", {{"text", 42}}),
              "[json.exception.type_error.302] type must be string, but is number");
}

TEST(LotL12, CommercialWindowOf) {
    // The bounds are put in order: 1.6 and 1.2 become 1.2 and 1.6.
    EXPECT_EQ(Call("CommercialWindowOf", {{"commercial_ratio_min", 1.6}, {"commercial_ratio_max", 1.2}}),
              (json{{"lo", 1.2}, {"hi", 1.6}}));
    // Each bound is raised to at least 0.01, so the window never reaches 0.
    EXPECT_EQ(Call("CommercialWindowOf", {{"commercial_ratio_min", 0}, {"commercial_ratio_max", 0}}),
              (json{{"lo", 0.01}, {"hi", 0.01}}));
    // The floor works on each bound by itself: -2 and 0.005 both end at 0.01.
    EXPECT_EQ(Call("CommercialWindowOf", {{"commercial_ratio_min", -2}, {"commercial_ratio_max", 0.005}}),
              (json{{"lo", 0.01}, {"hi", 0.01}}));
    EXPECT_EQ(ErrorOf("CommercialWindowOf", {{"commercial_ratio_min", 1}}),
              kMissing + "commercial_ratio_max' not found");
}

TEST(LotL12, NamesNeedingACatalogueAskForTheDatabaseFirst) {
    // Real and invented names are mixed, because the absence of the database is reported before
    // the name is looked at.
    for (const char* name : {"BrandsForMenu", "SpecSheetOf", "NoSuchFunction", "dbScan", ""}) {
        EXPECT_EQ(ErrorOf(name, {{"id_projector", 10}}),
                  std::string(name) + ": the case carries no database");
        // An input that is a list or null holds no database either. It must give the same message
        // and not the JSON library's complaint about the type.
        EXPECT_EQ(ErrorOf(name, json::array({1})), std::string(name) + ": the case carries no database");
        EXPECT_EQ(ErrorOf(name, nullptr), std::string(name) + ": the case carries no database");
    }
    // The catalogue is built before the name is refused.
    EXPECT_EQ(ErrorOf("SpecSheet", {{"database", json::array()}}), "database: not a JSON object");
    // With a usable catalogue the name is finally judged, and a name one syllable short of
    // SpecSheetOf is unknown.
    EXPECT_EQ(ErrorOf("SpecSheet", {{"database", TwoModels()}}), "unknown function: SpecSheet");
}

TEST(LotL12, TheCaseCatalogueIsCachedAndAFailedImportKeepsIt) {
    const json database = TwoModels();
    // The document lists Corvessa first, while the menu gives Aldrion, id 1, first.
    const json brands = {{"ids", {1, 2}}, {"labels", {"Aldrion", "Corvessa"}}};
    EXPECT_EQ(Call("BrandsForMenu", {{"database", database}}), brands);
    // Each wrong value comes between two requests for the good catalogue, so a refusal that
    // emptied the cache would show at once.
    for (const json& bad : {json::array({1, 2}), json("text"), json(3)}) {
        EXPECT_EQ(ErrorOf("BrandsForMenu", {{"database", bad}}), "database: not a JSON object") << bad.dump();
        // The next case with the same catalogue still answers from it.
        EXPECT_EQ(Call("DefaultLensForProjector", {{"database", database}, {"id_projector", 10}}),
                  (json{{"id_lens", 100}, {"tr_min", 1.2}}));
    }
    // A changed value builds a new catalogue; so does a changed key spelling.
    json renamed = database;
    // Entry 1 of the document is the Aldrion. Only its label changes, so ids and sizes alone could
    // not tell the two catalogues apart.
    renamed["brands"][1]["label"] = "Aldrion Pro";
    EXPECT_EQ(Call("BrandsForMenu", {{"database", renamed}}),
              (json{{"ids", {1, 2}}, {"labels", {"Aldrion Pro", "Corvessa"}}}));
    json respelled = database;
    // The content stays the same under another key. Keys are case-sensitive, so the catalogue
    // built from it has no brands; had the old one been reused, the brands would still be there.
    respelled["Brands"] = respelled["brands"];
    respelled.erase("brands");
    EXPECT_EQ(Call("BrandsForMenu", {{"database", respelled}}),
              (json{{"ids", json::array()}, {"labels", json::array()}}));
    // Returning to the first catalogue after two others must give the first answer again.
    EXPECT_EQ(Call("BrandsForMenu", {{"database", database}}), brands);
}

TEST(LotL12, DefaultLensAndPicks) {
    const json database = TwoModels();
    // The Corvessa has no relation, so there is no default lens. That is answered with zeros and
    // not with an error.
    EXPECT_EQ(Call("DefaultLensForProjector", {{"database", database}, {"id_projector", 20}}),
              (json{{"id_lens", 0}, {"tr_min", 0.0}}));
    EXPECT_EQ(ErrorOf("DefaultLensForProjector", {{"database", database}}),
              kMissing + "id_projector' not found");

    // A pick with the default frame clears it and the hand accessory, and pairs the default lens.
    const json picked = Call("OnProjectorPicked", {{"database", database}, {"id_projector", 10}});
    // The throw ratio is compared with itself, so this line only says that both keys agree. The
    // two checks below hold it inside lens 100's window, 1.2 to 1.6.
    EXPECT_EQ(picked, (json{{"has_projector", true},
                            {"has_relation", true},
                            {"lens_id", 100},
                            {"throw_ratio", picked["tr_after"]},
                            {"tr_after", picked["tr_after"]},
                            {"frame_after", 0},
                            {"reset_frame", true},
                            {"reset_accessory", true},
                            {"quad_pixel_off", true}}));
    EXPECT_GE(picked["tr_after"].get<double>(), 1.2);
    EXPECT_LE(picked["tr_after"].get<double>(), 1.6);
    // The current lens is kept when the model has it.
    EXPECT_EQ(Call("OnProjectorPicked",
                   {{"database", database}, {"id_projector", 10}, {"current_lens_id", 101}})["lens_id"],
              101);
    // No relation: the lens and throw ratio stay, the throw ratio is answered as 0.
    const json lone =
        Call("OnProjectorPicked", {{"database", database}, {"id_projector", 20}, {"current_lens_id", 7}});
    EXPECT_EQ(lone["has_projector"], true);
    EXPECT_EQ(lone["has_relation"], false);
    EXPECT_EQ(lone["lens_id"], 7);
    EXPECT_EQ(lone["throw_ratio"], 0.0);
    // The input names no throw ratio, so 1.234 is the case's starting value, carried through
    // unchanged because there is no lens to adjust it to.
    EXPECT_EQ(lone["tr_after"], 1.234);
    // An id that is not in the catalogue is an answer with both flags false.
    const json unknown = Call("OnProjectorPicked", {{"database", database}, {"id_projector", 999999}});
    EXPECT_EQ(unknown["has_projector"], false);
    EXPECT_EQ(unknown["has_relation"], false);

    // The generator side: a custom frame survives a pick, a given catalogue frame does not.
    const auto catalogue = Import(database);
    EXPECT_EQ(Generator("Pick", {{"id_projector", 10}, {"frame", 1}}, catalogue.get())["frame_after"], 1);
    // The flag is set although the custom frame stayed 1 above, so it must not be read as "the
    // frame has changed".
    EXPECT_EQ(Generator("Pick", {{"id_projector", 10}, {"frame", 1}}, catalogue.get())["reset_frame"], true);
    EXPECT_EQ(Generator("Pick", {{"id_projector", 10}, {"frame", 1012}}, catalogue.get())["frame_after"], 0);
    // A current ratio of 9.0 does not carry over: the result is the one from the pick that named
    // no ratio.
    EXPECT_EQ(Generator("Pick", {{"id_projector", 10}, {"current_tr", 9.0}}, catalogue.get())["tr_after"],
              picked["tr_after"]);
}

TEST(LotL12, SpecSheetOfComposesTheThreeAnswers) {
    const json database = TwoModels();
    const json sheet = Call("SpecSheetOf", {{"database", database}, {"id_projector", 10}, {"id_lens", 100}});
    EXPECT_EQ(sheet["has_projector"], true);
    EXPECT_EQ(sheet["brand"], "Aldrion");
    EXPECT_EQ(sheet["model"], "Kestra 9");
    EXPECT_EQ(sheet["ref"], "AL-K9");
    // The model stores the keys "3" and "7"; the sheet shows the labels they lead to.
    EXPECT_EQ(sheet["chip_technology"], "DLP");
    EXPECT_EQ(sheet["lamp_type"], "Laser");
    EXPECT_EQ(sheet["has_quad_pixel_drive"], true);
    EXPECT_EQ(sheet["matrix_h"], 1920);
    EXPECT_EQ(sheet["matrix_v"], 1080);
    EXPECT_EQ(sheet["has_lens"], true);
    EXPECT_EQ(sheet["lens_name"], "Wide zoom");
    EXPECT_EQ(sheet["card"]["found"], true);
    EXPECT_EQ(sheet["sheet"]["sections"].empty(), false);
    // The Info tab is keyed by numbers written as text. Its size is settled before single entries
    // are read.
    ASSERT_EQ(sheet["info_tab"].size(), 24u);
    EXPECT_EQ(sheet["info_tab"]["6010"], "Aldrion");
    // The frame reference is always 0 here: the card has no frame lines.
    EXPECT_EQ(sheet["card"], Generator("SpecCard", {{"id_projector", 10}}, Import(database).get()));

    // An unknown model: every Info tab text "-", read as empty.
    const json none = Call("SpecSheetOf", {{"database", database}, {"id_projector", 999999}});
    // An unknown model still gives a complete sheet with empty values, so callers can read the
    // same keys in both cases.
    EXPECT_EQ(none["has_projector"], false);
    for (const char* key : {"brand", "model", "ref", "chip_technology", "lamp_type", "chassis_color",
                            "lens_mounting", "lens_name", "lens_type"}) {
        EXPECT_EQ(none[key], "") << key;
    }
    // The tab itself keeps its dash; only the texts lifted out of it turn into empty ones.
    EXPECT_EQ(none["info_tab"]["6010"], "-");
    EXPECT_EQ(none["matrix_h"], 0);
    EXPECT_EQ(none["has_lens"], false);
    EXPECT_EQ(none["has_quad_pixel_drive"], false);
    EXPECT_EQ(none["card"], (json{{"found", false}, {"cells", json::array()}}));

    // A flag has to be a JSON boolean; 1 is not converted.
    EXPECT_EQ(ErrorOf("SpecSheetOf", {{"database", database}, {"id_projector", 10}, {"quad_pixel", 1}}),
              "[json.exception.type_error.302] type must be boolean, but is number");
}

TEST(LotL12, InfoTabTextAndTheMatrixScan) {
    // Covers the three kinds of entry: a dash, a real text and an empty text.
    const json tab = {{"6010", "-"}, {"6011", "Kestra"}, {"6012", ""}};
    EXPECT_EQ(InfoTabText(tab, 6010), "");
    EXPECT_EQ(InfoTabText(tab, 6011), "Kestra");
    EXPECT_EQ(InfoTabText(tab, 6012), "");
    // An absent entry throws, whereas a blank one reads as empty, so a wrong number cannot pass
    // for a blank field.
    EXPECT_THROW(InfoTabText(tab, 6020), json::out_of_range);

    // "read" is how many numbers were taken from the front of the text, and "numbers" is the whole
    // array afterwards.
    struct Row {
        const char* text;
        int read;
        std::int32_t numbers[4];
    };
    // The scan stops at the first piece that does not fit and keeps what it has. "- >" is no
    // arrow, so that row ends with 2 numbers, and "by" ends its row after 1. Spaces and tabs are
    // optional. Signs are allowed, unlike in foreign keys. A number outside 32 bits is not
    // counted: 2147483648 leaves the row at 1.
    const Row rows[] = {
        {"1920 x 1080", 2, {1920, 1080, 0, 0}},
        {"1920 x 1080 -> 3840 x 2160", 4, {1920, 1080, 3840, 2160}},
        {"1920x1080->3840x2160", 4, {1920, 1080, 3840, 2160}},
        {"  1920 \t x  1080  ->  3840  x  2160 ", 4, {1920, 1080, 3840, 2160}},
        {"1920 x 1080 - > 3840 x 2160", 2, {1920, 1080, 0, 0}},
        {"1920 x 1080 -> 3840", 3, {1920, 1080, 3840, 0}},
        {"1920 by 1080", 1, {1920, 0, 0, 0}},
        {"", 0, {0, 0, 0, 0}},
        {"-", 0, {0, 0, 0, 0}},
        {"-5 x +7", 2, {-5, 7, 0, 0}},
        {"2147483647 x 2147483648", 1, {2147483647, 0, 0, 0}},
        {"-2147483648 x 99999999999999999999", 1, {-2147483648, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        // Filled with 9 beforehand, so the zeros expected behind the last number read prove that
        // the scan itself writes them.
        std::int32_t numbers[4] = {9, 9, 9, 9};
        EXPECT_EQ(ScanMatrixText(row.text, numbers), row.read) << row.text;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(numbers[i], row.numbers[i]) << row.text << " " << i;
    }
}

TEST(GeneratorLotL12, CatalogueNamesNeedACatalogue) {
    // "Nothing" is no function at all, yet it gets the same message: the absent catalogue is
    // noticed before the name.
    for (const char* name : {"InfoTab", "Brands", "Pick", "SpecCard", "Nothing"}) {
        EXPECT_EQ(GeneratorErrorOf(name, json::object(), nullptr),
                  std::string("generator: L12 ") + name + " needs a database");
    }
    // Through the lot, the lot's own refusal comes first, not the generator's text.
    EXPECT_EQ(ErrorOf("BrandsForMenu", json::object()), "BrandsForMenu: the case carries no database");
    const auto catalogue = Import(TwoModels());
    // With a catalogue at hand the name decides, and it must match exactly.
    for (const char* name : {"Nothing", "brands", "SpecCards", ""}) {
        EXPECT_EQ(GeneratorErrorOf(name, json::object(), catalogue.get()),
                  std::string("generator: no L12 function ") + name);
    }
    // A function that needs no catalogue also works when one is passed.
    EXPECT_EQ(Generator("PublishedLumens", {{"lumens_normal_ansi", 5200}}, catalogue.get()), 5200.0);
}

TEST(GeneratorLotL12, InfoTabAndSpecCard) {
    const auto catalogue = Import(TwoModels());
    // "custom" outweighs the id: although model 10 exists, each text is a dash.
    const json custom = Generator("InfoTab", {{"custom", true}, {"id_projector", 10}}, catalogue.get());
    ASSERT_EQ(custom.size(), 24u);
    for (const auto& [key, text] : custom.items()) EXPECT_EQ(text, "-") << key;
    const json tab = Generator("InfoTab", {{"id_projector", 20}}, catalogue.get());
    EXPECT_EQ(tab["6011"], "Orin 4");
    // rfind with position 0 tests only the beginning, so the entry may go on after the matrix
    // size.
    EXPECT_EQ(tab["6022"].get<std::string>().rfind("3840 x 2160", 0), 0u) << tab["6022"];
    const json card = Generator("SpecCard", {{"id_projector", 20}}, catalogue.get());
    EXPECT_EQ(card["found"], true);
    // An empty card would let the loop below pass without checking anything.
    ASSERT_FALSE(card["cells"].empty());
    for (const json& cell : card["cells"]) {
        ASSERT_EQ(cell.size(), 2u);
        EXPECT_TRUE(cell[0].is_string() && cell[1].is_string());
    }
    // The id is required even when a frame is given.
    EXPECT_EQ(GeneratorErrorOf("SpecCard", {{"frame", 0}}, catalogue.get()),
              kMissing + "id_projector' not found");
}

TEST(LotL12Sweep, ScanOfATestCatalogue) {
    // The Corvessa has no relation: it gets a pick of the first catalogue lens.
    const auto catalogue = Import(TwoModels());
    const json sweep = ScanCatalogue(*catalogue);
    ASSERT_EQ(sweep["models"].size(), 2u);
    const json& aldrion = sweep["models"][0];
    EXPECT_EQ(aldrion["id"], 10);
    EXPECT_EQ(aldrion["chip_text"], "3");
    // The chip and lamp keys, each read by both parsers: 3 and 7, then 3 and 7 again.
    EXPECT_EQ(aldrion["fk"], (json{3, 7, 3, 7}));
    // ISO 9000 is taken, although the ANSI value is 9500.
    EXPECT_EQ(aldrion["lumens"], 9000.0);
    EXPECT_EQ(aldrion["catalog"], (json{100, 1.2}));
    // Each row keeps the stored minimum and maximum and adds the ordered window, so 2.4 and 1.8
    // stay as they are beside 1.8 to 2.4. Lens 100 comes before 101, although the document lists
    // its relation second.
    EXPECT_EQ(aldrion["windows"], (json{{100, 1.2, 1.6, {{"lo", 1.2}, {"hi", 1.6}}},
                                        {101, 2.4, 1.8, {{"lo", 1.8}, {"hi", 2.4}}}}));
    // 0, then each of the two lenses; every catalogue lens is related, so no extra pick.
    EXPECT_EQ(aldrion["picks"].size(), 3u);
    // Lens 0, the two lenses with quad pixel, the custom-frame sheet; the import carries no accessories.
    ASSERT_EQ(aldrion["sheets"].size(), 4u);
    EXPECT_EQ(aldrion["sheets"][1]["lens_name"], "Wide zoom");
    EXPECT_EQ(aldrion["sheets"][2]["lens_name"], "Long zoom");

    const json& corvessa = sweep["models"][1];
    // Neither the empty chip key nor "x7" for the lamp parses, so both readers give 0.
    EXPECT_EQ(corvessa["fk"], (json{0, 0, 0, 0}));
    EXPECT_EQ(corvessa["report_lumens"], 4500.0);
    EXPECT_EQ(corvessa["windows"], json::array());
    ASSERT_EQ(corvessa["picks"].size(), 2u);
    // Pick 0 is made without a lens. Pick 1 takes lens 100, the first in the catalogue that the
    // model is not related to.
    EXPECT_EQ(corvessa["picks"][1], OnProjectorPicked(*catalogue, 20, 100));
    // No lenses: the lens-0 sheet and the custom-frame sheet with lens 0.
    ASSERT_EQ(corvessa["sheets"].size(), 2u);
    EXPECT_EQ(corvessa["sheets"][1], SpecSheetOf(*catalogue, 20, 0, false, -1));
    EXPECT_EQ(sweep["brands"], (json{{"ids", {1, 2}}, {"labels", {"Aldrion", "Corvessa"}}}));
    // The sweep also tries a model that does not exist, and both of its answers must say so.
    EXPECT_EQ(sweep["unknown_model"][0]["has_projector"], false);
    EXPECT_EQ(sweep["unknown_model"][1]["has_projector"], false);

    // Importing an empty object succeeds and gives a catalogue without rows, not a failure.
    const auto empty = Import(json::object());
    const json nothing = ScanCatalogue(*empty);
    EXPECT_EQ(nothing["models"], json::array());
    EXPECT_EQ(nothing["brands"], (json{{"ids", json::array()}, {"labels", json::array()}}));
    // These two entries do not depend on the models, so they remain when the catalogue is empty.
    EXPECT_EQ(nothing["unknown_model"].size(), 2u);
}

TEST(LotL12Sweep, ALensWithIdZeroStopsTheWalkWithoutAPick) {
    json document = TwoModels();
    // Put in front, so the search for an unrelated lens meets it first.
    document["lenses"].insert(document["lenses"].begin(), json{{"id_lens", 0}, {"label", "nothing"}});
    const auto catalogue = Import(document);
    // The Corvessa had two picks in the test above. An id of 0 means no lens, so the search ends
    // there and only the pick without a lens remains.
    EXPECT_EQ(ScanCatalogue(*catalogue)["models"][1]["picks"].size(), 1u);
}

// Points the shared catalogue at a file of the test's choice for as long as the scope object
// lives.
class LotL12SharedCatalogue : public ::testing::Test {
protected:
    void UseCatalogue(const std::filesystem::path& file) {
        // The old scope has to end before the new one begins. Assigning alone would build the new
        // scope first and destroy the old one afterwards, so the two would overlap.
        cache_.reset();
        cache_ = std::make_unique<testing::CatalogueCacheScope>(file);
    }
    // Runs after an early ASSERT return too, so the next test does not inherit this catalogue.
    void TearDown() override { cache_.reset(); }

    // Owns the active scope; null until UseCatalogue is called.
    std::unique_ptr<testing::CatalogueCacheScope> cache_;
};

TEST_F(LotL12SharedCatalogue, DbScanOfTheSampleCatalogue) {
    UseCatalogue(common_ketra::DefaultDatabasePath());
    const json sweep = Call("DbScan", json::object());
    EXPECT_EQ(Call("DbScan", {{"anything", 1}}), sweep);  // the input is not read
    ASSERT_EQ(sweep["models"].size(), 41u);
    // The sample is loaded a second time, apart from the sweep, so the expected counts do not come
    // from the answer under test.
    ProjectorDatabase sample(common_ketra::DefaultDatabasePath());
    ASSERT_TRUE(sample.Load());
    for (const json& model : sweep["models"]) {
        const std::int32_t id = model["id"];
        const std::size_t lenses = sample.LensesOfProjector(id).size();
        const std::size_t accessories = sample.ProjectorAccessories(id).size();
        EXPECT_GE(lenses, 1u) << id;  // every sample model has a relation
        // The fixed 2 are the sheet without a lens and the one with a custom frame. Then comes one
        // for each lens and one for each accessory. The Aldrion above, with two lenses and no
        // accessories, had 2 + 2 + 0 = 4.
        EXPECT_EQ(model["sheets"].size(), 2 + lenses + accessories) << id;
        EXPECT_EQ(model["windows"].size(), lenses) << id;
        for (const json& sheet : model["sheets"]) EXPECT_EQ(sheet["has_projector"], true) << id;
    }
    // The sweep's brand list must be the very one the menu function gives for the same catalogue.
    EXPECT_EQ(sweep["brands"], Generator("Brands", json::object(), &sample));
}

TEST_F(LotL12SharedCatalogue, DbScanWithoutASharedCatalogue) {
    common_ketra::testing::ScratchFolder folder;
    // The folder exists but the file does not, so loading has nothing to open.
    UseCatalogue(folder / "missing.db");
    EXPECT_EQ(ErrorOf("DbScan", json::object()), "the shared database is not loaded");
}

TEST_F(LotL12SharedCatalogue, DbScanSheetsOfTheAccessories) {
    common_ketra::testing::ScratchFolder folder;
    const auto file = folder / "projectors.db";
    std::string error;
    // DbScan takes its catalogue from the shared file and not from its input, so the test has to
    // write a real file first.
    ASSERT_TRUE(common_ketra::BuildCatalogueFile(kInfoSheetCatalogueSource, file, &error)) << error;
    UseCatalogue(file);
    const json sweep = Call("DbScan", json::object());
    ProjectorDatabase catalogue(file);
    ASSERT_TRUE(catalogue.Load());
    json first;
    for (const json& model : sweep["models"]) {
        // Found by its id, so the test does not rely on the order of the models.
        if (model["id"] == 1) first = model;
    }
    // Without a match the variable is still null, and indexing it below would be meaningless.
    ASSERT_TRUE(first.is_object());
    const std::vector<const common_ketra::ProjectorAccessoryRow*> rows = catalogue.ProjectorAccessories(1);
    // The first row is dereferenced further down.
    ASSERT_FALSE(rows.empty());
    const std::size_t lenses = catalogue.LensesOfProjector(1).size();
    ASSERT_EQ(first["sheets"].size(), 2 + lenses + rows.size());
    const std::int32_t first_lens = catalogue.LensesOfProjector(1).front()->IdLens;
    // Sheet 0 has no lens, sheets 1 to "lenses" follow the lenses, then comes the custom frame and
    // after it the accessories. With three lenses the custom frame would be sheet 4 and the first
    // accessory sheet 5. Both use the model's first lens.
    EXPECT_EQ(first["sheets"][1 + lenses], SpecSheetOf(catalogue, 1, first_lens, false, -1));
    EXPECT_EQ(first["sheets"][2 + lenses],
              SpecSheetOf(catalogue, 1, first_lens, false, rows[0]->IdAccessory));
    // A catalogue frame reference reaches the card as its frame choice.
    EXPECT_NE(first["sheets"][2 + lenses]["card"], first["sheets"][0]["card"]);
    // Lens 12 has no relation with model 1: one more pick for it.
    EXPECT_EQ(first["picks"].back(), OnProjectorPicked(catalogue, 1, 12));
}

}  // namespace
}  // namespace cinema
