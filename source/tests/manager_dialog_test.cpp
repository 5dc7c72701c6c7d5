#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/attribute_manager.h"
#include "host/base_draw.h"
#include "host/dialogs.h"
#include "host/input_events.h"
#include "host/popup_menu.h"
#include "host/scene_file.h"
#include "host/user_area.h"
#include "projector/object/lookups.h"
#include "projector/record/row_state.h"
#include "report_venue_fixture.h"
#include "ui/manager/manager_dialog.h"

namespace cinema {
namespace {

// The manager window on the outdoor facade (Facades 1 to 4 under "Projector line"), its areas wired to it as
// the host wires them, the label font at d = 7.
class ManagerDialogTest : public testing::ReportVenueTest {
protected:
    void SetUp() override {
        ReportVenueTest::SetUp();
        ResetFontPixelHeightsForTest();
        ResetInputState();
        SetFontPixelHeightForTest(FONT_LABEL, 13.0);
        doc = Open(Venue("outdoor_facade.json"));
        ASSERT_NE(doc, nullptr);
        const struct {
            GeUserArea* area;
            Int32 id;
            Int32 height;
        } areas[] = {{&dialog.headerArea, kManagerHeaderGadget, 40},
                     {&dialog.rowsArea, kManagerRowsGadget, 480},
                     {&dialog.actionBar, kManagerBarGadget, 40}};
        for (const auto& a : areas) {
            a.area->SetDialog(&dialog);
            a.area->SetSize(500, a.height);
            static_cast<ConfigListArea*>(a.area)->gadgetId = a.id;
        }
        // The view looks at the facade from the street.
        Matrix eye;
        eye.off = Vector(0.0, 300.0, -3000.0);
        doc->GetActiveBaseDraw()->GetEditorCamera()->SetMg(eye);
        ClearShownDialogs();
        ClearShownPopupMenus();
        dialog.Rebuild();
    }
    void TearDown() override {
        ClearShownDialogs();
        ClearShownPopupMenus();
        ScriptColourAnswers({});
        ScriptTextAnswers({});
        ResetInputState();
        ResetFontPixelHeightsForTest();
        ReportVenueTest::TearDown();
    }

    // An action as the area of the gadget sends it.
    void Act(Int32 kind, Int32 value, Int32 value2 = 0, Int32 value3 = 0, bool double_click = false,
             bool right = false, Int32 gadget = kManagerRowsGadget) {
        ConfigListArea other;
        other.SetDialog(&dialog);
        other.gadgetId = gadget;
        ConfigListArea& area = gadget == kManagerRowsGadget ? dialog.rowsArea
                               : gadget == kManagerHeaderGadget
                                   ? static_cast<ConfigListArea&>(dialog.headerArea)
                               : gadget == kManagerBarGadget ? dialog.actionBar
                                                             : other;
        area.SendAction(kind, value, value2, double_click, right, value3);
    }
    Int32 Row(const std::string& name, std::uint8_t kind = kManagerProjectorRow) const {
        for (std::size_t i = 0; i < dialog.rows.size(); ++i) {
            if (dialog.rows[i].name == name && dialog.rows[i].kind == kind) return static_cast<Int32>(i);
        }
        return -1;
    }
    Int32 GroupRow(const std::string& name) const { return Row(name, kManagerGroupRow); }
    BaseObject* Projector(int n) const {
        return ListDocumentProjectors(doc)[static_cast<std::size_t>(n - 1)];
    }
    ProjectorRowState State(int n) const { return ReadProjectorRowState(Projector(n)); }
    void SetFlag(int n, Int32 id, bool value) { SetProjectorRowFlag(Projector(n), id, value); }
    void Select(std::initializer_list<int> numbers) {
        doc->SetActiveObject(nullptr, SELECTION_NEW);
        for (int n : numbers) doc->SetActiveObject(Projector(n), SELECTION_ADD);
        dialog.Rebuild();
    }
    // Facades 1 and 2 in "North".
    void GroupNorth() {
        SetProjectorGroupName(Projector(1), "North");
        SetProjectorGroupName(Projector(2), "North");
        dialog.Rebuild();
    }
    void Evaluate() {
        for (int i = 0; i < 3; ++i) {
            doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
            maxon::RunMainThreadJobs();
        }
    }
    std::string Dump() const {
        std::string out;
        for (const BaseObject* p : ListDocumentProjectors(doc)) out += DumpObject(*p);
        return out;
    }
    // The lines of `after` that differ from `before`, empty when the two dumps are equal.
    static std::string Differences(const std::string& before, const std::string& after) {
        std::istringstream a(before), b(after);
        std::string la, lb, out;
        int line = 0;
        while (true) {
            const bool ga = static_cast<bool>(std::getline(a, la)),
                       gb = static_cast<bool>(std::getline(b, lb));
            if (!ga && !gb) break;
            ++line;
            if (la != lb) out += std::to_string(line) + ": " + la + " -> " + lb + "\n";
            if (out.size() > 2000) break;
        }
        return out;
    }
    // The projectors' global matrices, as text.
    std::string Matrices() const {
        std::string out;
        for (const BaseObject* p : ListDocumentProjectors(doc)) {
            const Matrix m = p->GetMg();
            for (const Vector& v : {m.off, m.v1, m.v2, m.v3}) {
                out += std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z) + " ";
            }
            out += "\n";
        }
        return out;
    }
    std::vector<std::string> GroupNames() const {
        std::vector<std::string> out;
        for (const common_ketra::ManagerGroup& g : ReadProjectorGroups(doc)) out.push_back(g.name);
        return out;
    }

