// A window is painted when it opens and when its layout changes: user areas that build their clickable zones
// while they draw take scripted clicks before anything asked for a picture, and a menu answer reaches the
// menu its click opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/dialog.h"
#include "host/dialog_script.h"
#include "host/input_events.h"
#include "host/jobs.h"
#include "host/popup_menu.h"
#include "host/user_area.h"
#include "scripted_steps.h"

namespace cinema {
namespace {

constexpr Int32 kWindowId = 1069548;
constexpr Int32 kButtons = 1023;
constexpr Int32 kTable = 1015;
constexpr Int32 kSideGroup = 1031;
constexpr Int32 kSide = 1017;

// A button over the right half of the area, placed while it draws, as the plugin's areas do; a press on it
// opens a menu and logs the answer.
class ZonedArea : public GeUserArea {
public:
    explicit ZonedArea(std::string name_) : name(std::move(name_)) {}
    bool GetMinSize(Int32& width, Int32& height) override {
        width = 100;
        height = 40;
        return true;
    }
    void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
        ++draws;
        zone_x = GetWidth() / 2;
        zone_width = GetWidth() - zone_x;
    }
    bool InputEvent(const BaseContainer& msg) override {
        Int32 x = msg.GetInt32(BFM_INPUT_X);
        Int32 y = msg.GetInt32(BFM_INPUT_Y);
        Global2Local(&x, &y);
        if (x < zone_x || x >= zone_x + zone_width) {
            log.push_back(name + " missed");
            return false;
        }
        BaseContainer menu;
        menu.SetString(7, String("Seven"));
        menu.SetString(9, String("Nine"));
        log.push_back(name + " menu " +
                      std::to_string(ShowPopupMenu(GetDialog(), MOUSEPOS, MOUSEPOS, menu, 0)));
        return true;
    }
    std::string name;
    Int32 zone_x = 0;
    Int32 zone_width = 0;
    int draws = 0;
    std::vector<std::string> log;
};

class ZonedWindow : public GeDialog {
public:
    bool CreateLayout() override {
        AddUserArea(kButtons, BFH_SCALEFIT);
        AttachUserArea(buttons, kButtons, 0);
        GroupBegin(0, BFH_SCALEFIT | BFV_SCALEFIT, 2, 0, String(), 0);
        AddUserArea(kTable, BFH_SCALEFIT | BFV_SCALEFIT);
        AttachUserArea(table, kTable, 0);
        GroupBegin(kSideGroup, BFV_SCALEFIT, 1, 0, String(), 0);
        AddUserArea(kSide, BFV_SCALEFIT, 200, 0);
        AttachUserArea(side, kSide, 0);
        GroupEnd();
        GroupEnd();
        return true;
    }
    bool InitValues() override {
        HideElement(kSideGroup, true);
        return true;
    }
    ZonedArea buttons{"buttons"};
    ZonedArea table{"table"};
    ZonedArea side{"side"};
};

using DialogPainted = OpenWindowTest<ZonedWindow, kWindowId, 800, 400>;

TEST_F(DialogPainted, EveryShownAreaIsDrawnInItsPlaceWhenTheWindowOpens) {
    EXPECT_EQ(window.buttons.draws, 1);
    EXPECT_EQ(window.table.draws, 1);
    EXPECT_EQ(window.side.draws, 0) << "a hidden area is not drawn";
    EXPECT_EQ(window.buttons.zone_x, window.GadgetRect(kButtons).width / 2);
    EXPECT_EQ(window.buttons.GetBitmap().GetBw(), window.GadgetRect(kButtons).width);
}

TEST_F(DialogPainted, AClickBeforeAnyPictureHitsAndItsMenuTakesItsAnswer) {
    const Int32 width = window.GadgetRect(kButtons).width;
    Run(R"({"area": 1023, "x": )" + std::to_string(width - 10) + R"(, "y": 10}, {"menu": 7},
           {"area": 1015, "x": 5, "y": 5}, {"area": 1015, "x": )" +
        std::to_string(window.GadgetRect(kTable).width - 5) + R"(, "y": 5}, {"menu": 9})");
    EXPECT_TRUE(DialogScriptFailure().empty()) << DialogScriptFailure();
    EXPECT_EQ(window.buttons.log, (std::vector<std::string>{"buttons menu 7"}));
    EXPECT_EQ(window.table.log, (std::vector<std::string>{"table missed", "table menu 9"}));
}

TEST_F(DialogPainted, ALayoutChangeDrawsTheAreasAgainAtTheirNewSize) {
    const Int32 wide = window.GadgetRect(kTable).width;
    window.HideElement(kSideGroup, false);
    ASSERT_TRUE(window.LayoutChanged(kSideGroup));
    const Int32 narrow = window.GadgetRect(kTable).width;
    ASSERT_LT(narrow, wide);
    EXPECT_EQ(window.side.draws, 1);
    EXPECT_EQ(window.table.zone_x, narrow / 2);
    // The zone follows the new width: a press at the area's new right edge hits it.
    Run(R"({"area": 1015, "x": )" + std::to_string(narrow - 3) + R"(, "y": 5}, {"menu": 7})");
    EXPECT_EQ(window.table.log, (std::vector<std::string>{"table menu 7"}));
}

}  // namespace
}  // namespace cinema
