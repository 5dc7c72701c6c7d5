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
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec), ec);
    if (ec) return false;
    const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return !ec && ca == cb;
}

}  // namespace

std::string LoadHostDialogScript(const std::string& script_path, const std::vector<std::string>& kept_files) {
    cinema::DialogScript script;
    std::string error;
    if (!cinema::LoadDialogScript(script_path, script, error))
        return "the dialog script does not read: " + error;
    for (const cinema::DialogScript::Dialog& dialog : script.dialogs) {
        for (const cinema::DialogStep& step : dialog.steps) {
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
    cinema::ScriptDialogs(script);
    return {};
}

std::string RunHostCommand(int command_id) {
    const auto plugin = cinema::PluginRegistry::Instance().Find(cinema::PluginKind::Command, command_id);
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
        const std::size_t ran = maxon::RunDueTimers() + maxon::RunMainThreadJobs();
        cinema::ProcessEvents();
        if (ran == 0) break;
    }
}

void CloseCommandWindows() {
    cinema::CloseOpenDialogs();
}

std::string DialogScriptOutcome(const std::string& script_path) {
    const std::string failure = cinema::DialogScriptFailure();
    if (!failure.empty()) return "dialog script " + script_path + ": " + failure;
    const std::size_t left = cinema::PendingDialogSteps();
    if (left == 0) return {};
    cinema::ResetDialogScripts();
    return "dialog script " + script_path + ": " + std::to_string(left) +
           (left == 1 ? " step was" : " steps were") + " not used (no dialog took them)";
}

}  // namespace halyx_host
