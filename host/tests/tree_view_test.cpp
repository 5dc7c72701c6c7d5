/*
 * Checks a tree view list against a small in-memory tree, without opening a window. The fixture
 * builds the list with one tree column and hands it a vector of rows as root; the list reads the
 * rows through a callback object, which also records the presses and selections it receives. The
 * tests then drive the list by calls, by synthetic mouse and wheel events, or by a redraw, and
 * read back row order, scroll position, pixels and drawn texts. The rows belong to each test and
 * are linked by raw pointers, so their vectors must stay in place while the list is asked about
 * them.
 */
#include "host/tree_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/document.h"
#include "host/input_events.h"
#include "host/interface_colours.h"
#include "host/user_area.h"

namespace cinema {
namespace {

// A list of named rows, some with children; the callbacks record the presses and selections.
struct Item {
    std::string name;
    // The links own nothing: they point at elements of vectors the test holds, so growing such a
    // vector after linking would leave them dangling.
    Item* next = nullptr;
    Item* previous = nullptr;
    Item* child = nullptr;
    bool open = false;
    bool selected = false;
};

class ListFunctions : public TreeViewFunctions {
public:
    // The root is the vector itself and its first element the first row, so a test passes a vector
    // with at least one item; the other rows are reached through the links, not by index.
    void* GetFirst(void* root, void* user_data) override {
        return static_cast<std::vector<Item>*>(root)->data();
    }
    void* GetDown(void*, void*, void* row) override { return static_cast<Item*>(row)->child; }
    void* GetNext(void*, void*, void* row) override { return static_cast<Item*>(row)->next; }
    void* GetPred(void*, void*, void* row) override { return static_cast<Item*>(row)->previous; }
    bool IsOpened(void*, void*, void* row) override { return static_cast<Item*>(row)->open; }
    bool IsSelected(void*, void*, void* row) override { return static_cast<Item*>(row)->selected; }
    // Keeps one selected row at most among the top-level items, whatever the mode, which is just
    // recorded. Children are not in the root vector, so their flags are not cleared here. A null
    // row clears the selection.
    void Select(void* root, void*, void* row, Int32 mode) override {
        selections.push_back({static_cast<Item*>(row), mode});
        for (Item& item : *static_cast<std::vector<Item>*>(root)) item.selected = false;
        if (row) static_cast<Item*>(row)->selected = true;
    }
    String GetName(void*, void*, void* row) override { return String(static_cast<Item*>(row)->name); }
    bool MouseDown(void*, void* user_data, void* row, Int32 column, const BaseContainer& mouse,
                   bool right) override {
        // The channel is copied out of the event now, as the left or right button is what the
        // tests compare later.
        presses.push_back({static_cast<Item*>(row), column, right, mouse.GetInt32(BFM_INPUT_CHANNEL)});
        // Holds because Show passes the callback object as the user data too.
        EXPECT_EQ(user_data, this);
        return handle_presses;
    }

    struct Press {
        Item* row;
        Int32 column;
        bool right;
        Int32 channel;
    };
    std::vector<Press> presses;
    std::vector<std::pair<Item*, Int32>> selections;
    // The answer MouseDown gives: false leaves the press to the list's own handling, true claims
    // it.
    bool handle_presses = false;
};

// Builds a flat chain in which the first row has no previous and the last no next, all closed and
// unselected.
std::vector<Item> Items(int count) {
    std::vector<Item> items(count);
    for (int i = 0; i < count; ++i) {
        items[i].name = "Row " + std::to_string(i);
        if (i > 0) items[i].previous = &items[i - 1];
        if (i + 1 < count) items[i].next = &items[i + 1];
    }
    // Returning the local vector moves it or builds it in place, so the elements keep their
    // addresses and the links stay valid; a copy would link into the destroyed original.
    return items;
}

class TreeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetInterfaceColours();
        settings_.SetBool(TREEVIEW_BORDER, true);
        settings_.SetBool(TREEVIEW_ALTERNATE_BG, true);
        tree_ = std::make_unique<TreeViewCustomGui>(1001, settings_);
        BaseContainer layout;
        // The key is the column's id and the value its kind; this id 1 is what ColumnId and the
        // recorded presses report later.
        layout.SetInt32(1, LV_TREE);
        ASSERT_TRUE(tree_->SetLayout(1, layout));
    }
    // The default height of 101 leaves 99 pixels inside the one-pixel border. Show refreshes the
    // list itself, so a test that counts refreshes takes its starting count afterwards.
    void Show(std::vector<Item>& items, Int32 width = 120, Int32 height = 101) {
        tree_->SetRoot(&items, &functions_, &functions_);
        ASSERT_TRUE(tree_->Area().SetSize(width, height));
        tree_->Refresh();
    }
    // Height of one row, the same font height plus four that the default line height gives, as the
    // last test checks.
    Int32 Line() const { return tree_->Area().FontHeight() + 4; }

    BaseContainer settings_;
    std::unique_ptr<TreeViewCustomGui> tree_;
    ListFunctions functions_;
};

