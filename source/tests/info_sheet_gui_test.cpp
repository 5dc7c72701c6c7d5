/*
 * Runs the info-sheet panel against a test document and checks its texts, heights and refreshes.
 * Projectors go into the document before the panel opens, so the first build already sees them.
 * The values passed to the area decide the model, a redraw turns the model into the recorded texts
 * that the tests read, and later document events cause a rebuild only when something the sheet
 * depends on has changed. Tests of the selection rules skip the panel and use a bare area.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gadget_panel_fixture.h"
#include "host/events.h"
#include "resources/drawing_kit.h"
#include "ui/gui/gadget_drawing.h"

namespace cinema {
namespace {

using testing::ProjectorValues;

class InfoSheetPanel : public testing::GadgetPanelTest {
protected:
    // Usable only after Open, because gui_ is null until then.
    InfoSheetUserArea& Area() { return gui_->UserArea(); }
    void Open() {
        gui_ = Show<InfoSheetCustomGui>(testing::kInfoSheetParameter);
        ASSERT_NE(gui_, nullptr);
    }
    // Matches the whole text and returns the first hit, or null if it was not drawn. The result
    // points into the area's own list, so look it up again after a redraw.
    const DrawnText* FindText(const std::string& text) {
        for (const DrawnText& t : Area().DrawnTexts()) {
            if (t.text.Utf8() == text) return &t;
        }
        return nullptr;
    }
    InfoSheetCustomGui* gui_ = nullptr;
};

TEST_F(InfoSheetPanel, SeveralModelsShowTheSeveralNotice) {
    AddProjector({});
    ProjectorValues other;
    other.projector = 2;
    AddProjector(other);
    Open();
    EXPECT_TRUE(gui_->Several());
    EXPECT_TRUE(Area().Model().different_models);
    EXPECT_EQ(manager_->PanelHeight(0), 90);
    ASSERT_TRUE(Area().RedrawArea());
    GadgetPalette p;
    p.Fill(&Area());
    const DrawnText* first = FindText("Multiple projectors selected");
    const DrawnText* second = FindText("They are different models, so there is no one datasheet to show.");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::make_pair(first->x, first->y), std::make_pair(12, 20));
    EXPECT_EQ(first->font, FONT_STRONG);
    EXPECT_EQ(first->colour, p[5]);
    EXPECT_EQ(std::make_pair(second->x, second->y), std::make_pair(12, 42));
    EXPECT_EQ(second->font, FONT_LABEL);
    EXPECT_EQ(second->colour, p[7]);
    EXPECT_EQ(Area().DrawnTexts().size(), 2u);
}

TEST_F(InfoSheetPanel, EmptyReasons) {
    ProjectorValues custom;
    custom.projector = 0;
    AddProjector(custom);
    Open();
    ASSERT_TRUE(Area().RedrawArea());
    const std::string not_catalogue = "No model selected -- this projector is not from the database.";
    ASSERT_NE(FindText(not_catalogue), nullptr);
    EXPECT_EQ(FindText(not_catalogue)->y, 18);
    EXPECT_EQ(FindText(not_catalogue)->font, FONT_LABEL);

    // No catalogue at hand; the next rebuild tries again.
    Cache().SetCandidates({});
    Area().SetValues(1, 10, 0, false);
    ASSERT_TRUE(Area().RedrawArea());
    EXPECT_NE(FindText("The projector database is not loaded."), nullptr);
    Cache().SetCandidates({folder_ / "projectors.db"});
    // The arguments are the same as in the failed attempt, so unchanged values must not keep the
    // area from building again.
    Area().SetValues(1, 10, 0, false);
    EXPECT_EQ(Area().Model().title.Utf8(), "Vega 10");
}

TEST_F(InfoSheetPanel, LiveThrowRatioOfTheSelectedMatchingProjectors) {
    struct Case {
        double first;
        double second;
        bool several;
    };
    // A gap of 1.1e-6 counts as several ratios and one of 1e-6 does not. In the last case the 0.0
    // neither counts as a different ratio nor hides the 2.0.
    for (const Case& c : {Case{1.0, 1.0000011, true}, Case{1.0, 1.000001, false}, Case{1.5, 1.5, false},
                          Case{0.0, 2.0, false}}) {
        NewDocument();
        ProjectorValues a, b, unselected, other_lens;
        a.throw_ratio = c.first;
        b.throw_ratio = c.second;
        unselected.throw_ratio = 9.0;
        other_lens.lens = 11;
        other_lens.throw_ratio = 5.0;
        AddProjector(a);
        AddProjector(other_lens);
        AddProjector(b);
        // The unselected projector's 9.0 would replace the live value if it were counted, and the
        // 5.0 of other_lens would raise the several flag in the cases that expect it to be false.
        AddProjector(unselected, false);
        InfoSheetUserArea area;
        area.SetValues(1, 10, 0, false);
        const auto [live, several] = area.SelectedThrowRatio();
        EXPECT_EQ(live, c.second) << c.first << " " << c.second;
        EXPECT_EQ(several, c.several) << c.first << " " << c.second;
        EXPECT_EQ(area.Model().live_several, c.several);
        // The several flag or a projector that is not from the catalogue gives nothing.
        area.SetValues(1, 10, 0, true);
        EXPECT_EQ(area.SelectedThrowRatio(), std::make_pair(0.0, false));
        area.SetValues(0, 10, 0, false);
        EXPECT_EQ(area.SelectedThrowRatio(), std::make_pair(0.0, false));
    }
}

TEST_F(InfoSheetPanel, QuadPixelOnlyWhenEveryMatchingSelectedProjectorHasIt) {
    struct Case {
        bool first;
        bool second;
        bool expected;
    };
    // The mixed case comes in both orders, so neither the first nor the last match can decide the
    // answer alone.
    for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        NewDocument();
        ProjectorValues a, b, other_model, unselected;
        a.quad_pixel = c.first;
        b.quad_pixel = c.second;
        other_model.projector = 3;
        unselected.quad_pixel = false;
        AddProjector(a);
        AddProjector(other_model);
        AddProjector(b);
        AddProjector(unselected, false);
        InfoSheetUserArea area;
        area.SetValues(1, 10, 0, false);
        EXPECT_EQ(area.SelectedQuadPixel(), c.expected) << c.first << c.second;
    }
    NewDocument();
    InfoSheetUserArea none;
    none.SetValues(1, 10, 0, false);
    // With no projector to ask, the answer is false, although "every one has it" holds trivially
    // for an empty set.
    EXPECT_FALSE(none.SelectedQuadPixel());
}

TEST_F(InfoSheetPanel, SheetHeightAndCells) {
    SetLensLossShown(true);
    AddProjector({});
    Open();
    const InfoSheetModel& model = Area().Model();
    ASSERT_EQ(model.sections.size(), 4u);
    EXPECT_EQ(model.sections[0].cells.size(), 8u);
    EXPECT_EQ(model.sections[1].cells.size(), 3u);
    EXPECT_EQ(model.sections[2].cells.size(), 8u);
    EXPECT_EQ(model.sections[3].cells.size(), 7u);
    // Two cells share a row, so the sections take 4 + 2 + 4 + 4 = 14 rows of 38. With 44 for the
    // title and four section headings of 19 that makes 652, and 6 more complete the height.
    EXPECT_EQ(Area().ContentHeight(), 658);
    EXPECT_EQ(gui_->CustomGuiHeight(), 658);
    EXPECT_EQ(manager_->PanelHeight(0), 658);
    Int32 w = 0, h = 0;
    ASSERT_TRUE(Area().GetMinSize(w, h));
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(320, 658));

    ASSERT_TRUE(Area().RedrawArea());
    GadgetPalette p;
    p.Fill(&Area());
    // "CENTER LUMENS" has no value: "N.C" in font 4 and colour 7, in the left cell of the luminosity rows.
    const DrawnText* nc = FindText("N.C");
    ASSERT_NE(nc, nullptr);
    EXPECT_EQ(nc->font, FONT_LABEL);
    EXPECT_EQ(nc->colour, p[7]);
    EXPECT_EQ(nc->x, 6);
    // The sum walks down the sheet: title block, first section heading, its four rows, second
    // heading, then 17 to the value inside its cell.
    EXPECT_EQ(nc->y, 44 + 19 + 38 * 4 + 19 + 17);
    const DrawnText* title = FindText("Vega 10");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::make_tuple(title->x, title->y, title->font), std::make_tuple(12, 6, FONT_STRONG));
    const DrawnText* frame = FindText("Frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->x, 380 / 2 + 6);

    // In a narrower panel, a caption too wide for its half ends in "...".
    ASSERT_TRUE(Area().SetSize(240, 658));
    ASSERT_TRUE(Area().RedrawArea());
    const auto texts = Texts(Area());
    const auto power = std::find_if(texts.begin(), texts.end(),
                                    [](const std::string& t) { return t.rfind("POWER (", 0) == 0; });
    ASSERT_NE(power, texts.end());
    EXPECT_NE(*power, "POWER (STRIKE / NORMAL / ECO)");
    EXPECT_EQ(power->substr(power->size() - 3), "...");
    // The font is set before measuring because the width of a text depends on it; the limit is 240
    // / 2 - 12 = 108.
    Area().DrawSetFont(FONT_CAPTION);
    EXPECT_LE(TextWidth(&Area(), *power), 240 / 2 - 12);
}

TEST_F(InfoSheetPanel, RebuildsOnlyWhenTheSelectionsSignatureChanges) {
    SetLensLossShown(true);
    BaseObject* vega = AddProjector({});
    BaseObject* elsewhere = AddProjector({}, false);
    Open();
    // Finds the cell by its caption; "(none)" makes a missing cell fail the comparison with a
    // readable value.
    const auto at_current_throw = [&] {
        for (const InfoSheetCell& cell : Area().Model().sections[3].cells) {
            if (cell.caption.Utf8() == "AT CURRENT THROW") return cell.value.Utf8();
        }
        return std::string("(none)");
    };
    EXPECT_EQ(at_current_throw(), "12.1 %");

    // A change elsewhere in the document rebuilds nothing.
    const Int32 redraws = Area().RedrawRequests();
    const Int32 layouts = manager_->LayoutCount();
    elsewhere->GetDataInstance()->SetFloat(2008, 2.0);
    EventAdd();
    manager_->ProcessEvents();
    EXPECT_EQ(Area().RedrawRequests(), redraws);
    EXPECT_EQ(manager_->LayoutCount(), layouts);

    // The throw ratio of the selected projector does, and the parent lays the panel out again.
    vega->GetDataInstance()->SetFloat(2008, 1.8);
    EventAdd();
    manager_->ProcessEvents();
    // 1.8 lies halfway between the lens's catalogue ratios 1.2 and 2.4, so the loss lies halfway
    // between its 10 and 20 percent.
    EXPECT_EQ(at_current_throw(), "15.0 %");
    // One edit must cost exactly one redraw and one layout; a second rebuild for the same event
    // would fail here.
    EXPECT_EQ(Area().RedrawRequests(), redraws + 1);
    EXPECT_EQ(manager_->LayoutCount(), layouts + 1);

    // Switching the lens-loss preference off drops two cells, one row: the area asks for a new height.
    SetLensLossShown(false);
    EventAdd();
    manager_->ProcessEvents();
    // Of the 7 cells 5 remain, which fill 3 rows instead of 4, hence the 38 taken off the height
    // below.
    EXPECT_EQ(Area().Model().sections[3].cells.size(), 5u);
    EXPECT_EQ(manager_->PanelHeight(0), 658 - 38);
    // This test has not called RedrawArea, so the texts come from a redraw that the panel ran by
    // itself.
    ASSERT_FALSE(Area().DrawnTexts().empty());

    // Quad pixel switched on the selected projector.
    vega->GetDataInstance()->SetBool(2019, true);
    EventAdd();
    manager_->ProcessEvents();
    EXPECT_TRUE(Area().Model().quad_pixel);
    EXPECT_EQ(Area().Model().sections[0].cells[2].caption.Utf8(), "ENHANCED RESOLUTION");
}

TEST_F(InfoSheetPanel, TakesNoInput) {
    AddProjector({});
    Open();
    // Presses and keys are reported as not handled, yet the cursor over the sheet is still the
    // hand.
    EXPECT_FALSE(manager_->Press(20, 20));
    EXPECT_FALSE(Area().InputEvent(MakeKeyEvent('a')));
    EXPECT_EQ(manager_->Cursor(20, 20), MOUSE_POINT_HAND);
}

}  // namespace
}  // namespace cinema
