// The search window's menus, pins, "Reset" and panel edges on the sample catalogue, through the dialog as its
// areas' actions reach it, and pictures of the compare and results pages for a person to look at
// (search_compare.png, search_detail.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "catalog_fixture.h"
#include "database_access.h"
#include "halyx_build_paths.h"
#include "host/bitmap.h"
#include "host/dialog_script.h"
#include "host/dialogs.h"
#include "host/popup_menu.h"
#include "preferences.h"
#include "ui/search/comparison.h"
#include "ui/search/model_selection.h"
#include "ui/search/pins_and_panels.h"
#include "ui/search/search_command.h"
#include "ui/search/search_menus.h"
#include "ui/search/search_window.h"

namespace cinema {
namespace {

using testing::kOrvel8;
constexpr Int32 kLysa7 = 8;
const std::string kBullet = "\xE2\x80\xA2 ";

// A search window that runs a probe when the script gives it the OK command, while it is open and laid out.
class ProbedSearchDialog : public SearchDialog {
public:
    bool Command(Int32 id, const BaseContainer& msg) override {
        if (id == IDC_OK && probe) {
            probe();
            return true;
        }
        return SearchDialog::Command(id, msg);
    }
    std::function<void()> probe;
};

class SearchPanelsWindowTest : public testing::SampleCatalogueTest {
protected:
    void SetUp() override {
        SampleCatalogueTest::SetUp();
        ClearShownPopupMenus();
        ClearShownDialogs();
        dialog_.state.database = AcquireProjectorDatabase();
        ASSERT_NE(dialog_.state.database, nullptr);
        dialog_.state.databaseAvailable = true;
        RunSearchQuery(dialog_);
    }
    void TearDown() override {
        ClearShownPopupMenus();
        ClearShownDialogs();
        SampleCatalogueTest::TearDown();
    }
    // The message an area sends, handed to the command handler.
    bool Action(Int32 gadget, Int32 action, Int32 value = 0, Int32 value2 = 0) {
        BaseContainer msg(BFM_ACTION);
        msg.SetInt32(BFM_ACTION_ID, gadget);
        msg.SetInt32(kAreaActionCode, action);
        msg.SetInt32(kAreaActionValue, value);
        msg.SetInt32(kAreaActionValue2, value2);
        return dialog_.Command(gadget, msg);
    }
    // Opens the window 1240 x 860 and runs the probe inside it, laid out.
    static void WhileOpen(const std::function<void(SearchDialog&)>& probe) {
        ProbedSearchDialog window;
        window.probe = [&] { probe(window); };
        DialogStep step;
        step.kind = DialogStepKind::Command;
        step.gadget = IDC_OK;
        ScriptDialog(kSearchCommandId, {step});
        ASSERT_TRUE(window.Open(DLG_TYPE::MODAL_RESIZEABLE, kSearchCommandId, -1, -1, kSearchWindowWidth,
                                kSearchWindowHeight));
    }
    static std::vector<std::string> Texts(const ShownPopupMenu& menu) {
        std::vector<std::string> texts;
        for (const PopupMenuEntry& e : menu.entries) texts.push_back(e.text);
        return texts;
    }
    static void SavePicture(SearchDialog& window, const std::string& name) {
        BaseBitmap picture;
        ASSERT_TRUE(window.DrawDialog(picture));
        EXPECT_EQ(picture.GetBw(), kSearchWindowWidth);
        EXPECT_EQ(picture.GetBh(), kSearchWindowHeight);
        const std::filesystem::path out(HALYX_TEST_OUTPUT_DIR);
        std::filesystem::create_directories(out);
        EXPECT_EQ(picture.Save(Filename::FromPath(out / name), kImageFormatPng), ImageResult::Ok) << name;
    }

