// Message and file selection dialogs of the host: headless, each shown dialog is recorded (and echoed like
// console output) and answered from scripted answers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/string.h"
#include "host/types.h"

namespace cinema {

enum class DialogKind { Ok, OkCancel, YesNo, YesNoCancel, Colour, TextInput };
enum class DialogAnswer { Ok, Cancel, Yes, No };

struct ShownDialog {
    DialogKind kind;
    std::string text;      // the message; TextInput: the text it was pre-filled with
    Vector colour;         // Colour: the colour it opened on
    bool answered = true;  // Colour, TextInput: false when cancelled
};

void MessageDialog(const String& text);
// Asks a question; answered from the scripted answers, else with the first button.
DialogAnswer QuestionDialog(DialogKind kind, const String& text);

std::vector<ShownDialog> ShownDialogs();
// Forgets the shown message, colour, text and file dialogs and every scripted answer.
void ClearShownDialogs();
void ScriptDialogAnswers(std::vector<DialogAnswer> answers);

// The colour chooser, opened on `colour` (components 0 to 1). Answered from the scripted colour answers in
// order (a colour, or none for cancel); without one it is cancelled. True with the chosen colour in
// `colour`; false on cancel, `colour` then unchanged. `flags` are the host's and change nothing headless.
bool GeChooseColor(Vector& colour, Int32 flags = 0);
// Replaces the scripted colour answers; Queue adds one after them (the dialog script's "colour" step).
void ScriptColourAnswers(std::vector<std::optional<Vector>> answers);
void QueueColourAnswer(std::optional<Vector> answer);

// The modal text-input dialog, pre-filled with `text`. Answered from the scripted text answers in order (a
// text, or none for cancel); without one it is cancelled. True with the entered text in `text` (which may be
// empty); false on cancel, `text` then unchanged.
bool RenameDialog(String& text);
// Replaces the scripted text answers; Queue adds one after them (the dialog script's "text_answer" step).
void ScriptTextAnswers(std::vector<std::optional<String>> answers);
void QueueTextAnswer(std::optional<String> answer);

enum class FileSelectMode { Load, Save };

struct ShownFileDialog {
    FileSelectMode mode;
    std::string title;
    std::string forced_suffix;  // without the dot; empty: none
    std::string suggested;      // the file name held on entry
};

// Lets the user choose a file of any type. `file` holds the suggested name on entry and the chosen file
// after true. Answered from the scripted file answers in order (a path, or none for cancel); without one the
// dialog is cancelled. Saving with a forced suffix adds "." + suffix to a chosen name that does not end with
// it. False on cancel, `file` then unchanged.
bool FileSelectDialog(Filename& file, FileSelectMode mode, const String& title,
                      const String& forced_suffix = String());

std::vector<ShownFileDialog> ShownFileDialogs();
// Replaces the scripted file answers; Queue adds one after them (the dialog script's "file_answer" step).
void ScriptFileDialogAnswers(std::vector<std::optional<Filename>> answers);
void QueueFileDialogAnswer(std::optional<Filename> answer);

// The scripted colour, text and file answers no dialog has taken yet.
struct PendingDialogAnswerCounts {
    std::size_t colour = 0;
    std::size_t text = 0;
    std::size_t file = 0;
};
PendingDialogAnswerCounts PendingDialogAnswers();

}  // namespace cinema
