// The "Projector Manager" command: one window for the process, opened floating on every call.
#include <exception>
#include <memory>
#include <new>

#include "host/bitmap.h"
#include "host/plugins.h"
#include "registration.h"
#include "resources/command_icons.h"
#include "resources/window_layout.h"
#include "ui/manager/manager_dialog.h"

namespace cinema {

namespace {

constexpr Int32 kManagerWidth = 500;
constexpr Int32 kManagerHeight = 560;

// The dialog is a member because an asynchronous window stays open after Execute returns; it lives
// as long as the command object, and repeated calls reuse it.
class ProjectorManagerCommand : public CommandData {
public:
    bool Execute(BaseDocument*) override {
        try {
            return dialog_.Open(DLG_TYPE::ASYNC, kProjectorManagerCommandId, -1, -1, kManagerWidth,
                                kManagerHeight, 0);
        } catch (const std::exception&) {
            return false;
        }
    }
    Int32 GetState(BaseDocument*) override { return CMD_ENABLED; }
    bool RestoreLayout(void* secret) override {
        try {
            // Holds the same position and size that Execute uses, so a layout without usable saved
            // data can fall back to the window's normal placement.
            DialogLayoutData fallback{kProjectorManagerCommandId, 0, -1, -1, kManagerWidth, kManagerHeight};
            return dialog_.RestoreLayout(kProjectorManagerCommandId, 0,
                                         SavedLayoutOrDefault(secret, fallback));
        } catch (const std::exception&) {
            return false;
        }
    }

private:
    ProjectorManagerDialog dialog_;
};

}  // namespace

bool RegisterProjectorManagerCommand() {
    auto* command = new (std::nothrow) ProjectorManagerCommand();
    if (!command) return false;
    // A missing icon does not stop the registration: null is passed on, and only the release below
    // is skipped.
    BaseBitmap* icon = GetCommandIcon(kIconManager);
    const bool registered = RegisterCommandPlugin(
        kProjectorManagerCommandId, "Projector Manager", 0, icon,
        "Every projector in the scene on one list: what each one sees, whether it is active, whether its "
        "lamp "
        "is on, whether it projects its slide or a flat colour -- plus lock, solo and groups.",
        command);
    if (icon) BaseBitmap::Free(icon);
    return registered;
}

}  // namespace cinema
