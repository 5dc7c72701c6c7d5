// The host's tree view (custom GUI 1000475): a list of the rows that a plugin's callback table yields from
// its root, in one column, scrolled by the wheel and its bar, with alternating row colours and the selected
// rows in the interface's selection colour (1002). The plugin's callbacks answer what the tree holds and
// decide what a mouse press does; every callback it leaves alone keeps the host's default.
#pragma once

#include <memory>
#include <vector>

#include "host/container.h"
#include "host/custom_gui.h"
#include "host/dialog.h"
#include "host/string.h"
#include "host/types.h"

namespace cinema {

class GeUserArea;

inline constexpr Int32 CUSTOMGUI_TREEVIEW = 1000475;

// Settings of the tree view (bools in the settings container of AddCustomGui): a border around the list, a
// column header, a fixed layout, alternating row colours, and no renaming of rows.
inline constexpr Int32 TREEVIEW_BORDER = FourCharCode('b', 'r', 'd', 'r');
inline constexpr Int32 TREEVIEW_HAS_HEADER = FourCharCode('t', 'v', 'h', 'h');
inline constexpr Int32 TREEVIEW_FIXED_LAYOUT = FourCharCode('t', 'v', 'f', 'l');
inline constexpr Int32 TREEVIEW_ALTERNATE_BG = FourCharCode('t', 'v', 'a', 'b');
inline constexpr Int32 TREEVIEW_NO_RENAME = FourCharCode('t', 'v', 'n', 'm');

// The column type of a tree column (the layout container holds the column id with its type).
inline constexpr Int32 LV_TREE = FourCharCode('t', 'r', 'e', 'e');

// Rows beyond this many are not listed (a callback table whose rows never end).
inline constexpr Int32 kMaxTreeViewRows = 1 << 20;

// The callbacks of a tree view. `root` and `user_data` are those given to SetRoot, `row` a row the callbacks
// answered.
class TreeViewFunctions {
public:
    virtual ~TreeViewFunctions() = default;

    virtual void* GetFirst(void* root, void* user_data) = 0;
    virtual void* GetDown(void* root, void* user_data, void* row) { return nullptr; }
    virtual void* GetNext(void* root, void* user_data, void* row) = 0;
    virtual void* GetPred(void* root, void* user_data, void* row) { return nullptr; }
    // Whether the row shows its children; closed by default.
    virtual bool IsOpened(void* root, void* user_data, void* row) { return false; }
    // The row's height in pixels; by default the area's font height and 4.
    virtual Int32 GetLineHeight(void* root, void* user_data, void* row, Int32 column, GeUserArea* area);
    virtual bool IsSelected(void* root, void* user_data, void* row) { return false; }
    // `mode`: SELECTION_NEW, SELECTION_ADD or SELECTION_SUB (document.h); a null row clears the selection.
    virtual void Select(void* root, void* user_data, void* row, Int32 mode) {}
    virtual String GetName(void* root, void* user_data, void* row) { return String(); }
    // A mouse press on the row (`mouse` the input event); true when the plugin handled it. Unhandled, a
    // left press selects the row alone.
    virtual bool MouseDown(void* root, void* user_data, void* row, Int32 column, const BaseContainer& mouse,
                           bool right_button) {
        return false;
    }
};

class TreeViewCustomGui : public BaseCustomGui {
public:
    TreeViewCustomGui(Int32 id, const BaseContainer& settings);
    ~TreeViewCustomGui() override;
    // Host side: the tree view of a dialog's gadget; null when the host refuses (FailNextTreeViewCreations).
    static std::unique_ptr<TreeViewCustomGui> Make(Int32 id, const BaseContainer& settings);

    // The columns: the layout holds (column id, column type) pairs. The tree view shows one column; false
    // for another count.
    bool SetLayout(Int32 columns, const BaseContainer& layout);
    void SetRoot(void* root, TreeViewFunctions* functions, void* user_data);
    // Reads the rows anew and redraws.
    void Refresh();
    // Scrolls so that the row is in view; false when it is not a shown row.
    bool MakeVisible(void* row);

    // Host side: the rows shown (depth first, the children of open rows after them), the first row in
    // view, the refreshes asked for, and a mouse press on the shown row of the index (false when there is
    // none).
    std::vector<void*> ShownRows() const;
    Int32 FirstRowInView() const { return scroll_; }
    Int32 RefreshCount() const { return refreshes_; }
    Int32 ColumnId() const { return column_id_; }
    bool PressRow(Int32 index, bool right_button = false);

    LayoutSize MinimumSize() const override;
    void DrawGui(GeUserArea& area) override;
    // A wheel turn scrolls three rows a notch while not every row is in view; a left press on the bar puts
    // the thumb under the pointer, one on a row presses it (PressRow).
    bool GuiInput(GeUserArea& area, const BaseContainer& msg) override;
    // The bar at the list's right while not every row is in view (area pixels; offset, visible and content
    // in rows).
    ScrollGroupBar ScrollBar() const;

private:
    struct Row {
        void* row = nullptr;
        Int32 depth = 0;
    };
    std::vector<Row> ListRows() const;
    Int32 LineHeight(void* row) const;
    Int32 ListTop() const;
    // The height the rows have, and the first row from which every later one is in view.
    Int32 RowsRoom() const;
    Int32 LastFirstRow(const std::vector<Row>& rows) const;

    Int32 column_id_ = 0;
    void* root_ = nullptr;
    TreeViewFunctions* functions_ = nullptr;
    void* user_data_ = nullptr;
    Int32 scroll_ = 0;
    Int32 refreshes_ = 0;
};

// Failure injection: the next `count` tree views a dialog asks for are not made.
void FailNextTreeViewCreations(int count);

}  // namespace cinema
