// Message dialogs of the host: headless, each shown dialog is recorded (and echoed like console output).
#pragma once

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
void ClearShownDialogs();
void ScriptDialogAnswers(std::vector<DialogAnswer> answers);

}  // namespace cinema
