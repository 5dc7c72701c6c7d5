// The 8-bit region fill of the test card by spans. Everything that depends on the card and the region only
// (card x of every column, the vertical lines' coverage per column, the marker spans of the edge bands,
// the bytes of an untouched row) is prepared once per call; each row then starts as a copy of the untouched
// row, and every element is evaluated only over the columns where its coverage can be above 0, with the
// same step function the evaluation at a point uses. Outside its spans an element's coverage is 0 and its
// blend would leave the colour as it is, so every byte equals the one of EvaluateTestCard.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "image/test_card_raster.h"
#include "image/test_card_steps.h"

namespace common_ketra {

namespace {

using card_steps::CardPattern;

constexpr double kInf = std::numeric_limits<double>::infinity();

// A half-open range, so begin == end holds no column and end - begin is the width. Spans index
// output columns of the region, except in InkRuns, where they index columns of a text coverage
// buffer.
struct Span {
    std::int32_t begin;  // columns [begin, end)
    std::int32_t end;
};

// Sorts the spans and joins those that overlap or touch.
void Merge(std::vector<Span>& spans) {
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    // Compacts in place: out never passes the element being read, so no unread span is
    // overwritten. {0,4}, {4,6}, {9,9}, {10,12} becomes {0,6}, {10,12}. Draw relies on this, since
    // a column listed twice for one element would be blended twice.
    std::size_t out = 0;
    for (const Span& s : spans) {
        if (s.begin >= s.end) continue;
        if (out > 0 && s.begin <= spans[out - 1].end) {
            spans[out - 1].end = std::max(spans[out - 1].end, s.end);
        } else {
            spans[out++] = s;
        }
    }
    spans.resize(out);
}

// The card x of each column and the columns that show the card (u within 0..1; a contiguous range since u
// is monotonic in the column).
class Columns {
public:
    Columns(const TestCardRegion& R, double W) : x_(static_cast<std::size_t>(R.width)) {
        for (std::int32_t k = 0; k < R.width; ++k) {
            // Samples at pixel centres: with u running 0 to 1 over 4 columns, u is 0.125, 0.375,
            // 0.625 and 0.875.
            const double u = R.u0 + (R.u1 - R.u0) * (k + 0.5) / R.width;
            x_[static_cast<std::size_t>(k)] = u * W;
            if (u >= 0.0 && u <= 1.0) {
                if (first_ > k) first_ = k;
                end_ = k + 1;
            }
        }
        // When no column shows the card, first_ still holds its huge start value; both ends become
        // 0 so that loops and searches see an empty range.
        if (first_ > end_) first_ = end_ = 0;
        // A mirrored region has u1 below u0, so card x falls from left to right and the searches
        // in Of must swap their bounds. Equal ends count as increasing, because a constant
        // sequence is sorted either way.
        increasing_ = !(R.u1 < R.u0);
        // A margin of card pixels for rounding in the element bounds, far below a pixel.
        slack_ = 1e-6 * (1.0 + W);
    }

    double X(std::int32_t k) const { return x_[static_cast<std::size_t>(k)]; }
    Span All() const { return {first_, end_}; }

    // The columns whose card x may lie in [lo, hi] (NaN bounds: every column), one column wider each way.
    Span Of(double lo, double hi) const {
        // A NaN bound would make the binary searches meaningless, so the answer falls back to the
        // full visible range, which costs time but misses nothing.
        if (std::isnan(lo) || std::isnan(hi)) return All();
        lo -= slack_;
        hi += slack_;
        // The searches stay within the visible columns, so no element can be drawn on the black
        // area beside the card.
        const auto begin = x_.begin() + first_, end = x_.begin() + end_;
        std::int32_t a, b;
        // Finds a, the first column at or past the near bound, and b, one past the last column
        // before the far bound. With x = 0.5, 1.5 ... 9.5, the bounds 2.8 and 5.2 give a = 3 and b
        // = 5, and the result is widened to columns 2 to 5.
        if (increasing_) {
            a = static_cast<std::int32_t>(std::lower_bound(begin, end, lo) - x_.begin());
            b = static_cast<std::int32_t>(std::upper_bound(begin, end, hi) - x_.begin());
        } else {
            a = static_cast<std::int32_t>(std::lower_bound(begin, end, hi, std::greater<>()) - x_.begin());
            b = static_cast<std::int32_t>(std::upper_bound(begin, end, lo, std::greater<>()) - x_.begin());
        }
        if (a >= b) return {0, 0};
        return {std::max(first_, a - 1), std::min(end_, b + 1)};
    }

