// The host's clipboard, for text. Headless, it is one process-wide text that tests can set and read.
#pragma once

#include "host/string.h"

namespace cinema {

// Puts the text on the clipboard; false when the host refuses.
bool CopyStringToClipboard(const String& text);
// The clipboard's text; false, with `text` unchanged, when the clipboard holds no text.
bool GetStringFromClipboard(String& text);
// Host side: empties the clipboard.
void ClearClipboard();

}  // namespace cinema
