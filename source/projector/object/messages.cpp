/*
 * Dispatches the host's messages to a projector: button presses, parameter edits, menu
 * preparation, the start and end of a drag, document loading and merging, the camera query and
 * configuration changes. A drag is bracketed by two messages: the start stores the width, distance
 * and Shift state, and the end clears the drag flags, settles the hold mode and saves edited
 * preferences. A configuration change runs through OnConfigurationChanged, which refreshes the
 * cached record before anything derived from it.
 */
#include "projector/object/messages.h"

#include <algorithm>
#include <cstdio>

#include "host/events.h"
#include "host/input_events.h"
#include "host/jobs.h"
#include "host/node_data.h"
#include "host/output.h"
#include "math/calc_input_rules.h"
#include "preferences.h"
#include "projector/object/config_dialog.h"
#include "projector/object/consistency.h"
#include "projector/object/drawn_items.h"
#include "projector/object/lookups.h"
#include "projector/object/names.h"
#include "projector/object/preset_files.h"
#include "projector/object/projector_generator.h"
#include "projector/object/settle.h"
#include "projector/record/stack.h"
#include "projector/optics/optics_update.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

constexpr Int32 kButtonToggleDrawn = 4021;
constexpr Int32 kButtonResetDisplay = 4022;
constexpr Int32 kButtonConfigure = 5010;
constexpr Int32 kButtonSavePreset = 5500;
constexpr Int32 kButtonLoadPreset = 5501;
const Vector kResetCasingColour(90.0 / 255.0, 90.0 / 255.0, 90.0 / 255.0);

// The 59 card parameters a display reset brings back to the card defaults, as mirrored ids.
std::vector<Int32> ResetCardParameters() {
    std::vector<Int32> ids(std::begin(kMirroredCardLayers), std::end(kMirroredCardLayers));
    for (Int32 id : {42021, 42100, 42101, 42106, 42107, 42010, 42011, 42110, 42111, 42014}) ids.push_back(id);
    for (Int32 id = 42112; id <= 42118; ++id) ids.push_back(id);
    for (Int32 first : {42200, 42210, 42220, 42260, 42270}) {
        // Each start covers six consecutive ids, so 42200 adds 42200 to 42205.
        for (Int32 id = first; id <= first + 5; ++id) ids.push_back(id);
    }
    for (Int32 id : {42250, 42252, 42253, 42255}) ids.push_back(id);
    return ids;
}

void MarkChanged(BaseObject* object, DirtyFlags flags) {
    object->SetDirty(flags);
    EventAdd();
}

// Any item still drawn makes the button switch everything off; only when none is drawn does it
// switch everything on. With 3 items drawn, the first press hides them and the next shows all. The
// caller must have checked that the object has a container.
void ToggleDrawnItems(BaseObject* object) {
    Int32 drawn = 0, total = 0;
    CountDrawnOverlayItems(object, drawn, total);
    const bool on = drawn == 0;
    BaseContainer& bc = *object->GetDataInstance();
    for (Int32 id : kDisplaySwitches) bc.SetBool(id, on);
    // The card layers go through SetParameter, not straight into the container like the display
    // switches above, and they take 1 or 0 as integers.
    for (Int32 id : kMirroredCardLayers) object->SetParameter(DescID(id), GeData(Int32(on ? 1 : 0)));
    MarkChanged(object, DirtyFlags::Description | DirtyFlags::Data);
}

// Restores the display switches, slide, casing colour and test card. As in ToggleDrawnItems, the
// container must exist, which Message checks before calling.
void ResetDisplay(ProjectorGenerator& generator, BaseObject* object) {
    BaseContainer& bc = *object->GetDataInstance();
    for (Int32 id : {4001, 4003, 4005, 4002, 4009, 4004, 4011}) bc.SetBool(id, true);
    bc.SetBool(kShowNominalScreen, false);
    bc.SetBool(kShowUnselected, false);
    bc.SetFilename(kProjectorSlideImage, Filename());
    bc.SetVector(kProjectorCasingColour, kResetCasingColour);
    bc.SetInt32(kProjectorDisplayColourMode, 0);
    // Forces the next material pass to rebuild the materials, which it would otherwise skip while
    // the state hash is unchanged.
    generator.materials_synced = false;
    const BaseContainer& defaults = TestPatternDefaults();
    for (Int32 id : ResetCardParameters()) {
        // The mirrored id less the mirror offset is the id under which the card defaults hold the
        // value. A parameter without a default keeps its current value.
        if (const GeData* value = defaults.GetDataPointer(id - kTestCardMirror))
            object->SetParameter(DescID(id), *value);
    }
    MarkChanged(object, DirtyFlags::Description | DirtyFlags::Data);
}

