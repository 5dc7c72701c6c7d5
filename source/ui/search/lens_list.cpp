/*
 * Draws a scrollable table of lenses under a fixed header of two bands. Each drawing starts with
 * LayoutLensColumns, which measures the texts and stores the column positions in the area's
 * fields; the row and header functions read them from there, so it must have run for the current
 * width. Row heights depend on those columns too, because the selected name wraps in the room left
 * of the bar. DrawMsg therefore lays out and sums the heights, and repeats both when a scroll bar
 * takes part of the width.
 */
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
    // The scale test protects the division by `span` below. Written as negations, the tests of the
    // scale and of `high` also stop at NaN.
    if (w < 3 || !(scaleMin < scaleMax) || !(high > 0.0) || h <= 0) return;
    const double span = scaleMax - scaleMin;
    // Clamped before the conversion, so that a value far off the scale cannot overflow.
    auto at = [&](double v) { return std::clamp((v - scaleMin) / span * w, -1.0, double(w) + 1.0); };
    // On a bar 100 wide with a scale from 1.0 to 3.0, a range of 1.5 to 2.0 gives a = 25 and b =
    // 50, which fills the pixels x + 25 to x + 49.
    const Int32 a = std::max<Int32>(0, static_cast<Int32>(std::trunc(at(low))));
    const Int32 b = std::min<Int32>(w, static_cast<Int32>(std::trunc(at(high))));
    // `end` is exclusive. A segment shorter than two pixels is widened to two from its left end,
    // so that a lens with a fixed ratio still shows.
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
    // A set width replaces the automatic one until it is put back to 0, as ResetSearch does before
    // it asks for a new layout.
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
    // The measuring below switches fonts, so the caller's font is kept and restored at the end.
    const Int32 entry_font = currentFont;
    UseFont(FONT_LABEL);
    Int32 names = Px(96);
    // The selected name is measured in the bold font it is drawn in, so that it is not shortened.
    for (const LensRow& row : rows) {
        if (row.isSelected) UseFont(FONT_STRONG);
        names = std::max(names, TextWidth(this, row.name) + Px(8));
        if (row.isSelected) UseFont(FONT_LABEL);
    }
    // The range column takes its width from this sample text, not from the rows, so it stays the
    // same for every model.
    const Int32 range_w = TextWidth(this, "00.00 - 00.00");
    Int32 loss_w = 0;
    Int32 loss_gap = 0;
    if (ProjectorPreferences::LensLossPreference()) {
        const Int32 values = 2 * (TextWidth(this, "100.0 %") + Px(10));
        // The caption is measured in the small font that the header draws it in; the column must
        // hold both the caption and two loss values side by side.
        UseFont(FONT_CAPTION);
        const Int32 caption = TextWidth(this, "LUMINOSITY LOSS");
        UseFont(FONT_LABEL);
        loss_w = std::max(values, caption + Px(6));
        // Without a loss column the gap is 0 as well, and the range text moves to the right
        // margin.
        loss_gap = loss_w > 0 ? loss_w + Px(10) : 0;
    }
    // Names get at most two fifths of the width: with an inner width of 400 the column ends at
    // 160, even if the longest name needs more.
    const Int32 name_column = std::min(2 * innerWidth / 5, names);
    barX = Px(14) + name_column + Px(10);
    // The bar takes what the other columns leave, but at least Px(40). Above that minimum, range_w
    // and about Px(16) of space remain between its right end and `rangeRight`.
    barWidth = std::max(Px(40), innerWidth - (range_w + loss_gap + Px(6) + Px(14) + barX + Px(10)));
    lossWidth = loss_w;
    lossX = innerWidth - (Px(14) + loss_w);
    rangeRight = innerWidth - (Px(14) + loss_gap);
    UseFont(entry_font);
}

void LensListArea::DrawLensLoss(const LensRow& row, Int32 textY, const Vector& background) {
    // A negative loss stands for an unknown one and is shown as a dimmed dash.
    const std::string t1 = row.lossWide >= 0.0 ? FormatLossPercent(row.lossWide) : "-";
    const std::string t2 = row.lossTele >= 0.0 ? FormatLossPercent(row.lossTele) : "-";
    auto colour = [&](double v) { return v >= 0.0 ? palette.heading : palette.dimText; };
    const AreaBox box{lossX, textY, lossWidth, FontHeight()};
    // The texts are compared, not the numbers, so two losses that print alike, or two unknown
    // ones, share one centred text.
    if (t1 == t2) {
        DrawTextInBox(this, box, lossX + (lossWidth - TextWidth(this, t1)) / 2, textY, t1,
                      colour(row.lossWide), &background);
        return;
    }
    const Int32 half = lossWidth / 2;
    DrawTextInBox(this, box, lossX + (half - TextWidth(this, t1)) / 2, textY, t1, colour(row.lossWide),
                  &background);
    DrawTextInBox(this, box, lossX + half + (half - TextWidth(this, t2)) / 2, textY, t2, colour(row.lossTele),
                  &background);
}

