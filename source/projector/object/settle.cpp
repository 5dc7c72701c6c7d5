#include "projector/object/settle.h"

#include <memory>

#include "host/container.h"
#include "host/dialogs.h"
#include "host/input_events.h"
#include "host/jobs.h"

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

bool LeftButtonHeld() {
    BaseContainer state;
    if (!GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state)) return false;
    return state.GetInt32(BFM_INPUT_VALUE) != 0;
}

}  // namespace

void PostDeferredMessage(const String& text) {
    if (!maxon::IsMainThread()) return;
    MessageChannel& channel = Channel();
    channel.pending = std::make_shared<const String>(text);
    if (channel.armed) return;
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
    if (LeftButtonHeld()) {
        ArmDeferredMessageTimer();
        return;
    }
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
