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
    std::vector<ShownFileDialog> shown_files;
    std::deque<std::optional<Filename>> file_answers;
};

DialogState& State() {
    static DialogState* state = new DialogState();
    return *state;
}

DialogAnswer FirstButton(DialogKind kind) {
    switch (kind) {
        case DialogKind::Ok:
        case DialogKind::OkCancel:
            return DialogAnswer::Ok;
        case DialogKind::YesNo:
        case DialogKind::YesNoCancel:
            return DialogAnswer::Yes;
    }
    return DialogAnswer::Ok;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

void MessageDialog(const String& text) {
    (void)QuestionDialog(DialogKind::Ok, text);
}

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
    State().shown_files.clear();
    State().file_answers.clear();
}

void ScriptDialogAnswers(std::vector<DialogAnswer> answers) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().answers.assign(answers.begin(), answers.end());
}

bool FileSelectDialog(Filename& file, FileSelectMode mode, const String& title, const String& forced_suffix) {
    std::optional<Filename> answer;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        State().shown_files.push_back(ShownFileDialog{mode, title.Utf8(), forced_suffix.Utf8(), file.Utf8()});
        if (!State().file_answers.empty()) {
            answer = std::move(State().file_answers.front());
            State().file_answers.pop_front();
        }
    }
    maxon::EchoLine(std::string(mode == FileSelectMode::Save ? "[save dialog] " : "[load dialog] ") +
                    title.Utf8());
    if (!answer) return false;
    std::string chosen = answer->Utf8();
    const std::string suffix = "." + forced_suffix.Utf8();
    if (mode == FileSelectMode::Save && forced_suffix.IsPopulated() && !EndsWith(chosen, suffix))
        chosen += suffix;
    file = Filename(std::move(chosen));
    return true;
}

std::vector<ShownFileDialog> ShownFileDialogs() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().shown_files;
}

void ScriptFileDialogAnswers(std::vector<std::optional<Filename>> answers) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().file_answers.assign(std::make_move_iterator(answers.begin()),
                                std::make_move_iterator(answers.end()));
}

}  // namespace cinema
