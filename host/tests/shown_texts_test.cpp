// What a window shows as text, as the texts step records it: each text's extent and the box it is drawn
// into (a gadget's, or the clipping region an area names, or the clip of a canvas drawn into an area), what
// fills and open lists cover, and the interface scale the whole window is drawn at.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "halyx_build_paths.h"
#include "host/clip_map.h"
#include "host/dialog.h"
#include "host/interface_colours.h"
#include "host/user_area.h"
#include "scripted_steps.h"

namespace cinema {
namespace {

constexpr Int32 kWindowId = 1069549;
constexpr Int32 kLabel = 1100;
constexpr Int32 kNumber = 1101;
constexpr Int32 kCombo = 1102;
constexpr Int32 kArea = 1103;
constexpr Int32 kCanvasArea = 1104;

const DrawnText* Drawn(const GeUserArea& area, const std::string& text) {
    for (const DrawnText& t : area.DrawnTexts())
        if (t.text.Utf8() == text) return &t;
    return nullptr;
}

const DialogText* Shown(const std::vector<DialogText>& texts, const std::string& text) {
    for (const DialogText& t : texts)
        if (t.text == text) return &t;
    return nullptr;
}

bool Inside(const DialogText& t) {
    return t.x >= t.box.x && t.y >= t.box.y && t.x + t.width <= t.box.x + t.box.width &&
           t.y + t.height <= t.box.y + t.box.height;
}

// Texts as a list area draws them: a caption without a box, a cell in its column's box, a row of a list
// scrolled half out of the area's bottom in its row's box, and a text a later fill hides.
class RowsArea : public GeUserArea {
public:
    bool GetMinSize(Int32& width, Int32& height) override {
        width = 200;
        height = 60;
        return true;
    }
    void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
        SetTextColours(Vector(1.0), Vector(0.0));
        DrawText(String("CAPTION"), 4, 2);
        SetClippingRegion(100, 0, 40, 20);
        DrawText(String("12 000"), 104, 2);
        ClearClippingRegion();
        SetClippingRegion(0, GetHeight() - 8, GetWidth(), 20);
        DrawText(String("Row cut by the bottom"), 4, GetHeight() - 6);
        ClearClippingRegion();
        DrawText(String("hidden"), 4, 24);
        SetPen(Vector(0.2));
        FillRectangle(0, 22, 80, 22 + FontHeight() + 4);
    }
};

// An area that paints a canvas of twice its size and draws it scaled into itself, as a report view does: a
// title in a clip of its own, a line of the document in a clip that reaches the canvas's bottom edge.
class CanvasArea : public GeUserArea {
public:
    bool GetMinSize(Int32& width, Int32& height) override {
        width = 100;
        height = 50;
        return true;
    }
    void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
        ASSERT_EQ(canvas.Init(200, 100), ImageResult::Ok);
        canvas.BeginDraw();
        canvas.SetColor(255, 255, 255);
        canvas.SetDrawClip(10, 10, 109, 39);
        canvas.TextAt(12, 12, String("Title"));
        canvas.SetDrawClip(0, 40, 199, 99);
        canvas.TextAt(4, 90, String("Scrolled line"));
        canvas.SetDrawClip(0, 0, 199, 99);
        canvas.TextAt(150, 12, String("gone"));
        canvas.FillRect(140, 0, 199, 39);
        canvas.EndDraw();
        // The document reaches 100 pixels below the area.
        SetClippingRegion(0, 0, GetWidth(), GetHeight() + 100);
        DrawBitmap(canvas.GetBitmap(), 0, 0, GetWidth(), GetHeight());
        ClearClippingRegion();
    }
    GeClipMap canvas;
};

class TextsWindow : public GeDialog {
public:
    bool CreateLayout() override {
        GroupBegin(0, BFH_SCALEFIT, 2, 0, String(), 0);
        AddStaticText(kLabel, BFH_LEFT, 0, 0, String("Width (cm)"), 0);
        AddEditNumberArrows(kNumber, BFH_SCALEFIT, 70, 0);
        GroupEnd();
        AddComboBox(kCombo, BFH_SCALEFIT);
        AddChild(kCombo, 0, String("Straight"));
        AddChild(kCombo, 1, String("90 degrees"));
        AddChild(kCombo, 2, String("180 degrees"));
        AddUserArea(kArea, BFH_SCALEFIT);
        AttachUserArea(rows, kArea, 0);
        AddUserArea(kCanvasArea, BFH_LEFT);
        AttachUserArea(canvas, kCanvasArea, 0);
        return true;
    }
    bool InitValues() override {
        SetFloat(kNumber, 30.0, 0.0, 1000.0);
        SetInt32(kCombo, 1);
        return true;
    }
    RowsArea rows;
    CanvasArea canvas;
};

