// The clip map's row loops against the per-pixel definition of its drawing: every pixel inside the clip
// takes the colour blended by its alpha, a = alpha + a_old x (255 - alpha) / 255 (rounded), and nothing
// outside the clip changes. Random rectangles, alphas, scales and clips, on a fixed seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "../src/face_raster.h"
#include "../src/glyph_run.h"
#include "host/bitmap.h"
#include "host/clip_map.h"

namespace cinema {
namespace {

// Each comparison visits all 37 x 29 = 1073 pixels of the map, so these sizes set the cost of the
// hundreds of rounds below.
constexpr Int32 kW = 37;
constexpr Int32 kH = 29;

// A clip rectangle whose four bounds are inclusive. A reversed one, with x2 below x1, contains no
// pixel. The size members come last so that four values are enough for a map of the default size.
struct Clip {
    Int32 x1, y1, x2, y2;
    Int32 w = kW, h = kH;  // the map's size
    bool Inside(Int32 x, Int32 y) const {
        // The clip is cut to the map first: -5 to 42 on a map 37 wide leaves columns 0 to 36.
        return x >= std::max(x1, 0) && x <= std::min(x2, w - 1) && y >= std::max(y1, 0) &&
               y <= std::min(y2, h - 1);
    }
};

// The definition, on a bitmap with an alpha channel.
void PlotDefinition(BaseBitmap& map, const Clip& clip, Int32 x, Int32 y, Int32 r, Int32 g, Int32 b, Int32 a) {
    if (!clip.Inside(x, y) || a <= 0) return;
    Int32 pr, pg, pb;
    map.GetPixel(x, y, pr, pg, pb);
    // Adding 127 before dividing rounds to the nearest value. Source 200 over 100 at alpha 128
    // gives (25600 + 12700 + 127) / 255 = 150. The map's old alpha plays no part in the colour.
    const auto blend = [a](Int32 s, Int32 d) { return (s * a + d * (255 - a) + 127) / 255; };
    map.SetPixel(x, y, blend(r, pr), blend(g, pg), blend(b, pb));
    // Alpha 128 over an old alpha of 100 gives 128 + (12700 + 127) / 255 = 178.
    map.SetAlphaPixel(x, y, a + (map.GetAlphaPixel(x, y) * (255 - a) + 127) / 255);
}

// Keeps the map under test beside a plain bitmap that starts as its copy. A test draws on map(),
// repeats the same drawing on expected() pixel by pixel, and calls Expect. Neither is reset
// between rounds, so each round blends over the results of those before. One seeded generator
// supplies all random values, so adding or moving a draw changes everything after it.
class Drawing {
public:
    explicit Drawing(unsigned seed, Int32 w = kW, Int32 h = kH) : random_(seed), w_(w), h_(h) {
        map_.Init(w, h);
        // Drawing has no effect before this call, and the map stays in its drawing state for the
        // object's whole life.
        map_.BeginDraw();
        // A noisy start, partly transparent, so that blending shows.
        for (Int32 y = 0; y < h; ++y) {
            for (Int32 x = 0; x < w; ++x) {
                // The order in which the four arguments are evaluated is up to the compiler, so
                // the noise may differ between builds. The test does not depend on it, because
                // expected_ is copied from the finished map.
                map_.SetColor(Any(255), Any(255), Any(255), Any(255));
                map_.SetPixel(x, y);
            }
        }
        expected_ = map_.GetBitmap();
    }

