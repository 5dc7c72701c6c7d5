#include "host/dialog_layout.h"

#include <algorithm>

namespace cinema {

namespace {

// The layout bits of one axis: 1 start, 2 end (both: fit), 4 scale.
Int32 AxisBits(Int32 flags, bool horizontal) {
    return horizontal ? (flags >> 3) & 7 : flags & 7;
}

bool Scales(Int32 flags, bool horizontal) {
    return (AxisBits(flags, horizontal) & 4) != 0;
}

// The elements of each group, in their order.
std::vector<std::vector<std::size_t>> MembersOfGroups(const std::vector<LayoutElement>& elements) {
    std::vector<std::vector<std::size_t>> members(elements.size());
    for (std::size_t i = 1; i < elements.size(); ++i) {
        const Int32 parent = elements[i].parent;
        if (elements[i].hidden) continue;
        if (parent >= 0 && static_cast<std::size_t>(parent) < i && elements[parent].group)
            members[parent].push_back(i);
    }
    return members;
}

Int32 Total(const std::vector<Int32>& lengths, Int32 space) {
    Int32 total = 0;
    for (const Int32 length : lengths) total += length;
    return lengths.empty() ? 0 : total + space * static_cast<Int32>(lengths.size() - 1);
}

// A group's grid: the minimum width of each column and height of each row, and which of them scale.
struct Grid {
    std::vector<Int32> widths;
    std::vector<Int32> heights;
    std::vector<bool> scaling_columns;
    std::vector<bool> scaling_rows;
};

Grid MeasureGrid(const LayoutElement& group, const std::vector<std::size_t>& members,
                 const std::vector<LayoutElement>& elements, const std::vector<LayoutSize>& minimums) {
    Grid grid;
    if (members.empty()) return grid;
    const std::size_t columns = std::min<std::size_t>(std::max<Int32>(group.columns, 1), members.size());
    const std::size_t rows = (members.size() + columns - 1) / columns;
    grid.widths.assign(columns, 0);
    grid.heights.assign(rows, 0);
    grid.scaling_columns.assign(columns, false);
    grid.scaling_rows.assign(rows, false);
    for (std::size_t k = 0; k < members.size(); ++k) {
        const std::size_t c = k % columns;
        const std::size_t r = k / columns;
        const LayoutSize& size = minimums[members[k]];
        const Int32 flags = elements[members[k]].flags;
        grid.widths[c] = std::max(grid.widths[c], size.width);
        grid.heights[r] = std::max(grid.heights[r], size.height);
        if (Scales(flags, true)) grid.scaling_columns[c] = true;
        if (Scales(flags, false)) grid.scaling_rows[r] = true;
    }
    return grid;
}

// Shares the room beyond the minimum lengths equally among the scaling ones (the first get the remainder).
void ShareSpareRoom(std::vector<Int32>& lengths, const std::vector<bool>& scaling, Int32 room, Int32 space) {
    const Int32 spare = room - Total(lengths, space);
    const auto count = static_cast<Int32>(std::count(scaling.begin(), scaling.end(), true));
    if (spare <= 0 || count == 0) return;
    Int32 remainder = spare % count;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        if (!scaling[i]) continue;
        lengths[i] += spare / count + (remainder > 0 ? 1 : 0);
        if (remainder > 0) --remainder;
    }
}

// Where an element of `length` lies along one axis of its cell.
void AlignInCell(Int32 bits, Int32 cell_start, Int32 cell_length, Int32 length, Int32& start, Int32& out) {
    if ((bits & 3) == 3) {
        start = cell_start;
        out = cell_length;
        return;
    }
    out = std::min(length, cell_length);
    if (bits & 1) {
        start = cell_start;
    } else if (bits & 2) {
        start = cell_start + cell_length - out;
    } else {
        start = cell_start + (cell_length - out) / 2;
    }
}

}  // namespace

