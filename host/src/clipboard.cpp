/*
 * Keeps one text in memory for the whole process behind a mutex. An unset optional means nothing
 * is held, which a reader can tell apart from a copied empty string.
 */
#include "host/clipboard.h"

#include <mutex>
#include <optional>

namespace cinema {

namespace {

struct ClipboardState {
    std::mutex lock;
    std::optional<String> text;
};

ClipboardState& State() {
    // Never deleted, so it stays usable during static destruction.
    static ClipboardState* state = new ClipboardState();
    return *state;
}

}  // namespace

bool CopyStringToClipboard(const String& text) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().text = text;
    return true;
}

bool GetStringFromClipboard(String& text) {
    std::lock_guard<std::mutex> guard(State().lock);
    if (!State().text) return false;
    text = *State().text;
    return true;
}

void ClearClipboard() {
    std::lock_guard<std::mutex> guard(State().lock);
    State().text.reset();
}

}  // namespace cinema