    // The columns k with keep(k), as spans.
    template <typename Keep>
    std::vector<Span> Where(Keep keep) const {
        // Columns are tested in ascending order, so the result is already sorted and disjoint, and
        // neighbouring hits extend the last span.
        std::vector<Span> spans;
        for (std::int32_t k = first_; k < end_; ++k) {
            if (!keep(k)) continue;
            if (!spans.empty() && spans.back().end == k) {
                ++spans.back().end;
            } else {
                spans.push_back({k, k + 1});
            }
        }
        return spans;
    }

private:
    std::vector<double> x_;
    std::int32_t first_ = std::numeric_limits<std::int32_t>::max();
    std::int32_t end_ = 0;
    bool increasing_ = true;
    double slack_ = 0.0;
};

// Buffer columns of a text coverage row pair where any of the coverage and halo taps is not 0.
void InkRuns(const TextCoverage& cov, long long j, std::vector<Span>& runs) {
    // The result is in buffer columns; TextSpans shifts it to card x. The four rows are j and j +
    // 1 of both buffers, the ones a bilinear sample between two rows can read.
    runs.clear();
    const std::size_t w = static_cast<std::size_t>(cov.width);
    const std::size_t cells = w * static_cast<std::size_t>(cov.height);
    const std::uint8_t* rows[4];
    int count = 0;
    for (const std::vector<std::uint8_t>* buffer : {&cov.coverage, &cov.halo}) {
        // A buffer smaller than width times height, such as an empty halo, is skipped so that the
        // row pointers stay in bounds.
        if (buffer->size() < cells) continue;
        // At the buffer's upper and lower edges j can be -1 or height - 1; the row that falls
        // outside is dropped and the other is still scanned.
        for (const long long r : {j, j + 1})
            if (r >= 0 && r < cov.height) rows[count++] = buffer->data() + static_cast<std::size_t>(r) * w;
    }
    if (count == 0) return;
    std::size_t c = 0;
    while (c < w) {
        // Skip eight zero columns at a time.
        if (c + 8 <= w) {
            // memcpy reads the eight bytes without needing alignment. A word with ink falls
            // through to the single-column test below, which advances by one column.
            std::uint64_t any = 0;
            for (int i = 0; i < count; ++i) {
                std::uint64_t word;
                std::memcpy(&word, rows[i] + c, 8);
                any |= word;
            }
            if (any == 0) {
                c += 8;
                continue;
            }
        }
        std::uint8_t any = 0;
        for (int i = 0; i < count; ++i) any |= rows[i][c];
        if (any != 0) {
            const auto col = static_cast<std::int32_t>(c);
            if (!runs.empty() && runs.back().end == col) {
                ++runs.back().end;
            } else {
                runs.push_back({col, col + 1});
            }
        }
        ++c;
    }
}

// Fills rows of one region. The constructor prepares what is the same for every row; Row then
// plans the spans, draws the elements over them and writes the bytes. The planning and colour
// buffers are reused between rows, so one instance must not serve two threads at once.
class SpanFill {
public:
    // State, region and filter are held by reference and must outlive this object. L_ is declared
    // ahead of pattern_ and columns_ because both are built from it.
    SpanFill(const TestCardState& state, const TestCardRegion& R, const RegionFilter& filter)
        : state_(state),
          R_(R),
          L_(filter.layout),
          pattern_(L_, card_steps::SafeFilter(filter.aa)),
          columns_(R, L_.width),
          encode_(R.sRGB == 1),
          colours_(static_cast<std::size_t>(R.width)) {
        const double aa = pattern_.aa;
        // The background goes through the same finishing and byte conversion as drawn pixels in
        // Row, so touched and untouched areas meet without a step.
        const double W = L_.width, H = L_.height;
        // The bytes of a row no element touches: the background where the card shows, black elsewhere.
        const Rgb ground = card_steps::FinishColour(state_, L_.backgroundColour);
        const std::uint8_t bytes[3] = {card_steps::ChannelByte(ground.r, encode_),
                                       card_steps::ChannelByte(ground.g, encode_),
                                       card_steps::ChannelByte(ground.b, encode_)};
        const int ch = R.channels;
        black_.assign(static_cast<std::size_t>(R.width) * ch, 0);
        if (ch == 4)
            for (std::size_t k = 3; k < black_.size(); k += 4) black_[k] = 255;
        // Copying black_ first brings along the alpha of 255 in four-channel output. Later writes
        // set just three bytes per pixel and leave that alpha standing.
        untouched_ = black_;
        const Span all = columns_.All();
        for (std::int32_t k = all.begin; k < all.end; ++k)
            std::memcpy(&untouched_[static_cast<std::size_t>(k) * ch], bytes, 3);

        exhaustive_ = !BlendsAreExact();
        // With a line width of 2 and a filter width of 1 the reach is 1.5 card pixels from the
        // line's centre.
        reach_ = L_.lineWidth / 2.0 + aa / 2.0;  // a line covers nothing farther away
        if (pattern_.GridOn()) {
            // The vertical lines' coverage depends on x alone, so it is computed once here and
            // combined in Draw with the row's own grid_y_.
            grid_x_.resize(static_cast<std::size_t>(R.width));
            for (std::int32_t k = all.begin; k < all.end; ++k)
                grid_x_[static_cast<std::size_t>(k)] = pattern_.GridLine(columns_.X(k), pattern_.cx);
            grid_columns_ =
                columns_.Where([&](std::int32_t k) { return grid_x_[static_cast<std::size_t>(k)] > 0.0; });
        }
        if (L_.showCentreCross) {
            cross_x_.resize(static_cast<std::size_t>(R.width));
            for (std::int32_t k = all.begin; k < all.end; ++k)
                cross_x_[static_cast<std::size_t>(k)] = pattern_.CrossLine(columns_.X(k), pattern_.cx);
            cross_columns_ =
                columns_.Where([&](std::int32_t k) { return cross_x_[static_cast<std::size_t>(k)] > 0.0; });
        }
        const double outline = L_.markerOutline + aa;  // a marker covers nothing farther from its triangle
        edge_h_ = L_.markerSize / 2.0;
        // The band is how deep a marker reaches in from the card edge, the reach is how far it
        // extends sideways from its axis. Marker size 12, outline 1 and filter 1 give a half size
        // of 6, a band of 8 and a reach of 4.
        edge_band_ = L_.markerOutline + edge_h_ + aa;
        edge_reach_ = edge_h_ / 3.0 + outline;
        if (pattern_.EdgeMarkersOn()) {
            // One triangle per grid column along the top and bottom edges.
            const double g = L_.gridStep;
            // Indices of the grid lines that lie on the card or within one pixel outside it. With
            // W = 100, cx = 50 and g = 20 they run from -2 to 2, which are the positions 10, 30,
            // 50, 70 and 90 before snapping.
            const double m0 = std::ceil((-1.0 - pattern_.cx) / g),
                         m1 = std::floor((W + 1.0 - pattern_.cx) / g);
            // Bounds the loop when the grid is very fine compared with the output. Written as a
            // negation so that a NaN or infinite count also takes the whole row instead of
            // looping.
            if (!(m1 - m0 < 4.0 * R.width + 16.0)) {
                edge_columns_.push_back(all);
            } else {
                for (double m = m0; m <= m1; ++m) {
                    const double d = pattern_.Snap(m * g + pattern_.cx);
                    edge_columns_.push_back(columns_.Of(d - edge_reach_, d + edge_reach_));
                }
            }
            Merge(edge_columns_);
            // The left and right bands are open towards the outside, hence the infinite bounds.
            edge_sides_ = {columns_.Of(-kInf, edge_band_), columns_.Of(W - edge_band_, kInf)};
        }
        // Centre and corner markers use the full marker size where the edge markers use half of
        // it, so their band is deeper and their reach wider.
        centre_band_ = L_.markerOutline + L_.markerSize + aa;
        centre_reach_ = L_.markerSize / 3.0 + outline;
        // The markers' axis sits on a pixel centre when the pattern is odd and on a pixel boundary
        // otherwise.
        const double mx =
            pattern_.odd ? std::floor(pattern_.cx) + 0.5 : card_steps::RoundHalfAway(pattern_.cx);
        my_ = pattern_.odd ? std::floor(pattern_.cy) + 0.5 : card_steps::RoundHalfAway(pattern_.cy);
        centre_top_ = columns_.Of(mx - centre_reach_, mx + centre_reach_);
        centre_sides_ = {columns_.Of(-kInf, centre_band_), columns_.Of(W - centre_band_, kInf)};
        border_reach_ = L_.lineWidth + aa / 2.0;
        border_sides_ = {columns_.Of(-kInf, border_reach_), columns_.Of(W - border_reach_, kInf)};
        (void)H;
    }

