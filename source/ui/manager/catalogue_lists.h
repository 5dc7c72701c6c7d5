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

// The sheet of the chosen model: a grid of labelled values, written by the panel.
class SpecSheetArea : public GeUserArea {
public:
    bool GetMinSize(Int32& width, Int32& height) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

    std::vector<std::pair<std::string, std::string>> entries;
    Int32 missingCount = 0;
    Int32 rowCount = 4;
    bool found = false;
};

}  // namespace cinema
