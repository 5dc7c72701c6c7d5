#include "image/test_card_sampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "image/test_card_fill_cache.h"
#include "image/test_card_steps.h"

namespace common_ketra {

namespace {

using card_steps::CardPattern;

// Card sizes, strokes, pitches, filters and sample coordinates up to these magnitudes keep every rounding
// error of the bounds below far under kSlack card pixels.
constexpr double kMaxMagnitude = 1e7;
constexpr double kMaxFilter = 64.0;
// Card pixels added to every reach, for the rounding of the bounds and of the steps themselves.
constexpr double kSlack = 1e-3;
// Snapping a line to a pixel centre or edge moves it by half a pixel at most.
constexpr double kSnap = 0.5;
constexpr std::int32_t kInkBlock = 8;

// Distance from p to the nearest whole multiple of `pitch` (`inverse` = 1 / pitch), |p / pitch| < 2^51;
// the sum with 1.5 x 2^52 rounds to the nearest integer.
inline double MultipleDistance(double p, double pitch, double inverse) {
    constexpr double kRound = 6755399441055744.0;
    const double t = p * inverse;
    const double n = (t + kRound) - kRound;
    return std::fabs(t - n) * pitch;
}

inline long long FloorToInt(double v) {
    const long long i = static_cast<long long>(v);
    return v < static_cast<double>(i) ? i - 1 : i;
}

// A blend of coverage 0 leaves a colour exactly as it is when the colours blended are finite, their
// differences cannot overflow, and the colour it starts from has no negative zero (which a blend of 0 turns
// into a positive one).
bool Fine(const Rgb& c) {
    return std::fabs(c.r) < 1e150 && std::fabs(c.g) < 1e150 && std::fabs(c.b) < 1e150;
}

bool NoNegativeZero(const Rgb& c) {
    const auto positive = [](double v) { return !(v == 0.0 && std::signbit(v)); };
    return positive(c.r) && positive(c.g) && positive(c.b);
}

bool Moderate(double v) {
    return std::fabs(v) <= kMaxMagnitude;  // also false for NaN
}

// Marks the blocks of `ink` (blocksWide x blocksHigh) whose taps can read a byte above 0 of the buffer.
void MarkInk(const std::vector<std::uint8_t>& buffer, std::int32_t width, std::int32_t height,
             std::int32_t blocksWide, std::int32_t blocksHigh, std::vector<std::uint8_t>& ink) {
    const std::size_t w = static_cast<std::size_t>(width);
    if (buffer.size() < w * static_cast<std::size_t>(height)) return;  // read as 0 everywhere
    // The blocks holding ink first, eight columns at a time.
    std::vector<std::uint8_t> held(static_cast<std::size_t>(blocksWide) * blocksHigh, 0);
    for (std::int32_t r = 0; r < height; ++r) {
        const std::uint8_t* row = buffer.data() + static_cast<std::size_t>(r) * w;
        std::uint8_t* blocks = held.data() + static_cast<std::size_t>(r / kInkBlock) * blocksWide;
        for (std::int32_t b = 0; b < blocksWide; ++b) {
            const std::size_t c0 = static_cast<std::size_t>(b) * kInkBlock;
            const std::size_t n = std::min<std::size_t>(kInkBlock, w - c0);
            std::uint64_t word = 0;
            std::memcpy(&word, row + c0, n);
            if (word != 0) blocks[b] = 1;
        }
    }
    // A point's taps are its first tap's column and row and the next ones, which may lie in the next block.
    for (std::int32_t j = 0; j < blocksHigh; ++j)
        for (std::int32_t i = 0; i < blocksWide; ++i) {
            bool any = false;
            for (std::int32_t dj = 0; dj < 2 && j + dj < blocksHigh; ++dj)
                for (std::int32_t di = 0; di < 2 && i + di < blocksWide; ++di)
                    any = any || held[static_cast<std::size_t>(j + dj) * blocksWide + i + di];
            if (any) ink[static_cast<std::size_t>(j) * blocksWide + i] = 1;
        }
}

// The elements, a bit each; layer i of the drawing order is bit kFirstLayer + i.
enum : std::uint32_t {
    kGrid = 1u << 0,
    kRings = 1u << 1,
    kDiagonals = 1u << 2,
    kCross = 1u << 3,
    kEdgeMarkers = 1u << 4,
    kCentreMarkers = 1u << 5,
    kCornerMarkers = 1u << 6,
    kBorder = 1u << 7,
};
constexpr int kFirstLayer = 8;
constexpr std::size_t kMaxLayers = 32 - kFirstLayer;

// Every point of a tile lies within kTileMargin of its centre.
constexpr double kTileMargin = 0.71 * TestCardSampler::kTile;  // above half its diagonal
constexpr std::int64_t kMaxTiles = std::int64_t{1} << 18;

}  // namespace

TestCardSampler::TestCardSampler(const TestCardState& state, const TestCardLayout& layout, bool tiled)
    : state_(state), layout_(layout) {
    const TestCardLayout& L = layout_;
    const CardPattern pattern(L, 1.0);
    odd_ = pattern.odd;
    cx_ = pattern.cx;
    cy_ = pattern.cy;
    crossX_ = pattern.Snap(cx_);
    crossY_ = pattern.Snap(cy_);
    inverseGrid_ = 1.0 / L.gridStep;
    ringPitch_ = L.gridStep * (L.ringSpacing + 1.0);
    inverseRingPitch_ = 1.0 / ringPitch_;
    diagonalLength_ = std::max(1e-9, card_steps::Length(L.width, L.height));
    ground_ = card_steps::FinishColour(state_, L.backgroundColour);

    bounded_ = Moderate(L.width) && Moderate(L.height) && Moderate(L.lineWidth) && Moderate(L.gridStep) &&
               Moderate(L.markerSize) && Moderate(L.markerOutline) && Moderate(ringPitch_) &&
               (!pattern.RingsOn() || ringPitch_ >= 1.0) && NoNegativeZero(L.backgroundColour);
    for (const Rgb* c : {&L.backgroundColour, &L.borderColour, &L.centreCrossColour, &L.gridColour,
                         &L.centreMarkerColour, &L.markerOutlineColour, &L.edgeMarkerColour,
                         &L.diagonalColour, &L.ringColour1, &L.ringColour2, &L.ringColour3})
        bounded_ = bounded_ && Fine(*c);
    for (const TestCardTextLayer& t : state_.textLayers)
        bounded_ = bounded_ && Fine(t.textColour) && Fine(t.haloColour);
    if (pattern.GridOn()) shown_ |= kGrid;
    if (pattern.RingsOn()) shown_ |= kRings;
    if (L.showDiagonals) shown_ |= kDiagonals;
    if (L.showCentreCross) shown_ |= kCross;
    if (pattern.EdgeMarkersOn()) shown_ |= kEdgeMarkers;
    if (L.showCentreMarkers) shown_ |= kCentreMarkers;
    if (L.showCornerMarkers) shown_ |= kCornerMarkers;
    if (L.showBorder) shown_ |= kBorder;

    // The layers in drawing order: the pictures at the picture layer index among the text lines. A layer
    // that is off or has nothing to show draws nothing.
    const auto addPicture = [&](const TestCardPictureLayer& pic) {
        if (!pic.active || !pic.picture) return;
        Layer layer;
        layer.picture = &pic;
        layer.everywhere =
            !(Moderate(pic.left) && Moderate(pic.top) && Moderate(pic.width) && Moderate(pic.height));
        layer.left = pic.left - 1.0 - kSlack;
        layer.top = pic.top - 1.0 - kSlack;
        layer.right = pic.left + pic.width + 1.0 + kSlack;
        layer.bottom = pic.top + pic.height + 1.0 + kSlack;
        layers_.push_back(std::move(layer));
    };
    const auto addText = [&](const TestCardTextLayer& t) {
        if (!t.active || !t.coverage) return;
        const TextCoverage& cov = *t.coverage;
        Layer layer;
        layer.text = &t;
        layer.everywhere = !(Moderate(cov.x) && Moderate(cov.y) && Moderate(t.inkLeft) &&
                             Moderate(t.inkTop) && Moderate(t.inkRight) && Moderate(t.inkBottom));
        layer.left = double(cov.x) + (double(t.inkLeft) - 1.0) - kSlack;
        layer.top = double(cov.y) + (double(t.inkTop) - 1.0) - kSlack;
        layer.right = double(cov.x) + (double(t.inkRight) + 2.0) + kSlack;
        layer.bottom = double(cov.y) + (double(t.inkBottom) + 2.0) + kSlack;
        TextInk& ink = layer.ink;
        if (cov.width >= 1 && cov.height >= 1) {
            ink.blocksWide = (cov.width + kInkBlock - 1) / kInkBlock;
            ink.blocksHigh = (cov.height + kInkBlock - 1) / kInkBlock;
            ink.ink.assign(static_cast<std::size_t>(ink.blocksWide) * ink.blocksHigh, 0);
            MarkInk(cov.coverage, cov.width, cov.height, ink.blocksWide, ink.blocksHigh, ink.ink);
            if (!cov.halo.empty())
                MarkInk(cov.halo, cov.width, cov.height, ink.blocksWide, ink.blocksHigh, ink.ink);
        }
        layers_.push_back(std::move(layer));
    };
    const std::int64_t n = static_cast<std::int64_t>(state_.textLayers.size());
    const std::int64_t p = state_.pictureLayerIndex;
    const std::int64_t end = std::max(n, p + 1);
    for (std::int64_t i = 0; i < end; ++i) {
        if (i == p)
            for (const TestCardPictureLayer& pic : state_.pictureLayers) addPicture(pic);
        if (i < n) addText(state_.textLayers[static_cast<std::size_t>(i)]);
    }
    if (layers_.size() > kMaxLayers) bounded_ = false;
    for (std::size_t i = 0; i < layers_.size() && i < kMaxLayers; ++i) shown_ |= 1u << (kFirstLayer + i);
    if (tiled && bounded_) MakeTiles();
}

void TestCardSampler::MakeTiles() {
    const double wide = std::ceil(layout_.width / kTile), high = std::ceil(layout_.height / kTile);
    if (!(wide * high <= double(kMaxTiles))) return;
    tilesWide_ = static_cast<std::int32_t>(wide);
    tilesHigh_ = static_cast<std::int32_t>(high);
    tileCount_ = static_cast<std::size_t>(tilesWide_) * tilesHigh_;
    tiles_.resize(2 * tileCount_);
    tilesRight_ = tilesWide_ * kTile;
    tilesBottom_ = tilesHigh_ * kTile;
    for (std::int32_t j = 0; j < tilesHigh_; ++j)
        for (std::int32_t i = 0; i < tilesWide_; ++i) {
            const double x = (i + 0.5) * kTile, y = (j + 0.5) * kTile;
            std::uint32_t may = MayCover(x, y, kTileFilter, kTileMargin, shown_);
            // A text layer whose taps from the tile read no ink draws nothing there.
            for (std::size_t k = 0; k < layers_.size(); ++k) {
                const std::uint32_t bit = 1u << (kFirstLayer + k);
                if ((may & bit) && layers_[k].text && !layers_[k].everywhere &&
                    !TextInkNear(layers_[k], i * kTile, j * kTile, (i + 1) * kTile, (j + 1) * kTile))
                    may &= ~bit;
            }
            const std::size_t at = static_cast<std::size_t>(j) * tilesWide_ + i;
            tiles_[at] = MayCover(x, y, kFineTileFilter, kTileMargin, may);
            tiles_[tileCount_ + at] = may;
        }
    quiet_.assign((tiles_.size() + 63) / 64, 0);
    for (std::size_t at = 0; at < tiles_.size(); ++at)
        if (tiles_[at] == 0) quiet_[at >> 6] |= std::uint64_t{1} << (at & 63);
}

// Whether the taps of a text layer from some point of the card rectangle [x0, x1) x [y0, y1) may read a
// byte above 0: the first taps of its points lie between those of its corners.
bool TestCardSampler::TextInkNear(const Layer& layer, double x0, double y0, double x1, double y1) const {
    const TextCoverage& cov = *layer.text->coverage;
    const long long i0 = FloorToInt(x0 - cov.x - 0.5), i1 = FloorToInt(x1 - cov.x - 0.5);
    const long long j0 = FloorToInt(y0 - cov.y - 0.5), j1 = FloorToInt(y1 - cov.y - 0.5);
    if (i0 < 0 || j0 < 0 || i1 >= cov.width || j1 >= cov.height) return true;  // a tap beyond the buffer
    const TextInk& ink = layer.ink;
    for (long long bj = j0 / kInkBlock; bj <= j1 / kInkBlock; ++bj)
        for (long long bi = i0 / kInkBlock; bi <= i1 / kInkBlock; ++bi)
            if (ink.ink[static_cast<std::size_t>(bj) * ink.blocksWide + static_cast<std::size_t>(bi)])
                return true;
    return false;
}

inline std::uint32_t TestCardSampler::MayCover(double x, double y, double aa, double m,
                                               std::uint32_t wanted) const {
    const TestCardLayout& L = layout_;
    const double W = L.width, H = L.height;
    // A line covers nothing farther from it than half its width and half the filter.
    const double lineReach = L.lineWidth / 2.0 + aa / 2.0 + kSlack + m;
    std::uint32_t may = 0;
    if ((wanted & kGrid) && !(MultipleDistance(x - cx_, L.gridStep, inverseGrid_) > lineReach + kSnap &&
                              MultipleDistance(y - cy_, L.gridStep, inverseGrid_) > lineReach + kSnap))
        may |= kGrid;
    if ((wanted & kRings) &&
        !(MultipleDistance(card_steps::Length(x - cx_, y - cy_), ringPitch_, inverseRingPitch_) > lineReach))
        may |= kRings;
    if (wanted & kDiagonals) {
        const double e = lineReach * diagonalLength_;
        if (!(std::fabs(W * y - H * x) > e && std::fabs(W * y + H * x - W * H) > e)) may |= kDiagonals;
    }
    if ((wanted & kCross) && !(std::fabs(x - crossX_) > lineReach && std::fabs(y - crossY_) > lineReach))
        may |= kCross;
    // The edge markers sit on the grid's columns along the top and bottom edges and on its rows along the
    // sides, each a triangle a third of its height wide on either side of its tip; the centre markers sit
    // on the centre's column and row. A point farther from a triangle than its outline and the filter is
    // not covered by it; the bands are those of the steps.
    if (wanted & kEdgeMarkers) {
        const double h = L.markerSize / 2.0;
        const double b = L.markerOutline + h + aa + m;
        const double reach = std::fabs(h) / 3.0 + L.markerOutline + aa + kSnap + kSlack + m;
        if (((y < b || y > H - b) && !(MultipleDistance(x - cx_, L.gridStep, inverseGrid_) > reach)) ||
            ((x < b || x > W - b) && !(MultipleDistance(y - cy_, L.gridStep, inverseGrid_) > reach)))
            may |= kEdgeMarkers;
    }
    if (wanted & (kCentreMarkers | kCornerMarkers)) {
        const double h = L.markerSize;
        const double b = L.markerOutline + h + aa + m;
        const double reach = std::fabs(h) / 3.0 + L.markerOutline + aa + kSlack + m;
        const bool rows = y < b || y > H - b, columns = x < b || x > W - b;
        if ((wanted & kCentreMarkers) &&
            ((rows && !(std::fabs(x - crossX_) > reach)) || (columns && !(std::fabs(y - crossY_) > reach))))
            may |= kCentreMarkers;
        if ((wanted & kCornerMarkers) && rows && columns) may |= kCornerMarkers;
    }
    if ((wanted & kBorder) && !(std::min({x, y, W - x, H - y}) > L.lineWidth + aa / 2.0 + kSlack + m))
        may |= kBorder;
    for (std::size_t i = 0; i < layers_.size() && i < kMaxLayers; ++i) {
        const std::uint32_t bit = 1u << (kFirstLayer + i);
        const Layer& layer = layers_[i];
        if ((wanted & bit) && (layer.everywhere || (x >= layer.left - m && x <= layer.right + m &&
                                                    y >= layer.top - m && y <= layer.bottom + m)))
            may |= bit;
    }
    return may;
}

// Whether the text layer's taps at the card point may read a byte above 0: otherwise its coverage and halo
// are 0 and both its blends are of coverage 0.
inline bool TestCardSampler::TextMayCover(const Layer& layer, double x, double y) const {
    const TextCoverage& cov = *layer.text->coverage;
    const double dx = x - cov.x, dy = y - cov.y;
    if (!card_steps::TextLayerReaches(*layer.text, dx, dy)) return false;
    const long long i = FloorToInt(dx - 0.5), j = FloorToInt(dy - 0.5);
    if (i < 0 || j < 0 || i >= cov.width || j >= cov.height) return true;  // a tap beyond the buffer
    const TextInk& ink = layer.ink;
    return ink.ink[static_cast<std::size_t>(j / kInkBlock) * ink.blocksWide +
                   static_cast<std::size_t>(i / kInkBlock)] != 0;
}

Rgb TestCardSampler::EvaluateAt(double x, double y, double aa, std::uint32_t wanted) const {
    if (!bounded_ || !(Moderate(x) && Moderate(y) && aa <= kMaxFilter))
        return EvaluateTestCard(state_, layout_, x, y, aa);
    const std::uint32_t may = wanted != 0 ? MayCover(x, y, aa, 0.0, wanted) : 0;
    if (may == 0) return ground_;
    const TestCardLayout& L = layout_;
    const CardPattern pattern(L, aa, odd_);
    Rgb out = L.backgroundColour;
    if (may & kGrid) pattern.Grid(out, pattern.GridLine(x, cx_), pattern.GridLine(y, cy_));
    if (may & kRings) pattern.Rings(out, x, y);
    if (may & kDiagonals) pattern.Diagonals(out, x, y);
    if (may & kCross) pattern.Cross(out, pattern.CrossLine(x, cx_), pattern.CrossLine(y, cy_));
    if (may & kEdgeMarkers) pattern.EdgeMarkers(out, x, y);
    if (may & kCentreMarkers) pattern.CentreMarkers(out, x, y);
    if (may & kCornerMarkers) pattern.CornerMarkers(out, x, y);
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        if (!(may & (1u << (kFirstLayer + i)))) continue;
        const Layer& layer = layers_[i];
        if (layer.picture) {
            card_steps::DrawPictureLayer(out, *layer.picture, state_.linearPictures, x, y);
        } else if (TextMayCover(layer, x, y)) {
            card_steps::DrawTextLayer(out, *layer.text, x, y);
        }
    }
    if (may & kBorder) card_steps::DrawBorder(out, L, x, y, aa);
    return card_steps::FinishColour(state_, out);
}

