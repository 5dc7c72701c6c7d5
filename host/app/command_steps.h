// What the host program does for "-command ID" and "-dialog_script FILE": the script's steps are queued for
// the dialogs they name before the module starts, the registered command runs on the active document once
// the program has started, the non-modal windows it opened take their steps and are asked to close at the
// end, and a step that failed or that no dialog took fails the run.
// Every step answers an empty text on success, else the message to show.
#pragma once

#include <string>
#include <vector>

namespace halyx_host {

// Reads the script and queues its steps. Refused: a script that does not read, and a snapshot that would
// write over one of `kept_files` (the scene, the script itself, the file saved or rendered).
std::string LoadHostDialogScript(const std::string& script_path, const std::vector<std::string>& kept_files);

// Runs the registered command of the identifier on the active document.
std::string RunHostCommand(int command_id);

// The non-modal windows open after the command run their scripted steps, with the jobs and event turns
// between them.
void RunCommandWindows();
// Runs the main thread's jobs and timers until none is left. While a non-modal window is open its timers
// would keep the host clock running: then only what is due now runs (a script's tick moves the clock).
void RunHostJobs();
// Asks each open non-modal window whether it may close (AskClose) and closes it.
void CloseCommandWindows();

// The first failure of the script's steps, or the steps that no dialog took (which are then dropped).
std::string DialogScriptOutcome(const std::string& script_path);

}  // namespace halyx_host
