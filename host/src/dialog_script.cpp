/*
 * Turns a JSON dialog script into steps and answers, and holds the steps in a queue per dialog id
 * until they are taken. ParseDialogScript offers each list item to ReadAnswer first and to
 * ReadStep second; ReadStep picks its reader from a table, and a bad value is thrown as SceneError
 * with its path and caught in ParseDialogScript. ScriptDialogs then hands the steps to
 * ScriptDialog and the answers to the queues of the popup menu and the host's dialogs, keeping a
 * copy of the answers. Later calls take steps one at a time, record a failure or report what was
 * left over, all through one process-wide state behind a mutex.
 */
#include "host/dialog_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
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

// The state shared by all dialogs. Taking steps shortens `queued` but leaves `given`,
// `dialog_order` and `answers` as they are, since these record what was handed in and not what
// remains.
struct ScriptState {
    // Guards the other fields. It is not recursive, so a function holding it must not call another
    // one here that locks it too.
    std::mutex lock;
    std::map<Int32, std::deque<DialogStep>> queued;
    std::map<Int32, Int32> given;  // steps given per dialog, for the places of unnamed steps
    std::string failure;
    std::vector<Int32> dialog_order;      // the dialogs in the order their steps were first given
    std::vector<ScriptedAnswer> answers;  // the answers given, in script order
};

ScriptState& State() {
    // Created on first use and never deleted, so that code running during static destruction can
    // still reach the queues and the mutex.
    static ScriptState* state = new ScriptState();
    return *state;
}

