// The "Projector Search" window as a user drives it on the sample catalogue: what it shows when it opens,
// the typed query moving the brand combo and lumens gadgets, the gadgets rewriting the query, a field
// appended from the "Fields" menu, adding a model by a double click, re-opening, the window without a
// catalogue, the change message after a lens-loss change, and a picture of the whole window.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "catalog_fixture.h"
#include "host/attribute_manager.h"
#include "host/bitmap.h"
#include "host/custom_gui.h"
#include "host/dialog_script.h"
#include "host/events.h"
#include "host/jobs.h"
#include "host/plugins.h"
#include "host/popup_menu.h"
#include "preferences.h"
#include "registration.h"
#include "ui/search/menu_choices.h"
#include "ui/search/search_actions.h"
#include "ui/search/search_command.h"
#include "ui/search/search_window.h"

namespace cinema {
namespace {

// Drives the search window through the command that opens it. SetUp registers that command afresh
// and keeps a pointer to it. Open() executes it and hands back its dialog, and the helpers then
// act on that dialog as a user would: through field changes, area actions, or scripted typing and
// clicks. The reading helpers take what the gadgets and areas currently hold, so a test compares
// what a person would see as well as the dialog's state. Popup menus, queued jobs and scripts live
// outside the dialog, so a test that uses them drains or clears them itself.
class SearchWindowTest : public testing::SampleCatalogueTest {
protected:
    // The registry is emptied before registering, so that Find() can only return this test's
    // command. The static_cast is unchecked and relies on RegisterSearchCommand() putting a
    // SearchCommand under kSearchCommandId. A failed ASSERT here makes GoogleTest skip the test
    // body, so the bodies may use command_ without testing it for null.
    void SetUp() override {
        SampleCatalogueTest::SetUp();
        PluginRegistry::Instance().Clear();
        ASSERT_TRUE(RegisterSearchCommand());
        const auto plugin = PluginRegistry::Instance().Find(PluginKind::Command, kSearchCommandId);
        ASSERT_TRUE(plugin && plugin->command);
        command_ = static_cast<SearchCommand*>(plugin->command.get());
    }
    // Windows close while the command behind them is still registered. command_ is a raw pointer
    // that keeps nothing alive, so neither it nor a dialog reference taken from it may be used
    // once the registry is cleared.
    void TearDown() override {
        CloseOpenDialogs();
        PluginRegistry::Instance().Clear();
        SampleCatalogueTest::TearDown();
    }
    // Each call returns the dialog of the one registered command, which is why tests call Open() a
    // second time, ignore the result and go on with their first reference. The checks are EXPECT
    // and not ASSERT because GoogleTest's fatal assertions only compile in functions that return
    // void.
    SearchDialog& Open() {
        EXPECT_TRUE(command_->Execute(document_));
        EXPECT_TRUE(command_->Dialog().IsOpen());
        return command_->Dialog();
    }
    static std::string Text(const SearchDialog& dialog, Int32 id) {
        String text;
        dialog.GetString(id, text);
        return text.Utf8();
    }
    // A gadget that cannot be read fails the test with its id and yields -1, which lies outside
    // both the combo entries and the lumens range and so cannot pass for a real value.
    static Int32 Value(const SearchDialog& dialog, Int32 id) {
        Int32 value = -1;
        EXPECT_TRUE(dialog.GetInt32(id, value)) << id;
        return value;
    }
    // The four lumens gadgets: minimum field and slider, maximum field and slider.
    static std::vector<Int32> Lumens(const SearchDialog& dialog) {
        return {Value(dialog, kSearchLumensMinField), Value(dialog, kSearchLumensMinSlider),
                Value(dialog, kSearchLumensMaxField), Value(dialog, kSearchLumensMaxSlider)};
    }
    // The combo's value is an index into state.brandIds, in which place 0 stands for "All brands"
    // and is never looked up. Entry 1 is therefore brandIds.at(1), the first real brand. An index
    // past the end makes at() throw, and an id the database does not know gives "?".
    static std::string ComboBrand(const SearchDialog& dialog) {
        const Int32 entry = Value(dialog, kSearchBrandCombo);
        if (entry <= 0) return "All brands";
        const auto* brand = dialog.state.database->FindBrand(dialog.state.brandIds.at(entry));
        return brand ? brand->Label : "?";
    }
    static std::vector<std::string> Chips(const SearchDialog& dialog) {
        std::vector<std::string> texts;
        for (const FilterChip& chip : dialog.chipArea.chips) texts.push_back(chip.text);
        return texts;
    }
    // Replaces the search line as a paste does: one change of the field.
    static void TypeQuery(SearchDialog& dialog, const std::string& text) {
        // Setting the text is followed by an explicit Command() call for the same gadget, which is
        // how the dialog hears of the change and runs the query. An ASSERT that fails in this
        // helper leaves only the helper, not the calling test.
        ASSERT_TRUE(dialog.SetString(kSearchTextField, String(text)));
        dialog.Command(kSearchTextField, BaseContainer());
    }
    // Types the text into the emptied field one character at a time, a change each.
    static void TypeEachCharacter(SearchDialog& dialog, const std::string& text) {
        // Emptying the field goes through TypeQuery, so the dialog first handles an empty line and
        // the first character is not judged against the results of an earlier query.
        TypeQuery(dialog, "");
        ASSERT_TRUE(dialog.TypeText(kSearchTextField, String(text)));
    }
    // The pointer leads into resultsArea.rows and is good only until those rows change. Fetch it
    // again after a query, a sort or a click instead of keeping it.
    static const ResultRow* SelectedRow(const SearchDialog& dialog) {
        for (const ResultRow& row : dialog.resultsArea.rows)
            if (row.selected) return &row;
        return nullptr;
    }
    // Builds the message an area sends for a click and gives it straight to Command(), bypassing
    // hit rectangles and drawing. The right-button mark is left unset, so this stands for left
    // clicks only. The result is Command()'s own: false means that the dialog did not take the
    // action, as for the tool buttons without a catalogue.
    bool Action(SearchDialog& dialog, Int32 gadget, Int32 action, Int32 value, bool dbl = false) {
        BaseContainer msg(BFM_ACTION);
        msg.SetInt32(BFM_ACTION_ID, gadget);
        msg.SetInt32(kAreaActionCode, action);
        msg.SetInt32(kAreaActionValue, value);
        msg.SetBool(kAreaActionDouble, dbl);
        return dialog.Command(gadget, msg);
    }
    // Runs the dialog-script steps on the open window; they must all be done.
    static void RunSteps(const std::string& steps) {
        // The steps are pasted into a JSON array, so the caller passes bare objects separated by
        // commas, without the outer brackets. The script has to be registered before
        // RunOpenDialogScripts(), which plays it on the window that is already open. An empty
        // failure text together with no pending steps shows that the script ran to its end. The
        // reset lets one test call RunSteps several times without steps left over from the call
        // before.
        DialogScript script;
        std::string error;
        ASSERT_TRUE(
            ParseDialogScript(R"({"dialogs": [{"id": 1069548, "steps": [)" + steps + "]}]}", script, error))
            << error;
        ScriptDialogs(script);
        RunOpenDialogScripts();
        EXPECT_EQ(DialogScriptFailure(), "");
        EXPECT_EQ(PendingDialogSteps(), 0u);
        ResetDialogScripts();
    }
    // The centre of the area's clickable zone of the action (and value), as the area last drew it: a script
    // step's "x", "y".
    static std::string ZoneAt(const SearchUserArea& area, Int32 action, Int32 value = -1) {
        // Takes the first rectangle that fits, while a click is answered by the last one under the
        // pointer, so the zone must not be covered by a later one at its centre. Since x2 and y2
        // are exclusive, the halved sum stays inside: 10 to 60 gives 35. A negative value accepts
        // a zone of the action whatever its value.
        for (const HitRect& r : area.hitRects) {
            if (r.action != action || (value >= 0 && r.value != value)) continue;
            return "\"x\": " + std::to_string((r.x1 + r.x2) / 2) +
                   ", \"y\": " + std::to_string((r.y1 + r.y2) / 2);
        }
        // ADD_FAILURE does not stop the function, so it still returns well-formed step text, with
        // a point outside the area that cannot hit another zone by accident.
        ADD_FAILURE() << "no zone of action " << action << " value " << value;
        return "\"x\": -1, \"y\": -1";
    }
    // The search starts at 1 because place 0 is "All brands". On failure it returns 0, which is
    // itself a valid entry, so the recorded failure is the only sign that the label was not found.
    // The label must match exactly, including case.
    static Int32 BrandEntry(const SearchDialog& dialog, const std::string& label) {
        for (std::size_t i = 1; i < dialog.state.brandIds.size(); ++i)
            if (dialog.state.database->FindBrand(dialog.state.brandIds[i])->Label == label)
                return static_cast<Int32>(i);
        ADD_FAILURE() << "no brand " << label;
        return 0;
    }
    SearchCommand* command_ = nullptr;
};

TEST_F(SearchWindowTest, OpensNonModalOnTheWholeCatalogue) {
    SearchDialog& dialog = Open();
    EXPECT_TRUE(dialog.IsNonModal());
    EXPECT_EQ(dialog.WindowSize().width, kSearchWindowWidth);
    EXPECT_EQ(dialog.WindowSize().height, kSearchWindowHeight);
    EXPECT_EQ(dialog.GetTitle().Utf8(), "Projector Search  [v7 - search and compare]");
    EXPECT_EQ(FindOpenDialog(kSearchCommandId), &dialog);

    ASSERT_TRUE(dialog.headerArea.RedrawArea());
    std::vector<std::string> header;
    for (const DrawnText& t : dialog.headerArea.DrawnTexts()) header.push_back(t.text.Utf8());
    EXPECT_EQ(header,
              (std::vector<std::string>{"Projector Search", "DATABASE v2025.1-sample \xC2\xB7 41 MODELS"}));

    EXPECT_EQ(dialog.state.lumensCeiling, 40000);
    EXPECT_EQ(Lumens(dialog), (std::vector<Int32>{0, 0, 40000, 40000}));
    EXPECT_EQ(ComboBrand(dialog), "All brands");
    std::vector<std::string> brands;
    // The ids are read in combo order and turned into labels, so the sort check below covers the
    // order a user sees and not the order of the ids.
    for (std::size_t i = 1; i < dialog.state.brandIds.size(); ++i)
        brands.push_back(dialog.state.database->FindBrand(dialog.state.brandIds[i])->Label);
    EXPECT_EQ(brands.size(), 6u);
    EXPECT_TRUE(std::is_sorted(brands.begin(), brands.end()));
    EXPECT_EQ(Text(dialog, kSearchCountText), "41 of 41");
    const ResultRow* selected = SelectedRow(dialog);
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->modelName, "Orvel 10");
    // Choosing a brand filters the table, so this comes after the checks of the count and of the
    // first selected model. Entries 0 to 6 exist, which makes 7 the first one that must be
    // refused.
    EXPECT_TRUE(dialog.ChooseEntry(kSearchBrandCombo, 6));
    EXPECT_FALSE(dialog.ChooseEntry(kSearchBrandCombo, 7)) << "six brands after \"All brands\"";
    EXPECT_EQ(dialog.state.activeTab, 0);
    EXPECT_FALSE(dialog.IsHidden(kSearchResultsPage));
    EXPECT_TRUE(dialog.IsHidden(kSearchComparePage));
    EXPECT_TRUE(dialog.mainButtons.statusText.empty());
    EXPECT_TRUE(dialog.mainButtons.buttons[1].enabled) << "a model is selected";

