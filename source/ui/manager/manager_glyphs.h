// The manager list's small glyphs, drawn from rectangles and ellipses at any size so that they scale with
// the interface font (check mark, lamp, camera, padlock, the three handle icons' fallbacks), and the
// per-area cache of the white handle icons. Centres are area pixels; rectangles are filled inclusively.
#pragma once

#include <array>

#include "host/bitmap.h"
#include "host/types.h"
#include "host/user_area.h"
#include "json/host_handles.h"
#include "ui/manager/list_area.h"

namespace cinema {

// The handle icons: screen width, lens shift and banking (the attribute icons 0, 1 and 2).
inline constexpr Int32 kHandleIconScreenWidth = 0;
inline constexpr Int32 kHandleIconLensShift = 1;
inline constexpr Int32 kHandleIconBanking = 2;

// The white, alpha-masked handle icons of one size; they are made again when the size changes and freed
// with the cache.
class HandleIconCache {
public:
    // The icon of the type at the size, or null (no such type, or no icon could be made at that size).
    const BaseBitmap* Icon(Int32 type, Int32 size);
    // How many times the three icons were made.
    Int32 Builds() const { return builds_; }

private:
    std::array<BitmapHandle, 3> bitmaps_;
    Int32 size_ = 0;
    bool built_ = false;
    Int32 builds_ = 0;
};

// A line of t x t squares from P to Q.
void DrawThickLine(GeUserArea* area, Int32 px, Int32 py, Int32 qx, Int32 qy, Int32 t);
void DrawCheckMark(GeUserArea* area, Int32 cx, Int32 cy, Int32 s, const Vector& colour);
void DrawLampGlyph(GeUserArea* area, Int32 cx, Int32 cy, Int32 s, const Vector& colour);
void DrawCameraGlyph(GeUserArea* area, Int32 cx, Int32 cy, Int32 s, const Vector& colour, const Vector& lens);
void DrawLockGlyph(GeUserArea* area, Int32 cx, Int32 cy, Int32 s, const Vector& outline, const Vector& body);
// The cached white icon scaled into the s x s square on the centre, the same whether enabled or not; the
// type's fallback glyph in `heading` (enabled) or `faintText` when there is no icon.
void DrawHandleIcon(GeUserArea* area, HandleIconCache& cache, const ListPalette& palette, Int32 type,
                    Int32 cx, Int32 cy, Int32 s, const Vector& background, bool enabled);

}  // namespace cinema
