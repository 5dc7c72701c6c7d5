// The host's interface colours by identifier (the theme of its windows), 0 to 255 per channel.
#pragma once

#include "host/types.h"

namespace cinema {

// The window background and the text colour of the host's default (dark) theme.
inline constexpr Int32 kInterfaceColourBackground = 1000;
inline constexpr Int32 kInterfaceColourText = 1003;
// Text fields: their background, the selection, the edited text and the selected text.
inline constexpr Int32 kInterfaceColourFieldBackground = 1001;
inline constexpr Int32 kInterfaceColourSelection = 1002;
inline constexpr Int32 kInterfaceColourEditText = 1004;
inline constexpr Int32 kInterfaceColourSelectedText = 1157;
// Not a colour of the theme: a text background of this identifier leaves the background as it is.
inline constexpr Int32 kColourTransparent = 999;

// False when the host has no colour of that identifier.
bool GetInterfaceColour(Int32 id, Int32& r, Int32& g, Int32& b);

// Host side: change or remove a colour of the theme; reset restores the default theme.
void SetInterfaceColour(Int32 id, Int32 r, Int32 g, Int32 b);
void RemoveInterfaceColour(Int32 id);
void ResetInterfaceColours();

}  // namespace cinema