    SearchDialog dialog_;
};

TEST_F(SearchPanelsWindowTest, TheColumnMenuTogglesColumnsAndKeepsTheSortValid) {
    SearchState& state = dialog_.state;
    ScriptPopupMenuAnswers({900612});
    ShowColumnMenu(dialog_, -1);
    ASSERT_EQ(ShownPopupMenus().size(), 1u);
    const ShownPopupMenu menu = ShownPopupMenus()[0];
    EXPECT_EQ(menu.flags, 584);
    const std::vector<std::string> texts = Texts(menu);
    ASSERT_EQ(texts.size(), 26u);
    EXPECT_EQ(texts[0], "Add all");
    EXPECT_EQ(texts[1], "Remove all");
    EXPECT_EQ(texts[2], "Brand");
    EXPECT_EQ(texts[4], kBullet + "Lumens");
    EXPECT_EQ(texts[7], kBullet + "Resolution");
    EXPECT_EQ(texts[25], "Throw range");
    EXPECT_EQ(menu.entries[13].id, 900612);
    // "Power" added with an automatic width, and shown by the table.
    EXPECT_EQ(state.resultColumns, (std::vector<std::int32_t>{3, 6, 12}));
    EXPECT_EQ(state.columnWidths, (std::vector<std::int32_t>{0, 0, 0}));
    ASSERT_EQ(dialog_.resultsArea.columns.size(), 3u);
    EXPECT_EQ(dialog_.resultsArea.columns[2].label, "Power");

    // Removing the sorted "Lumens" sorts by model name ascending.
    ScriptPopupMenuAnswers({900603});
    ShowColumnMenu(dialog_, 3);
    EXPECT_EQ(state.resultColumns, (std::vector<std::int32_t>{6, 12}));
    EXPECT_EQ(dialog_.resultsArea.sortColumn, 0);
    EXPECT_TRUE(dialog_.resultsArea.sortAscending);
    // "Add all" while sorted by name descending leaves name ascending; "Remove all" leaves no widths.
    state.sortAscending = false;
    ScriptPopupMenuAnswers({900627, 900628});
    ShowColumnMenu(dialog_, -1);
    EXPECT_EQ(state.resultColumns.size(), 24u);
    EXPECT_EQ(state.sortColumn, 0);
    EXPECT_TRUE(state.sortAscending);
    // Sorted by lumens, "Remove all" leaves the model name alone: sorted by it, ascending.
    Action(kSearchResultsArea, 7, 3);
    EXPECT_EQ(state.sortColumn, 3);
    ShowColumnMenu(dialog_, -1);
    EXPECT_TRUE(state.resultColumns.empty());
    EXPECT_TRUE(state.columnWidths.empty());
    EXPECT_EQ(state.sortColumn, 0);
    EXPECT_TRUE(dialog_.resultsArea.columns.empty());

    // A dismissed menu, or an id the menu does not hold, changes nothing.
    state.resultColumns = {3};
    state.columnWidths = {70};
    ScriptPopupMenuAnswers({0, 900625});
    ShowColumnMenu(dialog_, -1);
    ShowColumnMenu(dialog_, -1);
    EXPECT_EQ(state.resultColumns, (std::vector<std::int32_t>{3}));
    EXPECT_EQ(state.columnWidths, (std::vector<std::int32_t>{70}));
}

TEST_F(SearchPanelsWindowTest, TheFieldMenuInsertsTheChosenKey) {
    WhileOpen([&](SearchDialog& w) {
        w.SetString(kSearchTextField, String("lumens>5000"));
        ScriptPopupMenuAnswers({900113});
        BaseContainer fields(BFM_ACTION);
        fields.SetInt32(kAreaActionCode, 18);
        ASSERT_TRUE(w.Command(kSearchToolButtons, fields));
        ASSERT_EQ(ShownPopupMenus().size(), 1u);
        const ShownPopupMenu menu = ShownPopupMenus()[0];
        std::vector<std::string> submenus;
        for (const PopupMenuEntry& e : menu.entries) {
            if (e.is_submenu) submenus.push_back(e.text);
        }
        EXPECT_EQ(submenus, (std::vector<std::string>{"Projector - Text", "Projector - Numbers",
                                                      "Projector - Options", "Lenses"}));
        const std::vector<std::string> texts = Texts(menu);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "brand:   Brand"), texts.end());
        EXPECT_EQ(QueryText(w), "lumens>5000 weight=");
        EXPECT_EQ(w.FocusedGadget(), kSearchTextField);
        // Dismissed: the line stays.
        ASSERT_TRUE(w.Command(kSearchToolButtons, fields));
        EXPECT_EQ(QueryText(w), "lumens>5000 weight=");
    });
}

