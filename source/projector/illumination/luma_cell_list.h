// The luma map's samples and cells, and the list the overlay draws them from. A tile keeps its samples once
// each and its cells as four indices into them, so neighbouring cells share their corners. The cell list
// does not own its cells: it walks, in order, the tiles' own cell lists, so a build hands the drawing every
// tile's cells without copying them into one block. It stays valid while those tiles are not changed;
// whoever changes them empties this list first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "host/types.h"

namespace cinema {

struct LumaSample {
    Vector position;  // cm, lifted off the surface
    double lux = 0.0;
};

// A cell with its corners and their colours, as the list hands it out.
struct LumaCell {
    // (ua, va), (ub, va), (ub, vb), (ua, vb) of the cell's parameter rectangle.
    std::array<LumaSample, 4> corners;
    std::array<Vector, 4> colours{};  // filled when the map is coloured
};

// The cells of one tile.
struct LumaTileCells {
    std::vector<LumaSample> samples;
    std::vector<Vector> colours;  // one per sample when coloured, else empty
    std::vector<std::array<std::int32_t, 4>>
        corners;  // per cell: its corners in `samples`, in LumaCell order

    std::size_t size() const { return corners.size(); }
    LumaCell Cell(std::size_t i) const {
        LumaCell cell;
        const std::array<std::int32_t, 4>& c = corners[i];
        for (std::size_t k = 0; k < 4; ++k) {
            const auto s = static_cast<std::size_t>(c[k]);
            cell.corners[k] = samples[s];
            if (s < colours.size()) cell.colours[k] = colours[s];
        }
        return cell;
    }
    // Empties the lists, keeping their memory.
    void clear() {
        samples.clear();
        colours.clear();
        corners.clear();
    }
    std::size_t capacity() const { return samples.capacity() + colours.capacity() + corners.capacity(); }
};

class LumaCellList {
public:
    // Walks the cells, handing each out by value.
    class Cursor {
    public:
        using iterator_category = std::input_iterator_tag;
        using iterator_concept = std::forward_iterator_tag;
        using value_type = LumaCell;
        using difference_type = std::ptrdiff_t;
        using reference = LumaCell;

        Cursor() = default;
        Cursor(LumaTileCells* const* tiles, std::size_t tile) : tiles_(tiles), tile_(tile) {}

        LumaCell operator*() const { return tiles_[tile_]->Cell(offset_); }
        Cursor& operator++() {
            if (++offset_ == tiles_[tile_]->size()) {
                ++tile_;
                offset_ = 0;
            }
            return *this;
        }
        Cursor operator++(int) {
            Cursor before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Cursor& other) const {
            return tile_ == other.tile_ && offset_ == other.offset_;
        }

    private:
        LumaTileCells* const* tiles_ = nullptr;
        std::size_t tile_ = 0;  // every tile listed holds at least one cell
        std::size_t offset_ = 0;
    };
    using const_iterator = Cursor;
    using iterator = Cursor;

    LumaCellList() = default;
    // The tiles belong to the owner of the tile cache: a copy would outlive them unnoticed.
    LumaCellList(const LumaCellList&) = delete;
    LumaCellList& operator=(const LumaCellList&) = delete;
    LumaCellList(LumaCellList&& other) noexcept
        : tiles_(std::exchange(other.tiles_, {})), size_(std::exchange(other.size_, 0)) {}
    LumaCellList& operator=(LumaCellList&& other) noexcept {
        tiles_ = std::exchange(other.tiles_, {});
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    // Adds the tile's cells at the end of the list (a tile without cells adds nothing).
    void Append(LumaTileCells& tile) {
        if (tile.size() == 0) return;
        tiles_.push_back(&tile);
        size_ += tile.size();
    }
    // Forgets every tile; keeps the memory of the tile list.
    void clear() {
        tiles_.clear();
        size_ = 0;
    }
    void reserve(std::size_t tiles) { tiles_.reserve(tiles); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    LumaCell back() const { return tiles_.back()->Cell(tiles_.back()->size() - 1); }
    // The tiles in order, each listed with at least one cell (a tile reused twice is listed twice).
    const std::vector<LumaTileCells*>& tiles() const { return tiles_; }

    Cursor begin() const { return {tiles_.data(), 0}; }
    Cursor end() const { return {tiles_.data(), tiles_.size()}; }

    // A copy of the cells in one block.
    std::vector<LumaCell> ToVector() const { return {begin(), end()}; }

private:
    std::vector<LumaTileCells*> tiles_;
    std::size_t size_ = 0;
};

}  // namespace cinema
