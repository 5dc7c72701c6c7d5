// Dialog scripts: what the user does in the host's dialogs, scripted. Steps are queued per dialog identifier
// and taken in order by the dialogs of that identifier while they are open (dialog.h); a modal dialog whose
// steps run out closes as by its close box, a non-modal one stays open until the host program ends. A step
// that cannot be done (a gadget the dialog lacks, a row the list does not show, a snapshot that cannot be
// written) fails the script: its text names the step, and every step still queued is dropped.
//
// The host program reads a script file (-dialog_script FILE):
//   {"dialogs": [{"id": 1068745, "steps": [STEP, ...]}, ...]}
// with the steps
//   {"type": "text"}             typed into the edit text, combo box or user area that has the focus, or
//                                into "gadget" (a user area gets one key message per character; a combo
//                                box opens its list, filtered by what was typed);
//   {"key": "up" | "down" | "enter" | "escape"}   optionally in "gadget" (Enter and Escape also into a
//                                user area; in a combo box's open list Up and Down move the highlight,
//                                Enter chooses and Escape closes it);
//   {"press": ROW}               a left mouse press on the shown row ROW, counted from 0, of the dialog's
//                                first tree view or of "gadget"; "right": true for the right button;
//   {"command": ID}              the command of a gadget of the dialog or IDC_OK/IDC_CANCEL;
//   {"combo": ENTRY, "gadget": ID}     the entry chosen in the combo box;
//   {"value": N, "gadget": ID}   a number entered into a number field or slider (clamped; a slider snaps
//                                to its step);
//   {"click": ID}                a button pressed or a check box clicked (it toggles);
//   {"area": ID, "x": X, "y": Y} a mouse press in the user area at its own pixel (X, Y); "double": true
//                                for a double click, "right": true for the right button, "shift": true
//                                with Shift held;
//   {"drag": ID, "path": [[X, Y], ...]}  a press at the first point (area pixels), the rest walked by the
//                                area's drag loop with the button held, released at the last point;
//   {"wheel": ID, "delta": N}    a wheel turn over the area (120 per notch, positive away from the user),
//                                at its centre or at "x", "y";
//   {"tick": MS}                 the host clock moved on by MS milliseconds (0 to 3 600 000), the timers
//                                due meanwhile firing in order;
//   {"select": ["NAME", ...]}    the active document's objects of those names selected, as the user clicks
//                                them in the object manager (the first named the active object; [] clears
//                                the selection); the dialogs hear of the change;
//   {"snapshot": "FILE.png"}     the whole dialog drawn into a PNG, written beside the file and moved into
//                                place;
//   {"texts": "FILE"}            the texts the dialog shows (ShownTexts), one line each: the gadget, the
//                                text's extent (x, y, width, height), its box (x, y, width, height) and the
//                                text, separated by tabs;
//   {"close": true}              the close box (the dialog's AskClose may keep it open).
// A disabled or hidden gadget ignores combo, value and click steps (the step does nothing).
//
// Among a dialog's steps a script also answers the host's pop-up menus, colour choosers, text-input dialogs
// and file dialogs: {"menu": ID} (0 dismisses), {"colour": [r, g, b]} (components 0 to 1; null cancels),
// {"text_answer": "..."} (null cancels) and {"file_answer": "PATH"} (null cancels). These answers are
// queued when the script is given (ScriptDialogs), in the script's order, and taken by whichever menu or
// dialog of their kind is shown next.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/types.h"