TEST_F(SearchPanelsWindowTest, TheLevelMenuOffersTheOtherFieldsUntilTheTreeIsFull) {
    ScriptPopupMenuAnswers({900226});
    ASSERT_TRUE(Action(kSearchGroupingArea, 9));
    ASSERT_EQ(ShownPopupMenus().size(), 1u);
    const std::vector<std::string> texts = Texts(ShownPopupMenus()[0]);
    EXPECT_EQ(texts.size(), 24u);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Brightness band"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Power band"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Brand"), texts.end());
    EXPECT_EQ(dialog_.state.groupLevels, (std::vector<std::int32_t>{1, 6, 26}));
    EXPECT_EQ(dialog_.groupingArea.levelLabels.size(), 3u);

    // A full tree: the message alone, no menu.
    ASSERT_TRUE(Action(kSearchGroupingArea, 9));
    EXPECT_EQ(ShownPopupMenus().size(), 1u);
    ASSERT_EQ(ShownDialogs().size(), 1u);
    EXPECT_EQ(ShownDialogs()[0].text, "Three levels is as deep as the tree goes. Drop one to add another.");
    EXPECT_EQ(dialog_.state.groupLevels.size(), 3u);
}

TEST_F(SearchPanelsWindowTest, PinsFillTheCompareTabAndTheSheet) {
    ASSERT_TRUE(Action(kSearchResultsArea, 4, kOrvel8));
    ASSERT_TRUE(Action(kSearchResultsArea, 4, kLysa7));
    EXPECT_EQ(dialog_.tabsArea.pinCount, 2);
    ASSERT_EQ(dialog_.compareSheetArea.pins.size(), 2u);
    EXPECT_EQ(dialog_.compareSheetArea.pins[0].name, "Orvel 8");
    EXPECT_EQ(dialog_.compareSheetArea.rows.back().label, "Throw coverage");
    const auto pinned = std::count_if(dialog_.resultsArea.rows.begin(), dialog_.resultsArea.rows.end(),
                                      [](const ResultRow& r) { return r.pinned; });
    EXPECT_EQ(pinned, 2);

    // Pinning twice changes and redraws nothing.
    const Int32 sheet_redraws = dialog_.compareSheetArea.RedrawRequests();
    const Int32 tab_redraws = dialog_.tabsArea.RedrawRequests();
    SetModelPinned(dialog_, kOrvel8, true);
    EXPECT_EQ(dialog_.state.pinnedModels, (std::vector<std::int32_t>{kOrvel8, kLysa7}));
    EXPECT_EQ(dialog_.compareSheetArea.RedrawRequests(), sheet_redraws);
    EXPECT_EQ(dialog_.tabsArea.RedrawRequests(), tab_redraws);

    // "Differences only" drops "Resolution" and keeps "Weight"; the cross unpins; an unknown pin is counted.
    ASSERT_TRUE(Action(kSearchCompareBarArea, 11));
    EXPECT_TRUE(dialog_.compareBarArea.differencesOnly);
    auto has_row = [&](const std::string& label) {
        const auto& rows = dialog_.compareSheetArea.rows;
        return std::any_of(rows.begin(), rows.end(), [&](const CompareRow& r) { return r.label == label; });
    };
    EXPECT_FALSE(has_row("Resolution"));
    EXPECT_TRUE(has_row("Weight"));
    ASSERT_TRUE(Action(kSearchCompareSheetArea, 5, kOrvel8));
    EXPECT_EQ(dialog_.tabsArea.pinCount, 1);
    EXPECT_TRUE(dialog_.compareSheetArea.rows.empty());  // one pin differs from nothing
    SetModelPinned(dialog_, 999999, true);
    EXPECT_EQ(dialog_.tabsArea.pinCount, 2);
    EXPECT_EQ(dialog_.compareSheetArea.pins.size(), 1u);
}

