#include "ui/manager/manager_glyphs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/bitmap.h"
#include "host/interface_colours.h"
#include "projector/assembly/generated_images.h"
#include "resources/attribute_icons.h"

namespace cinema {
namespace {

// A black canvas that runs one drawing.
class Canvas : public GeUserArea {
public:
    Canvas() { SetSize(48, 48); }
    void Paint(std::function<void(Canvas&)> paint) {
        paint_ = std::move(paint);
        RedrawArea();
    }
    void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
        SetPen(Vector());
        FillRectangle(0, 0, GetWidth() - 1, GetHeight() - 1);
        if (paint_) paint_(*this);
    }
    bool Lit(Int32 x, Int32 y) const {
        Int32 r, g, b;
        GetBitmap().GetPixel(x, y, r, g, b);
        return r + g + b > 0;
    }
    Int32 LitCount() const {
        Int32 n = 0;
        for (Int32 y = 0; y < GetHeight(); ++y)
            for (Int32 x = 0; x < GetWidth(); ++x) n += Lit(x, y) ? 1 : 0;
        return n;
    }
    // The lit pixels' bounding box: x1, y1, x2, y2.
    std::array<Int32, 4> Box() const {
        std::array<Int32, 4> box{GetWidth(), GetHeight(), -1, -1};
        for (Int32 y = 0; y < GetHeight(); ++y) {
            for (Int32 x = 0; x < GetWidth(); ++x) {
                if (!Lit(x, y)) continue;
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
            }
        }
        return box;
    }
    bool SamePixels(const Canvas& other) const {
        for (Int32 y = 0; y < GetHeight(); ++y) {
            for (Int32 x = 0; x < GetWidth(); ++x) {
                Int32 r1, g1, b1, r2, g2, b2;
                GetBitmap().GetPixel(x, y, r1, g1, b1);
                other.GetBitmap().GetPixel(x, y, r2, g2, b2);
                if (r1 != r2 || g1 != g2 || b1 != b2) return false;
            }
        }
        return true;
    }

private:
    std::function<void(Canvas&)> paint_;
};

const Vector kWhite(1, 1, 1);

TEST(ManagerGlyphs, CheckMarkAtSize11) {
    Canvas c;
    c.Paint([](Canvas& a) { DrawCheckMark(&a, 20, 20, 11, kWhite); });
    const Int32 x0 = 15, y0 = 15;
    // 2 x 2 squares (top-left one pixel up and left of each point) from (x0 + 1, y0 + 5) via (x0 + 4, y0 + 8)
    // to (x0 + 9, y0 + 2).
    for (auto [x, y] : {std::pair{x0 + 1, y0 + 5}, {x0 + 4, y0 + 8}, {x0 + 9, y0 + 2}}) {
        EXPECT_TRUE(c.Lit(x, y) && c.Lit(x - 1, y) && c.Lit(x, y - 1) && c.Lit(x - 1, y - 1))
            << x << "," << y;
    }
    EXPECT_EQ(c.Box(), (std::array<Int32, 4>{x0, y0 + 1, x0 + 9, y0 + 8}));
    EXPECT_FALSE(c.Lit(x0 + 1, y0 + 7));
}

TEST(ManagerGlyphs, SizeZeroStillDraws) {
    Canvas c;
    c.Paint([](Canvas& a) { DrawCheckMark(&a, 20, 20, 0, kWhite); });
    EXPECT_EQ(c.LitCount(), 4);
    EXPECT_EQ(c.Box(), (std::array<Int32, 4>{20, 20, 21, 21}));
    // The other glyphs fall back to their minimum sizes.
    for (const auto& paint : std::vector<std::function<void(Canvas&)>>{
             [](Canvas& a) { DrawLampGlyph(&a, 20, 20, 0, kWhite); },
             [](Canvas& a) { DrawCameraGlyph(&a, 20, 20, 0, kWhite, Vector()); },
             [](Canvas& a) { DrawLockGlyph(&a, 20, 20, 0, kWhite, kWhite); }}) {
        c.Paint(paint);
        EXPECT_GT(c.LitCount(), 10);
    }
}

TEST(ManagerGlyphs, GlyphShapes) {
    Canvas c;
    // Camera at 13: body 12 x 8 from (14, 17) to (25, 24), the viewfinder above it, a dark lens inside.
    c.Paint([](Canvas& a) { DrawCameraGlyph(&a, 20, 20, 13, kWhite, Vector()); });
    EXPECT_EQ(c.Box(), (std::array<Int32, 4>{14, 15, 25, 24}));
    EXPECT_FALSE(c.Lit(20, 21));
    EXPECT_TRUE(c.Lit(14, 24));
    // Lock at 13: shackle rows from y0 = 14, body 10 x 7 from (15, 20).
    c.Paint([](Canvas& a) { DrawLockGlyph(&a, 20, 20, 13, kWhite, Vector()); });
    EXPECT_EQ(c.Box(), (std::array<Int32, 4>{15, 14, 24, 26}));
    EXPECT_TRUE(c.Lit(17, 15));   // left shackle bar at x0 + w / 4
    EXPECT_FALSE(c.Lit(19, 23));  // the body's inside is the body colour
}

// Icons of the handle types drawn enabled and disabled on a fresh cache each.
void PaintHandle(Canvas& c, Int32 type, bool enabled) {
    HandleIconCache cache;
    const ListPalette palette = ThemePalette();
    c.Paint([&](Canvas& a) { DrawHandleIcon(&a, cache, palette, type, 20, 20, 16, Vector(), enabled); });
}

TEST(ManagerGlyphs, DisabledIconLooksLikeTheEnabledOneOnlyTheFallbackChanges) {
    ASSERT_NE(GetAttributeIcon(kHandleIconBanking), nullptr);
    Canvas on, off;
    PaintHandle(on, kHandleIconBanking, true);
    PaintHandle(off, kHandleIconBanking, false);
    EXPECT_GT(on.LitCount(), 0);
    EXPECT_TRUE(on.SamePixels(off));
    // Without bitmaps (the host refuses them) the fallback glyph is drawn in heading or faint text.
    for (Int32 type : {kHandleIconScreenWidth, kHandleIconLensShift, kHandleIconBanking}) {
        FailNextBitmapAllocations(1000);
        PaintHandle(on, type, true);
        PaintHandle(off, type, false);
        FailNextBitmapAllocations(0);
        EXPECT_GT(on.LitCount(), 0) << type;
        EXPECT_FALSE(on.SamePixels(off)) << type;
    }
}

TEST(ManagerGlyphs, CacheBuildsOncePerSize) {
    HandleIconCache cache;
    const BaseBitmap* first = cache.Icon(kHandleIconScreenWidth, 11);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetBw(), 11);
    EXPECT_EQ(cache.Icon(kHandleIconLensShift, 11)->GetBw(), 11);
    EXPECT_EQ(cache.Builds(), 1);
    EXPECT_EQ(cache.Icon(kHandleIconBanking, 12)->GetBw(), 12);
    EXPECT_EQ(cache.Icon(kHandleIconBanking, 11)->GetBw(), 11);
    EXPECT_EQ(cache.Builds(), 3);
    EXPECT_EQ(cache.Icon(7, 11), nullptr);
    // A size whose icons could not be made stays without them until the size changes.
    FailNextBitmapAllocations(1000);
    EXPECT_EQ(cache.Icon(kHandleIconBanking, 14), nullptr);
    FailNextBitmapAllocations(0);
    EXPECT_EQ(cache.Icon(kHandleIconBanking, 14), nullptr);
    EXPECT_NE(cache.Icon(kHandleIconBanking, 15), nullptr);
}

TEST(ManagerGlyphs, WhiteIconOfAnIconWithoutAlpha) {
    BitmapHandle source(BaseBitmap::Alloc());
    ASSERT_EQ(source->Init(8, 8, 24), ImageResult::Ok);
    for (Int32 y = 0; y < 8; ++y)
        for (Int32 x = 0; x < 4; ++x) source->SetPixel(x, y, 255, 255, 255);
    BitmapHandle white(MakeWhiteIconBitmap(source.get(), 8));
    ASSERT_NE(white, nullptr);
    Int32 r, g, b;
    white->GetPixel(1, 1, r, g, b);
    EXPECT_EQ(r + g + b, 3 * 255);
    EXPECT_EQ(white->GetAlphaPixel(1, 1), 255);
    EXPECT_EQ(white->GetAlphaPixel(6, 6), 0);
}

}  // namespace
}  // namespace cinema
