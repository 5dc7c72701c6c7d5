/*
 * Paints the strips above the results by moving an x position along by measured text widths, so
 * each item starts where the one before it ended. Widths depend on the font selected at that
 * moment, which makes the order of font and measuring calls significant. Clickable items store a
 * hit rectangle with an action and a value as they are painted, so an item left out for lack of
 * room cannot be hit either. The bars take their minimum height from the label font their content
 * is drawn in, while the header's is fixed.
 */
#include "ui/search/search_areas.h"

#include <algorithm>

#include "resources/command_icons.h"
#include "resources/drawing_kit.h"

namespace cinema {

namespace {

// The small cross after a pill's text: two one-pixel diagonals.
void DrawCross(SearchUserArea& area, Int32 x, Int32 c, const Vector& colour) {
    area.SetPen(colour);
    area.DrawLine(x, c - 3, x + 6, c + 3);
    area.DrawLine(x, c + 3, x + 6, c - 3);
}

// A pill with its cross and its hit rectangle; answers the pill's width.
Int32 DrawRemovablePill(SearchUserArea& area, Int32 x, Int32 c, const std::string& text, const Vector& fill,
                        const Vector& text_colour, std::vector<HitRect>& hits, Int32 action, Int32 value) {
    // The caller must have selected the font already, because the width measured here decides
    // where the cross and the right edge go.
    const SearchPalette& p = area.Palette();
    const Int32 tw = TextWidth(&area, text);
    area.DrawPill(x, c, text, fill, p.rule, text_colour, 9, 16);
    DrawCross(area, x + tw + 19, c, p.faintText);
    const Int32 fh = area.FontHeight();
    const Int32 top = c - (fh + 8) / 2;
    // The whole pill is the click target, not just the cross. For a text 60 wide in a font 12 high
    // at x = 0, c = 20, the cross covers 79 to 85 and the rectangle runs from (0, 10) to (94, 30).
    hits.push_back({x, top, x + tw + 34, top + fh + 8, action, value});
    return tw + 34;
}

}  // namespace

Int32 DrawBarTitle(SearchUserArea& area, Int32 border_flags, const std::string& title) {
    const SearchPalette& p = area.Palette();
    const Int32 w = area.GetWidth();
    const Int32 h = area.GetHeight();
    if (w > 0 && h > 0) {
        area.SetPen(p.panel);
        area.FillRectangle(0, 0, w - 1, h - 1);
    }
    if (w > 0) {
        area.SetPen(p.rule);
        area.DrawLine(0, h - 1, w - 1, h - 1);
    }
    area.StrokeBorder(border_flags, 6, kSearchAccentDark);
    area.UseFont(FONT_CAPTION);
    DrawTextAdvance(&area, area.Px(11), h / 2 - area.FontHeight() / 2, title, p.heading, p.panel);
    // Measured while the caption font is still selected, since the title was drawn in it. After
    // the switch below, the width would be that of another font and the content would start in the
    // wrong place.
    const Int32 x = area.Px(11) + TextWidth(&area, title) + area.Px(12);
    area.UseFont(FONT_LABEL);
    return x;
}

bool BarMinSize(SearchUserArea& area, Int32 min_width, Int32 extra, Int32& width, Int32& height) {
    area.UseFont(FONT_LABEL);
    width = min_width;
    height = area.FontHeight() + extra;
    return true;
}

bool SearchHeaderArea::GetMinSize(Int32& width, Int32& height) {
    width = 320;
    height = 44;
    return true;
}

void SearchHeaderArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    BeginDraw(false);
    const Int32 w = GetWidth();
    const Int32 h = GetHeight();
    FillVerticalGradient(this, 0, 0, w, h, palette.hoverFill, palette.panel);
    if (w > 0) {
        SetPen(kSearchHeaderRule);
        DrawLine(0, h - 1, w - 1, h - 1);
    }
    // A sum below 1.5 means the three components average under one half: a panel of 0.2, 0.2, 0.25
    // sums to 0.65 and counts as dark.
    const bool dark = palette.panel.x + palette.panel.y + palette.panel.z < 1.5;
    if (const BaseBitmap* icon = GetAppIcon(dark, Px(18)); icon != nullptr && icon->GetBw() > 0) {
        // The mean of the gradient's two end colours, close to what lies behind the icon at
        // mid-height.
        SetPen((palette.hoverFill + palette.panel) * 0.5);
        const Int32 iw = icon->GetBw();
        DrawBitmap(*icon, Px(14), h / 2 - iw / 2, iw, iw);
    }
    UseFont(FONT_STRONG);
    DrawTextAdvance(this, Px(38), h / 2 - FontHeight() / 2, "Projector Search", palette.text, palette.panel);
    UseFont(FONT_CAPTION);
    std::string right = "DATABASE";
    if (!databaseVersion.empty()) right += " v" + databaseVersion;
    // With version "12" and 340 models the line reads "DATABASE v12 · 340 MODELS"; without a
    // version the " v" part drops out.
    right += (" \xC2\xB7 " + std::to_string(modelCount) + " MODELS").substr(0, 47);
    DrawTextRightAligned(this, w - Px(14), h / 2 - FontHeight() / 2, right, palette.dimText, palette.panel);
    UseFont(FONT_LABEL);
}