    // Writes one full row of width times channels bytes, whatever the buffer held before.
    void Row(std::int32_t r, std::uint8_t* row) {
        const double v = R_.v0 + (R_.v1 - R_.v0) * (r + 0.5) / R_.height;
        // The negated test sends a NaN v to the black row as well.
        if (!(v >= 0.0 && v <= 1.0)) {
            std::memcpy(row, black_.data(), black_.size());
            return;
        }
        std::memcpy(row, untouched_.data(), untouched_.size());
        const double y = v * L_.height;
        Plan(y);
        if (touched_.empty()) return;
        // colours_ still holds the previous row's results, so the columns about to be drawn are
        // reset to the raw background. Finishing comes after all blending, not before it.
        for (const Span& s : touched_)
            for (std::int32_t k = s.begin; k < s.end; ++k)
                colours_[static_cast<std::size_t>(k)] = L_.backgroundColour;
        Draw(y);
        const int ch = R_.channels;
        for (const Span& s : touched_) {
            for (std::int32_t k = s.begin; k < s.end; ++k) {
                const Rgb c = card_steps::FinishColour(state_, colours_[static_cast<std::size_t>(k)]);
                std::uint8_t* px = row + static_cast<std::size_t>(k) * ch;
                px[0] = card_steps::ChannelByte(c.r, encode_);
                px[1] = card_steps::ChannelByte(c.g, encode_);
                px[2] = card_steps::ChannelByte(c.b, encode_);
            }
        }
    }

private:
    // The elements in drawing order; the layers follow after the pattern's seven.
    enum Element {
        // These values index spans_; the order in which things are painted is set by the sequence
        // of calls in Draw. Layers take the numbers from kPatternSteps upwards and the border
        // takes the one after the last layer.
        kGrid,
        kRings,
        kDiagonals,
        kCross,
        kEdgeMarkers,
        kCentreMarkers,
        kCornerMarkers,
        kPatternSteps
    };

