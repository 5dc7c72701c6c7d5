/*
 * Takes a run's dialog script and its registered command from loading to the final verdict. The
 * script is read and its paths are checked first, and its steps are queued only when no path is
 * refused. The command then runs on the active document, the windows it leaves open take their
 * steps, and the main thread's jobs turn together with the event loop. The outcome has to be asked
 * last, because it reports what was still unused at that moment and then drops it.
 */
#include "command_steps.h"

#include <filesystem>
#include <system_error>

#include "host/dialog.h"
#include "host/dialog_script.h"
#include "host/document.h"
#include "host/jobs.h"
#include "host/plugins.h"

namespace halyx_host {

namespace {

namespace fs = std::filesystem;

// Whether the two paths name one file, also through another spelling or a link, or one not written yet.
bool SameFile(const std::string& a, const std::string& b) {
    // An option the user did not give arrives here as an empty path, which must match nothing.
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    // This sees through links but needs files that exist; on an error it answers false and the
    // names are compared instead.
    if (fs::equivalent(a, b, ec)) return true;
    // Only the existing part of a path is resolved and the rest is tidied as text, so out/./a.png
    // and out/a.png match before a.png is written.
    const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec), ec);
    if (ec) return false;
    const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return !ec && ca == cb;
}

// Why a file dialog may not be answered with `answer`: a folder is no file to save or load (a save would put
// a hidden ".pdf" in it), and the script itself is the run's input (its own name, or its name with its
// extension left for the dialog to add).
std::string FileAnswerRefusal(const std::string& answer, const std::string& script_path) {
    std::error_code ec;
    // The slash test also catches a folder that does not exist yet, for which is_directory answers
    // false.
    if (answer.back() == '/' || fs::is_directory(answer, ec))
        return answer + " is a folder; a file dialog is answered with a file";
    if (SameFile(answer, script_path)) return answer + " is the dialog script itself; choose another name";
    // With the script steps.txt, the answer steps would become steps.txt in a save dialog, so it
    // is refused too.
    const std::string extension = fs::path(script_path).extension().string();
    if (!extension.empty() && SameFile(answer + extension, script_path)) {
        return answer + " with the suffix a save dialog adds (" + extension +
               ") is the dialog script itself; choose another name";
    }
    return {};
}

}  // namespace

std::string LoadHostDialogScript(const std::string& script_path, const std::vector<std::string>& kept_files) {
    cinema::DialogScript script;
    std::string error;
    if (!cinema::LoadDialogScript(script_path, script, error))
        return "the dialog script does not read: " + error;
    for (const cinema::DialogScript::Dialog& dialog : script.dialogs) {
        for (const cinema::ScriptedAnswer& answer : dialog.answers) {
            // An answer without a text names no path, so there is nothing to check.
            if (answer.kind != cinema::ScriptedAnswerKind::File || !answer.text) continue;
            if (const std::string refusal = FileAnswerRefusal(*answer.text, script_path); !refusal.empty())
                return "dialog script " + script_path + ": " + answer.where + " (file_answer): " + refusal;
        }
        for (const cinema::DialogStep& step : dialog.steps) {
            // In these two kinds the step's text is the path of a file to be written; other kinds
            // are not compared with the kept files.
            if (step.kind != cinema::DialogStepKind::Snapshot && step.kind != cinema::DialogStepKind::Texts)
                continue;
            for (const std::string& kept : kept_files) {
                if (SameFile(step.text, kept)) {
                    return "dialog script " + script_path + ": " + step.where + " (" +
                           cinema::DialogStepName(step.kind) + "): " + step.text + " would write over " +
                           kept;
                }
            }
        }
    }
    // Reached only after the checks above, so a refused script leaves nothing queued.
    cinema::ScriptDialogs(script);
    return {};
}

std::string RunHostCommand(int command_id) {
    const auto plugin = cinema::PluginRegistry::Instance().Find(cinema::PluginKind::Command, command_id);
    // A registry entry may exist without a command object, so both are tested before the call.
    if (!plugin || !plugin->command)
        return "-command " + std::to_string(command_id) + ": no command of that identifier is registered";
    if (!plugin->command->Execute(cinema::GetActiveDocument()))
        return "-command " + std::to_string(command_id) + ": the command did not run";
    return {};
}

std::string RestoreHostCommandLayout(int command_id) {
    const std::string name = "-restore_layout " + std::to_string(command_id);
    const auto plugin = cinema::PluginRegistry::Instance().Find(cinema::PluginKind::Command, command_id);
    if (!plugin || !plugin->command) return name + ": no command of that identifier is registered";
    if (!cinema::RestoreCommandLayout(command_id, nullptr)) return name + ": the command restored no layout";
    return {};
}

void RunCommandWindows() {
    cinema::ProcessEvents();
    cinema::RunOpenDialogScripts();
}

void RunHostJobs() {
    const auto windows_open = [] {
        // Only non-modal windows count here; an open modal dialog alone does not change the way
        // jobs are run.
        for (const cinema::GeDialog* dialog : cinema::OpenDialogs())
            if (dialog->IsNonModal()) return true;
        return false;
    };
    if (!windows_open()) {
        maxon::RunUntilIdle();
        cinema::ProcessEvents();
        return;
    }
    // Bounded: jobs that keep queueing jobs give way after this many rounds.
    for (int round = 0; round < 100000; ++round) {
        // Both calls run in each round and their counts are added, so a job queued by a timer is
        // picked up in this round or the next.
        const std::size_t ran = maxon::RunDueTimers() + maxon::RunMainThreadJobs();
        cinema::ProcessEvents();
        // The event turn comes before this test, so the last round delivers its events too; jobs
        // they queue wait for the next call.
        if (ran == 0) break;
    }
}

void CloseCommandWindows() {
    cinema::CloseOpenDialogs();
}

std::string DialogScriptOutcome(const std::string& script_path) {
    // A failed step hides the leftovers, since the steps after it may be unused only because of
    // it.
    const std::string failure = cinema::DialogScriptFailure();
    if (!failure.empty()) return "dialog script " + script_path + ": " + failure;
    const cinema::DialogScriptLeftovers left = cinema::LeftoverDialogScriptParts();
    if (left.steps == 0 && left.answers == 0) return {};
    // The leftovers are read before this call, which clears them.
    cinema::ResetDialogScripts();
    std::string text = "dialog script " + script_path + ": ";
    // Steps and answers are reported separately: one step and two answers give "1 step was not
    // used ...; 2 answers were not used ...", each with the place of its first.
    if (left.first_step) {
        text += std::to_string(left.steps) + (left.steps == 1 ? " step was" : " steps were") +
                " not used (no dialog took them): the first is " + left.first_step->where + " (" +
                cinema::DialogStepName(left.first_step->kind) + ") for dialog " +
                std::to_string(left.first_step_dialog);
    }
    if (left.first_answer) {
        if (left.first_step) text += "; ";
        text += std::to_string(left.answers) + (left.answers == 1 ? " answer was" : " answers were") +
                " not used (no menu or dialog asked for them): the first is " + left.first_answer->where +
                " (" + cinema::ScriptedAnswerName(left.first_answer->kind) + ")";
    }
    return text;
}

}  // namespace halyx_host