std::vector<LayoutSize> MinimumLayoutSizes(const std::vector<LayoutElement>& elements) {
    const auto members = MembersOfGroups(elements);
    std::vector<LayoutSize> minimums(elements.size());
    // Every element comes after its group, so walking backwards measures the elements before their group.
    for (std::size_t i = elements.size(); i-- > 0;) {
        const LayoutElement& e = elements[i];
        LayoutSize size{std::max(e.min_width, 0), std::max(e.min_height, 0)};
        if (e.group) {
            const Grid grid = MeasureGrid(e, members[i], elements, minimums);
            const Int32 bar = e.scroll_vertical ? kScrollBarWidth : 0;
            size.width =
                std::max(size.width, e.border[0] + e.border[2] + Total(grid.widths, e.space_x) + bar);
            const Int32 content = e.scroll_vertical ? 0 : Total(grid.heights, e.space_y);
            size.height = std::max(size.height, e.border[1] + e.border[3] + content);
        }
        minimums[i] = size;
    }
    return minimums;
}

bool LayoutElementShown(const std::vector<LayoutElement>& elements, std::size_t index) {
    // Parents come before their elements, so the walk ends.
    for (Int32 i = static_cast<Int32>(index); i >= 0 && static_cast<std::size_t>(i) < elements.size();
         i = elements[i].parent < i ? elements[i].parent : -1) {
        if (elements[i].hidden) return false;
    }
    return true;
}

LayoutSize SolveLayout(std::vector<LayoutElement>& elements, Int32 width, Int32 height) {
    if (elements.empty()) return {};
    const auto members = MembersOfGroups(elements);
    const std::vector<LayoutSize> minimums = MinimumLayoutSizes(elements);
    const LayoutSize window{std::max(width, minimums[0].width), std::max(height, minimums[0].height)};
    for (LayoutElement& e : elements) {
        e.rect = {};
        e.content_height = 0;
    }
    elements[0].rect = {0, 0, window.width, window.height};
    // Every group is placed before its elements.
    for (std::size_t g = 0; g < elements.size(); ++g) {
        LayoutElement& group = elements[g];
        if (!group.group || members[g].empty()) continue;
        Grid grid = MeasureGrid(group, members[g], elements, minimums);
        if (!LayoutElementShown(elements, g)) continue;
        LayoutRect inner{group.rect.x + group.border[0], group.rect.y + group.border[1],
                         group.rect.width - group.border[0] - group.border[2],
                         group.rect.height - group.border[1] - group.border[3]};
        // A scroll group's content keeps its minimum height and lies scrolled up by the group's offset,
        // beside the bar while it is taller than the group; what lies outside the group is clipped.
        if (group.scroll_vertical) {
            const Int32 content = Total(grid.heights, group.space_y);
            group.content_height = content;
            group.scroll_y = std::clamp(group.scroll_y, 0, std::max(content - inner.height, 0));
            if (content > inner.height) inner.width = std::max(inner.width - kScrollBarWidth, 0);
            inner.y -= group.scroll_y;
            inner.height = std::max(inner.height, content);
        }
        // A single column is as wide as its group, so that its elements align by their flags across it.
        if (grid.widths.size() == 1) grid.scaling_columns[0] = true;
        ShareSpareRoom(grid.widths, grid.scaling_columns, inner.width, group.space_x);
        ShareSpareRoom(grid.heights, grid.scaling_rows, inner.height, group.space_y);
        const std::size_t columns = grid.widths.size();
        Int32 y = inner.y;
        for (std::size_t r = 0; r < grid.heights.size(); ++r) {
            Int32 x = inner.x;
            for (std::size_t c = 0; c < columns && r * columns + c < members[g].size(); ++c) {
                const std::size_t index = members[g][r * columns + c];
                LayoutElement& e = elements[index];
                AlignInCell(AxisBits(e.flags, true), x, grid.widths[c], minimums[index].width, e.rect.x,
                            e.rect.width);
                AlignInCell(AxisBits(e.flags, false), y, grid.heights[r], minimums[index].height, e.rect.y,
                            e.rect.height);
                x += grid.widths[c] + group.space_x;
            }
            y += grid.heights[r] + group.space_y;
        }
    }
    return window;
}

}  // namespace cinema