std::vector<std::string> LensListArea::NameLines(const LensRow& row) {
    const Int32 font = currentFont;
    UseFont(row.isSelected ? FONT_STRONG : FONT_LABEL);
    // The room follows from `barX`, so the columns must be laid out first. It is about Px(6) less
    // than the name column, which the Px(8) added to each measured name makes up for, so a name is
    // shortened only when the column was capped.
    const Int32 room = barX - Px(30);
    // A name may be cut short where its row has no room, but the selected lens shows its whole name.
    std::vector<std::string> lines = row.isSelected
                                         ? WrapText(this, row.name, std::max(room, 1))
                                         : std::vector<std::string>{ElideText(this, row.name, room)};
    UseFont(font);
    return lines;
}

Int32 LensListArea::LensRowHeight(const LensRow& row, Int32 rowHeight) {
    const Int32 lines = static_cast<Int32>(NameLines(row).size());
    // Only the selected name can have several lines, which is why the extra ones are counted in
    // the bold font's height. A name of three lines adds two such heights to the normal row.
    if (lines <= 1) return rowHeight;
    const Int32 font = currentFont;
    UseFont(FONT_STRONG);
    const Int32 h5 = FontHeight();
    UseFont(font);
    return rowHeight + (lines - 1) * h5;
}

void LensListArea::DrawLensRow(const LensRow& row, Int32 index, Int32 innerWidth, Int32 y, Int32 rowHeight,
                               Int32 h4) {
    const std::vector<std::string> names = NameLines(row);
    const Int32 r = LensRowHeight(row, rowHeight);
    const Vector bg = row.isSelected ? palette.selection : (index % 2 == 1 ? palette.stripe : palette.base);
    if (innerWidth > 0 && r > 0) {
        SetPen(bg);
        FillRectangle(0, y, innerWidth - 1, y + r - 1);
    }
    if (r > 0 && row.isSelected) {
        SetPen(kSearchAccent);
        FillRectangle(0, y, 1, y + r - 1);
    }
    // The clickable area uses the grown height `r`, so each line of a wrapped name selects the
    // lens.
    AddHit(0, y, innerWidth, y + r, kActionLensRow, row.lensId);
    // The name's lines stand in the middle of the row; the bar and the range on its middle line.
    UseFont(row.isSelected ? FONT_STRONG : FONT_LABEL);
    const Int32 name_height = FontHeight();
    // A single line is centred with the normal font's height, even when it is bold, so that it
    // starts at the same height as the range text.
    const Int32 lines_height = names.size() > 1 ? static_cast<Int32>(names.size()) * name_height : h4;
    const Int32 ty = y + (r - h4) / 2;
    Int32 ny = y + (r - lines_height) / 2;
    for (const std::string& name : names) {
        DrawTextInBox(this, {0, y, std::max(barX - Px(12), 0), r}, Px(14), ny, name,
                      row.isSelected ? palette.text : palette.heading, &bg);
        ny += name_height;
    }
    UseFont(FONT_LABEL);
    const Int32 range_left = barX + barWidth;
    DrawTextInBox(this, {range_left, y, std::max(rangeRight - range_left, 0), r},
                  rangeRight - TextWidth(this, row.throwText), ty, row.throwText, palette.dimText, &bg);
    if (lossWidth > 0) DrawLensLoss(row, ty, bg);
    // The bar is 6 pixels high, hence the 3 above the row's middle. Fill and outline share one
    // colour, and the selection changes just the segment.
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
    const AreaBox band{0, 0, e, r};
    UseFont(FONT_CAPTION);
    const Int32 after =
        DrawTextInBox(this, band, Px(14), (r - h7) / 2, "LENSES", palette.heading, &palette.panel);
    UseFont(FONT_LABEL);
    DrawTextInBox(this, band, after + 8, (r - h4) / 2, std::to_string(rows.size()), palette.text,
                  &palette.panel);
    DrawTextInBox(this, band, e - Px(14) - TextWidth(this, rangeText), (r - h4) / 2, rangeText,
                  palette.heading, &palette.panel);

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
    DrawTextInBox(this, {0, r, std::max(barX - Px(12), 0), r}, Px(14), ty, "MODEL", ink, &bg);
    const std::string low = common_ketra::FormatThrowRatio(scaleMin, 2);
    const std::string high = common_ketra::FormatThrowRatio(scaleMax, 2);
    const AreaBox bar{barX, r, barWidth, r};
    // The scale's ends stand over the bar; on a bar too short for both the upper one is left out rather than
    // drawn over the lower.
    const Int32 low_w = TextWidth(this, low), high_w = TextWidth(this, high);
    if (low_w <= barWidth) DrawTextInBox(this, bar, barX, ty, low, ink, &bg);
    if (low_w + 4 + high_w <= barWidth)
        DrawTextInBox(this, bar, barX + barWidth - high_w, ty, high, ink, &bg);
    const std::string title = "THROW RATIO";
    const Int32 title_w = TextWidth(this, title);
    // The title needs more than 16 pixels left over beside the scale's ends. With a bar of 200, a
    // title of 80 and ends of 30 each, 60 remain and it is drawn.
    if (barWidth - title_w - low_w - high_w > 16) {
        DrawTextInBox(this, bar, barX + (barWidth - title_w) / 2, ty, title, ink, &bg);
    }
    const Int32 range_left = barX + barWidth;
    DrawTextInBox(this, {range_left, r, std::max(rangeRight - range_left, 0), r},
                  rangeRight - TextWidth(this, "RANGE"), ty, "RANGE", ink, &bg);
    if (lossWidth > 0) {
        const std::string loss = "LUMINOSITY LOSS";
        DrawTextInBox(this, {lossX, r, lossWidth, r}, lossX + (lossWidth - TextWidth(this, loss)) / 2, ty,
                      loss, ink, &bg);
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
    // The rows' heights follow the columns, which follow the scroll bar's room.
    const auto rows_height = [&] {
        Int32 total = 0;
        for (const LensRow& row : rows) total += LensRowHeight(row, r);
        return total;
    };
    // The first layout assumes the full width. If the content is too high, the scroll bar narrows
    // the columns, the selected name may wrap into more lines, and the height has to be summed
    // again.
    LayoutLensColumns(w);
    contentHeight = 2 * r + rows_height() + 6;
    Int32 inner = w;
    if (contentHeight > h) {
        inner = w - (scrollbarMargin + 12);
        LayoutLensColumns(inner);
        contentHeight = 2 * r + rows_height() + 6;
    }
    // Clamping needs the final `contentHeight`, and the rows' start below needs the clamped
    // `scrollY`.
    ClampScroll();
    // This equals 2 * r, the height of the two header bands, since r is h4 + 13.
    scrollTop = 2 * h4 + 26;
    Int32 y = 2 * r - scrollY;
    for (Int32 i = 0; i < count; ++i) {
        const Int32 height = LensRowHeight(rows[i], r);
        // Rows outside the space between the header and the lower edge are skipped, but `y` still
        // advances by their height to keep later rows in place.
        if (y <= h && y + height >= 2 * r) DrawLensRow(rows[i], i, inner, y, r, h4);
        y += height;
    }
    if (count > 0) {
        DrawTextInBox(this, {0, y, inner, 6 + h4}, Px(14), y + 6,
                      "Double click a lens to add the projector with it.", palette.dimText, &palette.base);
    } else {
        DrawTextInBox(this, {0, 2 * r, inner, 8 + h4}, Px(14), 2 * r + 8, "No compatible lens recorded.",
                      palette.heading, &palette.base);
    }
    // Drawn after the rows, so that it covers the part of a row scrolled up beneath it.
    DrawLensListHeader(inner, r, h7, h4);
    DrawScrollbars();
    // A guide position outside the area, such as a negative one, draws no line.
    if (guideX >= 0 && guideX < w && h > 0) {
        SetPen(kSearchAccent);
        DrawLine(guideX, 0, guideX, h - 1);
    }
    StrokeBorder(kBorderRight | kBorderBottom | kBorderRoundBottomRight, 6, kSearchAccentDark);
}

}  // namespace cinema
