// Typing into a combo box: the open list keeps the entries whose label contains the typed text without regard
// to case, the first highlighted; Enter or a click chooses and the dialog hears it, Escape or the focus
// moving away closes the list unchosen; the same from a dialog script, and the open list drawn under the box.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/bitmap.h"
#include "host/dialog.h"
#include "host/dialog_script.h"
#include "host/interface_colours.h"
#include "host/jobs.h"
#include "scripted_steps.h"

namespace cinema {
namespace {

constexpr Int32 kWindowId = 1069548;
constexpr Int32 kBrand = 1003;
constexpr Int32 kSearch = 1000;
constexpr Int32 kPinned = 1022;

class BrandWindow : public GeDialog {
public:
    bool CreateLayout() override {
        AddComboBox(kBrand, BFH_LEFT, 240, 0);
        AddEditText(kSearch, BFH_SCALEFIT);
        AddCheckbox(kPinned, BFH_LEFT, 0, 0, "Pinned");
        return true;
    }
    bool InitValues() override {
        AddChild(kBrand, 0, "All brands");
        AddChild(kBrand, 1, "Aldrion");
        AddChild(kBrand, 3, "Corvessa");
        AddChild(kBrand, 4, "Lucor");
        AddChild(kBrand, 6, "Nordlicht");
        return true;
    }
    bool Command(Int32 id, const BaseContainer& msg) override {
        if (id == kBrand) heard.push_back(msg.GetInt32(BFM_ACTION_VALUE));
        return true;
    }
    Int32 Chosen() const {
        Int32 value = -1;
        GetInt32(kBrand, value);
        return value;
    }
    std::vector<Int32> heard;
};

class ComboBoxTyping : public OpenWindowTest<BrandWindow, kWindowId, 600, 300> {
protected:
    // The labels the list shows, the highlighted one in brackets.
    std::vector<std::string> Shown() const {
        static const char* const kLabels[] = {"All brands", "Aldrion", "",         "Corvessa",
                                              "Lucor",      "",        "Nordlicht"};
        const GeDialog::ComboListView list = window.ComboList(kBrand);
        std::vector<std::string> shown;
        for (std::size_t i = 0; i < list.entries.size(); ++i) {
            const std::string label = kLabels[list.entries[i]];
            shown.push_back(static_cast<Int32>(i) == list.highlighted ? "[" + label + "]" : label);
        }
        return shown;
    }
};

TEST_F(ComboBoxTyping, TheOpenListKeepsMatchingEntriesAndEnterChoosesTheHighlightedOne) {
    ASSERT_TRUE(window.TypeIntoCombo(kBrand, "co"));
    EXPECT_EQ(window.FocusedGadget(), kBrand);
    ASSERT_TRUE(window.TypeIntoCombo(kBrand, "R"));
    EXPECT_TRUE(window.ComboList(kBrand).open);
    EXPECT_EQ(window.ComboList(kBrand).typed.Utf8(), "coR");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"[Corvessa]", "Lucor"}));
    EXPECT_TRUE(window.heard.empty()) << "typing chooses nothing";
    EXPECT_EQ(window.Chosen(), 0);

    ASSERT_TRUE(window.PressKey(kBrand, GeDialog::Key::Enter));
    EXPECT_EQ(window.heard, (std::vector<Int32>{3}));
    EXPECT_EQ(window.Chosen(), 3);
    EXPECT_FALSE(window.ComboList(kBrand).open);
    EXPECT_EQ(Shown().size(), 5u) << "a closed list shows every entry";
    EXPECT_EQ(window.ComboList(kBrand).highlighted, -1);
}

TEST_F(ComboBoxTyping, CursorKeysMoveTheHighlightWithinTheShownEntries) {
    ASSERT_TRUE(window.TypeIntoCombo(kBrand, "o"));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"[Aldrion]", "Corvessa", "Lucor", "Nordlicht"}));
    window.PressKey(kBrand, GeDialog::Key::Up);
    EXPECT_EQ(Shown()[0], "[Aldrion]") << "the first stays highlighted";
    for (int i = 0; i < 5; ++i) window.PressKey(kBrand, GeDialog::Key::Down);
    EXPECT_EQ(Shown()[3], "[Nordlicht]") << "the last stays highlighted";
    window.PressKey(kBrand, GeDialog::Key::Up);
    // Without a gadget the key goes to the focused combo box's open list.
    ASSERT_TRUE(window.PressKey(0, GeDialog::Key::Enter));
    EXPECT_EQ(window.heard, (std::vector<Int32>{4}));
}

