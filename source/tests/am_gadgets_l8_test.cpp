/*
 * Checks the gadget functions that GadgetL8Function reaches by name: throw ratio texts, scale
 * graduations, axis ticks, the info sheet's aspect ratio and the Grid batch that answers many
 * spans and ratios in one call. Besides values, the cases fix the json contract, meaning number
 * types, optional keys and which exception a bad input raises. Some results are also compared with
 * the C++ functions called directly, so the json route and the direct one cannot drift apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/gui/am_gadgets.h"

namespace cinema {
namespace {

using nlohmann::json;

json L8(const std::string& name, const json& input) {
    // Starts with a leftover value, so a function that fails to replace the caller's output shows
    // up in the comparisons.
    json output = "stale";
    json& answer = GadgetL8Function(output, name, input);
    // The returned reference must be the caller's own object. EXPECT is used because ASSERT cannot
    // stand in a function that returns a value.
    EXPECT_EQ(&answer, &output);
    return output;
}

std::string ErrorOf(const std::string& name, const json& input) {
    try {
        L8(name, input);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(GadgetL8, FormatThrowRatioStyles) {
    struct Case {
        json input;
        const char* text;
    };
    // Compact drops decimals as the ratio grows: 0.756 keeps two, 1.234 one and 12.6 none. Fixed
    // has two decimals and no trimming unless told otherwise. Trimming strips trailing zeros but
    // leaves one decimal, so 2.000 becomes 2.0, and negative decimals count as 0.
    const Case cases[] = {
        {{{"style", "Compact"}, {"tr", 0.756}}, "0.76"},
        {{{"style", "Compact"}, {"tr", 1.234}}, "1.2"},
        {{{"style", "Compact"}, {"tr", 12.6}}, "13"},
        {{{"style", "Field"}, {"tr", 1.5}}, "1.500"},
        {{{"style", "Field"}, {"tr", 2}}, "2.000"},  // an integer number reads as a double
        {{{"style", "Fixed"}, {"tr", 1.5}}, "1.50"},
        {{{"style", "Fixed"}, {"tr", 1.5}, {"decimals", 3}, {"trim", true}}, "1.5"},
        {{{"style", "Fixed"}, {"tr", 2}, {"decimals", 3}, {"trim", true}}, "2.0"},
        {{{"style", "Fixed"}, {"tr", 1.25}, {"decimals", 3}, {"trim", true}}, "1.25"},
        {{{"style", "Fixed"}, {"tr", 1.5}, {"decimals", 0}, {"trim", true}}, "2"},
        {{{"style", "Fixed"}, {"tr", 1.5}, {"decimals", 1.9}}, "1.5"},  // integers truncate
        {{{"style", "Fixed"}, {"tr", 1.5}, {"decimals", -4}}, "2"},
        // Compact and Field read neither trim nor decimals.
        {{{"style", "Field"}, {"tr", 1.5}, {"decimals", "x"}, {"trim", 1}}, "1.500"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(L8("FormatThrowRatio", c.input), (json{{"text", c.text}})) << c.input;

    EXPECT_EQ(ErrorOf("FormatThrowRatio", {{"style", "fixed"}, {"tr", 1.5}}),
              "am_gadgets has no TR style fixed");
    // Under Fixed, trim is read and must be a real boolean; the Field case above passes with the
    // same 1 because it is not read there.
    EXPECT_THROW(L8("FormatThrowRatio", {{"style", "Fixed"}, {"tr", 1.5}, {"trim", 1}}), json::type_error);
    EXPECT_THROW(L8("FormatThrowRatio", {{"style", "Fixed"}, {"tr", true}}), json::type_error);
    EXPECT_THROW(L8("FormatThrowRatio", {{"style", "Fixed"}}), json::out_of_range);
}

TEST(GadgetL8, TrScaleGraduation) {
    struct Case {
        double lo, hi;
        std::vector<double> ticks;
        double even_step;
        int step_decimals;
        std::vector<std::string> labels;
    };
    // A narrow range such as 1 to 2 gets even steps of 0.2; wider ones get the 1, 2, 3, 5, 7 ticks
    // and report a step of 0. Both bounds are added whether or not a tick falls on them, hence 10
    // twice for 0.8 to 10. Labels follow the Compact style.
    const Case cases[] = {
        {1, 2, {1, 1.2, 1.4, 1.6, 1.8, 2}, 0.2, 1, {"1.0", "1.2", "1.4", "1.6", "1.8", "2.0"}},
        {0.8,
         10,
         {0.8, 1, 2, 3, 5, 7, 10, 10},
         0,
         0,
         {"0.80", "1.0", "2.0", "3.0", "5.0", "7.0", "10", "10"}},
        {1, 5, {1, 1, 2, 3, 5, 5}, 0, 0, {"1.0", "1.0", "2.0", "3.0", "5.0", "5.0"}},
        // A degenerate range holds only its bounds.
        {0, 2, {0, 2}, 0, 0, {"0.00", "2.0"}},
    };
    for (const Case& c : cases) {
        const json out = L8("TrScaleGraduation", {{"lo", c.lo}, {"hi", c.hi}});
        // Stops here on a wrong count, since the loop below indexes without checks.
        ASSERT_EQ(out.at("ticks").size(), c.ticks.size()) << c.lo << " " << c.hi;
        for (std::size_t i = 0; i < c.ticks.size(); ++i)
            EXPECT_NEAR(out["ticks"][i].get<double>(), c.ticks[i], 1e-12);
        EXPECT_NEAR(out.at("even_step").get<double>(), c.even_step, 1e-12);
        // json compares 0 and 0.0 as equal, so the number type needs a check of its own.
        EXPECT_TRUE(out.at("even_step").is_number_float());
        EXPECT_EQ(out.at("step_decimals"), c.step_decimals);
        EXPECT_TRUE(out.at("step_decimals").is_number_integer());
        EXPECT_EQ(out.at("labels").get<std::vector<std::string>>(), c.labels);
    }
}

TEST(GadgetL8, AxisTicks) {
    // A logarithmic axis cannot start at 0, and an empty range has nothing to mark; both give an
    // empty list, not an error.
    EXPECT_EQ(L8("LogAxisTicks", {{"lo", 0}, {"hi", 2}}), (json{{"ticks", json::array()}}));
    EXPECT_EQ(L8("LogAxisTicks", {{"lo", 2}, {"hi", 2}}), (json{{"ticks", json::array()}}));
    EXPECT_EQ(L8("LogAxisTicks", {{"lo", 1}, {"hi", 5}}).at("ticks").get<std::vector<double>>(),
              (std::vector<double>{1, 2, 3, 5}));

    const json even = L8("EvenAxisTicks", {{"lo", 1}, {"hi", 2}});
    const std::vector<double> ticks = even.at("ticks").get<std::vector<double>>();
    ASSERT_EQ(ticks.size(), 4u);
    // Even ticks leave out the bounds: 1 to 2 gives 1.2, 1.4, 1.6 and 1.8.
    for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], 1.2 + 0.2 * i, 1e-12);
    EXPECT_NEAR(even.at("step").get<double>(), 0.2, 1e-12);
    EXPECT_EQ(even.at("decimals"), 1);
    EXPECT_TRUE(even.at("decimals").is_number_integer());
    // The decimals key is optional, so a reader must test for it: 1 to 4 lacks it, 1 to 3 has it.
    EXPECT_FALSE(L8("EvenAxisTicks", {{"lo", 1}, {"hi", 4}}).contains("decimals"));
    EXPECT_TRUE(L8("EvenAxisTicks", {{"lo", 1}, {"hi", 3}}).contains("decimals"));
    EXPECT_EQ(L8("EvenAxisTicks", {{"lo", 0}, {"hi", 0}}),
              (json{{"ticks", json::array()}, {"step", 0.0}, {"decimals", 0}}));
}

TEST(GadgetL8, InfoSheetRatio) {
    struct Case {
        int matrix_h, matrix_v;
        double ratio_h, ratio_v;
        const char* text;
    };
    // A complete stated ratio wins over the matrix, so 1920 x 1200 with 16 and 9 gives 16/9. If
    // either part is 0 the matrix is reduced instead: 1024 x 768 divides by 256 to 4/3. 8/5 is
    // written as 16/10, and a matrix without two positive sides gives an empty text.
    const Case cases[] = {
        {1920, 1200, 16, 9, "16/9"}, {0, 0, 16, 9, "16/9"},    {1920, 1200, 0, 0, "16/10"},
        {1280, 800, 0, 0, "16/10"},  {1024, 768, 0, 0, "4/3"}, {0, 0, 0, 0, ""},
        {1920, 1080, 0, 9, "16/9"},  {-1920, 1080, 0, 0, ""},
    };
    for (const Case& c : cases) {
        const json in = {{"matrix_v", c.matrix_v},
                         {"matrix_h", c.matrix_h},
                         {"ratio_v", c.ratio_v},
                         {"ratio_h", c.ratio_h}};
        EXPECT_EQ(L8("InfoSheetRatio", in), (json{{"text", c.text}})) << in;
        EXPECT_EQ(InfoSheetRatioText(c.ratio_h, c.ratio_v, c.matrix_h, c.matrix_v).Utf8(), c.text);
    }
    // Integer inputs take a boolean as 0 or 1; numbers do not.
    EXPECT_EQ(L8("InfoSheetRatio", {{"matrix_v", true}, {"matrix_h", 4.7}, {"ratio_v", 0}, {"ratio_h", 0}}),
              (json{{"text", "4/1"}}));
    EXPECT_THROW(L8("InfoSheetRatio", {{"matrix_v", 1}, {"matrix_h", 1}, {"ratio_v", false}, {"ratio_h", 0}}),
                 json::type_error);
}

TEST(GadgetL8, GridBatch) {
    EXPECT_EQ(L8("Grid", {{"spans", json::array()}, {"trs", json::array()}}),
              (json{{"graduation", json::array()}, {"log_ticks", json::array()}, {"texts", json::array()}}));
    // Null stands for an empty list, but leaving the key out is an error, as the last check of
    // this test shows.
    EXPECT_EQ(L8("Grid", {{"spans", nullptr}, {"trs", nullptr}}),
              (json{{"graduation", json::array()}, {"log_ticks", json::array()}, {"texts", json::array()}}));

    const json out = L8("Grid", {{"spans", {{1, 2}, {0.8, 10}}}, {"trs", {1.25}}});
    ASSERT_EQ(out.at("graduation").size(), 2u);
    // An entry of the batch must equal what a single call gives for the same span.
    EXPECT_EQ(out["graduation"][1], TrScaleGraduationJson(0.8, 10));
    EXPECT_EQ(out.at("log_ticks")[0].get<std::vector<double>>(), (std::vector<double>{1, 2}));
    ASSERT_EQ(out.at("texts").size(), 1u);
    const json& text = out["texts"][0];
    EXPECT_EQ(text.at("compact"), "1.2");
    EXPECT_EQ(text.at("field"), "1.250");
    // One row for each count of decimals from 0 to 4, holding the plain and the trimmed text. 1.25
    // is exact in binary, so one decimal is a true tie and goes to the even digit, 1.2. The outer
    // json::array is needed because a plain brace list of string pairs would become an object.
    const json fixed =
        json::array({json::array({"1", "1"}), json::array({"1.2", "1.2"}), json::array({"1.25", "1.25"}),
                     json::array({"1.250", "1.25"}), json::array({"1.2500", "1.25"})});
    EXPECT_EQ(text.at("fixed"), fixed);

    // A span must be an array of at least two numbers.
    EXPECT_THROW(L8("Grid", {{"spans", {5}}, {"trs", json::array()}}), json::type_error);
    EXPECT_THROW(L8("Grid", {{"spans", {{1}}}, {"trs", json::array()}}), json::out_of_range);
    EXPECT_THROW(L8("Grid", {{"spans", 5}, {"trs", json::array()}}), json::type_error);
    EXPECT_THROW(L8("Grid", {{"spans", json::array()}}), json::out_of_range);
}

TEST(GadgetL8, UnknownNamesAreRefused) {
    // Names must match exactly: neither case, a plural nor a trailing space is forgiven.
    for (const char* name : {"grid", "Grids", "", "FormatThrowRatio "}) {
        EXPECT_EQ(ErrorOf(name, json::object()), std::string("am_gadgets: no L8 function ") + name);
    }
}

TEST(GadgetL8, NumberTextIsTheEngineText) {
    // With 0, 2 and false, two decimals are a limit and not a fixed width: 0.756 rounds to 0.76,
    // yet 12.6 is not padded to 12.60, unlike the Fixed style, which writes 1.5 as 1.50.
    EXPECT_EQ(GadgetNumberText(0.756, 0, 2, false).Utf8(), "0.76");
    EXPECT_EQ(GadgetNumberText(12.6, 0, 2, false).Utf8(), "12.6");
    EXPECT_EQ(GadgetNumberText(126, 0, 2, false).Utf8(), "126");
    EXPECT_EQ(GadgetNumberText(2, 7, 3, true).Utf8(), "2.0");
}

}  // namespace
}  // namespace cinema