// Compares the last four characters without regard to case: "Shot.PNG" passes, and so does the
// bare name ".png".
bool EndsWithPng(const std::string& file) {
    if (file.size() < 4) return false;
    std::string end = file.substr(file.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return end == ".png";
}

// The names match exactly, so "Enter" is refused. The message quotes at most 40 bytes of the text,
// to stay short whatever the script holds.
DialogStepKey ReadKey(const Json& j, const std::string& path) {
    const std::string key = scene::ReadText(j, path);
    if (key == "up") return DialogStepKey::Up;
    if (key == "down") return DialogStepKey::Down;
    if (key == "enter") return DialogStepKey::Enter;
    if (key == "escape") return DialogStepKey::Escape;
    throw SceneError(path, "not a key: \"" + key.substr(0, 40) + "\" (up, down, enter or escape)");
}

// The answer the step gives to a menu or dialog of the host, or none for a step of the dialog itself.
std::optional<ScriptedAnswer> ReadAnswer(const Json& j, const std::string& path) {
    // Something that is not an object counts as no answer, which leaves it to ReadStep to refuse
    // it with the step's path.
    if (!j.is_object()) return std::nullopt;
    ScriptedAnswer answer;
    answer.where = path;
    if (const Json* menu = scene::Find(j, "menu")) {
        // The answer's own member is the sole key allowed, so an answer cannot be combined with a
        // step's members or with a second answer.
        scene::CheckKeys(j, path, {"menu"});
        answer.kind = ScriptedAnswerKind::Menu;
        answer.menu = scene::ReadInt32(*menu, scene::Member(path, "menu"));
        return answer;
    }
    if (const Json* colour = scene::Find(j, "colour")) {
        scene::CheckKeys(j, path, {"colour"});
        answer.kind = ScriptedAnswerKind::Colour;
        // A null colour leaves the answer's colour as it was constructed, and ScriptDialogs passes
        // it on in that state.
        if (colour->is_null()) return answer;
        const std::string at = scene::Member(path, "colour");
        const Vector c = scene::ReadVector(*colour, at);
        // The range test is written as a negation so that NaN is refused too: each comparison with
        // NaN is false. The ends 0 and 1 are allowed.
        for (const Float v : {c.x, c.y, c.z})
            if (!(v >= 0.0 && v <= 1.0)) throw SceneError(at, "colour components run from 0 to 1");
        answer.colour = c;
        return answer;
    }
    if (const Json* text = scene::Find(j, "text_answer")) {
        scene::CheckKeys(j, path, {"text_answer"});
        answer.kind = ScriptedAnswerKind::Text;
        // Null leaves the text unset, which is queued as no text at all. An empty string is
        // different: it is set, and is queued as an empty answer.
        if (!text->is_null()) answer.text = scene::ReadText(*text, scene::Member(path, "text_answer"));
        return answer;
    }
    if (const Json* file = scene::Find(j, "file_answer")) {
        scene::CheckKeys(j, path, {"file_answer"});
        answer.kind = ScriptedAnswerKind::File;
        if (file->is_null()) return answer;
        const std::string at = scene::Member(path, "file_answer");
        answer.text = scene::ReadText(*file, at);
        // Null is the way to cancel, so an empty name is refused instead of being taken as a
        // second spelling of it.
        if (answer.text->empty()) throw SceneError(at, "a file answer names a file (null cancels)");
        return answer;
    }
    return std::nullopt;
}

Int32 ReadGadgetId(const Json& j, const std::string& path) {
    const Int32 id = scene::ReadInt32(j, path);
    if (id <= 0) throw SceneError(path, "gadget identifiers are above 0");
    return id;
}

bool ReadOptionalBool(const Json& j, std::string_view key, const std::string& path) {
    const Json* value = scene::Find(j, key);
    // An absent member gives false without being read; one that is present must pass ReadBool.
    return value && scene::ReadBool(*value, scene::Member(path, key));
}

// The member that must be there.
const Json& Required(const Json& j, std::string_view key, const std::string& path) {
    const Json* value = scene::Find(j, key);
    // The error carries the path of the absent member, not that of the step, so the message shows
    // which member to add.
    if (!value) throw SceneError(scene::Member(path, key), "missing");
    return *value;
}

std::pair<Int32, Int32> ReadPoint(const Json& j, const std::string& path) {
    if (!j.is_array() || j.size() != 2) throw SceneError(path, "a point is [x, y]");
    return {scene::ReadInt32(j[0], scene::Item(path, 0)), scene::ReadInt32(j[1], scene::Item(path, 1))};
}

// One kind of step: its name (the member that names it), the other members it takes and how it reads.
// `value` is the named member, `at` its path.
struct StepReader {
    DialogStepKind kind;
    const char* name;
    // An initializer_list refers to its elements without owning them. The table's entries are
    // initialised in place, which keeps those elements alive as long as the table; a list copied
    // out of a shorter-lived object would dangle.
    std::initializer_list<std::string_view> keys;
    // A plain function pointer, so the table's lambdas cannot capture anything. `path` is the
    // step's own path, used to find and report its other members. ReadStep has already filled in
    // the step's kind and place when it calls this.
    void (*read)(const Json& j, const Json& value, const std::string& path, const std::string& at,
                 DialogStep& step);
};

// ReadStep looks for each entry's name in the step, so a name must not also serve as an extra
// member of another entry: that step would count as two kinds. The order decides how StepNames
// lists the kinds and which of two clashing names is reported first.
const StepReader kStepReaders[] = {
    {DialogStepKind::Type,
     "type",
     {"type", "gadget"},
     [](const Json&, const Json& value, const std::string&, const std::string& at, DialogStep& step) {
         step.text = scene::ReadText(value, at);
     }},
    {DialogStepKind::Key,
     "key",
     {"key", "gadget"},
     [](const Json&, const Json& value, const std::string&, const std::string& at, DialogStep& step) {
         step.key = ReadKey(value, at);
     }},
    {DialogStepKind::Press,
     "press",
     {"press", "gadget", "right"},
     [](const Json& j, const Json& value, const std::string& path, const std::string& at, DialogStep& step) {
         step.row = scene::ReadInt32(value, at);
         if (step.row < 0) throw SceneError(at, "rows are counted from 0");
         step.right = ReadOptionalBool(j, "right", path);
     }},
    {DialogStepKind::Command,
     "command",
     {"command"},
     [](const Json&, const Json& value, const std::string&, const std::string& at, DialogStep& step) {
         // Read as a plain integer and not through ReadGadgetId, so a command may be 0 or
         // negative.
         step.gadget = scene::ReadInt32(value, at);
     }},
    {DialogStepKind::Snapshot,
     "snapshot",
     {"snapshot"},
     [](const Json&, const Json& value, const std::string&, const std::string& at, DialogStep& step) {
         step.text = scene::ReadText(value, at);
         if (!EndsWithPng(step.text)) throw SceneError(at, "a snapshot is written as a .png file");
     }},
    {DialogStepKind::Close,
     "close",
     {"close"},
     [](const Json&, const Json& value, const std::string&, const std::string& at, DialogStep&) {
         // False is refused, because a close step that does not close would have no meaning.
         if (!scene::ReadBool(value, at)) throw SceneError(at, "close takes true");
     }},
    {DialogStepKind::Combo,
     "combo",
     {"combo", "gadget"},
     [](const Json& j, const Json& value, const std::string& path, const std::string& at, DialogStep& step) {
         step.entry = scene::ReadInt32(value, at);
         // Called just for its error when the member is absent; ReadStep reads the identifier
         // itself afterwards.
         Required(j, "gadget", path);
     }},
    {DialogStepKind::Value,
     "value",
     {"value", "gadget"},
     [](const Json& j, const Json& value, const std::string& path, const std::string& at, DialogStep& step) {
         step.value = scene::ReadReal(value, at);
         if (!std::isfinite(step.value)) throw SceneError(at, "a value is a finite number");
         Required(j, "gadget", path);
     }},
    {DialogStepKind::Click,
     "click",
     {"click"},
     [](const Json&, const Json& value, const std::string&, const std::string& at, DialogStep& step) {
         step.gadget = ReadGadgetId(value, at);
     }},
    {DialogStepKind::Area,
     "area",
     {"area", "x", "y", "double", "right", "shift"},
     [](const Json& j, const Json& value, const std::string& path, const std::string& at, DialogStep& step) {
         step.gadget = ReadGadgetId(value, at);
         step.x = scene::ReadInt32(Required(j, "x", path), scene::Member(path, "x"));
         step.y = scene::ReadInt32(Required(j, "y", path), scene::Member(path, "y"));
         step.double_click = ReadOptionalBool(j, "double", path);
         step.right = ReadOptionalBool(j, "right", path);
         step.shift = ReadOptionalBool(j, "shift", path);
     }},
    {DialogStepKind::Drag,
     "drag",
     {"drag", "path"},
     [](const Json& j, const Json& value, const std::string& path, const std::string& at, DialogStep& step) {
         step.gadget = ReadGadgetId(value, at);
         // Two things are called path here: the parameter is the step's place in the script, the
         // member is the list of points. A single point is enough for the list to be accepted.
         const std::string points_at = scene::Member(path, "path");
         const Json& points = Required(j, "path", path);
         if (!points.is_array() || points.empty())
             throw SceneError(points_at, "a path of [x, y] points is needed");
         for (std::size_t i = 0; i < points.size(); ++i)
             step.path.push_back(ReadPoint(points[i], scene::Item(points_at, i)));
     }},
    {DialogStepKind::Wheel,
     "wheel",
     {"wheel", "delta", "x", "y"},
     [](const Json& j, const Json& value, const std::string& path, const std::string& at, DialogStep& step) {
         step.gadget = ReadGadgetId(value, at);
         step.delta = scene::ReadInt32(Required(j, "delta", path), scene::Member(path, "delta"));
         const Json* x = scene::Find(j, "x");
         const Json* y = scene::Find(j, "y");
         // Compares whether each is present: both or neither passes, one alone is an error.
         if (!x != !y) throw SceneError(path, "a wheel position needs both x and y");
         if (x) {
             // Marks that a position was given, so that an explicit [0, 0] can be told from a step
             // without one.
             step.at = true;
             step.x = scene::ReadInt32(*x, scene::Member(path, "x"));
             step.y = scene::ReadInt32(*y, scene::Member(path, "y"));
         }
     }},
    {DialogStepKind::Tick,
     "tick",
     {"tick"},
     [](const Json&, const Json& value, const std::string&, const std::string& at, DialogStep& step) {
         step.milliseconds = scene::ReadInt64(value, at);
         if (step.milliseconds < 0 || step.milliseconds > kMaxDialogTickMilliseconds)
             throw SceneError(at,
                              "a tick runs from 0 to " + std::to_string(kMaxDialogTickMilliseconds) + " ms");
     }},
    {DialogStepKind::Texts,
     "texts",
     {"texts"},
     [](const Json&, const Json& value, const std::string&, const std::string& at, DialogStep& step) {
         step.text = scene::ReadText(value, at);
         if (step.text.empty()) throw SceneError(at, "the texts are written into a file named here");
     }},
    {DialogStepKind::Select,
     "select",
     {"select"},
     [](const Json&, const Json& value, const std::string&, const std::string& at, DialogStep& step) {
         // An empty list is accepted and leaves the step without names.
         if (!value.is_array()) throw SceneError(at, "a list of object names is needed");
         for (std::size_t i = 0; i < value.size(); ++i)
             step.names.push_back(scene::ReadText(value[i], scene::Item(at, i)));
     }},
};

std::string StepNames() {
    std::string names;
    for (const StepReader& r : kStepReaders) names += std::string(names.empty() ? "" : ", ") + r.name;
    return names;
}

// Finds the one table entry whose name the step contains, checks the members against that entry's
// keys and lets its reader fill in the step. For example {"type": "a", "gadget": 5} matches "type"
// alone, gets its text from the reader and its gadget from the common code at the end.
DialogStep ReadStep(const Json& j, const std::string& path) {
    if (!j.is_object()) throw SceneError(path, "a step is a JSON object");
    const StepReader* reader = nullptr;
    for (const StepReader& r : kStepReaders) {
        // The scan goes on after a match, since that is how a second kind is noticed: {"type":
        // "a", "key": "up"} is refused, naming both.
        if (!scene::Find(j, r.name)) continue;
        // "value" and the area positions are members of other steps too; a step names one kind.
        if (reader) {
            throw SceneError(
                path, "a step does one thing; it names both " + std::string(reader->name) + " and " + r.name);
        }
        reader = &r;
    }
    if (!reader)
        throw SceneError(path, "unknown step: it names none of " + StepNames() +
                                   ", menu, colour, text_answer, file_answer");
    DialogStep step;
    step.kind = reader->kind;
    step.where = path;
    scene::CheckKeys(j, path, reader->keys);
    const std::string at = scene::Member(path, reader->name);
    reader->read(j, *scene::Find(j, reader->name), path, at, step);
    // Read here once for the kinds that allow "gadget". The kinds whose reader sets the gadget
    // from the named member do not list this key, so the two cannot overwrite each other.
    if (const Json* gadget = scene::Find(j, "gadget"))
        step.gadget = ReadGadgetId(*gadget, scene::Member(path, "gadget"));
    return step;
}

}  // namespace