    BaseDocument* doc = nullptr;
    ProjectorManagerDialog dialog;
};

TEST_F(ManagerDialogTest, RebuildListsTheFacade) {
    ASSERT_EQ(dialog.rows.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dialog.rows[static_cast<std::size_t>(i)].name, "Facade " + std::to_string(i + 1));
        EXPECT_FALSE(dialog.rows[static_cast<std::size_t>(i)].inGroup);
    }
    EXPECT_EQ(dialog.rows[0].detail, " \xE2\x80\x93 Dravon 30 4K \xE2\x80\x93 Standard zoom 1.2-2.0");
    EXPECT_EQ(dialog.headerArea.litCount, 4);
    EXPECT_EQ(dialog.headerArea.projectorCount, 4);
    EXPECT_FALSE(dialog.headerArea.allCut);
    bool drew = false;
    for (const DrawnText& t : dialog.headerArea.DrawnTexts()) drew = drew || t.text.Utf8() == "4 / 4 ON";
    EXPECT_TRUE(drew);
    ASSERT_EQ(dialog.actionBar.buttons.size(), 2u);
    EXPECT_EQ(dialog.actionBar.buttons[0].text, "Group");
    EXPECT_FALSE(dialog.actionBar.buttons[0].enabled);
    Select({2});
    EXPECT_TRUE(dialog.actionBar.buttons[0].enabled && dialog.actionBar.buttons[1].enabled);
    EXPECT_EQ(dialog.rowsArea.rows.size(), 4u);

    // A collapsed group shows its header only and still counts its members.
    GroupNorth();
    WriteProjectorGroups(doc, {{"North", true}});
    dialog.Rebuild();
    ASSERT_EQ(dialog.rows.size(), 3u);
    EXPECT_EQ(dialog.rows[0].kind, kManagerGroupRow);
    EXPECT_EQ(dialog.rows[0].memberCount, 2);
    EXPECT_TRUE(dialog.rows[0].collapsed);

    // Looking through a projector marks its row.
    doc->GetActiveBaseDraw()->SetSceneCamera(Projector(3));
    dialog.Rebuild();
    EXPECT_TRUE(dialog.rows[static_cast<std::size_t>(Row("Facade 3"))].lookedThrough);

    // An empty document: nothing lit, all cut, both buttons disabled.
    SetActiveDocument(BaseDocument::Alloc());
    dialog.Rebuild();
    EXPECT_TRUE(dialog.rows.empty());
    EXPECT_EQ(dialog.headerArea.litCount, 0);
    EXPECT_EQ(dialog.headerArea.projectorCount, 0);
    EXPECT_TRUE(dialog.headerArea.allCut);
    EXPECT_FALSE(dialog.actionBar.buttons[0].enabled || dialog.actionBar.buttons[1].enabled);
}

