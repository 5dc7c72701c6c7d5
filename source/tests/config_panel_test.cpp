// The "Projector Configuration" panel on the facade venue: opening on the selection, its two contents,
// counting, closing, applying to several projectors and refusing bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "database_access.h"
#include "db/projector_database.h"
#include "halyx_build_paths.h"
#include "host/bitmap.h"
#include "host/dialog_script.h"
#include "host/dialogs.h"
#include "host/events.h"
#include "host/node_data.h"
#include "host/plugins.h"
#include "host/scene_file.h"
#include "projector/object/config_dialog.h"
#include "projector/object/frame_accessory_entries.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"
#include "report_venue_fixture.h"
#include "ui/manager/config_dialog.h"
#include "ui/manager/list_area.h"

namespace cinema {
namespace {

// Gives each test the facade venue with its four projectors and helpers that drive the panel as a
// user would. The panel, the record of shown dialogs and the scripted answers live outside the
// fixture, so they are cleared on both sides of a test.
class ConfigPanelTest : public testing::ReportVenueTest {
protected:
    void SetUp() override {
        ReportVenueTest::SetUp();
        // A panel left from an earlier test could bring its pending edits along, and old messages
        // would upset the tests that count dialogs.
        DestroyProjectorConfigDialog();
        ClearShownDialogs();
        ResetDialogScripts();
        document_ = Open(Venue("outdoor_facade.json"));
        ASSERT_NE(document_, nullptr);
        facades_ = ListDocumentProjectors(document_);
        // The tests index this list from 0 to 3 without checking, so a venue with another count
        // stops here.
        ASSERT_EQ(facades_.size(), 4u);
    }
    void TearDown() override {
        // The panel goes first, before the base fixture takes down what it was set up on.
        DestroyProjectorConfigDialog();
        ClearShownDialogs();
        ResetDialogScripts();
        ReportVenueTest::TearDown();
    }

    // Selects the facades (1 to 4), the first named becoming the active object.
    void Select(std::initializer_list<int> which) {
        // Selecting null as a new selection empties it, which is also the whole effect of
        // Select({}).
        document_->SetActiveObject(nullptr, SELECTION_NEW);
        for (const int n : which)
            document_->SetActiveObject(facades_[static_cast<std::size_t>(n - 1)], SELECTION_ADD);
        // The object added last becomes the active one, so the first is added a second time:
        // Select({2, 3}) adds 2, 3 and then 2 again. The size check keeps an empty list from being
        // dereferenced.
        if (which.size() > 0)
            document_->SetActiveObject(facades_[static_cast<std::size_t>(*which.begin() - 1)], SELECTION_ADD);
    }
    // With no argument the panel takes its projector from the selection. The checks are EXPECT
    // because the ASSERT macros return without a value and cannot be used in a function that
    // returns a reference.
    ProjectorConfigDialog& OpenPanel(BaseObject* on = nullptr) {
        EXPECT_TRUE(OpenProjectorConfigDialog(on));
        ProjectorConfigDialog* panel = FindProjectorConfigDialog();
        EXPECT_NE(panel, nullptr);
        EXPECT_TRUE(panel->IsOpen());
        return *panel;
    }
    static std::string Text(const GeDialog& dialog, Int32 gadget) {
        String text;
        dialog.GetString(gadget, text);
        return text.Utf8();
    }
    static Int32 IntOf(const GeDialog& dialog, Int32 gadget) {
        // An unlikely start value, so that a read which leaves it untouched does not pass for a
        // real 0.
        Int32 v = -12345;
        dialog.GetInt32(gadget, v);
        return v;
    }
    // Returns an empty string when no dialog has been shown yet.
    static std::string LastMessage() {
        const std::vector<ShownDialog> shown = ShownDialogs();
        return shown.empty() ? std::string() : shown.back().text;
    }
    // A failed ASSERT in here leaves just this helper; the calling test carries on.
    void SwitchToCustom(ProjectorConfigDialog& panel) {
        ASSERT_TRUE(panel.ChooseEntry(kConfigTypeCombo, kConfigTypeCustom));
        ASSERT_TRUE(panel.IsCustom());
    }

