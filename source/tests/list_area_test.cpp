#include "ui/manager/list_area.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/custom_gui.h"
#include "host/input_events.h"
#include "host/interface_colours.h"
#include "host/screen.h"
#include "list_zones.h"
#include "ui/manager/catalogue_lists.h"
#include "wheel_event.h"

namespace cinema {
namespace {

// A list area attached to a dialog that records the actions it sends; empty clicks are counted.
template <class Base>
class Attached : public Base {
public:
    Attached(Int32 w, Int32 h) {
        this->SetSize(w, h);
        this->SetDialog(&dialog);
        this->gadgetId = 1009;
    }
    ~Attached() override { this->SetDialog(nullptr); }
    void OnEmptyClick(Int32, Int32, bool) override { ++emptyClicks; }
    CDialog dialog;
    Int32 emptyClicks = 0;
};

class PlainList : public ConfigListArea {
public:
    void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {}
};

using Area = Attached<PlainList>;

// The label font at 13 pixels gives d = 7, so every px(N) is N.
class ListAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        SetFontPixelHeightForTest(FONT_LABEL, 13.0);
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        ResetInputState();
        ResetInterfaceColours();
        ResetScreenForTest();
        ResetFontPixelHeightsForTest();
    }
};

BaseContainer FractionalWheel(Float notches) {
    BaseContainer event = testing::MakeWheelEvent(10, 30, 0);
    event.SetFloat(BFM_INPUT_SCROLL_FRACTION, notches);
    return event;
}

// A catalogue of `series` series with two models each.
common_ketra::BrandCatalogue SeriesCatalogue(Int32 series) {
    std::vector<common_ketra::BrandCatalogueItem> items;
    for (Int32 i = 0; i < series; ++i) {
        const std::string name = "Corvessa S" + std::to_string(100 + i);
        items.push_back({2 * i + 1, name + " A", name, 1000.0 + i});
        items.push_back({2 * i + 2, name + " B", name, 900.0 + i});
    }
    return common_ketra::BuildBrandCatalogue(std::move(items));
}

TEST_F(ListAreaTest, WheelSteps) {
    struct Case {
        const char* what;
        Int32 content;
        Float fraction;
        Int32 integer;
        bool handled;
        Int32 scroll;  // from 300, lineHeight 10
    };
    for (const Case c : {Case{"fraction 7 clamps to three notches", 1000, 7.0, 0, true, 240},
                         Case{"fraction -0.5 scrolls 10 down", 1000, -0.5, 0, true, 310},
                         Case{"integer value without a fraction", 1000, 0.0, 120, true, 280},
                         Case{"fraction wins over the integer", 1000, 1.0, 360, true, 280},
                         Case{"content as tall as the area", 100, 3.0, 0, false, 300}}) {
        Area area(80, 100);
        area.contentHeight = c.content;
        area.lineHeight = 10;
        area.scrollY = 300;
        BaseContainer event = FractionalWheel(c.fraction);
        event.SetInt32(BFM_INPUT_VALUE, c.integer);
        EXPECT_EQ(area.InputEvent(event), c.handled) << c.what;
        // A list that doesn't scroll is clamped at its next draw; the wheel leaves it alone.
        EXPECT_EQ(area.scrollY, c.scroll) << c.what;
    }
}

// The top of the zone that the last draw gave the row of that kind and value; -1 when none.
Int32 ZoneTop(const ConfigListArea& area, Int32 kind, Int32 value) {
    const ListHitZone* z = testing::FindZone(area, kind, value);
    return z ? z->y1 : -1;
}

// A notch of the wheel moves a drawn catalogue list by two lines of its rows' font, whatever font its header
// was drawn in last.
TEST_F(ListAreaTest, AWheelNotchMovesTheDrawnRowsByTwoLinesOfTheRowFont) {
    Area probe(10, 10);
    probe.DrawSetFont(FONT_LABEL);
    const Int32 line = probe.FontHeight();
    probe.DrawSetFont(FONT_CAPTION);
    ASSERT_NE(probe.FontHeight(), line);
    BrandCatalogueMenu series_menu;
    series_menu = SeriesCatalogue(20);
    // One series of twenty models for the model list.
    std::vector<common_ketra::BrandCatalogueItem> items;
    for (Int32 i = 0; i < 20; ++i) items.push_back({i + 1, "Lysa " + std::to_string(i), "Lysa", 5000.0});
    BrandCatalogueMenu model_menu;
    model_menu = common_ketra::BuildBrandCatalogue(std::move(items));
    Attached<SeriesListArea> series(200, 200);
    series.menu = &series_menu;
    Attached<ModelListArea> models(200, 200);
    models.menu = &model_menu;
    const struct {
        const char* what;
        ConfigListArea& area;
        Int32 kind, value;  // a row drawn below the header before and after the notch
    } lists[] = {{"series", series, kListActionSeries, 3},
                 {"models", models, kListActionModel, model_menu.Catalogue().items[3].ref}};
    for (const auto& l : lists) {
        l.area.RedrawArea();
        const Int32 before = ZoneTop(l.area, l.kind, l.value);
        ASSERT_GT(before, 2 * line + l.area.headerHeight) << l.what;
        ASSERT_TRUE(l.area.InputEvent(testing::MakeWheelEvent(10, 30, -120))) << l.what;
        l.area.RedrawArea();
        EXPECT_EQ(before - ZoneTop(l.area, l.kind, l.value), 2 * line) << l.what;
    }
}

