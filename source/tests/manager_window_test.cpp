// The "Projector Manager" window opened as the command opens it and worked with the mouse and the keys, as a
// new user would: group two projectors, rename one in place, collapse the group, save and reopen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "halyx_build_paths.h"
#include "host/bitmap.h"
#include "host/dialogs.h"
#include "host/input_events.h"
#include "host/plugins.h"
#include "host/scene_file.h"
#include "host/user_area.h"
#include "list_zones.h"
#include "projector/record/row_state.h"
#include "report_venue_fixture.h"
#include "ui/gui/inline_text_edit.h"
#include "ui/manager/manager_dialog.h"

namespace cinema {
namespace {

class ManagerWindowTest : public testing::ReportVenueTest {
protected:
    void SetUp() override {
        ReportVenueTest::SetUp();
        ResetFontPixelHeightsForTest();
        ResetInputState();
        ClearShownDialogs();
        doc = Open(Venue("outdoor_facade.json"));
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(dialog.Open(DLG_TYPE::ASYNC, kProjectorManagerCommandId, -1, -1, 500, 560));
    }
    void TearDown() override {
        dialog.Close();
        ScriptTextAnswers({});
        ResetInputState();
        ResetFontPixelHeightsForTest();
        ReportVenueTest::TearDown();
    }
    // A left click at a point of an area (area pixels), sent as the host sends it.
    static void Click(GeUserArea& area, Int32 x, Int32 y, bool double_click = false, Int32 qualifiers = 0) {
        area.Local2Global(&x, &y);
        area.InputEvent(MakeMouseEvent(x, y, double_click, qualifiers));
    }
    // The middle of the zone of that kind and row, in area pixels.
    static std::pair<Int32, Int32> ZoneCentre(const ConfigListArea& area, Int32 kind, Int32 value) {
        if (const ListHitZone* z = testing::FindZone(area, kind, value))
            return {(z->x1 + z->x2) / 2, (z->y1 + z->y2) / 2};
        ADD_FAILURE() << "no zone " << kind << " for " << value;
        return {-1, -1};
    }
    Int32 Row(const std::string& name) const {
        for (std::size_t i = 0; i < dialog.rows.size(); ++i) {
            if (dialog.rows[i].name == name) return static_cast<Int32>(i);
        }
        return -1;
    }
    void ClickZone(ConfigListArea& area, Int32 kind, Int32 value, bool double_click = false, Int32 q = 0) {
        const auto [x, y] = ZoneCentre(area, kind, value);
        Click(area, x, y, double_click, q);
    }
    void Type(const std::string& text) {
        for (char c : text) dialog.rowsArea.InputEvent(MakeKeyEvent(c, 0, String(std::string(1, c))));
    }
    // Facades 1 and 2 grouped as "North" with the "Group" button.
    void GroupNorth() {
        ManagerRowsArea& rows = dialog.rowsArea;
        ClickZone(rows, kZoneName, Row("Facade 1"));
        ClickZone(rows, kZoneName, Row("Facade 2"), false, QUALIFIER_SHIFT);
        ScriptTextAnswers({String("North")});
        ClickZone(dialog.actionBar, kListActionGroup, 0);
    }
    // Facades 1 and 2 grouped as "North", Facade 3 renamed in place.
    void GroupAndRename() {
        ManagerRowsArea& rows = dialog.rowsArea;
        GroupNorth();
        ClickZone(rows, kZoneName, Row("Facade 3"), true);
        ASSERT_TRUE(rows.rename.active);
        Type("Facade 3 spare");
    }

