// The eight text lines and three pictures on top of the test card: text requests from the card settings,
// text layers from rasterised lines, and reduced, placed pictures.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "image/test_card_params.h"
#include "image/test_card_raster.h"
#include "image/text_raster.h"

namespace common_ketra {

struct TestCardTextItem {
    bool active = false;
    TextStyle style;  // geometry only: its opacity and colours stay at their defaults
    Rgb textColour{1.0, 1.0, 1.0};
    Rgb haloColour{0.0, 0.0, 0.0};
    double textAlpha = 1.0;
    double haloAlpha = 1.0;

    TestCardTextItem() { style.haloPixels = 2.0; }
};

// Number of text lines on a card, in drawing order: label, name, model, resolution, ratio, three blocks.
inline constexpr int kCardTextLineCount = 8;

TestCardTextItem MakeCardTextItem(const std::string& text, double size, double alignX, double alignY,
                                  double haloPixels, const Rgb& textColour, const Rgb& haloColour,
                                  double textAlpha, double inkHeight, double haloScale, double haloAlpha);
std::array<TestCardTextItem, kCardTextLineCount> BuildCardTextItems(const TestCardParams& params);
TestCardTextLayer MakeCardTextLayer(const TestCardTextItem& item,
                                    std::shared_ptr<const TextCoverage> coverage);

std::string CardRatioText(std::int32_t ratioWidth, std::int32_t ratioHeight, std::int32_t width,
                          std::int32_t height);

std::int32_t OverlayTargetWidth(const TestCardOverlay& overlay, std::int32_t cardWidth);
// Reduces straight RGBA pixels (width x height x 4) by an integer box factor towards the target width;
// the result is premultiplied.
TestCardPicture ReduceCardPicture(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                                  std::int32_t targetWidth);
TestCardPictureLayer PlaceCardPicture(const TestCardOverlay& overlay, std::int32_t cardWidth,
                                      std::int32_t cardHeight,
                                      std::shared_ptr<const TestCardPicture> picture);

}  // namespace common_ketra