// The drag flags every drag end clears.
void ClearDragFlags(ProjectorGenerator& generator) {
    generator.drag_state.ClearTransientFlags();
    generator.drag_state.width_drag_started = false;
}

}  // namespace

String GapLimitedNotice(Float gap_cm) {
    char metres[64];
    // Centimetres are shown as metres with three decimals: 123.4 becomes "1.234 m".
    std::snprintf(metres, sizeof metres, "%.3f m", gap_cm / 100.0);
    return String(std::string("Horizontal gap limited to ") + metres +
                  ": with a wider gap the lens shift cannot bring the outer projectors onto the image.\n\n" +
                  "The projectors stay parallel, so lens shift is all that converges them. " +
                  "Use a wider image or a lens with more shift.");
}

// Every path returns true, also for nodes that are not objects, for unknown messages and for
// messages lacking their data.
bool ProjectorGenerator::Message(GeListNode* node, Int32 type, void* data) {
    auto* object = dynamic_cast<BaseObject*>(node);
    if (!object) return true;
    BaseContainer* bc = object->GetDataInstance();
    switch (type) {
        case kMsgDescriptionCommand: {
            const auto* command = static_cast<const DescriptionCommand*>(data);
            if (!command || command->id.IsEmpty() || !bc) return true;
            switch (command->id[0].id) {
                case kButtonToggleDrawn:
                    ToggleDrawnItems(object);
                    return true;
                case kButtonResetDisplay:
                    ResetDisplay(*this, object);
                    return true;
                case kButtonConfigure:
                    OpenProjectorConfigDialog(object);
                    return true;
                case kButtonSavePreset:
                    SaveCustomPresetFile(*this, object);
                    return true;
                case kButtonLoadPreset:
                    LoadCustomPresetFile(*this, object);
                    return true;
                default:
                    return true;
            }
        }
        case kMsgDescriptionValidate: {
            const auto* set = static_cast<const DescriptionPostSet*>(data);
            // Only the first level of the parameter id is passed on.
            if (set && !set->id.IsEmpty() && bc) OnParameterSet(object, set->id[0].id);
            return true;
        }
        case kMsgMenuPrepare: {
            EnsureProjectorProtectionTag(object);
            SyncSlide(object, static_cast<BaseDocument*>(data));
            if (IsCustomProjector(bc)) {
                // The job runs later, when the object may be gone, so it captures the link holder
                // by copy and not the object pointer.
                if (const CasingSettleLink holder = MakeCasingSettleLink(object))
                    maxon::ExecuteOnMainThread([holder] { RunCasingSettleJob(holder); });
            }
            return true;
        }
        case kMsgInteractionEnd: {
            ClearDragFlags(*this);
            // Preferences edited during a drag are saved once here, at its end, and the flag is
            // cleared so that a later drag does not save them again.
            if (prefs_edited_in_drag) {
                ProjectorPreferences::Save();
                prefs_edited_in_drag = false;
            }
            // Modes 7 to 9 last only as long as the drag. They fall back to 2 when the axis is
            // held and to 0 when not, so mode 8 with `held` set becomes 2, while mode 4 passes
            // through unchanged.
            const auto settle = [this](Int32 mode) {
                return (mode >= 7 && mode <= 9) ? (held ? 2 : 0) : mode;
            };
            hold_mode = settle(hold_mode);
            if (bc) {
                // Modes 3 and 5 end in the same way, but only for an object with a container.
                // StoreAxisHold comes last so that it runs with the settled mode.
                if (hold_mode == 3 || hold_mode == 5) hold_mode = held ? 2 : 0;
                object->SetDirty(DirtyFlags::Data);
                StoreAxisHold(object, bc);
            }
            return true;
        }
        case MSG_DOCUMENTINFO: {
            const auto* info = static_cast<const DocumentInfoData*>(data);
            // Only loading and merging go on from here; other document messages are left alone.
            if (!info ||
                (info->type != MSG_DOCUMENTINFO_TYPE_LOAD && info->type != MSG_DOCUMENTINFO_TYPE_MERGE))
                return true;
            EnsureProjectorProtectionTag(object);
            // The migration runs first, so the stack count check below sees the migrated
            // container.
            MigrateLegacyShiftLimits(bc);
            // The user is told only when the counts really had to be changed. The text names the
            // projector, since several may be loaded at once.
            if (HoldStackCountsOnObject(bc, GetCachedModelRecord(bc))) {
                object->SetDirty(DirtyFlags::Description);
                std::string text = "Projector ";
                text += maxon::QuotedPrintable(object->GetName().Utf8());
                text += ": ";
                text += StackCountsHeldMessage(*bc, GetCachedModelRecord(bc)).Utf8();
                PostDeferredMessage(String(text));
            }
            // After a merge the slide is synced with the document given in the message, provided
            // that no single node is named or that this object is the one named.
            if (info->type == MSG_DOCUMENTINFO_TYPE_MERGE && (!info->node || info->node == object)) {
                SyncSlide(object, info->doc);
                object->SetDirty(DirtyFlags::Data);
            }
            return true;
        }
        case kMsgInteractionStart: {
            if (!bc) return true;
            // The floor keeps a zero or missing width from becoming a zero starting value for the
            // drag.
            drag_screen_width = std::max(bc->GetFloat(kProjectorScreenWidth), 0.001);
            drag_distance = common_ketra::NominalThrowDistance(
                drag_screen_width, std::max(bc->GetFloat(kProjectorThrowRatio), 0.001), 100.0);
            // A drag starts: only the started flags; Ctrl and the axis lock come from the handle press
            // before.
            drag_state.width_drag_started = drag_state.banking_drag_started = drag_state.world_drag_started =
                false;
            BaseContainer state;
            // When the keyboard state cannot be read, Shift counts as not held.
            drag_shift_held = GetInputState(BFM_INPUT_KEYBOARD, BFM_INPUT_CHANNEL, state) &&
                              (state.GetInt32(BFM_INPUT_QUALIFIER) & QUALIFIER_SHIFT) != 0;
            return true;
        }
        case kMsgGetProjectorCamera: {
            // The sender passes the address of an object pointer, which is set to null when the
            // cache has no projector camera.
            if (data) *static_cast<BaseObject**>(data) = FindProjectorCamera(object->GetCache());
            return true;
        }
        case kMsgProjectorConfigChanged:
            // The data is the container as it was before the change, and it may be null.
            if (bc) OnConfigurationChanged(object, static_cast<const BaseContainer*>(data));
            return true;
        default:
            return true;
    }
}