TEST_F(TreeViewTest, ListsTheRowsDepthFirstThroughOpenRows) {
    std::vector<Item> items = Items(3);
    std::vector<Item> children = Items(2);
    items[1].child = children.data();
    Show(items);
    EXPECT_EQ(tree_->ShownRows(), (std::vector<void*>{&items[0], &items[1], &items[2]}));
    // No refresh follows, so the new order shows that the open state is asked for again when the
    // rows are listed.
    items[1].open = true;
    EXPECT_EQ(tree_->ShownRows(),
              (std::vector<void*>{&items[0], &items[1], &children[0], &children[1], &items[2]}));
    EXPECT_EQ(tree_->ColumnId(), 1);

    // One column only.
    BaseContainer two;
    two.SetInt32(1, LV_TREE);
    two.SetInt32(2, LV_TREE);
    EXPECT_FALSE(tree_->SetLayout(2, two));
    // The count says one column but the container describes none, so this is refused as well.
    EXPECT_FALSE(tree_->SetLayout(1, BaseContainer()));

    // Rows that never end are listed up to the bound.
    std::vector<Item> loop = Items(1);
    // The row is its own successor, so a walk that waits for a null next would never finish.
    loop[0].next = &loop[0];
    tree_->SetRoot(&loop, &functions_, &functions_);
    EXPECT_EQ(tree_->ShownRows().size(), static_cast<std::size_t>(kMaxTreeViewRows));
}

TEST_F(TreeViewTest, APressGoesToTheCallbacksAndUnhandledSelectsTheRow) {
    std::vector<Item> items = Items(4);
    Show(items);
    const Int32 refreshes = tree_->RefreshCount();
    ASSERT_TRUE(tree_->PressRow(2));
    ASSERT_EQ(functions_.presses.size(), 1u);
    EXPECT_EQ(functions_.presses[0].row, &items[2]);
    EXPECT_EQ(functions_.presses[0].column, 1);
    EXPECT_FALSE(functions_.presses[0].right);
    EXPECT_EQ(functions_.presses[0].channel, BFM_INPUT_MOUSELEFT);
    // The host's default: the row alone is selected, and the list redrawn.
    ASSERT_EQ(functions_.selections.size(), 1u);
    EXPECT_EQ(functions_.selections[0], std::make_pair(&items[2], SELECTION_NEW));
    EXPECT_TRUE(items[2].selected);
    EXPECT_GT(tree_->RefreshCount(), refreshes);

    // A right press is the plugin's or nothing; a handled press selects nothing.
    ASSERT_TRUE(tree_->PressRow(0, true));
    EXPECT_TRUE(functions_.presses.back().right);
    EXPECT_EQ(functions_.presses.back().channel, BFM_INPUT_MOUSERIGHT);
    functions_.handle_presses = true;
    ASSERT_TRUE(tree_->PressRow(1));
    // Still the one selection of the first press: neither the unhandled right press nor the
    // handled left one added any.
    EXPECT_EQ(functions_.selections.size(), 1u);

    EXPECT_FALSE(tree_->PressRow(4));
    EXPECT_FALSE(tree_->PressRow(-1));
    // Rows 2, 0 and 1 were pressed; the indexes 4 and -1 lie outside the four rows and never
    // reached the callbacks.
    EXPECT_EQ(functions_.presses.size(), 3u);
}

TEST_F(TreeViewTest, MakeVisibleScrollsTheRowIntoView) {
    std::vector<Item> items = Items(30);
    // Room for five rows inside the border.
    Show(items, 120, 5 * Line() + 2);
    EXPECT_EQ(tree_->FirstRowInView(), 0);
    EXPECT_TRUE(tree_->MakeVisible(&items[4]));
    EXPECT_EQ(tree_->FirstRowInView(), 0);
    EXPECT_TRUE(tree_->MakeVisible(&items[20]));
    // A row below the view becomes the last one shown: 20 - 5 + 1 = 16.
    EXPECT_EQ(tree_->FirstRowInView(), 16);
    EXPECT_TRUE(tree_->MakeVisible(&items[3]));
    // A row above the view becomes the first one shown.
    EXPECT_EQ(tree_->FirstRowInView(), 3);
    Item stranger;
    EXPECT_FALSE(tree_->MakeVisible(&stranger));
    EXPECT_FALSE(tree_->MakeVisible(nullptr));
    // A press counts rows from the first row of the list, wherever the view is scrolled to.
    ASSERT_TRUE(tree_->PressRow(0));
    EXPECT_EQ(functions_.presses.back().row, &items[0]);
}

