// Pop-up menus of the host: headless, every shown menu is recorded with its entries, position and flags and
// answered from scripted answers in order; without an answer the menu is dismissed.
//
// The menu container: each entry is a String under the entry's id, in order; "&c&" in the text checks the
// entry, "&d&" disables it. A separator is an empty String under id 0 (InsData, so several can be held). A
// submenu is a sub-container under its own id whose entry 1 is its title and whose other entries are the
// submenu's, in the same form.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/container.h"
#include "host/types.h"

namespace cinema {

class CDialog;

// The position value that opens a menu at the pointer.
inline constexpr Int32 MOUSEPOS = 2147483647;
// The id of a submenu's title inside its container.
inline constexpr Int32 kPopupMenuTitle = 1;
// Submenus nested deeper than this are left out of the menu.
inline constexpr int kMaxPopupMenuDepth = 16;

struct PopupMenuEntry {
    Int32 id = 0;
    std::string text;     // as given, markers included
    std::string submenu;  // the title of the submenu that holds it; empty at the top
    bool separator = false;
    bool is_submenu = false;  // a submenu's own entry: `id` the container's, `text` its title
    bool checked = false;
    bool disabled = false;
};

struct ShownPopupMenu {
    std::vector<PopupMenuEntry> entries;  // in menu order, each submenu's entries after its own entry
    Int32 x = 0;
    Int32 y = 0;
    Int32 flags = 0;
    bool has_dialog = false;
    std::optional<Int32> scripted;  // the scripted answer taken, if any
    Int32 answer = 0;               // what the menu answered
};

// Shows the menu at (x, y) in screen pixels (MOUSEPOS: at the pointer) and answers the id of the chosen
// entry, 0 when it is dismissed. A scripted id that names no enabled entry of the menu (a separator, a
// submenu's own entry, a disabled or missing entry) answers 0. `main_id`, when given, receives the id of the
// top-level entry under which the chosen one sits (0 when dismissed).
Int32 ShowPopupMenu(CDialog* dialog, Int32 x, Int32 y, const BaseContainer& menu, Int32 flags,
                    Int32* main_id = nullptr);

// Replaces the scripted answers: one per menu shown, in order; 0 dismisses.
void ScriptPopupMenuAnswers(std::vector<Int32> answers);
// Adds one answer after those already scripted (the dialog script's "menu" step).
void QueuePopupMenuAnswer(Int32 answer);
// The scripted answers no menu has taken yet.
std::size_t PendingPopupMenuAnswers();
std::vector<ShownPopupMenu> ShownPopupMenus();
// Forgets the shown menus and every scripted answer.
void ClearShownPopupMenus();

}  // namespace cinema
