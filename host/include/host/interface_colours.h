// The host's interface colours by identifier (the theme of its windows), 0 to 255 per channel.
#pragma once

#include "host/types.h"

namespace cinema {

// The window background and the text colour of the host's default (dark) theme.
inline constexpr Int32 kInterfaceColourBackground = 1000;
inline constexpr Int32 kInterfaceColourText = 1003;

// False when the host has no colour of that identifier.
bool GetInterfaceColour(Int32 id, Int32& r, Int32& g, Int32& b);

// Host side: change or remove a colour of the theme; reset restores the default theme.
void SetInterfaceColour(Int32 id, Int32 r, Int32 g, Int32 b);
void RemoveInterfaceColour(Int32 id);
void ResetInterfaceColours();

}  // namespace cinema
