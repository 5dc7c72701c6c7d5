/*
 * Postpones two kinds of work with one-shot timers: making a custom casing's material after edits
 * have paused, and showing a message once the mouse button is up. A settle runs from
 * ScheduleCasingSettle through a timer to RunCasingSettleJob, which either arms another timer or
 * calls SettleCasingMaterial; the generator's edit time and armed time steer that path. Messages
 * share one channel, whose armed flag keeps further posts from starting a second timer.
 */
#include "projector/object/settle.h"

#include <algorithm>
#include <memory>

#include "host/dialogs.h"
#include "host/draw_pass.h"
#include "host/events.h"
#include "host/input_events.h"
#include "host/jobs.h"
#include "projector/assembly/casing_material.h"
#include "projector/object/projector_generator.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

constexpr double kMessageDelaySeconds = 0.12;
constexpr double kMessageToleranceSeconds = 0.012;

// The deferred-message channel. Touched on the main thread only, so it takes no lock; allocated once and
// never destroyed, so that no static destructor runs after the host layer has gone.
struct MessageChannel {
    std::shared_ptr<const String> pending;
    bool armed = false;
    maxon::TimerRef timer;
};

MessageChannel& Channel() {
    static MessageChannel* channel = new MessageChannel();
    return *channel;
}

constexpr Int32 kSettleDelayMs = 500;
// After this long an armed time no longer blocks scheduling, so a job that ended early without
// clearing it does not hold up later ones for good.
constexpr Int32 kSettleHoldOffMs = 2000;
// Lies 15 ms past the 500 ms pause, so that a job re-armed for that moment finds the edit old
// enough.
constexpr Int32 kSettleAfterEditMs = 515;

// The host's 32-bit timer difference a - b, wrapping.
Int32 TimerDifference(Int32 a, Int32 b) {
    return static_cast<Int32>(static_cast<UInt32>(a) - static_cast<UInt32>(b));
}

// A stored time: 0 means none, so a time of 0 is kept as 1.
Int32 StoredTime(Int32 now) {
    return now == 0 ? 1 : now;
}

}  // namespace

bool LeftButtonHeld() {
    BaseContainer state;
    if (!GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state)) return false;
    return state.GetInt32(BFM_INPUT_VALUE) != 0;
}

void ProjectorGenerator::ScheduleCasingSettle(BaseObject* object) {
    if (!object || !maxon::IsMainThread()) return;
    const Int32 now = GeGetTimer();
    if (casing_settle_armed_time != 0 && TimerDifference(now, casing_settle_armed_time) < kSettleHoldOffMs)
        return;
    const CasingSettleLink holder = MakeCasingSettleLink(object);
    if (!holder) return;
    // The time is stored only when the host took the timer; after a refusal the next call can try
    // again at once.
    if (ArmCasingSettleTimer(*this, holder, kSettleDelayMs)) casing_settle_armed_time = StoredTime(now);
}

CasingSettleLink MakeCasingSettleLink(const BaseObject* object) {
    BaseLink* link = BaseLink::Alloc();
    if (!link) return nullptr;
    link->SetLink(object);
    return CasingSettleLink(link, [](BaseLink* held) { BaseLink::Free(held); });
}

bool ArmCasingSettleTimer(ProjectorGenerator& generator, const CasingSettleLink& holder, Int32 delay_ms) {
    const double delay = delay_ms / 1000.0;
    // The job captures a copy of the holder, which keeps the link alive as long as the job exists.
    // The tolerance is a tenth of the delay but at least 10 ms: 50 ms for a delay of 500 ms.
    maxon::TimerRef timer =
        maxon::AddOneShotTimer(delay, std::max(0.01, delay / 10.0), [holder] { RunCasingSettleJob(holder); });
    if (!timer) return false;
    generator.casing_settle_timer = std::move(timer);
    return true;
}

