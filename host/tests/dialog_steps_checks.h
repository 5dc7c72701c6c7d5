// Dialog scripts run against an open dialog with a gadget of every kind a step reaches, shared by the
// random-input test and the libFuzzer target: an edit text, a number field, a slider, a combo box, a check
// box, buttons that ask for a text and a colour, a close button, a tree view, a user area with a drag loop,
// a pop-up menu and a timer, and a hidden user area and a disabled slider. Each dialog of the script is one
// opening of the window, in order: non-modal for an even id, modal for an odd one. Snapshots go to one given
// file, whatever the step names; a window takes at most 64 steps and 20 s of host clock. Nothing may crash,
// hang or be undefined, and:
//   - a step that fails names its place and its kind, and leaves no step of the window queued;
//   - a window still open has taken every one of its steps; no pointer path is left over.
#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/dialog.h"
#include "host/dialog_script.h"
#include "host/dialogs.h"
#include "host/input_events.h"
#include "host/jobs.h"
#include "host/popup_menu.h"
#include "host/tree_view.h"
#include "host/user_area.h"

namespace cinema::dialog_steps_checks {

inline constexpr Int32 kWindowId = 1069600;
inline constexpr Int32 kText = 1001;
inline constexpr Int32 kNumber = 1002;
inline constexpr Int32 kSlider = 1003;
inline constexpr Int32 kCombo = 1004;
inline constexpr Int32 kCheck = 1005;
inline constexpr Int32 kRename = 1006;
inline constexpr Int32 kColour = 1007;
inline constexpr Int32 kClose = 1008;
inline constexpr Int32 kArea = 1010;
inline constexpr Int32 kTree = 1011;
inline constexpr Int32 kHiddenArea = 1012;
inline constexpr Int32 kDisabledSlider = 1013;
// Bounds the work of one script: steps and host clock per window (the window's timer fires each second),
// windows per script.
inline constexpr std::size_t kMaxSteps = 64;
inline constexpr Int64 kMaxClockMilliseconds = 20000;
inline constexpr std::size_t kMaxWindows = 8;

// A press drags (left) or opens a menu (right); keys and wheel turns move its mark, which it draws.
class StepsArea : public GeUserArea {
public:
    bool GetMinSize(Int32& width, Int32& height) override {
        width = 200;
        height = 90;
        return true;
    }
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer&) override {
        SetPen(Vector(0.2, 0.3, 0.4));
        FillRectangle(x1, y1, x2, y2);
        SetPen(Vector(0.9, 0.9, 0.9));
        DrawLine(x1, y1 + mark % 90, x2, y1 + mark % 90);
        DrawText(String(typed), 4, 4);
    }
    bool InputEvent(const BaseContainer& msg) override {
        const Int32 channel = msg.GetInt32(BFM_INPUT_CHANNEL);
        if (msg.GetInt32(BFM_INPUT_DEVICE) == BFM_INPUT_KEYBOARD) {
            if (typed.size() < 64) typed += msg.GetString(BFM_INPUT_ASC).Utf8();
            ++mark;
        } else if (channel == BFM_INPUT_MOUSEWHEEL) {
            mark += msg.GetInt32(BFM_INPUT_VALUE) > 0 ? 1 : 89;
        } else if (channel == BFM_INPUT_MOUSERIGHT) {
            BaseContainer menu;
            menu.InsData(900100, String("Rename..."));
            menu.InsData(0, String());
            menu.InsData(900101, String("Colour..."));
            const Int32 chosen = ShowPopupMenu(nullptr, MOUSEPOS, MOUSEPOS, menu, 0);
            if (chosen == 900100) {
                String name("mark");
                RenameDialog(name);
            } else if (chosen == 900101) {
                Vector colour(0.5, 0.5, 0.5);
                GeChooseColor(colour);
            }
        } else {
            Int32 x = msg.GetInt32(BFM_INPUT_X);
            Int32 y = msg.GetInt32(BFM_INPUT_Y);
            Global2Local(&x, &y);
            MouseDragStart(BFM_INPUT_MOUSELEFT, x, y, 0);
            Float dx = 0.0;
            Float dy = 0.0;
            while (MouseDrag(&dx, &dy, nullptr) == MOUSEDRAGRESULT::CONTINUE) ++mark;
            MouseDragEnd();
        }
        Redraw();
        return true;
    }
    std::string typed;
    unsigned mark = 0;
};