TEST_F(ManagerDialogTest, ChangeEventsCostOneRebuildAtTheNextTick) {
    const Int32 before = dialog.actionBar.RedrawRequests();
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(dialog.CoreMessage(EVMSG_CHANGE, BaseContainer()));
    EXPECT_TRUE(dialog.CoreMessage(1234, BaseContainer()));
    EXPECT_EQ(dialog.actionBar.RedrawRequests(), before);
    dialog.Timer(BaseContainer());
    EXPECT_EQ(dialog.actionBar.RedrawRequests(), before + 1);
    dialog.Timer(BaseContainer());
    EXPECT_EQ(dialog.actionBar.RedrawRequests(), before + 1);
}

TEST_F(ManagerDialogTest, StaleActionsOnlyRebuild) {
    const Int32 row = Row("Facade 3");
    BaseObject* gone = Projector(3);
    gone->Remove();
    BaseObject::Free(gone);
    Act(kZoneActive, row);
    EXPECT_EQ(dialog.rows.size(), 3u);
    EXPECT_EQ(doc->GetUndoStepCount(), 0);
    // A row index past the rows is no row; another gadget is not handled.
    Act(kZoneActive, 99);
    EXPECT_TRUE(State(1).active);
    BaseContainer other(BFM_ACTION);
    other.SetInt32(kListActionKind, kZoneActive);
    EXPECT_FALSE(dialog.Command(2003, other));
    EXPECT_TRUE(State(1).active);
    EXPECT_EQ(doc->GetUndoStepCount(), 0);
}

TEST_F(ManagerDialogTest, CutAllAndSwitches) {
    // One lit projector among several: cut all switches every unlocked one off, then all back on.
    SetFlag(2, kRowActive, false);
    SetFlag(3, kRowActive, false);
    SetFlag(4, kRowActive, false);
    SetFlag(4, kRowLock, true);
    dialog.Rebuild();
    Act(kZoneCutAll, 0, 0, 0, false, false, kManagerHeaderGadget);
    for (int n = 1; n <= 4; ++n) EXPECT_FALSE(State(n).active) << n;
    Act(kZoneCutAll, 0, 0, 0, false, false, kManagerHeaderGadget);
    for (int n = 1; n <= 3; ++n) EXPECT_TRUE(State(n).active) << n;
    EXPECT_FALSE(State(4).active);  // locked
    EXPECT_EQ(doc->GetUndoStepCount(), 2);

    // A partly active group becomes all active, an all-active one all inactive.
    SetFlag(4, kRowLock, false);
    GroupNorth();
    SetFlag(2, kRowActive, false);
    dialog.Rebuild();
    Act(kZoneActive, GroupRow("North"));
    EXPECT_TRUE(State(1).active && State(2).active);
    Act(kZoneActive, GroupRow("North"));
    EXPECT_FALSE(State(1).active || State(2).active);
    EXPECT_TRUE(State(3).active);

    // A locked only target refuses with the notice; the next click clears it.
    SetFlag(3, kRowLock, true);
    dialog.Rebuild();
    const Int32 steps = doc->GetUndoStepCount();
    Act(kZoneLamp, Row("Facade 3"));
    EXPECT_EQ(dialog.actionBar.notice, kLockedNotice);
    EXPECT_TRUE(State(3).lamp);
    EXPECT_EQ(doc->GetUndoStepCount(), steps);
    Act(kZoneName, -1);
    EXPECT_TRUE(dialog.actionBar.notice.empty());

    // A collapsed group: the header click clears the selection, its switches change nothing and say nothing.
    Select({1, 3});
    WriteProjectorGroups(doc, {{"North", true}});
    dialog.Rebuild();
    Act(kZoneName, GroupRow("North"));
    std::vector<BaseObject*> selected;
    doc->GetActiveObjects(selected);
    EXPECT_TRUE(selected.empty());
    Act(kZoneActive, GroupRow("North"));
    EXPECT_FALSE(State(1).active);
    EXPECT_TRUE(dialog.actionBar.notice.empty());
}

