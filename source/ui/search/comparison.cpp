#include "ui/search/comparison.h"

#include "ui/search/search_command.h"

namespace cinema {

void SetModelPinned(SearchDialog&, Int32, bool) {
    // Not handled yet.
}

void RebuildComparison(SearchDialog&) {
    // Not handled yet.
}

void ResetSearch(SearchDialog&) {
    // Not handled yet.
}

}  // namespace cinema
