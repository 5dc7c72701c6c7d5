// Runs dialog-script steps, written as a script file writes them, on the open windows of one identifier;
// and the fixture of a test on one open window.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/dialog.h"
#include "host/dialog_script.h"
#include "host/input_events.h"
#include "host/jobs.h"
#include "host/popup_menu.h"

namespace cinema {

// `steps` is the inside of the dialog's "steps" array; the script must read.
inline void RunScriptedSteps(Int32 dialog_id, const std::string& steps) {
    DialogScript script;
    std::string error;
    ASSERT_TRUE(ParseDialogScript(
        R"({"dialogs": [{"id": )" + std::to_string(dialog_id) + R"(, "steps": [)" + steps + "]}]}", script,
        error))
        << error;
    ScriptDialogs(script);
    RunOpenDialogScripts();
}

// A `Window` open non-modal as kId at kWidth x kHeight; the dialog scripts, the jobs and timers, the input
// state and the shown menus start afresh before the test and are dropped after it.
template <typename Window, Int32 kId, Int32 kWidth, Int32 kHeight>
class OpenWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        ASSERT_TRUE(window.Open(DLG_TYPE::ASYNC, kId, -1, -1, kWidth, kHeight));
    }
    void TearDown() override {
        CloseOpenDialogs();
        Reset();
    }
    // Parses the steps and runs them on the open window.
    void Run(const std::string& steps) { RunScriptedSteps(kId, steps); }
    Window window;

private:
    static void Reset() {
        ResetDialogScripts();
        maxon::ResetJobsAndTimers();
        ResetInputState();
        ClearShownPopupMenus();
    }
};

}  // namespace cinema
