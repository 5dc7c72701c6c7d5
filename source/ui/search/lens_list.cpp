#include "ui/search/lens_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "math/number_text.h"
#include "preferences.h"
#include "resources/drawing_kit.h"

namespace cinema {

void DrawRangeBar(GeUserArea* area, Int32 x, Int32 y, Int32 w, Int32 h, double scaleMin, double scaleMax,
                  double low, double high, const Vector& fill, const Vector& outline, const Vector& segment) {
    FillRectCutCorners(area, x, y, w, h, fill);
    StrokeRectCutCorners(area, x, y, w, h, outline);
    if (w < 3 || !(scaleMin < scaleMax) || !(high > 0.0) || h <= 0) return;
    const double span = scaleMax - scaleMin;
    // Clamped before the conversion, so that a value far off the scale cannot overflow.
    auto at = [&](double v) { return std::clamp((v - scaleMin) / span * w, -1.0, double(w) + 1.0); };
    const Int32 a = std::max<Int32>(0, static_cast<Int32>(std::trunc(at(low))));
    const Int32 b = std::min<Int32>(w, static_cast<Int32>(std::trunc(at(high))));
    const Int32 end = b - a >= 2 ? x + b : x + a + 2;
    if (end <= x + a) return;
    area->SetPen(segment);
    area->FillRectangle(x + a, y, end - 1, y + h - 1);
}

std::string FormatLossPercent(double value) {
    return common_ketra::FormatFixed(value, 1) + " %";
}

bool LensListArea::GetMinSize(Int32& width, Int32& height) {
    UseFont(FONT_LABEL);
    if (preferredWidth > 0) {
        width = preferredWidth;
    } else {
        width = Px(340);
        if (ProjectorPreferences::LensLossPreference()) width += Px(130);
    }
    height = 200;
    return true;
}

void LensListArea::LayoutLensColumns(Int32 innerWidth) {
    const Int32 entry_font = currentFont;
    UseFont(FONT_LABEL);
    Int32 names = Px(96);
    // The selected name is measured in the bold font it is drawn in, so that it is not shortened.
    for (const LensRow& row : rows) {
        if (row.isSelected) UseFont(FONT_STRONG);
        names = std::max(names, TextWidth(this, row.name) + Px(8));
        if (row.isSelected) UseFont(FONT_LABEL);
    }
    const Int32 range_w = TextWidth(this, "00.00 - 00.00");
    Int32 loss_w = 0;
    Int32 loss_gap = 0;
    if (ProjectorPreferences::LensLossPreference()) {
        const Int32 values = 2 * (TextWidth(this, "100.0 %") + Px(10));
        UseFont(FONT_CAPTION);
        const Int32 caption = TextWidth(this, "LUMINOSITY LOSS");
        UseFont(FONT_LABEL);
        loss_w = std::max(values, caption + Px(6));
        loss_gap = loss_w > 0 ? loss_w + Px(10) : 0;
    }
    const Int32 name_column = std::min(2 * innerWidth / 5, names);
    barX = Px(14) + name_column + Px(10);
    barWidth = std::max(Px(40), innerWidth - (range_w + loss_gap + Px(6) + Px(14) + barX + Px(10)));
    lossWidth = loss_w;
    lossX = innerWidth - (Px(14) + loss_w);
    rangeRight = innerWidth - (Px(14) + loss_gap);
    UseFont(entry_font);
}

void LensListArea::DrawLensLoss(const LensRow& row, Int32 textY, const Vector& background) {
    const std::string t1 = row.lossWide >= 0.0 ? FormatLossPercent(row.lossWide) : "-";
    const std::string t2 = row.lossTele >= 0.0 ? FormatLossPercent(row.lossTele) : "-";
    auto colour = [&](double v) { return v >= 0.0 ? palette.heading : palette.dimText; };
    if (t1 == t2) {
        DrawTextAdvance(this, lossX + (lossWidth - TextWidth(this, t1)) / 2, textY, t1, colour(row.lossWide),
                        background);
        return;
    }
    const Int32 half = lossWidth / 2;
    DrawTextAdvance(this, lossX + (half - TextWidth(this, t1)) / 2, textY, t1, colour(row.lossWide),
                    background);
    DrawTextAdvance(this, lossX + half + (half - TextWidth(this, t2)) / 2, textY, t2, colour(row.lossTele),
                    background);
}

void LensListArea::DrawLensRow(const LensRow& row, Int32 index, Int32 innerWidth, Int32 y, Int32 rowHeight,
                               Int32 h4) {
    const Int32 r = rowHeight;
    const Vector bg = row.isSelected ? palette.selection : (index % 2 == 1 ? palette.stripe : palette.base);
    if (innerWidth > 0 && r > 0) {
        SetPen(bg);
        FillRectangle(0, y, innerWidth - 1, y + r - 1);
    }
    if (r > 0 && row.isSelected) {
        SetPen(kSearchAccent);
        FillRectangle(0, y, 1, y + r - 1);
    }
    AddHit(0, y, innerWidth, y + r, kActionLensRow, row.lensId);
    const Int32 ty = y + (r - h4) / 2;
    UseFont(row.isSelected ? FONT_STRONG : FONT_LABEL);
    DrawTextAdvance(this, Px(14), ty, ElideText(this, row.name, barX - Px(30)),
                    row.isSelected ? palette.text : palette.heading, bg);
    UseFont(FONT_LABEL);
    DrawTextRightAligned(this, rangeRight, ty, row.throwText, palette.dimText, bg);
    if (lossWidth > 0) DrawLensLoss(row, ty, bg);
    DrawRangeBar(this, barX, y + r / 2 - 3, barWidth, 6, scaleMin, scaleMax, row.throwMin, row.throwMax,
                 kBarTrack, kBarTrack, row.isSelected ? kSearchAccentPale : kBarFill);
    if (row.isDefault) {
        SetPen(kSearchAccentDark);
        FillEllipseAt(barX - 8, y + r / 2.0, 2.5, 2.5);
    }
}

void LensListArea::DrawLensListHeader(Int32 innerWidth, Int32 rowHeight, Int32 h7, Int32 h4) {
    const Int32 e = innerWidth;
    const Int32 r = rowHeight;
    if (e > 0 && r > 0) {
        SetPen(palette.panel);
        FillRectangle(0, 0, e - 1, r - 1);
    }
    if (e > 0) {
        SetPen(palette.rule);
        DrawLine(0, r - 1, e - 1, r - 1);
    }
    UseFont(FONT_CAPTION);
    const Int32 after = DrawTextAdvance(this, Px(14), (r - h7) / 2, "LENSES", palette.heading, palette.panel);
    UseFont(FONT_LABEL);
    DrawTextAdvance(this, after + 8, (r - h4) / 2, std::to_string(rows.size()), palette.text, palette.panel);
    DrawTextRightAligned(this, e - Px(14), (r - h4) / 2, rangeText, palette.heading, palette.panel);

    if (e > 0 && r > 0) {
        SetPen(palette.deep);
        FillRectangle(0, r, e - 1, 2 * r - 1);
    }
    if (e > 0) {
        SetPen(palette.rule);
        DrawLine(0, 2 * r - 1, e - 1, 2 * r - 1);
    }
    UseFont(FONT_CAPTION);
    const Int32 ty = r + (r - h7) / 2;
    const Vector& ink = palette.heading;
    const Vector& bg = palette.deep;
    DrawTextAdvance(this, Px(14), ty, "MODEL", ink, bg);
    const std::string low = common_ketra::FormatThrowRatio(scaleMin, 2);
    const std::string high = common_ketra::FormatThrowRatio(scaleMax, 2);
    const Int32 low_end = DrawTextAdvance(this, barX, ty, low, ink, bg);
    // On a bar too short for both ends the upper one is left out rather than drawn over the lower.
    if (barX + barWidth - TextWidth(this, high) >= low_end + 4) {
        DrawTextRightAligned(this, barX + barWidth, ty, high, ink, bg);
    }
    const std::string title = "THROW RATIO";
    const Int32 title_w = TextWidth(this, title);
    if (barWidth - title_w - TextWidth(this, low) - TextWidth(this, high) > 16) {
        DrawTextAdvance(this, barX + (barWidth - title_w) / 2, ty, title, ink, bg);
    }
    DrawTextRightAligned(this, rangeRight, ty, "RANGE", ink, bg);
    if (lossWidth > 0) {
        const std::string loss = "LUMINOSITY LOSS";
        DrawTextAdvance(this, lossX + (lossWidth - TextWidth(this, loss)) / 2, ty, loss, ink, bg);
    }
    UseFont(FONT_LABEL);
}

void LensListArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    BeginDraw(true);
    const Int32 w = GetWidth();
    const Int32 h = GetHeight();
    FillArea(palette.base);
    UseFont(FONT_CAPTION);
    const Int32 h7 = FontHeight();
    UseFont(FONT_LABEL);
    const Int32 h4 = FontHeight();
    const Int32 r = h4 + 13;
    const Int32 count = static_cast<Int32>(rows.size());
    contentHeight = (count + 2) * r + 6;
    ClampScroll();
    scrollTop = 2 * h4 + 26;
    const Int32 inner = contentHeight > h ? w - (scrollbarMargin + 12) : w;
    LayoutLensColumns(inner);
    for (Int32 i = 0; i < count; ++i) {
        const Int32 y = 2 * r - scrollY + i * r;
        if (y <= h && y + r >= 2 * r) DrawLensRow(rows[i], i, inner, y, r, h4);
    }
    if (count > 0) {
        DrawTextAdvance(this, Px(14), 2 * r + 6 - scrollY + count * r,
                        "Double click a lens to add the projector with it.", palette.dimText, palette.base);
    } else {
        DrawTextAdvance(this, Px(14), 2 * r + 8, "No compatible lens recorded.", palette.heading,
                        palette.base);
    }
    DrawLensListHeader(inner, r, h7, h4);
    DrawScrollbars();
    if (guideX >= 0 && guideX < w && h > 0) {
        SetPen(kSearchAccent);
        DrawLine(guideX, 0, guideX, h - 1);
    }
    StrokeBorder(kBorderRight | kBorderBottom | kBorderRoundBottomRight, 6, kSearchAccentDark);
}

}  // namespace cinema
