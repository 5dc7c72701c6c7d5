// The five pictures that mark a projector's handles and attributes in the viewport and the manager, loaded
// once per process from the plugin's icon folders.
#pragma once

#include <filesystem>
#include <string>

#include "host/bitmap.h"

namespace cinema {

enum AttributeIconIndex : Int32 {
    kAttributeIconScreenWidth = 0,
    kAttributeIconLensShift = 1,
    kAttributeIconBanking = 2,
    kAttributeIconProjector = 3,
    kAttributeIconAxisCentre = 4,
};
inline constexpr Int32 kAttributeIconCount = 5;

// "screen-width.png", "lens-shift.png", "banking.png", "projector.png", "axis-centre.png"; empty for another
// index.
std::string AttributeIconFileName(Int32 index);

// The process-wide icon of the index (all five loaded together on the first call, never again); none for a
// file that did not load and for an index outside 0..4. The caller does not free it.
const BaseBitmap* GetAttributeIcon(Int32 index);

// A new bitmap of the named file (the caller owns it): first from "icons" in the plugin root's "res" (or,
// without one, the source tree's "res"), then from the plugin root's "modules/icons" (or, without one, the
// source tree's); none when no file loads.
BaseBitmap* LoadIconBitmap(const std::string& name);
// The same with the plugin root and the source tree given; an empty root is not known.
BaseBitmap* LoadIconBitmapFrom(const std::string& name, const std::filesystem::path& root,
                               const std::filesystem::path& source_tree);

}  // namespace cinema
