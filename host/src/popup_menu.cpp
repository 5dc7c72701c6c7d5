/*
 * Plays a popup menu without showing one: ShowPopupMenu flattens the nested container into a list
 * of entries, takes the next queued answer if one waits, and returns it when it names an entry
 * that can be picked. Each call is recorded with its position, flags, entries and answer for
 * ShownPopupMenus to hand back. Queue and record share one process-wide state behind a mutex, so
 * an answer must be queued before the menu that is to take it.
 */
#include "host/popup_menu.h"

#include <deque>
#include <mutex>

namespace cinema {

namespace {

struct PopupMenuState {
    std::mutex lock;
    std::vector<ShownPopupMenu> shown;
    std::deque<Int32> answers;
};

// Allocated once and never deleted, so that a call during static clean-up still finds a live
// mutex.
PopupMenuState& State() {
    static PopupMenuState* state = new PopupMenuState();
    return *state;
}

bool Holds(const std::string& text, const char* marker) {
    return text.find(marker) != std::string::npos;
}

// Appends the entries of `menu` (a submenu titled `title`, or the top for an empty title) to `out`; `top` is
// the id of the top-level entry the entries sit under (0 at the top itself).
void Flatten(const BaseContainer& menu, const std::string& title, int depth, std::vector<PopupMenuEntry>& out,
             std::vector<Int32>& tops, Int32 top) {
    for (std::size_t i = 0; i < menu.Size(); ++i) {
        const Int32 id = menu.GetIndexId(i);
        const GeData* data = menu.GetIndexData(i);
        // A submenu's title has already become the text of its own entry one level up, so it is
        // not listed again.
        if (depth > 0 && id == kPopupMenuTitle) continue;
        PopupMenuEntry entry;
        entry.id = id;
        entry.submenu = title;
        if (const BaseContainer* sub = data->GetContainer()) {
            // A submenu beyond the depth limit is dropped whole, without even an entry of its own.
            if (depth + 1 > kMaxPopupMenuDepth) continue;
            entry.is_submenu = true;
            entry.text = sub->GetString(kPopupMenuTitle).Utf8();
            out.push_back(entry);
            // `tops` grows in step with `out`, so tops[i] belongs to out[i]. Item 7 in submenu 50
            // of the top menu gets 50, and deeper levels pass the 50 on.
            tops.push_back(top != 0 ? top : id);
            Flatten(*sub, entry.text, depth + 1, out, tops, top != 0 ? top : id);
            continue;
        }
        if (data->GetType() != DataType::String) continue;
        entry.text = data->GetString().Utf8();
        entry.separator = id == 0 && entry.text.empty();
        entry.checked = Holds(entry.text, "&c&");
        entry.disabled = Holds(entry.text, "&d&");
        out.push_back(entry);
        tops.push_back(top != 0 ? top : id);
    }
}

}  // namespace

Int32 ShowPopupMenu(CDialog* dialog, Int32 x, Int32 y, const BaseContainer& menu, Int32 flags,
                    Int32* main_id) {
    ShownPopupMenu shown;
    shown.x = x;
    shown.y = y;
    shown.flags = flags;
    shown.has_dialog = dialog != nullptr;
    std::vector<Int32> tops;
    Flatten(menu, std::string(), 0, shown.entries, tops, 0);
    Int32 top = 0;
    std::lock_guard<std::mutex> guard(State().lock);
    if (!State().answers.empty()) {
        shown.scripted = State().answers.front();
        // The answer is used up even when no entry matches it; `top` then stays 0.
        State().answers.pop_front();
        for (std::size_t i = 0; i < shown.entries.size(); ++i) {
            const PopupMenuEntry& e = shown.entries[i];
            if (e.id == *shown.scripted && *shown.scripted != 0 && !e.separator && !e.is_submenu &&
                !e.disabled) {
                shown.answer = e.id;
                top = tops[i];
                break;
            }
        }
    }
    if (main_id) *main_id = top;
    State().shown.push_back(shown);
    return shown.answer;
}

void ScriptPopupMenuAnswers(std::vector<Int32> answers) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().answers.assign(answers.begin(), answers.end());
}

void QueuePopupMenuAnswer(Int32 answer) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().answers.push_back(answer);
}

std::size_t PendingPopupMenuAnswers() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().answers.size();
}

std::vector<ShownPopupMenu> ShownPopupMenus() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().shown;
}

void ClearShownPopupMenus() {
    std::lock_guard<std::mutex> guard(State().lock);
    State().shown.clear();
    State().answers.clear();
}

}  // namespace cinema