namespace cinema {

enum class DialogStepKind {
    Type,
    Key,
    Press,
    Command,
    Snapshot,
    Close,
    Combo,
    Value,
    Click,
    Area,
    Drag,
    Wheel,
    Tick,
    Select,
    Texts
};
enum class DialogStepKey { Up, Down, Enter, Escape };

struct DialogStep {
    DialogStepKind kind = DialogStepKind::Close;
    std::string text;  // Type: the text typed; Snapshot: the PNG file; Texts: the file
    DialogStepKey key = DialogStepKey::Enter;
    Int32 row = 0;       // Press
    bool right = false;  // Press, Area: the right mouse button
    // Type, Key, Press, Combo, Value: the gadget (0: as the step says); Command, Click: the command id;
    // Area, Drag, Wheel: the user area.
    Int32 gadget = 0;
    Int32 entry = 0;    // Combo
    Float value = 0.0;  // Value
    Int32 x = 0;        // Area, Wheel (with `at`): the area pixel
    Int32 y = 0;
    bool at = false;                            // Wheel: x and y given
    bool double_click = false;                  // Area
    bool shift = false;                         // Area: Shift held
    std::vector<std::pair<Int32, Int32>> path;  // Drag: area pixels, at least one
    Int32 delta = 0;                            // Wheel
    Int64 milliseconds = 0;                     // Tick
    std::vector<std::string> names;             // Select: the objects' names
    std::string where;  // the step's place in its script ("dialogs[0].steps[2]"); set when empty
};

enum class ScriptedAnswerKind { Menu, Colour, Text, File };

struct ScriptedAnswer {
    ScriptedAnswerKind kind = ScriptedAnswerKind::Menu;
    Int32 menu = 0;                   // Menu: the id chosen (0 dismisses)
    std::optional<Vector> colour;     // Colour: none cancels
    std::optional<std::string> text;  // Text, File (the path): none cancels
    std::string where;                // the answer's place in its script
};

// The name of the step's kind ("type", "key", ...).
const char* DialogStepName(DialogStepKind kind);

// The scripts' bounds: a script file of at most 1 MiB, nested at most 256 levels deep; a tick of at most an
// hour of clock time.
inline constexpr std::size_t kMaxDialogScriptBytes = std::size_t(1) << 20;
inline constexpr Int64 kMaxDialogTickMilliseconds = 3600000;
inline constexpr int kMaxDialogScriptDepth = 256;

struct DialogScript {
    struct Dialog {
        Int32 id = 0;
        std::vector<DialogStep> steps;
        std::vector<ScriptedAnswer> answers;  // in script order
    };
    std::vector<Dialog> dialogs;
};

// Reads a script's text; false with the reason, naming the element that does not read
// ("dialogs[0].steps[3].key: ..."), for malformed JSON, an unknown member or step, a value of the wrong kind,
// a snapshot that is not a .png file, or a text nested too deep.
bool ParseDialogScript(std::string_view text, DialogScript& script, std::string& error);
// The same from a file, refused above kMaxDialogScriptBytes before it is read.
bool LoadDialogScript(const std::filesystem::path& file, DialogScript& script, std::string& error);

// Queues the steps for the dialog `dialog_id` (after the steps already queued for it).
void ScriptDialog(Int32 dialog_id, std::vector<DialogStep> steps);
// Queues every dialog's steps, and its answers for the menus and dialogs they answer.
void ScriptDialogs(const DialogScript& script);
// Host side: the next step queued for the dialog, if any.
std::optional<DialogStep> TakeDialogStep(Int32 dialog_id);
// Steps still queued, over every dialog.
std::size_t PendingDialogSteps();
// Records the failure of a step ("dialogs[0].steps[2] (press): the tree view shows no row 7") and drops
// every queued step; the first failure is kept.
void FailDialogScript(const DialogStep& step, const std::string& reason);
// The first failure since the last reset; empty when none.
std::string DialogScriptFailure();
// Forgets the queued steps and the failure (tests).
void ResetDialogScripts();

// The member that names an answer of the kind ("menu", "colour", "text_answer", "file_answer").
const char* ScriptedAnswerName(ScriptedAnswerKind kind);

// What the scripts given since the last reset left untaken: the steps no dialog took, with the first of
// them (of the first dialog, in the order the dialogs were given, that has steps left) and its dialog, and
// the answers that no menu or dialog asked for (of each kind the last ones given), with the first of them
// in script order.
struct DialogScriptLeftovers {
    std::size_t steps = 0;
    std::optional<DialogStep> first_step;
    Int32 first_step_dialog = 0;
    std::size_t answers = 0;
    std::optional<ScriptedAnswer> first_answer;
};
DialogScriptLeftovers LeftoverDialogScriptParts();

}  // namespace cinema