TEST_F(ManagerDialogTest, SelectionLockAndSolo) {
    // Shift-click adds to the selection; a group header selects its members.
    Act(kZoneName, Row("Facade 1"));
    dialog.rowsArea.clickQualifier = QUALIFIER_SHIFT;
    Act(kZoneName, Row("Facade 3"));
    dialog.rowsArea.clickQualifier = 0;
    std::vector<BaseObject*> selected;
    doc->GetActiveObjects(selected);
    EXPECT_EQ(selected, (std::vector<BaseObject*>{Projector(1), Projector(3)}));

    // Lock on two selected rows, one locked: each flips.
    SetFlag(3, kRowLock, true);
    dialog.Rebuild();
    Act(kZoneLock, Row("Facade 1"));
    EXPECT_TRUE(State(1).lock);
    EXPECT_FALSE(State(3).lock);

    // Solo on an unsoloed selected row solos the selection and mutes the rest.
    Act(kZoneSolo, Row("Facade 3"));
    EXPECT_TRUE(State(1).solo && State(3).solo);
    EXPECT_TRUE(State(2).muted && State(4).muted);
    EXPECT_FALSE(State(1).muted || State(3).muted);
    EXPECT_EQ(dialog.headerArea.litCount, 2);

    // A double click on a name selects it alone and starts its rename.
    Act(kZoneName, Row("Facade 2"), 0, 0, true);
    EXPECT_TRUE(dialog.rowsArea.rename.active);
    EXPECT_EQ(dialog.rowsArea.renameRow, Row("Facade 2"));
    EXPECT_EQ(dialog.rowsArea.rename.text, "Facade 2");
}

TEST_F(ManagerDialogTest, LookThroughAndNamesakes) {
    BaseDraw* view = doc->GetActiveBaseDraw();
    Act(kZoneCamera, Row("Facade 2"));
    EXPECT_EQ(view->GetSceneCamera(doc), Projector(2));
    EXPECT_TRUE(dialog.rows[static_cast<std::size_t>(Row("Facade 2"))].lookedThrough);
    Act(kZoneCamera, Row("Facade 2"));
    EXPECT_EQ(view->GetSceneCamera(doc), nullptr);
    // The generated "ProjectorCamera" of a projector marks that projector.
    BaseObject* camera = FindProjectorCamera(Projector(1)->GetCache());
    ASSERT_NE(camera, nullptr);
    view->SetSceneCamera(camera);
    dialog.Rebuild();
    EXPECT_TRUE(dialog.rows[0].lookedThrough);
    EXPECT_FALSE(dialog.rows[1].lookedThrough);
    // Two projectors of one name get two rows, told apart by object.
    Projector(4)->SetName(String("Facade 3"));
    dialog.Rebuild();
    ASSERT_EQ(dialog.rows[3].name, "Facade 3");
    Act(kZoneLock, 3);
    EXPECT_TRUE(State(4).lock);
    EXPECT_FALSE(State(3).lock);
}

