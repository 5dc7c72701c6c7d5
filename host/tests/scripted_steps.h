// Runs dialog-script steps, written as a script file writes them, on the open windows of one identifier.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/dialog.h"
#include "host/dialog_script.h"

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

}  // namespace cinema