TEST_F(ListAreaTest, ClicksSendTheLastZoneHitOrReportEmptySpace) {
    Area area(200, 100);
    area.AddZone(0, 20, 200, 46, 1, 3);
    area.AddZone(150, 20, 180, 46, 7, 3, 9);  // overlaps the row: the later zone wins
    EXPECT_TRUE(area.InputEvent(MakeMouseEvent(160, 30, true)));
    EXPECT_TRUE(area.InputEvent(MakeMouseEvent(10, 45, false, 0, BFM_INPUT_MOUSERIGHT)));
    ASSERT_EQ(area.dialog.ReceivedMessages().size(), 2u);
    const ListAction first = ReadListAction(area.dialog.ReceivedMessages()[0]);
    EXPECT_EQ(first.gadgetId, 1009);
    EXPECT_EQ(first.kind, 7);
    EXPECT_EQ(first.value, 3);
    EXPECT_EQ(first.value2, 9);
    EXPECT_EQ(first.value3, 0);
    EXPECT_TRUE(first.doubleClick);
    EXPECT_FALSE(first.rightButton);
    const ListAction second = ReadListAction(area.dialog.ReceivedMessages()[1]);
    EXPECT_EQ(second.kind, 1);
    EXPECT_TRUE(second.rightButton);
    // x2 and y2 are outside the zone.
    EXPECT_TRUE(area.InputEvent(MakeMouseEvent(10, 46)));
    EXPECT_EQ(area.emptyClicks, 1);
    EXPECT_EQ(area.dialog.ReceivedMessages().size(), 2u);
    // Keyboard and middle button are the host's.
    EXPECT_FALSE(area.InputEvent(MakeKeyEvent('A')));
    EXPECT_FALSE(area.InputEvent(MakeMouseEvent(10, 30, false, 0, BFM_INPUT_MOUSEMIDDLE)));
}

TEST_F(ListAreaTest, PressBesideTheThumbJumpsThenDrags) {
    Area area(100, 100);
    area.headerHeight = 20;
    area.contentHeight = 400;  // track 80, thumb 26, free 54, range 300
    area.AddZone(0, 0, 100, 100, 1, 0);
    ScriptPointerPath({{95, 80, true}, {95, 75, true}, {95, 75, false}});
    EXPECT_TRUE(area.InputEvent(MakeMouseEvent(95, 70)));
    // The jump: top = 50 - 13 = 37, scrollY = 37 * 300 / 54; then +10 and -5 pixels of drag.
    EXPECT_EQ(area.scrollY, 42 * 300 / 54);
    EXPECT_TRUE(area.dialog.ReceivedMessages().empty());
    // The strip stops at the header; a list that fits has no strip.
    EXPECT_TRUE(area.InputEvent(MakeMouseEvent(95, 10)));
    EXPECT_EQ(area.dialog.ReceivedMessages().size(), 1u);
    area.contentHeight = 100;
    area.scrollY = 0;
    EXPECT_TRUE(area.InputEvent(MakeMouseEvent(95, 70)));
    EXPECT_EQ(area.dialog.ReceivedMessages().size(), 2u);
}

TEST_F(ListAreaTest, ScaledSizesFollowTheLabelFont) {
    Area area(100, 100);
    EXPECT_EQ(area.DigitWidth(), 7);
    EXPECT_EQ(area.Px(26), 26);
    EXPECT_EQ(area.Px(150), 150);
    SetFontPixelHeightForTest(FONT_LABEL, 26.0);
    EXPECT_EQ(area.DigitWidth(), 14);
    EXPECT_EQ(area.Px(26), 52);
    EXPECT_EQ(area.Px(3), 6);
    SetFontPixelHeightForTest(FONT_LABEL, 11.0);
    EXPECT_EQ(area.DigitWidth(), 6);
    EXPECT_EQ(area.Px(7), 6);
}

