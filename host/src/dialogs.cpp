#include "host/dialogs.h"

#include <deque>
#include <mutex>

#include "host/output.h"

namespace cinema {

namespace {

struct DialogState {
    std::mutex lock;
    std::vector<ShownDialog> shown;
    std::deque<DialogAnswer> answers;
};

DialogState& State() {
    static DialogState* state = new DialogState();
    return *state;
}

DialogAnswer FirstButton(DialogKind kind) {
    switch (kind) {
        case DialogKind::Ok:
        case DialogKind::OkCancel: return DialogAnswer::Ok;
        case DialogKind::YesNo:
        case DialogKind::YesNoCancel: return DialogAnswer::Yes;
    }
    return DialogAnswer::Ok;
}

}  // namespace

void MessageDialog(const String& text) { (void)QuestionDialog(DialogKind::Ok, text); }

DialogAnswer QuestionDialog(DialogKind kind, const String& text) {
    DialogAnswer answer = FirstButton(kind);
    {
        std::lock_guard<std::mutex> guard(State().lock);
        State().shown.push_back(ShownDialog{kind, text.Utf8()});
        if (kind != DialogKind::Ok && !State().answers.empty()) {
            answer = State().answers.front();
            State().answers.pop_front();
        }
    }
    maxon::EchoLine("[dialog] " + text.Utf8());
    return answer;
}

std::vector<ShownDialog> ShownDialogs() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().shown;
}

void ClearShownDialogs() {
    std::lock_guard<std::mutex> guard(State().lock);
    State().shown.clear();
    State().answers.clear();
}

void ScriptDialogAnswers(std::vector<DialogAnswer> answers) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().answers.assign(answers.begin(), answers.end());
}

}  // namespace cinema
