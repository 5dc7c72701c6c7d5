/*
 * Shows the search window's three pop-up menus at the mouse pointer and carries out the picked
 * entry. Each menu is filled from a list of id and text pairs, and the id that comes back goes to
 * the function that interprets it. Column and grouping choices change dialog.state first; the
 * results table takes the new data only when that function answers true.
 */
#include "ui/search/search_menus.h"

#include "host/dialogs.h"
#include "host/popup_menu.h"
#include "ui/search/search_actions.h"
#include "ui/search/search_command.h"
#include "ui/search/search_window.h"

namespace cinema {

namespace {

void AddItems(BaseContainer& menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) menu.SetString(item.id, String(item.text));
}

// The menu at the pointer; 0 when it is dismissed.
Int32 ShowAtPointer(SearchDialog& dialog, const BaseContainer& menu) {
    return ShowPopupMenu(&dialog, MOUSEPOS, MOUSEPOS, menu, kSearchPopupFlags);
}

}  // namespace

void ShowColumnMenu(SearchDialog& dialog, Int32) {
    BaseContainer menu;
    AddItems(menu, ColumnMenuItems(dialog.state));
    if (ApplyColumnMenuChoice(dialog.state, ShowAtPointer(dialog, menu))) SetResultsTableData(dialog);
}

void BuildFieldSubmenu(BaseContainer& menu, Int32 submenuId, const String& title, SearchFieldKind kind) {
    BaseContainer submenu;
    submenu.SetString(kPopupMenuTitle, title);
    AddItems(submenu, FieldMenuItems(kind));
    menu.SetContainer(submenuId, submenu);
}

void ShowFieldMenu(SearchDialog& dialog) {
    BaseContainer menu;
    BuildFieldSubmenu(menu, kFieldMenuText, String("Projector - Text"), SearchFieldKind::Text);
    BuildFieldSubmenu(menu, kFieldMenuNumbers, String("Projector - Numbers"), SearchFieldKind::Number);
    BuildFieldSubmenu(menu, kFieldMenuOptions, String("Projector - Options"), SearchFieldKind::YesNo);
    BuildFieldSubmenu(menu, kFieldMenuLenses, String("Lenses"), SearchFieldKind::Lens);
    // The four submenus share one answer, so FieldMenuChoice has to find the field from the id
    // alone; a null answer leaves the search line as it is.
    if (const SearchField* field = FieldMenuChoice(ShowAtPointer(dialog, menu))) {
        AppendFieldToQuery(dialog, field->key);
    }
}

void ShowGroupLevelMenu(SearchDialog& dialog) {
    // The limit is tested before the menu is built, so a full grouping gets a message instead of a
    // menu.
    if (static_cast<Int32>(dialog.state.groupLevels.size()) >= kMaxGroupLevels) {
        MessageDialog(String(std::string(kGroupLevelsFull)));
        return;
    }
    const std::vector<MenuItem> items = GroupLevelMenuItems(dialog.state);
    if (items.empty()) return;
    BaseContainer menu;
    AddItems(menu, items);
    if (ApplyGroupLevelChoice(dialog.state, ShowAtPointer(dialog, menu))) SetResultsTableData(dialog);
}

}  // namespace cinema
