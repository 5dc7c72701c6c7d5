// A stand-in plugin module for the host program's tests: it writes every call of its entry function to the
// file named by HALYX_STANDIN_LOG, one line each, and behaves as HALYX_STANDIN_MODE asks: "refuse" refuses
// the host at initialisation, "no_start" fails its start, "background" starts a background job at the
// program start that reports back through the main thread half a second later.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "host/background.h"
#include "host/jobs.h"
#include "host/module.h"

namespace {

void Log(const std::string& line) {
    if (const char* file = std::getenv("HALYX_STANDIN_LOG"))
        std::ofstream(file, std::ios::app) << line << "\n";
}

std::string Mode() {
    const char* mode = std::getenv("HALYX_STANDIN_MODE");
    return mode ? mode : "";
}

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