    std::vector<Span>& SpansOf(std::size_t element) {
        // Growing the outer vector can move its elements, so a reference returned here is valid
        // only until the next call with a larger index.
        if (spans_.size() <= element) spans_.resize(element + 1);
        return spans_[element];
    }

    // A blend of coverage 0 leaves a colour as it is only when the colours blended are finite and their
    // differences cannot overflow; otherwise every element runs over the whole row.
    bool BlendsAreExact() const {
        // NaN fails these comparisons and so counts as unfit. The limit leaves the difference of
        // two colours, at most 2e150, far inside the range of a double.
        const auto fine = [](const Rgb& c) {
            return std::fabs(c.r) < 1e150 && std::fabs(c.g) < 1e150 && std::fabs(c.b) < 1e150;
        };
        for (const Rgb* c : {&L_.backgroundColour, &L_.borderColour, &L_.centreCrossColour, &L_.gridColour,
                             &L_.centreMarkerColour, &L_.markerOutlineColour, &L_.edgeMarkerColour,
                             &L_.diagonalColour, &L_.ringColour1, &L_.ringColour2, &L_.ringColour3})
            if (!fine(*c)) return false;
        for (const TestCardTextLayer& t : state_.textLayers)
            if (!fine(t.textColour) || !fine(t.haloColour)) return false;
        return true;
    }

