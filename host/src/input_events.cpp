/*
 * Builds input event containers and simulates the pointer and keyboard state that code polls
 * during a drag. ScriptPointerPath queues steps, and each mouse poll through GetInputState
 * consumes one; when none are left, the pointer rests at its last position. The state is shared
 * and guarded by one lock, and answered and refused queries go into a log of limited length.
 */
#include "host/input_events.h"

#include <atomic>
#include <deque>
#include <mutex>

#include "failure_injection.h"

namespace cinema {

namespace {

struct PointerState {
    std::mutex lock;
    std::deque<PointerStep> path;
    PointerStep current{0, 0, false};
    std::atomic<int> fail_polls{0};
    std::size_t polls = 0;
    std::deque<InputQuery> queries;
    bool rest_held = false;  // SetPointerPosition with the button held, until a path is scripted
    Int32 qualifiers = 0;
};

bool LogQuery(PointerState& s, Int32 device, Int32 channel, bool answered) {
    // The oldest entry makes room for the new one. The answer is handed back so that GetInputState
    // can log and return in one step.
    if (s.queries.size() == kInputQueryLogSize) s.queries.pop_front();
    s.queries.push_back({device, channel, answered});
    return answered;
}

PointerState& State() {
    static PointerState* state = new PointerState();
    return *state;
}

}  // namespace

BaseContainer MakeMouseEvent(Int32 x, Int32 y, bool double_click, Int32 qualifiers, Int32 channel) {
    BaseContainer event(BFM_INPUT);
    event.SetInt32(BFM_INPUT_DEVICE, BFM_INPUT_MOUSE);
    event.SetInt32(BFM_INPUT_CHANNEL, channel);
    event.SetInt32(BFM_INPUT_QUALIFIER, qualifiers);
    event.SetInt32(BFM_INPUT_X, x);
    event.SetInt32(BFM_INPUT_Y, y);
    event.SetBool(BFM_INPUT_DOUBLECLICK, double_click);
    event.SetInt32(BFM_INPUT_VALUE, 1);
    return event;
}

BaseContainer MakeKeyEvent(Int32 key, Int32 qualifiers, const String& typed) {
    BaseContainer event(BFM_INPUT);
    event.SetInt32(BFM_INPUT_DEVICE, BFM_INPUT_KEYBOARD);
    event.SetInt32(BFM_INPUT_CHANNEL, key);
    event.SetInt32(BFM_INPUT_QUALIFIER, qualifiers);
    event.SetString(BFM_INPUT_ASC, typed);
    event.SetInt32(BFM_INPUT_VALUE, 1);
    return event;
}

BaseContainer MakeCursorRequest(Int32 x, Int32 y) {
    BaseContainer request(BFM_GETCURSORINFO);
    request.SetInt32(BFM_CURSORINFO_X, x);
    request.SetInt32(BFM_CURSORINFO_Y, y);
    return request;
}

BaseContainer MakeWheelEvent(Int32 x, Int32 y, Int32 delta, Float notches) {
    BaseContainer event = MakeMouseEvent(x, y, false, 0, BFM_INPUT_MOUSEWHEEL);
    // Replaces the 1 that MakeMouseEvent stored as the value with the wheel delta.
    event.SetInt32(BFM_INPUT_VALUE, delta);
    event.SetFloat(BFM_INPUT_SCROLL_FRACTION, notches);
    return event;
}

bool GetInputState(Int32 device, Int32 channel, BaseContainer& result) {
    PointerState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // The injected failure is tested first, so it applies to any device. Apart from the mouse,
    // only two keyboard channels are answered: the general one and Escape.
    if (detail::TakeInjectedFailure(s.fail_polls) ||
        (device != BFM_INPUT_MOUSE &&
         (device != BFM_INPUT_KEYBOARD || (channel != BFM_INPUT_CHANNEL && channel != KEY_ESC)))) {
        return LogQuery(s, device, channel, false);
    }
    if (device == BFM_INPUT_KEYBOARD) {
        result = BaseContainer(BFM_INPUT);
        result.SetInt32(BFM_INPUT_DEVICE, device);
        result.SetInt32(BFM_INPUT_CHANNEL, channel);
        result.SetInt32(BFM_INPUT_QUALIFIER, s.qualifiers);
        // Keyboard queries do not advance the path. Escape is reported from the step that the last
        // mouse poll made current, so the mouse has to be polled first.
        result.SetInt32(BFM_INPUT_VALUE, channel == KEY_ESC && s.current.escape ? 1 : 0);
        return LogQuery(s, device, channel, true);
    }
    ++s.polls;
    if (!s.path.empty()) {
        const PointerStep step = s.path.front();
        // The step is removed before it is checked, so an unreadable one costs one poll and leaves
        // the current position as it was.
        s.path.pop_front();
        if (step.unreadable) return LogQuery(s, device, channel, false);
        s.current = step;
    } else {
        // Once the path is used up, the position stays and the button falls back to its rest
        // state. After two scripted held steps, the third poll reports the second position with
        // the button released.
        s.current.held = s.rest_held;
        s.current.escape = false;
    }
    result = BaseContainer(BFM_INPUT);
    result.SetInt32(BFM_INPUT_DEVICE, device);
    result.SetInt32(BFM_INPUT_CHANNEL, channel);
    // Other mouse channels still get the position, but their value is 0.
    result.SetInt32(BFM_INPUT_VALUE, s.current.held && channel == BFM_INPUT_MOUSELEFT ? 1 : 0);
    result.SetInt32(BFM_INPUT_X, s.current.x);
    result.SetInt32(BFM_INPUT_Y, s.current.y);
    result.SetInt32(BFM_INPUT_QUALIFIER, s.qualifiers);
    return LogQuery(s, device, channel, true);
}

void ScriptPointerPath(const std::vector<PointerStep>& steps) {
    std::lock_guard<std::mutex> guard(State().lock);
    // New steps go behind those still waiting. Clearing the rest state makes the button read as
    // released when the path ends, so a polling loop can finish.
    State().path.insert(State().path.end(), steps.begin(), steps.end());
    State().rest_held = false;
}

void SetPointerPosition(Int32 x, Int32 y, bool held) {
    std::lock_guard<std::mutex> guard(State().lock);
    // Steps still waiting are kept, so the next mouse poll takes the first of them and not this
    // position.
    State().current = PointerStep{x, y, held};
    State().rest_held = held;
}

void SetInputQualifiers(Int32 qualifiers) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().qualifiers = qualifiers;
}

void FailNextInputStates(int count) {
    // The counter is atomic, so no lock is taken here.
    State().fail_polls = count;
}

std::size_t PendingPointerSteps() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().path.size();
}

std::size_t InputStatePolls() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().polls;
}

std::vector<InputQuery> InputStateQueries() {
    std::lock_guard<std::mutex> guard(State().lock);
    return {State().queries.begin(), State().queries.end()};
}

void ResetInputState() {
    std::lock_guard<std::mutex> guard(State().lock);
    State().path.clear();
    State().current = PointerStep{0, 0, false};
    State().fail_polls = 0;
    State().polls = 0;
    State().queries.clear();
    State().qualifiers = 0;
    State().rest_held = false;
}

}  // namespace cinema