void RunCasingSettleJob(const CasingSettleLink& holder) {
    BaseDocument* document = GetActiveDocument();
    if (!document || !holder) return;
    auto* object = static_cast<BaseObject*>(holder->GetLink(document, kProjectorObjectId));
    ProjectorGenerator* generator = object ? object->GetNodeData<ProjectorGenerator>() : nullptr;
    if (!generator) return;
    const Int32 now = GeGetTimer();
    const UInt32 since_edit = static_cast<UInt32>(now) - static_cast<UInt32>(generator->casing_edit_time);
    // An edit 200 ms ago re-arms for 515 - 200 = 315 ms. If that timer is refused, the settle runs
    // now instead of being lost.
    if (generator->casing_edit_time != 0 && since_edit < static_cast<UInt32>(kSettleDelayMs)) {
        if (ArmCasingSettleTimer(*generator, holder, kSettleAfterEditMs - static_cast<Int32>(since_edit))) {
            generator->casing_settle_armed_time = StoredTime(now);
            return;
        }
    }
    // Cleared so that edits made from now on can schedule a new settle without waiting for the
    // hold-off.
    generator->casing_settle_armed_time = 0;
    SettleCasingMaterial(*generator, object, document);
}

void SettleCasingMaterial(ProjectorGenerator& generator, BaseObject* object, BaseDocument* document) {
    (void)generator;
    BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (!bc || bc->GetInt32(kProjectorKind) == 0) return;
    const CasingMaterialSpec current = ReadCustomCasing(*bc);
    // The cached casing counts only when its three body sizes are positive; otherwise the material
    // is requested as if nothing were cached.
    if (bc->GetBool(kCasingSettled)) {
        const CasingMaterialSpec cached = ReadStoredCasing(*bc);
        if (cached.width > 0.0 && cached.height > 0.0 && cached.depth > 0.0 &&
            CasingMaterialNameUnchanged(cached, current))
            return;
    }
    // The cache is written after the material is obtained, so a failure leaves it as it was and a
    // later settle tries again.
    if (!CustomCasingMaterial(document, current, current.colour)) return;
    bc->SetBool(kCasingSettled, true);
    bc->SetVector(kCasingSettledBody, Vector(current.width, current.height, current.depth));
    bc->SetVector(kCasingSettledLens,
                  Vector(current.lens_offset_x, current.lens_offset_y, current.lens_diameter));
    bc->SetVector(kCasingSettledColour, current.colour);
    object->SetDirty(DirtyFlags::Data);
    DrawViews(DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_THREAD);
    EventAdd();
}

void PostDeferredMessage(const String& text) {
    if (!maxon::IsMainThread()) return;
    MessageChannel& channel = Channel();
    channel.pending = std::make_shared<const String>(text);
    if (channel.armed) return;
    // Set before arming, because ArmDeferredMessageTimer clears the flag again when the host
    // refuses the timer.
    channel.armed = true;
    ArmDeferredMessageTimer();
}

void ArmDeferredMessageTimer() {
    MessageChannel& channel = Channel();
    maxon::TimerRef timer =
        maxon::AddOneShotTimer(kMessageDelaySeconds, kMessageToleranceSeconds, [] { ShowDeferredMessage(); });
    if (!timer) {
        channel.armed = false;
        return;
    }
    channel.timer = std::move(timer);
}

void ShowDeferredMessage() {
    MessageChannel& channel = Channel();
    // The armed flag stays set during this wait, so a post made meanwhile just swaps the text.
    if (LeftButtonHeld()) {
        ArmDeferredMessageTimer();
        return;
    }
    // Cleared before the dialog opens, so that a text posted from then on arms a timer of its own.
    channel.armed = false;
    if (channel.pending) MessageDialog(*channel.pending);
}

bool DeferredMessageArmed() {
    return Channel().armed;
}

void ReleaseDeferredMessages() {
    MessageChannel& channel = Channel();
    channel.timer.reset();
    channel.pending.reset();
    channel.armed = false;
}

}  // namespace cinema
