/*
 * Checks the functions of one lot, which are chosen by an exact name, take a JSON object and write
 * a JSON answer. Tables of input and expected text cover the single functions through
 * GeneratorL8Answer, which turns a failure into a text starting with "error: ". Where the
 * exception and the unchanged output matter, GeneratorLotL8 is called directly. ComposeAutoName is
 * the case here that also needs a loaded database, and the last test calls two of the writers with
 * plain values, bypassing the names.
 */
#include "function_catalogue/generator_lot_l8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/projector_database.h"
#include "lot_call.h"

namespace cinema {
namespace {

using nlohmann::json;

TEST(GeneratorLotL8, SingleFunctions) {
    // Input and expectation are kept as JSON text and parsed in the loop, so a row reads like the
    // data it stands for.
    struct Case {
        const char* function;
        const char* input;
        const char* expected;
    };
    // Ticks are 1, 2, 3, 5 and 7 times a power of ten within the limits, so 0.3 to 2 gives 0.3,
    // 0.5, 0.7, 1, 2. Colours stop changing outside 0.3 to 15. A name is split at its last long
    // dash, or at a hyphen if it has none, and is rejoined with the long dash. In "Stage left
    // Zoom" only the remembered lens "Zoom" is exchanged, so the user's words stay while the full
    // automatic name is remembered.
    const Case cases[] = {
        {"LogAxisTicks", R"({"lo": 1, "hi": 10})", R"({"ticks": [1, 2, 3, 5, 7, 10]})"},
        {"LogAxisTicks", R"({"lo": 0.3, "hi": 2})", R"({"ticks": [0.3, 0.5, 0.7, 1, 2]})"},
        {"LogAxisTicks", R"({"lo": 0, "hi": 10})", R"({"ticks": []})"},
        {"LogAxisTicks", R"({"lo": 5, "hi": 5})", R"({"ticks": []})"},
        {"LensWindowMidTr", R"({"tr_min": 1, "tr_max": 4})", R"({"value": 2})"},
        {"LensWindowMidTr", R"({"tr_min": 0, "tr_max": 4})", R"({"value": 4})"},
        {"LensWindowMidTr", R"({"tr_min": 1.5, "tr_max": 0})", R"({"value": 1.5})"},
        {"FormatThrowRatio", R"({"tr": 9.999})", R"({"text": "10.00"})"},
        {"FormatThrowRatio", R"({"tr": 150})", R"({"text": "150"})"},
        {"FormatThrowRatio", R"({"tr": 12.34, "style": "Compact"})", R"({"text": "12.3"})"},
        {"FormatImageRatio", R"({"ratio_h": 0, "ratio_v": 0, "matrix_h": 0, "matrix_v": 0})",
         R"({"text": "", "info": "-"})"},
        {"FormatImageRatio", R"({"ratio_h": 0, "ratio_v": 0, "matrix_h": 1920, "matrix_v": 1200})",
         R"({"text": "16:10", "info": "16:10"})"},
        {"FormatImageRatio", R"({"ratio_h": 4, "ratio_v": 3, "matrix_h": 1920, "matrix_v": 1080})",
         R"({"text": "4:3", "info": "4:3"})"},
        {"ThrowRatioSpectralColor", R"({"tr": 0.3})", R"({"rgb": [0.26, 0.45, 0.95]})"},
        {"ThrowRatioSpectralColor", R"({"tr": 0.01})", R"({"rgb": [0.26, 0.45, 0.95]})"},
        {"ThrowRatioSpectralColor", R"({"tr": 15})", R"({"rgb": [0.9, 0.3, 0.3]})"},
        {"ThrowRatioSpectralColor", R"({"tr": 400})", R"({"rgb": [0.9, 0.3, 0.3]})"},
        {"SplitAutoName", R"({"name": "Probe P1"})",
         R"({"head": "Probe P1", "model": "", "lens": "", "full": "Probe P1"})"},
        {"SplitAutoName", R"({"name": "A - B \u2013 C \u2013 D"})",
         R"({"head": "A - B \u2013 C", "model": "", "lens": "D", "full": "A - B \u2013 C \u2013 D"})"},
        {"SplitAutoName", R"({"name": "Kestra 5 - Zoom"})",
         R"({"head": "Kestra 5", "model": "", "lens": "Zoom", "full": "Kestra 5 \u2013 Zoom"})"},
        {"RenameWithAutoName", R"({"fresh": {"lens": "Zoom"}, "remembered": "", "current": "X"})", "null"},
        {"RenameWithAutoName",
         R"({"fresh": {"head": "Aldrion Orvel 8", "lens": "Zoom"}, "remembered": "Old", "current": "Old"})",
         R"({"name": "Aldrion Orvel 8 \u2013 Zoom", "remember": "Aldrion Orvel 8 \u2013 Zoom"})"},
        {"RenameWithAutoName",
         R"({"fresh": {"head": "Aldrion Orvel 8", "lens": "Wide"},
             "remembered": "Aldrion Orvel 8 \u2013 Zoom", "current": "Stage left Zoom"})",
         R"({"name": "Stage left Wide", "remember": "Aldrion Orvel 8 \u2013 Wide"})"},
        {"BuildBrandCatalogue", R"({"items": []})",
         R"({"item_refs": [], "has_all": false, "groups": [], "family_count": 0, "group_of_ref_3": 0,
             "group_of": [], "visible": [[]], "first_model": 0})"},
    };
    for (const Case& c : cases) {
        // Function and input go into the message, since many rows share a function name.
        ExpectParityAnswer(GeneratorL8Answer(c.function, json::parse(c.input)), json::parse(c.expected),
                           std::string(c.function) + " " + c.input);
    }
}

