/*
 * Turns the card's settings into layers that can be drawn over the pattern. For text,
 * BuildCardTextItems resolves visibility, colours and opacities into one item per line, and
 * MakeCardTextLayer joins an item with its rasterised coverage and measures the inked rectangle.
 * For pictures, OverlayTargetWidth gives the wanted pixel width, ReduceCardPicture shrinks the
 * source towards it, and PlaceCardPicture fits the result onto the card. Input that cannot be
 * drawn yields an inactive item or layer, an empty picture or a width of 0, so callers test those
 * instead of an error.
 */
#include "image/test_card_layers.h"

#include <algorithm>
#include <cmath>

#include "math/number_text.h"

namespace common_ketra {

namespace {

// NaN fails the first comparison and becomes 0, so a broken opacity or size switches its layer
// off.
double Clamp01(double v) {
    return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0;
}

}  // namespace

TestCardTextItem MakeCardTextItem(const std::string& text, double size, double alignX, double alignY,
                                  double haloPixels, const Rgb& textColour, const Rgb& haloColour,
                                  double textAlpha, double inkHeight, double haloScale, double haloAlpha) {
    TestCardTextItem item;
    // The negated test also catches a NaN opacity. The item returned here is still inactive.
    if (text.empty() || !(textAlpha > 0.0)) return item;
    item.active = true;
    item.style.text = text;
    item.style.size = size;
    item.style.alignX = alignX;
    item.style.alignY = alignY;
    item.style.haloPixels = std::max(haloPixels, 0.0);
    item.style.inkHeight = std::max(inkHeight, 0.0);
    item.style.haloScale = std::max(haloScale, 0.0);
    item.textColour = textColour;
    item.haloColour = haloColour;
    item.textAlpha = Clamp01(textAlpha);
    // A negative haloAlpha means "same as the text": -1 with a text opacity of 0.4 gives the halo
    // 0.4 as well.
    item.haloAlpha = haloAlpha < 0.0 ? item.textAlpha : Clamp01(haloAlpha);
    return item;
}

// A hidden or empty line keeps its slot as an inactive item, so an index names the same line
// whatever the settings are.
std::array<TestCardTextItem, kCardTextLineCount> BuildCardTextItems(const TestCardParams& P) {
    const std::int32_t W = std::max(1, P.width), H = std::max(1, P.height);
    const double s = std::clamp(P.patternScale, 1, 4);
    Rgb text, halo;
    double a, b;
    if (P.autoTextColours) {
        text = {0.0, 0.0, 0.0};
        halo = {1.0, 1.0, 1.0};
        // Automatic colours are black on a white halo, both translucent and weighted differently;
        // chosen colours use textOpacity unweighted for text and halo.
        a = 0.65 * P.textOpacity;
        b = 0.45 * P.textOpacity;
    } else {
        text = P.textColour;
        halo = P.haloColour;
        a = b = P.textOpacity;
    }
    // The halo grows with the pattern scale: 2 pixels at scale 3 become 6. A width of 0 also sets
    // the halo scale below to 0.
    const double hp = s * P.haloPixels;
    const double hs = hp > 0.0 ? 0.03 : 0.0;
    const double hsSmall = P.autoTextColours ? hs : 0.0;

    const auto line = [&](bool shown, const std::string& content, double size, double x, double y,
                          double opacity, double inkHeight, double haloScale) {
        // A line's own opacity is clamped before it multiplies the shared ones. The default label,
        // at 0.5 with automatic colours, gets 0.5 x 0.65 = 0.325 for its text and 0.225 for its
        // halo.
        const double o = Clamp01(opacity);
        return MakeCardTextItem(shown ? content : std::string(), size, x, y, hp, text, halo, o * a, inkHeight,
                                haloScale, b * o);
    };
    std::array<TestCardTextItem, kCardTextLineCount> items;
    items[0] = line(P.showLabel, P.label, P.labelSize, P.labelX, P.labelY, P.labelOpacity, 0.0, hs);
    // The name is the one line sized by ink height. nameScale counts relative to 0.7, so the
    // defaults give 0.7 / 0.7 x 0.7 = 0.7; a scale of 1 gives 1.0, which is also the cap.
    const double nameInk = std::min(1.0, std::clamp(P.nameScale, 0.05, 1.0) / 0.7 * P.nameHeight);
    items[1] = line(P.showName, P.name, 0.05, P.nameX, P.nameY, P.nameOpacity, nameInk, hs);
    items[2] = line(P.showModel, P.model, P.modelSize, P.modelX, P.modelY, P.modelOpacity, 0.0, hsSmall);
    const std::string resolution = std::to_string(W) + " x " + std::to_string(H);
    // Resolution and ratio have no opacity setting of their own, so they bypass the helper and
    // take the shared opacities directly.
    items[3] = MakeCardTextItem(P.showResolution ? resolution : std::string(), P.resolutionSize,
                                P.resolutionX, P.resolutionY, hp, text, halo, a, 0.0, hsSmall, b);
    items[4] =
        MakeCardTextItem(P.showRatio ? CardRatioText(P.ratioWidth, P.ratioHeight, W, H) : std::string(),
                         P.ratioSize, P.ratioX, P.ratioY, hp, text, halo, a, 0.0, hsSmall, b);
    for (int i = 0; i < 3; ++i) {
        const TestCardTextBlock& block = P.textBlocks[i];
        items[5 + i] =
            line(block.enabled, block.text, block.size, block.x, block.y, block.opacity, 0.0, hsSmall);
    }
    return items;
}

TestCardTextLayer MakeCardTextLayer(const TestCardTextItem& item,
                                    std::shared_ptr<const TextCoverage> coverage) {
    TestCardTextLayer layer;
    if (!item.active || !coverage || !coverage->ok) return layer;
    // The bounds come from the halo when there is one, otherwise from the glyphs; the size check
    // below covers just the buffer chosen here.
    const std::vector<std::uint8_t>& buffer = coverage->halo.empty() ? coverage->coverage : coverage->halo;
    const std::int32_t w = coverage->width, h = coverage->height;
    if (w < 1 || h < 1 || buffer.size() < static_cast<std::size_t>(w) * h) return layer;
    // The rectangle starts inside out, so the first inked pixel sets all four sides. If right is
    // still -1 after the scan, the buffer holds no ink and the layer stays inactive.
    std::int32_t left = w, top = h, right = -1, bottom = -1;
    for (std::int32_t r = 0; r < h; ++r) {
        const std::uint8_t* row = buffer.data() + static_cast<std::size_t>(r) * w;
        for (std::int32_t c = 0; c < w; ++c) {
            if (row[c] == 0) continue;
            left = std::min(left, c);
            right = std::max(right, c);
            top = std::min(top, r);
            bottom = std::max(bottom, r);
        }
    }
    if (right < 0) return layer;
    layer.active = true;
    layer.coverage = std::move(coverage);
    layer.inkLeft = left;
    layer.inkTop = top;
    layer.inkRight = right;
    layer.inkBottom = bottom;
    layer.textColour = item.textColour;
    layer.haloColour = item.haloColour;
    layer.textAlpha = item.textAlpha;
    layer.haloAlpha = item.haloAlpha;
    return layer;
}

std::string CardRatioText(std::int32_t ratioWidth, std::int32_t ratioHeight, std::int32_t width,
                          std::int32_t height) {
    return FormatImageRatio(ratioWidth, ratioHeight, width, height, false);
}

std::int32_t OverlayTargetWidth(const TestCardOverlay& overlay, std::int32_t cardWidth) {
    if (!overlay.enabled || !(Clamp01(overlay.opacity) > 0.0)) return 0;
    // The product is rounded up: 1920 x 0.12 = 230.4 gives 231. Below one pixel the overlay counts
    // as not drawn, the same limit as in PlaceCardPicture.
    const double tw = std::max(1, cardWidth) * Clamp01(overlay.size);
    if (!(tw >= 1.0)) return 0;
    return static_cast<std::int32_t>(std::ceil(tw));
}

TestCardPicture ReduceCardPicture(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                                  std::int32_t targetWidth) {
    TestCardPicture out;
    if (width < 1 || height < 1 || !pixels) return out;
    // The factor is rounded down, so the result is not narrower than the target unless the source
    // already is: 1000 pixels towards 231 gives a factor of 4 and a width of 250. Smaller sources
    // keep their size.
    const std::int32_t k = targetWidth >= 1 ? std::max(1, width / targetWidth) : 1;
    out.width = std::max(1, width / k);
    out.height = std::max(1, height / k);
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
    const double boxArea = double(k) * k;
    for (std::int32_t Y = 0; Y < out.height; ++Y) {
        for (std::int32_t X = 0; X < out.width; ++X) {
            double sums[4] = {0, 0, 0, 0};
            for (std::int32_t r = 0; r < k; ++r) {
                // The row index is widened to 64 bits before the product. A source with fewer rows
                // than the factor still yields one output row, and this test ends its box early.
                const std::int64_t row = std::int64_t{k} * Y + r;
                if (row >= height) break;
                for (std::int32_t c = 0; c < k; ++c) {
                    const std::int64_t col = std::int64_t{k} * X + c;
                    if (col >= width) break;
                    const std::uint8_t* p = pixels + (static_cast<std::size_t>(row) * width + col) * 4;
                    const double alpha = p[3] / 255.0;
                    // Colours are weighted by alpha while alpha itself is summed plain. This makes
                    // the output premultiplied and keeps the colour of transparent pixels from
                    // bleeding into edges.
                    sums[0] += p[0] * alpha;
                    sums[1] += p[1] * alpha;
                    sums[2] += p[2] * alpha;
                    sums[3] += p[3];
                }
            }
            std::uint8_t* dst = out.pixels.data() + (static_cast<std::size_t>(Y) * out.width + X) * 4;
            for (int i = 0; i < 4; ++i)
                dst[i] = static_cast<std::uint8_t>(std::min(255.0, sums[i] / boxArea + 0.5));
        }
    }
    return out;
}

TestCardPictureLayer PlaceCardPicture(const TestCardOverlay& overlay, std::int32_t cardWidth,
                                      std::int32_t cardHeight,
                                      std::shared_ptr<const TestCardPicture> picture) {
    TestCardPictureLayer layer;
    const double o = Clamp01(overlay.opacity);
    const double W = std::max(1, cardWidth), H = std::max(1, cardHeight);
    const double d = Clamp01(overlay.size) * W;
    if (o > 0.0 && overlay.enabled && d >= 1.0 && picture && picture->width > 0 && picture->height > 0) {
        // The height follows from the picture's own proportions: 230.4 wide from a 200 x 100
        // source is 115.2 high. If that exceeds the card, both sides shrink by the same factor.
        const double ph = double(picture->height) * d / picture->width;
        double placedWidth = d, placedHeight = ph;
        if (ph > H) {
            placedWidth = (H / ph) * d;
            placedHeight = H;
        }
        layer.active = true;
        // The position shares out the free room, so 0 is flush left, 1 is flush right and the
        // picture stays on the card. For 230.4 on 1920 at 0.04 the left edge is at 67.584.
        layer.left = (W - placedWidth) * Clamp01(overlay.x);
        layer.top = (H - placedHeight) * Clamp01(overlay.y);
        layer.width = placedWidth;
        layer.height = placedHeight;
        layer.picture = std::move(picture);
        layer.opacity = o;
    }
    return layer;
}

}  // namespace common_ketra
