// The host's icon table: a picture per plugin identifier, shown in menus, the attribute editor and the
// object and material managers.
#pragma once

#include <memory>

#include "host/types.h"

namespace cinema {

class BaseBitmap;

// Flags of RegisterIcon.
inline constexpr Int32 kIconFlagCopy = 1;       // the host keeps a copy; the caller keeps its bitmap
inline constexpr Int32 kIconFlagOverwrite = 2;  // replaces an icon already registered for the identifier

// Registers the area (x, y, w, h) of the bitmap as the icon of `id`; a width or height of -1 reaches to the
// bitmap's edge. The host always keeps its own copy. False for a missing or empty bitmap, an area outside
// it, or an identifier that already has an icon when the overwrite flag is not given.
bool RegisterIcon(Int32 id, const BaseBitmap* bitmap, Int32 x, Int32 y, Int32 w, Int32 h, Int32 flags);
// The icon of the identifier, or null.
std::shared_ptr<const BaseBitmap> GetRegisteredIcon(Int32 id);
void ClearRegisteredIcons();

}  // namespace cinema
