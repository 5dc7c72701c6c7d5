// The result fields of the search window: value and display texts (empty when not communicated), numbers,
// throw ranges, the brightness and power bands and the group buckets, on the search catalogue and on
// records made for one value.
#include <gtest/gtest.h>

#include <string>

#include "decimal_comma_locale.h"
#include "search_catalogue.h"
#include "ui/search/result_fields.h"

namespace cinema::testing {
namespace {

using common_ketra::ProjectorRecord;

using ResultFieldValues = SearchCatalogueTest;

TEST(ResultFieldTable, RowsAndFallback) {
    const auto& fields = ResultFields();
    ASSERT_EQ(fields.size(), 27u);
    // An id equals its position in the table, so a row inserted in the middle would shift the ids
    // after it. The three rows that cannot be listed are the model's name and the two bands.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].id, static_cast<std::int32_t>(i));
        EXPECT_EQ(fields[i].listable, i != 0 && i != 25 && i != 26) << i;
    }
    EXPECT_EQ(fields[3].label, "Lumens");
    EXPECT_TRUE(fields[3].numeric);
    EXPECT_EQ(fields[11].preferredDirection, -1);
    EXPECT_EQ(fields[23].preferredDirection, +1);
    // An id outside 0 to 26, negative ones included, falls back to row 0, so callers get a row for
    // any stored id.
    for (std::int32_t id : {0, 27, -3, 1000}) EXPECT_EQ(ResultFieldById(id).label, "Model") << id;
    EXPECT_EQ(ResultFieldById(26).label, "Power band");
    EXPECT_EQ(FieldUnit(3), "ISO");
    EXPECT_EQ(FieldUnit(4), "ANSI");
    EXPECT_EQ(FieldUnit(21), "cm");
    // Unknown ids give no unit, in line with the fallback row 0, which has none either.
    for (std::int32_t id : {0, 2, 22, 26, 27, -1}) EXPECT_EQ(FieldUnit(id), "") << id;
}

TEST_F(ResultFieldValues, ValueAndDisplayTexts) {
    // The value is the bare text; the display text adds the unit where the field has one. An empty
    // value stays empty in both, so a unit is not shown alone.
    struct Case {
        std::int32_t model;
        std::int32_t field;
        const char* value;
        const char* display;
    };
    // Zero is not treated alike in all fields: a contrast of 0 gives "0:1" and a weight of 0 gives
    // "0.0", while lumens of 0 give an empty text. Dimensions are empty only when no side is
    // known; otherwise an unknown side prints as 0. The escapes \xC3\x97 and \xC2\xB0 are the
    // UTF-8 bytes of the multiplication and degree signs, and thousands are parted by a space.
    const Case cases[] = {
        {1, 0, "Orvel 8", "Orvel 8"},
        {3, 0, "S03", "S03"},
        {1, 1, "Aldrion", "Aldrion"},
        {3, 1, "", ""},
        {1, 2, "Aldrion - Orvel", "Aldrion - Orvel"},
        {2, 2, "", ""},  // the series has no label, the brand has one
        {3, 2, "Nimbus", "Nimbus"},
        {1, 3, "8 000", "8 000 ISO"},
        {3, 3, "", ""},
        {4, 3, "", ""},
        {1, 4, "7 800", "7 800 ANSI"},
        {1, 5, "", ""},
        {1, 6, "1920 \xC3\x97 1200", "1920 \xC3\x97 1200"},
        {3, 6, "", ""},
        {1, 7, "Three-chip LCoS", "Three-chip LCoS"},
        {2, 7, "", ""},
        {1, 8, "", ""},
        {1, 9, "Laser phosphor", "Laser phosphor"},
        {1, 10, "0:1", "0:1"},
        {2, 10, "", ""},
        {1, 11, "0.0", "0.0 kg"},
        {2, 11, "", ""},
        {1, 12, "300", "300 W"},
        {2, 12, "1 200", "1 200 W"},
        {3, 12, "", ""},
        {1, 15, "", ""},
        {1, 16, "2", "2"},
        {2, 16, "", ""},
        {1, 17, "Bayonet", "Bayonet"},
        {1, 18, "Black", "Black"},
        {1, 19, "", ""},
        {1, 20, "No", "No"},
        {2, 20, "Yes", "Yes"},
        {1, 21, "50 \xC3\x97 0 \xC3\x97 0", "50 \xC3\x97 0 \xC3\x97 0 cm"},
        {2, 21, "0 \xC3\x97 30 \xC3\x97 70", "0 \xC3\x97 30 \xC3\x97 70 cm"},
        {4, 21, "", ""},
        {1, 22, "V N.C / H 30\xC2\xB0", "V N.C / H 30\xC2\xB0"},
        {4, 22, "", ""},
        {1, 23, "2", "2"},
        {2, 23, "1", "1"},  // the relation whose lens is missing does not count
        {4, 23, "", ""},
        {1, 24, "0.700 - 2.400", "0.700 - 2.400"},
        {2, 24, "1.200 - 1.320", "1.200 - 1.320"},
        {3, 24, "2.500 - 2.750", "2.500 - 2.750"},
        {4, 24, "", ""},
        {1, 25, "5000 - 10000 lm", "5000 - 10000 lm"},
        {3, 25, "Brightness N.C", "Brightness N.C"},
        {1, 26, "300 - 600 W", "300 - 600 W"},
        {3, 26, "Power N.C", "Power N.C"},
        {1, 27, "", ""},
        {1, -1, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FieldValueText(db(), Model(c.model), c.field), c.value) << c.model << " / " << c.field;
        EXPECT_EQ(FieldDisplayText(db(), Model(c.model), c.field), c.display) << c.model << " / " << c.field;
    }
}

TEST_F(ResultFieldValues, ValuesOfSingleColumns) {
    // A plain function pointer is enough because the lambdas capture nothing.
    struct Case {
        void (*set)(ProjectorRecord&);
        std::int32_t field;
        const char* value;
    };
    // The id columns are text and must consist of digits alone: "012" reads as 12, but "12a", "+4"
    // and an empty string find nothing. A value past 32 bits must be refused and not wrapped onto
    // a valid id. Numbers are rounded, not cut: 59.94 gives 60 and 1999.7 gives 2 000. A height of
    // 0.004 prints as 0 yet still counts as known, so the dimensions are not empty.
    const Case cases[] = {
        {[](ProjectorRecord& p) { p.IdChipTechnology = "012"; }, 7, "Three-chip LCoS"},
        {[](ProjectorRecord& p) { p.IdChipTechnology = "12a"; }, 7, ""},
        {[](ProjectorRecord& p) { p.IdChipTechnology = ""; }, 7, ""},
        {[](ProjectorRecord& p) { p.IdChipTechnology = "4294967308"; }, 7, ""},  // 12 past 2^32
        {[](ProjectorRecord& p) { p.IdLampType = "04"; }, 9, "Laser phosphor"},
        {[](ProjectorRecord& p) { p.IdLampType = "+4"; }, 9, ""},
        {[](ProjectorRecord& p) { p.ChipSizeD = 0.67; }, 8, "0.67\""},
        {[](ProjectorRecord& p) {
             p.ImageRatioH = 16;
             p.ImageRatioV = 9;
         },
         19, "16 : 9"},
        {[](ProjectorRecord& p) {
             p.ImageRatioH = 0;
             p.ImageRatioV = 10;
         },
         19, "0 : 10"},
        {[](ProjectorRecord& p) { p.RefreshRate = 59.94; }, 15, "60"},
        {[](ProjectorRecord& p) { p.ContrastRatio = 2500000; }, 10, "2 500 000:1"},
        {[](ProjectorRecord& p) { p.Weight = 35; }, 11, "35.0"},
        {[](ProjectorRecord& p) {
             p.VInclination = 15;
             p.HInclination = -1;
         },
         22, "V 15\xC2\xB0 / H N.C"},
        {[](ProjectorRecord& p) { p.VInclination = 360; }, 22, "V 360\xC2\xB0 / H 30\xC2\xB0"},
        {[](ProjectorRecord& p) { p.LumensEcoISO = 5600.4; }, 5, "5 600"},
        {[](ProjectorRecord& p) { p.PowerStrike220 = 1999.7; }, 14, "2 000"},
        {[](ProjectorRecord& p) { p.PowerEco220 = 0; }, 13, ""},
        {[](ProjectorRecord& p) { p.StackMaxWNF = 1; }, 16, "1"},
        {[](ProjectorRecord& p) { p.StackMaxWNF = 0; }, 16, ""},
        {[](ProjectorRecord& p) {
             p.Width = 0;
             p.Height = 0.004;
             p.Depth = 0;
         },
         21, "0 \xC3\x97 0 \xC3\x97 0"},
    };
    for (const Case& c : cases) {
        // A new copy for each case, so that one setter's change cannot reach the next case or the
        // catalogue.
        ProjectorRecord model = Model(1);
        c.set(model);
        EXPECT_EQ(FieldValueText(db(), model, c.field), c.value) << c.field << " " << c.value;
    }
    // From here to the end of the test the locale writes decimals with a comma. The texts must
    // keep the point, so formatting that follows the locale would give "0,0" and fail.
    common_ketra::ScopedDecimalCommaLocale locale;
    EXPECT_EQ(FieldValueText(db(), Model(1), 11), "0.0");
    EXPECT_EQ(FieldValueText(db(), Model(2), 24), "1.200 - 1.320");
}

TEST_F(ResultFieldValues, Numbers) {
    struct Case {
        std::int32_t model;
        std::int32_t field;
        double number;
    };
    // -1 stands for no value, for a text field and for an unknown id, while a known 0 stays 0.
    // Resolution counts as pixels, 1920 * 1200 = 2304000. A band field gives the band's number, so
    // model 1 with 8000 lumens gives 1, and an unknown value gives 99.
    const Case cases[] = {
        {1, 3, 8000}, {3, 3, -1}, {4, 3, 0},  {1, 4, 7800}, {1, 6, 1920.0 * 1200.0},
        {3, 6, -1},   {1, 8, -1}, {1, 10, 0}, {2, 10, -1},  {1, 11, 0},
        {1, 12, 300}, {1, 15, 0}, {1, 16, 2}, {2, 16, -1},  {1, 23, 2},
        {4, 23, -1},  {1, 25, 1}, {2, 25, 3}, {3, 25, 99},  {2, 26, 4},
        {3, 26, 99},  {1, 0, -1}, {1, 1, -1}, {1, 20, -1},  {1, 24, -1},
        {1, 27, -1},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(FieldNumericValue(db(), Model(c.model), c.field), c.number)
            << c.model << " / " << c.field;
    }
}

TEST_F(ResultFieldValues, ThrowRangesOfModels) {
    struct Case {
        std::int32_t model;
        double min;
        double max;
    };
    // Model 1: maximum-only 0.7 and 1.5-2.4; 2: every lens 1.2 (the missing lens passed over); 3: minimum 0
    // and maximum 2.5, read as 2.5 and widened; 4: no lens; 99: no model.
    const Case cases[] = {{1, 0.7, 2.4}, {2, 1.2, 1.32}, {3, 2.5, 2.75}, {4, 0, 0}, {99, 0, 0}};
    // A range that is a single point gets a maximum a tenth higher: 1.2 becomes 1.2 to 1.32 and
    // 2.5 becomes 2.5 to 2.75. The result is one envelope over the lenses, so model 1 reports 0.7
    // to 2.4 although no lens covers the gap between 0.7 and 1.5.
    for (const Case& c : cases) {
        const ThrowRange range = ProjectorThrowRange(db(), c.model);
        // The widened maximum is a computed product, so the comparison allows for the last bits of
        // a double.
        EXPECT_DOUBLE_EQ(range.min, c.min) << c.model;
        EXPECT_DOUBLE_EQ(range.max, c.max) << c.model;
    }
}

TEST(ResultFieldBands, BrightnessAndPowerBands) {
    // A limit belongs to the band above it: 4999.9 is in band 0 and 5000 in band 1. Zero and
    // negative values share number 99, which places the unknown band after the real ones.
    const std::pair<double, BucketLabel> brightness[] = {
        {-1, {99, "Brightness N.C"}},     {0, {99, "Brightness N.C"}},
        {1, {0, "Under 5000 lm"}},        {4999.9, {0, "Under 5000 lm"}},
        {5000, {1, "5000 - 10000 lm"}},   {9999.9, {1, "5000 - 10000 lm"}},
        {10000, {2, "10000 - 20000 lm"}}, {19999.99, {2, "10000 - 20000 lm"}},
        {20000, {3, "20000 lm and up"}},
    };
    for (const auto& [lumens, band] : brightness) EXPECT_EQ(BrightnessBucketLabel(lumens), band) << lumens;
    // These bands count from 1, unlike the brightness bands, which count from 0. Any positive
    // power is known, so 0.5 W falls in the lowest band and not in the unknown one.
    const std::pair<double, BucketLabel> power[] = {
        {-1, {99, "Power N.C"}},     {0, {99, "Power N.C"}},      {0.5, {1, "Under 300 W"}},
        {299.9, {1, "Under 300 W"}}, {300, {2, "300 - 600 W"}},   {599, {2, "300 - 600 W"}},
        {600, {3, "600 - 1200 W"}},  {1199, {3, "600 - 1200 W"}}, {1200, {4, "1200 W and up"}},
    };
    for (const auto& [watts, band] : power) EXPECT_EQ(PowerBucketLabel(watts), band) << watts;
}

TEST_F(ResultFieldValues, GroupBuckets) {
    struct Case {
        std::int32_t model;
        std::int32_t field;
        GroupBucket bucket;
    };
    // The second member is the sort value, smallest first. Numeric fields store the negated
    // number, so 8000 lumens become -8000 and come before 5000; a missing value gets 1e18 and
    // lands last. Text fields all carry 0, which leaves their order to the label. Bands keep their
    // own number and their own wording for unknown, not "(N.C)".
    const Case cases[] = {
        {3, 3, {"(N.C)", 1e18}},
        {4, 3, {"(N.C)", 1e18}},
        {3, 25, {"Brightness N.C", 99}},
        {1, 25, {"5000 - 10000 lm", 1}},
        {2, 26, {"1200 W and up", 4}},
        {1, 3, {"8 000 ISO", -8000}},
        {2, 6, {"3840 \xC3\x97 2160", -3840.0 * 2160.0}},
        {1, 11, {"0.0 kg", 0}},
        {1, 1, {"Aldrion", 0}},
        {3, 1, {"(N.C)", 1e18}},
        {1, 21, {"50 \xC3\x97 0 \xC3\x97 0 cm", 0}},
        {1, 24, {"0.700 - 2.400", 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GroupValue(db(), Model(c.model), c.field), c.bucket) << c.model << " / " << c.field;
    }
}

TEST(ResultFieldNames, ProjectorDisplayName) {
    // The record is filled step by step from the weakest source to the strongest: the fixed word,
    // then the reference, then the label, which wins even though the reference is still set.
    ProjectorRecord model;
    EXPECT_EQ(ProjectorDisplayName(model), "Projector");
    model.Ref = "S03";
    EXPECT_EQ(ProjectorDisplayName(model), "S03");
    model.Label = "Orvel 8";
    EXPECT_EQ(ProjectorDisplayName(model), "Orvel 8");
}

}  // namespace
}  // namespace cinema::testing
