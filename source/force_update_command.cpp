/*
 * Adds a host command that forces a catalogue download and reports the result in a dialog.
 * Executing it runs the sync, passes its results to the text function and shows the sentence
 * chosen there.
 */
#include "force_update_command.h"

#include <exception>
#include <new>

#include "host/bitmap.h"
#include "host/dialogs.h"
#include "host/plugins.h"
#include "registration.h"
#include "resources/command_icons.h"
#include "update_sync.h"

namespace cinema {

namespace {

class ForceDatabaseUpdateCommand : public CommandData {
public:
    bool Execute(BaseDocument* doc) override {
        (void)doc;
        try {
            std::string version;
            std::string message;
            bool server_schema_newer = false;
            const bool ok = ForceDatabaseSync(version, message, server_schema_newer);
            MessageDialog(ForceUpdateOutcomeText(ok, version, message, server_schema_newer));
            return true;
        } catch (const std::exception&) {
            // A standard exception ends here as a plain failure without a dialog, rather than
            // passing into the host.
            return false;
        }
    }
};

}  // namespace

std::string ForceUpdateOutcomeText(bool ok, const std::string& version, const std::string& message,
                                   bool server_schema_newer) {
    // Tested before ok, so this notice wins even when the sync reports success.
    if (server_schema_newer) return NewerPluginNoticeText();
    if (ok)
        return "The projector database was updated (version " +
               (version.empty() ? std::string("?") : version) + ").";
    return "The projector database could not be updated.\n\n" + message +
           "\n\nCheck your connection and the network settings in the preferences, then try again.";
}

bool RegisterForceDatabaseUpdateCommand() {
    auto* command = new (std::nothrow) ForceDatabaseUpdateCommand();
    if (!command) return false;
    BaseBitmap* icon = GetCommandIcon(kIconDatabaseUpdate);
    const bool registered = RegisterCommandPlugin(
        kForceDatabaseUpdateId, "Force Database Update", 0, icon,
        "Force download the latest projector database from the server, bypassing the version check.",
        command);
    // The icon stays owned by this function and is freed whether or not registration succeeded; it
    // may be null, and registration is tried even then.
    if (icon) BaseBitmap::Free(icon);
    return registered;
}

}  // namespace cinema