    // The spans of every element on the row at card y, and their union.
    void Plan(double y) {
        // Clears the contents but keeps the vectors, so later rows reuse their memory.
        for (std::vector<Span>& s : spans_) s.clear();
        if (exhaustive_) {
            // Every element over every column: the evaluation at each point.
            for (std::size_t e = 0; e < kPatternSteps + LayerCount() + 1; ++e)
                SpansOf(e).push_back(columns_.All());
            // The horizontal lines' coverage is still needed here, because Draw passes it to the
            // grid and cross steps in this mode too.
            grid_y_ = pattern_.GridOn() ? pattern_.GridLine(y, pattern_.cy) : 0.0;
            cross_y_ = L_.showCentreCross ? pattern_.CrossLine(y, pattern_.cy) : 0.0;
            border_element_ = kPatternSteps + LayerCount();
            touched_ = {columns_.All()};
            return;
        }
        const double W = L_.width, H = L_.height;
        const double cx = pattern_.cx, cy = pattern_.cy;
        const Span all = columns_.All();
        if (pattern_.GridOn()) {
            grid_y_ = pattern_.GridLine(y, cy);
            std::vector<Span>& s = SpansOf(kGrid);
            // A row that lies on a horizontal line is covered from side to side; elsewhere just
            // the columns of the vertical lines matter.
            if (grid_y_ > 0.0) {
                s.push_back(all);
            } else {
                s = grid_columns_;
            }
        }
        if (pattern_.RingsOn()) {
            std::vector<Span>& s = SpansOf(kRings);
            // q is the radius step between rings, and last is the first ring number that reaches
            // the card's corner. A grid step of 20 with spacing 1 gives q = 40; on a 100 by 100
            // card the corner is 70.7 away, so two rings are planned.
            const double q = L_.gridStep * (L_.ringSpacing + 1.0);
            const double last = std::ceil(card_steps::Length(cx, cy) / q);
            const double dy = y - cy;
            // With as many rings as columns, or a NaN, planning each ring would gain nothing, so
            // the whole row is evaluated.
            if (!(last < R_.width) || std::isnan(reach_)) {
                s.push_back(all);
            } else {
                for (double i = 1; i <= last; ++i) {
                    // The row cuts each ring in two pieces, left and right of the centre. For
                    // radius 40, reach 1.5 and dy = 30, the outer circle gives a = 28.7 and the
                    // inner one b = 24.1, so the pieces span 24.1 to 28.7 on either side of cx.
                    const double outer = i * q + reach_, inner = i * q - reach_;
                    if (outer * outer < dy * dy) continue;
                    const double a = std::sqrt(outer * outer - dy * dy);
                    // When the row does not cross the inner circle there is no gap: b is 0, the
                    // pieces meet at cx and Merge joins them.
                    const double b = inner > std::fabs(dy) ? std::sqrt(inner * inner - dy * dy) : 0.0;
                    s.push_back(columns_.Of(cx - a, cx - b));
                    s.push_back(columns_.Of(cx + b, cx + a));
                }
            }
        }
        if (L_.showDiagonals) {
            // Within reach of the line W y - H x = 0 or W y + H x - W H = 0.
            std::vector<Span>& s = SpansOf(kDiagonals);
            const double len = std::max(1e-9, card_steps::Length(W, H));
            // Scaling the reach by the diagonal's length turns a distance at right angles to the
            // line into a bound on the line equation. On a 400 by 300 card with reach 1.5, e is
            // 750, which is 2.5 card pixels of x either way.
            const double e = reach_ * len;
            s.push_back(columns_.Of((W * y - e) / H, (W * y + e) / H));
            s.push_back(columns_.Of((W * H - W * y - e) / H, (W * H - W * y + e) / H));
        }
        if (L_.showCentreCross) {
            cross_y_ = pattern_.CrossLine(y, cy);
            std::vector<Span>& s = SpansOf(kCross);
            if (cross_y_ > 0.0) {
                s.push_back(all);
            } else {
                s = cross_columns_;
            }
        }
        if (pattern_.EdgeMarkersOn()) {
            std::vector<Span>& s = SpansOf(kEdgeMarkers);
            if (std::isnan(edge_band_) || std::isnan(edge_reach_)) {
                s.push_back(all);
            } else {
                // This assignment replaces the list, so it has to come before the side bands are
                // appended below.
                if (y < edge_band_ || y > H - edge_band_) s = edge_columns_;
                const double g = L_.gridStep;
                // The side marker nearest to this row: with cy = 50, g = 20 and y = 67 the
                // quotient 0.85 rounds to 1 and gives 70 before snapping. The extra pixel in the
                // test is a margin.
                const double e = pattern_.Snap(card_steps::RoundHalfAway((y - cy) / g) * g + cy);
                if (std::fabs(y - e) <= edge_reach_ + 1.0)
                    s.insert(s.end(), edge_sides_.begin(), edge_sides_.end());
            }
        }
        const bool centre_nan = std::isnan(centre_band_) || std::isnan(centre_reach_);
        const bool centre_rows = y < centre_band_ || y > H - centre_band_;
        if (L_.showCentreMarkers) {
            std::vector<Span>& s = SpansOf(kCentreMarkers);
            if (centre_nan) {
                s.push_back(all);
            } else {
                if (centre_rows) s.push_back(centre_top_);
                if (std::fabs(y - my_) <= centre_reach_ + 1.0)
                    s.insert(s.end(), centre_sides_.begin(), centre_sides_.end());
            }
        }
        if (L_.showCornerMarkers) {
            std::vector<Span>& s = SpansOf(kCornerMarkers);
            if (centre_nan) {
                s.push_back(all);
            } else if (centre_rows) {
                // Corner markers need a row near the top or bottom and a column near the left or
                // right, so no other rows get spans.
                s.insert(s.end(), centre_sides_.begin(), centre_sides_.end());
            }
        }
        // The layers, in drawing order: the pictures come at the picture layer index among the text lines.
        std::size_t element = kPatternSteps;
        // An inactive layer still takes a number and gets an empty list, which keeps the numbering
        // equal to the one Draw counts through.
        ForEachLayer([&](const TestCardTextLayer* text, const TestCardPictureLayer* picture) {
            std::vector<Span>& s = SpansOf(element++);
            if (text) {
                TextSpans(*text, y, s);
            } else {
                PictureSpans(*picture, y, s);
            }
        });
        border_element_ = element;
        if (L_.showBorder) {
            std::vector<Span>& s = SpansOf(element);
            // Near the top and bottom the border runs across the full width; on the rows between,
            // just its two sides are planned.
            if (std::isnan(border_reach_) || y < border_reach_ + 1.0 || y > H - border_reach_ - 1.0) {
                s.push_back(all);
            } else {
                s = border_sides_;
            }
        }
        touched_.clear();
        for (std::vector<Span>& s : spans_) {
            // Elements stay separate for drawing, but their union decides which columns are reset
            // before Draw and converted to bytes after it. A column missing from the union would
            // keep its background bytes.
            Merge(s);
            touched_.insert(touched_.end(), s.begin(), s.end());
        }
        Merge(touched_);
    }