TEST_F(ListAreaTest, MinimumHeightOfTheSeriesList) {
    BrandCatalogueMenu two, forty;
    two = SeriesCatalogue(2);
    forty = SeriesCatalogue(40);
    ASSERT_EQ(two.Catalogue().groups.size(), 3u);  // "All" and the two series
    Attached<SeriesListArea> area(200, 300);
    const Int32 hh = area.HeaderHeight();
    const Int32 rh = area.RowHeight();
    EXPECT_EQ(rh, 26);
    struct Case {
        const char* what;
        BrandCatalogueMenu* menu;
        bool fail_screen;
        Int32 work_height;
        Int32 rows;
    };
    for (const Case c : {Case{"three groups ask three rows", &two, false, 1040, 3},
                         Case{"no menu asks three rows", nullptr, false, 1040, 3},
                         Case{"forty-one groups ask sixteen", &forty, false, 1040, 16},
                         Case{"a small screen", &forty, false, 700, (700 - 400) / 26},
                         Case{"a failed screen query", &forty, true, 0, 16}}) {
        ResetScreenForTest();
        if (c.fail_screen) {
            FailScreenQueriesForTest();
        } else {
            SetScreenWorkAreaForTest({0, 0, 1920, c.work_height});
        }
        area.menu = c.menu;
        Int32 w = 0, h = 0;
        EXPECT_TRUE(area.GetMinSize(w, h));
        EXPECT_EQ(w, 150) << c.what;
        EXPECT_EQ(h, hh + c.rows * rh) << c.what;
    }
}

TEST_F(ListAreaTest, SeriesRowUnderTheHeaderHasItsZoneFromTheHeaderBottom) {
    BrandCatalogueMenu menu;
    menu = SeriesCatalogue(8);
    Attached<SeriesListArea> area(200, 120);
    area.menu = &menu;
    area.RedrawArea();
    const Int32 hh = area.headerHeight;
    ASSERT_GT(area.contentHeight, 120);
    area.scrollY = 13;  // row 0 half under the header
    area.RedrawArea();
    ASSERT_FALSE(area.zones.empty());
    EXPECT_EQ(area.zones[0].y1, hh);
    EXPECT_EQ(area.zones[0].y2, hh + 26 - 13);
    EXPECT_EQ(area.zones[0].x2, 200 - 12);  // the scrollbar strip is reserved
    // A click on the header band selects nothing.
    EXPECT_TRUE(area.InputEvent(MakeMouseEvent(20, hh - 1)));
    EXPECT_TRUE(area.dialog.ReceivedMessages().empty());
    EXPECT_TRUE(area.InputEvent(MakeMouseEvent(20, hh)));
    ASSERT_EQ(area.dialog.ReceivedMessages().size(), 1u);
    EXPECT_EQ(ReadListAction(area.dialog.ReceivedMessages()[0]).kind, kListActionSeries);
    EXPECT_EQ(ReadListAction(area.dialog.ReceivedMessages()[0]).value, 0);
    // A pending group below the band scrolls it just into view.
    area.pendingScrollGroup = 7;
    area.RedrawArea();
    EXPECT_EQ(area.pendingScrollGroup, -1);
    EXPECT_EQ(area.scrollY, 8 * 26 - (120 - hh));
    // Without a menu the list takes no input.
    area.menu = nullptr;
    EXPECT_FALSE(area.InputEvent(MakeMouseEvent(20, hh)));
}

TEST_F(ListAreaTest, ListThatFitsExactlyReservesNoStrip) {
    BrandCatalogueMenu menu;
    menu = SeriesCatalogue(2);
    Attached<SeriesListArea> probe(200, 100);
    const Int32 height = probe.HeaderHeight() + 3 * probe.RowHeight();
    Attached<SeriesListArea> area(200, height);
    area.menu = &menu;
    area.RedrawArea();
    EXPECT_EQ(area.contentHeight, height);
    ASSERT_EQ(area.zones.size(), 3u);
    EXPECT_EQ(area.zones[2].x2, 200);
    EXPECT_FALSE(area.InputEvent(FractionalWheel(1.0)));
}

bool DrewText(const GeUserArea& area, const std::string& text) {
    for (const DrawnText& t : area.DrawnTexts()) {
        if (t.text.Utf8() == text) return true;
    }
    return false;
}

TEST_F(ListAreaTest, ModelListTexts) {
    BrandCatalogueMenu menu;
    menu = SeriesCatalogue(2);
    Attached<ModelListArea> area(200, 200);
    area.RedrawArea();
    EXPECT_TRUE(DrewText(area, "No model in this brand."));
    EXPECT_TRUE(DrewText(area, "0"));
    area.menu = &menu;
    menu.current_group = 1;
    menu.current_model_id = menu.Catalogue().items[1].ref;
    area.RedrawArea();
    ASSERT_EQ(area.zones.size(), 2u);
    EXPECT_EQ(area.zones[1].kind, kListActionModel);
    EXPECT_TRUE(DrewText(area, "MODEL"));
    EXPECT_TRUE(DrewText(area, "2"));
}

