/*
 * Checks the import of a catalogue from JSON text into a ProjectorDatabase, and the two converters
 * ParseId and JsonText. The import tests pass raw JSON to ImportDatabaseJson and then read the
 * result back through the database's own lookups, so parsing, defaults and lookup by id are
 * checked together. Refused text must leave the database empty with the status for a missing
 * catalogue, while an accepted object replaces the content and clears the path. The converter
 * tests are tables of input and expected output.
 */
#include "db/json_import.h"

#include <gtest/gtest.h>

#include "db/catalogue_json.h"

namespace common_ketra {
namespace {

// A valid import comes first so that brand 1 exists before the loop. Without it the empty lists
// below would prove nothing: a refused import has to drop the earlier catalogue, not merely add
// nothing to it.
TEST(ImportDatabaseJson, RejectsWhatIsNotAnObject) {
    ProjectorDatabase db("/somewhere/projectors.db");
    ASSERT_TRUE(ImportDatabaseJson(db, R"({"brands": [{"id_brand": 1, "label": "B"}]})"));
    // Valid JSON of the wrong kind, empty text, a cut-off object and a trailing comment share one
    // message, so a caller can't tell a syntax error from a wrong top-level type.
    for (const char* text : {"[]", "42", "", "{", "{\"a\": 1} // note", "\"text\""}) {
        std::string message;
        EXPECT_FALSE(ImportDatabaseJson(db, text, &message)) << text;
        EXPECT_EQ(message, "not a JSON object");
        EXPECT_EQ(db.Status(), kDatabaseStatusMissing);
        EXPECT_FALSE(db.Loaded());
        EXPECT_TRUE(db.Brands().empty());
        EXPECT_EQ(db.FindBrand(1), nullptr);
    }
    EXPECT_FALSE(ImportDatabaseJson(db, "[1]"));  // no message text given
}

TEST(ImportDatabaseJson, EmptyObjectIsAnEmptyLoadedCatalogueWithoutFile) {
    ProjectorDatabase db("/somewhere/projectors.db");
    ASSERT_TRUE(ImportDatabaseJson(db, "{}"));
    EXPECT_TRUE(db.Loaded());
    EXPECT_EQ(db.Status(), 0);
    // The path given to the constructor is gone after the import, as the catalogue no longer comes
    // from that file. Texture blobs can't be loaded either.
    EXPECT_TRUE(db.Path().empty());
    EXPECT_TRUE(db.Projectors().empty());
    EXPECT_EQ(db.ModelGeometry("anything"), nullptr);
    TextureBlob blob;
    EXPECT_FALSE(db.LoadTextureBlob(1, blob));
}

// One document mixes well-formed rows with values of the wrong type. A wrong value costs at most
// its own field, which is converted or takes a default; the rest of the row is still stored.
TEST(ImportDatabaseJson, RowsAndLenientValues) {
    ProjectorDatabase db("");
    ASSERT_TRUE(ImportDatabaseJson(db, R"({
        "brands": [{"id_brand": 2, "label": "Zephyr"}, 7, {"id_brand": 1, "label": "Aurora"}],
        "series": [{"id_serie": 3, "id_brand": 2, "label": "Nimbus"}],
        "chassis_colors": [{"id_chassis_color": 1, "label": "Black"}],
        "lens_mountings": [{"id_lens_mounting": 1, "label": "Bayonet"}],
        "chip_technologies": [{"id_chip_technology": 3, "label": "DLP"}],
        "lamp_types": [{"id_lamp_type": 7, "label": "Laser"}],
        "lens_types": [{"id_lens_type": 1, "label": "Zoom"}],
        "accessories": [{"id_accessory": 5, "label": "ignored"}],
        "projectors": [
            {"id_projector": 10, "id_brand": 2, "label": "P", "matrix_h": "1920", "matrix_v": 1080.7,
             "has_quad_pixel_drive": true, "chip_technology": 3, "lamp_type": "7", "weight": "12.5kg",
             "contrast_ratio": null, "stack_max": true, "id_serie": 3, "lumens_normal_iso": 9000.5},
            {"id_projector": 11, "matrix_h": 1e12, "has_quad_pixel_drive": "0", "chip_technology": 3.9}
        ],
        "lenses": [{"id_lens": 20, "id_brand": 2, "label": "L", "min_f_value": 1.8}, {"id_lens": 21, "brand": 2}],
        "relations": [
            {"id_projo": 10, "id_lens": 20, "is_default": "0", "priority_lenses_range": -3,
             "formula_ratio_lw_sw": "1.2+0.01*SW", "luminosity_loss_w": 5, "image_circle_polygon": "[]"},
            {"id_projector": 10, "id_lens": 21, "is_default": "yes"},
            {"id_projo": 10, "id_lens": 21, "is_default": 2}
        ]
    })"));
    ASSERT_EQ(db.Brands().size(), 2u);  // a row that is not an object is skipped
    EXPECT_EQ(db.FindBrand(1)->Label, "Aurora");
    EXPECT_EQ(db.FindSeries(3)->IdBrand, 2);
    EXPECT_EQ(db.FindLensMounting(1)->Label, "Bayonet");
    EXPECT_TRUE(db.Accessories().empty());  // not carried by the import

    const ProjectorRecord* p = db.FindProjector(10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->MatrixH, 1920);  // numeric text
    EXPECT_EQ(p->MatrixV, 1080);  // truncated
    EXPECT_TRUE(p->HasQuadPixelDrive);
    EXPECT_EQ(p->StackMaxWNF, 1);  // true reads 1
    // The technology and lamp ids are kept as text whether the JSON held a number or a string, so
    // readers go through ParseId to get the number back.
    EXPECT_EQ(p->IdChipTechnology, "3");
    EXPECT_EQ(ParseId(p->IdChipTechnology), 3);
    EXPECT_EQ(p->IdLampType, "7");
    // The leading number of "12.5kg" is used and the unit after it is ignored.
    EXPECT_DOUBLE_EQ(p->Weight, 12.5);
    EXPECT_EQ(p->ContrastRatio, -1);  // null takes the default
    EXPECT_DOUBLE_EQ(p->LumensNormalISO, 9000.5);
    EXPECT_DOUBLE_EQ(p->LumensEcoISO, -1);
    EXPECT_EQ(p->IdSerie, 3);
    const ProjectorRecord* q = db.FindProjector(11);
    EXPECT_EQ(q->MatrixH, 2147483647);  // beyond int32: the nearest end
    EXPECT_FALSE(q->HasQuadPixelDrive);
    // 3.9 is cut to 3 before it becomes text, so the stored id still parses.
    EXPECT_EQ(q->IdChipTechnology, "3");

    EXPECT_EQ(db.FindLens(20)->IdBrand, 0);  // the lens's brand key is "brand"
    EXPECT_EQ(db.FindLens(21)->IdBrand, 2);
    EXPECT_DOUBLE_EQ(db.FindLens(20)->MinFValue, 1.8);
    EXPECT_DOUBLE_EQ(db.FindLens(20)->Weight, -1);

    const RelationRecord* r = db.FindRelation(10, 20);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->IsDefault);
    EXPECT_EQ(r->PriorityLensesRange, -3);  // stored as given
    EXPECT_EQ(r->FormulaRatioLWSW, "1.2+0.01*SW");
    EXPECT_DOUBLE_EQ(r->LuminosityLossW, 5);
    EXPECT_DOUBLE_EQ(r->LuminosityLossT, -1);
    EXPECT_TRUE(r->ImageCirclePolygon.empty());
    // "id_projector" is not the relation's key: that row has projector 0. The later row of the pair wins.
    EXPECT_NE(db.FindRelation(0, 21), nullptr);
    EXPECT_FALSE(db.FindRelation(0, 21)->IsDefault);  // "yes" is no number
    EXPECT_TRUE(db.FindRelation(10, 21)->IsDefault);
    // The relation to lens 20 has is_default "0" and the one to lens 21 has 2, which reads as
    // true, so 21 is the default.
    EXPECT_EQ(db.DefaultRelation(10)->IdLens, 21);
}

// Plain digits within int32 are the accepted form; leading zeros are fine. A sign, a blank, a
// fraction or one step past the limit (2147483648) gives 0, which is also the result for "0", so 0
// can't be told from a failure.
TEST(ParseId, Table) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    for (const Case& c : {Case{"42", 42}, Case{"042", 42}, Case{"2147483647", 2147483647}, Case{"2147483648", 0},
                          Case{"-1", 0}, Case{" 7", 0}, Case{"7a", 0}, Case{"", 0}, Case{"3.0", 0}, Case{"0", 0},
                          Case{"99999999999", 0}}) {
        EXPECT_EQ(ParseId(c.text), c.value) << c.text;
    }
}

// Numbers become whole-number text, cut toward zero: 3.9 gives "3" and -3.9 gives "-3". An
// unsigned value above the int64 range keeps its digits, while the double 1e300 stops at the int64
// maximum. Null, booleans, containers and a null pointer give the default.
TEST(JsonText, Table) {
    const nlohmann::json v = nlohmann::json::parse(R"(["abc", -12, 18446744073709551615, 3.9, -3.9, null, true, {}, [], 1e300])");
    EXPECT_EQ(JsonText(&v[0], "d"), "abc");
    EXPECT_EQ(JsonText(&v[1], "d"), "-12");
    EXPECT_EQ(JsonText(&v[2], "d"), "18446744073709551615");
    EXPECT_EQ(JsonText(&v[3], "d"), "3");
    EXPECT_EQ(JsonText(&v[4], "d"), "-3");
    for (int i : {5, 6, 7, 8}) EXPECT_EQ(JsonText(&v[i], "d"), "d") << i;
    EXPECT_EQ(JsonText(&v[9], "d"), "9223372036854775807");
    EXPECT_EQ(JsonText(nullptr, "d"), "d");
}

}  // namespace
}  // namespace common_ketra