    // One window: executing again brings it forward.
    EXPECT_TRUE(command_->Execute(document_));
    EXPECT_EQ(OpenDialogs().size(), 1u);
}

TEST_F(SearchWindowTest, TypedTermsMoveTheBrandComboAndLumensGadgets) {
    SearchDialog& dialog = Open();
    // Typing letter by letter passes through unfinished terms such as "brand=a" and "lumens>=8",
    // and the query moves the gadgets along the way. The field must still end up exactly as typed:
    // a gadget moved by the query must not write its own term back into the line.
    TypeEachCharacter(dialog, "brand=aldrion lumens>=8000");
    EXPECT_EQ(Text(dialog, kSearchTextField), "brand=aldrion lumens>=8000");
    EXPECT_EQ(Chips(dialog), (std::vector<std::string>{"brand = aldrion", "lumens >= 8 000 lm"}));
    EXPECT_EQ(ComboBrand(dialog), "Aldrion");
    EXPECT_EQ(Lumens(dialog), (std::vector<Int32>{8000, 8000, 40000, 40000}));
    EXPECT_EQ(Text(dialog, kSearchCountText), "3 of 41");
    EXPECT_EQ(dialog.tabsArea.resultCount, 3);

    // Only a complete brand name in a brand term moves the combo, in any case of letters; a part
    // of the name or a bare word still filters but leaves "All brands". A lumens term moves the
    // gadgets when it gives a bound, with > and >= shown alike, while the single value
    // "lumens=9000" leaves the whole range standing.
    const struct {
        const char* line;
        const char* brand;
        std::vector<Int32> lumens;
    } cases[] = {
        {"brand=ALDRION", "Aldrion", {0, 0, 40000, 40000}},
        {"brand=ald", "All brands", {0, 0, 40000, 40000}},
        {"aldrion", "All brands", {0, 0, 40000, 40000}},
        {"lumens=5000-12000", "All brands", {5000, 5000, 12000, 12000}},
        {"lumens<20000", "All brands", {0, 0, 20000, 20000}},
        {"lumens=9000", "All brands", {0, 0, 40000, 40000}},
        {"lumens>5000 lumens<10000", "All brands", {5000, 5000, 10000, 10000}},
        // Huge typed values saturate and are clamped into the gadgets' range.
        {"lumens=-99999999999-99999999999", "All brands", {0, 0, 40000, 40000}},
    };
    // The cases share one window, so each also checks that the previous one leaves nothing behind:
    // after "lumens=5000-12000", the line "lumens<20000" must bring the minimum back to 0.
    for (const auto& c : cases) {
        TypeQuery(dialog, c.line);
        EXPECT_EQ(ComboBrand(dialog), c.brand) << c.line;
        EXPECT_EQ(Lumens(dialog), c.lumens) << c.line;
    }
}

TEST_F(SearchWindowTest, TheGadgetsRewriteTheBrandAndLumensTerms) {
    SearchDialog& dialog = Open();
    // The gadgets write both ends of the range even when only one was changed, hence "0-8000" and
    // not "<8000".
    ASSERT_TRUE(dialog.EnterValue(kSearchLumensMaxField, 8000));
    EXPECT_EQ(Value(dialog, kSearchLumensMaxSlider), 8000);
    EXPECT_EQ(Text(dialog, kSearchTextField), "lumens=0-8000");

    // The minimum slider above the maximum pulls both maximum gadgets up.
    ASSERT_TRUE(dialog.EnterValue(kSearchLumensMinSlider, 12000));
    EXPECT_EQ(Lumens(dialog), (std::vector<Int32>{12000, 12000, 12000, 12000}));
    EXPECT_EQ(Text(dialog, kSearchTextField), "lumens=12000-12000");

    // The new brand term goes to the end of the line, behind the lumens term that is already
    // there.
    ASSERT_TRUE(dialog.ChooseEntry(kSearchBrandCombo, 1));
    const std::string first = dialog.state.database->FindBrand(dialog.state.brandIds[1])->Label;
    EXPECT_EQ(Text(dialog, kSearchTextField), "lumens=12000-12000 brand=" + first);
    EXPECT_EQ(ComboBrand(dialog), first);

    // "All brands" with 0 and the ceiling: both terms go, other words stay.
    TypeQuery(dialog, "zoom brand=" + first + " lumens=12000-12000");
    // Three separate changes, each rewriting the line. With the minimum at 0 the maximum is still
    // 12000, so a lumens term is still needed; only when the maximum reaches the ceiling does the
    // range cover everything and the term disappear.
    ASSERT_TRUE(dialog.ChooseEntry(kSearchBrandCombo, 0));
    ASSERT_TRUE(dialog.EnterValue(kSearchLumensMinField, 0));
    ASSERT_TRUE(dialog.EnterValue(kSearchLumensMaxField, 40000));
    EXPECT_EQ(Text(dialog, kSearchTextField), "zoom");
    EXPECT_EQ(Lumens(dialog), (std::vector<Int32>{0, 0, 40000, 40000}));

    // Values beyond the ceiling are clamped by the gadgets and by their partner.
    ASSERT_TRUE(dialog.EnterValue(kSearchLumensMinField, 1e12));
    EXPECT_EQ(Value(dialog, kSearchLumensMinSlider), 40000);
}

TEST_F(SearchWindowTest, AnAppendedFieldPutsTheCaretAfterItsEqualsSign) {
    SearchDialog& dialog = Open();
    TypeQuery(dialog, "lumens>5000");
    // Copies taken before the append, so the checks below compare with the state of the last query
    // that ran.
    const std::vector<std::string> chips = Chips(dialog);
    const std::size_t matches = dialog.state.matches.size();
    AppendFieldToQuery(dialog, "weight");
    EXPECT_EQ(Text(dialog, kSearchTextField), "lumens>5000 weight=");
    // "lumens>5000" has 11 characters, the separating space makes 12 and "weight=" makes 19, so
    // the next key typed starts the value.
    EXPECT_EQ(dialog.CaretPosition(kSearchTextField), 19);
    EXPECT_EQ(dialog.FocusedGadget(), kSearchTextField);
    EXPECT_EQ(Chips(dialog), chips) << "no query runs";
    EXPECT_EQ(dialog.state.matches.size(), matches);

    TypeQuery(dialog, "");
    // On an empty line no space is put in front, which leaves the caret at 6, the length of
    // "brand=".
    AppendFieldToQuery(dialog, "brand");
    EXPECT_EQ(Text(dialog, kSearchTextField), "brand=");
    EXPECT_EQ(dialog.CaretPosition(kSearchTextField), 6);
}

TEST_F(SearchWindowTest, ADoubleClickAddsTheModelWithItsSettledLensAndCloses) {
    SearchDialog& dialog = Open();
    // A refused queue leaves the window open and adds nothing.
    maxon::FailNextMainThreadJobs(1);
    EXPECT_TRUE(Action(dialog, kSearchResultsArea, 3, testing::kOrvel8, true));
    EXPECT_TRUE(dialog.IsOpen());
    EXPECT_EQ(maxon::PendingMainThreadJobs(), 0u);
    EXPECT_EQ(dialog.state.selectedModelId, testing::kOrvel8);

    // The same double click again, now with a queue that accepts the job. The window closes as
    // soon as the job is queued, before the object exists, so the scene stays empty until
    // RunMainThreadJobs() is called.
    EXPECT_TRUE(Action(dialog, kSearchResultsArea, 3, testing::kOrvel8, true));
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_EQ(maxon::PendingMainThreadJobs(), 1u);
    EXPECT_TRUE(TopObjects().empty()) << "the job inserts when it runs";
    EXPECT_EQ(maxon::RunMainThreadJobs(), 1u);
    ASSERT_EQ(TopObjects().size(), 1u);
    ExpectOrvel8Added(TopObjects()[0]);
}

TEST_F(SearchWindowTest, AnAreasActionMessageReachesTheCommandHandler) {
    SearchDialog& dialog = Open();
    // Unlike the Action() helper, this starts in the area itself, so it also depends on the area
    // being attached to the dialog and carrying its gadget id.
    dialog.resultsArea.SendAreaAction2(7, 6, 0);  // the "Resolution" header
    EXPECT_EQ(dialog.state.sortColumn, 6);
    EXPECT_EQ(dialog.resultsArea.sortColumn, 6);
    dialog.mainButtons.SendAreaAction2(16, 0, 0);  // "Close"
    EXPECT_FALSE(dialog.IsOpen());
}

TEST_F(SearchWindowTest, AddToSceneAndALensDoubleClickAddTheSelection) {
    SearchDialog& dialog = Open();
    // A single click only selects: the window stays open and nothing is added until action 17
    // arrives from the main buttons. Its result is held to the same checks as the double click on
    // a row.
    EXPECT_TRUE(Action(dialog, kSearchResultsArea, 3, testing::kOrvel8));
    EXPECT_TRUE(dialog.IsOpen());
    EXPECT_TRUE(Action(dialog, kSearchMainButtons, 17, 0));
    EXPECT_FALSE(dialog.IsOpen());
    maxon::RunMainThreadJobs();
    ASSERT_EQ(TopObjects().size(), 1u);
    ExpectOrvel8Added(TopObjects()[0]);

    Open();
    // For action 6 the value is a lens id and not a model id, so the model added is the one
    // selected in the window. The object from the first half is still in the scene, which makes
    // two.
    EXPECT_TRUE(Action(dialog, kSearchLensListArea, 6, testing::kStandardZoom, true));
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_EQ(maxon::RunMainThreadJobs(), 1u);
    EXPECT_EQ(TopObjects().size(), 2u);
}

TEST_F(SearchWindowTest, ReopeningKeepsGroupingSortAndPinsButEmptiesTheField) {
    SearchDialog& dialog = Open();
    TypeQuery(dialog, "brand=aldrion");
    EXPECT_TRUE(Action(dialog, kSearchResultsArea, 7, 6));                 // sort by resolution
    // The value is the level's place in the grouping list, not its id: the level left afterwards
    // is "Brand", whose id is 1.
    EXPECT_TRUE(Action(dialog, kSearchGroupingArea, 8, 1));                // drop "Resolution"
    EXPECT_TRUE(Action(dialog, kSearchResultsArea, 4, testing::kOrvel8));  // pin dots
    EXPECT_TRUE(Action(dialog, kSearchResultsArea, 4, 2));
    EXPECT_EQ(dialog.tabsArea.pinCount, 2);
    EXPECT_TRUE(Action(dialog, kSearchMainButtons, 16, 0));  // "Close"
    EXPECT_FALSE(dialog.IsOpen());

    // The query belongs to one opening and is dropped, which brings back the full count, the combo
    // and the lumens range. Sorting, grouping and pins stay in the dialog between openings.
    Open();
    EXPECT_EQ(Text(dialog, kSearchTextField), "");
    EXPECT_EQ(Text(dialog, kSearchCountText), "41 of 41");
    EXPECT_EQ(dialog.state.sortColumn, 6);
    EXPECT_EQ(dialog.state.groupLevels, (std::vector<Int32>{1}));
    EXPECT_EQ(dialog.groupingArea.levelLabels, (std::vector<std::string>{"Brand"}));
    EXPECT_EQ(dialog.tabsArea.pinCount, 2);
    EXPECT_EQ(ComboBrand(dialog), "All brands");
    EXPECT_EQ(Lumens(dialog), (std::vector<Int32>{0, 0, 40000, 40000}));

    // The host's saved layout reopens the same window.
    dialog.Close();
    DialogLayoutData layout{kSearchCommandId, 0, -1, -1, 1400, 900};
    EXPECT_TRUE(RestoreCommandLayout(kSearchCommandId, &layout));
    EXPECT_TRUE(dialog.IsOpen());
    EXPECT_EQ(dialog.WindowSize().width, 1400);
}

TEST_F(SearchWindowTest, WithoutACatalogueTheFiltersAreOffAndOnlyCloseWorks) {
    // The catalogue is switched before Open(), since the window looks for its database when it
    // opens. The same order is used further down to bring the sample catalogue back.
    UseCatalogue(std::filesystem::path(HALYX_TEST_OUTPUT_DIR) / "no-such-catalogue.sqlite");
    SearchDialog& dialog = Open();
    EXPECT_FALSE(dialog.state.databaseAvailable);
    EXPECT_EQ(dialog.mainButtons.statusText,
              "Projector database not found or unreadable. Check the plugin installation.");
    for (const Int32 id : {kSearchTextField, kSearchBrandCombo, kSearchLumensMinField, kSearchLumensMaxField,
                           kSearchLumensMinSlider, kSearchLumensMaxSlider})
        EXPECT_FALSE(dialog.IsEnabled(id)) << id;
    for (const ButtonItem& b : dialog.toolButtons.buttons) EXPECT_FALSE(b.enabled) << b.label;
    EXPECT_FALSE(dialog.mainButtons.buttons[1].enabled);
    EXPECT_TRUE(dialog.state.matches.empty());
    EXPECT_EQ(Text(dialog, kSearchCountText), "") << "no query runs";
    // The table says that no catalogue is loaded, not to take a filter off.
    std::vector<std::string> shown;
    for (const DialogText& t : dialog.ShownTexts()) shown.push_back(t.text);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "No projector catalogue is loaded."), shown.end());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "Take a filter off above, or clear the field."),
              shown.end());

    // Both actions must be refused and leave the state alone: the sort column stays at 3 although
    // column 6 was asked for.
    EXPECT_FALSE(Action(dialog, kSearchToolButtons, 19, 0));
    EXPECT_FALSE(Action(dialog, kSearchResultsArea, 7, 6));
    EXPECT_EQ(dialog.state.sortColumn, 3);
    EXPECT_TRUE(Action(dialog, kSearchMainButtons, 16, 0));
    EXPECT_FALSE(dialog.IsOpen());

    // With the catalogue back, re-opening brings everything back.
    UseCatalogue(testing::SampleCatalogueFile());
    Open();
    EXPECT_TRUE(dialog.state.databaseAvailable);
    EXPECT_TRUE(dialog.IsEnabled(kSearchTextField));
    for (const ButtonItem& b : dialog.toolButtons.buttons) EXPECT_TRUE(b.enabled) << b.label;
    EXPECT_TRUE(dialog.mainButtons.statusText.empty());
    EXPECT_EQ(Text(dialog, kSearchCountText), "41 of 41");
}

