/*
 * Answers dialogs without opening a window: a dialog call records what it would have shown, takes
 * a scripted answer if one waits, and echoes a line to the output. A caller fills the queues
 * beforehand, with the Script functions, which replace what is waiting, or the Queue functions,
 * which append to it, and reads the records afterwards. Questions, colours, texts and files have
 * separate queues, so the order of answers matters only within one kind. One mutex guards the
 * records and queues, and it is released before the echo.
 */
#include "host/dialogs.h"

#include <cstdio>
#include <deque>
#include <mutex>

#include "host/output.h"

namespace cinema {

namespace {

struct DialogState {
    std::mutex lock;
    std::vector<ShownDialog> shown;
    std::deque<DialogAnswer> answers;
    std::deque<std::optional<Vector>> colour_answers;
    std::deque<std::optional<String>> text_answers;
    std::vector<ShownFileDialog> shown_files;
    std::deque<std::optional<Filename>> file_answers;
};

// Allocated on first use and never deleted, so a dialog raised while static objects are being
// destroyed still finds its mutex and queues.
DialogState& State() {
    static DialogState* state = new DialogState();
    return *state;
}

// The answer of a question for which nothing is scripted: the accepting button, or Cancel for a
// colour or text input, whose value could only come from a queue.
DialogAnswer FirstButton(DialogKind kind) {
    switch (kind) {
        case DialogKind::Ok:
        case DialogKind::OkCancel:
            return DialogAnswer::Ok;
        case DialogKind::YesNo:
        case DialogKind::YesNoCancel:
            return DialogAnswer::Yes;
        case DialogKind::Colour:
        case DialogKind::TextInput:
            return DialogAnswer::Cancel;
    }
    return DialogAnswer::Ok;
}

// Takes the next answer of `queue` (none when it is empty or the answer cancels).
template <typename T>
std::optional<T> TakeAnswer(std::deque<std::optional<T>>& queue) {
    // An empty queue and a queued nullopt both come back as "no answer", but only the second uses
    // up an entry. The caller must hold the state's lock.
    if (queue.empty()) return std::nullopt;
    std::optional<T> answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}

std::string ColourText(const Vector& c) {
    char text[96];
    std::snprintf(text, sizeof text, "%.3f %.3f %.3f", c.x, c.y, c.z);
    return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
    // The size test comes first because size() - end.size() would wrap around for a text shorter
    // than the ending.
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
        State().shown.push_back(ShownDialog{kind, text.Utf8(), Vector(), true});
        // A plain Ok message takes no answer, so messages between questions do not shift the
        // script. With Cancel queued, a message followed by an OkCancel question gives Ok and then
        // Cancel.
        if (kind != DialogKind::Ok && !State().answers.empty()) {
            answer = State().answers.front();
            State().answers.pop_front();
        }
    }
    maxon::EchoLine("[dialog] " + text.Utf8());
    return answer;
}

// Returns a copy, so the caller can walk through it while other threads add records.
std::vector<ShownDialog> ShownDialogs() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().shown;
}

// Drops the untaken answers along with the records, so leftovers of one run cannot answer the
// dialogs of the next.
void ClearShownDialogs() {
    std::lock_guard<std::mutex> guard(State().lock);
    State().shown.clear();
    State().answers.clear();
    State().shown_files.clear();
    State().file_answers.clear();
    State().colour_answers.clear();
    State().text_answers.clear();
}

void ScriptDialogAnswers(std::vector<DialogAnswer> answers) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().answers.assign(answers.begin(), answers.end());
}

bool GeChooseColor(Vector& colour, Int32 flags) {
    std::optional<Vector> answer;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        answer = TakeAnswer(State().colour_answers);
        // Keeps the colour the dialog was opened with, not the chosen one; the last field tells
        // whether an answer came.
        State().shown.push_back(ShownDialog{DialogKind::Colour, std::string(), colour, answer.has_value()});
    }
    maxon::EchoLine("[colour dialog] " + ColourText(colour) +
                    (answer ? " -> " + ColourText(*answer) : std::string(" cancelled")));
    if (!answer) return false;
    colour = *answer;
    return true;
}

void ScriptColourAnswers(std::vector<std::optional<Vector>> answers) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().colour_answers.assign(answers.begin(), answers.end());
}

void QueueColourAnswer(std::optional<Vector> answer) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().colour_answers.push_back(answer);
}

// The text is both the proposal and the result: it is overwritten only when an answer was taken
// and stays as it was on a cancel.
bool RenameDialog(String& text) {
    std::optional<String> answer;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        answer = TakeAnswer(State().text_answers);
        State().shown.push_back(
            ShownDialog{DialogKind::TextInput, text.Utf8(), Vector(), answer.has_value()});
    }
    maxon::EchoLine("[text dialog] " + text.Utf8() +
                    (answer ? " -> " + answer->Utf8() : std::string(" cancelled")));
    if (!answer) return false;
    text = std::move(*answer);
    return true;
}

void ScriptTextAnswers(std::vector<std::optional<String>> answers) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().text_answers.assign(std::make_move_iterator(answers.begin()),
                                std::make_move_iterator(answers.end()));
}

void QueueTextAnswer(std::optional<String> answer) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().text_answers.push_back(std::move(answer));
}

bool FileSelectDialog(Filename& file, FileSelectMode mode, const String& title, const String& forced_suffix) {
    std::optional<Filename> answer;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        State().shown_files.push_back(ShownFileDialog{mode, title.Utf8(), forced_suffix.Utf8(), file.Utf8()});
        // With nothing queued the answer stays unset, which counts as a cancel just like a queued
        // nullopt.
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
    // Only saving forces the suffix, which is passed without its dot. With "txt", "report" becomes
    // "report.txt", while "report.txt" stays as it is; the comparison is case-sensitive.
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

void QueueFileDialogAnswer(std::optional<Filename> answer) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().file_answers.push_back(std::move(answer));
}

// Entries that stand for a cancel are counted too; answers queued for questions are not part of
// these counts.
PendingDialogAnswerCounts PendingDialogAnswers() {
    std::lock_guard<std::mutex> guard(State().lock);
    return {State().colour_answers.size(), State().text_answers.size(), State().file_answers.size()};
}

}  // namespace cinema
