// A glyph run's composed coverage against its rule, on hand-made glyphs: each pixel of the box holds the
// first glyph's coverage there, and every later glyph that covers it again is kept, in order, for the
// second pass; nothing else of the buffer is written.
#include "../src/glyph_run.h"

#include "../src/coverage_blend.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace cinema::detail {
namespace {

// A glyph's rows laid out as the glyph cache keeps them: kGlyphRowLead zeros before each row and at least
// as many after the last.
struct MadeGlyph {
    std::vector<std::uint8_t> pixels;
    GlyphImage image;

    // Ink in the columns from `ink_left` up to `ink_right` (the width when negative) only.
    MadeGlyph(Int32 width, Int32 rows, int seed, Int32 ink_left = 0, Int32 ink_right = -1) {
        if (ink_right < 0) ink_right = width;
        image.width = width;
        image.rows = rows;
        image.stride = kGlyphRowLead + (width + 15) / 16 * 16;
        pixels.assign(std::size_t(image.stride) * rows + 2 * kGlyphRowLead, 0);
        image.coverage = pixels.data() + kGlyphRowLead;
        for (Int32 j = 0; j < rows; ++j) {
            for (Int32 i = ink_left; i < ink_right; ++i) {
                // Holes inside the glyph, so that two glyphs meet on some of their pixels only.
                const bool hole = (i + 2 * j + seed) % 5 == 0;
                pixels[kGlyphRowLead + std::size_t(j) * image.stride + i] =
                    hole ? 0 : static_cast<std::uint8_t>(1 + (i * 37 + j * 11 + seed * 53) % 255);
            }
        }
    }
    std::uint8_t At(Int32 i, Int32 j) const { return image.coverage[std::size_t(j) * image.stride + i]; }
};

struct Placement {
    Int32 x, y, width, rows;
    Int32 ink_left = 0, ink_right = -1;
};

struct Case {
    std::string what;
    std::vector<Placement> glyphs;
};

TEST(GlyphRun, ComposedCoverageKeepsTheFirstGlyphAndListsTheLaterOnesInOrder) {
    const std::vector<Case> cases = {
        {"apart, each in a block of its own", {{0, 0, 5, 6}, {40, 2, 5, 4}, {70, 1, 9, 5}}},
        {"apart, sharing the first block", {{0, 0, 5, 6}, {6, 1, 5, 5}, {12, 0, 3, 6}}},
        {"apart, the later one over two untouched blocks", {{0, 0, 5, 6}, {30, 0, 12, 6}}},
        {"apart, over two untouched blocks, odd rows", {{0, 0, 5, 3}, {30, 1, 12, 7}}},
        {"apart, over two blocks, the first shared", {{0, 0, 10, 6}, {12, 2, 10, 4}, {23, 0, 14, 7}}},
        {"boxes meeting", {{0, 0, 10, 6}, {5, 1, 10, 6}, {9, 0, 8, 8}}},
        {"boxes meeting, odd rows", {{0, 0, 10, 5}, {5, 1, 10, 7}, {9, 0, 8, 3}, {12, -2, 30, 9}}},
        {"one glyph covered three times", {{3, 0, 6, 5}, {3, 0, 6, 5}, {4, 1, 6, 5}}},
        {"a wide glyph over three blocks and more", {{0, 0, 4, 6}, {3, 1, 40, 4}, {20, 0, 50, 6}}},
        {"left of the origin, uneven rows", {{-7, -3, 6, 9}, {-1, 2, 5, 2}, {15, -5, 17, 3}, {31, 0, 1, 1}}},
        {"a single pixel", {{100, 100, 1, 1}}},
        {"boxes meeting, no pixel with ink in both",
         {{0, 0, 10, 6, 0, 6}, {6, 1, 9, 5, 0, 4}, {13, 0, 8, 7, 3, 8}, {2, 7, 14, 3}}},
        {"boxes meeting over two blocks, no pixel with ink in both",
         {{0, 0, 20, 6, 0, 3}, {14, 0, 12, 6, 0, 12}, {27, 0, 5, 6}}},
    };
    for (const Case& c : cases) {
        // Each layout as placed one glyph at a time, and as a kept layout placed with its glyphs marked.
        for (const bool marked : {false, true}) {
            SCOPED_TRACE(c.what + (marked ? ", marked" : ""));
            std::deque<MadeGlyph> made;
            GlyphRun run;
            run.Clear();
            std::vector<GlyphRun::Placed> layout;
            Int32 left = c.glyphs[0].x, top = c.glyphs[0].y, right = left, bottom = top;
            for (std::size_t k = 0; k < c.glyphs.size(); ++k) {
                const Placement& p = c.glyphs[k];
                made.emplace_back(p.width, p.rows, int(k) + 1, p.ink_left, p.ink_right);
                if (marked) {
                    layout.push_back({p.x - 3, p.y + 2, &made.back().image});
                } else {
                    run.Add(p.x, p.y, made.back().image);
                }
                left = std::min(left, p.x);
                top = std::min(top, p.y);
                right = std::max(right, p.x + p.width - 1);
                bottom = std::max(bottom, p.y + p.rows - 1);
            }
            if (marked) {
                MarkGlyphsAlone(layout);
                run.PlaceMoved(layout, 3, -2);
                run.Extend(left, top, right, bottom);
            }
            ASSERT_EQ(run.Left(), left);
            ASSERT_EQ(run.Top(), top);
            ASSERT_EQ(run.Right(), right);
            ASSERT_EQ(run.Bottom(), bottom);
            ASSERT_TRUE(run.Compose(Int64(1) << 22));

            // The rule, glyph after glyph.
            std::map<std::pair<Int32, Int32>, std::uint8_t> first;
            std::map<std::pair<Int32, Int32>, std::vector<std::uint8_t>> later;
            for (std::size_t k = 0; k < c.glyphs.size(); ++k) {
                const Placement& p = c.glyphs[k];
                for (Int32 j = 0; j < p.rows; ++j) {
                    for (Int32 i = 0; i < p.width; ++i) {
                        const std::uint8_t v = made[k].At(i, j);
                        if (v == 0) continue;
                        const auto at = std::make_pair(p.x + i, p.y + j);
                        if (first.count(at)) {
                            later[at].push_back(v);
                        } else {
                            first[at] = v;
                        }
                    }
                }
            }
            const Int32 padded = (right - left + 1 + Int32(kCoveragePadding) - 1) / Int32(kCoveragePadding) *
                                 Int32(kCoveragePadding);
            for (Int32 y = top; y <= bottom; ++y) {
                const std::uint8_t* row = run.Row(y);
                for (Int32 x = left; x < left + padded; ++x) {
                    const auto it = first.find({x, y});
                    const int want = it == first.end() ? 0 : it->second;
                    ASSERT_EQ(int(row[x - left]), want) << "pixel " << x << ", " << y;
                }
            }
            std::map<std::pair<Int32, Int32>, std::vector<std::uint8_t>> listed;
            for (const GlyphRun::Later& l : run.LaterCoverage()) listed[{l.x, l.y}].push_back(l.coverage);
            EXPECT_EQ(listed, later);
        }
    }
}

struct Marked {
    std::string what;
    std::vector<Placement> glyphs;
    std::vector<bool> alone;
};

TEST(GlyphRun, GlyphsAreMarkedAloneOnlyWhereNoEarlierGlyphHasInkOnTheirInk) {
    // A wide first glyph with ink in its last column only, under none of the later glyphs: those compared
    // with it are marked, those it reaches from beyond their window of earlier glyphs are not.
    std::vector<Placement> far_reach = {{0, 0, 300, 4, 299, 300}};
    for (Int32 k = 1; k <= 20; ++k) far_reach.push_back({k * 12, 0, 5, 4});
    std::vector<bool> far_alone(21, true);
    for (std::size_t k = 17; k <= 20; ++k) far_alone[k] = false;
    const std::vector<Marked> cases = {
        {"apart", {{0, 0, 5, 6}, {8, 0, 5, 6}}, {true, true}},
        {"boxes meeting, ink apart", {{0, 0, 10, 6, 0, 6}, {6, 0, 9, 6, 0, 9}}, {true, true}},
        {"one pixel of ink in both", {{0, 0, 10, 6, 0, 8}, {6, 5, 9, 3, 0, 2}}, {true, false}},
        {"rows apart", {{0, 0, 10, 3}, {0, 3, 10, 3}}, {true, true}},
        {"the same place twice", {{4, 4, 3, 3}, {4, 4, 3, 3}}, {true, false}},
        {"a glyph further back than the window reaching over later ones", far_reach, far_alone},
    };
    for (const Marked& c : cases) {
        SCOPED_TRACE(c.what);
        std::deque<MadeGlyph> made;
        std::vector<GlyphRun::Placed> layout;
        for (std::size_t k = 0; k < c.glyphs.size(); ++k) {
            const Placement& p = c.glyphs[k];
            made.emplace_back(p.width, p.rows, 0, p.ink_left, p.ink_right);
            layout.push_back({p.x, p.y, &made.back().image});
        }
        MarkGlyphsAlone(layout);
        std::vector<bool> alone;
        for (const GlyphRun::Placed& glyph : layout) alone.push_back(glyph.alone);
        EXPECT_EQ(alone, c.alone);
    }
}

TEST(GlyphRun, ComposingAgainStartsFromAnEmptyBufferAndRefusesALargeBox) {
    MadeGlyph wide(30, 8, 3), small(4, 3, 4);
    GlyphRun run;
    run.Add(0, 0, wide.image);
    ASSERT_TRUE(run.Compose(Int64(1) << 22));
    // A smaller run in the same buffer shows none of the earlier one's pixels.
    run.Clear();
    run.Add(2, 1, small.image);
    ASSERT_TRUE(run.Compose(Int64(1) << 22));
    EXPECT_TRUE(run.LaterCoverage().empty());
    for (Int32 y = 1; y <= 3; ++y) {
        for (Int32 x = 2; x < 2 + Int32(kCoveragePadding); ++x) {
            const int want = x < 6 ? small.At(x - 2, y - 1) : 0;
            ASSERT_EQ(int(run.Row(y)[x - 2]), want) << x << ", " << y;
        }
    }
    run.Clear();
    EXPECT_TRUE(run.Empty());
    run.Add(0, 0, wide.image);
    run.Add(5000, 900, wide.image);
    EXPECT_FALSE(run.Compose(100000));
}

}  // namespace
}  // namespace cinema::detail