TEST_F(SearchWindowTest, AChangeMessageAfterALensLossChangeRedrawsTheLensListOnce) {
    SearchDialog& dialog = Open();
    // The setting is flipped relative to its value at the start, so the test works whichever way
    // the preference stands.
    const bool start = dialog.state.lensLossApplied;
    const Int32 redraws = dialog.lensListArea.RedrawRequests();
    // A change message without a changed setting must cost no redraw. This gives the baseline for
    // the second round, where the override is put in place before EventAdd() so that the message
    // already finds the new value.
    EventAdd();
    EXPECT_TRUE(ProcessEvents());
    EXPECT_EQ(dialog.lensListArea.RedrawRequests(), redraws);
    ScopedLensLossOverride flip(!start);
    EventAdd();
    EXPECT_TRUE(ProcessEvents());
    EXPECT_EQ(dialog.lensListArea.RedrawRequests(), redraws + 1);
    EXPECT_EQ(dialog.state.lensLossApplied, !start);
    EXPECT_FALSE(ProcessEvents()) << "once per event turn";
    EXPECT_EQ(dialog.lensListArea.RedrawRequests(), redraws + 1);
}

TEST_F(SearchWindowTest, APictureOfTheWholeWindowForAPersonToRead) {
    SearchDialog& dialog = Open();
    TypeQuery(dialog, "brand=aldrion lumens>=8000");
    const std::filesystem::path folder = HALYX_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "search_window.png";
    BaseBitmap picture;
    ASSERT_TRUE(dialog.DrawDialog(picture));
    EXPECT_EQ(picture.GetBw(), kSearchWindowWidth);
    EXPECT_EQ(picture.GetBh(), kSearchWindowHeight);
    ASSERT_EQ(picture.Save(Filename::FromPath(file), kImageFormatPng), ImageResult::Ok);
    EXPECT_TRUE(std::filesystem::exists(file));
    // The selected row is drawn in the table where the window put it.
    const LayoutRect table = dialog.GadgetRect(kSearchResultsArea);
    EXPECT_GT(table.width, 300);
    EXPECT_GT(table.height, 300);
    ASSERT_NE(SelectedRow(dialog), nullptr);
}

