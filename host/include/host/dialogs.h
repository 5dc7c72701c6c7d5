// Message and file selection dialogs of the host: headless, each shown dialog is recorded (and echoed like
// console output) and answered from scripted answers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/string.h"

namespace cinema {

enum class DialogKind { Ok, OkCancel, YesNo, YesNoCancel };
enum class DialogAnswer { Ok, Cancel, Yes, No };

struct ShownDialog {
    DialogKind kind;
    std::string text;
};

void MessageDialog(const String& text);
// Asks a question; answered from the scripted answers, else with the first button.
DialogAnswer QuestionDialog(DialogKind kind, const String& text);

std::vector<ShownDialog> ShownDialogs();
// Forgets the shown message and file dialogs and every scripted answer.
void ClearShownDialogs();
void ScriptDialogAnswers(std::vector<DialogAnswer> answers);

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
void ScriptFileDialogAnswers(std::vector<std::optional<Filename>> answers);

}  // namespace cinema