    Int32 Any(Int32 top) { return std::uniform_int_distribution<Int32>(0, top)(random_); }
    Int32 Between(Int32 low, Int32 high) { return std::uniform_int_distribution<Int32>(low, high)(random_); }
    // Alphas that take each path: none, opaque and in between.
    Int32 AnyAlpha() {
        // A quarter of the picks are 0, a quarter 255, and half lie from 1 to 254. An even draw
        // over 0 to 255 would rarely hit the two ends.
        const Int32 pick = Any(3);
        return pick == 0 ? 0 : pick == 1 ? 255 : Between(1, 254);
    }
    // Gives the whole map, a clip larger than the map, a fully random one that may be reversed or
    // lie off the map, or a small one inside that is never empty.
    Clip AnyClip() {
        switch (Any(3)) {
            case 0:
                return {0, 0, w_ - 1, h_ - 1, w_, h_};
            case 1:
                return {-5, -5, w_ + 5, h_ + 5, w_, h_};
            case 2:
                return {Between(-3, w_), Between(-3, h_), Between(-3, w_ + 3), Between(-3, h_ + 3), w_, h_};
            default:
                return {Between(5, 9), Between(5, 9), Between(10, 20), Between(10, 20), w_, h_};
        }
    }

    GeClipMap& map() { return map_; }
    BaseBitmap& expected() { return expected_; }