using ShownTextsTest = OpenWindowTest<TextsWindow, kWindowId, 300, 200>;

TEST_F(ShownTextsTest, AreaTextsKeepTheirExtentTheBoxTheyWereDrawnInAndWhatCoveredThem) {
    const GeUserArea& area = window.rows;
    const DrawnText* caption = Drawn(area, "CAPTION");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->width, area.MeasureTextWidth(String("CAPTION")));
    EXPECT_EQ(caption->height, area.FontHeight());
    EXPECT_EQ(std::vector<Int32>({caption->box_x, caption->box_y, caption->box_width, caption->box_height}),
              std::vector<Int32>({0, 0, area.GetWidth(), area.GetHeight()}));
    const DrawnText* cell = Drawn(area, "12 000");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(std::vector<Int32>({cell->box_x, cell->box_y, cell->box_width, cell->box_height}),
              std::vector<Int32>({100, 0, 40, 20}));
    EXPECT_FALSE(caption->covered);
    ASSERT_NE(Drawn(area, "hidden"), nullptr);
    EXPECT_TRUE(Drawn(area, "hidden")->covered);

    // The window shows them in window pixels; the row scrolled half out shows its part in view, inside the
    // part of its box in view; the hidden text is not shown.
    const std::vector<DialogText> texts = window.ShownTexts();
    const LayoutRect r = window.GadgetRect(kArea);
    const DialogText* shown_cell = Shown(texts, "12 000");
    ASSERT_NE(shown_cell, nullptr);
    EXPECT_EQ(shown_cell->gadget, kArea);
    EXPECT_EQ(shown_cell->box, (LayoutRect{r.x + 100, r.y, 40, 20}));
    EXPECT_EQ(shown_cell->x, r.x + 104);
    const DialogText* row = Shown(texts, "Row cut by the bottom");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->box, (LayoutRect{r.x, r.y + r.height - 8, r.width, 8}));
    EXPECT_EQ(row->y + row->height, r.y + r.height);
    EXPECT_TRUE(Inside(*row));
    EXPECT_EQ(Shown(texts, "hidden"), nullptr);
}

TEST_F(ShownTextsTest, ACanvasDrawnIntoAnAreaBringsItsTextsPlacedAsItsBitmap) {
    const std::vector<DialogText> texts = window.ShownTexts();
    const LayoutRect r = window.GadgetRect(kCanvasArea);
    const DialogText* title = Shown(texts, "Title");
    ASSERT_NE(title, nullptr);
    // Half size: the clip (10, 10)-(109, 39) becomes a box of 50 x 15 at (5, 5).
    EXPECT_EQ(title->box, (LayoutRect{r.x + 5, r.y + 5, 50, 15}));
    EXPECT_EQ(title->x, r.x + 6);
    EXPECT_TRUE(Inside(*title));
    // The clip that reaches the canvas's edges is bounded there by the document the area names.
    const DialogText* line = Shown(texts, "Scrolled line");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->box.y, r.y + 20);
    EXPECT_EQ(line->box.y + line->box.height, r.y + r.height);
    EXPECT_TRUE(Inside(*line));
    EXPECT_EQ(Shown(texts, "gone"), nullptr) << "a fill of the canvas covered it";
}

