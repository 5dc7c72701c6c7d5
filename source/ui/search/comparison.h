// The comparison pins of the search window and "Reset": pinning or unpinning a model keeps the results'
// pin dots, the compare page and the tab counts in step; the compare page is rebuilt from the pins and the
// catalogue; "Reset" brings the whole window back to its first search.
#pragma once

#include "host/types.h"

namespace cinema {

class SearchDialog;

// Pins (pinned true) or unpins a model for the comparison.
void SetModelPinned(SearchDialog& dialog, Int32 modelId, bool pinned);
// Rebuilds the compare sheet's pins and rows from the dialog's pins.
void RebuildComparison(SearchDialog& dialog);
// Empties the search and brings grouping, columns, sort, pins, selection and panel widths back to their
// initial values.
void ResetSearch(SearchDialog& dialog);

}  // namespace cinema