TEST_F(ListAreaTest, ElideHostText) {
    Area area(100, 100);
    area.DrawSetFont(FONT_STANDARD);
    const Int32 dots = area.MeasureTextWidth(String("..."));
    EXPECT_EQ(ElideHostText(&area, "Aldrion Vexa", 0), "");
    EXPECT_EQ(ElideHostText(&area, "Aldrion Vexa", dots - 1), "...");
    EXPECT_EQ(ElideHostText(&area, "Aldrion Vexa", 1000), "Aldrion Vexa");
    const std::string cut = ElideHostText(&area, "Aldrion Vexa", area.MeasureTextWidth(String("Aldrion")));
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_LE(area.MeasureTextWidth(String(cut)), area.MeasureTextWidth(String("Aldrion")));
}

// The height of `lines` lines of the font in the area.
Int32 LinesOf(GeUserArea& area, Int32 font, Int32 lines) {
    area.DrawSetFont(font);
    return lines * area.FontHeight();
}

TEST_F(ListAreaTest, SpecSheetTexts) {
    SpecSheetArea sheet;
    sheet.SetSize(320, 158);
    Int32 w = 0, h = 0;
    EXPECT_TRUE(sheet.GetMinSize(w, h));
    // A band and four rows of a label and a value, with their gaps.
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, LinesOf(sheet, FONT_STANDARD, 1) + 6 +
                     4 * (5 + LinesOf(sheet, FONT_STANDARD, 1) + 1 + LinesOf(sheet, FONT_STRONG, 1) + 3));
    sheet.SetSize(w, h);
    sheet.found = true;
    sheet.RedrawArea();
    EXPECT_TRUE(DrewText(sheet, "No model selected"));
    sheet.entries = {{"Lumens", ""}, {"Weight", ""}, {"Lens", ""}, {"Native", "1920 x 1200"}};
    sheet.missingCount = 3;
    sheet.RedrawArea();
    EXPECT_TRUE(DrewText(sheet, "3 N.C"));
    EXPECT_FALSE(DrewText(sheet, "No model selected"));
    Int32 nc = 0;
    for (const DrawnText& t : sheet.DrawnTexts()) nc += t.text.Utf8() == "N.C" ? 1 : 0;
    EXPECT_EQ(nc, 3);
    EXPECT_TRUE(DrewText(sheet, "1920 x 1200"));
    // A sheet not found shows no count.
    sheet.found = false;
    sheet.RedrawArea();
    EXPECT_FALSE(DrewText(sheet, "3 N.C"));
    // Without a projector the sheet says what to do.
    sheet.hasProjector = false;
    sheet.RedrawArea();
    EXPECT_TRUE(DrewText(sheet, "Select a projector to configure it."));
}

// A value wider than its cell goes over more lines in it, whole; the row and the sheet grow with it, and
// every text lies in its cell.
TEST_F(ListAreaTest, SpecSheetValuesWiderThanTheirCellsGoOverMoreLines) {
    SpecSheetArea sheet;
    sheet.SetSize(320, 200);
    sheet.found = true;
    // Twelve entries fill the sheet's four rows.
    sheet.entries = {{"Lumens (ISO / ANSI)", "30000 / 30900 lm"}, {"Ratio", "1.60:1"}, {"Chip", "LCD"}};
    for (int i = 0; i < 9; ++i) sheet.entries.push_back({"Weight", "49.0 kg"});
    Int32 w = 0, h = 0;
    const Int32 one_line = (sheet.GetMinSize(w, h), h);
    sheet.entries[0].second = "30000 / 30900 / 31800 / 32700 lm";
    EXPECT_TRUE(sheet.GetMinSize(w, h));
    EXPECT_GT(h, one_line);
    EXPECT_EQ(sheet.SheetHeight(), h);
    sheet.SetSize(w, h);
    sheet.RedrawArea();
    std::string value;
    for (const DrawnText& t : sheet.DrawnTexts()) {
        const std::string s = t.text.Utf8();
        EXPECT_TRUE(s.size() < 3 || s.compare(s.size() - 3, 3, "...") != 0) << s;
        EXPECT_GE(t.x, t.box_x) << s;
        EXPECT_LE(t.x + t.width, t.box_x + t.box_width) << s;
        EXPECT_LE(t.y + t.height, t.box_y + t.box_height) << s;
        if (t.font == FONT_STRONG && t.x < w / 3) value += (value.empty() ? "" : " ") + s;
    }
    EXPECT_EQ(value.substr(0, 33), "30000 / 30900 / 31800 / 32700 lm ");
}

}  // namespace
}  // namespace cinema