TEST_F(ShownTextsTest, GadgetTextsLieInTheirGadgetsAndAnOpenListShowsItsEntries) {
    std::vector<DialogText> texts = window.ShownTexts();
    const DialogText* label = Shown(texts, "Width (cm)");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->box, window.GadgetRect(kLabel));
    EXPECT_TRUE(Inside(*label));
    const DialogText* number = Shown(texts, "30");
    ASSERT_NE(number, nullptr);
    const LayoutRect field = window.GadgetRect(kNumber);
    EXPECT_EQ(number->box.x, field.x);
    EXPECT_LT(number->box.width, field.width) << "the arrows are no room of the number";
    ASSERT_NE(Shown(texts, "90 degrees"), nullptr);
    EXPECT_EQ(Shown(texts, "Straight"), nullptr) << "a closed combo box shows its entry only";

    // Typed into, the box shows what was typed and its list the entries that hold it, each in its row below
    // the box; what the list lies over is not shown.
    Run(R"({"type": "deg", "gadget": 1102})");
    texts = window.ShownTexts();
    const LayoutRect combo = window.GadgetRect(kCombo);
    const DialogText* typed = Shown(texts, "deg");
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->gadget, kCombo);
    const DialogText* first = Shown(texts, "90 degrees");
    const DialogText* second = Shown(texts, "180 degrees");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->box, (LayoutRect{combo.x, combo.y + combo.height, combo.width, combo.height}));
    EXPECT_EQ(second->box.y, combo.y + 2 * combo.height);
    EXPECT_EQ(Shown(texts, "Straight"), nullptr);
    EXPECT_EQ(Shown(texts, "CAPTION"), nullptr) << "the open list lies over the area's caption";
}

TEST_F(ShownTextsTest, TheTextsStepWritesEachTextsExtentAndBoxBeforeIt) {
    const std::filesystem::path file = std::filesystem::path(HALYX_TEST_OUTPUT_DIR) / "shown_texts_step.txt";
    std::filesystem::remove(file);
    Run(R"({"texts": ")" + file.string() + R"("})");
    std::ifstream in(file);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    const std::vector<DialogText> texts = window.ShownTexts();
    const DialogText* cell = Shown(texts, "12 000");
    ASSERT_NE(cell, nullptr);
    std::string line = std::to_string(kArea);
    for (const Int32 v : {cell->x, cell->y, cell->width, cell->height, cell->box.x, cell->box.y,
                          cell->box.width, cell->box.height})
        line += "\t" + std::to_string(v);
    EXPECT_NE(written.find(line + "\t12 000\n"), std::string::npos) << written;
}

TEST_F(ShownTextsTest, ADisabledFieldLiesOnTheWindowsColourNotTheFieldsOwn) {
    const LayoutRect field = window.GadgetRect(kNumber);
    const auto background_at = [&] {
        BaseBitmap picture;
        EXPECT_TRUE(window.DrawDialog(picture));
        Int32 r = 0, g = 0, b = 0;
        picture.GetPixel(field.x + field.width / 2, field.y + 2, r, g, b);
        return std::vector<Int32>{r, g, b};
    };
    Int32 fr = 0, fg = 0, fb = 0;
    ASSERT_TRUE(GetInterfaceColour(kInterfaceColourFieldBackground, fr, fg, fb));
    EXPECT_EQ(background_at(), (std::vector<Int32>{fr, fg, fb}));
    window.Enable(kNumber, false);
    EXPECT_NE(background_at(), (std::vector<Int32>{fr, fg, fb}));
}

// At twice the interface scale every font, gadget length and asked window size doubles.
TEST(InterfaceScale, DoublesTheFontsTheGadgetsAndTheWindow) {
    struct Sizes {
        LayoutSize window;
        LayoutRect label;
        Int32 label_font = 0;
    };
    const auto measure = [] {
        TextsWindow window;
        Sizes s;
        EXPECT_TRUE(window.Open(DLG_TYPE::ASYNC, kWindowId, -1, -1, 300, 200));
        s.window = window.WindowSize();
        s.label = window.GadgetRect(kLabel);
        window.rows.DrawSetFont(FONT_LABEL);
        s.label_font = window.rows.FontHeight();
        window.Close();
        return s;
    };
    const Sizes one = measure();
    SetInterfaceScaleForTest(2.0);
    const Sizes two = measure();
    SetInterfaceScaleForTest(0.0);
    EXPECT_EQ(InterfaceScale(), 1.0);
    EXPECT_EQ(two.window.width, 2 * one.window.width);
    EXPECT_EQ(two.window.height, 2 * one.window.height);
    EXPECT_NEAR(two.label_font, 2 * one.label_font, 1);
    EXPECT_NEAR(two.label.height, 2 * one.label.height, 2);
    EXPECT_NEAR(two.label.width, 2 * one.label.width, 4);
    EXPECT_EQ(InterfaceLength(0), 0);
    EXPECT_EQ(InterfaceLength(7), 7);
}

}  // namespace
}  // namespace cinema
