// The manager's row commands: cut all, click selection, the active, lamp, lock and solo switches on rows,
// groups and sweeps, the casing colour, the screen-width, banking and move drags and looking through a
// projector. A refused locked row shows the notice and changes nothing.
#include <algorithm>

#include "host/base_draw.h"
#include "host/dialogs.h"
#include "host/draw_pass.h"
#include "host/events.h"
#include "host/node_data.h"
#include "math/manager_rules.h"
#include "projector/object/lookups.h"
#include "projector/object/viewport_drags.h"
#include "projector/record/row_state.h"
#include "ui/manager/manager_dialog.h"

namespace cinema {

namespace {

// The immediate view redraw of the drags: the active view only, no thread, no animation.
constexpr Int32 kDrawNow = DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_ANIMATION | DRAWFLAGS_NO_THREAD;

bool ReadFlag(const BaseObject* object, Int32 id) {
    const ProjectorRowState s = ReadProjectorRowState(object);
    switch (id) {
        case kRowActive:
            return s.active;
        case kRowLamp:
            return s.lamp;
        case kRowLock:
            return s.lock;
        case kRowSolo:
            return s.solo;
        default:
            return false;
    }
}

bool IsLocked(const BaseObject* object) {
    return ReadProjectorRowState(object).lock;
}

// A projector row with a live object, or null.
BaseObject* ProjectorOf(const ManagerRow* row) {
    return row && row->kind == kManagerProjectorRow ? ProjectorManagerDialog::RowObject(*row) : nullptr;
}

}  // namespace

// Locked projectors are skipped when the flag is written, but their flags still count towards the
// target. One value is worked out for the whole document before anything changes.
void ProjectorManagerDialog::CutAll(BaseDocument* doc) {
    const std::vector<BaseObject*> projectors = ListDocumentProjectors(doc);
    std::vector<common_ketra::ManagerRow> flags;
    for (const BaseObject* p : projectors) {
        const ProjectorRowState s = ReadProjectorRowState(p);
        flags.push_back({s.active, s.lamp, s.muted});
    }
    const bool target = common_ketra::ManagerCutAllTarget(flags);
    doc->StartUndo();
    for (BaseObject* p : projectors) {
        if (IsLocked(p)) continue;
        doc->AddUndo(UNDOTYPE::CHANGE_SMALL, p);
        SetProjectorRowFlag(p, kRowActive, target);
    }
    doc->EndUndo();
    EventAdd();
    Rebuild();
}

void ProjectorManagerDialog::SelectRow(BaseDocument* doc, Int32 index, bool double_click) {
    const bool add = (rowsArea.clickQualifier & (QUALIFIER_SHIFT | QUALIFIER_CTRL)) != 0;
    if (index < 0 || index >= static_cast<Int32>(rows.size())) {
        // A click outside the rows clears the selection, even with Shift or Ctrl held.
        doc->SetActiveObject(nullptr, SELECTION_NEW);
    } else {
        // Copied, because Rebuild replaces the rows.
        const ManagerRow row = rows[static_cast<std::size_t>(index)];
        if (row.kind == kManagerProjectorRow) {
            if (BaseObject* object = RowObject(row)) {
                doc->SetActiveObject(object, add ? SELECTION_ADD : SELECTION_NEW);
                if (double_click) {
                    EventAdd();
                    Rebuild();
                    // The rename starts after the rebuild so that it opens on the fresh rows; the
                    // return skips the second rebuild below.
                    rowsArea.StartRename(index);
                    return;
                }
            }
        } else {
            // The first member found replaces the selection and the rest are added: two members
            // give SELECTION_NEW, then SELECTION_ADD. With Shift or Ctrl held both are added to
            // what was selected.
            bool first = true;
            for (const ManagerRow& r : rows) {
                if (r.kind != kManagerProjectorRow || r.groupName != row.name) continue;
                BaseObject* object = RowObject(r);
                if (!object) continue;
                doc->SetActiveObject(object, first && !add ? SELECTION_NEW : SELECTION_ADD);
                first = false;
            }
            // No member was found, so a plain click on the group leaves nothing selected.
            if (first && !add) doc->SetActiveObject(nullptr, SELECTION_NEW);
        }
    }
    EventAdd();
    Rebuild();
}

void ProjectorManagerDialog::ToggleRowFlag(BaseDocument* doc, const ManagerRow* row, Int32 flag) {
    const std::vector<BaseObject*> targets = RowTargets(doc, row);
    if (targets.empty()) return;
    std::vector<bool> values;
    // Locked targets take part in choosing the new value although they are not written below. All
    // written targets get the same value, so a mixed selection ends up uniform.
    for (const BaseObject* t : targets) values.push_back(ReadFlag(t, flag));
    const bool value = common_ketra::SwitchToggleTarget(values);
    // During a sweep BeginToggleSweep has already opened the undo step, and this toggle must join
    // it instead of starting its own.
    if (!sweep) doc->StartUndo();
    bool written = false;
    for (BaseObject* t : targets) {
        if (IsLocked(t)) continue;
        doc->AddUndo(UNDOTYPE::CHANGE_SMALL, t);
        SetProjectorRowFlag(t, flag, value);
        written = true;
    }
    if (!sweep) doc->EndUndo();
    if (written) {
        EventAdd();
        Rebuild();
    } else {
        // Reached when all targets are locked; if at least one was written, the locked ones are
        // passed over without a notice.
        ShowLockedNotice();
    }
}

// Each target is flipped on its own, so one locked and one unlocked projector swap states. The
// lock itself is not checked, or a locked row could never be unlocked from here.
void ProjectorManagerDialog::ToggleLock(BaseDocument* doc, const ManagerRow* row) {
    if (!row || row->kind != kManagerProjectorRow) return;
    const std::vector<BaseObject*> targets = RowTargets(doc, row);
    if (!sweep) doc->StartUndo();
    for (BaseObject* t : targets) {
        doc->AddUndo(UNDOTYPE::CHANGE_SMALL, t);
        SetProjectorRowFlag(t, kRowLock, !ReadFlag(t, kRowLock));
    }
    if (!sweep) doc->EndUndo();
    EventAdd();
    Rebuild();
}

void ProjectorManagerDialog::ToggleSolo(BaseDocument* doc, const ManagerRow* row) {
    if (!row || row->kind != kManagerProjectorRow) return;
    // The clicked row decides for all targets: if it is off, all go on, whatever they were before.
    // Locks do not hold this switch back.
    const bool value = !row->solo;
    const std::vector<BaseObject*> targets = RowTargets(doc, row);
    if (!sweep) doc->StartUndo();
    for (BaseObject* t : targets) {
        doc->AddUndo(UNDOTYPE::CHANGE_SMALL, t);
        SetProjectorRowFlag(t, kRowSolo, value);
    }
    // The muted flags follow from the solo flags; the scene hook derives them again after an undo.
    ApplySoloToDocument(doc);
    if (!sweep) doc->EndUndo();
    EventAdd();
    Rebuild();
}

void ProjectorManagerDialog::ChooseCasingColour(BaseDocument* doc, const ManagerRow* row) {
    if (!ProjectorOf(row)) return;
    // The clicked row's lock is tested before the colour chooser opens; other locked targets are
    // skipped one by one in the loop.
    if (row->lock) {
        ShowLockedNotice();
        return;
    }
    Vector colour = row->casingColour;
    if (!GeChooseColor(colour)) return;
    doc->StartUndo();
    for (BaseObject* t : RowTargets(doc, row)) {
        if (IsLocked(t)) continue;
        doc->AddUndo(UNDOTYPE::CHANGE_SMALL, t);
        t->SetParameter(DescID(kProjectorCasingColour), GeData(colour));
        DescriptionPostSet post{DescID(kProjectorCasingColour)};
        // Sent after the parameter is written, so the object already holds the new colour when it
        // is told which parameter was set.
        t->Message(kMsgDescriptionValidate, &post);
    }
    doc->EndUndo();
    EventAdd();
    Rebuild();
}

// The valueDrag flag set here is the gate for the later drag and end calls: after a refusal they
// return early, so the caller may keep sending them.
BaseObject* ProjectorManagerDialog::BeginDrag(const ManagerRow* row) {
    BaseObject* object = ProjectorOf(row);
    valueDrag = object && !row->lock;
    if (object && row->lock) ShowLockedNotice();
    return valueDrag ? object : nullptr;
}

void ProjectorManagerDialog::BeginValueDrag(BaseDocument* doc, const ManagerRow* row) {
    BaseObject* object = BeginDrag(row);
    if (!object) return;
    // The step is opened and closed before the first change. The drag calls add no undo of their
    // own, so one undo takes back the whole drag.
    doc->StartUndo();
    doc->AddUndo(UNDOTYPE::CHANGE, object);
    doc->EndUndo();
}

void ProjectorManagerDialog::DragScreenWidth(BaseDocument*, const ManagerRow* row, Float width) {
    if (!row || !valueDrag) return;
    // The object is looked up again on each call, as the rebuild at the end of the previous one
    // renewed the rows.
    ApplyScreenWidthToProjector(RowObject(*row), width);
    // The active view is redrawn directly while dragging; EventAdd waits for EndValueDrag.
    DrawViews(kDrawNow);
    Rebuild();
}

void ProjectorManagerDialog::DragBanking(BaseDocument*, const ManagerRow* row, Float angle) {
    if (!row || !valueDrag) return;
    SetProjectorRealParameter(RowObject(*row), kProjectorBank, angle);
    DrawViews(kDrawNow);
    Rebuild();
}

void ProjectorManagerDialog::EndValueDrag(BaseDocument*) {
    if (!valueDrag) return;
    valueDrag = false;
    EventAdd();
    Rebuild();
}

void ProjectorManagerDialog::ResetBanking(BaseDocument* doc, const ManagerRow* row) {
    BaseObject* object = ProjectorOf(row);
    if (!object) return;
    if (row->lock) {
        ShowLockedNotice();
        return;
    }
    doc->StartUndo();
    doc->AddUndo(UNDOTYPE::CHANGE, object);
    SetProjectorRealParameter(object, kProjectorBank, 0.0);
    doc->EndUndo();
    EventAdd();
    Rebuild();
}

void ProjectorManagerDialog::BeginMoveDrag(BaseDocument* doc, const ManagerRow* row) {
    // Cleared before the lock test, so that a refused drag does not inherit the flag from an
    // earlier one.
    moveUndo = false;
    BaseObject* object = BeginDrag(row);
    if (!object) return;
    doc->SetActiveObject(object, SELECTION_NEW);
    // The undo step is taken before the capture, which writes the object's hold: an undo then restores the
    // object as it was before the drag. A drag that never moves undoes its step at the end.
    doc->StartUndo();
    doc->AddUndo(UNDOTYPE::CHANGE, object);
    doc->EndUndo();
    CaptureHandle2DragState(object);
    EventAdd();
    BaseDraw* view = doc->GetActiveBaseDraw();
    Vector point;
    if (view && GetProjectorAxisPoint(object, point)) {
        // The start is kept in screen space with its depth, and DragMove measures from it.
        const Vector screen = view->WS(point);
        moveStartX = screen.x;
        moveStartY = screen.y;
        moveStartDepth = screen.z;
    } else {
        // With no view or no axis point there is nothing to drag against, so the drag is called
        // off and the step taken above is undone, together with what the capture wrote.
        valueDrag = false;
        doc->DoUndo();
    }
}

void ProjectorManagerDialog::DragMove(BaseDocument* doc, const ManagerRow* row, Int32 dx, Int32 dy) {
    BaseObject* object = row ? RowObject(*row) : nullptr;
    BaseDraw* view = doc->GetActiveBaseDraw();
    if (!object || !valueDrag || !view) return;
    // Any call that gets this far counts as a move, even with dx and dy at 0, and makes
    // EndMoveDrag keep the undo step.
    moveUndo = true;
    Matrix mg = object->GetMg();
    // dx and dy are measured from the start of the drag, not from the last call: from x = 100,
    // offsets of 3 and then 5 end at 105, not 108. The depth stays fixed, so the object slides
    // parallel to the screen, and the rest of its matrix is kept.
    mg.off = view->SW(Vector(moveStartX + dx, moveStartY + dy, moveStartDepth));
    object->SetMg(mg);
    object->Message(kMsgUpdate);
    DrawViews(kDrawNow);
    Rebuild();
}

void ProjectorManagerDialog::EndMoveDrag(BaseDocument* doc, const ManagerRow* row) {
    const bool was = valueDrag, moved = moveUndo;
    valueDrag = false;
    moveUndo = false;
    if (!was) return;
    // The object settles its hold as after any interactive drag.
    if (BaseObject* object = row ? RowObject(*row) : nullptr) object->Message(kMsgInteractionEnd);
    // Nothing moved, so the step from BeginMoveDrag is taken back. This comes after the message,
    // so that what the object changed in answering it is rolled back as well.
    if (!moved) doc->DoUndo();
    EventAdd();
    Rebuild();
}

void ProjectorManagerDialog::ToggleLookThrough(BaseDocument* doc, const ManagerRow* row) {
    BaseObject* object = ProjectorOf(row);
    BaseDraw* view = doc->GetActiveBaseDraw();
    if (!object || !view) return;
    // A null camera returns the view to its editor camera. No undo step is recorded, and the row's
    // lock does not matter.
    view->SetSceneCamera(row->lookedThrough ? nullptr : object);
    EventAdd();
    Rebuild();
}

void ProjectorManagerDialog::ToggleColumn(BaseDocument* doc, const ManagerRow* row, Int32 column) {
    switch (column) {
        case kZoneActive:
            ToggleRowFlag(doc, row, kRowActive);
            break;
        case kZoneLamp:
            ToggleRowFlag(doc, row, kRowLamp);
            break;
        case kZoneLock:
            ToggleLock(doc, row);
            break;
        case kZoneSolo:
            ToggleSolo(doc, row);
            break;
        default:
            break;
    }
}

void ProjectorManagerDialog::BeginToggleSweep(BaseDocument* doc, const ManagerRow* row, Int32 column) {
    doc->StartUndo();
    // A sweep may pass over any row, so all projectors are recorded before the first toggle.
    // SweepToggle records nothing itself, and one undo then takes back the whole sweep.
    for (BaseObject* p : ListDocumentProjectors(doc)) doc->AddUndo(UNDOTYPE::CHANGE_SMALL, p);
    // Set just around the first toggle, to keep it from opening a nested undo step.
    sweep = true;
    ToggleColumn(doc, row, column);
    sweep = false;
    doc->EndUndo();
}

// Writes a given state instead of flipping, so passing over the same row twice does no harm.
void ProjectorManagerDialog::SweepToggle(BaseDocument* doc, const ManagerRow* row, Int32 column, bool state) {
    if (!row || column < kZoneActive || column > kZoneSolo) return;
    static constexpr Int32 kFlags[] = {kRowActive, kRowLamp, kRowLock, kRowSolo};
    // The table must keep the order of the zone columns: 6, the lock, gives index 2. The range
    // test above keeps the index inside it.
    const Int32 flag = kFlags[column - kZoneActive];
    std::vector<BaseObject*> targets;
    if (column == kZoneActive || column == kZoneLamp) {
        // A group row stands for its targets, but a projector row here means that projector alone,
        // without the rest of a selection.
        if (row->kind == kManagerGroupRow) {
            targets = RowTargets(doc, row);
        } else if (BaseObject* object = RowObject(*row)) {
            targets.push_back(object);
        }
        // Locked projectors drop out silently, so a sweep across many rows is not interrupted by
        // notices.
        targets.erase(std::remove_if(targets.begin(), targets.end(), IsLocked), targets.end());
    } else if (BaseObject* object = ProjectorOf(row)) {
        targets.push_back(object);
    }
    if (targets.empty()) return;
    for (BaseObject* t : targets) SetProjectorRowFlag(t, flag, state);
    // The muted flags depend on the solo flags, so they are derived again before the view is
    // redrawn.
    if (column == kZoneSolo) ApplySoloToDocument(doc);
    DrawViews(kDrawNow);
    Rebuild();
}

}  // namespace cinema