TEST_F(SearchWindowTest, AModelChangeByClickQueryOrKeyTakesBothPanelsToTheTop) {
    // A window restored lower than it opens, so that a list of eleven lenses scrolls too.
    DialogLayoutData layout{kSearchCommandId, 0, -1, -1, kSearchWindowWidth, 560};
    ASSERT_TRUE(RestoreCommandLayout(kSearchCommandId, &layout));
    SearchDialog& dialog = command_->Dialog();
    ASSERT_EQ(dialog.WindowSize().height, 560);
    SpecListArea& datasheet = dialog.specListArea;
    LensListArea& lenses = dialog.lensListArea;
    // Four notches down the datasheet and the lens list.
    const auto scroll_down = [&] {
        for (const Int32 id : {kSearchSpecListArea, kSearchLensListArea}) {
            const LayoutRect r = dialog.GadgetRect(id);
            ASSERT_TRUE(dialog.TurnWheel(id, -480, r.width / 2, r.height / 2)) << id;
        }
        // Both offsets must really have moved, otherwise the later checks for zero would pass
        // without anything having been reset. These ASSERTs leave only the lambda.
        ASSERT_GT(datasheet.scrollY, 0);
        ASSERT_GT(lenses.scrollY, 0);
    };
    const auto offsets = [&] {
        return std::vector<Int32>{datasheet.scrollX, datasheet.scrollY, lenses.scrollX, lenses.scrollY};
    };
    const auto selected = [&] { return std::string(SelectedRow(dialog)->modelName); };
    TypeEachCharacter(dialog, "rhondel");
    const std::string first = selected();
    scroll_down();
    const std::vector<Int32> scrolled = offsets();

    // The same model refreshed keeps both offsets: a query that keeps it (pasted, as the typed letters of a
    // word also narrow its lenses), another of its lenses.
    TypeQuery(dialog, "rhondel lumens>1000");
    ASSERT_EQ(selected(), first);
    // The click below goes to the second lens row, so at least two lenses have to remain after the
    // query. Choosing another lens keeps the model, and with it both scroll positions.
    ASSERT_GE(dialog.state.lensRows.size(), 2u);
    ASSERT_TRUE(Action(dialog, kSearchLensListArea, 6, dialog.state.lensRows[1].lensId));
    EXPECT_EQ(offsets(), scrolled);

    // A click on the row of another model.
    constexpr Int32 kRhondel18 = 27;
    // If this model were already selected, the click would change nothing and the offsets would
    // rightly stay, so the test makes sure of a real change first.
    ASSERT_NE(dialog.state.selectedModelId, kRhondel18);
    RunSteps(R"({"area": 1015, )" + ZoneAt(dialog.resultsArea, 3, kRhondel18) + "}");
    ASSERT_EQ(selected(), "Rhondel 18");
    EXPECT_EQ(offsets(), std::vector<Int32>(4, 0)) << "click";

    // A query that the selected model no longer passes.
    scroll_down();
    TypeEachCharacter(dialog, "dravon");
    ASSERT_EQ(selected().substr(0, 6), "Dravon");
    EXPECT_EQ(offsets(), std::vector<Int32>(4, 0)) << "query";

    // The keyboard: a brand typed into the combo and chosen with Enter.
    scroll_down();
    TypeQuery(dialog, "");
    // Read after the field was emptied, so the comparison below shows that choosing the brand with
    // Enter changed the model, not the emptying.
    const std::string before = selected();
    RunSteps(R"({"type": "tess", "gadget": 1003}, {"key": "enter"})");
    ASSERT_EQ(ComboBrand(dialog), "Tessalin");
    ASSERT_NE(selected(), before);
    EXPECT_EQ(offsets(), std::vector<Int32>(4, 0)) << "key";
}

