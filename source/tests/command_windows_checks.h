// Dialog scripts given to the plugin's windows as the host program runs "-command ID -dialog_script FILE" on
// a venue, shared by the random-input test and the libFuzzer target: the first dialog of the script names
// the window its command opens ("Projector Catalog", "Projector Search", "Projector Configuration",
// "Projector Manager" or "Installation Report"; any other id picks one of them), its steps run against it,
// and at the end every window is asked to close and the venue is closed. So that one script stays quick,
// snapshot steps are left out (drawing a whole window takes seconds in a sanitised build; the step itself is
// dialog_steps_checks.h's) and a window takes at most 64 steps and 0.4 s of host clock (the report window
// none: its timer renders the frames). Nothing may crash, hang or be undefined, and a step that fails names
// its place and kind and leaves no step queued. The plugin is expected to be started.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/dialog.h"
#include "host/dialog_script.h"
#include "host/dialogs.h"
#include "host/document.h"
#include "host/input_events.h"
#include "host/jobs.h"
#include "host/plugins.h"
#include "host/popup_menu.h"
#include "host/scene_file.h"
#include "host/user_actions.h"

namespace cinema::command_windows_checks {

inline constexpr Int32 kReportCommand = 1070268;
inline constexpr std::array<Int32, 5> kWindowCommands = {1068745, 1069548, 1069549, 1069967, kReportCommand};
inline constexpr std::size_t kMaxSteps = 64;
inline constexpr Int64 kMaxClockMilliseconds = 400;
inline constexpr int kPasses = 3;

inline void Reset() {
    ResetDialogScripts();
    ResetInputState();
    ScriptPopupMenuAnswers({});
    ClearShownPopupMenus();
    ClearShownDialogs();
}

// The script as it is run: the first dialog's id a window's command, no snapshot, the steps and the clock
// bounded. False when the text is no script or has no dialog.
inline bool ReadWindowScript(std::string_view text, DialogScript& script) {
    std::string error;
    if (!ParseDialogScript(text, script, error) || script.dialogs.empty()) return false;
    DialogScript::Dialog& first = script.dialogs.front();
    if (std::find(kWindowCommands.begin(), kWindowCommands.end(), first.id) == kWindowCommands.end())
        first.id = kWindowCommands[static_cast<std::uint32_t>(first.id) % kWindowCommands.size()];
    const Int64 clock_limit = first.id == kReportCommand ? 0 : kMaxClockMilliseconds;
    for (DialogScript::Dialog& dialog : script.dialogs) {
        std::erase_if(dialog.steps,
                      [](const DialogStep& step) { return step.kind == DialogStepKind::Snapshot; });
        if (dialog.steps.size() > kMaxSteps) dialog.steps.resize(kMaxSteps);
        Int64 clock = 0;
        for (DialogStep& step : dialog.steps) {
            if (step.kind != DialogStepKind::Tick) continue;
            step.milliseconds = std::clamp<Int64>(step.milliseconds, 0, clock_limit - clock);
            clock += step.milliseconds;
        }
    }
    return true;
}

// Empty when the text is no script, or when every property holds for its steps on the venue (a scene file's
// text), else the first that does not.
inline std::string CommandWindowsFault(std::string_view text, std::string_view venue_text) {
    DialogScript script;
    if (!ReadWindowScript(text, script)) return {};
    const Int32 command = script.dialogs.front().id;
    Reset();
    String read_error;
    std::unique_ptr<BaseDocument> venue = ReadSceneText(venue_text, &read_error);
    if (!venue) return "the venue does not load: " + read_error.Utf8();
    BaseDocument* document = venue.release();
    SetActiveDocument(document);
    SendDocumentInfo(document, MSG_DOCUMENTINFO_TYPE_LOAD);
    for (int pass = 0; pass < kPasses; ++pass) {
        document->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
        maxon::RunMainThreadJobs();
    }

    ScriptDialogs(script);
    const auto plugin = PluginRegistry::Instance().Find(PluginKind::Command, command);
    std::string fault;
    if (!plugin || !plugin->command) {
        fault = "no command " + std::to_string(command);
    } else {
        plugin->command->Execute(document);
        ProcessEvents();
        RunOpenDialogScripts();
        for (int round = 0; round < 1000 && maxon::RunDueTimers() + maxon::RunMainThreadJobs() > 0; ++round)
            ProcessEvents();
        const std::string failure = DialogScriptFailure();
        if (!failure.empty() && (failure.rfind("dialogs[", 0) != 0 || failure.find('(') == std::string::npos))
            fault = "a failure without the step's place and kind: " + failure;
        else if (!failure.empty() && PendingDialogSteps() != 0)
            fault = "steps still queued after a failure: " + failure;
    }
    CloseOpenDialogs();
    maxon::RunUntilIdle();
    KillDocument(document);
    maxon::RunUntilIdle();
    Reset();
    return fault;
}

}  // namespace cinema::command_windows_checks