bool FilterChipArea::GetMinSize(Int32& width, Int32& height) {
    return BarMinSize(*this, 320, 12, width, height);
}

void FilterChipArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    BeginDraw(true);
    const Int32 w = GetWidth();
    const Int32 h = GetHeight();
    FillArea(palette.base);
    UseFont(FONT_LABEL);
    const Int32 text_y = h / 2 - FontHeight() / 2;
    if (chips.empty()) {
        DrawTextAdvance(this, 0, text_y, "No filter: the whole library.", palette.dimText, palette.base);
        return;
    }
    Int32 x = 0;
    std::size_t drawn = 0;
    for (const FilterChip& chip : chips) {
        const Int32 tw = TextWidth(this, chip.text);
        // Stops at the first chip that does not fit, even if a later one is narrower, so the chips
        // left out are the tail of the list. In an area 400 wide with texts 60 wide, pills start
        // at 0, 102 and 204; a fourth at 306 would end at 400, past the limit of 398.
        if (x + tw + 34 > w - 2) break;
        // The hit carries the chip's term index rather than its position in the row.
        DrawRemovablePill(*this, x, h / 2, chip.text, palette.base,
                          chip.muted ? palette.heading : palette.text, hitRects, kActionChip, chip.termIndex);
        x += tw + 42;
        ++drawn;
    }
    if (drawn < chips.size()) {
        std::string more = "+";
        more += std::to_string(chips.size() - drawn);
        more += " more";
        more.resize(std::min<std::size_t>(more.size(), 31));
        DrawTextAdvance(this, x, text_y, more, palette.dimText, palette.base);
    }
}

bool ResultTabsArea::GetMinSize(Int32& width, Int32& height) {
    return BarMinSize(*this, 480, 16, width, height);
}

void ResultTabsArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    BeginDraw(true);
    const Int32 w = GetWidth();
    const Int32 h = GetHeight();
    FillArea(palette.base);
    UseFont(FONT_LABEL);
    const Int32 fh = FontHeight();
    const char* const labels[2] = {"Results", "Compare"};
    const Int32 counts[2] = {resultCount, pinCount};
    Int32 x = 0;
    Int32 active_left = 0;
    Int32 active_right = 0;
    for (Int32 k = 0; k < 2; ++k) {
        const bool active = k == activeTab;
        const std::string count = std::to_string(counts[k]);
        const Int32 lw = TextWidth(this, labels[k]);
        const Int32 cw = TextWidth(this, count);
        // The width is 14 before the label, 8 between label and count, and 14 after the count. A
        // label 40 wide and a count 14 wide give 90, and the next tab starts at 94.
        const Int32 tab = lw + cw + 36;
        const Vector& fill = active ? palette.panel : palette.base;
        // Five pixels taller than the area, so the rounded bottom corners fall outside it and the
        // tab looks open towards the page below.
        FillRoundedRect(this, x, 0, tab, h + 5, 5, fill);
        StrokeRoundedRect(this, x, 0, tab, h + 5, 5, active ? kSearchAccentDark : palette.rule);
        if (active) {
            // Painted over the bottom row in the panel colour, so the active tab runs into the
            // page without a line between them.
            SetPen(palette.panel);
            DrawLine(x, h - 1, x + lw + cw + 35, h - 1);
            active_left = x;
            active_right = x + tab;
        }
        DrawTextAdvance(this, x + 14, (h - fh) / 2, labels[k], active ? kSearchAccentPale : palette.dimText,
                        fill);
        DrawTextAdvance(this, x + lw + 22, (h - fh) / 2, count, active ? palette.dimText : palette.faintText,
                        fill);
        AddHit(x, 0, x + tab, h, kActionTab, k);
        x += tab + 4;
    }
    SetPen(kSearchAccentDark);
    // The accent line continues on both sides of the active tab but not under it. With the second
    // tab active it starts at 6 instead of 0, and on the right it leaves the last six columns
    // free.
    const Int32 start = activeTab == 0 ? 0 : 6;
    if (active_left - 1 > start) DrawLine(start, h - 1, active_left - 1, h - 1);
    if (active_right < w - 7) DrawLine(active_right, h - 1, w - 7, h - 1);
}

bool GroupingBarArea::GetMinSize(Int32& width, Int32& height) {
    return BarMinSize(*this, 320, 14, width, height);
}

void GroupingBarArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    BeginDraw(true);
    const Int32 w = GetWidth();
    const Int32 h = GetHeight();
    Int32 x = DrawBarTitle(*this, kBorderLeft | kBorderRight | kBorderRoundTopRight, "GROUP BY");
    const Int32 c = h / 2;
    const Int32 fh = FontHeight();
    for (std::size_t i = 0; i < levelLabels.size(); ++i) {
        const Int32 tw = TextWidth(this, levelLabels[i]);
        // Keeps Px(92) free at the right for the "Add level" pill, so a long list of levels gives
        // way before that button does.
        if (x + tw + 34 > w - Px(92)) break;
        DrawRemovablePill(*this, x, c, levelLabels[i], palette.panel, palette.heading, hitRects,
                          kActionGroupLevel, static_cast<Int32>(i));
        if (i + 1 < levelLabels.size()) {
            SetPen(palette.faintText);
            // Four vertical strokes of shrinking height form a small triangle pointing right, from
            // the outer level to the next. It lies in the 18-pixel gap between two pills.
            for (Int32 k = 0; k < 4; ++k) DrawLine(x + tw + 39 + k, c - 4 + k, x + tw + 39 + k, c + 3 - k);
            x += tw + 52;
        } else {
            x += tw + 34;
        }
    }
    if (levelLabels.empty()) {
        x = DrawTextAdvance(this, x, c - fh / 2, "Flat list", palette.faintText, palette.panel);
    }
    const Int32 aw = TextWidth(this, "Add level");
    // Without room for the pill neither it nor its hit rectangle is made. The pill is aw + 34 wide
    // and begins 8 after the last item, hence the 42.
    if (x + aw + 42 > w - 4) return;
    DrawPill(x + 8, c, "Add level", palette.panel, palette.rule, palette.dimText, 9, 16);
    SetPen(palette.dimText);
    DrawLine(x + aw + 27, c - 2, x + aw + 33, c - 2);
    // Together with the line above, rows 7, 5, 3 and 1 pixels wide make an arrow pointing down.
    for (Int32 k = 0; k < 3; ++k) DrawLine(x + aw + 28 + k, c - 1 + k, x + aw + 32 - k, c - 1 + k);
    const Int32 top = c - (fh + 8) / 2;
    AddHit(x + 8, top, x + aw + 42, top + fh + 8, kActionAddLevel, 0);
}

}  // namespace cinema