// Takes the name from the reader table, so messages use the word the script uses; a kind without
// an entry falls back to "step".
const char* DialogStepName(DialogStepKind kind) {
    for (const StepReader& r : kStepReaders)
        if (r.kind == kind) return r.name;
    return "step";
}

// The script comes back either complete or empty: both handlers discard the dialogs read before
// the error. `error` is written on failure and left alone on success.
bool ParseDialogScript(std::string_view text, DialogScript& script, std::string& error) {
    script = DialogScript();
    try {
        // The depth is checked on the raw text, before the parser builds a tree from it.
        scene::CheckNestingDepth(text, kMaxDialogScriptDepth);
        const Json root = scene::ParseJsonText(text);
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
                // Answers and steps go to separate lists, so their order relative to each other is
                // not kept. The path still counts both: in the list type, menu, key the key step
                // has index 2 in its path but is the second entry of `steps`.
                if (std::optional<ScriptedAnswer> answer = ReadAnswer((*steps)[k], at))
                    dialog.answers.push_back(std::move(*answer));
                else
                    dialog.steps.push_back(ReadStep((*steps)[k], at));
            }
            // A dialog id may occur more than once; ScriptDialog later appends the steps of each
            // occurrence to the same queue.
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
    // The size is asked before reading, so an oversized file is refused without being loaded.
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
    // The stream test catches a file that could not be opened. The size is tested again because
    // the file may have grown since it was asked.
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
    // The entry is created even when there are no steps. New steps go behind those still waiting
    // for this dialog.
    auto& queue = s.queued[dialog_id];
    if (std::find(s.dialog_order.begin(), s.dialog_order.end(), dialog_id) == s.dialog_order.end())
        s.dialog_order.push_back(dialog_id);
    for (DialogStep& step : steps) {
        // Places count from 1 and continue across calls, whether or not earlier steps were taken:
        // after three steps for dialog 7, the next unnamed one is "dialog 7, step 4". Steps that
        // bring their own place are counted too.
        const Int32 place = ++s.given[dialog_id];
        if (step.where.empty())
            step.where = "dialog " + std::to_string(dialog_id) + ", step " + std::to_string(place);
        queue.push_back(std::move(step));
    }
}