    // A failed ASSERT leaves only this method, so callers check HasFailure and stop. Otherwise the
    // same wrong pixel could be reported again in every later round.
    void Expect(const std::string& what) {
        const BaseBitmap& got = map_.GetBitmap();
        for (Int32 y = 0; y < h_; ++y) {
            for (Int32 x = 0; x < w_; ++x) {
                Int32 r1, g1, b1, r2, g2, b2;
                got.GetPixel(x, y, r1, g1, b1);
                expected_.GetPixel(x, y, r2, g2, b2);
                ASSERT_TRUE(r1 == r2 && g1 == g2 && b1 == b2 &&
                            got.GetAlphaPixel(x, y) == expected_.GetAlphaPixel(x, y))
                    << what << " at " << x << ", " << y << ": " << r1 << " " << g1 << " " << b1 << " "
                    << got.GetAlphaPixel(x, y) << " expected " << r2 << " " << g2 << " " << b2 << " "
                    << expected_.GetAlphaPixel(x, y);
            }
        }
    }

private:
    std::mt19937 random_;
    Int32 w_, h_;
    GeClipMap map_;
    BaseBitmap expected_;
};

TEST(ClipMapRows, FillsAndShapesMatchThePixelDefinition) {
    Drawing d(7);
    for (int round = 0; round < 300; ++round) {
        const Clip clip = d.AnyClip();
        const Int32 r = d.Any(255), g = d.Any(255), b = d.Any(255), a = d.AnyAlpha();
        // Corners reach up to 10 pixels past the map and come in any order, so the shapes must
        // accept x1 greater than x2.
        const Int32 x1 = d.Between(-10, kW + 10), y1 = d.Between(-10, kH + 10);
        const Int32 x2 = d.Between(-10, kW + 10), y2 = d.Between(-10, kH + 10);
        d.map().SetDrawClip(clip.x1, clip.y1, clip.x2, clip.y2);
        d.map().SetColor(r, g, b, a);
        const int shape = d.Any(2);
        if (shape == 0) {
            d.map().FillRect(x1, y1, x2, y2);
            // Both corners belong to the rectangle, so equal corners fill one pixel.
            for (Int32 y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
                for (Int32 x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
                    PlotDefinition(d.expected(), clip, x, y, r, g, b, a);
        } else if (shape == 1) {
            d.map().Rect(x1, y1, x2, y2);
            const Int32 l = std::min(x1, x2), rt = std::max(x1, x2), t = std::min(y1, y2),
                        bt = std::max(y1, y2);
            // Each border pixel is blended once, corners included, also when the rectangle is a
            // single row or column. Blending a corner twice would show: alpha 128 on a clear pixel
            // gives 128, a second time 192.
            for (Int32 y = t; y <= bt; ++y)
                for (Int32 x = l; x <= rt; ++x)
                    if (y == t || y == bt || x == l || x == rt)
                        PlotDefinition(d.expected(), clip, x, y, r, g, b, a);
        } else {
            d.map().Line(x1, y1, x1, y2);  // a vertical line: each of its pixels once
            for (Int32 y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
                PlotDefinition(d.expected(), clip, x1, y, r, g, b, a);
        }
        d.Expect("shape " + std::to_string(shape) + " round " + std::to_string(round));
        if (HasFailure()) return;
    }
}

TEST(ClipMapRows, BlitsMatchThePixelDefinition) {
    Drawing d(11);
    for (int round = 0; round < 200; ++round) {
        // A source with or without alpha, of any small size, drawn scaled or at its own size.
        BaseBitmap source;
        const bool alpha = d.Any(1) == 1;
        source.Init(d.Between(1, 20), d.Between(1, 20), alpha ? 32 : 24);
        for (Int32 y = 0; y < source.GetBh(); ++y) {
            for (Int32 x = 0; x < source.GetBw(); ++x) {
                source.SetPixel(x, y, d.Any(255), d.Any(255), d.Any(255));
                if (alpha) source.SetAlphaPixel(x, y, d.AnyAlpha());
            }
        }
        // Half of the rounds keep the source's size and the rest scale it, so both kinds of blit
        // are compared.
        const bool own_size = d.Any(1) == 1;
        const Int32 w = own_size ? source.GetBw() : d.Between(1, 50);
        const Int32 h = own_size ? source.GetBh() : d.Between(1, 40);
        const Int32 x = d.Between(-20, kW), y = d.Between(-20, kH);
        const Clip clip = d.AnyClip();
        d.map().SetDrawClip(clip.x1, clip.y1, clip.x2, clip.y2);
        // A blit must neither use this colour nor change it. The pixel drawn after the comparison
        // shows that it is still set.
        d.map().SetColor(1, 2, 3, 4);
        d.map().Blit(source, x, y, w, h);
        for (Int32 j = 0; j < h; ++j) {
            for (Int32 i = 0; i < w; ++i) {
                // Scaling takes the nearest source pixel, rounded down. From 3 columns to 5,
                // target columns 0 to 4 read source columns 0, 0, 1, 1, 2.
                const Int32 sx = static_cast<Int32>(Int64(i) * source.GetBw() / w);
                const Int32 sy = static_cast<Int32>(Int64(j) * source.GetBh() / h);
                Int32 r, g, b;
                source.GetPixel(sx, sy, r, g, b);
                // A source without an alpha channel reports 255 for each pixel, and the blend then
                // becomes a plain copy of the colour.
                PlotDefinition(d.expected(), clip, x + i, y + j, r, g, b, source.GetAlphaPixel(sx, sy));
            }
        }
        d.Expect("blit round " + std::to_string(round));
        if (HasFailure()) return;
        // The colour set before stays the pen's.
        d.map().SetDrawClip(0, 0, 0, 0);
        d.map().SetPixel(0, 0);
        // With inclusive bounds this clip is exactly one pixel, the one SetPixel has just drawn.
        PlotDefinition(d.expected(), {0, 0, 0, 0}, 0, 0, 1, 2, 3, 4);
        d.Expect("pen after blit");
    }
}

TEST(ClipMapRows, OpaqueRowsOfASourceWithAlphaBlitAsTheDefinitionSays) {
    Drawing d(23);
    for (int round = 0; round < 40; ++round) {
        // Opaque rows, rows with one pixel less than opaque (inside or outside the clip) and clear ones.
        BaseBitmap source;
        source.Init(d.Between(1, 30), d.Between(1, 20), 32);
        for (Int32 y = 0; y < source.GetBh(); ++y) {
            // About one row in four gets a pixel that is not fully opaque. In the others -1
            // matches no column and the whole row stays at 255. A row wrongly taken for opaque
            // would copy the odd pixel unblended and fail the comparison.
            const Int32 odd = d.Any(3) == 0 ? d.Any(source.GetBw() - 1) : -1;
            for (Int32 x = 0; x < source.GetBw(); ++x) {
                source.SetPixel(x, y, d.Any(255), d.Any(255), d.Any(255));
                source.SetAlphaPixel(x, y, x == odd ? d.Any(254) : 255);
            }
        }
        const Int32 x = d.Between(-10, kW), y = d.Between(-10, kH);
        const Clip clip = d.AnyClip();
        d.map().SetDrawClip(clip.x1, clip.y1, clip.x2, clip.y2);
        // Drawn at its own size, so target (x + i, y + j) takes source pixel (i, j) without
        // scaling.
        d.map().Blit(source, x, y, source.GetBw(), source.GetBh());
        for (Int32 j = 0; j < source.GetBh(); ++j) {
            for (Int32 i = 0; i < source.GetBw(); ++i) {
                Int32 r, g, b;
                source.GetPixel(i, j, r, g, b);
                PlotDefinition(d.expected(), clip, x + i, y + j, r, g, b, source.GetAlphaPixel(i, j));
            }
        }
        d.Expect("opaque blit round " + std::to_string(round));
        if (HasFailure()) return;
    }
}

TEST(ClipMapRows, RectangleCopiesMatchThePixelDefinition) {
    Drawing d(13);
    GeClipMap source;
    source.Init(24, 18);
    // Without this the SetPixel calls below would leave the source clear.
    source.BeginDraw();
    for (Int32 y = 0; y < 18; ++y) {
        for (Int32 x = 0; x < 24; ++x) {
            source.SetColor(d.Any(255), d.Any(255), d.Any(255), d.AnyAlpha());
            source.SetPixel(x, y);
        }
    }
    for (int round = 0; round < 200; ++round) {
        // The source rectangle may reach past every side of the 24 x 18 map or be reversed. A
        // reversed one makes the loops below run zero times, so nothing may be copied.
        const Int32 sx1 = d.Between(-5, 25), sy1 = d.Between(-5, 19), sx2 = d.Between(-5, 28),
                    sy2 = d.Between(-5, 22);
        const Int32 x = d.Between(-20, kW), y = d.Between(-20, kH);
        const Clip clip = d.AnyClip();
        d.map().SetDrawClip(clip.x1, clip.y1, clip.x2, clip.y2);
        d.map().BlitRect(source, x, y, sx1, sy1, sx2, sy2);
        // A copy: colour and alpha taken as they are, no blending.
        for (Int32 sy = std::max(sy1, 0); sy <= std::min(sy2, 17); ++sy) {
            for (Int32 sx = std::max(sx1, 0); sx <= std::min(sx2, 23); ++sx) {
                // The target corner belongs to the rectangle after it has been cut to the source.
                // With sx1 = -3 and x = 10, source column 0 lands on column 10, not 13.
                const Int32 tx = x + sx - std::max(sx1, 0), ty = y + sy - std::max(sy1, 0);
                if (!clip.Inside(tx, ty)) continue;
                Int32 r, g, b, a;
                // The copy replaces the target, so a clear source pixel clears it too, where a
                // blend would leave it as it was.
                source.GetPixelRGBA(sx, sy, r, g, b, a);
                d.expected().SetPixel(tx, ty, r, g, b);
                d.expected().SetAlphaPixel(tx, ty, a);
            }
        }
        d.Expect("copy round " + std::to_string(round));
        if (HasFailure()) return;
    }
}

TEST(ClipMapRows, TextBlendsItsCoverageInsideTheClip) {
    // The text's coverage, read from a transparent map where an opaque colour leaves exactly it as alpha.
    GeClipMap coverage;
    coverage.Init(kW, kH);
    coverage.BeginDraw();
    coverage.SetColor(255, 255, 255);
    // Starting at -2, the text runs over the left edge. Every round draws at this same place, so
    // coverage and result line up pixel by pixel.
    coverage.TextAt(-2, 3, String("Wq8"));
    Drawing d(17);
    for (int round = 0; round < 40; ++round) {
        const Clip clip = d.AnyClip();
        const Int32 r = d.Any(255), g = d.Any(255), b = d.Any(255), a = d.AnyAlpha();
        d.map().SetDrawClip(clip.x1, clip.y1, clip.x2, clip.y2);
        d.map().SetColor(r, g, b, a);
        d.map().TextAt(-2, 3, String("Wq8"));
        for (Int32 y = 0; y < kH; ++y) {
            for (Int32 x = 0; x < kW; ++x) {
                Int32 cr, cg, cb, c;
                coverage.GetPixelRGBA(x, y, cr, cg, cb, c);
                // The pen's alpha is scaled by the coverage: 128 at coverage 200 gives (25600 +
                // 127) / 255 = 100. One blend per pixel is right as long as no two glyphs share a
                // pixel; InstalledFaceTextBlendsEachGlyphInOrder deals with those that do.
                if (c > 0) PlotDefinition(d.expected(), clip, x, y, r, g, b, (a * c + 127) / 255);
            }
        }
        d.Expect("text round " + std::to_string(round));
        if (HasFailure()) return;
    }
}

// Two tests below need this font file at exactly this path.
constexpr const char* kRegularFace = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

FontDescription RegularFace() {
    FontDescription font;
    font.file = kRegularFace;
    return font;
}

// Texts of an installed face, each glyph's coverage (all values 0 to 255 occur) blended glyph after glyph
// by the rule: texts wholly inside the clip and texts cut by each of its edges, off the map's edges and
// corners, at full and partial alphas, with glyphs whose pixels meet ("AVA", "ffi", "jfj").
TEST(ClipMapRows, InstalledFaceTextBlendsEachGlyphInOrder) {
    detail::FaceRaster* face = detail::FaceRaster::Get(kRegularFace, 0);
    ASSERT_NE(face, nullptr);
    const FontDescription font = RegularFace();
    constexpr Int32 kTextW = 150, kTextH = 60;
    // The last text is UTF-8. Its literal is split before the 1 because a hexadecimal escape takes
    // in every hex digit that follows, so \xac1 would be read as one escape.
    const std::vector<std::string> texts = {"AVAWAVAW",
                                            "ffi jfj yjy",
                                            "The quick brown fox 0123456789",
                                            "W",
                                            "LTATAVAy",
                                            "\xc3\xa9t\xc3\xa9 \xe2\x82\xac"
                                            "1"};
    Drawing d(23, kTextW, kTextH);
    bool met = false;
    std::vector<bool> seen(256, false);
    for (int round = 0; round < 160; ++round) {
        const std::string& text = texts[d.Any(Int32(texts.size()) - 1)];
        // Sizes run from 6 to 40.5 and include quarter and half steps, so fractional sizes are
        // covered as well.
        const double size = d.Between(6, 40) + d.Any(3) * 0.25;
        // Mostly inside the clip, else across its edges or the map's.
        const bool inside = d.Any(2) > 0;
        const Clip clip = inside ? Clip{0, 0, kTextW - 1, kTextH - 1, kTextW, kTextH} : d.AnyClip();
        const Int32 x = inside ? d.Between(0, 10) : d.Between(-30, kTextW);
        const Int32 y = inside ? d.Between(0, 8) : d.Between(-30, kTextH);
        const Int32 r = d.Any(255), g = d.Any(255), b = d.Any(255);
        // Three rounds in four use full alpha; the fourth takes any, which may again be 0 or 255.
        const Int32 a = round % 4 == 3 ? d.AnyAlpha() : 255;
        d.map().SetDrawClip(clip.x1, clip.y1, clip.x2, clip.y2);
        d.map().SetColor(r, g, b, a);
        ASSERT_TRUE(d.map().SetFont(font, size));
        const Int32 width = d.map().TextAt(x, y, String(text));
        // The returned width must equal the measured one even when the clip hides part or all of
        // the text.
        EXPECT_EQ(width, d.map().TextWidth(String(text)));
        detail::GlyphRun run;
        // Renders the same text at the same place without the map, giving the placed glyph images
        // in drawing order. Each is then blended on its own, so a pixel that two glyphs cover is
        // blended twice, in that order.
        face->Render(text, size, x, y, &run);
        for (const detail::GlyphRun::Placed& glyph : run.Glyphs()) {
            for (Int32 j = 0; j < glyph.image->rows; ++j) {
                for (Int32 i = 0; i < glyph.image->width; ++i) {
                    // Rows of a glyph image start `stride` bytes apart, which need not equal its
                    // width.
                    const Int32 c = glyph.image->coverage[std::size_t(j) * glyph.image->stride + i];
                    seen[c] = true;
                    if (c > 0)
                        PlotDefinition(d.expected(), clip, glyph.x + i, glyph.y + j, r, g, b,
                                       (a * c + 127) / 255);
                }
            }
        }
        // Composing serves only to learn whether glyphs shared pixels; the expected picture is
        // already finished here.
        if (run.Compose(Int64(1) << 22) && !run.LaterCoverage().empty()) met = true;
        d.Expect("text '" + text + "' size " + std::to_string(size) + " round " + std::to_string(round));
        if (HasFailure()) return;
    }
    // These two checks guard the test itself: with other texts, sizes or another seed the random
    // rounds could miss shared pixels or some of the 256 coverage values and still pass.
    EXPECT_TRUE(met) << "no text had pixels that two glyphs cover";
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);
}

// A text whose box ends on the map's last row and column: the blend's padding has no room after it there,
// and the map paints it as a wider map does.
TEST(ClipMapRows, TextAtTheMapsEndStaysWithinIt) {
    detail::FaceRaster* face = detail::FaceRaster::Get(kRegularFace, 0);
    ASSERT_NE(face, nullptr);
    const FontDescription font = RegularFace();
    const String text("gyW");
    detail::GlyphRun run;
    face->Render(text.Utf8(), 14.0, 0, 0, &run);
    ASSERT_FALSE(run.Empty());
    // The run was rendered at 0, 0, so Right() and Bottom() are the offsets of its last column and
    // row. Placing the text at w - 1 - Right() puts that column on the map's last one: with
    // Right() at 30 and w = 40, x is 9. The first width leaves x at 0, so the box spans the whole
    // map.
    for (const Int32 w : {run.Right() + 1, 40}) {
        const Int32 h = 20, x = w - 1 - run.Right(), y = h - 1 - run.Bottom();
        GeClipMap end, wider;
        end.Init(w, h);
        // 40 more columns and 2 more rows leave room after the text, so this map serves as the
        // reference for the tight one.
        wider.Init(w + 40, h + 2);
        for (GeClipMap* map : {&end, &wider}) {
            map->BeginDraw();
            ASSERT_TRUE(map->SetFont(font, 14.0));
            map->SetColor(200, 100, 50);
            map->TextAt(x, y, text);
        }
        Int32 ink = 0;
        for (Int32 py = 0; py < h; ++py) {
            for (Int32 px = 0; px < w; ++px) {
                Int32 r1, g1, b1, a1, r2, g2, b2, a2;
                end.GetPixelRGBA(px, py, r1, g1, b1, a1);
                wider.GetPixelRGBA(px, py, r2, g2, b2, a2);
                ASSERT_TRUE(r1 == r2 && g1 == g2 && b1 == b2 && a1 == a2) << w << ": " << px << ", " << py;
                ink += a1 > 0;
            }
        }
        // Two blank maps would match as well, so a minimum of painted pixels is required.
        EXPECT_GT(ink, 20);
    }
}

TEST(ClipMapRows, NothingIsDrawnOutsideADrawing) {
    GeClipMap map;
    map.Init(8, 8);
    BaseBitmap source;
    source.Init(8, 8);
    // An opaque colour, and sources that are opaque too: any of the three calls that did draw
    // would leave alpha 255. Checking alpha alone is therefore enough.
    map.SetColor(255, 255, 255);
    map.FillRect(0, 0, 7, 7);
    map.Blit(source, 0, 0, 8, 8);
    GeClipMap other;
    other.Init(source);  // opaque black
    map.BlitRect(other, 0, 0, 0, 0, 7, 7);
    for (Int32 y = 0; y < 8; ++y)
        for (Int32 x = 0; x < 8; ++x) {
            Int32 r, g, b, a;
            map.GetPixelRGBA(x, y, r, g, b, a);
            ASSERT_EQ(a, 0);
        }
}

}  // namespace
}  // namespace cinema
