/*
 * Answers the host's messages by id: it sets up the plugin resources, releases held textures and
 * deferred messages when the activity ends, passes the command line to three parsers, and runs the
 * start-up jobs once the program has started. The beta database option is registered separately,
 * while the module's static objects are initialised.
 */
#include "startup/plugin_messages.h"

#include "function_catalogue/calc_parity.h"
#include "host/config.h"
#include "host/module.h"
#include "preferences.h"
#include "projector/object/settle.h"
#include "report/batch/report_batch.h"
#include "report/report_builder_command.h"
#include "texture_ram_disk.h"
#include "update_sync.h"
#include "venue/venue_summary.h"

namespace cinema {

namespace {

// Registration happens as a side effect of this initialiser. The default of false keeps the update
// check on the production CDN.
const bool g_beta_database_registered = maxon::RegisterConfigBool(
    kBetaDatabaseConfig, false,
    "Route the projector database update check to the beta/test CDN instead of production.");

}  // namespace

bool PluginMessage(Int32 id, void* data) {
    (void)g_beta_database_registered;
    // False does not mean failure here: handled messages such as the command line answer it just
    // as unknown ids do.
    switch (id) {
        case kMessageNone:
            return true;
        case kMessageInitResources:
            return InitPluginResources(GeGetPluginPath());
        case kMessageEndActivity:
            TextureRamDisk::Release();
            ReleaseDeferredMessages();
            return false;
        case kMessageCommandLine: {
            if (!data) return false;
            const auto* command_line = static_cast<const CommandLineData*>(data);
            ParseReportCommandLine(command_line->argc, command_line->argv);
            ParseParityCommandLine(command_line->argc, command_line->argv);
            ParseVenueCommandLine(command_line->argc, command_line->argv);
            return false;
        }
        case kMessageProgramStarted: {
            RunReportSelfTest();
            RunVenueSummary();
            RunParity();
            // Downloads use the proxy and the certificate bundle of the preferences from the start.
            ProjectorPreferences::ApplyNetworkSettings();
            const bool update_check = ProjectorPreferences::UpdateCheckEnabled();
            // Called even when the check is switched off; the setting travels as the argument.
            StartDatabaseUpdateCheckThread(update_check);
            return false;
        }
        default:
            return false;
    }
}

}  // namespace cinema