TEST_F(ManagerDialogTest, DragsOfWidthBankingAndPlace) {
    const Int32 row = Row("Facade 2");
    Act(kListActionValueDragStart, row, kZoneScreenWidth);
    EXPECT_TRUE(dialog.valueDrag);
    Act(kZoneScreenWidth, row, 600);
    Act(kListActionValueDragEnd, row);
    EXPECT_FALSE(dialog.valueDrag);
    Evaluate();
    EXPECT_NEAR(State(2).screen_width, 600.0, 1.0);
    Act(kListActionValueDragStart, row, kZoneBanking);
    Act(kZoneBanking, row, 1000);
    Act(kListActionValueDragEnd, row);
    EXPECT_NEAR(State(2).value_2013, 10.0 * 3.141592653589793 / 180.0, 1e-9);
    Act(kListActionResetBanking, row);
    EXPECT_EQ(State(2).value_2013, 0.0);
    // A step without a begun drag is ignored; a locked row refuses.
    Act(kZoneBanking, row, 500);
    EXPECT_EQ(State(2).value_2013, 0.0);
    SetFlag(2, kRowLock, true);
    dialog.Rebuild();
    Act(kListActionValueDragStart, row, kZoneBanking);
    EXPECT_FALSE(dialog.valueDrag);
    EXPECT_EQ(dialog.actionBar.notice, kLockedNotice);
    SetFlag(2, kRowLock, false);
    dialog.Rebuild();

    // A move drag of 30 steps is one undo step, and the undo puts the projector back.
    Evaluate();
    const std::string before = Matrices();
    const Vector start = Projector(2)->GetMg().off;
    const Int32 steps = doc->GetUndoStepCount();
    Act(kListActionMoveStart, row);
    EXPECT_TRUE(dialog.valueDrag);
    for (int i = 1; i <= 30; ++i) Act(kListActionMoveStep, row, i, -i);
    Act(kListActionMoveEnd, row, 1);
    EXPECT_EQ(doc->GetUndoStepCount(), steps + 1);
    const Vector moved = Projector(2)->GetMg().off;
    EXPECT_GT((moved - start).GetLength(), 1.0);
    // The axis point stays at its depth in the view: only its screen position moved.
    BaseDraw* view = doc->GetActiveBaseDraw();
    Vector axis;
    ASSERT_TRUE(GetProjectorAxisPoint(Projector(2), axis));
    EXPECT_NEAR(view->WS(axis).z, dialog.moveStartDepth, 1e-6 * dialog.moveStartDepth);
    EXPECT_TRUE(doc->DoUndo());
    Evaluate();
    EXPECT_EQ(Matrices(), before);
    // A move drag that never moves leaves no undo step.
    Act(kListActionMoveStart, row);
    Act(kListActionMoveEnd, row, 0);
    EXPECT_EQ(doc->GetUndoStepCount(), steps);
}

