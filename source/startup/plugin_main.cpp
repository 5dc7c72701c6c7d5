/*
 * Takes the host's calls at c4d_main and leads the module through its life. Initialise checks the
 * host version and creates the module object, PluginStart records the plugin path and runs the
 * registration steps in order, and End takes everything down again. g_init_count pairs the
 * initialise calls with the end calls, so setup belongs to the first and teardown to the last.
 */
#include "startup/plugin_main.h"

#include <exception>
#include <vector>

#include "database_locator.h"
#include "host/module.h"
#include "host/output.h"
#include "registration.h"
#include "report/report_window_holder.h"
#include "resources/plugin_root_path.h"
#include "startup/plugin_messages.h"
#include "ui/manager/config_dialog.h"

namespace cinema {

namespace {

// Stays 0 when Initialise refuses or fails, so an End after that does nothing.
int g_init_count = 0;

Int32 Initialise(void* version_ptr, void* function_table) {
    if (g_init_count > 0) {
        ++g_init_count;
        return 1;
    }
    // A null version pointer counts as version 0.
    const Int32 version = version_ptr ? *static_cast<const Int32*>(version_ptr) : 0;
    if (!function_table || version < kMinimumHostApiVersion) return -3;
    if (!CreateModuleObject(static_cast<const HostFunctionTable*>(function_table))) return -3;
    g_init_count = 1;
    return 1;
}

void End() {
    if (g_init_count <= 0) return;
    // After two initialise calls the first End lowers the count from 2 to 1 and returns; the
    // second reaches 0 and tears down.
    if (--g_init_count > 0) return;
    // The dialog and the report windows go while the module object still exists.
    PluginEnd();
    ReleaseModuleObject();
}

}  // namespace

std::span<const RegistrationStep> RegistrationSequence() {
    // Static, so the returned span stays valid. The steps run in list order; the numbers are
    // labels that RunRegistrations does not read.
    static const std::vector<RegistrationStep> steps = {
        {1, "RegisterGadgets", &RegisterGadgets},
        {2, "RegisterProjectorGenerator", &RegisterProjectorGenerator},
        {3, "RegisterProjectorPreferencesPage", &RegisterProjectorPreferencesPage},
        {4, "RegisterProjectorSceneHook", &RegisterProjectorSceneHook},
        {5, "RegisterLuxMeterTool", &RegisterLuxMeterTool},
        {6, "RegisterOpenBoxObject", &RegisterOpenBoxObject},
        {7, "RegisterLensGeneratorObject", &RegisterLensGeneratorObject},
        {8, "RegisterFrameObject", &RegisterFrameObject},
        {9, "RegisterSondeObject", &RegisterSondeObject},
        {10, "RegisterProjectorBuilderObject", &RegisterProjectorBuilderObject},
        {11, "RegisterCatalogCommand", &RegisterCatalogCommand},
        {12, "RegisterSearchCommand", &RegisterSearchCommand},
        {13, "RegisterForceDatabaseUpdateCommand", &RegisterForceDatabaseUpdateCommand},
        {14, "RegisterProjectorConfigCommand", &RegisterProjectorConfigCommand},
        {15, "RegisterTestPatternShader", &RegisterTestPatternShader},
        {16, "RegisterProjectorTextureShader", &RegisterProjectorTextureShader},
        {17, "RegisterLumaMapVideoPost", &RegisterLumaMapVideoPost},
        {18, "RegisterViewportSetupCommand", &RegisterViewportSetupCommand},
        {19, "RegisterProjectorManagerCommand", &RegisterProjectorManagerCommand},
        {20, "RegisterReportBuilderCommand", &RegisterReportBuilderCommand},
    };
    return steps;
}

bool RunRegistrations(std::span<const RegistrationStep> steps) {
    bool result = true;
    for (const RegistrationStep& s : steps) {
        result = s.run();
        // The first failure ends the run, and steps already done are not undone here. An empty
        // list counts as success.
        if (!result) return false;
    }
    return result;
}

bool PluginStart() {
    const Filename folder = GeGetPluginPath();
    maxon::DiagnosticOutput("Plugin path: @", folder);
    // The path must be recorded before the registrations, since code they set up looks for its
    // resources under the plugin root.
    RecordPluginRootPath(folder.ToPath());
    LocateDatabaseFiles();
    return RunRegistrations(RegistrationSequence());
}

void PluginEnd() {
    DestroyProjectorConfigDialog();
    ReleaseHeldReportWindows();
}

}  // namespace cinema

extern "C" cinema::Int32 c4d_main(cinema::Int32 action, void* p1, void* p2, void* p3) {
    using namespace cinema;
    // Nothing may escape into the host.
    try {
        switch (action) {
            case kActionInitialise:
                return Initialise(p1, p3);
            case kActionStart:
                return PluginStart() ? 1 : 0;
            case kActionEnd:
                End();
                return 1;
            case kActionQueryFour:
                return 5;
            case kActionMessage: {
                // For this action p1 carries a number, not an address, so it is converted through
                // intptr_t and must not be dereferenced.
                const auto id = static_cast<Int32>(reinterpret_cast<std::intptr_t>(p1));
                return PluginMessage(id, p2) ? 1 : -1;
            }
            default:
                return -1;
        }
    } catch (const std::exception& e) {
        maxon::ApplicationOutput("Plugin entry failed (action @): @", action, e.what());
    } catch (...) {
        maxon::ApplicationOutput("Plugin entry failed (action @)", action);
    }
    // Reached only after an exception: a start then answers 0, the same as a failed PluginStart,
    // and other actions answer -1.
    return action == kActionStart ? 0 : -1;
}
