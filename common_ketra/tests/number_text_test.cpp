#include "math/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "db/catalogue_json.h"
#include "db/model_loader.h"
#include "decimal_comma_locale.h"

namespace common_ketra {
namespace {

using Style = ThrowRatioTextStyle;

struct RatioTextCase {
    double value;
    Style style;
    int32_t decimals;
    bool trim;
    const char* text;
};

const RatioTextCase kRatioTexts[] = {
    {9.999, Style::Gauge, 2, false, "10.00"},
    {10, Style::Gauge, 2, false, "10.0"},
    {1.234, Style::Gauge, 2, false, "1.23"},
    {123.4, Style::Gauge, 2, false, "123"},
    {0.5, Style::Compact, 2, false, "0.50"},
    {5.55, Style::Compact, 2, false, "5.5"},  // 5.55 is stored just below 5.55
    {12.4, Style::Compact, 2, false, "12"},
    {1.23456, Style::Field, 2, false, "1.235"},
    {2.5, Style::Field, 0, true, "2.500"},  // trim applies to Fixed only
    {2.5, Style::Fixed, 3, true, "2.5"},
    {3, Style::Fixed, 3, true, "3.0"},
    {2, Style::Fixed, 0, true, "2"},
    {2, Style::Fixed, -3, false, "2"},
    {2.5, Style::Fixed, 3, false, "2.500"},
    {1.25, static_cast<Style>(42), 1, false, "1.2"},  // any other style is Fixed; halves to even
    {-0.5, Style::Gauge, 2, false, "-0.50"},
};

TEST(FormatThrowRatio, Table) {
    for (const RatioTextCase& c : kRatioTexts) {
        EXPECT_EQ(FormatThrowRatio(c.value, c.style, c.decimals, c.trim), c.text) << c.value;
    }
}

TEST(FormatThrowRatio, AtMost63CharactersAndExactDigits) {
    const std::string wide = FormatThrowRatio(1e300, Style::Gauge);
    EXPECT_EQ(wide.size(), 63u);
    EXPECT_EQ(wide.substr(0, 4), "1000");
    // Many decimals: the leading digits are those of the exact binary value.
    const std::string many = FormatThrowRatio(0.1, Style::Fixed, 2000000000, false);
    EXPECT_EQ(many,
              std::string("0.1000000000000000055511151231257827021181583404541015625000000").substr(0, 63));
    EXPECT_EQ(FormatThrowRatio(0.1, Style::Fixed, 2000000000, true),
              "0.1000000000000000055511151231257827021181583404541015625");
    EXPECT_EQ(FormatThrowRatio(std::nan(""), Style::Gauge), "nan");
    EXPECT_EQ(FormatThrowRatio(1.23456, 2), "1.235");  // the style by number
    EXPECT_EQ(FormatThrowRatio(2.5, 7, 3, true), "2.5");
}

TEST(ImageRatio, ReducesTheResolutionOnlyWithoutAStoredRatio) {
    EXPECT_EQ(FormatImageRatio(0, 0, 1920, 1080, false), "16:9");
    EXPECT_EQ(FormatImageRatio(0, 0, 1920, 1200, false), "8:5");
    EXPECT_EQ(FormatImageRatio(0, 0, 1920, 1200, true), "16:10");
    EXPECT_EQ(FormatImageRatio(16, 10, 0, 0, false), "16:10");
    EXPECT_EQ(FormatImageRatio(32, 20, 1920, 1080, true), "32:20");
    EXPECT_EQ(FormatImageRatio(16, 0, 0, 0, false), "");
    EXPECT_EQ(FormatImageRatio(0, 0, 0, 1080, false), "");
    EXPECT_EQ(FormatImageRatio(16, 0, 4096, 2160, false), "256:135");
    EXPECT_EQ(FormatImageRatio(15.5, 9.4, 0, 0, false), "16:9");  // halves away from zero
    EXPECT_EQ(FormatImageRatio(-16, 9, 0, 0, false), "");
    EXPECT_EQ(FormatImageRatio(1e300, std::nan(""), 0, 0, false), "");
    EXPECT_EQ(ReduceImageRatio(0.4, 9, 0, 0, false), (std::pair<int32_t, int32_t>{0, 0}));
    EXPECT_EQ(ReduceImageRatio(0, 0, 1280, 800, true), (std::pair<int32_t, int32_t>{16, 10}));
}

TEST(FormatLux, ThresholdsApplyBeforePrinting) {
    EXPECT_EQ(FormatLux(99.95), "100.0 lux");
    EXPECT_EQ(FormatLux(100), "100 lux");
    EXPECT_EQ(FormatLux(9999.6), "10000 lux");
    EXPECT_EQ(FormatLux(12345), "12.3 klux");
    EXPECT_EQ(FormatLux(0), "0.0 lux");
    EXPECT_EQ(FormatLux(-3.25), "-3.2 lux");
}

TEST(NumberText, IgnoresTheProcessLocale) {
    ScopedDecimalCommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no decimal-comma locale available";
    for (const RatioTextCase& c : kRatioTexts) {
        EXPECT_EQ(FormatThrowRatio(c.value, c.style, c.decimals, c.trim), c.text) << c.value;
    }
    EXPECT_EQ(FormatLux(12345), "12.3 klux");
    EXPECT_EQ(FormatFixed(1.5, 6), "1.500000");
    const char* text = "2.75x";
    const char* end = nullptr;
    EXPECT_EQ(ParseDouble(text, &end), 2.75);
    EXPECT_EQ(end, text + 4);
    // Numbers held as texts in model documents and JSON catalogues.
    const nlohmann::json texts[] = {"1.5", " -2.25e1x", "1,5"};
    EXPECT_EQ(JsonNumberOr(&texts[0], 0.0), 1.5);
    EXPECT_EQ(JsonNumberOr(&texts[1], 0.0), -22.5);
    EXPECT_EQ(JsonNumberOr(&texts[2], 0.0), 1.0);
    const auto model = ParseModel3DDocument(R"({"meshes": [{"vertices": [["1.5", "0.25", "-2.5"]]}]})");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->vertices.size(), 1u);
    EXPECT_EQ(model->vertices[0].x, 1.5);
    EXPECT_EQ(model->vertices[0].y, 0.25);
    EXPECT_EQ(model->vertices[0].z, -2.5);
}

TEST(ParseDouble, ReadsWhatStrtodReads) {
    struct Case {
        const char* text;
        double value;
        int read;
    };
    for (const Case c : {Case{"  -1.5e2rest", -150, 8}, Case{"0x1p3", 8, 5}, Case{"+.5", 0.5, 3},
                         Case{"1,5", 1, 1}, Case{"abc", 0, 0}, Case{"", 0, 0}, Case{"-", 0, 0}}) {
        const char* end = nullptr;
        const double v = ParseDouble(c.text, &end);
        EXPECT_EQ(end - c.text, c.read) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    const char* inf = "inf";
    const char* end = nullptr;
    EXPECT_TRUE(std::isinf(ParseDouble(inf, &end)));
}

}  // namespace
}  // namespace common_ketra