TEST_F(TreeViewTest, DrawsAlternatingRowsAndTheSelectionInItsColour) {
    std::vector<Item> items = Items(3);
    // Row 2 would have the plain background, as row 0 does, so the selection's colour there cannot
    // be mistaken for the alternate one.
    items[2].selected = true;
    Show(items);
    ASSERT_TRUE(tree_->Area().RedrawArea());
    const BaseBitmap& picture = tree_->Area().GetBitmap();
    const auto pixel = [&picture](Int32 x, Int32 y) {
        Int32 r = 0, g = 0, b = 0;
        picture.GetPixel(x, y, r, g, b);
        return std::vector<Int32>{r, g, b};
    };
    Int32 r = 0, g = 0, b = 0;
    ASSERT_TRUE(GetInterfaceColour(kInterfaceColourFieldBackground, r, g, b));
    // The samples are taken at mid-height of each row, the leading 1 being the top border.
    EXPECT_EQ(pixel(100, 1 + Line() / 2), (std::vector<Int32>{r, g, b}));
    EXPECT_NE(pixel(100, 1 + Line() + Line() / 2), (std::vector<Int32>{r, g, b}));
    ASSERT_TRUE(GetInterfaceColour(kInterfaceColourSelection, r, g, b));
    EXPECT_EQ(pixel(100, 1 + 2 * Line() + Line() / 2), (std::vector<Int32>{r, g, b}));
    // Below the rows: the list's background; the border around it.
    EXPECT_NE(pixel(0, 50), pixel(100, 99));
    std::vector<std::string> texts;
    for (const DrawnText& t : tree_->Area().DrawnTexts()) texts.push_back(t.text.Utf8());
    EXPECT_EQ(texts, (std::vector<std::string>{"Row 0", "Row 1", "Row 2"}));
    // One pixel of border and four of indent before the name.
    EXPECT_EQ(tree_->Area().DrawnTexts()[2].x, 1 + 4);
}

// A list longer than its area shows a bar at its right, scrolls three rows a notch of the wheel and to where
// its bar is pressed, and draws each name in its row, left of the bar. A list that shows every row leaves
// the wheel to the window.
TEST_F(TreeViewTest, AListLongerThanItsAreaScrollsByTheWheelAndItsBar) {
    std::vector<Item> few = Items(3);
    Show(few);
    GeUserArea& area = tree_->Area();
    EXPECT_FALSE(tree_->ScrollBar().shown);
    EXPECT_FALSE(area.InputEvent(MakeWheelEvent(60, 20, -120)));

    std::vector<Item> items = Items(30);
    Show(items, 120, 5 * Line() + 2);
    const ScrollGroupBar bar = tree_->ScrollBar();
    ASSERT_TRUE(bar.shown);
    EXPECT_EQ(bar.track, (LayoutRect{120 - 1 - kScrollBarWidth, 1, kScrollBarWidth, 5 * Line()}));
    // The thumb takes the share of the track that the view has of the list, 5 rows of 30, but no
    // less than the minimum. With a line of 18 the track is 90 high and the share 90 * 5 / 30 =
    // 15.
    EXPECT_EQ(bar.thumb.height, std::max(kScrollThumbMinimum, 5 * Line() * 5 / 30));
    EXPECT_EQ(bar.thumb.y, 1);
    ASSERT_TRUE(area.RedrawArea());
    for (const DrawnText& t : area.DrawnTexts())
        EXPECT_LE(t.box_x + t.box_width, bar.track.x) << t.text.Utf8();

    const struct {
        Int32 delta;
        Int32 first;
    } turns[] = {{-120, 3}, {-240, 9}, {120, 6}, {-12000, 25}, {12000, 0}};
    for (const auto& turn : turns) {
        EXPECT_TRUE(area.InputEvent(MakeWheelEvent(60, 20, turn.delta))) << turn.delta;
        EXPECT_EQ(tree_->FirstRowInView(), turn.first) << turn.delta;
    }
    ASSERT_TRUE(area.RedrawArea());
    EXPECT_EQ(area.DrawnTexts().front().text.Utf8(), "Row 0");
    // A press at the bar's foot shows the last rows; one on a row presses that row.
    EXPECT_TRUE(area.InputEvent(MakeMouseEvent(bar.track.x + 5, bar.track.y + bar.track.height - 1)));
    EXPECT_EQ(tree_->FirstRowInView(), 25);
    // The thumb is asked for anew, since bar is a copy taken before the scrolling; its track still
    // holds.
    EXPECT_TRUE(tree_->ScrollBar().thumb.y + tree_->ScrollBar().thumb.height ==
                bar.track.y + bar.track.height);
    // This point lies in the second row in view, and with row 25 on top that is row 26.
    EXPECT_TRUE(area.InputEvent(MakeMouseEvent(30, 1 + Line() + 2)));
    ASSERT_FALSE(functions_.presses.empty());
    EXPECT_EQ(functions_.presses.back().row, &items[26]);
}

TEST(TreeViewFunctions, TheDefaultLineHeightIsTheFontAndFour) {
    // Overriding these two is enough to create the object, so the line height comes from the base
    // class.
    struct Flat : TreeViewFunctions {
        void* GetFirst(void*, void*) override { return nullptr; }
        void* GetNext(void*, void*, void*) override { return nullptr; }
    } flat;
    GeUserArea area;
    EXPECT_EQ(flat.GetLineHeight(nullptr, nullptr, nullptr, 1, &area), area.FontHeight() + 4);
    // Without an area there is no font to measure, and a fixed 16 is given.
    EXPECT_EQ(flat.GetLineHeight(nullptr, nullptr, nullptr, 1, nullptr), 16);
}

}  // namespace
}  // namespace cinema