void ScriptDialogs(const DialogScript& script) {
    for (const DialogScript::Dialog& d : script.dialogs) {
        ScriptDialog(d.id, d.steps);
        {
            // Locked only after ScriptDialog has returned, since that call takes the same mutex,
            // and released before the answers are queued elsewhere.
            std::lock_guard<std::mutex> guard(State().lock);
            State().answers.insert(State().answers.end(), d.answers.begin(), d.answers.end());
        }
        // The answers are queued at once, by kind and in script order, with no dialog id attached.
        // They are therefore used up in the order menus and dialogs ask for them, whichever dialog
        // they were listed under.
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
                case ScriptedAnswerKind::File:
                    QueueFileDialogAnswer(a.text ? std::optional<Filename>(Filename(*a.text)) : std::nullopt);
                    break;
            }
        }
    }
}

// Gives out the steps first in, first out. An empty result means the same for a dialog that was
// never scripted, one whose steps are used up and one whose steps were dropped by a failure.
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
    // The first failure is kept, since later ones may just follow from it. It reads like "dialog
    // 7, step 4 (click): reason".
    if (s.failure.empty()) s.failure = step.where + " (" + DialogStepName(step.kind) + "): " + reason;
    // Drops the waiting steps of all dialogs, not just the failed one, so none of them carries on
    // from a state the script did not expect.
    s.queued.clear();
}

