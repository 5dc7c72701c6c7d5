#include "host/dialog_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace cinema {
namespace {

LayoutElement Group(Int32 parent, Int32 flags, Int32 columns = 1) {
    LayoutElement e;
    e.parent = parent;
    e.flags = flags;
    e.group = true;
    e.columns = columns;
    return e;
}

LayoutElement Gadget(Int32 parent, Int32 flags, Int32 width, Int32 height) {
    LayoutElement e;
    e.parent = parent;
    e.flags = flags;
    e.min_width = width;
    e.min_height = height;
    return e;
}

// A root, a filling group with a border, and in it a field, a list that takes the spare height and a
// status line.
std::vector<LayoutElement> FieldListStatus() {
    std::vector<LayoutElement> e = {Group(-1, BFH_SCALEFIT | BFV_SCALEFIT),
                                    Group(0, BFH_SCALEFIT | BFV_SCALEFIT)};
    e[1].border = {6, 6, 6, 6};
    e[1].space_x = 0;
    e[1].space_y = 4;
    e.push_back(Gadget(1, BFH_SCALEFIT, 40, 22));
    e.push_back(Gadget(1, BFH_SCALEFIT | BFV_SCALEFIT, 40, 320));
    e.push_back(Gadget(1, BFH_SCALEFIT, 0, 18));
    return e;
}

TEST(DialogLayout, OneColumnGivesTheSpareHeightToTheScalingRow) {
    std::vector<LayoutElement> e = FieldListStatus();
    EXPECT_EQ(SolveLayout(e, 380, 460), (LayoutSize{380, 460}));
    EXPECT_EQ(e[0].rect, (LayoutRect{0, 0, 380, 460}));
    EXPECT_EQ(e[1].rect, (LayoutRect{0, 0, 380, 460}));
    EXPECT_EQ(e[2].rect, (LayoutRect{6, 6, 368, 22}));
    EXPECT_EQ(e[3].rect, (LayoutRect{6, 32, 368, 460 - 6 - 22 - 4 - 4 - 18 - 6}));
    EXPECT_EQ(e[4].rect, (LayoutRect{6, 460 - 6 - 18, 368, 18}));

    // The minimum: border, the widest element, the rows and the spacing between them.
    const std::vector<LayoutSize> minimums = MinimumLayoutSizes(e);
    EXPECT_EQ(minimums[1], (LayoutSize{52, 6 + 22 + 4 + 320 + 4 + 18 + 6}));
    EXPECT_EQ(minimums[0], minimums[1]);
    // A window below the minimum grows to it.
    EXPECT_EQ(SolveLayout(e, 10, 10), minimums[0]);
    EXPECT_EQ(e[3].rect.height, 320);
}

TEST(DialogLayout, ElementsAlignInTheirCellByTheirFlags) {
    const struct {
        Int32 flags;
        LayoutRect rect;
    } rows[] = {
        {BFH_LEFT | BFV_TOP, {0, 0, 50, 10}},        {BFH_RIGHT | BFV_BOTTOM, {150, 90, 50, 10}},
        {BFH_CENTER | BFV_CENTER, {75, 45, 50, 10}}, {BFH_FIT | BFV_FIT, {0, 0, 200, 100}},
        {BFH_SCALE | BFV_SCALE, {75, 45, 50, 10}},   {BFH_SCALEFIT | BFV_TOP, {0, 0, 200, 10}},
    };
    for (const auto& row : rows) {
        // The cell is made 200 x 100 by a scaling sibling row and column.
        std::vector<LayoutElement> e = {Group(-1, 0, 2), Gadget(0, row.flags, 50, 10),
                                        Gadget(0, BFH_LEFT | BFV_SCALE, 0, 0), Gadget(0, BFH_SCALE, 0, 0)};
        SolveLayout(e, 200, 100);
        EXPECT_EQ(e[1].rect, row.rect) << row.flags;
    }
}

TEST(DialogLayout, SpareRoomIsSharedEquallyByTheScalingRowsAndColumns) {
    std::vector<LayoutElement> rows = {Group(-1, 0), Gadget(0, BFV_SCALEFIT, 10, 10), Gadget(0, 0, 10, 10),
                                       Gadget(0, BFV_SCALEFIT, 10, 10)};
    SolveLayout(rows, 10, 61);
    // 31 spare pixels: 16 to the first scaling row, 15 to the second.
    EXPECT_EQ(rows[1].rect, (LayoutRect{0, 0, 10, 26}));
    EXPECT_EQ(rows[2].rect, (LayoutRect{0, 26, 10, 10}));
    EXPECT_EQ(rows[3].rect, (LayoutRect{0, 36, 10, 25}));

    // Two columns, a fixed one and one that scales, with spacing; a third element starts the second row.
    std::vector<LayoutElement> grid = {Group(-1, 0, 2), Gadget(0, BFH_FIT, 30, 10),
                                       Gadget(0, BFH_SCALEFIT, 50, 10), Gadget(0, BFH_FIT, 20, 12)};
    grid[0].space_x = 10;
    grid[0].space_y = 2;
    grid[0].border = {1, 2, 3, 4};
    const LayoutSize minimum = MinimumLayoutSizes(grid)[0];
    EXPECT_EQ(minimum, (LayoutSize{1 + 30 + 10 + 50 + 3, 2 + 10 + 2 + 12 + 4}));
    SolveLayout(grid, 200, 30);
    EXPECT_EQ(grid[1].rect, (LayoutRect{1, 2, 30, 10}));
    EXPECT_EQ(grid[2].rect, (LayoutRect{41, 2, 200 - 41 - 3, 10}));
    EXPECT_EQ(grid[3].rect, (LayoutRect{1, 14, 30, 12}));

    // Without a scaling row the spare height stays unused below the rows.
    std::vector<LayoutElement> fixed = {Group(-1, 0), Gadget(0, BFV_FIT, 10, 10)};
    SolveLayout(fixed, 10, 100);
    EXPECT_EQ(fixed[1].rect, (LayoutRect{0, 0, 10, 10}));
}

TEST(DialogLayout, NestedGroupsLayOutInsideTheirCell) {
    std::vector<LayoutElement> e = {Group(-1, 0), Group(0, BFH_SCALEFIT | BFV_SCALEFIT),
                                    Gadget(1, BFH_SCALEFIT | BFV_SCALEFIT, 5, 5), Gadget(0, BFH_LEFT, 20, 8)};
    e[1].border = {4, 4, 4, 4};
    SolveLayout(e, 100, 58);
    EXPECT_EQ(e[1].rect, (LayoutRect{0, 0, 100, 50}));
    EXPECT_EQ(e[2].rect, (LayoutRect{4, 4, 92, 42}));
    EXPECT_EQ(e[3].rect, (LayoutRect{0, 50, 20, 8}));
    // An empty group is its border; no elements: nothing to place.
    std::vector<LayoutElement> empty = {Group(-1, 0)};
    empty[0].border = {2, 3, 4, 5};
    EXPECT_EQ(SolveLayout(empty, 0, 0), (LayoutSize{6, 8}));
    std::vector<LayoutElement> none;
    EXPECT_EQ(SolveLayout(none, 10, 10), (LayoutSize{}));
}

TEST(DialogLayout, HiddenElementsTakeNoRoom) {
    // Three rows; the middle one, a group with a gadget, is hidden.
    std::vector<LayoutElement> e = {Group(-1, 0), Gadget(0, BFH_FIT, 30, 10), Group(0, BFH_SCALEFIT),
                                    Gadget(2, BFH_FIT, 80, 40), Gadget(0, BFH_FIT, 20, 12)};
    e[0].space_y = 5;
    e[2].hidden = true;
    EXPECT_EQ(MinimumLayoutSizes(e)[0], (LayoutSize{30, 10 + 5 + 12}));
    SolveLayout(e, 0, 0);
    EXPECT_EQ(e[4].rect, (LayoutRect{0, 15, 30, 12}));
    EXPECT_EQ(e[2].rect, LayoutRect());
    EXPECT_EQ(e[3].rect, LayoutRect());
    EXPECT_FALSE(LayoutElementShown(e, 3));
    EXPECT_TRUE(LayoutElementShown(e, 4));
    // Shown again, it takes its row back.
    e[2].hidden = false;
    SolveLayout(e, 0, 0);
    EXPECT_EQ(e[3].rect, (LayoutRect{0, 15, 80, 40}));
    EXPECT_EQ(e[4].rect, (LayoutRect{0, 60, 80, 12}));
    // In a grid, a hidden element's cell goes to the next element.
    std::vector<LayoutElement> grid = {Group(-1, 0, 2), Gadget(0, 0, 10, 10), Gadget(0, 0, 20, 10),
                                       Gadget(0, 0, 30, 10)};
    grid[1].hidden = true;
    SolveLayout(grid, 0, 0);
    EXPECT_EQ(grid[2].rect, (LayoutRect{0, 0, 20, 10}));
    EXPECT_EQ(grid[3].rect, (LayoutRect{20, 0, 30, 10}));
}

TEST(DialogLayout, AScrollGroupAsksItsOwnHeightAndItsContentKeepsItsMinimum) {
    std::vector<LayoutElement> e = {Group(-1, 0), Group(0, BFH_SCALEFIT | BFV_SCALEFIT),
                                    Gadget(1, BFH_SCALEFIT, 100, 400), Gadget(0, BFH_FIT, 20, 10)};
    e[1].scroll_vertical = true;
    e[1].min_height = 300;
    // The group's width holds its bar beside the content.
    EXPECT_EQ(MinimumLayoutSizes(e)[1], (LayoutSize{100 + kScrollBarWidth, 300}));
    SolveLayout(e, 0, 0);
    EXPECT_EQ(e[1].rect, (LayoutRect{0, 0, 100 + kScrollBarWidth, 300}));
    EXPECT_EQ(e[1].content_height, 400);
    EXPECT_EQ(e[2].rect, (LayoutRect{0, 0, 100, 400}));
    EXPECT_EQ(e[3].rect, (LayoutRect{0, 300, 100 + kScrollBarWidth, 10}));
    // Scrolled, the content lies up by the offset, which stays within the hidden 100 pixels.
    for (const auto& [offset, kept] : {std::pair{40, 40}, std::pair{1000, 100}, std::pair{-5, 0}}) {
        e[1].scroll_y = offset;
        SolveLayout(e, 0, 0);
        EXPECT_EQ(e[1].scroll_y, kept) << offset;
        EXPECT_EQ(e[2].rect, (LayoutRect{0, -kept, 100, 400})) << offset;
        EXPECT_EQ(e[3].rect.y, 300) << offset;
    }
    // Content exactly as tall as the group fits: across the whole width, nothing to scroll.
    e[2].min_height = 300;
    e[1].scroll_y = 50;
    SolveLayout(e, 0, 0);
    EXPECT_EQ(e[1].content_height, 300);
    EXPECT_EQ(e[1].scroll_y, 0);
    EXPECT_EQ(e[2].rect, (LayoutRect{0, 0, 100 + kScrollBarWidth, 300}));
    // One pixel taller, the bar takes its width again.
    e[2].min_height = 301;
    SolveLayout(e, 0, 0);
    EXPECT_EQ(e[2].rect, (LayoutRect{0, 0, 100, 301}));
    // Taller than its content, the content scales into it, across the whole width: no bar.
    e[2].min_height = 400;
    e[2].flags = BFH_SCALEFIT | BFV_SCALEFIT;
    SolveLayout(e, 100, 610);
    EXPECT_EQ(e[1].rect.height, 600);
    EXPECT_EQ(e[1].scroll_y, 0);
    EXPECT_EQ(e[2].rect, (LayoutRect{0, 0, 100 + kScrollBarWidth, 600}));
}

TEST(DialogLayout, AFilterRowOfNineColumnsSharesItsSpareWidthAmongTheFillingSliders) {
    // Label, combo, label, field, slider, label, field, slider and a group holding a right-aligned text,
    // with 8 pixels between them and a border of 14 left and right.
    std::vector<LayoutElement> e = {Group(-1, BFH_SCALEFIT | BFV_SCALEFIT), Group(0, BFH_SCALEFIT, 9)};
    e[1].border = {14, 8, 14, 0};
    e[1].space_x = 8;
    const Int32 widths[] = {70, 240, 80, 65, 180, 30, 65, 180, 0};
    const Int32 flags[] = {BFH_LEFT, BFH_LEFT, BFH_LEFT,     BFH_LEFT,    BFH_SCALEFIT,
                           BFH_LEFT, BFH_LEFT, BFH_SCALEFIT, BFH_SCALEFIT};
    for (int i = 0; i < 9; ++i) e.push_back(i == 8 ? Group(1, flags[i]) : Gadget(1, flags[i], widths[i], 20));
    e.push_back(Gadget(10, BFH_RIGHT, 160, 18));
    const Int32 minimum = 14 + 70 + 240 + 80 + 65 + 180 + 30 + 65 + 180 + 160 + 8 * 8 + 14;
    EXPECT_EQ(MinimumLayoutSizes(e)[1].width, minimum);
    SolveLayout(e, minimum + 300, 0);
    // The three scaling columns take 100 pixels each.
    EXPECT_EQ(e[6].rect.width, 280);
    EXPECT_EQ(e[9].rect.width, 280);
    EXPECT_EQ(e[10].rect.width, 260);
    // Right-aligned across its one-column group, centred in the row of 20.
    EXPECT_EQ(e[11].rect, (LayoutRect{minimum + 300 - 14 - 160, 9, 160, 18}));
    EXPECT_EQ(e[2].rect, (LayoutRect{14, 8, 70, 20}));
}

}  // namespace
}  // namespace cinema