TEST_F(SearchWindowTest, CorTypedIntoTheBrandComboThenEnterFiltersTheResultsToCorvessa) {
    SearchDialog& dialog = Open();
    RunSteps(R"({"type": "cor", "gadget": 1003})");
    // The entries hold combo entry numbers, not positions in the shortened list, so the single hit
    // is compared with BrandEntry() and not with 0.
    const GeDialog::ComboListView list = dialog.ComboList(kSearchBrandCombo);
    ASSERT_TRUE(list.open);
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0], BrandEntry(dialog, "Corvessa"));
    EXPECT_EQ(Text(dialog, kSearchTextField), "") << "typing alone chooses nothing";

    // A second script continues where the first stopped: the list is still open, and the key names
    // no gadget.
    RunSteps(R"({"key": "enter"})");
    EXPECT_EQ(ComboBrand(dialog), "Corvessa");
    EXPECT_EQ(Text(dialog, kSearchTextField), "brand=Corvessa");
    // Without a match the loop below would check nothing and pass. The comparison with 41 shows in
    // addition that the filter really took models away.
    ASSERT_FALSE(dialog.state.matches.empty());
    const Int32 corvessa = dialog.state.brandIds[BrandEntry(dialog, "Corvessa")];
    for (const auto* model : dialog.state.matches) EXPECT_EQ(model->IdBrand, corvessa) << model->Label;
    EXPECT_LT(dialog.state.matches.size(), 41u);
    EXPECT_EQ(Text(dialog, kSearchCountText), std::to_string(dialog.state.matches.size()) + " of 41");
}