TEST_F(ManagerDialogTest, OneUndoRestoresTheScene) {
    GroupNorth();
    // The muted flags are written out, as the scene hook writes them after an undo.
    for (BaseObject* p : ListDocumentProjectors(doc)) p->GetDataInstance()->SetBool(kRowMuted, false);
    struct Case {
        const char* what;
        std::function<void()> act;
        bool whole;  // the whole objects compared; else their matrices (a drag leaves the object's hold)
    };
    const std::vector<Case> cases = {
        {"cut all", [&] { Act(kZoneCutAll, 0, 0, 0, false, false, kManagerHeaderGadget); }, true},
        {"solo", [&] { Act(kZoneSolo, Row("Facade 3")); }, true},
        {"lamp sweep",
         [&] {
             Act(kListActionSweepStart, Row("Facade 1"), kZoneLamp);
             Act(kListActionSweepStep, Row("Facade 2"), kZoneLamp, 0);
             Act(kListActionSweepStep, Row("Facade 3"), kZoneLamp, 0);
             Act(kListActionSweepEnd, Row("Facade 1"));
         },
         true},
        {"casing colour from the chooser",
         [&] {
             ScriptColourAnswers({Vector(0.2, 0.4, 0.6)});
             Act(kZoneColour, Row("Facade 4"));
         },
         true},
        {"delete group", [&] { dialog.DeleteGroupOfDocument(doc, "North"); }, true},
        {"move drag",
         [&] {
             Act(kListActionMoveStart, Row("Facade 4"));
             Act(kListActionMoveStep, Row("Facade 4"), 40, 10);
             Act(kListActionMoveEnd, Row("Facade 4"), 1);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Evaluate();
        dialog.Rebuild();
        const std::string before = c.whole ? Dump() : Matrices();
        const Int32 steps = doc->GetUndoStepCount();
        c.act();
        EXPECT_EQ(doc->GetUndoStepCount(), steps + 1);
        EXPECT_NE(c.whole ? Dump() : Matrices(), before);
        EXPECT_TRUE(doc->DoUndo());
        Evaluate();
        EXPECT_EQ(Differences(before, c.whole ? Dump() : Matrices()), "");
    }
    // A cancelled chooser changes nothing; a locked row does not open it.
    const Int32 steps = doc->GetUndoStepCount();
    Act(kZoneColour, Row("Facade 4"));
    EXPECT_EQ(doc->GetUndoStepCount(), steps);
    SetFlag(4, kRowLock, true);
    dialog.Rebuild();
    ClearShownDialogs();
    Act(kZoneColour, Row("Facade 4"));
    EXPECT_TRUE(ShownDialogs().empty());
    EXPECT_EQ(dialog.actionBar.notice, kLockedNotice);

    // "Delete group" undone: the group comes back at the end of the list, not collapsed.
    WriteProjectorGroups(doc, {{"North", true}, {"South", false}});
    SetProjectorGroupName(Projector(3), "South");
    dialog.DeleteGroupOfDocument(doc, "North");
    EXPECT_EQ(GroupNames(), std::vector<std::string>{"South"});
    EXPECT_TRUE(doc->DoUndo());
    const std::vector<common_ketra::ManagerGroup> groups = ReadProjectorGroups(doc);
    EXPECT_EQ(groups, (std::vector<common_ketra::ManagerGroup>{{"South", false}, {"North", false}}));
}

TEST_F(ManagerDialogTest, GroupsDropsAndMenus) {
    GroupNorth();
    // A drop on an ungrouped row takes the projector out; the emptied group is pruned.
    Act(kListActionDrop, Row("Facade 1"), Row("Facade 4"));
    EXPECT_TRUE(State(1).group.empty());
    EXPECT_EQ(GroupNames(), std::vector<std::string>{"North"});
    Act(kListActionDrop, Row("Facade 2"), -1);
    EXPECT_TRUE(GroupNames().empty());
    // A drop on a group header joins it.
    GroupNorth();
    Act(kListActionDrop, Row("Facade 3"), GroupRow("North"));
    EXPECT_EQ(State(3).group, "North");

    // "Move to" lists every group, the projector's own included; choosing its own group keeps it there.
    SetProjectorGroupName(Projector(4), "South");
    dialog.Rebuild();
    const std::vector<common_ketra::ManagerGroup> groups = ReadProjectorGroups(doc);
    const ManagerRow facade1 = dialog.rows[static_cast<std::size_t>(Row("Facade 1"))];
    std::vector<std::string> texts;
    for (const RowMenuEntry& e : RowMenuEntries(facade1, groups)) texts.push_back(e.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Rename...", "", "Move to \"North\"", "Move to \"South\"",
                                               "Remove from group"}));
    dialog.ChooseRowMenuEntry(doc, facade1, Row("Facade 1"), kMenuMoveToFirst, groups);
    EXPECT_EQ(State(1).group, "North");
    dialog.ChooseRowMenuEntry(doc, facade1, Row("Facade 1"), kMenuMoveToFirst + 1, groups);
    EXPECT_EQ(State(1).group, "South");
    dialog.ChooseRowMenuEntry(doc, facade1, Row("Facade 1"), kMenuMoveToFirst + 2, groups);  // past the list
    EXPECT_EQ(State(1).group, "South");

    // "Move up" on the first group and "Move down" on the last write nothing; "Move down" swaps.
    WriteProjectorGroups(doc, ReadProjectorGroups(doc));
    const std::vector<std::string> order = GroupNames();
    ASSERT_EQ(order.size(), 2u);
    const Int64 changes = doc->GetChangeCount();
    const ManagerRow first = dialog.rows[static_cast<std::size_t>(GroupRow(order[0]))];
    const ManagerRow last = dialog.rows[static_cast<std::size_t>(GroupRow(order[1]))];
    dialog.ChooseRowMenuEntry(doc, first, GroupRow(order[0]), kMenuMoveUp, groups);
    dialog.ChooseRowMenuEntry(doc, last, GroupRow(order[1]), kMenuMoveDown, groups);
    EXPECT_EQ(doc->GetChangeCount(), changes);
    dialog.ChooseRowMenuEntry(doc, first, GroupRow(order[0]), kMenuMoveDown, groups);
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{order[1], order[0]}));
    EXPECT_EQ(dialog.rows[0].name, order[1]);

    // Collapse toggles the flag and records no undo.
    const Int32 steps = doc->GetUndoStepCount();
    Act(kZoneExpander, GroupRow(order[0]));
    EXPECT_TRUE(ReadProjectorGroups(doc)[1].collapsed);
    EXPECT_EQ(doc->GetUndoStepCount(), steps);
}