class StepsWindow : public GeDialog, public TreeViewFunctions {
public:
    bool CreateLayout() override {
        SetTitle("Steps");
        GroupBegin(0, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0, String(), 0);
        GroupBegin(0, BFH_SCALEFIT, 4, 0, String(), 0);
        AddEditText(kText, BFH_SCALEFIT, 120, 0);
        AddEditNumberArrows(kNumber, BFH_LEFT, 80, 0);
        AddEditSlider(kSlider, BFH_SCALEFIT, 120, 0);
        AddComboBox(kCombo, BFH_LEFT, 120, 0);
        AddCheckbox(kCheck, BFH_LEFT, 0, 0, "Pinned");
        AddButton(kRename, BFH_LEFT, 0, 0, "Rename");
        AddButton(kColour, BFH_LEFT, 0, 0, "Colour");
        AddButton(kClose, BFH_RIGHT, 0, 0, "Close");
        AddEditSlider(kDisabledSlider, BFH_SCALEFIT, 80, 0);
        GroupEnd();
        tree_ = static_cast<TreeViewCustomGui*>(
            AddCustomGui(kTree, CUSTOMGUI_TREEVIEW, String(), BFH_SCALEFIT, 0, 60, BaseContainer()));
        AddUserArea(kArea, BFH_SCALEFIT | BFV_SCALEFIT);
        AttachUserArea(area_, kArea, USERAREAFLAGS_COREMESSAGE);
        AddUserArea(kHiddenArea, BFH_SCALEFIT);
        AttachUserArea(hidden_, kHiddenArea, USERAREAFLAGS_COREMESSAGE);
        GroupEnd();
        return true;
    }
    bool InitValues() override {
        AddChild(kCombo, 0, "All brands");
        AddChild(kCombo, 3, "Corvessa");
        AddChild(kCombo, 7, "Tessalin");
        SetInt32(kNumber, 2, 1, 16, 1);
        SetInt32(kSlider, 0, 0, 40000, 500);
        SetInt32(kDisabledSlider, 5, 0, 10, 1);
        Enable(kDisabledSlider, false);
        HideElement(kHiddenArea, true);
        if (tree_) {
            BaseContainer layout;
            layout.SetInt32(1, LV_TREE);
            tree_->SetLayout(1, layout);
            tree_->SetRoot(rows_, this, this);
            tree_->Refresh();
        }
        SetTimer(1000);
        return true;
    }
    bool Command(Int32 id, const BaseContainer&) override {
        if (id == kRename) {
            String name;
            GetString(kText, name);
            if (RenameDialog(name)) SetString(kText, name);
        } else if (id == kColour) {
            Vector colour(1, 1, 1);
            GeChooseColor(colour);
        } else if (id == kClose) {
            Close();
        } else if (id == kCheck) {
            // Pinned hides the combo box and shows the second area.
            bool pinned = false;
            GetBool(kCheck, pinned);
            HideElement(kCombo, pinned);
            HideElement(kHiddenArea, !pinned);
            LayoutChanged(0);
        }
        return true;
    }
    void Timer(const BaseContainer&) override { area_.Redraw(); }

    void* GetFirst(void*, void*) override { return &rows_[0]; }
    void* GetNext(void*, void*, void* row) override {
        const auto i = static_cast<int*>(row) - rows_;
        return i + 1 < 3 ? &rows_[i + 1] : nullptr;
    }
    bool IsSelected(void*, void*, void* row) override { return row == &rows_[selected_]; }
    void Select(void*, void*, void* row, Int32) override {
        selected_ = static_cast<int>(static_cast<int*>(row) - rows_);
    }
    String GetName(void*, void*, void* row) override {
        return String("Row " + std::to_string(*static_cast<int*>(row)));
    }
    bool MouseDown(void*, void*, void* row, Int32, const BaseContainer&, bool right) override {
        selected_ = static_cast<int>(static_cast<int*>(row) - rows_);
        if (right) {
            BaseContainer menu;
            menu.InsData(900200, String("Remove"));
            ShowPopupMenu(nullptr, MOUSEPOS, MOUSEPOS, menu, 0);
        }
        return true;
    }

private:
    StepsArea area_;
    StepsArea hidden_;
    TreeViewCustomGui* tree_ = nullptr;
    int rows_[3] = {0, 1, 2};
    int selected_ = 0;
};

inline void Reset() {
    ResetDialogScripts();
    maxon::ResetJobsAndTimers();
    ResetInputState();
    ScriptPopupMenuAnswers({});
    ClearShownPopupMenus();
    ClearShownDialogs();
}

// Empty when the text is no script, or when every property holds for its steps, else the first that does
// not.
inline std::string DialogStepsFault(std::string_view text, const std::filesystem::path& snapshot) {
    DialogScript script;
    std::string error;
    if (!ParseDialogScript(text, script, error)) return {};
    Reset();
    // The answers first, for every window; then each dialog of the script opens the window once.
    ScriptDialogs([&script] {
        DialogScript answers;
        for (const DialogScript::Dialog& dialog : script.dialogs)
            answers.dialogs.push_back({0, {}, dialog.answers});
        return answers;
    }());
    for (std::size_t w = 0; w < script.dialogs.size() && w < kMaxWindows; ++w) {
        DialogScript::Dialog& dialog = script.dialogs[w];
        if (dialog.steps.size() > kMaxSteps) dialog.steps.resize(kMaxSteps);
        Int64 clock = 0;
        for (DialogStep& step : dialog.steps) {
            if (step.kind == DialogStepKind::Snapshot) step.text = snapshot.string();
            if (step.kind != DialogStepKind::Tick) continue;
            step.milliseconds = std::clamp<Int64>(step.milliseconds, 0, kMaxClockMilliseconds - clock);
            clock += step.milliseconds;
        }
        ResetDialogScripts();
        ScriptDialog(kWindowId, dialog.steps);
        StepsWindow window;
        const bool modal = dialog.id % 2 != 0;
        const std::string fault = [&window, modal]() -> std::string {
            if (!window.Open(modal ? DLG_TYPE::MODAL : DLG_TYPE::ASYNC, kWindowId, -1, -1, 640, 320))
                return "the window does not open";
            if (!modal) RunOpenDialogScripts();
            const std::string failure = DialogScriptFailure();
            if (!failure.empty() &&
                (failure.rfind("dialogs[", 0) != 0 || failure.find('(') == std::string::npos))
                return "a failure without the step's place and kind: " + failure;
            if (!failure.empty() && PendingDialogSteps() != 0)
                return "steps still queued after a failure: " + failure;
            if (window.IsOpen() && PendingDialogSteps() != 0) return "an open window left steps untaken";
            if (PendingPointerSteps() != 0) return "a pointer path left over";
            return {};
        }();
        CloseOpenDialogs();
        if (!fault.empty()) {
            Reset();
            return fault;
        }
    }
    Reset();
    return {};
}

}  // namespace cinema::dialog_steps_checks