// The near misses differ by case, by a missing letter or by a trailing space.
TEST(GeneratorLotL8, NamesAreMatchedExactly) {
    for (const char* name : {"logaxisticks", "LogAxisTick", "LogAxisTicks ", "", "DbScanpg", "GridPG",
                             "DbScan", "EvenAxisTicks"}) {
        // The name is repeated unchanged in the error, including the trailing space, and the empty
        // input plays no part.
        EXPECT_EQ(GeneratorL8Answer(name, json::object()),
                  std::string("error: generator: no L8 function ") + name);
    }
}

TEST(GeneratorLotL8, ComposeAutoNameReadsTheGivenCatalogue) {
    // The ids are fine here; the missing database alone makes the call fail.
    EXPECT_EQ(GeneratorL8Answer("ComposeAutoName", {{"projector_id", 4}, {"lens_id", 101}}),
              "error: ComposeAutoName needs a database");
    // Reads the default catalogue, so the names expected below depend on its entries for projector
    // 4 and lens 101.
    common_ketra::ProjectorDatabase db(common_ketra::DefaultDatabasePath());
    ASSERT_TRUE(db.Load());
    EXPECT_EQ(GeneratorL8Answer("ComposeAutoName", {{"projector_id", 4}, {"lens_id", 101}}, &db),
              json({{"head", "Aldrion Orvel 8"},
                    {"model", "Orvel 8"},
                    {"lens", "Ultra short throw 0.38"},
                    {"full", "Aldrion Orvel 8 \u2013 Ultra short throw 0.38"}}));
    // Without a projector the lens text stays empty too, although lens 101 exists.
    EXPECT_EQ(GeneratorL8Answer("ComposeAutoName", {{"projector_id", 0}, {"lens_id", 101}}, &db),
              json({{"head", ""}, {"model", ""}, {"lens", ""}, {"full", ""}}));
    // The lens id is read before the projector id.
    EXPECT_NE(GeneratorL8Answer("ComposeAutoName", json::object(), &db).get<std::string>().find("'lens_id'"),
              std::string::npos);
}

TEST(GeneratorLotL8, AFailedCaseLeavesTheOutputAlone) {
    struct Case {
        const char* function;
        const char* input;
    };
    // A row lacks a key or has a value of the wrong type. The parts of "fresh" may be absent, as
    // the table above shows, but a head that is a number is refused.
    const Case cases[] = {
        {"LogAxisTicks", R"({"lo": 1})"},
        {"LogAxisTicks", R"({"lo": 1, "hi": "10"})"},
        {"LensWindowMidTr", R"({"tr_min": 1})"},
        {"FormatThrowRatio", R"({"tr": "2"})"},
        {"FormatImageRatio", R"({"matrix_v": 1080, "matrix_h": 1920, "ratio_v": 9})"},
        {"FormatImageRatio", R"({"matrix_v": "1080", "matrix_h": 1920, "ratio_v": 9, "ratio_h": 16})"},
        {"SplitAutoName", R"({"name": 3})"},
        {"RenameWithAutoName", R"({"fresh": {"head": 1}, "remembered": "", "current": ""})"},
        {"RenameWithAutoName", R"({"fresh": {}, "current": ""})"},
        {"BuildBrandCatalogue", R"({"items": [{"ref": 1}]})"},
    };
    for (const Case& c : cases) {
        // A fresh marker for each row, so a write by one case cannot hide in the next.
        json out = "untouched";
        // A failed expectation does not end the loop, so the output is still checked afterwards.
        EXPECT_THROW(GeneratorLotL8(out, c.function, json::parse(c.input), nullptr), json::exception)
            << c.function << " " << c.input;
        EXPECT_EQ(out, "untouched") << c.function;
    }
}

TEST(GeneratorLotL8, TheRenameAndAutoNameWriters) {
    // Shared by the three calls: it holds an object before the second one, so the null shows that
    // the writer really wrote.
    json out;
    ComposeAutoNameText(out, {"Corvessa Lysa 4", "Lysa 4", "Tele"});
    EXPECT_EQ(out, json({{"head", "Corvessa Lysa 4"},
                         {"model", "Lysa 4"},
                         {"lens", "Tele"},
                         {"full", "Corvessa Lysa 4 \u2013 Tele"}}));
    // The arguments are the current name, the remembered name and the fresh parts in the order
    // head, model, lens. An empty head gives null even though a lens is named.
    RenameWithAutoNameString(out, "Keep", "", {"", "", "Tele"});
    EXPECT_TRUE(out.is_null());
    RenameWithAutoNameString(out, "Corvessa Lysa 4", "Corvessa Lysa 4", {"Corvessa Lysa 6", "", ""});
    // The writer gives a pair of new name and name to remember, not the keyed object of the
    // function called by name. Without a lens no dash is added.
    EXPECT_EQ(out, json::array({"Corvessa Lysa 6", "Corvessa Lysa 6"}));
}

}  // namespace
}  // namespace cinema
