// The "Projector Search" command and its window: registration, the record and buttons a new window starts
// with, and the minimum sizes of its panels and bars.
#include "ui/search/search_command.h"

#include <gtest/gtest.h>

#include <string>

#include "catalog_fixture.h"
#include "host/plugins.h"
#include "host/user_area.h"
#include "registration.h"
#include "resources/area_theme.h"
#include "resources/drawing_kit.h"

namespace cinema {
namespace {

// Covers the search command before any query has run: that it registers, what a newly built window
// holds, and how much room its areas ask for. The first test goes through the plugin registry,
// while the other two build a SearchDialog of their own and read its areas directly, with no
// command handler involved. The size test sets the label font on an area before measuring, because
// the expected widths and heights are worked out from that font's digit width and line height.
class SearchCommandTest : public testing::SampleCatalogueTest {};

TEST_F(SearchCommandTest, RegistersTheCommandWithItsIconAndHelp) {
    ASSERT_TRUE(RegisterSearchCommand());
    const auto plugin = PluginRegistry::Instance().Find(PluginKind::Command, kSearchCommandId);
    ASSERT_TRUE(plugin.has_value());
    EXPECT_EQ(plugin->name.Utf8(), "Projector Search");
    EXPECT_EQ(plugin->flags, 0);
    EXPECT_TRUE(plugin->has_icon);
    const std::string help = plugin->help.Utf8();
    // Searching backwards from position 0 can match at the very start and nowhere else, so a
    // result of 0 means "starts with".
    EXPECT_EQ(
        help.rfind("Search the projector database with field queries (brand=Aldrion, lumens>25000, ", 0), 0u)
        << help;
    EXPECT_NE(help.find("add the one you picked to the scene with its lens."), std::string::npos);
    // Set up last, since the look-ups above need a registration that succeeded. The refusal has to
    // come back as false from RegisterSearchCommand.
    PluginRegistry::Instance().FailNthRegistration(1);
    EXPECT_FALSE(RegisterSearchCommand());
}

TEST_F(SearchCommandTest, ANewWindowStartsWithItsButtonsAndGadgetIds) {
    const SearchDialog dialog;
    ASSERT_EQ(dialog.toolButtons.buttons.size(), 2u);
    EXPECT_EQ(dialog.toolButtons.buttons[0].label, "Fields");
    EXPECT_EQ(dialog.toolButtons.buttons[0].action, 18);
    EXPECT_EQ(dialog.toolButtons.buttons[1].label, "Reset");
    EXPECT_EQ(dialog.toolButtons.buttons[1].action, 19);
    for (const ButtonItem& b : dialog.toolButtons.buttons) {
        EXPECT_TRUE(b.enabled) << b.label;
        EXPECT_FALSE(b.primary) << b.label;
    }
    ASSERT_EQ(dialog.mainButtons.buttons.size(), 2u);
    EXPECT_EQ(dialog.mainButtons.buttons[0].label, "Close");
    EXPECT_EQ(dialog.mainButtons.buttons[0].action, 16);
    EXPECT_TRUE(dialog.mainButtons.buttons[0].enabled);
    EXPECT_EQ(dialog.mainButtons.buttons[1].label, "Add to Scene");
    EXPECT_EQ(dialog.mainButtons.buttons[1].action, 17);
    EXPECT_TRUE(dialog.mainButtons.buttons[1].primary);
    // "Add to Scene" has nothing to add until a model is selected; a query run that selects one
    // enables it.
    EXPECT_FALSE(dialog.mainButtons.buttons[1].enabled);
    // Index 0 is a real button, so -1 stands for no button under the pointer.
    EXPECT_EQ(dialog.mainButtons.hoverIndex, -1);

    const struct {
        const SearchUserArea* area;
        Int32 gadget;
    } areas[] = {
        {&dialog.headerArea, 1010},       {&dialog.chipArea, 1011},     {&dialog.tabsArea, 1012},
        {&dialog.groupingArea, 1013},     {&dialog.resultsArea, 1015},  {&dialog.specHeaderArea, 1016},
        {&dialog.specListArea, 1017},     {&dialog.lensListArea, 1018}, {&dialog.compareBarArea, 1019},
        {&dialog.compareSheetArea, 1020}, {&dialog.mainButtons, 1021},  {&dialog.toolButtons, 1023}};
    for (const auto& a : areas) EXPECT_EQ(a.area->gadgetId, a.gadget);
    // The divider sends nothing.
    EXPECT_EQ(dialog.dividerArea.gadgetId, 0);
    EXPECT_EQ(dialog.specListArea.edgeZone, 5);
    EXPECT_EQ(dialog.lensListArea.rangeText, "-");
}

// px(n) from the digit width of the body font, as the areas measure it.
Int32 PxOf(GeUserArea& area, Int32 n) {
    // The font has to be set before the digit is measured, and it stays set on the area after the
    // call.
    area.DrawSetFont(FONT_LABEL);
    return ScaledSize(n, area.MeasureTextWidth(String("0")));
}

TEST_F(SearchCommandTest, PanelsAndBarsAskForTheirMinimumSizes) {
    SearchDialog dialog;
    Int32 w = 0;
    Int32 h = 0;
    const Int32 h4 = [&] {
        dialog.specHeaderArea.DrawSetFont(FONT_LABEL);
        return dialog.specHeaderArea.FontHeight();
    }();

    ASSERT_TRUE(dialog.specHeaderArea.GetMinSize(w, h));
    EXPECT_EQ(w, PxOf(dialog.specHeaderArea, 320));
    EXPECT_EQ(h, h4 + 13);

    ASSERT_TRUE(dialog.specListArea.GetMinSize(w, h));
    EXPECT_EQ(w, PxOf(dialog.specListArea, 212));
    EXPECT_EQ(h, 200);
    // A preferred width replaces the scaled default and is returned as it is: 333 stays 333,
    // without passing through ScaledSize.
    dialog.specListArea.preferredWidth = 333;
    dialog.specListArea.GetMinSize(w, h);
    EXPECT_EQ(w, 333);

    dialog.lensListArea.preferredWidth = 250;
    ASSERT_TRUE(dialog.lensListArea.GetMinSize(w, h));
    EXPECT_EQ(w, 250);
    EXPECT_EQ(h, 200);

    ASSERT_TRUE(dialog.compareBarArea.GetMinSize(w, h));
    // Here 320 is the final width, whereas the spec header's 320 above is scaled by the digit
    // width first.
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, h4 + 14);
    ASSERT_TRUE(dialog.compareSheetArea.GetMinSize(w, h));
    EXPECT_EQ(w, 420);
    EXPECT_EQ(h, 200);
    ASSERT_TRUE(dialog.dividerArea.GetMinSize(w, h));
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 1);

    ButtonBarArea& bar = dialog.mainButtons;
    ASSERT_TRUE(bar.GetMinSize(w, h));
    const Int32 px8 = PxOf(bar, 8);
    const Int32 px28 = PxOf(bar, 28);
    bar.DrawSetFont(FONT_LABEL);
    // One px8 opens the bar, then a button takes its text, px28 and a px8 after it. Two buttons
    // make three px8 and two px28 besides the texts.
    EXPECT_EQ(w, px8 + TextWidth(&bar, "Close") + px28 + px8 + TextWidth(&bar, "Add to Scene") + px28 + px8);
    EXPECT_EQ(h, h4 + PxOf(bar, 20));
    EXPECT_EQ(bar.currentFont, FONT_LABEL);
}

}  // namespace
}  // namespace cinema
