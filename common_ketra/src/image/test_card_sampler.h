// The test card evaluated at many points, as a render samples it. Everything that depends on the card
// alone (the positions and reaches of its lines, rings and markers, the layers in drawing order, where each
// text buffer has ink, which elements can reach each small tile of the card) is worked out once; each
// sample then runs only the drawing steps whose coverage cheap bounds cannot rule out, with the very step
// functions of the evaluation at a point. A step of coverage 0 leaves the colour as it is, so every colour
// equals EvaluateTestCard's bit for bit; a card whose colours or sizes lie outside the range where that
// holds, and a sample beyond it, take EvaluateTestCard.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/rgb.h"
#include "image/test_card_raster.h"

namespace common_ketra {

class TestCardSampler {
public:
    // A copy of the card state (its layers share their buffers) with the pattern drawn by `layout`. With
    // `tiled`, the elements that can reach each tile of the card are noted too (a few bytes per 64 card
    // pixels), which lets most samples skip every bound.
    TestCardSampler(const TestCardState& state, const TestCardLayout& layout, bool tiled);
    TestCardSampler(const TestCardSampler&) = delete;  // its layers point into its own state
    TestCardSampler& operator=(const TestCardSampler&) = delete;

    // EvaluateTestCard(State(), layout, x, y, aa). Inline up to the tile that no element reaches, the
    // answer of most samples.
    Rgb Evaluate(double x, double y, double aa) const {
        aa = aa > kMinFilter ? aa : kMinFilter;
        std::uint32_t wanted = shown_;
        if (x >= 0.0 && y >= 0.0 && x < tilesRight_ && y < tilesBottom_ && aa <= kTileFilter) {
            const auto i = static_cast<std::size_t>(x * (1.0 / kTile)),
                       j = static_cast<std::size_t>(y * (1.0 / kTile));
            const std::size_t at =
                (aa <= kFineTileFilter ? 0 : tileCount_) + j * static_cast<std::size_t>(tilesWide_) + i;
            if ((quiet_[at >> 6] >> (at & 63)) & 1u) return ground_;
            wanted = tiles_[at];
        }
        return EvaluateAt(x, y, aa, wanted);
    }
    const TestCardState& State() const { return state_; }
    // False when every sample takes EvaluateTestCard.
    bool Bounded() const { return bounded_; }

    // Tiles of kTile x kTile card pixels, noted for filters up to kFineTileFilter and up to kTileFilter.
    static constexpr double kTile = 8.0;
    static constexpr double kFineTileFilter = 3.0;
    static constexpr double kTileFilter = 8.0;

private:
    static constexpr double kMinFilter = 1e-6;  // as the evaluation's

    // With a usable filter, the elements that may reach the point among `wanted`.
    Rgb EvaluateAt(double x, double y, double aa, std::uint32_t wanted) const;
    // Where a text layer's coverage and halo taps are all 0: one flag per block of buffer pixels, set when
    // a tap of a point whose first tap lies in the block can read a byte above 0.
    struct TextInk {
        std::int32_t blocksWide = 0, blocksHigh = 0;
        std::vector<std::uint8_t> ink;
    };
    // A layer in drawing order, with a card rectangle outside which it draws nothing.
    struct Layer {
        const TestCardTextLayer* text = nullptr;  // else the picture
        const TestCardPictureLayer* picture = nullptr;
        double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
        bool everywhere = false;  // no rectangle is known
        TextInk ink;
    };

    // The elements among `wanted` (a bit each) whose coverage at the card point, or within `margin` card
    // pixels of it, cannot be ruled out.
    std::uint32_t MayCover(double x, double y, double aa, double margin, std::uint32_t wanted) const;
    bool TextMayCover(const Layer& layer, double x, double y) const;
    bool TextInkNear(const Layer& layer, double x0, double y0, double x1, double y1) const;
    void MakeTiles();

    TestCardState state_;
    TestCardLayout layout_;
    bool bounded_ = false;
    bool odd_ = true;
    std::uint32_t shown_ = 0;  // the elements the card draws
    Rgb ground_;               // the finished background
    // The pattern's constants, as the steps compute them.
    double cx_ = 0.0, cy_ = 0.0;
    double crossX_ = 0.0, crossY_ = 0.0;  // the centre cross's lines and the centre markers' tips
    double inverseGrid_ = 0.0;
    double ringPitch_ = 0.0, inverseRingPitch_ = 0.0;
    double diagonalLength_ = 1.0;
    std::vector<Layer> layers_;
    std::int32_t tilesWide_ = 0, tilesHigh_ = 0;
    double tilesRight_ = 0.0, tilesBottom_ = 0.0;  // the card x and y the tiles reach
    std::size_t tileCount_ = 0;
    // The elements that may reach each tile, rows top first: for the fine filters, then for all.
    std::vector<std::uint32_t> tiles_;
    std::vector<std::uint64_t>
        quiet_;  // a bit per entry of tiles_, set where it is 0 (small enough to stay cached)
};

// One sampler shared by every caller with the same card (state and layout) while any of them holds it.
std::shared_ptr<const TestCardSampler> ShareTestCardSampler(const TestCardState& state,
                                                            const TestCardLayout& layout, bool tiled);

// SampleTestCardArea of the sampler's state, whose pattern the sampler must draw with the state's layout.
Rgb SampleTestCardArea(const TestCardSampler& sampler, double x, double y, double footprint);

}  // namespace common_ketra
