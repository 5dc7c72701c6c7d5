#include "ui/search/search_menus.h"

#include "ui/search/search_command.h"

namespace cinema {

void ShowColumnMenu(SearchDialog&, Int32) {
    // Not handled yet.
}

void ShowFieldMenu(SearchDialog&) {
    // Not handled yet.
}

void ShowGroupLevelMenu(SearchDialog&) {
    // Not handled yet.
}

void BuildFieldSubmenu(BaseContainer&, Int32, const String&, SearchFieldKind) {
    // Not handled yet.
}

std::string QueryTextWithoutTerm(const std::vector<QueryTerm>&, Int32) {
    // Not handled yet.
    return {};
}

}  // namespace cinema