TEST_F(ComboBoxTyping, EscapeAndTheFocusLeavingCloseTheListUnchosen) {
    ASSERT_TRUE(window.ChooseEntry(kBrand, 1));
    window.heard.clear();
    ASSERT_TRUE(window.TypeIntoCombo(kBrand, "nord"));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"[Nordlicht]"}));
    ASSERT_TRUE(window.PressKey(kBrand, GeDialog::Key::Escape));
    EXPECT_FALSE(window.ComboList(kBrand).open);
    EXPECT_EQ(Shown().size(), 5u);
    EXPECT_EQ(window.Chosen(), 1);
    EXPECT_FALSE(window.PressKey(kBrand, GeDialog::Key::Enter)) << "a closed combo box takes no keys";

    // Typing starts afresh after the list closed; the focus moving on closes it again.
    ASSERT_TRUE(window.TypeIntoCombo(kBrand, "x"));
    EXPECT_EQ(window.ComboList(kBrand).typed.Utf8(), "x");
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(window.PressKey(kBrand, GeDialog::Key::Enter)) << "nothing to choose";
    EXPECT_TRUE(window.ComboList(kBrand).open);
    ASSERT_TRUE(window.TypeText(kSearch, "zoom"));
    EXPECT_FALSE(window.ComboList(kBrand).open);
    EXPECT_TRUE(window.heard.empty());
    EXPECT_EQ(window.Chosen(), 1);
}

TEST_F(ComboBoxTyping, AClickInTheOpenListReachesOnlyTheEntriesItShows) {
    ASSERT_TRUE(window.TypeIntoCombo(kBrand, "cor"));
    EXPECT_FALSE(window.ChooseEntry(kBrand, 6));
    EXPECT_TRUE(window.ComboList(kBrand).open);
    ASSERT_TRUE(window.ChooseEntry(kBrand, 4));
    EXPECT_EQ(window.heard, (std::vector<Int32>{4}));
    EXPECT_FALSE(window.ComboList(kBrand).open);
    EXPECT_TRUE(window.ChooseEntry(kBrand, 6)) << "closed, every entry can be chosen";

    window.Enable(kBrand, false);
    EXPECT_FALSE(window.TypeIntoCombo(kBrand, "a"));
    window.Enable(kBrand, true);
    window.HideElement(kBrand, true);
    window.LayoutChanged(0);
    EXPECT_FALSE(window.TypeIntoCombo(kBrand, "a"));
}

TEST_F(ComboBoxTyping, AScriptTypesIntoTheComboAndChoosesWithEnter) {
    Run(R"({"type": "cor", "gadget": 1003}, {"key": "enter"}, {"type": "o", "gadget": 1003},
           {"key": "down"}, {"key": "escape"}, {"type": "ald", "gadget": 1003}, {"combo": 1, "gadget": 1003})");
    EXPECT_TRUE(DialogScriptFailure().empty()) << DialogScriptFailure();
    EXPECT_EQ(window.heard, (std::vector<Int32>{3, 1}));
    EXPECT_EQ(window.Chosen(), 1);
    // A click elsewhere closes the open list unchosen.
    Run(R"({"type": "cor", "gadget": 1003}, {"click": 1022})");
    EXPECT_FALSE(window.ComboList(kBrand).open);
    EXPECT_EQ(window.heard, (std::vector<Int32>{3, 1}));

    Run(R"({"type": "nord", "gadget": 1003}, {"combo": 3, "gadget": 1003})");
    EXPECT_NE(
        DialogScriptFailure().find("(combo): the open list of the combo box 1003 does not show entry 3"),
        std::string::npos)
        << DialogScriptFailure();
    ResetDialogScripts();
    ASSERT_TRUE(window.Open(DLG_TYPE::ASYNC, kWindowId, -1, -1, 600, 300));
    Run(R"({"key": "escape", "gadget": 1000})");
    EXPECT_NE(DialogScriptFailure().find("(key): the dialog has no combo box or user area 1000"),
              std::string::npos)
        << DialogScriptFailure();
}