    BaseDocument* document_ = nullptr;
    // Facade n sits at index n - 1. The pointers are plain, so one that a test frees must not be
    // used again.
    std::vector<BaseObject*> facades_;
};

TEST_F(ConfigPanelTest, RegistersHiddenFromTheMenus) {
    const auto plugins = PluginRegistry::Instance().Plugins();
    bool found = false;
    for (const RegisteredPlugin& p : plugins) {
        if (p.id != kProjectorConfigCommandId) continue;
        found = true;
        EXPECT_EQ(p.name.Utf8(), "Projector Configuration");
        // Masks the flags first, so other flags may be set beside the hiding one.
        EXPECT_EQ(p.flags & PLUGINFLAG_HIDE, PLUGINFLAG_HIDE);
    }
    EXPECT_TRUE(found);
    // The command is registered and can be found by id, yet the menu list must leave it out.
    for (const RegisteredPlugin& p : MenuCommands()) EXPECT_NE(p.id, kProjectorConfigCommandId);
}

TEST_F(ConfigPanelTest, OpeningFollowsTheSelection) {
    // An empty selection still opens the panel; it just has nothing to apply to.
    Select({});
    ProjectorConfigDialog& panel = OpenPanel();
    EXPECT_EQ(panel.CurrentObject(), nullptr);
    EXPECT_FALSE(panel.SelectionStrip().hasProjector);
    EXPECT_EQ(IntOf(panel, kConfigTypeCombo), 0);
    EXPECT_EQ(Text(panel, kConfigApplyButton), "Apply");
    EXPECT_FALSE(panel.IsEnabled(kConfigApplyButton));
    // The default size, grown where the content needs more.
    EXPECT_EQ(panel.WindowSize().width, kProjectorConfigWidth);
    EXPECT_GE(panel.WindowSize().height, kProjectorConfigHeight);

    // Two selected, found again on the host's next change event.
    Select({2, 3});
    // EventAdd queues the change and ProcessEvents delivers it. The panel looks at the selection
    // again on delivery, so both calls are needed before the checks.
    EventAdd();
    ProcessEvents();
    EXPECT_EQ(panel.CurrentObject(), facades_[1]);
    EXPECT_EQ(panel.SelectionStrip().name, "Facade 2");
    EXPECT_EQ(panel.SelectionStrip().badge, "Database");
    EXPECT_EQ(panel.SelectionStrip().selectedCount, 2);
    EXPECT_TRUE(panel.IsEnabled(kConfigApplyButton));

    // The object's button points the panel at the object itself.
    DescriptionCommand command{DescID(5010)};
    // Facades 2 and 3 are still selected and no event is processed here, so it is the message
    // itself that moves the panel to facade 4.
    facades_[3]->Message(kMsgDescriptionCommand, &command);
    EXPECT_EQ(panel.CurrentObject(), facades_[3]);
    EXPECT_EQ(panel.SelectionStrip().name, "Facade 4");

    // Only other objects selected: no projector, and the edits are gone.
    document_->SetActiveObject(document_->GetFirstObject(), SELECTION_NEW);
    EventAdd();
    ProcessEvents();
    EXPECT_EQ(panel.CurrentObject(), nullptr);
    EXPECT_FALSE(panel.SelectionStrip().hasProjector);
}

TEST_F(ConfigPanelTest, AnotherProjectorDropsTheEditsAndTheSameOneKeepsThem) {
    Select({1});
    ProjectorConfigDialog& panel = OpenPanel();
    // Closing one eye is one pending edit. Selecting facade 1 again keeps the count at 1, while
    // moving to facade 2 clears it and the eye reads as open again.
    panel.ToggleEye(1022);
    EXPECT_EQ(Text(panel, kConfigApplyButton), "Apply (1)");
    Select({1});
    EventAdd();
    ProcessEvents();
    EXPECT_EQ(Text(panel, kConfigApplyButton), "Apply (1)");
    Select({2});
    EventAdd();
    ProcessEvents();
    EXPECT_EQ(panel.CurrentObject(), facades_[1]);
    EXPECT_EQ(Text(panel, kConfigApplyButton), "Apply");
    EXPECT_TRUE(panel.EyeState(1022));
}

TEST_F(ConfigPanelTest, ASavedLayoutReopensThePanelOnTheSelection) {
    Select({3});
    // The 400 in the layout becomes the window's width and takes precedence over the default
    // width.
    DialogLayoutData layout{kProjectorConfigCommandId, 0, 40, 50, 400, 0};
    ASSERT_TRUE(RestoreCommandLayout(kProjectorConfigCommandId, &layout));
    ProjectorConfigDialog* panel = FindProjectorConfigDialog();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->IsOpen());
    EXPECT_TRUE(panel->IsNonModal());
    EXPECT_EQ(panel->CurrentObject(), facades_[2]);
    EXPECT_EQ(panel->WindowSize().width, 400);
    // Open already: answered true, nothing reloaded.
    EXPECT_TRUE(RestoreCommandLayout(kProjectorConfigCommandId, &layout));
}

TEST_F(ConfigPanelTest, TheDatabaseContentShowsTabsSheetAndCatalogue) {
    Select({1});
    ProjectorConfigDialog& panel = OpenPanel();
    ASSERT_EQ(panel.CurrentObject(), facades_[0]);
    EXPECT_FALSE(panel.IsCustom());
    EXPECT_EQ(TabLabelFromDescription(4000, "Display"), "Details");
    EXPECT_EQ(TabLabelFromDescription(6000, "Spec"), "Information");
    // The id decides whether a name is replaced: "Spec" becomes "Information" under 6000 but stays
    // "Spec" under 4999.
    EXPECT_EQ(TabLabelFromDescription(4999, "Spec"), "Spec");
    EXPECT_EQ(IntOf(panel, kConfigBrandCombo), 2);
    EXPECT_EQ(panel.Menu().current_model_id, 13);
    EXPECT_TRUE(panel.SpecSheet().found);
    // Twelve model lines fill 4 rows; the custom frame's line makes a fifth.
    EXPECT_EQ(panel.SpecSheet().entries.size(), 12u);
    EXPECT_EQ(panel.SpecSheet().rowCount, 4);
    // The sheet places three lines in a row and rounds up, so 12 lines take 4 rows and the 13th
    // opens a fifth.
    ASSERT_TRUE(panel.ChooseEntry(kConfigFrameCombo, 1));
    EXPECT_EQ(panel.SpecSheet().entries.size(), 13u);
    EXPECT_EQ(panel.SpecSheet().rowCount, 5);
    EXPECT_EQ(Text(panel, kConfigApplyButton), "Apply (1)");

    // Another brand: its first model, with its series open.
    const auto database = AcquireProjectorDatabase();
    ASSERT_NE(database, nullptr);
    Int32 other = 0;
    for (const auto& brand : database->Brands()) {
        // Takes the first brand that differs from the current brand 2; 0 stands for none found,
        // which the assertion below turns into a failure.
        if (brand.Id != 2 && other == 0) other = brand.Id;
    }
    ASSERT_NE(other, 0);
    ASSERT_TRUE(panel.ChooseEntry(kConfigBrandCombo, other));
    // Read after the brand was chosen, since the catalogue then belongs to the new brand. The
    // pending model and the marked model must both follow it.
    const Int32 first = panel.Menu().Catalogue().FirstModel();
    EXPECT_NE(first, 0);
    EXPECT_EQ(IntValue(panel.Pending(), kConfigModel), first);
    EXPECT_EQ(panel.Menu().current_model_id, first);
    // A model may belong to no series, and then there is no open group to compare.
    if (panel.Menu().Catalogue().GroupOf(first) > 0) {
        EXPECT_EQ(panel.Menu().current_group, panel.Menu().Catalogue().GroupOf(first));
    }
}

TEST_F(ConfigPanelTest, AModelWithoutAccessoriesHidesTheAccessoryRow) {
    Select({1});
    ProjectorConfigDialog& panel = OpenPanel();
    const auto database = AcquireProjectorDatabase();
    ASSERT_NE(database, nullptr);
    Int32 with = 0, without = 0;
    for (const auto& p : database->Projectors()) {
        // The list has one entry even for a model without accessories, so a size of 1 means none
        // and entry 1 is the first real choice.
        const std::size_t n = ListFrameAccessoryEntries(database.get(), p.IdProjector, 0).accessories.size();
        if (n > 1 && with == 0) with = p.IdProjector;
        if (n == 1 && without == 0) without = p.IdProjector;
    }
    ASSERT_NE(with, 0);
    ASSERT_NE(without, 0);
    // Sends the panel the action that the model list would send, so a model can be picked by id
    // without knowing where its row is drawn.
    const auto pick = [&panel](Int32 model) {
        BaseContainer action(BFM_ACTION);
        action.SetInt32(BFM_ACTION_ID, kConfigModelList);
        action.SetInt32(kListActionKind, 2);
        action.SetInt32(kListActionValue, model);
        panel.Command(kConfigModelList, action);
    };
    pick(with);
    EXPECT_FALSE(panel.IsHidden(kConfigAccessoryCombo));
    const FrameAccessoryEntries entries = ListFrameAccessoryEntries(database.get(), with, 0);
    // Chooses an accessory first, so that the 0 expected after the next pick shows a reset and not
    // a value that was there all along.
    ASSERT_TRUE(panel.ChooseEntry(kConfigAccessoryCombo, entries.accessories[1].value));
    EXPECT_EQ(IntValue(panel.Pending(), kConfigAccessoryCombo), entries.accessories[1].value);
    pick(without);
    EXPECT_TRUE(panel.IsHidden(kConfigAccessoryCombo));
    EXPECT_TRUE(panel.IsHidden(kConfigAccessoryLabel));
    EXPECT_EQ(IntValue(panel.Pending(), kConfigAccessoryCombo), 0);
}

TEST_F(ConfigPanelTest, ADoubleClickOnAModelAppliesAndCloses) {
    Select({1});
    ProjectorConfigDialog& panel = OpenPanel();
    BaseBitmap picture;
    ASSERT_TRUE(panel.DrawDialog(picture));  // the lists' rows become clickable
    const LayoutRect list = panel.GadgetRect(kConfigModelList);
    ASSERT_GT(list.height, 80);
    // The header and the first row (the current model) above, the second model's row below.
    const Int32 second_row = list.height - 10 > 75 ? 75 : list.height - 10;
    // The last argument makes it a double click, which picks, applies and closes in one step.
    ASSERT_TRUE(panel.PressArea(kConfigModelList, 20, second_row, true));
    EXPECT_FALSE(panel.IsOpen());
    const Int32 model = facades_[0]->GetDataInstance()->GetInt32(kProjectorModel);
    EXPECT_NE(model, 13);
    // The panel can still be read after closing, and its baseline now holds the applied model.
    // Facade 2 was not selected and keeps model 13.
    EXPECT_EQ(model, IntValue(panel.Baseline(), kConfigModel));
    EXPECT_EQ(facades_[1]->GetDataInstance()->GetInt32(kProjectorModel), 13);
}

TEST_F(ConfigPanelTest, TheCustomSheetFollowsTheLensType) {
    Select({1});
    // Set before the panel opens, because the values are loaded then. A stored width of 0 counts
    // as not stored, which brings up the default of 30.
    facades_[0]->GetDataInstance()->SetFloat(kCustomBodyWidth, 0.0);
    ProjectorConfigDialog& panel = OpenPanel();
    SwitchToCustom(panel);
    EXPECT_TRUE(panel.IsHidden(kConfigDatabaseGroup));
    EXPECT_FALSE(panel.IsHidden(kConfigContentGroup));
    EXPECT_TRUE(panel.IsHidden(kConfigBrandCombo));
    EXPECT_EQ(panel.SelectionStrip().badge, "Custom");
    Float width = 0;
    ASSERT_TRUE(panel.GetFloat(1112, width));
    EXPECT_DOUBLE_EQ(width, 30.0);  // the facade stores no width: the default
    EXPECT_FALSE(panel.HasGadget(1143));
    ASSERT_TRUE(panel.EnterValue(1112, 44.0));
    // This field shows a percentage but keeps a fraction: typing 25 leaves 0.25 in the pending
    // values.
    ASSERT_TRUE(panel.EnterValue(1136, 25.0));
    // Choosing a lens type rebuilds the sheet with other fields. Type 2 has 1143 to 1145 and type
    // 1 drops 1144 again, while the typed width of 44 has to survive the rebuild.
    ASSERT_TRUE(panel.ChooseEntry(kConfigLensTypeCombo, 2));
    for (const Int32 gadget : {1143, 1144, 1145}) EXPECT_TRUE(panel.HasGadget(gadget)) << gadget;
    ASSERT_TRUE(panel.GetFloat(1112, width));
    EXPECT_DOUBLE_EQ(width, 44.0);
    EXPECT_DOUBLE_EQ(panel.Pending().floats.at(1136), 0.25);
    ASSERT_TRUE(panel.ChooseEntry(kConfigLensTypeCombo, 1));
    EXPECT_TRUE(panel.HasGadget(1143));
    EXPECT_FALSE(panel.HasGadget(1144));

    // Back to the database type and again: the typed values come back from the pending maps.
    ASSERT_TRUE(panel.ChooseEntry(kConfigTypeCombo, kConfigTypeDatabase));
    // The custom fields are removed with the database type, so the 44 read below cannot come from
    // a gadget that merely stayed alive.
    EXPECT_FALSE(panel.HasGadget(1112));
    SwitchToCustom(panel);
    ASSERT_TRUE(panel.GetFloat(1112, width));
    EXPECT_DOUBLE_EQ(width, 44.0);
}

TEST_F(ConfigPanelTest, CountingAndClosing) {
    Select({1});
    ProjectorConfigDialog& panel = OpenPanel();
    SwitchToCustom(panel);
    EXPECT_EQ(Text(panel, kConfigApplyButton), "Apply (1)");  // the type
    const double width = FloatValue(panel.Baseline(), 1112);
    ASSERT_TRUE(panel.EnterValue(1112, width + 1.0));
    EXPECT_EQ(Text(panel, kConfigApplyButton), "Apply (2)");
    // Each value is compared with the baseline, not with the value before it, and a difference as
    // small as 4e-7 counts as none. The count drops from 2 to 1, leaving just the type.
    ASSERT_TRUE(panel.EnterValue(1112, width + 4e-7));
    EXPECT_EQ(Text(panel, kConfigApplyButton), "Apply (1)");
    // Returning to the loaded type removes the last difference, so the button loses its number and
    // is disabled.
    ASSERT_TRUE(panel.ChooseEntry(kConfigTypeCombo, kConfigTypeDatabase));
    EXPECT_EQ(Text(panel, kConfigApplyButton), "Apply");
    EXPECT_FALSE(panel.IsEnabled(kConfigApplyButton));

    // "Show all" hiding every tab counts the four tab ids.
    ASSERT_TRUE(panel.PressArea(kConfigShowAllArea, 10, 8));
    EXPECT_EQ(Text(panel, kConfigApplyButton), "Apply (4)");
    panel.PressArea(kConfigShowAllArea, 10, 8, false, true);
    EXPECT_EQ(Text(panel, kConfigApplyButton), "Apply (4)");  // the right button does nothing
    // A second press opens all the tabs again, which matches the baseline and brings the count
    // back to zero.
    ASSERT_TRUE(panel.PressArea(kConfigShowAllArea, 10, 8));
    EXPECT_EQ(Text(panel, kConfigApplyButton), "Apply");

    ASSERT_TRUE(panel.ChooseEntry(kConfigFrameCombo, 1));
    // The answer has to be queued before the button is pressed, because the question is put during
    // the press.
    ScriptDialogAnswers({DialogAnswer::No});
    ASSERT_TRUE(panel.PressButton(kConfigCloseButton));
    EXPECT_EQ(LastMessage(), "Close without applying 1 change?");
    EXPECT_TRUE(panel.IsOpen());
    SwitchToCustom(panel);
    // The three changes are the type, this value and the closed eye. The frame choice made earlier
    // under the database type no longer adds to the count once the panel is custom.
    ASSERT_TRUE(panel.EnterValue(1113, FloatValue(panel.Baseline(), 1113) + 1.0));
    panel.ToggleEye(1301);
    ScriptDialogAnswers({DialogAnswer::No});
    ASSERT_TRUE(panel.PressButton(kConfigCloseButton));
    EXPECT_EQ(LastMessage(), "Close without applying 3 changes?");
    EXPECT_TRUE(panel.IsOpen());
}

TEST_F(ConfigPanelTest, TheConsoleLineListsTheClosedEyeAndTheResolution) {
    Select({1});
    ProjectorConfigDialog& panel = OpenPanel();
    SwitchToCustom(panel);
    // Keep the type as loaded so that the line lists only the two edits.
    panel.TakeConfigBaseline();
    ASSERT_TRUE(panel.EnterValue(1121, 3840));
    panel.ToggleEye(1304);
    // Eyes come before integers. A closed eye is listed by its id alone, an integer with its
    // loaded and its pending value, here 1920 and 3840.
    EXPECT_EQ(panel.DumpPendingChanges(), "[QZ] pending: eye:1304 int:1121[1920|3840]");
    EXPECT_EQ(Text(panel, kConfigApplyButton), "Apply (2)");
}

TEST_F(ConfigPanelTest, ApplyWritesTheSelectedFacadesAndCloses) {
    Select({1, 2, 3});
    ProjectorConfigDialog& panel = OpenPanel();
    // Values that applying must leave alone in each target. They are read before the panel writes
    // and compared afterwards.
    const std::vector<Int32> kept_ints = {1001, 1002, 5000, 5011, 7030, 7033};
    const std::vector<Int32> kept_bools = {5301, 9001, 9002, 9003, 9005, 9006};
    // GetBool needs a default for a key that is not stored, and these three read as true then. The
    // same default is used before and after, so an absent key compares equal to itself.
    const auto shown_by_default = [](Int32 id) { return id >= 9001 && id <= 9003; };
    std::vector<std::vector<Int32>> ints_before;
    std::vector<std::vector<bool>> bools_before;
    for (BaseObject* f : facades_) {
        const BaseContainer* bc = f->GetDataInstance();
        std::vector<Int32> ints;
        for (const Int32 id : kept_ints) ints.push_back(bc->GetInt32(id));
        ints_before.push_back(ints);
        std::vector<bool> bools;
        for (const Int32 id : kept_bools) bools.push_back(bc->GetBool(id, shown_by_default(id)));
        bools_before.push_back(bools);
    }
    // A dump of the whole unselected facade catches a write to any of the values it prints, not
    // just to the listed ids.
    const std::string untouched = DumpObject(*facades_[3]);
    panel.ToggleEye(1023);  // hides "Information"
    // The number counts edits and not targets: one closed eye shows as 1 although three facades
    // are selected.
    EXPECT_EQ(Text(panel, kConfigApplyButton), "Apply (1)");
    ASSERT_TRUE(panel.PressButton(kConfigApplyButton));
    EXPECT_FALSE(panel.IsOpen());
    for (std::size_t i = 0; i < 3; ++i) {
        const BaseContainer* bc = facades_[i]->GetDataInstance();
        EXPECT_FALSE(bc->GetBool(kShowInfoSheet, true)) << i;
        for (std::size_t k = 0; k < kept_ints.size(); ++k) {
            EXPECT_EQ(bc->GetInt32(kept_ints[k]), ints_before[i][k]) << i << " " << kept_ints[k];
        }
        for (std::size_t k = 0; k < kept_bools.size(); ++k) {
            EXPECT_EQ(bc->GetBool(kept_bools[k], shown_by_default(kept_bools[k])), bools_before[i][k])
                << i << " " << kept_bools[k];
        }
    }
    EXPECT_TRUE(facades_[3]->GetDataInstance()->GetBool(kShowInfoSheet, true));
    EXPECT_EQ(DumpObject(*facades_[3]), untouched);
}

// A projector that records the change notices it receives.
class NoticeRecorder : public NodeData {
public:
    bool Message(GeListNode*, Int32 type, void* data) override {
        if (type == 1069549) {
            // The data is a container with the values from before the change. Two numbers are
            // copied out, so nothing depends on how long the container lives; a null container is
            // recorded as -1 and -1.
            const auto* before = static_cast<const BaseContainer*>(data);
            notices.push_back({before ? before->GetInt32(kProjectorModel) : -1,
                               before ? before->GetInt32(kFrameChoice) : -1});
        }
        return true;
    }
    std::vector<std::pair<Int32, Int32>> notices;
};

TEST_F(ConfigPanelTest, EachTargetIsNotifiedOnceWithItsPreviousModelAndFrame) {
    BaseDocument* document = BaseDocument::Alloc();
    SetActiveDocument(document);
    std::vector<NoticeRecorder*> recorders;
    const struct {
        Int32 model;
        Int32 frame;
        bool legacy;
        // The frame the notice should report. With the legacy flag set, a stored 0 is reported as
        // 1; without it, 1007 is reported as stored.
        Int32 frame_seen;
    } cases[] = {{13, 0, true, 1}, {14, 1007, false, 1007}};
    for (const auto& c : cases) {
        auto data = std::make_unique<NoticeRecorder>();
        // The plain pointer is taken before the object receives ownership, since data is empty
        // after the move.
        recorders.push_back(data.get());
        auto* object = new BaseObject(kProjectorObjectId, std::move(data));
        object->GetDataInstance()->SetInt32(kProjectorModel, c.model);
        object->GetDataInstance()->SetInt32(kFrameChoice, c.frame);
        object->GetDataInstance()->SetBool(kLegacyCustomFrame, c.legacy);
        document->InsertObject(object, nullptr);
        document->SetActiveObject(object, SELECTION_ADD);
    }
    ProjectorConfigDialog& panel = OpenPanel();
    ASSERT_NE(panel.CurrentObject(), nullptr);
    ASSERT_TRUE(panel.IsEnabled(kConfigApplyButton));  // two selected: copy without an edit
    ASSERT_TRUE(panel.PressButton(kConfigApplyButton));
    for (std::size_t i = 0; i < recorders.size(); ++i) {
        // Checks that there was exactly one notice and also guards the [0] below. The values must
        // be the ones from before the write, even on an object that was just overwritten with the
        // other's settings.
        ASSERT_EQ(recorders[i]->notices.size(), 1u) << i;
        EXPECT_EQ(recorders[i]->notices[0].first, cases[i].model) << i;
        EXPECT_EQ(recorders[i]->notices[0].second, cases[i].frame_seen) << i;
    }
}

TEST_F(ConfigPanelTest, CancelWritesNothingAndReopeningShowsTheCountAgain) {
    Select({1});
    const std::string before = DumpObject(*facades_[0]);
    ProjectorConfigDialog& panel = OpenPanel();
    SwitchToCustom(panel);
    // Yes confirms closing without applying. The scene stays as it was, but the panel keeps its
    // pending edits for the next opening.
    ScriptDialogAnswers({DialogAnswer::Yes});
    ASSERT_TRUE(panel.PressButton(kConfigCloseButton));
    EXPECT_FALSE(panel.IsOpen());
    EXPECT_EQ(DumpObject(*facades_[0]), before);
    // Reopening uses the same dialog object, so the earlier reference stays valid and the returned
    // one is not needed.
    OpenPanel();
    EXPECT_TRUE(panel.IsCustom());
    EXPECT_EQ(Text(panel, kConfigApplyButton), "Apply (1)");
    // The close box never asks.
    const std::size_t asked = ShownDialogs().size();
    // One change is pending here, and the Close button would ask about it. The unchanged number of
    // shown dialogs proves that this way out does not.
    EXPECT_TRUE(panel.CloseBox());
    EXPECT_EQ(ShownDialogs().size(), asked);
}

TEST_F(ConfigPanelTest, BadInputIsRefusedWithTheFieldsMessage) {
    Select({1});
    ProjectorConfigDialog& panel = OpenPanel();
    SwitchToCustom(panel);
    // Typed as the user types: the panel reads the field's text.
    ASSERT_TRUE(panel.TypeText(1112, String("41,5")));
    const ConfigValueMaps pending = panel.Pending();
    const std::string apply = Text(panel, kConfigApplyButton);
    // Covers text, nothing at all, a word that number parsers may accept as a value, a number too
    // large for a double, and a fraction in a whole-number field.
    const struct {
        Int32 gadget;
        const char* text;
        const char* message;
    } cases[] = {
        {1112, "abc", "Width (cm): \"abc\" is not a number"},
        {1112, "", "Width (cm): \"\" is not a number"},
        {1112, "nan", "Width (cm): \"nan\" is not a number"},
        {1112, "1e999", "Width (cm): \"1e999\" is not a number"},
        {1121, "1920.5", "Resolution H (px): \"1920.5\" is not a whole number"},
    };
    for (const auto& c : cases) {
        const std::size_t shown = ShownDialogs().size();
        // True means that the text reached the field, not that its value was accepted; the refusal
        // shows in the single new message.
        EXPECT_TRUE(panel.TypeText(c.gadget, String(c.text))) << c.text;
        EXPECT_EQ(ShownDialogs().size(), shown + 1) << c.text;
        EXPECT_EQ(LastMessage(), c.message);
        Float width = 0;
        ASSERT_TRUE(panel.GetFloat(1112, width));
        EXPECT_DOUBLE_EQ(width, 41.5) << c.text;
        EXPECT_EQ(IntOf(panel, 1121), 1920) << c.text;
        // The whole set of pending values must match the snapshot, so a refused entry neither adds
        // an edit nor removes the earlier one.
        EXPECT_EQ(panel.Pending(), pending) << c.text;
        EXPECT_EQ(Text(panel, kConfigApplyButton), apply) << c.text;
    }
}

TEST_F(ConfigPanelTest, TheEditedProjectorDeletedReadsAsNone) {
    Select({1});
    ProjectorConfigDialog& panel = OpenPanel();
    ASSERT_EQ(panel.CurrentObject(), facades_[0]);
    BaseObject* gone = facades_[0];
    // Unlinked from the document before being freed. From here on facades_[0] points to freed
    // memory and must not be used.
    gone->Remove();
    BaseObject::Free(gone);
    // The panel notices the loss at once, without an event; the strip and the button are checked
    // after the event has refreshed them.
    EXPECT_EQ(panel.CurrentObject(), nullptr);
    EventAdd();
    ProcessEvents();
    EXPECT_FALSE(panel.SelectionStrip().hasProjector);
    EXPECT_EQ(Text(panel, kConfigApplyButton), "Apply");
    EXPECT_FALSE(panel.IsEnabled(kConfigApplyButton));
}

TEST_F(ConfigPanelTest, ThePanelDrawsAtItsDefaultSize) {
    const struct {
        const char* what;
        bool select;
        bool custom;
        Int32 lens;
    } cases[] = {{"database", true, false, 0},
                 {"custom straight", true, true, 0},
                 {"custom 180", true, true, 2},
                 {"empty", false, false, 0}};
    for (const auto& c : cases) {
        // A closed or reused panel would keep the edits of the previous case, so each case begins
        // with a new one.
        DestroyProjectorConfigDialog();
        Select({});
        if (c.select) Select({1});
        ProjectorConfigDialog& panel = OpenPanel();
        if (c.custom) SwitchToCustom(panel);
        // A 0 leaves the lens type as loaded from the facade.
        if (c.lens != 0) {
            ASSERT_TRUE(panel.ChooseEntry(kConfigLensTypeCombo, c.lens));
        }
        BaseBitmap picture;
        ASSERT_TRUE(panel.DrawDialog(picture)) << c.what;
        EXPECT_EQ(picture.GetBw(), 380) << c.what;
        // The width is fixed, but the height may grow with the content, so it has a lower limit
        // here and must match the window on the next line.
        EXPECT_GE(picture.GetBh(), 360) << c.what;
        EXPECT_EQ(picture.GetBh(), panel.WindowSize().height) << c.what;
        // The custom sheet is taller than its scroll group: the bar says more lies below.
        const ScrollGroupBar bar = panel.GetScrollBar(kConfigContentGroup);
        // The bar appears just for the two custom cases. A thumb shorter than its track means
        // there is more to scroll, and equal tops mean the view starts at the beginning.
        EXPECT_EQ(bar.shown, c.custom) << c.what;
        if (c.custom) {
            EXPECT_LT(bar.thumb.height, bar.track.height) << c.what;
            EXPECT_EQ(bar.thumb.y, bar.track.y) << c.what;
        }
        const std::filesystem::path folder = std::filesystem::path(HALYX_TEST_OUTPUT_DIR) / "config_panel";
        // The folder has to exist before the picture is saved into it. Spaces in the case name
        // become underscores, so "custom 180" is saved as panel_custom_180.png.
        std::filesystem::create_directories(folder);
        std::string name = c.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        EXPECT_EQ(picture.Save(Filename::FromPath(folder / ("panel_" + name + ".png")), kImageFormatPng),
                  ImageResult::Ok)
            << c.what;
        // The strip's bottom rule is drawn in the accent blend, not the window's background.
        const LayoutRect strip = panel.GadgetRect(kConfigSelectionStrip);
        Int32 r = 0, g = 0, b = 0, r0 = 0, g0 = 0, b0 = 0;
        // Compares two pixels in the strip's middle column, one in its last row and one in its
        // second row. If the rule were not drawn, both could show the same background.
        picture.GetPixel(strip.x + strip.width / 2, strip.y + strip.height - 1, r, g, b);
        picture.GetPixel(strip.x + strip.width / 2, strip.y + 1, r0, g0, b0);
        EXPECT_NE(std::make_tuple(r, g, b), std::make_tuple(r0, g0, b0)) << c.what;
    }
}

}  // namespace
}  // namespace cinema
