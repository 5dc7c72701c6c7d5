// The glyphs of one text gathered and their coverage composed into one buffer, so that a single pass
// blends the text's box. A pixel that two glyphs both cover keeps the first glyph's coverage in the buffer
// and each later one, in order, in a list of its own: blending the buffer and then the list paints every
// pixel glyph by glyph, as drawing the glyphs one after the other does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "face_raster.h"
#include "host/types.h"

namespace cinema::detail {

class GlyphRun {
public:
    struct Placed {
        Int32 x, y;
        const GlyphImage* image;
        // No pixel with ink of it has ink of an earlier glyph of the run (see MarkGlyphsAlone): it is laid
        // over the buffer without testing for pixels both cover.
        bool alone = false;
    };
    struct Later {
        Int32 x, y;
        std::uint8_t coverage;
    };

    void Clear();
    void Add(Int32 x, Int32 y, const GlyphImage& glyph) {
        Place(x, y, glyph);
        Extend(x, y, x + glyph.width - 1, y + glyph.rows - 1);
    }
    // Add in two steps, for a caller that keeps the box of what it places itself: the glyph, then (once
    // for many) a box holding them.
    void Place(Int32 x, Int32 y, const GlyphImage& glyph) { glyphs_.push_back({x, y, &glyph}); }
    // Places each of `glyphs` moved by (dx, dy).
    void PlaceMoved(const std::vector<Placed>& glyphs, Int32 dx, Int32 dy) {
        const std::size_t first = glyphs_.size();
        glyphs_.insert(glyphs_.end(), glyphs.begin(), glyphs.end());
        for (auto it = glyphs_.begin() + std::ptrdiff_t(first); it != glyphs_.end(); ++it) {
            it->x += dx;
            it->y += dy;
        }
    }
    void Extend(Int32 left, Int32 top, Int32 right, Int32 bottom) {
        left_ = std::min(left_, left);
        top_ = std::min(top_, top);
        right_ = std::max(right_, right);
        bottom_ = std::max(bottom_, bottom);
    }
    const std::vector<Placed>& Glyphs() const { return glyphs_; }
    bool Empty() const { return glyphs_.empty(); }
    // The box of the glyphs' pixels (both corners included), when there are glyphs.
    Int32 Left() const { return left_; }
    Int32 Top() const { return top_; }
    Int32 Right() const { return right_; }
    Int32 Bottom() const { return bottom_; }

    // Composes the buffer; false (nothing composed) when the box holds more than `max_pixels`.
    bool Compose(Int64 max_pixels);
    // The composed coverage of the box's row y from its left edge, zeros after its right edge up to the
    // next multiple of kCoveragePadding pixels.
    const std::uint8_t* Row(Int32 y) const {
        return buffer_.data() + std::size_t(y - top_) * pitch_ + std::size_t(left_ - origin_);
    }
    std::uint8_t* Row(Int32 y) {
        return buffer_.data() + std::size_t(y - top_) * pitch_ + std::size_t(left_ - origin_);
    }
    // The bytes from one row of the composed coverage to the next.
    std::size_t Pitch() const { return pitch_; }
    // Tells the run that every row of its box was read and zeroed (to the padding's end), so that the
    // next composing need not clear the buffer.
    void Blended() { clean_ = true; }
    const std::vector<Later>& LaterCoverage() const { return later_; }

private:
    void Merge();
    // Merges a glyph whose box meets the earlier glyphs' boxes (`from`, `to`: its first block's rows).
    __attribute__((noinline)) void MergeMeeting(const Placed& glyph, const std::uint8_t* from,
                                                std::uint8_t* to, Int32 blocks, bool first_only);
    // Keeps the glyph's coverage of the pixels `both` (bits from `to`, its place in the buffer) for later.
    void Keep(std::uint32_t both, const std::uint8_t* from, const std::uint8_t* to);

    std::vector<Placed> glyphs_;
    std::vector<Later> later_;
    std::vector<std::uint8_t> buffer_;
    std::size_t used_ = 0;  // the bytes of the buffer the last composing used
    bool clean_ = true;     // every byte of the buffer zero
    std::size_t pitch_ = 0;
    Int32 origin_ = 0;  // the buffer's first column, a multiple of 16
    Int32 left_ = std::numeric_limits<Int32>::max(), top_ = std::numeric_limits<Int32>::max();
    Int32 right_ = std::numeric_limits<Int32>::min(), bottom_ = std::numeric_limits<Int32>::min();
};

// Marks each glyph that shares no pixel with ink with an earlier one as alone (a glyph's place relative to
// the others is all that counts, so the marks hold wherever the glyphs are moved together).
void MarkGlyphsAlone(std::vector<GlyphRun::Placed>& glyphs);

}  // namespace cinema::detail