std::shared_ptr<const TestCardSampler> ShareTestCardSampler(const TestCardState& state,
                                                            const TestCardLayout& layout, bool tiled) {
    // The key of a region fill names every value of the card; the region is the same for every key.
    TestCardState card = state;
    card.layout = layout;
    const std::string key = TestCardFillKey(card, TestCardRegion{}) + (tiled ? 't' : 'p');
    static std::mutex mutex;
    static auto* shared = new std::map<std::string, std::weak_ptr<const TestCardSampler>>();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (const auto it = shared->find(key); it != shared->end())
            if (auto sampler = it->second.lock()) return sampler;
    }
    // Made outside the lock: two threads may make the same card at once, and the first one kept wins.
    auto made = std::make_shared<const TestCardSampler>(state, layout, tiled);
    const std::lock_guard<std::mutex> lock(mutex);
    std::erase_if(*shared, [](const auto& entry) { return entry.second.expired(); });
    auto& slot = (*shared)[key];
    if (auto sampler = slot.lock()) return sampler;
    slot = made;
    return made;
}

Rgb SampleTestCardArea(const TestCardSampler& sampler, double x, double y, double f) {
    return card_steps::AreaSample(
        x, y, f, [&](double px, double py, double aa) { return sampler.Evaluate(px, py, aa); });
}

}  // namespace common_ketra
