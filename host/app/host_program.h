// The host program: loads the plugin module from a plugin root folder and drives it through the entry
// function like the host application does, headless.
#pragma once

#include <string>
#include <vector>

namespace halyx_host {

// File name of the plugin module inside the plugin root folder.
inline constexpr const char* kModuleFileName = "halyx.so";

// How long the host waits for the module's background jobs before it ends the module anyway.
inline constexpr int kDefaultBackgroundWaitSeconds = 300;

struct HostOptions {
    std::string plugin_root;  // folder holding the module and its resources
    bool diagnostic = false;  // show the diagnostic output channel
    int background_wait_seconds = kDefaultBackgroundWaitSeconds;
    std::string scene;              // a scene file to open as the active document after start
    bool evaluate = false;          // evaluate the opened scene before the module gets the command line
    std::string render;             // a PNG file to render the scene's camera into
    std::string save_scene;         // where to save the active document when the run ends
    int command = 0;                // a registered command run on the active document after the start
    bool restore_layout = false;    // the command's layout restore runs instead (-restore_layout ID)
    std::string dialog_script;      // the steps of the dialogs the run opens
    bool help = false;              // -h or --help: the synopsis is printed, nothing is run
    std::vector<std::string> args;  // the whole command line, handed to the module as its arguments
    std::string error;              // set when the command line cannot be used
};

// Reads the host's own switches: "-plugin_root DIR", "-diagnostic", "-background_wait SECONDS" (0 to 86400),
// "-open FILE" (a scene opened and evaluated), "-scene FILE" (a scene opened as it is), "-render FILE.png",
// "-save FILE" or "-save_scene FILE", "-command ID" (a positive identifier), "-restore_layout ID" (the
// command's layout restore in place of its execution), "-dialog_script FILE" and
// "g_name=value" configuration values, "-h" and "--help". A render needs a scene, a PNG path and another file
// than the scene. One command a run: "-command" twice, or beside "-restore_layout", is refused. The plugin's
// switches are checked as its readers will take them, and what they would not do is refused:
// "-qz_calc_parity" without its lot name, cases file and report file (none of them empty), given twice, or in
// an "=" form;
// "-qz_report_test" or "-qz_report_scene" without a value or given twice; "-qz_report_scene" or
// "-qz_report_render" without a report batch to belong to. Any other argument is refused, naming the nearest
// known switch when one is close. Every argument, the host's own included, is kept for the module's
// command-line message.
HostOptions ParseHostArguments(const std::vector<std::string>& argv, const std::string& default_root);

// The synopsis and the switches, as -h prints them.
std::string HostHelpText();

// Loads the module and runs it: the dialog script read, initialise, resource message, start, the scene
// (when given, evaluated for "-open"), command line, program started, the command (its dialogs following the
// script), the main-thread jobs and timers until none is left and the module's background jobs have ended
// (at most the background wait; then a warning), the scene rendered and saved (when asked and nothing
// failed), end of activity, end. Answers the process exit code: 0 on success, 2 when the command line, the
// module, the command or the dialog script cannot be used, 3 when the module refuses the host, 4 when it
// does not start, 5 when the scene cannot be opened or saved, 6 when the render fails, or the exit code a
// plugin job set.
int RunHost(const HostOptions& options);

}  // namespace halyx_host