TEST_F(ComboBoxTyping, TheOpenListIsDrawnUnderTheBoxWithItsHighlight) {
    const LayoutRect box = window.GadgetRect(kBrand);
    const auto pixel = [](const BaseBitmap& picture, Int32 x, Int32 y) {
        Int32 r = 0, g = 0, b = 0;
        picture.GetPixel(x, y, r, g, b);
        return std::vector<Int32>{r, g, b};
    };
    Int32 r = 0, g = 0, b = 0;
    ASSERT_TRUE(GetInterfaceColour(kInterfaceColourSelection, r, g, b));
    const std::vector<Int32> selection{r, g, b};
    // The highlighted row is the first under the box, the second row is not highlighted.
    const Int32 x = box.x + box.width - 6, first = box.y + box.height + box.height / 2;
    BaseBitmap closed;
    ASSERT_TRUE(window.DrawDialog(closed));
    EXPECT_NE(pixel(closed, x, first), selection);

    ASSERT_TRUE(window.TypeIntoCombo(kBrand, "cor"));
    BaseBitmap open;
    ASSERT_TRUE(window.DrawDialog(open));
    EXPECT_EQ(pixel(open, x, first), selection);
    EXPECT_NE(pixel(open, x, first + box.height), selection);
    window.PressKey(kBrand, GeDialog::Key::Down);
    ASSERT_TRUE(window.DrawDialog(open));
    EXPECT_NE(pixel(open, x, first), selection);
    EXPECT_EQ(pixel(open, x, first + box.height), selection);
}

// A brand list longer than the open list's 12 rows: "brand" matches "All brands" and 16 more.
class ManyBrandsWindow : public BrandWindow {
public:
    bool InitValues() override {
        BrandWindow::InitValues();
        for (Int32 i = 0; i < 16; ++i) AddChild(kBrand, 10 + i, String("Brand " + std::to_string(i)));
        return true;
    }
};

class ComboBoxTypingManyEntries : public OpenWindowTest<ManyBrandsWindow, kWindowId, 600, 500> {};

// The open list shows 12 rows; moving the highlight down past the last of them scrolls the list, so that the
// highlighted entry stays in view on the last row; moving it back up to the first brings it to the top.
TEST_F(ComboBoxTypingManyEntries, TheHighlightStaysInViewBeyondTheTwelfthRow) {
    Int32 r = 0, g = 0, b = 0;
    ASSERT_TRUE(GetInterfaceColour(kInterfaceColourSelection, r, g, b));
    const std::vector<Int32> selection{r, g, b};
    const LayoutRect box = window.GadgetRect(kBrand);
    const Int32 x = box.x + box.width - 6;
    // The rows drawn in the selection colour.
    const auto lit_rows = [&] {
        BaseBitmap picture;
        EXPECT_TRUE(window.DrawDialog(picture));
        std::vector<Int32> lit;
        for (Int32 row = 0; row < 14; ++row) {
            Int32 pr = 0, pg = 0, pb = 0;
            picture.GetPixel(x, box.y + box.height * (row + 1) + box.height / 2, pr, pg, pb);
            if (std::vector<Int32>{pr, pg, pb} == selection) lit.push_back(row);
        }
        return lit;
    };
    ASSERT_TRUE(window.TypeIntoCombo(kBrand, "brand"));
    ASSERT_EQ(window.ComboList(kBrand).entries.size(), 17u);
    EXPECT_EQ(lit_rows(), std::vector<Int32>{0});
    for (Int32 highlighted = 1; highlighted < 17; ++highlighted) {
        window.PressKey(kBrand, GeDialog::Key::Down);
        ASSERT_EQ(window.ComboList(kBrand).highlighted, highlighted);
        EXPECT_EQ(lit_rows(), std::vector<Int32>{std::min(highlighted, 11)}) << highlighted;
    }
    for (int i = 0; i < 16; ++i) window.PressKey(kBrand, GeDialog::Key::Up);
    ASSERT_EQ(window.ComboList(kBrand).highlighted, 0);
    EXPECT_EQ(lit_rows(), std::vector<Int32>{0});
    // Enter chooses the entry highlighted, wherever the list had scrolled.
    for (int i = 0; i < 14; ++i) window.PressKey(kBrand, GeDialog::Key::Down);
    ASSERT_TRUE(window.PressKey(kBrand, GeDialog::Key::Enter));
    EXPECT_EQ(window.heard, (std::vector<Int32>{10 + 13}));
}

}  // namespace
}  // namespace cinema
