// "Set Up Viewport And Render": the active view's shadows, the host's light ceilings and the render's
// anti-aliasing prepared for projector light in one click, with one line that says what was already in place
// and what changed.
#include "projector/illumination/viewport_setup_command.h"

#include <algorithm>
#include <new>
#include <string>

#include "host/base_draw.h"
#include "host/bitmap.h"
#include "host/events.h"
#include "host/output.h"
#include "host/plugins.h"
#include "host/render_data.h"
#include "host/world.h"
#include "projector/illumination/scene_hook.h"
#include "registration.h"
#include "resources/command_icons.h"

namespace cinema {

namespace {

constexpr Int32 kViewShadowMode = 6221;
constexpr Int32 kViewShadowMapSize = 6222;
constexpr Int32 kViewHighQualityShadows = 1071;
constexpr Int32 kViewSupersampling = 8010;
constexpr Int32 kShadowModeColouredLayered = 3;
constexpr Int32 kRenderAntiAliasing = 5002;
constexpr Int32 kAntiAliasingBest = 2;
constexpr Int32 kMinimumCeiling = 30;

constexpr const char* kHelp =
    "Set this viewport's shadows to Colored Layered at high quality with a 2048 map, and raise Cinema 4D's "
    "ceilings on viewport lights and on shadow-casting lights to cover every projector. Merged shadows "
    "cannot "
    "keep one projector's mask apart from another's, and a light past the ceiling gets no mask at all, so "
    "beams "
    "bleed through each other's enclosures. Also sets the render's anti-aliasing to Best: Geometry gives a "
    "projected slide one sample per pixel, and the test card's thin strokes fray.";

// The values the command reads before it writes.
struct SetupState {
    // Both the command and its check mark judge the setup from this one snapshot. The zeros double
    // as the values for a world container that cannot be read; they lie below every ceiling, so
    // the check mark then stays off.
    Int32 shadow_mode = 0;
    Int32 map_size = 0;
    bool high_quality = false;
    Int32 supersampling = 0;
    Int32 shadow_lights = 0;    // world 1073
    Int32 viewport_lights = 0;  // world 1072
    // Stays -1 when the document has no active render settings. That never equals Best, so the
    // setup does not count as complete.
    Int32 anti_aliasing = -1;
};

// Reads without writing, so the menu state can be queried as often as the host likes without
// changing the document.
SetupState ReadState(BaseDocument& document, BaseDraw& view) {
    SetupState s;
    const BaseContainer& v = *view.GetDataInstance();
    s.shadow_mode = v.GetInt32(kViewShadowMode);
    s.map_size = v.GetInt32(kViewShadowMapSize);
    s.high_quality = v.GetBool(kViewHighQualityShadows);
    s.supersampling = v.GetInt32(kViewSupersampling);
    if (const auto world = GetWorldContainer()) {
        s.shadow_lights = world->GetInt32(kWorldShadowLightCeiling);
        s.viewport_lights = world->GetInt32(kWorldViewportLightCeiling);
    }
    if (const RenderData* render = document.GetActiveRenderData())
        s.anti_aliasing = render->GetDataInstance()->GetInt32(kRenderAntiAliasing);
    return s;
}

class ViewportSetupCommand : public CommandData {
public:
    bool Execute(BaseDocument* document) override {
        BaseDraw* view = document ? document->GetActiveBaseDraw() : nullptr;
        if (view) RunViewportSetup(*document, *view);
        // Reports success even without a document or an active view, where there is nothing to set
        // up.
        return true;
    }
    Int32 GetState(BaseDocument* document) override { return ViewportSetupState(document); }
};

}  // namespace

Int32 ViewportLightCeiling(BaseDocument* document) {
    const std::vector<BaseObject*> projectors = DocumentLinkedProjectors(document);
    // 12 linked projectors give 30, and 45 give 45. The result grows with the scene, so a setup
    // that was complete can become incomplete when projectors are added.
    return std::max<Int32>(kMinimumCeiling, static_cast<Int32>(projectors.size()));
}

void RunViewportSetup(BaseDocument& document, BaseDraw& view) {
    // Must be taken before the first write: the decisions below and the report at the end compare
    // against these old values.
    const SetupState before = ReadState(document, view);
    BaseContainer& v = *view.GetDataInstance();
    v.SetInt32(kViewShadowMode, kShadowModeColouredLayered);
    v.SetInt32(kViewHighQualityShadows, 1);
    // Map size and supersampling are only ever raised. A map of 1024 becomes 2048, while 4096
    // stays as it is; the shadow mode and quality above are set regardless of their old values.
    if (before.map_size <= 2047) v.SetInt32(kViewShadowMapSize, 2048);
    if (before.supersampling <= 1) v.SetInt32(kViewSupersampling, 2);

    const Int32 ceiling = ViewportLightCeiling(&document);
    bool saved = false;
    const bool has_world = GetWorldContainer() != nullptr;
    if (has_world) {
        // The two ceilings are judged separately. With 10 shadow lights, 50 viewport lights and a
        // needed ceiling of 30, only the first is written. When neither is too low, the edit and
        // the save of the preferences are both skipped.
        const bool raise = before.shadow_lights < ceiling || before.viewport_lights < ceiling;
        if (raise && EditWorldContainer([&](BaseContainer& world) {
                if (before.shadow_lights < ceiling) world.SetInt32(kWorldShadowLightCeiling, ceiling);
                if (before.viewport_lights < ceiling) world.SetInt32(kWorldViewportLightCeiling, ceiling);
            })) {
            saved = SaveWorldPreferences();
        }
    }
    RenderData* render = document.GetActiveRenderData();
    if (before.anti_aliasing != kAntiAliasingBest && render) {
        document.StartUndo();
        // The undo entry has to precede the write, because it records the render settings as they
        // are at this moment. Only this change goes into the undo step; the view and world values
        // are written outside it.
        document.AddUndo(UNDOTYPE::CHANGE_SMALL, render);
        render->GetDataInstance()->SetInt32(kRenderAntiAliasing, kAntiAliasingBest);
        document.EndUndo();
    }

    // " (saved)" only when the raised ceiling was written and saved; without a world container nothing is.
    const auto ceiling_text = [&](Int32 value) {
        // For a ceiling of 45, an old value of 64 reads "already 64", and 10 reads "10 -> 45",
        // with the suffix once the preferences are saved.
        if (!has_world || value >= ceiling) return "already " + std::to_string(value);
        return std::to_string(value) + " -> " + std::to_string(ceiling) + (saved ? " (saved)" : "");
    };
    // Reports the real number of projectors, not the ceiling: 12 projectors read as 12 although
    // the ceiling is 30.
    std::string line = "[Projector] viewport set up for " +
                       std::to_string(DocumentLinkedProjectors(&document).size()) + " projector(s): shadows ";
    line +=
        before.shadow_mode == kShadowModeColouredLayered ? "already Colored Layered" : "-> Colored Layered";
    line += std::string(", high quality ") + (before.high_quality ? "already on" : "-> on");
    // Tests the same limit as the write above, so the text and the change agree: 1024 reads "1024
    // -> 2048", 4096 reads "already 4096".
    line += ", shadow map " + (before.map_size > 2047 ? "already " + std::to_string(before.map_size)
                                                      : std::to_string(before.map_size) + " -> 2048");
    line += ", supersampling " + (before.supersampling > 1
                                      ? "already " + std::to_string(before.supersampling) + "x"
                                      : std::to_string(before.supersampling) + " -> 2x2");
    line += ", shadow-casting lights " + ceiling_text(before.shadow_lights);
    line += ", viewport lights " + ceiling_text(before.viewport_lights);
    // Best is tested first, and the missing render settings come last: without them the old value
    // is -1, so the first test fails and the text says nothing was changed.
    line +=
        std::string(", render anti-aliasing ") + (before.anti_aliasing == kAntiAliasingBest ? "already Best"
                                                  : render                                  ? "-> Best"
                                                           : "unchanged (no render settings)");
    line +=
        ". Merged shadows cannot keep one projector's mask apart from another's, and a light past the "
        "ceiling gets "
        "no mask at all, so beams bleed through each other's enclosures. Geometry anti-aliasing gives a "
        "projected "
        "slide one sample per pixel, so the test card's thin strokes fray in the render.";
    maxon::ApplicationOutput("@", line);
    // Tells the host that the scene changed, so that views and managers refresh with the new
    // settings.
    EventAdd();
}

Int32 ViewportSetupState(BaseDocument* document) {
    BaseDraw* view = document ? document->GetActiveBaseDraw() : nullptr;
    if (!view) return CMD_ENABLED;
    const SetupState s = ReadState(*document, *view);
    // Tested before the ceiling is worked out, which spares gathering the projector list when the
    // answer is already known.
    if (s.anti_aliasing != kAntiAliasingBest) return CMD_ENABLED;
    const Int32 ceiling = ViewportLightCeiling(document);
    // These limits mirror those of RunViewportSetup: below 2048 here is up to 2047 there, and
    // below 2 is up to 1. Change them together, or the check mark and the command will disagree
    // about what is in place.
    if (s.shadow_mode != kShadowModeColouredLayered || s.map_size < 2048 || !s.high_quality ||
        s.supersampling < 2 || s.shadow_lights < ceiling)
        return CMD_ENABLED;
    // CMD_VALUE draws the check mark. The command stays enabled beside it, so it can be run again
    // at any time.
    return s.viewport_lights >= ceiling ? CMD_ENABLED | CMD_VALUE : CMD_ENABLED;
}

bool RegisterViewportSetupCommand() {
    auto* command = new (std::nothrow) ViewportSetupCommand();
    if (!command) return false;
    BaseBitmap* icon = GetCommandIcon(kIconViewportSetup);
    const bool registered =
        RegisterCommandPlugin(kViewportSetupCommandId, "Set Up Viewport And Render", 0, icon, kHelp, command);
    // Freed after registration on success and failure alike; a missing icon does not stop the
    // command from being registered.
    if (icon) BaseBitmap::Free(icon);
    return registered;
}

}  // namespace cinema
