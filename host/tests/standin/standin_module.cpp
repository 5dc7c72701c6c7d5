// A stand-in plugin module for the host program's tests: it writes every call of its entry function to the
// file named by HALYX_STANDIN_LOG, one line each, and behaves as HALYX_STANDIN_MODE asks: "refuse" refuses
// the host at initialisation, "no_start" fails its start, "background" starts a background job at the
// program start that reports back through the main thread half a second later, "dialog" registers command
// 5, a modal dialog (id 5) with an edit text 1000 that logs every change and closes on Enter, and command 7,
// a non-modal window (id 7) with a button 1001, a 40 ms timer and AskClose, each logged.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "host/background.h"
#include "host/dialog.h"
#include "host/input_events.h"
#include "host/jobs.h"
#include "host/module.h"
#include "host/plugins.h"

namespace {

void Log(const std::string& line) {
    if (const char* file = std::getenv("HALYX_STANDIN_LOG"))
        std::ofstream(file, std::ios::app) << line << "\n";
}

std::string Mode() {
    const char* mode = std::getenv("HALYX_STANDIN_MODE");
    return mode ? mode : "";
}

class FieldDialog : public cinema::GeDialog {
public:
    bool CreateLayout() override { return AddEditText(1000, cinema::BFH_SCALEFIT, 200); }
    bool InitValues() override { return Activate(1000); }
    bool Command(cinema::Int32 id, const cinema::BaseContainer& msg) override {
        Log("typed " + msg.GetString(cinema::BFM_ACTION_VALUE).Utf8());
        return true;
    }
    cinema::Int32 Message(const cinema::BaseContainer& msg, cinema::BaseContainer& result) override {
        if (msg.GetId() != cinema::BFM_INPUT || msg.GetInt32(cinema::BFM_INPUT_CHANNEL) != cinema::KEY_ENTER)
            return GeDialog::Message(msg, result);
        Log("enter");
        Close();
        return 1;
    }
};

class Window : public cinema::GeDialog {
public:
    bool CreateLayout() override { return AddButton(1001, cinema::BFH_LEFT, 0, 0, "Refresh"); }
    bool InitValues() override {
        SetTimer(40);
        return true;
    }
    bool Command(cinema::Int32 id, const cinema::BaseContainer&) override {
        Log("pressed " + std::to_string(id));
        return true;
    }
    void Timer(const cinema::BaseContainer&) override { Log("tick"); }
    bool AskClose() override {
        Log("asked to close");
        return false;
    }
};

class WindowCommand : public cinema::CommandData {
public:
    bool Execute(cinema::BaseDocument*) override {
        // The window outlives the command, as the host keeps it open.
        static Window* window = new Window();
        const bool opened = window->Open(cinema::DLG_TYPE::ASYNC, 7, -1, -1, 200, 80);
        Log(opened ? "window open" : "window refused");
        return opened;
    }
};

class DialogCommand : public cinema::CommandData {
public:
    bool Execute(cinema::BaseDocument*) override {
        FieldDialog dialog;
        Log(dialog.Open(cinema::DLG_TYPE::MODAL, 5, -1, -1, 300, 100) ? "dialog closed" : "dialog refused");
        return true;
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t c4d_main(std::int32_t action, void* p1,
                                                                        void* p2, void*) {
    using namespace cinema;
    switch (action) {
        case kActionInitialise:
            Log("initialise");
            return Mode() == "refuse" ? -3 : 1;
        case kActionStart:
            Log("start");
            if (Mode() == "dialog") {
                cinema::RegisterCommandPlugin(5, "Field", 0, nullptr, "", new DialogCommand());
                cinema::RegisterCommandPlugin(7, "Window", 0, nullptr, "", new WindowCommand());
            }
            return Mode() == "no_start" ? 0 : 1;
        case kActionEnd:
            Log("end");
            return 1;
        case kActionMessage: {
            const auto id = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(p1));
            std::string line = "message " + std::to_string(id);
            if (id == kMessageCommandLine && p2) {
                const auto* command_line = static_cast<const CommandLineData*>(p2);
                line += " argc " + std::to_string(command_line->argc);
            }
            Log(line);
            if (id == kMessageProgramStarted && Mode() == "background") {
                maxon::StartBackgroundJob([] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));
                    Log("background job done");
                    maxon::ExecuteOnMainThread([] { Log("main-thread job of the background job"); });
                });
            }
            if (id == kMessageProgramStarted && Mode() == "exit_code") SetProgramExitCode(7);
            return id == kMessageInitResources ? 1 : -1;
        }
        default:
            return -1;
    }
}
