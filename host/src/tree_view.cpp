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

std::atomic<int> g_fail_creations{0};

// Rows of a tree are indented by this much per level.
constexpr Int32 kIndentPerLevel = 12;
constexpr Int32 kTextInset = 4;
constexpr Int32 kMaxLineHeight = 4096;

Vector Colour(Int32 id, const Vector& fallback) {
    Int32 r = 0, g = 0, b = 0;
    return GetInterfaceColour(id, r, g, b) ? Vector(r, g, b) * (1.0 / 255.0) : fallback;
}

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

std::unique_ptr<TreeViewCustomGui> TreeViewCustomGui::Make(Int32 id, const BaseContainer& settings) {
    if (detail::TakeInjectedFailure(g_fail_creations)) return nullptr;
    return std::make_unique<TreeViewCustomGui>(id, settings);
}

bool TreeViewCustomGui::SetLayout(Int32 columns, const BaseContainer& layout) {
    if (columns != 1 || layout.Size() < 1) return false;
    column_id_ = layout.GetIndexId(0);
    return true;
}

void TreeViewCustomGui::SetRoot(void* root, TreeViewFunctions* functions, void* user_data) {
    root_ = root;
    functions_ = functions;
    user_data_ = user_data;
    scroll_ = 0;
}

std::vector<TreeViewCustomGui::Row> TreeViewCustomGui::ListRows() const {
    std::vector<Row> rows;
    if (!functions_) return rows;
    std::vector<void*> parents;
    void* row = functions_->GetFirst(root_, user_data_);
    while (row && rows.size() < static_cast<std::size_t>(kMaxTreeViewRows)) {
        rows.push_back({row, static_cast<Int32>(parents.size())});
        void* child = functions_->IsOpened(root_, user_data_, row)
                          ? functions_->GetDown(root_, user_data_, row)
                          : nullptr;
        if (child) {
            parents.push_back(row);
            row = child;
            continue;
        }
        void* next = functions_->GetNext(root_, user_data_, row);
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
    scroll_ = std::clamp(scroll_, 0, std::max(count - 1, 0));
    Area().Redraw();
}

bool TreeViewCustomGui::MakeVisible(void* row) {
    const std::vector<Row> rows = ListRows();
    const auto it = std::find_if(rows.begin(), rows.end(), [row](const Row& r) { return r.row == row; });
    if (!row || it == rows.end()) return false;
    const auto index = static_cast<Int32>(it - rows.begin());
    const Int32 border = GetSettings().GetBool(TREEVIEW_BORDER) ? 1 : 0;
    const Int32 room = Area().GetHeight() - ListTop() - border;
    if (index < scroll_) {
        scroll_ = index;
    } else {
        Int32 used = 0;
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
    const BaseContainer mouse =
        MakeMouseEvent(kTextInset, y, false, 0, right_button ? BFM_INPUT_MOUSERIGHT : BFM_INPUT_MOUSELEFT);
    if (!functions_->MouseDown(root_, user_data_, row, column_id_, mouse, right_button) && !right_button) {
        functions_->Select(root_, user_data_, row, SELECTION_NEW);
        Refresh();
    }
    return true;
}

LayoutSize TreeViewCustomGui::MinimumSize() const {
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
    Int32 y = ListTop();
    for (Int32 i = scroll_; i < static_cast<Int32>(rows.size()) && y < height - inset; ++i) {
        void* row = rows[i].row;
        const Int32 line = LineHeight(row);
        const bool selected = functions_->IsSelected(root_, user_data_, row);
        const Vector& fill = selected ? selection : alternate && i % 2 == 1 ? stripe : base;
        area.SetPen(fill);
        area.FillRectangle(inset, y, width - 1 - inset, std::min(y + line, height - inset) - 1);
        area.SetTextColours(selected ? selected_text : text, fill);
        area.DrawText(functions_->GetName(root_, user_data_, row),
                      inset + kTextInset + kIndentPerLevel * rows[i].depth,
                      y + (line - area.FontHeight()) / 2);
        y += line;
    }
    if (border) {
        area.SetPen(rule);
        area.DrawLine(0, 0, width - 1, 0);
        area.DrawLine(0, height - 1, width - 1, height - 1);
        area.DrawLine(0, 0, 0, height - 1);
        area.DrawLine(width - 1, 0, width - 1, height - 1);
    }
}

void FailNextTreeViewCreations(int count) {
    g_fail_creations = count;
}

}  // namespace cinema