TEST_F(SearchWindowTest, TheOrvelThenResetScriptClearsTheLineWithoutASnapshot) {
    SearchDialog& dialog = Open();
    // ZoneAt() is evaluated while the step text is built, before any step runs, so the click
    // relies on the Reset button staying in place while the word is typed.
    RunSteps(R"({"type": "orvel", "gadget": 1000}, {"area": 1023, )" +
             ZoneAt(dialog.toolButtons, kActionReset) + "}");
    EXPECT_EQ(Text(dialog, kSearchTextField), "");
    EXPECT_EQ(Text(dialog, kSearchCountText), "41 of 41");
}

TEST_F(SearchWindowTest, AMenuAnswerReachesTheMenuItsClickOpened) {
    SearchDialog& dialog = Open();
    // The record of shown menus is shared by the whole program, so it is emptied before the steps
    // to make the count of two exact, and again at the end for the tests that follow.
    ClearShownPopupMenus();
    // Each menu answer directly follows the click that opens its menu. The first answer picks the
    // field "weight"; the second, 0, goes to the menu opened by the right click on a row. Had the
    // answers been mixed up, the field text and the two recorded menus would not both fit.
    RunSteps(R"({"type": "orvel", "gadget": 1000}, {"area": 1023, )" +
             ZoneAt(dialog.toolButtons, kActionFields) +
             "}, {\"menu\": " + std::to_string(kFieldMenuBase + 13) +
             "}, {\"area\": 1015, \"right\": true, " + ZoneAt(dialog.resultsArea, 3) + "}, {\"menu\": 0}");
    EXPECT_EQ(Text(dialog, kSearchTextField), "orvel weight=");
    const std::vector<ShownPopupMenu> menus = ShownPopupMenus();
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[0].answer, kFieldMenuBase + 13) << "the \"Fields\" menu";
    EXPECT_EQ(menus[1].scripted, 0) << "the column menu";
    ClearShownPopupMenus();
}

