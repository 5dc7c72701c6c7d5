/*
 * Draws the series list, the model list and the specification sheet of the projector
 * configuration. Both lists begin with BeginListDraw, which resets the click zones and settles the
 * scroll position, then draw their visible rows with a zone for each, and finish with scrollbar
 * and header. They share one menu model: the series list marks its open group, and the model list
 * shows the models of that group. The sheet keeps no zones; its Layout works out the grid for both
 * the minimum height and the drawing, so the two agree.
 */
#include "ui/manager/catalogue_lists.h"

#include <algorithm>
#include <string>

#include "resources/drawing_kit.h"
#include "ui/gui/gadget_drawing.h"

namespace cinema {

namespace {

std::string Count(Int32 n) {
    return std::to_string(n);
}

// A missing menu counts as no groups, which lets the series list draw itself empty without further
// checks.
Int32 GroupCount(const BrandCatalogueMenu* menu) {
    return menu ? static_cast<Int32>(menu->Catalogue().groups.size()) : 0;
}

Vector Mix(double a, const Vector& x, double b, const Vector& y) {
    return x * a + y * b;
}

}  // namespace

// The order matters: the content height needs the row and header heights, and ClampScroll needs
// the content height. A header of 24 and 10 rows of 20 give 224. The result is the right edge for
// the rows, 12 pixels further in when a scrollbar is needed.
Int32 CatalogueListArea::BeginListDraw(Int32 rows, Int32& header_height, Int32& row_height) {
    OffScreenOn();
    LoadPalette();
    zones.clear();
    FillArea(palette.base);
    header_height = HeaderHeight();
    row_height = RowHeight();
    headerHeight = header_height;
    contentHeight = header_height + rows * row_height;
    ClampScroll();
    return Scrolls() ? GetWidth() - 12 : GetWidth();
}

bool SeriesListArea::GetMinSize(Int32& width, Int32& height) {
    width = Px(150);
    height = ListMinHeight(GroupCount(menu));
    return true;
}

void SeriesListArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    Int32 hh = 0, rh = 0;
    const Int32 n = GroupCount(menu);
    BeginListDraw(n, hh, rh);
    // A requested group is scrolled into view here, where row and area heights are known, and only
    // as far as needed. With rows of 20, a visible band of 100 and no scrolling so far, group 7
    // spans 140 to 160 and moves scrollY to 60. The request is reset to -1, so later redraws leave
    // the user's scrolling alone.
    if (pendingScrollGroup >= 0) {
        const Int32 t = pendingScrollGroup * rh;
        pendingScrollGroup = -1;
        const Int32 band = GetHeight() - hh;
        if (t < scrollY) {
            scrollY = t;
        } else if (t + rh > scrollY + band) {
            scrollY = t + rh - band;
        }
        ClampScroll();
    }
    const Int32 right = Scrolls() ? GetWidth() - 12 : GetWidth();
    for (Int32 i = 0; i < n; ++i) {
        const Int32 top = hh + i * rh - scrollY;
        if (!RowVisible(top, rh)) continue;
        const auto& group = menu->Catalogue().groups[static_cast<std::size_t>(i)];
        DrawListRow(top, right, rh, i, group.short_label, Count(static_cast<Int32>(group.items.size())),
                    i == menu->current_group);
        // The zone is cut off at the header, so a row partly scrolled under it cannot be clicked
        // there.
        AddZone(0, std::max(top, hh), right, top + rh, kListActionSeries, i);
    }
    DrawScrollbar();
    if (GetWidth() >= 1) {
        SetPen(palette.rule);
        FillRectangle(GetWidth() - 1, 0, GetWidth() - 1, GetHeight() - 1);
    }
    // Drawn after the rows, the header covers those that scrolled beneath it. Its figure is the
    // family count, not the number of rows.
    DrawListHeader(GetWidth(), hh, "SERIES", n > 0 ? Count(menu->Catalogue().FamilyCount()) : std::string());
}

bool ModelListArea::GetMinSize(Int32& width, Int32& height) {
    width = Px(170);
    height = ListMinHeight(menu ? static_cast<Int32>(menu->CurrentGroupModels().size()) : 0);
    return true;
}

void ModelListArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    std::vector<std::int32_t> models;
    // The list is copied because the menu hands out a reference to a cache that its next call
    // recomputes.
    if (menu) models = menu->CurrentGroupModels();
    const Int32 n = static_cast<Int32>(models.size());
    Int32 hh = 0, rh = 0;
    const Int32 right = BeginListDraw(n, hh, rh);
    if (n > 0) {
        const auto& items = menu->Catalogue().items;
        for (Int32 i = 0; i < n; ++i) {
            const Int32 top = hh + i * rh - scrollY;
            const std::int32_t index = models[static_cast<std::size_t>(i)];
            // An index outside the catalogue's items is skipped, which leaves its row blank
            // instead of reading past the list.
            if (!RowVisible(top, rh) || index < 0 || index >= static_cast<Int32>(items.size())) continue;
            const auto& item = items[static_cast<std::size_t>(index)];
            DrawListRow(top, right, rh, i, item.name, std::string(),
                        menu->current_model_id != 0 && menu->current_model_id == item.ref);
            // The zone carries the model's ref and not its row, the same value that is compared
            // with current_model_id; a series zone carries the row index.
            AddZone(0, std::max(top, hh), right, top + rh, kListActionModel, item.ref);
        }
    } else {
        UseFont(FONT_LABEL);
        const std::string text =
            !menu || menu->Catalogue().items.empty() ? "No model in this brand." : "No model in this group.";
        DrawTextAdvance(this, (right - TextWidth(this, text)) / 2, hh + (GetHeight() - FontHeight() - hh) / 2,
                        text, palette.faintText, palette.base);
    }
    DrawScrollbar();
    DrawListHeader(GetWidth(), hh, "MODEL", Count(n));
}

// The sheet's lengths at the interface scale: its title band, and the rows of the grid, each as tall as
// its fullest cell needs (a label and a value that does not fit its cell go over more lines; a figure is
// never cut short).
SpecSheetArea::Grid SpecSheetArea::Layout(Int32 width) {
    Grid grid;
    DrawSetFont(FONT_LABEL);
    // The width of "0" in the label font is the measure for all the scaled lengths, so this font
    // has to be selected first.
    const Int32 d = MeasureTextWidth("0");
    const auto px = [d](Int32 n) { return ScaledSize(n, d); };
    grid.pad = px(10);
    grid.top = px(5);
    grid.gap = px(1);
    grid.bottom = px(3);
    DrawSetFont(FONT_STANDARD);
    grid.labelHeight = FontHeight();
    grid.band = grid.labelHeight + px(6);
    DrawSetFont(FONT_STRONG);
    grid.valueHeight = FontHeight();
    grid.columnWidth = width / 3;
    // Text keeps the pad at its left and 8 scaled pixels at its right. The floor of 1 keeps the
    // wrapping width positive in a very narrow sheet.
    const Int32 text_width = std::max(grid.columnWidth - grid.pad - px(8), 1);
    // Entries beyond three per row are left out, and a short list leaves its last row partly
    // filled.
    const Int32 cells = std::min<Int32>(3 * rowCount, static_cast<Int32>(entries.size()));
    grid.cells.resize(static_cast<std::size_t>(std::max(cells, 0)));
    for (Int32 i = 0; i < cells; ++i) {
        const auto& [name, text] = entries[static_cast<std::size_t>(i)];
        Cell& cell = grid.cells[static_cast<std::size_t>(i)];
        DrawSetFont(FONT_STANDARD);
        cell.label = WrapText(this, name, text_width);
        DrawSetFont(FONT_STRONG);
        cell.value = text.empty() ? std::vector<std::string>{} : WrapText(this, text, text_width);
    }
    // Rounded up, so 7 cells take 3 rows.
    const Int32 rows = (cells + 2) / 3;
    Int32 y = grid.band;
    for (Int32 r = 0; r < rows; ++r) {
        Int32 height = 0;
        for (Int32 c = 0; c < 3 && 3 * r + c < cells; ++c) {
            const Cell& cell = grid.cells[static_cast<std::size_t>(3 * r + c)];
            // An empty value still counts as one line, because DrawMsg writes "N.C" in its place.
            const Int32 values = std::max<Int32>(1, static_cast<Int32>(cell.value.size()));
            height = std::max(height, static_cast<Int32>(cell.label.size()) * grid.labelHeight + grid.gap +
                                          values * grid.valueHeight);
        }
        grid.rowTop.push_back(y);
        y += grid.top + height + grid.bottom;
    }
    // One more entry than there are rows: the last is the bottom of the grid, so a row's height is
    // the next entry minus its own, as DrawMsg computes it.
    grid.rowTop.push_back(y);
    // The sheet keeps room for its rows of one line each.
    const Int32 single = grid.top + grid.labelHeight + grid.gap + grid.valueHeight + grid.bottom;
    grid.height = std::max(y, grid.band + rowCount * single);
    return grid;
}