// The order matters: record first, then the resets of a new model, the frame fit, the stack
// origin, the parameters and last the optics, since each later step takes the record or the
// container as the earlier ones left it. The container must exist, which Message checks.
void ProjectorGenerator::OnConfigurationChanged(BaseObject* object, const BaseContainer* before) {
    BaseContainer* bc = object->GetDataInstance();
    // Without an earlier container the current one stands in, so the model compares as unchanged
    // and the model resets are skipped.
    const Int32 model_before = (before ? before : bc)->GetInt32(kProjectorModel);
    InvalidateModelRecord();
    const ResolvedProjector* record = GetCachedModelRecord(bc);
    const bool catalogue = !IsCustomProjector(bc);
    if (catalogue && bc->GetInt32(kProjectorModel) != model_before &&
        ApplyModelPickResetsOnObject(object, false)) {
        // The resets rewrite parameters after the record was resolved, so it is dropped and
        // fetched a second time.
        InvalidateModelRecord();
        record = GetCachedModelRecord(bc);
    }
    // Without an earlier container both sides of the test below are the same current choice, so no
    // fit takes place.
    const Int32 frame_before = before ? before->GetInt32(kFrameChoice) : EffectiveFrameChoice(bc);
    // The frame is fitted only on the change to choice 1: going from 0 to 1 fits it, while staying
    // at 1 keeps the present size.
    if (catalogue && EffectiveFrameChoice(bc) == 1 && frame_before != 1) FitCustomFrameToBody(bc, record);
    KeepStackOrigin(object);
    NormalizeProjectorParameters(object, record);
    UpdateProjectorOptics(object, record, false);
    RefreshProjectorAutoName(object, false);
    SyncSlide(object, nullptr);
    object->SetDirty(DirtyFlags::Description | DirtyFlags::Cache | DirtyFlags::Data);
    object->Message(kMsgUpdate);
    EventAdd();
}

}  // namespace cinema
