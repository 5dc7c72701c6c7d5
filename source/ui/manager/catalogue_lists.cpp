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

Int32 GroupCount(const BrandCatalogueMenu* menu) {
    return menu ? static_cast<Int32>(menu->Catalogue().groups.size()) : 0;
}

Vector Mix(double a, const Vector& x, double b, const Vector& y) {
    return x * a + y * b;
}

}  // namespace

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
        AddZone(0, std::max(top, hh), right, top + rh, kListActionSeries, i);
    }
    DrawScrollbar();
    if (GetWidth() >= 1) {
        SetPen(palette.rule);
        FillRectangle(GetWidth() - 1, 0, GetWidth() - 1, GetHeight() - 1);
    }
    DrawListHeader(GetWidth(), hh, "SERIES", n > 0 ? Count(menu->Catalogue().FamilyCount()) : std::string());
}

bool ModelListArea::GetMinSize(Int32& width, Int32& height) {
    width = Px(170);
    height = ListMinHeight(menu ? static_cast<Int32>(menu->CurrentGroupModels().size()) : 0);
    return true;
}

void ModelListArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    std::vector<std::int32_t> models;
    if (menu) models = menu->CurrentGroupModels();
    const Int32 n = static_cast<Int32>(models.size());
    Int32 hh = 0, rh = 0;
    const Int32 right = BeginListDraw(n, hh, rh);
    if (n > 0) {
        const auto& items = menu->Catalogue().items;
        for (Int32 i = 0; i < n; ++i) {
            const Int32 top = hh + i * rh - scrollY;
            const std::int32_t index = models[static_cast<std::size_t>(i)];
            if (!RowVisible(top, rh) || index < 0 || index >= static_cast<Int32>(items.size())) continue;
            const auto& item = items[static_cast<std::size_t>(index)];
            DrawListRow(top, right, rh, i, item.name, std::string(),
                        menu->current_model_id != 0 && menu->current_model_id == item.ref);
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

bool SpecSheetArea::GetMinSize(Int32& width, Int32& height) {
    width = 320;
    height = 34 * rowCount + 22;
    return true;
}

void SpecSheetArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    const Vector b = GadgetHostColour(this, 1000, Vector(0.086, 0.094, 0.149));
    const Vector f = GadgetHostColour(this, 1003, Vector(0.914, 0.914, 0.929));
    const Vector band = Mix(0.95, b, 0.05, f);
    const Vector line = Mix(0.87, b, 0.13, f);
    const Vector label = Mix(0.38, b, 0.62, f);
    const Vector value = Mix(0.06, b, 0.94, f);
    const Vector dim = Mix(0.62, b, 0.38, f);
    const Int32 w = GetWidth();
    OffScreenOn();
    if (w <= 0 || GetHeight() <= 0) return;
    SetPen(b);
    FillRectangle(0, 0, w - 1, GetHeight() - 1);
    SetPen(band);
    FillRectangle(0, 0, w, 19);
    DrawSetFont(FONT_STANDARD);
    const Int32 title_y = (20 - FontHeight()) / 2;
    DrawTextAdvance(this, 12, title_y, "SPECIFICATIONS", label, band);
    if (found && missingCount > 0) {
        const std::string nc = std::to_string(missingCount) + " N.C";
        DrawTextAdvance(this, w - TextWidth(this, nc) - 12, title_y, nc, dim, band);
    }
    if (!found || entries.empty()) {
        DrawSetFont(FONT_LABEL);
        DrawTextAdvance(this, 12, 32, "No model selected", dim, b);
        return;
    }
    const Int32 cw = w / 3;
    const Int32 cells = std::min<Int32>(3 * rowCount, static_cast<Int32>(entries.size()));
    for (Int32 i = 0; i < cells; ++i) {
        const Int32 x = (i % 3) * cw;
        const Int32 y = 34 * (i / 3) + 20;
        SetPen(line);
        FillRectangle(x, y, x, y + 33);
        FillRectangle(0, y, w, y);
        const auto& [name, text] = entries[static_cast<std::size_t>(i)];
        DrawSetFont(FONT_STANDARD);
        DrawTextAdvance(this, x + 10, y + 5, name, label, b);
        if (!text.empty()) {
            DrawSetFont(FONT_STRONG);
            DrawTextAdvance(this, x + 10, y + 18, ElideHostText(this, text, cw - 18), value, b);
        } else {
            DrawSetFont(FONT_LABEL);
            DrawTextAdvance(this, x + 10, y + 18, "N.C", dim, b);
        }
    }
}

}  // namespace cinema
