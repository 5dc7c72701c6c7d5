// The name band's text: the pixels of the whole raster of every attempt, at a cost that follows the band.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/rgba_image.h"
#include "image/text_raster.h"
#include "image_test_support.h"
#include "reference/name_band_reference.h"

namespace common_ketra {
namespace {

using testing::DejaVuFont;

// The band's rule drawn with the whole raster of every attempt.
TextCoverage WholeRasterFit(const std::string& name, std::int32_t textWidth, std::int32_t height) {
    const auto& font = DejaVuFont();
    return reference::WholeRasterNameBandText(name, textWidth, height, font.data(),
                                              static_cast<std::int32_t>(font.size()));
}

// What the band shows of a coverage: blended into its text area of textWidth x height.
std::vector<std::uint8_t> Shown(const TextCoverage& coverage, std::int32_t textWidth, std::int32_t height) {
    std::vector<std::uint8_t> area(static_cast<std::size_t>(textWidth) * height * 4, 40);
    BlitCoverageRgba(coverage, area, textWidth, height);
    return area;
}

std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

TEST(NameBandText, ShowsThePixelsOfTheWholeRasterForEveryKindOfName) {
    const std::string acute = "\xCC\x81", grave = "\xCC\x80";
    const std::vector<std::string> names = {
        "A",
        ".",
        "Projector 01",
        "A very long projector name at the back of the hall 12",
        "\xC3\x89"
        "cran gauche \xE2\x80\x94 Salle \xC3\xA0 l'\xC3\xA9"
        "tage",
        Repeat("Stage left ", 25),
        Repeat("a", 300) + "gj\xC3\x85(",  // rows below and above the band's ink, far beyond it
        Repeat(" ", 300) + "Screen",       // ink only after a long blank run
        Repeat("W", 130) + "i",
        "e" + Repeat(acute, 200),  // marks that do not move the pen
        Repeat(acute + grave, 150) + "x",
        "\x80\x80\xE2\x41\xFF" + Repeat("b\xC3", 100) + "q",  // bytes that are no UTF-8
        Repeat("Hall A \xE2\x80\xAE 7 ", 30),
    };
    const struct {
        std::int32_t width, height;
    } sizes[] = {{8, 6}, {40, 12}, {236, 25}, {400, 18}, {1000, 64}};
    for (const auto& size : sizes) {
        for (const std::string& name : names) {
            const auto& font = DejaVuFont();
            const TextCoverage fitted = FitNameBandText(name, size.width, size.height, font.data(),
                                                        static_cast<std::int32_t>(font.size()));
            const TextCoverage whole = WholeRasterFit(name, size.width, size.height);
            EXPECT_EQ(fitted.ok, whole.ok)
                << name.size() << " bytes at " << size.width << " x " << size.height;
            EXPECT_EQ(Shown(fitted, size.width, size.height), Shown(whole, size.width, size.height))
                << name.size() << " bytes at " << size.width << " x " << size.height;
        }
    }
}

// A name far wider than its band costs the glyphs within the band's width, however long it is.
TEST(NameBandText, ALongNameRasterisesOnlyWhatTheBandShows) {
    const auto& font = DejaVuFont();
    const auto count = static_cast<std::int32_t>(font.size());
    for (const int letters : {10000, 100000}) {
        const std::string name = Repeat("Projector 12 at the back ", letters / 25);
        const std::int64_t before = NameBandGlyphsRasterised();
        const TextCoverage fitted = FitNameBandText(name, 236, 25, font.data(), count);
        EXPECT_TRUE(fitted.ok);
        EXPECT_LT(NameBandGlyphsRasterised() - before, 2000) << letters;
    }
    const std::int64_t before = NameBandGlyphsRasterised();
    const TextCoverage marks = FitNameBandText("e" + Repeat("\xCC\x81", 100000), 236, 25, font.data(), count);
    EXPECT_LT(NameBandGlyphsRasterised() - before, 2000);
    (void)marks;
}

}  // namespace
}  // namespace common_ketra
