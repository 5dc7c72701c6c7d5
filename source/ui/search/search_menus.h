// The search window's pop-up menus: the result columns, the searchable fields ("Fields") and the grouping
// levels ("Add level"), and the search line without the term of a clicked chip.
#pragma once

#include <string>
#include <vector>

#include "host/container.h"
#include "host/string.h"
#include "host/types.h"
#include "ui/search/menu_choices.h"
#include "ui/search/search_fields.h"

namespace cinema {

class SearchDialog;

// The column chooser at the pointer; `columnId` is the right-clicked header's field id, or -1.
void ShowColumnMenu(SearchDialog& dialog, Int32 columnId);
// The "Fields" menu: its four submenus by field kind; the chosen field's key goes into the search line.
void ShowFieldMenu(SearchDialog& dialog);
// The "Add level" menu of the fields not yet grouped by.
void ShowGroupLevelMenu(SearchDialog& dialog);
// The submenu `submenuId` of the menu: the search fields of the kind, in table order.
void BuildFieldSubmenu(BaseContainer& menu, Int32 submenuId, const String& title, SearchFieldKind kind);
// QueryTextWithoutTerm (menu_choices.h): the search text of the terms without the one at `skipIndex`.

// The flags the search window's menus are shown with.
inline constexpr Int32 kSearchPopupFlags = 584;

}  // namespace cinema