    std::size_t LayerCount() const {
        std::size_t count = 0;
        ForEachLayer([&](const TestCardTextLayer*, const TestCardPictureLayer*) { ++count; });
        return count;
    }

    template <typename Visit>
    void ForEachLayer(Visit visit) const {
        // The one definition of layer order, shared by LayerCount, Plan and Draw. With three text
        // lines and index 1 the visits are text 0, the pictures, text 1, text 2. An index past the
        // last line puts the pictures on top, and a negative index leaves them out.
        const std::int64_t n = static_cast<std::int64_t>(state_.textLayers.size());
        const std::int64_t p = state_.pictureLayerIndex;
        const std::int64_t end = std::max(n, p + 1);
        for (std::int64_t i = 0; i < end; ++i) {
            if (i == p)
                for (const TestCardPictureLayer& pic : state_.pictureLayers) visit(nullptr, &pic);
            if (i < n) visit(&state_.textLayers[static_cast<std::size_t>(i)], nullptr);
        }
    }

    // Where the text's coverage or halo taps can be above 0 on this row.
    void TextSpans(const TestCardTextLayer& layer, double y, std::vector<Span>& s) {
        if (!layer.active || !layer.coverage) return;
        const TextCoverage& cov = *layer.coverage;
        const double dy = y - cov.y;
        // Rows beyond the ink box and its margin are left without spans; a NaN offset fails the
        // test too.
        if (!(dy >= layer.inkTop - 1 && dy <= layer.inkBottom + 2)) return;
        if (cov.width < 1 || cov.height < 1) return;
        // The upper of the two buffer rows that are sampled: dy = 10.2 gives row 9, so rows 9 and
        // 10 are scanned.
        InkRuns(cov, static_cast<long long>(std::floor(dy - 0.5)), runs_);
        // Each run is widened by one card pixel and clipped to the ink box with its margin. A
        // buffer at card x 100 with a run of columns 4 to 6 gives card x 103 to 108.
        const double left = cov.x + layer.inkLeft - 1.0, right = cov.x + layer.inkRight + 2.0;
        for (const Span& run : runs_) {
            // Taps i and i + 1 with i = floor(dx - 0.5) reach the run when dx lies in [begin - 0.5, end +
            // 0.5).
            const double a = std::max(left, cov.x + run.begin - 1.0),
                         b = std::min(right, cov.x + run.end + 1.0);
            if (a <= b) s.push_back(columns_.Of(a, b));
        }
    }

