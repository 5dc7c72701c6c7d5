/*
 * Exercises three custom GUIs through a host that opens them by id, hands them a tri-state value
 * and reads one back. A value passes from the host to the GUI's stored datum and on to its drawing
 * area, together with a flag for a selection holding several different values. The info sheet also
 * rebuilds a model from the catalogue cache, and its height follows the content. When that height
 * changes, a layout message travels from the area to the GUI and then to the GUI's parent.
 */
#include "ui/gui/custom_guis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gadget_panel_fixture.h"

namespace cinema {
namespace {

// The three types and GUIs registered, and the catalogue cache pointed at the info-sheet test catalogue; both
// restored afterwards.
using GadgetGuis = testing::GadgetPanelTest;

// Gives the state of a uniform selection: one value added, so the GUIs do not see it as several.
template <typename Record>
TriState<GeData> OneValue(Int32 type_id, const Record& record) {
    TriState<GeData> value;
    value.Add(GeData(type_id, record));
    return value;
}

// The records must differ for the result to count as several values. The first one added is the
// one the GUIs carry, so the argument order matters to the tests that check it.
template <typename Record>
TriState<GeData> TwoValues(Int32 type_id, const Record& first, const Record& second) {
    TriState<GeData> value = OneValue(type_id, first);
    value.Add(GeData(type_id, second));
    return value;
}

TEST_F(GadgetGuis, RegisteredClassesAnswerTheirIdentifiers) {
    struct Row {
        Int32 gui;
        Int32 type;
        const char* symbol;
    };
    for (const Row& r : {Row{kInfoSheetGuiId, kInfoSheetDataTypeId, "QZINFOSHEETGUI"},
                         Row{kCalcBlockGuiId, kCalcBlockDataTypeId, "QZCALCBLOCKGUI"},
                         Row{kTrScaleGuiId, kTrScaleDataTypeId, "QZTRSCALEGUI"}}) {
        const auto gui = PluginRegistry::Instance().Find(PluginKind::CustomGui, r.gui);
        ASSERT_TRUE(gui.has_value()) << r.gui;
        EXPECT_EQ(gui->gui->GetId(), r.gui);
        EXPECT_STREQ(gui->gui->GetResourceSym(), r.symbol);
        EXPECT_EQ(gui->gui->GetProperties(), nullptr);
        const Int32* table = nullptr;
        // The call returns the number of entries and points the table at them. The ASSERT keeps
        // the next line from reading through a null pointer when there are none.
        ASSERT_EQ(gui->gui->GetResourceDataType(table), 1);
        EXPECT_EQ(table[0], r.type);
    }
}

TEST_F(GadgetGuis, LayoutAndSizes) {
    struct Row {
        Int32 gui;
        Int32 width;
        Int32 height;
    };
    // The info sheet's 90 is its height without any model selected. It grows once a projector is
    // set, so this row holds only for a freshly opened GUI.
    for (const Row& r :
         {Row{kInfoSheetGuiId, 380, 90}, Row{kCalcBlockGuiId, 150, 192}, Row{kTrScaleGuiId, 150, 72}}) {
        HostedCustomGui hosted;
        ASSERT_TRUE(hosted.Open(r.gui)) << r.gui;
        iCustomGui* gui = hosted.Gui();
        EXPECT_EQ(gui->BorderSpace(), (std::array<Int32, 4>{0, 0, 0, 0}));
        ASSERT_EQ(gui->Gadgets().size(), 1u);
        const DialogGadget& gadget = gui->Gadgets()[0];
        EXPECT_EQ(gadget.id, 1000);
        EXPECT_EQ(gadget.flags, 63);
        EXPECT_EQ(gadget.user_area_flags, 4);
        ASSERT_NE(gadget.user_area, nullptr);
        // The area must be attached to this very GUI, since an area without a dialog has nowhere
        // to send its layout message.
        EXPECT_EQ(gadget.user_area->GetDialog(), gui);
        EXPECT_EQ(gui->CustomGuiWidth(), r.width);
        EXPECT_EQ(gui->CustomGuiHeight(), r.height);
        EXPECT_TRUE(gui->CoreMessage(604, BaseContainer()));
        EXPECT_FALSE(gui->Command(1000, BaseContainer()));
        EXPECT_FALSE(gui->AskClose());
    }
}

TEST_F(GadgetGuis, CalculationBlockTakesAndGivesTheValue) {
    HostedCustomGui hosted;
    ASSERT_TRUE(hosted.Open(kCalcBlockGuiId));
    auto* gui = static_cast<CalcBlockCustomGui*>(hosted.Gui());
    EXPECT_EQ(gui->UserArea().gui, gui);
    EXPECT_EQ(gui->UserArea().gadget_id, 1000);
    EXPECT_EQ(CompareCalcBlockData(gui->UserArea().value, CalcBlockData()), 0);

    CalcBlockData a;
    a.input_mode = 3;
    a.values[0] = 250.0;
    CalcBlockData b = a;
    // A difference in this one late entry is enough to make the two records unequal, and so the
    // selection mixed.
    b.values[8] = 1.0;
    // Opening may already have asked for redraws, so the count is compared with this starting
    // point: one SetData must add exactly one.
    const Int32 redraws = gui->UserArea().RedrawRequests();
    ASSERT_TRUE(hosted.SetData(TwoValues(kCalcBlockDataTypeId, a, b)));
    EXPECT_TRUE(gui->Several());
    EXPECT_TRUE(gui->UserArea().several);
    EXPECT_EQ(CompareCalcBlockData(gui->Datum(), a), 0);
    EXPECT_EQ(CompareCalcBlockData(gui->UserArea().value, a), 0);
    EXPECT_EQ(gui->UserArea().RedrawRequests(), redraws + 1);
    const TriState<GeData> back = hosted.GetData();
    // State 1 tells the host that the selection is still mixed, even though only the first record
    // is carried back.
    EXPECT_EQ(back.GetState(), 1);
    EXPECT_TRUE(back.GetValue() == GeData(kCalcBlockDataTypeId, a));

    // No value of the type keeps the copy; the several flag follows the state.
    TriState<GeData> other;
    // A single integer has the uniform state but the wrong type, so the flag is cleared while the
    // earlier record stays in place. An empty tri-state behaves the same way below.
    other.Add(GeData(Int32(5)));
    ASSERT_TRUE(hosted.SetData(other));
    EXPECT_FALSE(gui->Several());
    EXPECT_EQ(CompareCalcBlockData(gui->Datum(), a), 0);
    ASSERT_TRUE(hosted.SetData(TriState<GeData>()));
    EXPECT_EQ(CompareCalcBlockData(gui->Datum(), a), 0);
    EXPECT_EQ(hosted.GetData().GetState(), 0);
}

TEST_F(GadgetGuis, ThrowRatioScaleTakesAndGivesTheValue) {
    HostedCustomGui hosted;
    ASSERT_TRUE(hosted.Open(kTrScaleGuiId));
    auto* gui = static_cast<TrScaleCustomGui*>(hosted.Gui());
    EXPECT_EQ(gui->UserArea().gui, gui);
    TrScaleData value;
    value.throw_ratio = 1.4;
    value.editable = 1;
    ASSERT_TRUE(hosted.SetData(OneValue(kTrScaleDataTypeId, value)));
    EXPECT_FALSE(gui->Several());
    EXPECT_EQ(gui->UserArea().value.throw_ratio, 1.4);
    const TriState<GeData> back = hosted.GetData();
    EXPECT_EQ(back.GetState(), 0);
    // The record must come back whole, including the field that is not the ratio itself.
    EXPECT_EQ(GetCustomRecord<TrScaleData>(back.GetValue(), kTrScaleDataTypeId)->editable, 1);
}

TEST_F(GadgetGuis, InfoSheetRebuildsAndAsksForALayout) {
    HostedCustomGui hosted;
    ASSERT_TRUE(hosted.Open(kInfoSheetGuiId));
    auto* gui = static_cast<InfoSheetCustomGui*>(hosted.Gui());
    EXPECT_EQ(gui->UserArea().Model().empty_reason.Utf8(),
              "No model selected -- this projector is not from the database.");
    EXPECT_EQ(gui->CustomGuiHeight(), 90);
    // Drops whatever was recorded while opening, so the counts below belong to the next SetData
    // alone.
    gui->ClearMessages();

    InfoSheetData vega;
    vega.projector_id = 1;
    vega.lens_id = 10;
    vega.frame_choice = 501;
    ASSERT_TRUE(hosted.SetData(OneValue(kInfoSheetDataTypeId, vega)));
    const InfoSheetModel& model = gui->UserArea().Model();
    EXPECT_EQ(model.title.Utf8(), "Vega 10");
    ASSERT_EQ(model.sections.size(), 4u);
    // Sections of 8, 3, 8 and 5 cells.
    EXPECT_EQ(gui->CustomGuiHeight(), 44 + 4 * 19 + 38 * (4 + 2 + 4 + 3) + 6);
    // The area told its GUI, and the GUI its parent, that the height changed.
    ASSERT_EQ(gui->ReceivedMessages().size(), 1u);
    EXPECT_EQ(gui->ReceivedMessages()[0].GetId(), BFM_LAYOUT_CHANGED);
    ASSERT_EQ(gui->ParentMessages().size(), 1u);
    EXPECT_EQ(gui->ParentMessages()[0].GetId(), BFM_LAYOUT_CHANGED);

    // The same height asks for nothing.
    gui->ClearMessages();
    // Another lens changes the content but leaves the height as it was, so the parent must not be
    // asked to lay out again.
    vega.lens_id = 11;
    ASSERT_TRUE(hosted.SetData(OneValue(kInfoSheetDataTypeId, vega)));
    EXPECT_TRUE(gui->ParentMessages().empty());

    // Different values over the selection: the several notice, the value carried, state 1 back.
    InfoSheetData other = vega;
    other.projector_id = 2;
    // The record with projector 2 goes in first and is therefore the one expected back. The sheet
    // shows no sections for a mixed selection, so its height falls back to 90.
    ASSERT_TRUE(hosted.SetData(TwoValues(kInfoSheetDataTypeId, other, vega)));
    EXPECT_TRUE(gui->Several());
    EXPECT_TRUE(gui->UserArea().Model().different_models);
    EXPECT_EQ(gui->Datum().projector_id, 2);
    EXPECT_EQ(gui->CustomGuiHeight(), 90);
    const TriState<GeData> back = hosted.GetData();
    EXPECT_EQ(back.GetState(), 1);
    EXPECT_EQ(GetCustomRecord<InfoSheetData>(back.GetValue(), kInfoSheetDataTypeId)->projector_id, 2);

    // Without a catalogue the sheet says so.
    Cache().SetCandidates({});
    // The record is one that gave a full sheet before, so only the emptied cache can explain the
    // notice. The value is set again because the model is rebuilt from the catalogue at that
    // point.
    ASSERT_TRUE(hosted.SetData(OneValue(kInfoSheetDataTypeId, vega)));
    EXPECT_EQ(gui->UserArea().Model().empty_reason.Utf8(), "The projector database is not loaded.");
}

TEST_F(GadgetGuis, ContentHeightOfTheSheet) {
    InfoSheetUserArea area;
    EXPECT_EQ(area.ContentHeight(), 90);
    EXPECT_FALSE(area.SendParentMessage(BaseContainer(BFM_LAYOUT_CHANGED)));
    // The result tells whether the height changed: true when it leaves the initial 90, false when
    // the same values are set again. A lens id of 0 still yields all four sections.
    EXPECT_TRUE(area.SetValues(1, 0, 0, false));  // not attached: nothing to tell, the answer still says so
    EXPECT_EQ(area.Model().sections.size(), 4u);
    EXPECT_FALSE(area.SetValues(1, 0, 0, false));
}

}  // namespace
}  // namespace cinema
