// The manager's group operations: "Group" and "Ungroup", drops onto a group, collapsing, the rows' context
// menus, inline renames of projectors and groups, and pruning the groups nobody names. The group list is read
// from the document at the start of each operation and written back at its end; its changes record no undo.
#include <algorithm>

#include "host/dialogs.h"
#include "host/events.h"
#include "host/popup_menu.h"
#include "math/manager_rules.h"
#include "projector/record/row_state.h"
#include "ui/manager/manager_dialog.h"

namespace cinema {

namespace {

// The host's pop-up flags of the rows' menus.
constexpr Int32 kRowMenuFlags = 584;

BaseContainer MenuContainer(const std::vector<RowMenuEntry>& entries) {
    BaseContainer menu;
    for (const RowMenuEntry& e : entries) {
        // InsData appends without looking for an entry of the same id, so several separators can
        // stand in one menu, while SetString keeps one entry for each id.
        if (e.id == 0) {
            menu.InsData(0, GeData(String()));
        } else {
            menu.SetString(e.id, String(e.text));
        }
    }
    return menu;
}

}  // namespace

std::vector<RowMenuEntry> RowMenuEntries(const ManagerRow& row,
                                         const std::vector<common_ketra::ManagerGroup>& groups) {
    if (row.kind == kManagerGroupRow) {
        return {{kMenuRename, "Rename group..."},
                {kMenuSelectMembers, "Select members"},
                {kMenuMoveUp, "Move up"},
                {kMenuMoveDown, "Move down"},
                {kMenuDeleteGroup, "Delete group"}};
    }
    // The group entries are numbered upwards from kMenuMoveToFirst by their place in the list: two
    // groups get 900106 and 900107. That identifier therefore has to stay above the other entries,
    // and the choice must be decoded with the same group list.
    std::vector<RowMenuEntry> entries = {{kMenuRename, "Rename..."}, {0, std::string()}};
    for (std::size_t i = 0; i < groups.size(); ++i) {
        entries.push_back({kMenuMoveToFirst + static_cast<Int32>(i), "Move to \"" + groups[i].name + "\""});
    }
    entries.push_back({kMenuRemoveFromGroup, "Remove from group"});
    return entries;
}

// No object changes here, so the list is rebuilt without an EventAdd.
void ProjectorManagerDialog::ToggleGroupCollapse(BaseDocument* doc, const ManagerRow* row) {
    if (!row || row->kind != kManagerGroupRow) return;
    WriteProjectorGroups(doc, common_ketra::ToggleGroupCollapsed(ReadProjectorGroups(doc), row->name));
    Rebuild();
}

// A cancelled dialog, an empty name or an empty selection returns before the document is touched.
void ProjectorManagerDialog::GroupSelected(BaseDocument* doc) {
    const std::vector<BaseObject*> targets = SelectedRowProjectors(doc);
    if (targets.empty()) return;
    String entered(kDefaultGroupName);
    if (!RenameDialog(entered)) return;
    const std::string name = entered.Utf8();
    if (name.empty()) return;
    const std::vector<common_ketra::ManagerGroup> groups = ReadProjectorGroups(doc);
    const std::vector<common_ketra::ManagerGroup> grown = common_ketra::AddGroup(groups, name);
    // The stored list is written only when it grew; the targets take the name in either case.
    if (grown.size() > groups.size()) WriteProjectorGroups(doc, grown);
    doc->StartUndo();
    for (BaseObject* t : targets) {
        // The undo entry has to be added before the name is written, as it keeps the object's
        // state at that moment.
        doc->AddUndo(UNDOTYPE::CHANGE_SMALL, t);
        SetProjectorGroupName(t, name);
    }
    doc->EndUndo();
    EventAdd();
    Rebuild();
}

// An empty name takes the targets out of their group. Locks are not checked here, so a locked
// target changes group too.
void ProjectorManagerDialog::SetTargetsGroup(BaseDocument* doc, const std::vector<BaseObject*>& targets,
                                             const std::string& name) {
    doc->StartUndo();
    for (BaseObject* t : targets) {
        doc->AddUndo(UNDOTYPE::CHANGE_SMALL, t);
        SetProjectorGroupName(t, name);
    }
    doc->EndUndo();
    // The prune reads the group names back from the projectors, so it must follow the writes
    // above; earlier, it would still count the old names.
    PruneDocumentGroups(doc);
    EventAdd();
    Rebuild();
}

void ProjectorManagerDialog::UngroupSelected(BaseDocument* doc) {
    const std::vector<BaseObject*> targets = SelectedRowProjectors(doc);
    if (targets.empty()) return;
    SetTargetsGroup(doc, targets, std::string());
}

// One name is collected for each projector, repeats and empty names included. With groups A and B
// and projectors naming A, A and nothing, B goes. An unchanged size means there is nothing to
// write.
void ProjectorManagerDialog::PruneDocumentGroups(BaseDocument* doc) {
    std::vector<std::string> names;
    for (const BaseObject* p : ListDocumentProjectors(doc)) names.push_back(ReadProjectorRowState(p).group);
    const std::vector<common_ketra::ManagerGroup> groups = ReadProjectorGroups(doc);
    const std::vector<common_ketra::ManagerGroup> pruned = common_ketra::PruneEmptyGroups(groups, names);
    if (pruned.size() < groups.size()) WriteProjectorGroups(doc, pruned);
}

void ProjectorManagerDialog::CommitRename(BaseDocument* doc, Int32 index) {
    // The text and the row are copied because CancelRename and Rebuild work on the originals. An
    // index past the list gives an empty row, which is not used.
    const std::string text = rowsArea.rename.text;
    const bool exists = index >= 0 && index < static_cast<Int32>(rows.size());
    const ManagerRow row = exists ? rows[static_cast<std::size_t>(index)] : ManagerRow{};
    if (rowsArea.rename.active) rowsArea.CancelRename();
    // Empty or unchanged text counts as no rename, so no undo step is made and the list is just
    // redrawn.
    if (exists && !text.empty() && text != row.name) {
        ApplyRename(doc, row, text);
    } else {
        Rebuild();
    }
}

void ProjectorManagerDialog::ApplyRename(BaseDocument* doc, const ManagerRow& row, const std::string& text) {
    if (row.kind == kManagerGroupRow) {
        // Projectors belong to a group by its name alone, so the list entry and each member must
        // be given the new text together. Renaming A to B in the list alone would leave the
        // members pointing at A.
        WriteProjectorGroups(doc, common_ketra::RenameGroup(ReadProjectorGroups(doc), row.name, text));
        doc->StartUndo();
        for (BaseObject* p : ListDocumentProjectors(doc)) {
            if (ReadProjectorRowState(p).group != row.name) continue;
            doc->AddUndo(UNDOTYPE::CHANGE_SMALL, p);
            SetProjectorGroupName(p, text);
        }
        doc->EndUndo();
    } else {
        const std::vector<BaseObject*> projectors = ListDocumentProjectors(doc);
        BaseObject* object = RowObject(row);
        // The row may be older than the document, so the object must still be among its
        // projectors; if not, the name stays and the list is refreshed.
        if (object && std::find(projectors.begin(), projectors.end(), object) != projectors.end()) {
            doc->StartUndo();
            doc->AddUndo(UNDOTYPE::CHANGE, object);
            object->SetName(String(text));
            doc->EndUndo();
        }
    }
    EventAdd();
    Rebuild();
}

void ProjectorManagerDialog::DropOnRow(BaseDocument* doc, const ManagerRow* row, Int32 target) {
    if (!row || row->kind != kManagerProjectorRow || !RowObject(*row)) return;
    // Dropping on a group row gives that group's name and on a projector row the group that
    // projector is in, which may be none. A target outside the list leaves the name empty and so
    // ungroups. The name is a copy, since the rebuild at the end replaces the rows.
    std::string name;
    if (target >= 0 && target < static_cast<Int32>(rows.size())) {
        const ManagerRow& t = rows[static_cast<std::size_t>(target)];
        name = t.kind == kManagerProjectorRow ? t.groupName : t.name;
    }
    SetTargetsGroup(doc, RowTargets(doc, row), name);
}

void ProjectorManagerDialog::ShowRowMenu(BaseDocument* doc, const ManagerRow& row, Int32 index) {
    // The menu is built and its choice decoded from this one copy of the list, so an entry's
    // number still means the same group after the menu closes.
    const std::vector<common_ketra::ManagerGroup> groups = ReadProjectorGroups(doc);
    const Int32 choice =
        ShowPopupMenu(this, MOUSEPOS, MOUSEPOS, MenuContainer(RowMenuEntries(row, groups)), kRowMenuFlags);
    ChooseRowMenuEntry(doc, row, index, choice, groups);
}

void ProjectorManagerDialog::ChooseRowMenuEntry(BaseDocument* doc, const ManagerRow& row, Int32 index,
                                                Int32 choice,
                                                const std::vector<common_ketra::ManagerGroup>& groups) {
    const bool group_row = row.kind == kManagerGroupRow;
    switch (choice) {
        case kMenuRename:
            rowsArea.StartRename(index);
            return;
        case kMenuSelectMembers:
            if (group_row) SelectRow(doc, index, false);
            // SelectRow looks the row up again by index and reads the qualifier of the last click,
            // so Shift or Ctrl held then adds the members to the selection.
            return;
        case kMenuRemoveFromGroup:
            SetTargetsGroup(doc, RowTargets(doc, &row), std::string());
            return;
        case kMenuDeleteGroup:
            if (group_row) DeleteGroupOfDocument(doc, row.name);
            return;
        case kMenuMoveUp:
        case kMenuMoveDown:
            if (group_row) MoveGroupOfDocument(doc, row.name, choice == kMenuMoveUp ? -1 : 1);
            return;
        default:
            break;
    }
    // 900107 gives i = 1, the second group. A choice of 0 gives a negative i and changes nothing.
    const Int32 i = choice - kMenuMoveToFirst;
    if (!group_row && i >= 0 && i < static_cast<Int32>(groups.size())) {
        SetTargetsGroup(doc, RowTargets(doc, &row), groups[static_cast<std::size_t>(i)].name);
    }
}

// The projectors stay in the document and just lose the group name. The name is cleared from them
// as well as from the list, since each projector stores it itself.
void ProjectorManagerDialog::DeleteGroupOfDocument(BaseDocument* doc, const std::string& name) {
    doc->StartUndo();
    for (BaseObject* p : ListDocumentProjectors(doc)) {
        if (ReadProjectorRowState(p).group != name) continue;
        doc->AddUndo(UNDOTYPE::CHANGE_SMALL, p);
        SetProjectorGroupName(p, std::string());
    }
    doc->EndUndo();
    WriteProjectorGroups(doc, common_ketra::DeleteGroup(ReadProjectorGroups(doc), name));
    EventAdd();
    Rebuild();
}

void ProjectorManagerDialog::MoveGroupOfDocument(BaseDocument* doc, const std::string& name, Int32 delta) {
    const std::vector<common_ketra::ManagerGroup> groups = ReadProjectorGroups(doc);
    const std::vector<common_ketra::ManagerGroup> moved = common_ketra::MoveGroup(groups, name, delta);
    // An equal list means the move had no effect, so neither a write nor a rebuild is needed.
    if (moved == groups) return;
    WriteProjectorGroups(doc, moved);
    Rebuild();
}

}  // namespace cinema