TEST_F(SearchPanelsWindowTest, ResetBringsBackTheFirstSearch) {
    SearchState& state = dialog_.state;
    dialog_.SetString(kSearchTextField, String("brand=corvessa"));
    RunSearchQuery(dialog_);
    SetModelPinned(dialog_, kOrvel8, true);
    Action(kSearchCompareBarArea, 11);
    state.groupLevels = {2};
    state.resultColumns = {12};
    state.columnWidths = {90};
    state.sortColumn = 0;
    state.collapsedGroups = {"Aldrion"};
    dialog_.specListArea.preferredWidth = 300;
    state.specListWidth = 300;
    state.activeTab = 1;
    ASSERT_TRUE(Action(kSearchToolButtons, 19));
    EXPECT_EQ(QueryText(dialog_), "");
    EXPECT_EQ(state.groupLevels, (std::vector<std::int32_t>{1, 6}));
    EXPECT_EQ(state.resultColumns, (std::vector<std::int32_t>{3, 6}));
    EXPECT_EQ(state.columnWidths, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(state.sortColumn, 3);
    EXPECT_FALSE(state.sortAscending);
    EXPECT_TRUE(state.pinnedModels.empty());
    EXPECT_TRUE(dialog_.compareSheetArea.pins.empty());
    EXPECT_FALSE(dialog_.compareBarArea.differencesOnly);
    EXPECT_EQ(state.specListWidth, 0);
    EXPECT_EQ(dialog_.specListArea.preferredWidth, 0);
    EXPECT_EQ(dialog_.lensListArea.preferredWidth, 0);
    EXPECT_EQ(state.activeTab, 0);
    EXPECT_EQ(dialog_.tabsArea.activeTab, 0);
    EXPECT_EQ(dialog_.tabsArea.pinCount, 0);
    EXPECT_EQ(dialog_.tabsArea.resultCount, 41);
    EXPECT_EQ(state.lumensCeiling, LumensCeiling(*state.database));
    // The fresh query selects its first model row again, as every query without a selection does.
    const auto first = std::find_if(dialog_.resultsArea.rows.begin(), dialog_.resultsArea.rows.end(),
                                    [](const ResultRow& r) { return !r.isGroup; });
    ASSERT_NE(first, dialog_.resultsArea.rows.end());
    EXPECT_EQ(state.selectedModelId, first->modelId);
}

TEST_F(SearchPanelsWindowTest, PanelEdgesShowGuidesAndEndWithFixedWidths) {
    WhileOpen([&](SearchDialog& w) {
        const Int32 spec = w.specListArea.GetWidth();
        const Int32 lens = w.lensListArea.GetWidth();
        const Int32 table = w.resultsArea.GetWidth();
        ASSERT_GT(spec, 0);
        ASSERT_GT(table, 320);
        // The right edge 30 pixels out: the guide 30 pixels into the lens list.
        ASSERT_TRUE(w.Command(kSearchSpecListArea, [&] {
            BaseContainer m(BFM_ACTION);
            m.SetInt32(kAreaActionCode, 15);
            m.SetInt32(kAreaActionValue, 1);
            m.SetInt32(kAreaActionValue2, spec + 30);
            return m;
        }()));
        EXPECT_EQ(w.lensListArea.guideX, 30);
        EXPECT_EQ(w.specListArea.guideX, -1);
        EXPECT_EQ(w.resultsArea.guideX, -1);
        // The left edge 30 pixels out: 30 pixels left of the table's right edge; the lens guide goes.
        ShowPanelEdgeGuides(w, 0, spec + 30);
        EXPECT_EQ(w.resultsArea.guideX, table - 30);
        EXPECT_EQ(w.lensListArea.guideX, -1);
        const Int32 redraws = w.resultsArea.RedrawRequests();
        ShowPanelEdgeGuides(w, 0, spec + 30);
        EXPECT_EQ(w.resultsArea.RedrawRequests(), redraws);  // unchanged guides are not redrawn

        // A right-edge end that would leave the lens list under 160 gives it 160; the guides go.
        SetPanelEdge(w, 1, spec + lens - 100);
        EXPECT_EQ(w.resultsArea.guideX, -1);
        EXPECT_EQ(w.state.lensListWidth, 160);
        EXPECT_EQ(w.state.specListWidth, spec + lens - 100);
        EXPECT_EQ(w.specListArea.GetWidth(), spec + lens - 100);
        EXPECT_EQ(w.lensListArea.preferredWidth, 160);
        // The datasheet list under 120 gets 120.
        SetPanelEdge(w, 0, 40);
        EXPECT_EQ(w.state.specListWidth, 120);
        EXPECT_EQ(w.specListArea.GetWidth(), 120);
        // A very wide left-edge drag keeps the table at its minimum inside the window.
        SetPanelEdge(w, 0, 5000);
        EXPECT_GE(w.resultsArea.GetWidth(), 320);
        EXPECT_EQ(w.WindowSize().width, kSearchWindowWidth);
    });
}

TEST_F(SearchPanelsWindowTest, PicturesOfTheComparePageAndTheDetailPanel) {
    ScopedLensLossOverride loss(true);
    WhileOpen([&](SearchDialog& w) {
        SelectModel(w, kOrvel8);
        ASSERT_EQ(w.lensListArea.rows.size(), 6u);
        SavePicture(w, "search_detail.png");
        SetModelPinned(w, kOrvel8, true);
        SetModelPinned(w, kLysa7, true);
        ShowSearchPage(w, 1);
        UpdateTabCounts(w);
        SavePicture(w, "search_compare.png");
        EXPECT_EQ(w.tabsArea.pinCount, 2);
    });
}

}  // namespace
}  // namespace cinema