    void PictureSpans(const TestCardPictureLayer& layer, double y, std::vector<Span>& s) const {
        if (!layer.active || !layer.picture) return;
        const double dy = y - layer.top;
        // Pictures are planned by their rectangle plus one card pixel, without looking at their
        // content.
        if (!(dy >= -1 && dy <= layer.height + 1)) return;
        s.push_back(columns_.Of(layer.left - 1.0, layer.left + layer.width + 1.0));
    }

    // Runs every element's step over its spans, in drawing order.
    void Draw(double y) {
        // Hands a step the colour left by the elements before it, so the order of the calls below
        // decides what covers what.
        const auto over = [&](std::size_t element, auto step) {
            if (element >= spans_.size()) return;
            for (const Span& s : spans_[element])
                for (std::int32_t k = s.begin; k < s.end; ++k) step(colours_[static_cast<std::size_t>(k)], k);
        };
        if (pattern_.GridOn())
            over(kGrid, [&](Rgb& c, std::int32_t k) {
                pattern_.Grid(c, grid_x_[static_cast<std::size_t>(k)], grid_y_);
            });
        if (pattern_.RingsOn())
            over(kRings, [&](Rgb& c, std::int32_t k) { pattern_.Rings(c, columns_.X(k), y); });
        if (L_.showDiagonals)
            over(kDiagonals, [&](Rgb& c, std::int32_t k) { pattern_.Diagonals(c, columns_.X(k), y); });
        if (L_.showCentreCross) {
            over(kCross, [&](Rgb& c, std::int32_t k) {
                pattern_.Cross(c, cross_x_[static_cast<std::size_t>(k)], cross_y_);
            });
        }
        if (pattern_.EdgeMarkersOn())
            over(kEdgeMarkers, [&](Rgb& c, std::int32_t k) { pattern_.EdgeMarkers(c, columns_.X(k), y); });
        if (L_.showCentreMarkers)
            over(kCentreMarkers,
                 [&](Rgb& c, std::int32_t k) { pattern_.CentreMarkers(c, columns_.X(k), y); });
        if (L_.showCornerMarkers)
            over(kCornerMarkers,
                 [&](Rgb& c, std::int32_t k) { pattern_.CornerMarkers(c, columns_.X(k), y); });
        // Counts in step with Plan by using the same visitor; the number must advance for every
        // layer, drawn or not.
        std::size_t element = kPatternSteps;
        ForEachLayer([&](const TestCardTextLayer* text, const TestCardPictureLayer* picture) {
            if (text) {
                over(element,
                     [&](Rgb& c, std::int32_t k) { card_steps::DrawTextLayer(c, *text, columns_.X(k), y); });
            } else {
                over(element, [&](Rgb& c, std::int32_t k) {
                    card_steps::DrawPictureLayer(c, *picture, state_.linearPictures, columns_.X(k), y);
                });
            }
            ++element;
        });
        // The border comes last and therefore lies over text and pictures.
        if (L_.showBorder) {
            over(border_element_, [&](Rgb& c, std::int32_t k) {
                card_steps::DrawBorder(c, L_, columns_.X(k), y, pattern_.aa);
            });
        }
    }

