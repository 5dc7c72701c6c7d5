/*
 * Shows a one-column tree whose rows come from the caller's TreeViewFunctions. The rows are not
 * cached: ListRows walks the callbacks into a flat list, and drawing, hit testing and the scroll
 * bar work on its indices. scroll_ is the index of the top row in that list, not a pixel offset,
 * so it has to be clamped again when rows or sizes change. SetLayout and SetRoot supply the column
 * id and callbacks that the rest passes on.
 */
#include "host/tree_view.h"

#include <algorithm>
#include <atomic>

#include "failure_injection.h"
#include "host/document.h"
#include "host/input_events.h"
#include "host/interface_colours.h"
#include "host/user_area.h"

namespace cinema {

namespace {

// Set by FailNextTreeViewCreations and tested in Make.
std::atomic<int> g_fail_creations{0};

// Rows of a tree are indented by this much per level.
constexpr Int32 kIndentPerLevel = 12;
constexpr Int32 kTextInset = 4;
constexpr Int32 kMaxLineHeight = 4096;
// Rows a notch of the wheel scrolls.
constexpr Int32 kWheelRows = 3;

// Scales channels from 0-255 to 0-1, the range the fallback colours use.
Vector Colour(Int32 id, const Vector& fallback) {
    Int32 r = 0, g = 0, b = 0;
    return GetInterfaceColour(id, r, g, b) ? Vector(r, g, b) * (1.0 / 255.0) : fallback;
}

// Linear blend: t = 0 gives a, t = 1 gives b.
Vector Mix(const Vector& a, const Vector& b, Float t) {
    return a * (1.0 - t) + b * t;
}

}  // namespace

Int32 TreeViewFunctions::GetLineHeight(void* root, void* user_data, void* row, Int32 column,
                                       GeUserArea* area) {
    return area ? area->FontHeight() + 4 : 16;
}

TreeViewCustomGui::TreeViewCustomGui(Int32 id, const BaseContainer& settings)
    : BaseCustomGui(id, CUSTOMGUI_TREEVIEW, settings) {}

TreeViewCustomGui::~TreeViewCustomGui() = default;

// Returns null when a failure is injected, so callers must test the result.
std::unique_ptr<TreeViewCustomGui> TreeViewCustomGui::Make(Int32 id, const BaseContainer& settings) {
    if (detail::TakeInjectedFailure(g_fail_creations)) return nullptr;
    return std::make_unique<TreeViewCustomGui>(id, settings);
}

// Accepts a single column, whose id is that of the layout's first entry. A refused layout leaves
// the current column id in place.
bool TreeViewCustomGui::SetLayout(Int32 columns, const BaseContainer& layout) {
    if (columns != 1 || layout.Size() < 1) return false;
    column_id_ = layout.GetIndexId(0);
    return true;
}

// Keeps the pointers as given for later callbacks, so they must stay valid while the view uses
// them. The new tree starts at its top.
void TreeViewCustomGui::SetRoot(void* root, TreeViewFunctions* functions, void* user_data) {
    root_ = root;
    functions_ = functions;
    user_data_ = user_data;
    scroll_ = 0;
}

// Walks the tree depth first, parents before children. The stack of open parents gives each row's
// depth and the way back up.
std::vector<TreeViewCustomGui::Row> TreeViewCustomGui::ListRows() const {
    std::vector<Row> rows;
    if (!functions_) return rows;
    std::vector<void*> parents;
    void* row = functions_->GetFirst(root_, user_data_);
    // The cap also ends the walk if the callbacks link rows in a circle.
    while (row && rows.size() < static_cast<std::size_t>(kMaxTreeViewRows)) {
        rows.push_back({row, static_cast<Int32>(parents.size())});
        // Children of a closed row are not asked for, so they take no place in the list.
        void* child = functions_->IsOpened(root_, user_data_, row)
                          ? functions_->GetDown(root_, user_data_, row)
                          : nullptr;
        if (child) {
            parents.push_back(row);
            row = child;
            continue;
        }
        void* next = functions_->GetNext(root_, user_data_, row);
        // Climbs until some ancestor has a next sibling. With A open over A1 and followed by B, A1
        // has no sibling, A is popped, and B comes next at depth 0.
        while (!next && !parents.empty()) {
            next = functions_->GetNext(root_, user_data_, parents.back());
            parents.pop_back();
        }
        row = next;
    }
    return rows;
}

std::vector<void*> TreeViewCustomGui::ShownRows() const {
    std::vector<void*> rows;
    for (const Row& r : ListRows()) rows.push_back(r.row);
    return rows;
}

Int32 TreeViewCustomGui::LineHeight(void* row) const {
    GeUserArea* area = const_cast<GeUserArea*>(&Area());
    const Int32 height = functions_ ? functions_->GetLineHeight(root_, user_data_, row, column_id_, area)
                                    : area->FontHeight() + 4;
    // A height of at least 1 makes each row advance the position in the loops that add up heights.
    return std::clamp(height, 1, kMaxLineHeight);
}

// The border's pixel, then the header's line.
Int32 TreeViewCustomGui::ListTop() const {
    const Int32 border = GetSettings().GetBool(TREEVIEW_BORDER) ? 1 : 0;
    return border + (GetSettings().GetBool(TREEVIEW_HAS_HEADER) ? Area().FontHeight() + 4 : 0);
}

void TreeViewCustomGui::Refresh() {
    ++refreshes_;
    const auto count = static_cast<Int32>(ListRows().size());
    // Only keeps scroll_ on an existing row, or 0 for an empty list; DrawGui applies the tighter
    // limit that depends on the view's height.
    scroll_ = std::clamp(scroll_, 0, std::max(count - 1, 0));
    Area().Redraw();
}

bool TreeViewCustomGui::MakeVisible(void* row) {
    const std::vector<Row> rows = ListRows();
    const auto it = std::find_if(rows.begin(), rows.end(), [row](const Row& r) { return r.row == row; });
    // A row under a closed parent is not in the list, so it cannot be made visible and gives
    // false.
    if (!row || it == rows.end()) return false;
    const auto index = static_cast<Int32>(it - rows.begin());
    const Int32 border = GetSettings().GetBool(TREEVIEW_BORDER) ? 1 : 0;
    const Int32 room = Area().GetHeight() - ListTop() - border;
    if (index < scroll_) {
        // A row above the view becomes the top row.
        scroll_ = index;
    } else {
        Int32 used = 0;
        // Adds the heights from the top row to the wanted one, then drops rows from the top until
        // they fit. With 20-pixel rows, room for 60, scroll_ 0 and index 4, 100 shrinks to 60 and
        // scroll_ ends at 2. A row taller than the room stops as the top row.
        for (Int32 i = scroll_; i <= index; ++i) used += LineHeight(rows[i].row);
        while (used > room && scroll_ < index) used -= LineHeight(rows[scroll_++].row);
    }
    Area().Redraw();
    return true;
}

bool TreeViewCustomGui::PressRow(Int32 index, bool right_button) {
    const std::vector<Row> rows = ListRows();
    if (!functions_ || index < 0 || index >= static_cast<Int32>(rows.size())) return false;
    void* row = rows[index].row;
    Int32 y = ListTop();
    for (Int32 i = scroll_; i < index; ++i) y += LineHeight(rows[i].row);
    // Hands the callback an event placed at the row's top, not at the pointer's real position.
    const BaseContainer mouse =
        MakeMouseEvent(kTextInset, y, false, 0, right_button ? BFM_INPUT_MOUSERIGHT : BFM_INPUT_MOUSELEFT);
    // MouseDown gets both buttons first. If it declines, a left press selects the row, while a
    // right press does nothing more.
    if (!functions_->MouseDown(root_, user_data_, row, column_id_, mouse, right_button) && !right_button) {
        functions_->Select(root_, user_data_, row, SELECTION_NEW);
        Refresh();
    }
    return true;
}

// Can be zero or negative when the area is lower than the header and border.
Int32 TreeViewCustomGui::RowsRoom() const {
    const Int32 border = GetSettings().GetBool(TREEVIEW_BORDER) ? 1 : 0;
    return Area().GetHeight() - ListTop() - border;
}

// Finds the furthest useful scroll position by fitting rows backwards from the end. Ten 20-pixel
// rows in a room of 70 give 7, as three fit; 0 means that the whole list fits.
Int32 TreeViewCustomGui::LastFirstRow(const std::vector<Row>& rows) const {
    const Int32 room = RowsRoom();
    Int32 used = 0;
    auto first = static_cast<Int32>(rows.size());
    while (first > 0 && used + LineHeight(rows[first - 1].row) <= room) used += LineHeight(rows[--first].row);
    // If not even the last row fits, first is still the row count, so this brings it back to the
    // last row, or to 0 for an empty list.
    return std::min(first, std::max(static_cast<Int32>(rows.size()) - 1, 0));
}

ScrollGroupBar TreeViewCustomGui::ScrollBar() const {
    ScrollGroupBar bar;
    const std::vector<Row> rows = ListRows();
    const Int32 last = LastFirstRow(rows);
    const Int32 room = RowsRoom();
    // With nothing to scroll or no room, the bar keeps its default state. Past this point last and
    // count are positive, so both can divide.
    if (last <= 0 || room <= 0) return bar;
    const Int32 inset = GetSettings().GetBool(TREEVIEW_BORDER) ? 1 : 0;
    const auto count = static_cast<Int32>(rows.size());
    bar.shown = true;
    bar.track = {Area().GetWidth() - inset - kScrollBarWidth, ListTop(), kScrollBarWidth, room};
    // The thumb is the share of the rows in view, at the share scrolled past.
    const Int32 shown = count - last;
    // With room 200, 10 rows and last 6, the thumb is 200 * 4 / 10 = 80 long before the minimum
    // applies, and at row 3 it sits 120 * 3 / 6 = 60 down. Taking the smaller of minimum and room
    // keeps the clamp's bounds in order in a low view.
    const Int32 length = std::clamp(static_cast<Int32>(Int64(room) * shown / count),
                                    std::min(kScrollThumbMinimum, room), room);
    // scroll_ may still exceed last here, since Refresh clamps it just to the row count.
    const Int32 at = std::clamp(scroll_, 0, last);
    bar.thumb = {bar.track.x, bar.track.y + static_cast<Int32>(Int64(room - length) * at / last),
                 kScrollBarWidth, length};
    bar.offset = at;
    bar.visible = shown;
    bar.content = count;
    return bar;
}

bool TreeViewCustomGui::GuiInput(GeUserArea& area, const BaseContainer& msg) {
    if (msg.GetInt32(BFM_INPUT_DEVICE) != BFM_INPUT_MOUSE || !functions_) return false;
    const Int32 channel = msg.GetInt32(BFM_INPUT_CHANNEL);
    const Int32 last = LastFirstRow(ListRows());
    if (channel == BFM_INPUT_MOUSEWHEEL) {
        // Three rows a notch; a list that shows all its rows leaves the wheel to the window.
        if (last <= 0) return false;
        // A value of -120 moves 3 rows down and 40 moves 1 row up. The Int64 arithmetic keeps
        // large values from overflowing.
        const Int64 rows = -Int64(msg.GetInt32(BFM_INPUT_VALUE)) * kWheelRows / 120;
        scroll_ = static_cast<Int32>(std::clamp<Int64>(scroll_ + rows, 0, last));
        area.Redraw();
        return true;
    }
    if (channel != BFM_INPUT_MOUSELEFT && channel != BFM_INPUT_MOUSERIGHT) return false;
    Int32 x = msg.GetInt32(BFM_INPUT_X), y = msg.GetInt32(BFM_INPUT_Y);
    // From here on x and y are in the area's own coordinates, like the bar and the rows.
    area.Global2Local(&x, &y);
    const ScrollGroupBar bar = ScrollBar();
    if (bar.shown && bar.track.Contains(x, y)) {
        // A press on the bar puts the thumb's middle under the pointer.
        const Int32 free = std::max(bar.track.height - bar.thumb.height, 1);
        const Int32 top = std::clamp(y - bar.track.y - bar.thumb.height / 2, 0, free);
        // Inverts the thumb placement in ScrollBar; free / 2 rounds to the nearest row. With free
        // 120 and last 6, top 50 gives (300 + 60) / 120 = 3.
        scroll_ = static_cast<Int32>((Int64(top) * last + free / 2) / free);
        area.Redraw();
        return true;
    }
    const std::vector<Row> rows = ListRows();
    Int32 top = ListTop();
    // Walks down from the top row until a line contains y. A press on the header or below the last
    // row meets no row but still counts as handled.
    for (Int32 i = scroll_; i < static_cast<Int32>(rows.size()) && top <= y; ++i) {
        const Int32 line = LineHeight(rows[i].row);
        if (y < top + line) return PressRow(i, channel == BFM_INPUT_MOUSERIGHT);
        top += line;
    }
    return true;
}

LayoutSize TreeViewCustomGui::MinimumSize() const {
    // Leaves height for the header, two lines of text and two spare pixels.
    return {40, ListTop() + 2 * (Area().FontHeight() + 4) + 2};
}

void TreeViewCustomGui::DrawGui(GeUserArea& area) {
    const Int32 width = area.GetWidth();
    const Int32 height = area.GetHeight();
    const Vector base = Colour(kInterfaceColourFieldBackground, Vector(0.11, 0.11, 0.12));
    const Vector text = Colour(kInterfaceColourText, Vector(0.8, 0.8, 0.8));
    const Vector selection = Colour(kInterfaceColourSelection, Vector(0.23, 0.43, 0.82));
    const Vector selected_text = Colour(kInterfaceColourSelectedText, Vector(1.0, 1.0, 1.0));
    const Vector stripe = Mix(base, text, 0.06);
    const Vector rule = Mix(base, text, 0.25);
    const bool border = GetSettings().GetBool(TREEVIEW_BORDER);
    const bool alternate = GetSettings().GetBool(TREEVIEW_ALTERNATE_BG);
    const Int32 inset = border ? 1 : 0;
    area.SetPen(base);
    area.FillRectangle(0, 0, width - 1, height - 1);
    if (GetSettings().GetBool(TREEVIEW_HAS_HEADER)) {
        area.SetPen(Colour(kInterfaceColourBackground, Vector(0.2, 0.2, 0.2)));
        area.FillRectangle(inset, inset, width - 1 - inset, ListTop() - 1);
    }
    const std::vector<Row> rows = ListRows();
    // Must precede ScrollBar and the row loop, which both use scroll_; a taller view or a shorter
    // list may have lowered the limit since the last draw.
    scroll_ = std::clamp(scroll_, 0, LastFirstRow(rows));
    const ScrollGroupBar bar = ScrollBar();
    // The rows end before the bar; each text in its row.
    const Int32 right = (bar.shown ? bar.track.x : width - inset) - 1;
    Int32 y = ListTop();
    for (Int32 i = scroll_; i < static_cast<Int32>(rows.size()) && y < height - inset; ++i) {
        void* row = rows[i].row;
        const Int32 line = LineHeight(row);
        // functions_ needs no null test here, because ListRows is empty without it.
        const bool selected = functions_->IsSelected(root_, user_data_, row);
        // Stripes follow the index in the list, so a row keeps its shade while scrolling.
        const Vector& fill = selected ? selection : alternate && i % 2 == 1 ? stripe : base;
        area.SetPen(fill);
        // FillRectangle takes inclusive end coordinates, hence the - 1, while the clipping region
        // below takes a width and height.
        area.FillRectangle(inset, y, right, std::min(y + line, height - inset) - 1);
        area.SetTextColours(selected ? selected_text : text, fill);
        // Keeps a long name from running under the scroll bar or into the next row.
        area.SetClippingRegion(inset, y, right - inset + 1, line);
        area.DrawText(functions_->GetName(root_, user_data_, row),
                      inset + kTextInset + kIndentPerLevel * rows[i].depth,
                      y + (line - area.FontHeight()) / 2);
        area.ClearClippingRegion();
        y += line;
    }
    if (bar.shown) {
        const LayoutRect& t = bar.track;
        area.SetPen(Mix(base, text, 0.08));
        area.FillRectangle(t.x, t.y, t.x + t.width - 1, t.y + t.height - 1);
        const LayoutRect& m = bar.thumb;
        area.SetPen(Mix(base, text, 0.45));
        // The thumb is drawn smaller than its rectangle; at a height of 2 or less nothing would
        // remain.
        if (m.height > 2) area.FillRectangle(m.x + 3, m.y + 1, m.x + m.width - 4, m.y + m.height - 2);
    }
    if (border) {
        area.SetPen(rule);
        area.DrawLine(0, 0, width - 1, 0);
        area.DrawLine(0, height - 1, width - 1, height - 1);
        area.DrawLine(0, 0, 0, height - 1);
        area.DrawLine(width - 1, 0, width - 1, height - 1);
    }
}

// Replaces the pending count instead of adding to it.
void FailNextTreeViewCreations(int count) {
    g_fail_creations = count;
}

}  // namespace cinema
