/*
 * Keeps the projector manager's window in step with the document and carries out what the user
 * does in it. A change message just marks the rows stale and the next timer tick rebuilds them, so
 * several changes between two ticks cost one rebuild. Actions of the areas arrive in Message and
 * pass through Command to Dispatch, which copies the addressed row and calls the handler for the
 * action's kind. Rows refer to projectors by id, and RowObject looks the object up again when it
 * is needed.
 */
#include "ui/manager/manager_dialog.h"

#include <algorithm>
#include <cmath>

#include "host/attribute_manager.h"
#include "host/base_draw.h"
#include "host/events.h"
#include "math/manager_rules.h"
#include "projector/object/lookups.h"
#include "projector/record/row_state.h"

namespace cinema {

namespace {

// Compares pointers without dereferencing the object; null counts as not contained, so the result
// of a failed lookup can be passed directly.
bool Contains(const std::vector<BaseObject*>& list, const BaseObject* object) {
    return object && std::find(list.begin(), list.end(), object) != list.end();
}

// The projector the active view looks through: the scene camera itself, or the projector whose generated
// "ProjectorCamera" it is.
BaseObject* LookedThroughProjector(BaseDocument* doc, const std::vector<BaseObject*>& projectors) {
    BaseDraw* view = doc->GetActiveBaseDraw();
    const BaseObject* camera = view ? view->GetSceneCamera(doc) : nullptr;
    if (!camera) return nullptr;
    for (BaseObject* p : projectors) {
        // A projector without a cache has no generated camera to search, so the cache is tested
        // before the lookup.
        if (p == camera || (p->GetCache() && FindProjectorCamera(p->GetCache()) == camera)) return p;
    }
    return nullptr;
}

}  // namespace

bool ProjectorManagerDialog::CreateLayout() {
    SetTitle(String("Projector Manager"));
    const struct {
        Int32 id;
        Int32 flags;
        GeUserArea* area;
    } areas[] = {{kManagerHeaderGadget, BFH_SCALEFIT, &headerArea},
                 {kManagerRowsGadget, BFH_SCALEFIT | BFV_SCALEFIT, &rowsArea},
                 {kManagerBarGadget, BFH_SCALEFIT, &actionBar}};
    for (const auto& a : areas) {
        if (!AddUserArea(a.id, a.flags)) return false;
        AttachUserArea(*a.area, a.id, USERAREAFLAGS_COREMESSAGE);
    }
    // SendAction puts this id into its messages, and Command and Dispatch use it to tell which
    // area an action came from.
    headerArea.gadgetId = kManagerHeaderGadget;
    rowsArea.gadgetId = kManagerRowsGadget;
    actionBar.gadgetId = kManagerBarGadget;
    return true;
}

bool ProjectorManagerDialog::InitValues() {
    Rebuild();
    SetTimer(kManagerTimerMs);
    return true;
}

bool ProjectorManagerDialog::CoreMessage(Int32 id, const BaseContainer&) {
    if (id == EVMSG_CHANGE) stale = true;
    return true;
}

void ProjectorManagerDialog::Timer(const BaseContainer&) {
    if (!stale) return;
    // Cleared before the rebuild, so a change reported while it runs is kept for the next tick.
    stale = false;
    Rebuild();
}

Int32 ProjectorManagerDialog::Message(const BaseContainer& msg, BaseContainer& result) {
    // The whole message is passed on because the action's kind and values travel in it beside the
    // gadget id.
    if (msg.GetId() == BFM_ACTION) return Command(msg.GetInt32(BFM_ACTION_ID), msg) ? 1 : 0;
    return GeDialog::Message(msg, result);
}

BaseObject* ProjectorManagerDialog::RowObject(const ManagerRow& row) {
    // Id 0 means that the row has no object. Callers have to be ready for null.
    return row.objectId != 0 ? FindObjectByGUID(row.objectId) : nullptr;
}

void ProjectorManagerDialog::Rebuild() {
    BaseDocument* doc = GetActiveDocument();
    // Cleared before the document is tested, so that without a document the rows area receives an
    // empty list.
    rows.clear();
    if (doc) {
        const std::vector<BaseObject*> projectors = ListDocumentProjectors(doc);
        const std::vector<common_ketra::ManagerGroup> groups = ReadProjectorGroups(doc);
        BaseObject* looked = LookedThroughProjector(doc, projectors);
        lookedThrough = looked ? looked->GetGUID() : 0;
        std::vector<ProjectorRowState> states;
        std::vector<common_ketra::ManagerRow> flags;
        states.reserve(projectors.size());
        for (const BaseObject* p : projectors) {
            // States and flags are added in the order of the projectors, so the same index means
            // the same projector in each list.
            states.push_back(ReadProjectorRowState(p));
            flags.push_back({states.back().active, states.back().lamp, states.back().muted});
        }
        const common_ketra::ManagerCounts counts = common_ketra::CountManager(flags);
        // The header is redrawn just when one of its three values differs; the bar and the rows
        // are refreshed on each rebuild.
        if (counts.live != headerArea.litCount || counts.total != headerArea.projectorCount ||
            counts.all_cut != headerArea.allCut) {
            headerArea.litCount = counts.live;
            headerArea.projectorCount = counts.total;
            headerArea.allCut = counts.all_cut;
            headerArea.Redraw();
        }
        rows = BuildManagerRows(projectors, states, groups, looked);
    }
    // Group rows do not count here: grouping and ungrouping need a selected projector row.
    const bool any_selected = std::any_of(rows.begin(), rows.end(), [](const ManagerRow& r) {
        return r.kind == kManagerProjectorRow && r.selected;
    });
    actionBar.buttons = {{"Group", kListActionGroup, any_selected, false},
                         {"Ungroup", kListActionUngroup, any_selected, false}};
    actionBar.Redraw();
    // The area receives a copy, while the row indexes in its actions are looked up in the dialog's
    // own list. The two therefore have to be replaced together.
    rowsArea.SetRows(rows);
}

std::vector<BaseObject*> ProjectorManagerDialog::SelectedRowProjectors(BaseDocument* doc) const {
    const std::vector<BaseObject*> projectors = ListDocumentProjectors(doc);
    std::vector<BaseObject*> out;
    for (const ManagerRow& r : rows) {
        if (r.kind != kManagerProjectorRow || !r.selected) continue;
        BaseObject* object = RowObject(r);
        // The check against the document's current projectors drops rows whose object has gone
        // since the last rebuild. The result follows the order of the rows.
        if (Contains(projectors, object)) out.push_back(object);
    }
    return out;
}

// Chooses what an action on one row applies to. A group row stands for the projectors listed under
// its name, selected or not. With A and B selected, an action on A covers both, while one on the
// unselected C covers C alone. No row gives an empty list.
std::vector<BaseObject*> ProjectorManagerDialog::RowTargets(BaseDocument* doc, const ManagerRow* row) const {
    std::vector<BaseObject*> out;
    if (!row) return out;
    if (row->kind == kManagerGroupRow) {
        for (const ManagerRow& r : rows) {
            if (r.kind != kManagerProjectorRow || r.groupName != row->name) continue;
            if (BaseObject* object = RowObject(r)) out.push_back(object);
        }
        return out;
    }
    if (row->selected) {
        std::vector<BaseObject*> selected = SelectedRowProjectors(doc);
        if (selected.size() > 1) return selected;
    }
    if (BaseObject* object = RowObject(*row)) out.push_back(object);
    return out;
}

void ProjectorManagerDialog::ShowLockedNotice() {
    // Further calls while the notice is already up cost no redraw.
    if (actionBar.notice == kLockedNotice) return;
    actionBar.notice = kLockedNotice;
    actionBar.Redraw();
}

bool ProjectorManagerDialog::Command(Int32 id, const BaseContainer& msg) {
    if (id != kManagerHeaderGadget && id != kManagerRowsGadget && id != kManagerBarGadget) return false;
    ListAction action = ReadListAction(msg);
    action.gadgetId = id;
    // Without a document the action is dropped but still counts as handled.
    if (BaseDocument* doc = GetActiveDocument()) Dispatch(doc, action);
    return true;
}

void ProjectorManagerDialog::Dispatch(BaseDocument* doc, const ListAction& a) {
    // A notice lasts until the next action from any of the three areas.
    if (!actionBar.notice.empty()) {
        actionBar.notice.clear();
        actionBar.Redraw();
    }
    // The row is copied: every handler ends with a rebuild that replaces the rows.
    ManagerRow copy;
    const ManagerRow* row = nullptr;
    // Only the rows area sends row indexes: in the action bar the value is a button's index and
    // must not be taken for a row. The range test also covers a list that has become shorter.
    const bool addressed =
        a.gadgetId == kManagerRowsGadget && a.value >= 0 && a.value < static_cast<Int32>(rows.size());
    if (addressed) {
        copy = rows[static_cast<std::size_t>(a.value)];
        row = &copy;
        // The projector may have been deleted since the last rebuild; the action is then dropped
        // and the rows are brought up to date.
        if (copy.kind == kManagerProjectorRow && !Contains(ListDocumentProjectors(doc), RowObject(copy))) {
            Rebuild();
            return;
        }
        // A right click opens the menu whichever column it hit, so it never reaches the switch as
        // a toggle or selection.
        if (a.rightButton) {
            ShowRowMenu(doc, copy, a.value);
            return;
        }
    } else if (a.gadgetId == kManagerRowsGadget && a.rightButton) {
        return;
    }
    // From here row is null for actions that address no row, and the handlers receive it like
    // that.
    switch (a.kind) {
        case kZoneCutAll:
            CutAll(doc);
            break;
        case kZoneExpander:
            if (row && row->kind == kManagerGroupRow) ToggleGroupCollapse(doc, row);
            break;
        case kZoneName:
            SelectRow(doc, a.value, a.doubleClick);
            break;
        case kZoneActive:
        case kZoneLamp:
        case kZoneLock:
        case kZoneSolo:
            ToggleColumn(doc, row, a.kind);
            break;
        case kZoneColour:
            ChooseCasingColour(doc, row);
            break;
        case kListActionValueDragStart:
            BeginValueDrag(doc, row);
            break;
        case kZoneScreenWidth:
            DragScreenWidth(doc, row, a.value2);
            break;
        case kZoneBanking:
            // The message carries whole numbers, so the angle comes in hundredths of a degree:
            // 4500 is 45 degrees, about 0.785 radians.
            DragBanking(doc, row, a.value2 / 100.0 * 3.141592653589793 / 180.0);
            break;
        case kListActionValueDragEnd:
            EndValueDrag(doc);
            break;
        case kListActionResetBanking:
            ResetBanking(doc, row);
            break;
        case kListActionMoveStart:
            BeginMoveDrag(doc, row);
            break;
        case kListActionMoveStep:
            DragMove(doc, row, a.value2, a.value3);
            break;
        case kListActionMoveEnd:
            EndMoveDrag(doc, row);
            break;
        case kZoneCamera:
            ToggleLookThrough(doc, row);
            break;
        case kListActionGroup:
            GroupSelected(doc);
            break;
        case kListActionUngroup:
            UngroupSelected(doc);
            break;
        case kListActionCommitRename:
            CommitRename(doc, a.value);
            break;
        case kListActionDrop:
            DropOnRow(doc, row, a.value2);
            break;
        case kListActionSweepStart:
            BeginToggleSweep(doc, row, a.value2);
            break;
        case kListActionSweepStep:
            SweepToggle(doc, row, a.value2, a.value3 != 0);
            break;
        case kListActionSweepEnd:
            // The end of a sweep has no toggle of its own to make; EventAdd tells the host that
            // the document changed, and the resulting change message marks the rows stale.
            EventAdd();
            break;
        default:
            break;
    }
}

}  // namespace cinema
