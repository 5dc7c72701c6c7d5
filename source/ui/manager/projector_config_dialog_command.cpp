// The "Projector Configuration" command: the single panel, opening it on a projector or on the selection,
// and reopening it from a saved layout.
#include <exception>
#include <memory>
#include <mutex>
#include <new>

#include "host/output.h"
#include "host/plugins.h"
#include "projector/object/config_dialog.h"
#include "resources/command_icons.h"
#include "resources/window_layout.h"
#include "ui/manager/config_dialog.h"

namespace cinema {

namespace {

// A static inside the function is built on first use, with initialisation that is itself
// thread-safe, so the order in which source files initialise does not matter.
std::mutex& PanelMutex() {
    static std::mutex mutex;
    return mutex;
}

// Touch the returned pointer only while holding PanelMutex; the accessors below all do so.
std::unique_ptr<ProjectorConfigDialog>& Panel() {
    static std::unique_ptr<ProjectorConfigDialog> panel;
    return panel;
}

class ProjectorConfigCommand : public CommandData {
public:
    bool Execute(BaseDocument*) override { return OpenProjectorConfigDialog(nullptr); }
    Int32 GetState(BaseDocument*) override { return CMD_ENABLED; }
    bool RestoreLayout(void* secret) override { return RestoreProjectorConfigLayout(secret); }
};

}  // namespace

// Creates the panel on first request. The lock covers only the lookup and creation, and the
// reference is good until DestroyProjectorConfigDialog runs.
ProjectorConfigDialog& TheProjectorConfigDialog() {
    const std::lock_guard<std::mutex> lock(PanelMutex());
    std::unique_ptr<ProjectorConfigDialog>& panel = Panel();
    if (!panel) panel = std::make_unique<ProjectorConfigDialog>();
    return *panel;
}

// Unlike TheProjectorConfigDialog this never creates the panel, so callers must expect null.
ProjectorConfigDialog* FindProjectorConfigDialog() {
    const std::lock_guard<std::mutex> lock(PanelMutex());
    return Panel().get();
}

void DestroyProjectorConfigDialog() {
    std::unique_ptr<ProjectorConfigDialog> gone;
    {
        const std::lock_guard<std::mutex> lock(PanelMutex());
        // Ownership moves out under the lock, but closing and deleting happen after it is
        // released. The mutex is not recursive, so a Close that looked the panel up again would
        // otherwise deadlock; now it would find null.
        gone = std::move(Panel());
    }
    if (gone) gone->Close();
}

// A null object means the current selection. A panel already showing the given object is not
// pointed at it again, and one already open is retargeted without a second Open.
bool OpenProjectorConfigDialog(BaseObject* object) {
    try {
        ProjectorConfigDialog& panel = TheProjectorConfigDialog();
        if (!object) {
            panel.RefreshFromSelection();
        } else if (object != panel.CurrentObject()) {
            panel.PointAt(object);
        }
        if (panel.IsOpen()) return true;
        return panel.Open(DLG_TYPE::ASYNC, kProjectorConfigCommandId, -2, -2, kProjectorConfigWidth,
                          kProjectorConfigHeight);
    } catch (const std::exception& e) {
        maxon::ApplicationOutput("Projector Configuration could not open: @", e.what());
        return false;
    }
}

bool RestoreProjectorConfigLayout(void* layout_data) {
    try {
        ProjectorConfigDialog& panel = TheProjectorConfigDialog();
        // An open panel is left as it is, including the projector it shows; otherwise its content
        // is refreshed before the window returns.
        if (panel.IsOpen()) return true;
        panel.RefreshFromSelection();
        DialogLayoutData fallback{kProjectorConfigCommandId, 0, -2, -2, kProjectorConfigWidth,
                                  kProjectorConfigHeight};
        return panel.RestoreLayout(kProjectorConfigCommandId, 0, SavedLayoutOrDefault(layout_data, fallback));
    } catch (const std::exception& e) {
        maxon::ApplicationOutput("Projector Configuration could not be restored: @", e.what());
        return false;
    }
}

bool RegisterProjectorConfigCommand() {
    auto* command = new (std::nothrow) ProjectorConfigCommand();
    if (!command) return false;
    BaseBitmap* icon = GetCommandIcon(kIconConfigure);
    const bool registered = RegisterCommandPlugin(
        kProjectorConfigCommandId, "Projector Configuration", PLUGINFLAG_HIDE, icon,
        "Open the floating Projector Configuration panel for the selected projector", command);
    // The icon is released after the registration call has used it, whether or not that call
    // succeeded.
    if (icon) BaseBitmap::Free(icon);
    return registered;
}

}  // namespace cinema
