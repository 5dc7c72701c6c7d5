// The "Projector Manager" window: every projector of the active document on one list, kept in step with the
// document, and the handlers behind the list's actions (row commands, groups, renaming, context menus). Each
// handler changes the document, records one undo step where the projectors change, and rebuilds the list.
#pragma once

#include <string>
#include <vector>

#include "host/dialog.h"
#include "host/document.h"
#include "ui/manager/manager_areas.h"
#include "ui/manager/manager_rows.h"

namespace cinema {

inline constexpr Int32 kProjectorManagerCommandId = 1069967;
inline constexpr Int32 kManagerHeaderGadget = 2000;
inline constexpr Int32 kManagerRowsGadget = 2001;
inline constexpr Int32 kManagerBarGadget = 2002;
inline constexpr Int32 kManagerTimerMs = 140;

inline constexpr const char* kLockedNotice = "Locked -- unlock the row to change it";
inline constexpr const char* kDefaultGroupName = "Group";

// The entries of the rows' context menus.
enum ManagerMenuEntry : Int32 {
    kMenuRename = 900100,
    kMenuSelectMembers = 900101,
    kMenuRemoveFromGroup = 900102,
    kMenuDeleteGroup = 900103,
    kMenuMoveUp = 900104,
    kMenuMoveDown = 900105,
    kMenuMoveToFirst = 900106,
};

// One entry of a row's context menu: its identifier and text; id 0 is a separator.
struct RowMenuEntry {
    Int32 id = 0;
    std::string text;
};

// The entries of a row's context menu over the document's group list.
std::vector<RowMenuEntry> RowMenuEntries(const ManagerRow& row,
                                         const std::vector<common_ketra::ManagerGroup>& groups);

class ProjectorManagerDialog : public GeDialog {
public:
    bool CreateLayout() override;
    bool InitValues() override;
    bool Command(Int32 id, const BaseContainer& msg) override;
    Int32 Message(const BaseContainer& msg, BaseContainer& result) override;
    // The document-changed event marks the list stale; the timer rebuilds it.
    bool CoreMessage(Int32 id, const BaseContainer& msg) override;
    void Timer(const BaseContainer& msg) override;
    bool AskClose() override { return false; }

    // The single refresh path: rows from the active document, handed to the areas.
    void Rebuild();

    // The live object of a row (resolved by identity), or null.
    static BaseObject* RowObject(const ManagerRow& row);
    // The objects an action on the row applies to.
    std::vector<BaseObject*> RowTargets(BaseDocument* doc, const ManagerRow* row) const;
    // The selected projectors of the list still in the document, in list order.
    std::vector<BaseObject*> SelectedRowProjectors(BaseDocument* doc) const;
    void ShowLockedNotice();

    // Row commands.
    void CutAll(BaseDocument* doc);
    void SelectRow(BaseDocument* doc, Int32 index, bool double_click);
    void ToggleRowFlag(BaseDocument* doc, const ManagerRow* row, Int32 flag);
    void ToggleLock(BaseDocument* doc, const ManagerRow* row);
    void ToggleSolo(BaseDocument* doc, const ManagerRow* row);
    void ChooseCasingColour(BaseDocument* doc, const ManagerRow* row);
    void BeginValueDrag(BaseDocument* doc, const ManagerRow* row);
    void DragScreenWidth(BaseDocument* doc, const ManagerRow* row, Float width);
    void DragBanking(BaseDocument* doc, const ManagerRow* row, Float angle);
    void EndValueDrag(BaseDocument* doc);
    void ResetBanking(BaseDocument* doc, const ManagerRow* row);
    void BeginMoveDrag(BaseDocument* doc, const ManagerRow* row);
    void DragMove(BaseDocument* doc, const ManagerRow* row, Int32 dx, Int32 dy);
    void EndMoveDrag(BaseDocument* doc, const ManagerRow* row);
    void ToggleLookThrough(BaseDocument* doc, const ManagerRow* row);
    // The toggle of a switch column (4 active, 5 lamp, 6 lock, 7 solo) on the row.
    void ToggleColumn(BaseDocument* doc, const ManagerRow* row, Int32 column);
    void BeginToggleSweep(BaseDocument* doc, const ManagerRow* row, Int32 column);
    void SweepToggle(BaseDocument* doc, const ManagerRow* row, Int32 column, bool state);

    // Groups, renaming and the context menu.
    void ToggleGroupCollapse(BaseDocument* doc, const ManagerRow* row);
    void GroupSelected(BaseDocument* doc);
    void UngroupSelected(BaseDocument* doc);
    void CommitRename(BaseDocument* doc, Int32 index);
    void ApplyRename(BaseDocument* doc, const ManagerRow& row, const std::string& text);
    void DropOnRow(BaseDocument* doc, const ManagerRow* row, Int32 target);
    void ShowRowMenu(BaseDocument* doc, const ManagerRow& row, Int32 index);
    void ChooseRowMenuEntry(BaseDocument* doc, const ManagerRow& row, Int32 index, Int32 choice,
                            const std::vector<common_ketra::ManagerGroup>& groups);
    void PruneDocumentGroups(BaseDocument* doc);
    void DeleteGroupOfDocument(BaseDocument* doc, const std::string& name);
    void MoveGroupOfDocument(BaseDocument* doc, const std::string& name, Int32 delta);

    ManagerHeaderArea headerArea;
    ManagerRowsArea rowsArea;
    ManagerActionBar actionBar;
    std::vector<ManagerRow> rows;
    UInt64 lookedThrough = 0;  // identity of the projector the active view looks through; 0 for none
    bool stale = false;
    bool valueDrag = false;
    bool sweep = false;
    double moveStartX = 0.0;
    double moveStartY = 0.0;
    double moveStartDepth = 0.0;
    bool moveUndo = false;

private:
    // The unlocked projector of a row a value or move drag starts on (the value-drag flag set), else null
    // with the flag cleared and, for a locked row, the notice.
    BaseObject* BeginDrag(const ManagerRow* row);
    void Dispatch(BaseDocument* doc, const ListAction& action);
    // Every target given the group name in one undo step, then the prune, the update and the rebuild.
    void SetTargetsGroup(BaseDocument* doc, const std::vector<BaseObject*>& targets, const std::string& name);
};

}  // namespace cinema
