// Pictures of the attribute-manager panels for a person to look at, written to the test output folder:
// a projector of the shipped sample catalogue, and the panels' several states.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gadget_panel_fixture.h"
#include "host/bitmap.h"
#include "halyx_build_paths.h"

namespace cinema {
namespace {

using testing::ProjectorValues;

// Runs on the shared fixture but swaps its small test catalogue for the shipped sample, so the
// pictures show that catalogue's names. Most checks here only make sure that a panel reached the
// state to be pictured; the pixels themselves are not compared.
class GadgetPanelPictures : public testing::GadgetPanelTest {
protected:
    void SetUp() override {
        GadgetPanelTest::SetUp();
        const std::filesystem::path sample =
            std::filesystem::path(HALYX_TEST_PLUGIN_ROOT) / "modules/common_ketra/data/db/projectors.db.enc";
        ASSERT_TRUE(std::filesystem::exists(sample)) << sample;
        // Has to follow the base set-up, which saves the earlier candidates for TearDown to
        // restore and then installs its own file.
        Cache().SetCandidates({sample});
        // Starts from the preferences saved by the base set-up, so other stored settings survive
        // the change.
        SetLensLossShown(true);
    }
    // "Orvel 12 UHD" with its standard zoom and a rigging frame; the scale shows four of its lenses.
    static ProjectorValues Orvel() {
        ProjectorValues v;
        v.projector = 6;
        v.lens = 104;
        v.frame = 501;
        v.throw_ratio = 1.45;
        v.calc = testing::SampleCalcBlock(1);
        TrScaleData& s = v.scale;
        // ProjectorValues starts out with the fixture's sample scale. Resetting it first keeps
        // that scale's bands and label from showing through.
        s = TrScaleData();
        s.throw_ratio = 1.45;
        s.axis_min = 0.6;
        s.axis_max = 3.2;
        s.editable = 1;
        s.band_count = 4;
        s.bands[0] = {0.65, 0.65, 0.85, 0.55, 0.95, 0};
        s.bands[1] = {0.8, 1.0, 0.95, 0.62, 0.35, 0};
        // The active band holds the throw ratio of 1.45, while the first band above starts and
        // ends at 0.65 and so has no width.
        s.bands[2] = {1.2, 2.0, 0.42, 0.82, 0.52, 1};
        s.bands[3] = {2.0, 2.9, 0.38, 0.62, 0.96, 0};
        SetTrScaleLabel(s, "AL-STD Standard zoom 1.2-2.0");
        return v;
    }
    // Writes the bitmap as the area last drew it, without redrawing. After a direct change to an
    // area's fields, call RedrawArea first or the picture shows the old state.
    static void Save(const GeUserArea& area, const std::string& name) {
        EXPECT_EQ(area.GetBitmap().Save(Filename::FromPath(OutputFolder() / name), kImageFormatPng),
                  ImageResult::Ok)
            << name;
    }
    void SaveManager(const std::string& name) {
        BaseBitmap all;
        ASSERT_TRUE(manager_->Draw(all));
        EXPECT_EQ(all.Save(Filename::FromPath(OutputFolder() / name), kImageFormatPng), ImageResult::Ok)
            << name;
    }
    // Looks in the manager that is already open, whereas Show builds a new one. The cast is
    // unchecked, so the type must match the parameter's panel.
    template <typename Gui>
    Gui* PanelOf(Int32 parameter) {
        return static_cast<Gui*>(manager_->FindGui(parameter));
    }
};

TEST_F(GadgetPanelPictures, SampleProjectorAndSeveralStates) {
    AddProjector(Orvel());
    Show<iCustomGui>(testing::kInfoSheetParameter);
    ASSERT_EQ(manager_->PanelCount(), 3u);
    auto* sheet = PanelOf<InfoSheetCustomGui>(testing::kInfoSheetParameter);
    auto* calc = PanelOf<CalcBlockCustomGui>(testing::kCalcBlockParameter);
    auto* scale = PanelOf<TrScaleCustomGui>(testing::kTrScaleParameter);
    EXPECT_EQ(sheet->UserArea().Model().title.Utf8(), "Orvel 12 UHD");
    SaveManager("attribute_manager.png");
    ASSERT_TRUE(sheet->UserArea().RedrawArea());
    Save(sheet->UserArea(), "info_sheet.png");
    ASSERT_TRUE(scale->UserArea().RedrawArea());
    Save(scale->UserArea(), "tr_scale.png");

    // The calculation block in mode 1 with an edit open: first all selected, then typed with the caret.
    CalcBlockUserArea& area = calc->UserArea();
    // Halfway across the part to the right of the labels, so that clicks land in the value field
    // at any panel width.
    const Int32 field_x = area.labelWidth + (area.GetWidth() - area.labelWidth) / 2;
    Int32 top = 0;
    // Mouse events carry host coordinates, so the click needs the offset at which the manager
    // placed this panel.
    for (std::size_t i = 0; i < manager_->PanelCount(); ++i) {
        if (manager_->Gui(i) == calc) top = manager_->PanelTop(i);
    }
    ASSERT_TRUE(area.InputEvent(MakeMouseEvent(field_x + 40, top + 40, true)));
    ASSERT_TRUE(area.editing);
    Save(area, "calc_block_edit_selected.png");
    for (const char c : std::string("3,2")) area.InputEvent(MakeKeyEvent(c, 0, String(std::string(1, c))));
    area.InputEvent(MakeKeyEvent(kKeyLeft, QUALIFIER_SHIFT));
    // The blink could have the caret hidden at this moment; forcing it visible keeps the picture
    // the same from run to run.
    area.caretVisible = true;
    ASSERT_TRUE(area.RedrawArea());
    Save(area, "calc_block_edit.png");
    area.InputEvent(MakeKeyEvent(kKeyEscape));

    // Hovered in pixel-size mode; a read-only scale; the scale's field being typed into.
    calc->SetMode(3);
    SetPointerPosition(field_x + 30, top + 40);
    // Moving the pointer sends no event to the area. One 60 ms tick runs the due timers, and the
    // hover state is checked after that.
    Tick(1);
    ASSERT_TRUE(area.hover);
    Save(area, "calc_block_mode3_hover.png");
    TrScaleUserArea& tr = scale->UserArea();
    TrScaleData read_only = tr.value;
    read_only.editable = 0;
    tr.value = read_only;
    ASSERT_TRUE(tr.RedrawArea());
    Save(tr, "tr_scale_read_only.png");
    read_only.editable = 1;
    tr.value = read_only;
    tr.BeginEdit();
    // Caret and anchor at the same index mean an empty selection, so a bare caret is drawn after
    // the third character.
    tr.edit.caret = tr.edit.anchor = 3;
    ASSERT_TRUE(tr.RedrawArea());
    Save(tr, "tr_scale_edit.png");
    tr.CancelEdit();

    // The narrowest panels: shortened labels and texts.
    ASSERT_TRUE(area.SetSize(150, 192));
    // Takes the pointer off the field, with a tick for the timers to notice, before the narrow
    // picture is taken.
    SetPointerPosition(0, 0);
    Tick(1);
    calc->SetMode(2);
    Save(area, "calc_block_narrow.png");
    ASSERT_TRUE(tr.SetSize(150, 72));
    ASSERT_TRUE(tr.RedrawArea());
    Save(tr, "tr_scale_narrow.png");

    // Several: a second projector of another model with other calculation and scale values.
    ProjectorValues other = Orvel();
    other.projector = 7;
    other.calc.values[0] = 310.0;
    other.scale.throw_ratio = 2.4;
    // Added to the selection next to the first projector. The two differ in model, first
    // calculation value (310 against 250) and throw ratio (2.4 against 1.45), so each panel has
    // something to disagree on.
    AddProjector(other);
    // Replaces the manager, and the panels of the old one go with it. The three pointers must be
    // fetched again below before they are used.
    Show<iCustomGui>(testing::kInfoSheetParameter);
    // Still three: the panels stand for parameters of the whole selection, not for single objects.
    ASSERT_EQ(manager_->PanelCount(), 3u);
    SaveManager("attribute_manager_several.png");
    sheet = PanelOf<InfoSheetCustomGui>(testing::kInfoSheetParameter);
    calc = PanelOf<CalcBlockCustomGui>(testing::kCalcBlockParameter);
    scale = PanelOf<TrScaleCustomGui>(testing::kTrScaleParameter);
    EXPECT_TRUE(sheet->Several());
    EXPECT_TRUE(calc->Several());
    EXPECT_TRUE(scale->Several());
    Save(sheet->UserArea(), "info_sheet_several.png");
    Save(calc->UserArea(), "calc_block_several.png");
    Save(scale->UserArea(), "tr_scale_several.png");
}

}  // namespace
}  // namespace cinema