Int32 SpecSheetArea::SheetHeight() {
    DrawSetFont(FONT_LABEL);
    // The width floor matters before the area has a size: at width 0 the text would wrap at one
    // pixel and ask for a very tall sheet.
    const Int32 min_width = ScaledSize(320, MeasureTextWidth("0"));
    return Layout(std::max(GetWidth(), min_width)).height;
}

bool SpecSheetArea::GetMinSize(Int32& width, Int32& height) {
    DrawSetFont(FONT_LABEL);
    width = ScaledSize(320, MeasureTextWidth("0"));
    height = SheetHeight();
    return true;
}

void SpecSheetArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    const Vector b = GadgetHostColour(this, 1000, Vector(0.086, 0.094, 0.149));
    const Vector f = GadgetHostColour(this, 1003, Vector(0.914, 0.914, 0.929));
    // The tones are blends of two host colours, so their contrast follows the interface theme.
    const Vector band = Mix(0.95, b, 0.05, f);
    const Vector line = Mix(0.87, b, 0.13, f);
    const Vector label = Mix(0.38, b, 0.62, f);
    const Vector value = Mix(0.06, b, 0.94, f);
    const Vector dim = Mix(0.62, b, 0.38, f);
    const Int32 w = GetWidth();
    OffScreenOn();
    if (w <= 0 || GetHeight() <= 0) return;
    const Grid grid = Layout(w);
    SetPen(b);
    FillRectangle(0, 0, w - 1, GetHeight() - 1);
    SetPen(band);
    FillRectangle(0, 0, w, grid.band - 1);
    // Layout leaves the strong font selected, so the title's font has to be set again before its
    // height and the count's width are measured.
    DrawSetFont(FONT_STANDARD);
    const Int32 title_y = (grid.band - FontHeight()) / 2;
    const AreaBox band_box{0, 0, w, grid.band};
    const Int32 title_right =
        DrawTextInBox(this, band_box, grid.pad, title_y, "SPECIFICATIONS", label, &band);
    if (found && missingCount > 0) {
        const std::string nc = std::to_string(missingCount) + " N.C";
        // The count is aligned to the right but stays at least one pad away from the title, even
        // if it then runs out of a narrow band.
        const Int32 x = std::max(w - TextWidth(this, nc) - grid.pad, title_right + grid.pad);
        DrawTextInBox(this, band_box, x, title_y, nc, dim, &band);
    }
    if (!hasProjector || !found || entries.empty()) {
        // The panel's state is read where the sheet stands.
        DrawSetFont(FONT_STRONG);
        const std::string text = hasProjector ? "No model selected" : "Select a projector to configure it.";
        const AreaBox body{0, grid.band, w, GetHeight() - grid.band};
        DrawTextInBox(this, body, (w - TextWidth(this, text)) / 2,
                      grid.band + (GetHeight() - grid.band - FontHeight()) / 2, text,
                      hasProjector ? dim : label, &b);
        return;
    }
    const Int32 cw = grid.columnWidth;
    // Cells fill the rows from left to right: index 4 lands in column 1 of row 1.
    for (std::size_t i = 0; i < grid.cells.size(); ++i) {
        const Int32 x = static_cast<Int32>(i % 3) * cw;
        const std::size_t row = i / 3;
        const Int32 y = grid.rowTop[row];
        const Int32 h = grid.rowTop[row + 1] - y;
        SetPen(line);
        FillRectangle(x, y, x, y + h - 1);
        FillRectangle(0, y, w, y);
        const Cell& cell = grid.cells[i];
        const AreaBox box{x, y, cw, h};
        Int32 ty = y + grid.top;
        DrawSetFont(FONT_STANDARD);
        for (const std::string& text : cell.label) {
            DrawTextInBox(this, box, x + grid.pad, ty, text, label, &b);
            ty += grid.labelHeight;
        }
        // The value starts below its own label, so in one row a cell with a two-line label has its
        // value lower than its neighbours.
        ty += grid.gap;
        if (cell.value.empty()) {
            DrawSetFont(FONT_LABEL);
            DrawTextInBox(this, box, x + grid.pad, ty, "N.C", dim, &b);
            continue;
        }
        DrawSetFont(FONT_STRONG);
        for (const std::string& text : cell.value) {
            DrawTextInBox(this, box, x + grid.pad, ty, text, value, &b);
            ty += grid.valueHeight;
        }
    }
}

}  // namespace cinema