TEST_F(SearchWindowTest, AGadgetRewritesOnlyItsOwnTermsAndKeepsWhatWasTyped) {
    SearchDialog& dialog = Open();
    TypeEachCharacter(dialog, "brand=ald");
    ASSERT_EQ(ComboBrand(dialog), "All brands") << "the combo cannot show \"ald\"";
    // The combo stands at "All brands" here, so rebuilding the whole line from the gadgets would
    // delete "brand=ald". Only the lumens term may change.
    ASSERT_TRUE(dialog.EnterValue(kSearchLumensMinSlider, 5000));
    EXPECT_EQ(Text(dialog, kSearchTextField), "brand=ald lumens=5000-40000");
    EXPECT_EQ(Lumens(dialog), (std::vector<Int32>{5000, 5000, 40000, 40000}));

    TypeEachCharacter(dialog, "zoom lumens>=5000");
    // The other way round: the brand is appended and "lumens>=5000" keeps its typed form, although
    // the lumens gadgets would write the same range as "lumens=5000-40000".
    ASSERT_TRUE(dialog.ChooseEntry(kSearchBrandCombo, BrandEntry(dialog, "Corvessa")));
    EXPECT_EQ(Text(dialog, kSearchTextField), "zoom lumens>=5000 brand=Corvessa");
    EXPECT_EQ(Lumens(dialog), (std::vector<Int32>{5000, 5000, 40000, 40000}));
    EXPECT_EQ(ComboBrand(dialog), "Corvessa");
}

}  // namespace
}  // namespace cinema
