// The catalogue lists of the configuration panel's database page (the series of the chosen brand and the
// models of the chosen series) and the datasheet of the chosen model.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/user_area.h"
#include "ui/manager/brand_catalogue_menu.h"
#include "ui/manager/list_area.h"

namespace cinema {

// The action kinds the lists send: a series (value = group index) and a model (value = model id).
inline constexpr Int32 kListActionSeries = 1;
inline constexpr Int32 kListActionModel = 2;

// The lists of a menu: without one they show no rows and leave every event to the host.
class CatalogueListArea : public ConfigListArea {
public:
    bool InputEvent(const BaseContainer& msg) override {
        return menu != nullptr && ConfigListArea::InputEvent(msg);
    }

    BrandCatalogueMenu* menu = nullptr;
    // A group index the series list scrolls into view at its next draw (-1: none).
    Int32 pendingScrollGroup = -1;

protected:
    // The first part of a draw: palette, zones, background and the content's height for `rows` rows;
    // answers the right edge of the rows.
    Int32 BeginListDraw(Int32 rows, Int32& header_height, Int32& row_height);
    bool RowVisible(Int32 top, Int32 row_height) const {
        return top < GetHeight() && headerHeight < top + row_height;
    }
};

class SeriesListArea : public CatalogueListArea {
public:
    bool GetMinSize(Int32& width, Int32& height) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
};

class ModelListArea : public CatalogueListArea {
public:
    bool GetMinSize(Int32& width, Int32& height) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
};

// The sheet of the chosen model: a grid of labelled values, written by the panel. A label or value that
// does not fit its cell goes over more lines, and its row grows with it.
class SpecSheetArea : public GeUserArea {
public:
    bool GetMinSize(Int32& width, Int32& height) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
    // The height the sheet needs at its width (at its least width before it has one).
    Int32 SheetHeight();

    std::vector<std::pair<std::string, std::string>> entries;
    Int32 missingCount = 0;
    Int32 rowCount = 4;
    bool found = false;
    // Without a projector the sheet says so.
    bool hasProjector = true;

private:
    struct Cell {
        std::vector<std::string> label;
        std::vector<std::string> value;  // empty: not communicated
    };
    struct Grid {
        Int32 band = 20;  // the title band's height
        Int32 pad = 10;   // the texts' inset in their cells
        Int32 top = 5;    // above a cell's label, between label and value, below the value
        Int32 gap = 1;
        Int32 bottom = 3;
        Int32 labelHeight = 0;
        Int32 valueHeight = 0;
        Int32 columnWidth = 0;
        std::vector<Cell> cells;
        std::vector<Int32> rowTop;  // each row's top, then the grid's bottom
        Int32 height = 0;
    };
    Grid Layout(Int32 width);
};

}  // namespace cinema
