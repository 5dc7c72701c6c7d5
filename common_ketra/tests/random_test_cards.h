// Test cards for the tests that hold the card's faster paths to its evaluation: a card built with the test
// font, and a seeded set of cards of every kind (every element on and off, odd, even and fractional
// strokes, the smallest grid steps, rings, markers and outlines of all sizes, colours beyond 0..1, text with
// halos, pictures with transparent parts at odd places and scales under and over the text lines, greyscale
// and invert).
#pragma once

#include <cmath>
#include <memory>
#include <random>

#include "image/test_card_build.h"
#include "image/test_card_raster.h"
#include "image_test_support.h"

namespace common_ketra::testing {

inline TestCardState BuiltCard(const TestCardParams& params) {
    TestCardBuildInput in;
    in.params = params;
    in.font = DejaVuFont();
    TestCardState state;
    BuildTestCardState(state, in);
    return state;
}

// A w x h picture of random premultiplied bytes, every fifth pixel transparent.
inline std::shared_ptr<TestCardPicture> RandomPicture(std::mt19937& rng, int w, int h) {
    auto pic = std::make_shared<TestCardPicture>();
    pic->width = w;
    pic->height = h;
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < w * h; ++i) {
        const int a = i % 5 == 0 ? 0 : byte(rng);
        for (int c = 0; c < 3; ++c) pic->pixels.push_back(static_cast<std::uint8_t>(byte(rng) * a / 255));
        pic->pixels.push_back(static_cast<std::uint8_t>(a));
    }
    return pic;
}

// Card c of the seeded set, width x height card pixels; every third card (c % 3 == 1) has two pictures.
inline TestCardState RandomCard(std::mt19937& rng, int c, std::int32_t width, std::int32_t height) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const auto coin = [&] { return u(rng) < 0.6; };
    TestCardParams p;
    p.width = width;
    p.height = height;
    p.patternScale = 1 + static_cast<int>(u(rng) * 4);
    p.lineWidth = c % 3 == 0 ? std::floor(1 + u(rng) * 6) : 0.25 + u(rng) * 5;
    p.gridStep = static_cast<int>(4 + u(rng) * (c % 4 == 0 ? 10 : 250));
    p.ringSpacing = static_cast<int>(u(rng) * 4);
    p.markerSize = static_cast<int>(4 + u(rng) * 120);
    p.markerOutline = u(rng) * 6;
    p.showBorder = coin();
    p.showCentreCross = coin();
    p.showCentreMarkers = coin();
    p.showGrid = coin();
    p.showEdgeMarkers = coin();
    p.showDiagonals = coin();
    p.showCornerMarkers = coin();
    p.showRings = coin();
    p.greyscale = u(rng) < 0.2;
    p.invert = u(rng) < 0.2;
    for (Rgb* colour : {&p.backgroundColour, &p.gridColour, &p.ringColour2, &p.markerOutlineColour})
        *colour = {u(rng) * 1.4 - 0.2, u(rng), u(rng)};
    p.showName = coin();
    p.name = c % 2 ? "Hall B 7" : "Qy";
    p.nameX = u(rng);
    p.nameY = u(rng);
    p.haloPixels = u(rng) * 6;
    p.showLabel = coin();
    p.label = "left wall";
    TestCardState state = BuiltCard(p);
    if (c % 3 == 1) {
        // Pictures at odd places and scales, under some of the text lines.
        for (int k = 0; k < 2; ++k) {
            TestCardPictureLayer pic;
            pic.active = true;
            pic.left = (u(rng) - 0.2) * p.width;
            pic.top = (u(rng) - 0.2) * p.height;
            pic.width = 1 + u(rng) * p.width * 0.6;
            pic.height = 1 + u(rng) * p.height * 0.6;
            pic.picture = RandomPicture(rng, 1 + c % 7, 1 + c % 5);
            pic.opacity = u(rng);
            state.pictureLayers.push_back(pic);
        }
        state.pictureLayerIndex = c % 9;
        state.linearPictures = c % 2 == 0;
    }
    return state;
}

}  // namespace common_ketra::testing
