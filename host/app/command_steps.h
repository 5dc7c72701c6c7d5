// What the host program does for "-command ID" and "-dialog_script FILE": the script's steps are queued for
// the dialogs they name before the module starts, the registered command runs on the active document once
// the program has started, and at the end of the run a step that failed or that no dialog took fails the run.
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

// The first failure of the script's steps, or the steps that no dialog took (which are then dropped).
std::string DialogScriptOutcome(const std::string& script_path);

}  // namespace halyx_host