TEST_F(ManagerDialogTest, GroupButtonAndContextMenu) {
    GroupNorth();
    // "Group" offers "Group"; a listed name joins that group without a second entry.
    Select({3, 4});
    ScriptTextAnswers({String("North")});
    Act(kListActionGroup, 0, 0, 0, false, false, kManagerBarGadget);
    ASSERT_EQ(ShownDialogs().size(), 1u);
    EXPECT_EQ(ShownDialogs()[0].kind, DialogKind::TextInput);
    EXPECT_EQ(ShownDialogs()[0].text, "Group");
    EXPECT_EQ(GroupNames(), std::vector<std::string>{"North"});
    EXPECT_EQ(State(3).group, "North");
    EXPECT_EQ(State(4).group, "North");
    // Cancelled or empty: nothing changes.
    const Int32 steps = doc->GetUndoStepCount();
    ScriptTextAnswers({std::nullopt, String("")});
    Act(kListActionGroup, 0, 0, 0, false, false, kManagerBarGadget);
    Act(kListActionGroup, 0, 0, 0, false, false, kManagerBarGadget);
    EXPECT_EQ(doc->GetUndoStepCount(), steps);
    // "Ungroup" takes the selection out and prunes nothing still named.
    Act(kListActionUngroup, 0, 0, 0, false, false, kManagerBarGadget);
    EXPECT_TRUE(State(3).group.empty() && State(4).group.empty());
    EXPECT_EQ(GroupNames(), std::vector<std::string>{"North"});

    // The right button on a row opens its menu at the pointer; the choice acts on the row.
    ScriptPopupMenuAnswers({kMenuRemoveFromGroup, 0, kMenuRename});
    Act(kZoneLock, Row("Facade 1"), 0, 0, false, true);
    EXPECT_TRUE(State(1).group.empty());
    EXPECT_FALSE(State(1).lock);
    Act(kZoneName, GroupRow("North"), 0, 0, false, true);  // dismissed
    Act(kZoneName, GroupRow("North"), 0, 0, false, true);
    EXPECT_TRUE(dialog.rowsArea.rename.active);
    EXPECT_EQ(dialog.rowsArea.renameGroup, "North");
    const std::vector<ShownPopupMenu> menus = ShownPopupMenus();
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_EQ(menus[0].flags, 584);
    std::vector<std::string> texts;
    for (const PopupMenuEntry& e : menus[1].entries) texts.push_back(e.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Rename group...", "Select members", "Move up", "Move down",
                                               "Delete group"}));
    EXPECT_TRUE(menus[0].entries[1].separator);
    // A right click on empty space is ignored.
    Act(kZoneName, -1, 0, 0, false, true);
    EXPECT_EQ(ShownPopupMenus().size(), 3u);
}

TEST_F(ManagerDialogTest, Renames) {
    GroupNorth();
    SetProjectorGroupName(Projector(3), "South");
    dialog.Rebuild();
    const auto commit = [&](Int32 row, const std::string& text) {
        dialog.rowsArea.StartRename(row);
        dialog.rowsArea.rename.text = text;
        Act(kListActionCommitRename, row);
        EXPECT_FALSE(dialog.rowsArea.rename.active);
    };
    // An empty or unchanged text changes nothing.
    const Int32 steps = doc->GetUndoStepCount();
    commit(Row("Facade 4"), "");
    commit(Row("Facade 4"), "Facade 4");
    EXPECT_EQ(doc->GetUndoStepCount(), steps);
    // A projector rename is one whole-object undo step and survives evaluation.
    commit(Row("Facade 4"), "Facade 4 spare");
    EXPECT_EQ(Projector(4)->GetName().Utf8(), "Facade 4 spare");
    EXPECT_EQ(doc->GetUndoStepCount(), steps + 1);
    Evaluate();
    EXPECT_EQ(Projector(4)->GetName().Utf8(), "Facade 4 spare");
    // A group renamed onto another group's name: two "North" headers listing the same members.
    commit(GroupRow("South"), "North");
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"North", "North"}));
    ASSERT_EQ(dialog.rows[0].name, "North");
    EXPECT_EQ(dialog.rows[0].memberCount, 3);
    EXPECT_EQ(dialog.rows[4].name, "North");
    EXPECT_EQ(dialog.rows[4].memberCount, 3);
    EXPECT_EQ(dialog.rows[5].name, "Facade 1");
}

}  // namespace
}  // namespace cinema