    BaseDocument* doc = nullptr;
    ProjectorManagerDialog dialog;
};

TEST_F(ManagerWindowTest, WorkedByHandSurvivesSaveAndReopen) {
    EXPECT_EQ(dialog.GetTitle().Utf8(), "Projector Manager");
    EXPECT_EQ(dialog.WindowSize().width, 500);
    EXPECT_EQ(dialog.WindowSize().height, 560);
    EXPECT_EQ(dialog.TimerPeriod(), kManagerTimerMs);
    GroupAndRename();
    dialog.rowsArea.InputEvent(MakeKeyEvent(kKeyEnter));
    EXPECT_FALSE(dialog.rowsArea.rename.active);
    ClickZone(dialog.rowsArea, kZoneExpander, Row("North"));
    ASSERT_EQ(dialog.rows.size(), 3u);
    EXPECT_TRUE(dialog.rows[0].collapsed);
    EXPECT_EQ(dialog.rows[0].memberCount, 2);
    EXPECT_EQ(dialog.rows[1].name, "Facade 3 spare");

    const std::filesystem::path copy = folder_.path() / "facade_copy.json";
    String error;
    ASSERT_TRUE(SaveDocument(doc, Filename::FromPath(copy), &error)) << error.Utf8();
    BaseDocument* reopened = Open(copy);
    ASSERT_NE(reopened, nullptr);
    dialog.Rebuild();
    ASSERT_EQ(dialog.rows.size(), 3u);
    EXPECT_EQ(dialog.rows[0].name, "North");
    EXPECT_TRUE(dialog.rows[0].collapsed);
    EXPECT_EQ(dialog.rows[1].name, "Facade 3 spare");
    EXPECT_EQ(dialog.rows[2].name, "Facade 4");
}

// The window as a person sees it: a group, a lock, a solo and a rename under way.
TEST_F(ManagerWindowTest, PictureOfTheWindow) {
    SetProjectorRowFlag(ListDocumentProjectors(doc)[3], kRowSolo, true);
    ApplySoloToDocument(doc);
    dialog.Rebuild();
    ClickZone(dialog.rowsArea, kZoneLock, Row("Facade 3"), false);
    // The lock was sent as a sweep start: the row is locked now.
    GroupAndRename();
    BaseBitmap picture;
    ASSERT_TRUE(dialog.DrawDialog(picture));
    EXPECT_EQ(picture.GetBw(), 500);
    EXPECT_EQ(picture.GetBh(), 560);
    const std::filesystem::path folder = std::filesystem::path(HALYX_TEST_OUTPUT_DIR) / "manager";
    std::filesystem::create_directories(folder);
    EXPECT_EQ(picture.Save(Filename::FromPath(folder / "manager_window.png"), kImageFormatPng),
              ImageResult::Ok);
    EXPECT_TRUE(dialog.rows[static_cast<std::size_t>(Row("Facade 3"))].lock);
}

// Whether the area drew the text whole, or cut short with "..." at its end.
bool DrewTextOrItsStart(const GeUserArea& area, const std::string& text) {
    for (const DrawnText& t : area.DrawnTexts()) {
        const std::string& drawn = t.text.Utf8();
        if (drawn == text) return true;
        if (drawn.size() > 3 && drawn.compare(drawn.size() - 3, 3, "...") == 0 &&
            text.compare(0, drawn.size() - 3, drawn, 0, drawn.size() - 3) == 0)
            return true;
    }
    return false;
}

// The outdoor facade as a person checks the window, at the interface's scale and at twice it (every font
// doubled): Facades 1 and 2 grouped as "North", Facade 3 locked, Facade 4 soloed, the view looking through
// Facade 2. The rows show the evaluated venue's catalogue texts and casing colours, the header the window's
// own count.
TEST_F(ManagerWindowTest, PicturesOfTheFacadeAtTwoScales) {
    const struct {
        Int32 font;
        Float pixels;  // the standard height
    } fonts[] = {{FONT_DEFAULT, 14.0}, {FONT_STANDARD, 12.0}, {FONT_BOLD, 12.0},
                 {FONT_LABEL, 11.0},   {FONT_STRONG, 14.0},   {FONT_CAPTION, 10.0}};
    for (const Int32 scale : {1, 2}) {
        SCOPED_TRACE(scale);
        dialog.Close();
        for (const auto& f : fonts) SetFontPixelHeightForTest(f.font, f.pixels * scale);
        ASSERT_TRUE(
            dialog.Open(DLG_TYPE::ASYNC, kProjectorManagerCommandId, -1, -1, 520 * scale, 300 * scale));
        // Done once; the window opened again at twice the scale shows the same scene.
        if (scale == 1) {
            GroupNorth();
            ClickZone(dialog.rowsArea, kZoneLock, Row("Facade 3"));
            ClickZone(dialog.rowsArea, kZoneSolo, Row("Facade 4"));
            ClickZone(dialog.rowsArea, kZoneCamera, Row("Facade 2"));
        }
        BaseBitmap picture;
        ASSERT_TRUE(dialog.DrawDialog(picture));
        EXPECT_EQ(picture.GetBw(), 520 * scale);

        const std::vector<DrawnText>& head = dialog.headerArea.DrawnTexts();
        EXPECT_TRUE(std::any_of(head.begin(), head.end(),
                                [](const DrawnText& t) { return t.text.Utf8() == "1 / 4 ON"; }));
        ASSERT_EQ(dialog.rows.size(), 5u);
        EXPECT_EQ(dialog.rows[0].name, "North");
        EXPECT_EQ(dialog.rows[0].memberCount, 2);
        const auto row_of = [this](const char* name) {
            return dialog.rows.at(static_cast<std::size_t>(Row(name)));
        };
        EXPECT_TRUE(row_of("Facade 3").lock);
        EXPECT_TRUE(row_of("Facade 4").solo);
        EXPECT_TRUE(row_of("Facade 2").lookedThrough);
        const LayoutRect area = dialog.GadgetRect(kManagerRowsGadget);
        for (std::size_t i = 1; i < dialog.rows.size(); ++i) {
            const ManagerRow& row = dialog.rows[i];
            SCOPED_TRACE(row.name);
            EXPECT_FALSE(row.detail.empty());
            EXPECT_TRUE(DrewTextOrItsStart(dialog.rowsArea, row.detail));
            // The swatch shows the casing's colour.
            const auto [x, y] = ZoneCentre(dialog.rowsArea, kZoneColour, static_cast<Int32>(i));
            Int32 r = 0, g = 0, b = 0;
            picture.GetPixel(area.x + x, area.y + y, r, g, b);
            EXPECT_NEAR(r, row.casingColour.x * 255.0, 1.5);
            EXPECT_NEAR(g, row.casingColour.y * 255.0, 1.5);
            EXPECT_NEAR(b, row.casingColour.z * 255.0, 1.5);
        }
        const std::filesystem::path folder = std::filesystem::path(HALYX_TEST_OUTPUT_DIR) / "manager";
        std::filesystem::create_directories(folder);
        const char* name = scale == 1 ? "manager_list.png" : "manager_list_2x.png";
        EXPECT_EQ(picture.Save(Filename::FromPath(folder / name), kImageFormatPng), ImageResult::Ok);
    }
}

}  // namespace
}  // namespace cinema