    const TestCardState& state_;
    const TestCardRegion& R_;
    const TestCardLayout& L_;
    const CardPattern pattern_;
    const Columns columns_;
    const bool encode_;
    bool exhaustive_ = false;
    std::vector<std::uint8_t> black_, untouched_;
    // One colour per column before finishing; within a row just the touched columns hold current
    // values.
    std::vector<Rgb> colours_;
    double reach_ = 0.0;
    std::vector<double> grid_x_, cross_x_;
    std::vector<Span> grid_columns_, cross_columns_, edge_columns_;
    std::vector<Span> edge_sides_, centre_sides_, border_sides_;
    Span centre_top_{0, 0};
    double edge_h_ = 0.0, edge_band_ = 0.0, edge_reach_ = 0.0;
    double centre_band_ = 0.0, centre_reach_ = 0.0, my_ = 0.0, border_reach_ = 0.0;
    // Set by Plan for the current row and read by Draw, so Plan has to run first.
    double grid_y_ = 0.0, cross_y_ = 0.0;
    std::size_t border_element_ = 0;
    std::vector<std::vector<Span>> spans_;
    std::vector<Span> touched_, runs_;
};

}  // namespace

// Fills rows firstRow up to but not including endRow. pixels points to row 0 of the whole region,
// not to firstRow, and rows are packed without padding. Each call builds its own SpanFill, so
// calls with disjoint row ranges write disjoint bytes.
void FillTestCardRows(const TestCardState& state, const TestCardRegion& R, std::int32_t firstRow,
                      std::int32_t endRow, std::uint8_t* pixels) {
    if (R.width < 1 || R.height < 1 || !pixels) return;
    if (R.channels != 3 && R.channels != 4) return;
    // Row numbers outside the region are clipped, and an empty range returns before the costly
    // preparation.
    const std::int32_t first = std::max(firstRow, 0), end = std::min(endRow, R.height);
    if (first >= end) return;
    // Must stay alive while fill is in use, since fill refers to its layout.
    const RegionFilter filter = TestCardRegionFilter(state, R);
    SpanFill fill(state, R, filter);
    const std::size_t stride = static_cast<std::size_t>(R.width) * static_cast<std::size_t>(R.channels);
    for (std::int32_t r = first; r < end; ++r) fill.Row(r, pixels + static_cast<std::size_t>(r) * stride);
}

}  // namespace common_ketra
