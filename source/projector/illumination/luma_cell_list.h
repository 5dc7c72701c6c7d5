// The luma map's cells and the list the overlay draws them from. The list does not own its cells: it walks,
// in order, stretches of cells that live in the tiles' own lists, so a build hands the drawing every tile's
// cells without copying them into one block. A stretch stays valid while its tile's list is not changed;
// whoever changes the tile lists empties this list first.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/types.h"

namespace cinema {

struct LumaSample {
    Vector position;  // cm, lifted off the surface
    double lux = 0.0;
};

struct LumaCell {
    // (ua, va), (ub, va), (ub, vb), (ua, vb) of the cell's parameter rectangle.
    std::array<LumaSample, 4> corners;
    std::array<Vector, 4> colours{};  // filled when the map is coloured
};

class LumaCellList {
public:
    template <bool kConst>
    class Cursor {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = LumaCell;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<kConst, const LumaCell&, LumaCell&>;
        using pointer = std::conditional_t<kConst, const LumaCell*, LumaCell*>;

        Cursor() = default;
        Cursor(const std::span<LumaCell>* stretches, std::size_t stretch)
            : stretches_(stretches), stretch_(stretch) {}
        // A const cursor from a mutable one.
        template <bool kOther>
        requires(kConst && !kOther)
            Cursor(const Cursor<kOther>& other)  // NOLINT(google-explicit-constructor)
            : stretches_(other.stretches_), stretch_(other.stretch_), offset_(other.offset_) {}

        reference operator*() const { return stretches_[stretch_][offset_]; }
        pointer operator->() const { return &stretches_[stretch_][offset_]; }
        Cursor& operator++() {
            if (++offset_ == stretches_[stretch_].size()) {
                ++stretch_;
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
            return stretch_ == other.stretch_ && offset_ == other.offset_;
        }

    private:
        template <bool>
        friend class Cursor;
        const std::span<LumaCell>* stretches_ = nullptr;
        std::size_t stretch_ = 0;  // every stretch holds at least one cell
        std::size_t offset_ = 0;
    };
    using iterator = Cursor<false>;
    using const_iterator = Cursor<true>;

    LumaCellList() = default;
    // The stretches belong to the owner of the tile lists: a copy would outlive them unnoticed.
    LumaCellList(const LumaCellList&) = delete;
    LumaCellList& operator=(const LumaCellList&) = delete;
    LumaCellList(LumaCellList&& other) noexcept
        : stretches_(std::move(other.stretches_)), size_(std::exchange(other.size_, 0)) {
        other.stretches_.clear();
    }
    LumaCellList& operator=(LumaCellList&& other) noexcept {
        stretches_ = std::move(other.stretches_);
        size_ = std::exchange(other.size_, 0);
        other.stretches_.clear();
        return *this;
    }

    // Adds the cells at the end of the list (an empty stretch adds nothing).
    void Append(std::span<LumaCell> cells) {
        if (cells.empty()) return;
        stretches_.push_back(cells);
        size_ += cells.size();
    }
    // Forgets every stretch; keeps the memory of the stretch list.
    void clear() {
        stretches_.clear();
        size_ = 0;
    }
    void reserve(std::size_t stretches) { stretches_.reserve(stretches); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    LumaCell& back() { return stretches_.back().back(); }
    const LumaCell& back() const { return stretches_.back().back(); }
    std::size_t stretch_count() const { return stretches_.size(); }

    iterator begin() { return {stretches_.data(), 0}; }
    iterator end() { return {stretches_.data(), stretches_.size()}; }
    const_iterator begin() const { return {stretches_.data(), 0}; }
    const_iterator end() const { return {stretches_.data(), stretches_.size()}; }

    // A copy of the cells in one block.
    std::vector<LumaCell> ToVector() const { return {begin(), end()}; }

private:
    std::vector<std::span<LumaCell>> stretches_;
    std::size_t size_ = 0;
};

}  // namespace cinema
