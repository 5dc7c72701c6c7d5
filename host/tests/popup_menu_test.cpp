#include "host/popup_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/custom_gui.h"

namespace cinema {
namespace {

class PopupMenuTest : public ::testing::Test {
protected:
    void SetUp() override { ClearShownPopupMenus(); }
    void TearDown() override { ClearShownPopupMenus(); }
};

// A projector row's menu: an entry, a separator, a submenu of groups, a checked and a disabled entry, and
// the last entry after a second separator.
BaseContainer RowMenu() {
    BaseContainer menu;
    menu.InsData(900100, String("Rename..."));
    menu.InsData(0, String());
    BaseContainer groups;
    groups.InsData(kPopupMenuTitle, String("Move to"));
    groups.InsData(900106, String("\"Stage left\""));
    groups.InsData(900107, String("\"Balcony\"&c&"));
    menu.InsData(900001, GeData(groups));
    menu.InsData(900103, String("Delete group&d&"));
    menu.InsData(0, String());
    menu.InsData(900102, String("Remove from group"));
    return menu;
}

TEST_F(PopupMenuTest, RecordsEveryEntryInMenuOrder) {
    EXPECT_EQ(ShowPopupMenu(nullptr, MOUSEPOS, MOUSEPOS, RowMenu(), 584), 0);  // no script: dismissed
    const std::vector<ShownPopupMenu> shown = ShownPopupMenus();
    ASSERT_EQ(shown.size(), 1u);
    const ShownPopupMenu& m = shown[0];
    EXPECT_EQ(m.x, MOUSEPOS);
    EXPECT_EQ(m.y, MOUSEPOS);
    EXPECT_EQ(m.flags, 584);
    EXPECT_FALSE(m.has_dialog);
    EXPECT_FALSE(m.scripted.has_value());
    EXPECT_EQ(m.answer, 0);
    const struct {
        Int32 id;
        const char* text;
        const char* submenu;
        bool separator, is_submenu, checked, disabled;
    } rows[] = {
        {900100, "Rename...", "", false, false, false, false},
        {0, "", "", true, false, false, false},
        {900001, "Move to", "", false, true, false, false},
        {900106, "\"Stage left\"", "Move to", false, false, false, false},
        {900107, "\"Balcony\"&c&", "Move to", false, false, true, false},
        {900103, "Delete group&d&", "", false, false, false, true},
        {0, "", "", true, false, false, false},
        {900102, "Remove from group", "", false, false, false, false},
    };
    ASSERT_EQ(m.entries.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const PopupMenuEntry& e = m.entries[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(e.id, rows[i].id);
        EXPECT_EQ(e.text, rows[i].text);
        EXPECT_EQ(e.submenu, rows[i].submenu);
        EXPECT_EQ(e.separator, rows[i].separator);
        EXPECT_EQ(e.is_submenu, rows[i].is_submenu);
        EXPECT_EQ(e.checked, rows[i].checked);
        EXPECT_EQ(e.disabled, rows[i].disabled);
    }
}

TEST_F(PopupMenuTest, ScriptedAnswersAreTakenInOrderAndOnlyEnabledEntriesAreChosen) {
    const struct {
        Int32 scripted;
        Int32 answer;
        Int32 main_id;
    } rows[] = {
        {900102, 900102, 900102},  // a top-level entry
        {900107, 900107, 900001},  // inside the submenu; its top-level entry is the submenu
        {900107, 900107, 900001},  // a checked entry can be chosen
        {900001, 0, 0},            // the submenu's own entry
        {0, 0, 0},                 // the separators' id: dismissed
        {900103, 0, 0},            // disabled
        {123456, 0, 0},            // not in the menu
        {1, 0, 0},                 // the submenu's title id is no entry
    };
    std::vector<Int32> answers;
    for (const auto& row : rows) answers.push_back(row.scripted);
    ScriptPopupMenuAnswers(answers);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scripted);
        Int32 main_id = -1;
        EXPECT_EQ(ShowPopupMenu(nullptr, 40, 60, RowMenu(), 584, &main_id), row.answer);
        EXPECT_EQ(main_id, row.main_id);
    }
    const std::vector<ShownPopupMenu> shown = ShownPopupMenus();
    ASSERT_EQ(shown.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        ASSERT_TRUE(shown[i].scripted.has_value());
        EXPECT_EQ(*shown[i].scripted, rows[i].scripted);  // recorded as given, also when it answered 0
        EXPECT_EQ(shown[i].answer, rows[i].answer);
        EXPECT_EQ(shown[i].x, 40);
    }
    // The script is used up: the next menu is dismissed.
    EXPECT_EQ(ShowPopupMenu(nullptr, MOUSEPOS, MOUSEPOS, RowMenu(), 584), 0);
    EXPECT_FALSE(ShownPopupMenus().back().scripted.has_value());
}

TEST_F(PopupMenuTest, QueuedAnswersFollowTheScriptAndClearingForgetsBoth) {
    ScriptPopupMenuAnswers({900100});
    QueuePopupMenuAnswer(900106);
    EXPECT_EQ(ShowPopupMenu(nullptr, 0, 0, RowMenu(), 0), 900100);
    EXPECT_EQ(ShowPopupMenu(nullptr, 0, 0, RowMenu(), 0), 900106);
    QueuePopupMenuAnswer(900102);
    ClearShownPopupMenus();
    EXPECT_TRUE(ShownPopupMenus().empty());
    EXPECT_EQ(ShowPopupMenu(nullptr, 0, 0, RowMenu(), 0), 0);
}

TEST_F(PopupMenuTest, SubmenusNestedTooDeepAreLeftOut) {
    // A chain of submenus one level deeper than shown: the innermost entry is not offered.
    BaseContainer inner;
    inner.InsData(kPopupMenuTitle, String("level"));
    inner.InsData(777, String("deepest"));
    for (int level = 0; level < kMaxPopupMenuDepth; ++level) {
        BaseContainer outer;
        outer.InsData(kPopupMenuTitle, String("level"));
        outer.InsData(800000 + level, GeData(inner));
        inner = outer;
    }
    BaseContainer menu;
    menu.InsData(900000, GeData(inner));
    ScriptPopupMenuAnswers({777});
    EXPECT_EQ(ShowPopupMenu(nullptr, 0, 0, menu, 584), 0);
    EXPECT_EQ(ShownPopupMenus()[0].entries.size(), std::size_t(kMaxPopupMenuDepth));
}

}  // namespace
}  // namespace cinema
