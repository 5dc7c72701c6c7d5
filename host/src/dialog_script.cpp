#include "host/dialog_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>

#include "host/dialogs.h"
#include "host/popup_menu.h"
#include "scene_json.h"

namespace cinema {

namespace {

using scene::Json;
using scene::SceneError;

constexpr std::array<DialogStepKind, 6> kStepKinds = {DialogStepKind::Type,     DialogStepKind::Key,
                                                      DialogStepKind::Press,    DialogStepKind::Command,
                                                      DialogStepKind::Snapshot, DialogStepKind::Close};

struct ScriptState {
    std::mutex lock;
    std::map<Int32, std::deque<DialogStep>> queued;
    std::map<Int32, Int32> given;  // steps given per dialog, for the places of unnamed steps
    std::string failure;
};

ScriptState& State() {
    static ScriptState* state = new ScriptState();
    return *state;
}

bool EndsWithPng(const std::string& file) {
    if (file.size() < 4) return false;
    std::string end = file.substr(file.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return end == ".png";
}

DialogStepKey ReadKey(const Json& j, const std::string& path) {
    const std::string key = scene::ReadText(j, path);
    if (key == "up") return DialogStepKey::Up;
    if (key == "down") return DialogStepKey::Down;
    if (key == "enter") return DialogStepKey::Enter;
    throw SceneError(path, "not a key: \"" + key.substr(0, 40) + "\" (up, down or enter)");
}

// The answer the step gives to a menu or dialog of the host, or none for a step of the dialog itself.
std::optional<ScriptedAnswer> ReadAnswer(const Json& j, const std::string& path) {
    if (!j.is_object()) return std::nullopt;
    ScriptedAnswer answer;
    answer.where = path;
    if (const Json* menu = scene::Find(j, "menu")) {
        scene::CheckKeys(j, path, {"menu"});
        answer.kind = ScriptedAnswerKind::Menu;
        answer.menu = scene::ReadInt32(*menu, scene::Member(path, "menu"));
        return answer;
    }
    if (const Json* colour = scene::Find(j, "colour")) {
        scene::CheckKeys(j, path, {"colour"});
        answer.kind = ScriptedAnswerKind::Colour;
        if (colour->is_null()) return answer;
        const std::string at = scene::Member(path, "colour");
        const Vector c = scene::ReadVector(*colour, at);
        for (const Float v : {c.x, c.y, c.z})
            if (!(v >= 0.0 && v <= 1.0)) throw SceneError(at, "colour components run from 0 to 1");
        answer.colour = c;
        return answer;
    }
    if (const Json* text = scene::Find(j, "text_answer")) {
        scene::CheckKeys(j, path, {"text_answer"});
        answer.kind = ScriptedAnswerKind::Text;
        if (!text->is_null()) answer.text = scene::ReadText(*text, scene::Member(path, "text_answer"));
        return answer;
    }
    return std::nullopt;
}

DialogStep ReadStep(const Json& j, const std::string& path) {
    if (!j.is_object()) throw SceneError(path, "a step is a JSON object");
    const DialogStepKind* kind = nullptr;
    for (const DialogStepKind& k : kStepKinds) {
        if (!scene::Find(j, DialogStepName(k))) continue;
        if (kind)
            throw SceneError(path, "a step does one thing; it names both " +
                                       std::string(DialogStepName(*kind)) + " and " + DialogStepName(k));
        kind = &k;
    }
    if (!kind)
        throw SceneError(
            path,
            "unknown step: it names none of type, key, press, command, snapshot, close, menu, colour, "
            "text_answer");
    DialogStep step;
    step.kind = *kind;
    step.where = path;
    const std::string name = DialogStepName(step.kind);
    const std::string at = scene::Member(path, name);
    const Json& value = *scene::Find(j, name);
    switch (step.kind) {
        case DialogStepKind::Type:
            scene::CheckKeys(j, path, {"type", "gadget"});
            step.text = scene::ReadText(value, at);
            break;
        case DialogStepKind::Key:
            scene::CheckKeys(j, path, {"key", "gadget"});
            step.key = ReadKey(value, at);
            break;
        case DialogStepKind::Press:
            scene::CheckKeys(j, path, {"press", "gadget", "right"});
            step.row = scene::ReadInt32(value, at);
            if (step.row < 0) throw SceneError(at, "rows are counted from 0");
            if (const Json* right = scene::Find(j, "right"))
                step.right = scene::ReadBool(*right, scene::Member(path, "right"));
            break;
        case DialogStepKind::Command:
            scene::CheckKeys(j, path, {"command"});
            step.gadget = scene::ReadInt32(value, at);
            break;
        case DialogStepKind::Snapshot:
            scene::CheckKeys(j, path, {"snapshot"});
            step.text = scene::ReadText(value, at);
            if (!EndsWithPng(step.text)) throw SceneError(at, "a snapshot is written as a .png file");
            break;
        case DialogStepKind::Close:
            scene::CheckKeys(j, path, {"close"});
            if (!scene::ReadBool(value, at)) throw SceneError(at, "close takes true");
            break;
    }
    if (const Json* gadget = scene::Find(j, "gadget")) {
        step.gadget = scene::ReadInt32(*gadget, scene::Member(path, "gadget"));
        if (step.gadget <= 0)
            throw SceneError(scene::Member(path, "gadget"), "gadget identifiers are above 0");
    }
    return step;
}

}  // namespace

const char* DialogStepName(DialogStepKind kind) {
    switch (kind) {
        case DialogStepKind::Type:
            return "type";
        case DialogStepKind::Key:
            return "key";
        case DialogStepKind::Press:
            return "press";
        case DialogStepKind::Command:
            return "command";
        case DialogStepKind::Snapshot:
            return "snapshot";
        case DialogStepKind::Close:
            return "close";
    }
    return "step";
}

bool ParseDialogScript(std::string_view text, DialogScript& script, std::string& error) {
    script = DialogScript();
    try {
        scene::CheckNestingDepth(text, kMaxDialogScriptDepth);
        const Json root = Json::parse(text);
        if (!root.is_object()) throw SceneError("", "a dialog script is a JSON object");
        scene::CheckKeys(root, "", {"dialogs"});
        const Json* dialogs = scene::Find(root, "dialogs");
        if (!dialogs || !dialogs->is_array()) throw SceneError("dialogs", "a list of dialogs is needed");
        for (std::size_t i = 0; i < dialogs->size(); ++i) {
            const Json& d = (*dialogs)[i];
            const std::string path = scene::Item("dialogs", i);
            if (!d.is_object()) throw SceneError(path, "a dialog is a JSON object");
            scene::CheckKeys(d, path, {"id", "steps"});
            const Json* id = scene::Find(d, "id");
            const Json* steps = scene::Find(d, "steps");
            if (!id) throw SceneError(path, "the dialog's id is missing");
            if (!steps || !steps->is_array())
                throw SceneError(scene::Member(path, "steps"), "a list of steps is needed");
            DialogScript::Dialog dialog;
            dialog.id = scene::ReadInt32(*id, scene::Member(path, "id"));
            for (std::size_t k = 0; k < steps->size(); ++k) {
                const std::string at = scene::Item(scene::Member(path, "steps"), k);
                if (std::optional<ScriptedAnswer> answer = ReadAnswer((*steps)[k], at))
                    dialog.answers.push_back(std::move(*answer));
                else
                    dialog.steps.push_back(ReadStep((*steps)[k], at));
            }
            script.dialogs.push_back(std::move(dialog));
        }
    } catch (const SceneError& e) {
        error = e.what();
        script = DialogScript();
        return false;
    } catch (const Json::exception& e) {
        error = e.what();
        script = DialogScript();
        return false;
    }
    return true;
}

bool LoadDialogScript(const std::filesystem::path& file, DialogScript& script, std::string& error) {
    script = DialogScript();
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = "cannot read " + file.string() + ": " + ec.message();
        return false;
    }
    if (size > kMaxDialogScriptBytes) {
        error = file.string() + " is larger than " + std::to_string(kMaxDialogScriptBytes >> 20) + " MiB";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in || text.str().size() > kMaxDialogScriptBytes) {
        error = "cannot read " + file.string();
        return false;
    }
    if (!ParseDialogScript(text.str(), script, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    return true;
}

void ScriptDialog(Int32 dialog_id, std::vector<DialogStep> steps) {
    ScriptState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    auto& queue = s.queued[dialog_id];
    for (DialogStep& step : steps) {
        const Int32 place = ++s.given[dialog_id];
        if (step.where.empty())
            step.where = "dialog " + std::to_string(dialog_id) + ", step " + std::to_string(place);
        queue.push_back(std::move(step));
    }
}

void ScriptDialogs(const DialogScript& script) {
    for (const DialogScript::Dialog& d : script.dialogs) {
        ScriptDialog(d.id, d.steps);
        for (const ScriptedAnswer& a : d.answers) {
            switch (a.kind) {
                case ScriptedAnswerKind::Menu:
                    QueuePopupMenuAnswer(a.menu);
                    break;
                case ScriptedAnswerKind::Colour:
                    QueueColourAnswer(a.colour);
                    break;
                case ScriptedAnswerKind::Text:
                    QueueTextAnswer(a.text ? std::optional<String>(String(*a.text)) : std::nullopt);
                    break;
            }
        }
    }
}

std::optional<DialogStep> TakeDialogStep(Int32 dialog_id) {
    ScriptState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto it = s.queued.find(dialog_id);
    if (it == s.queued.end() || it->second.empty()) return std::nullopt;
    DialogStep step = std::move(it->second.front());
    it->second.pop_front();
    return step;
}

std::size_t PendingDialogSteps() {
    ScriptState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    std::size_t count = 0;
    for (const auto& [id, queue] : s.queued) count += queue.size();
    return count;
}

void FailDialogScript(const DialogStep& step, const std::string& reason) {
    ScriptState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.failure.empty()) s.failure = step.where + " (" + DialogStepName(step.kind) + "): " + reason;
    s.queued.clear();
}

std::string DialogScriptFailure() {
    ScriptState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.failure;
}

void ResetDialogScripts() {
    ScriptState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.queued.clear();
    s.given.clear();
    s.failure.clear();
}

}  // namespace cinema
