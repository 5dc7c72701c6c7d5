// The "Projector Manager" window opened as the command opens it and worked with the mouse and the keys, as a
// new user would: group two projectors, rename one in place, collapse the group, save and reopen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "halyx_build_paths.h"
#include "host/bitmap.h"
#include "host/dialogs.h"
#include "host/input_events.h"
#include "host/plugins.h"
#include "host/scene_file.h"
#include "host/user_area.h"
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
        ReportVenueTest::TearDown();
    }
    // A left click at a point of an area (area pixels), sent as the host sends it.
    static void Click(GeUserArea& area, Int32 x, Int32 y, bool double_click = false, Int32 qualifiers = 0) {
        area.Local2Global(&x, &y);
        area.InputEvent(MakeMouseEvent(x, y, double_click, qualifiers));
    }
    // The middle of the zone of that kind and row, in area pixels.
    static std::pair<Int32, Int32> ZoneCentre(const ConfigListArea& area, Int32 kind, Int32 value) {
        for (const ListHitZone& z : area.zones) {
            if (z.kind == kind && z.value == value) return {(z.x1 + z.x2) / 2, (z.y1 + z.y2) / 2};
        }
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
    // Facades 1 and 2 grouped as "North" with the "Group" button, Facade 3 renamed in place.
    void GroupAndRename() {
        ManagerRowsArea& rows = dialog.rowsArea;
        ClickZone(rows, kZoneName, Row("Facade 1"));
        ClickZone(rows, kZoneName, Row("Facade 2"), false, QUALIFIER_SHIFT);
        ScriptTextAnswers({String("North")});
        ClickZone(dialog.actionBar, kListActionGroup, 0);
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

}  // namespace
}  // namespace cinema