// Returns a copy made under the lock; an empty text means no step has failed since the last reset.
std::string DialogScriptFailure() {
    ScriptState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.failure;
}

// Clearing `given` makes the places of unnamed steps start at 1 again. The answers already passed
// to the menu and dialog queues are not touched here.
void ResetDialogScripts() {
    ScriptState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.queued.clear();
    s.given.clear();
    s.failure.clear();
    s.dialog_order.clear();
    s.answers.clear();
}

// These are the member names ReadAnswer looks for, so a message shows the word used in the script;
// the two must be changed together.
const char* ScriptedAnswerName(ScriptedAnswerKind kind) {
    switch (kind) {
        case ScriptedAnswerKind::Menu:
            return "menu";
        case ScriptedAnswerKind::Colour:
            return "colour";
        case ScriptedAnswerKind::Text:
            return "text_answer";
        case ScriptedAnswerKind::File:
            return "file_answer";
    }
    return "answer";
}

DialogScriptLeftovers LeftoverDialogScriptParts() {
    // The answers still queued for each kind, asked before this state's lock is taken.
    const PendingDialogAnswerCounts dialogs = PendingDialogAnswers();
    // Indexed by the numeric value of ScriptedAnswerKind, so the order here has to follow the
    // order of the enumerators.
    const std::size_t pending[] = {PendingPopupMenuAnswers(), dialogs.colour, dialogs.text, dialogs.file};
    const auto index = [](ScriptedAnswerKind kind) { return static_cast<std::size_t>(kind); };
    ScriptState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    DialogScriptLeftovers left;
    // Walks the dialogs in the order they were given, because the map is sorted by id and would
    // name the wrong step as the first one left.
    for (const Int32 id : s.dialog_order) {
        const auto it = s.queued.find(id);
        if (it == s.queued.end() || it->second.empty()) continue;
        if (!left.first_step) {
            // Copied, not moved: the report leaves the queues as they are.
            left.first_step = it->second.front();
            left.first_step_dialog = id;
        }
        left.steps += it->second.size();
    }
    // Each kind's answers are taken first to last: the last `pending` given of a kind are the ones left.
    std::size_t given[4] = {}, taken[4] = {};
    // The totals per kind are needed before the second pass can tell which answers are the last
    // ones.
    for (const ScriptedAnswer& a : s.answers) ++given[index(a.kind)];
    for (const ScriptedAnswer& a : s.answers) {
        const std::size_t k = index(a.kind);
        // With 5 menu answers given and 2 pending, the first 5 - 2 = 3 are skipped as used and the
        // fourth and fifth are counted as left. The minimum keeps the unsigned subtraction from
        // wrapping when more are pending than this state recorded; then all recorded ones count as
        // left.
        if (taken[k]++ < given[k] - std::min(given[k], pending[k])) continue;
        if (!left.first_answer) left.first_answer = a;
        ++left.answers;
    }
    return left;
}

}  // namespace cinema
