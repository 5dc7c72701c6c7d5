// A search-window area attached to a bare dialog that records its action messages, with look-ups of the
// texts and pixels of its last drawing.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host/custom_gui.h"
#include "host/input_events.h"
#include "host/interface_colours.h"

namespace cinema::testing {

template <typename Area>
class AttachedArea : public Area {
public:
    AttachedArea(Int32 w, Int32 h, Int32 gadget) {
        this->SetSize(w, h);
        this->SetDialog(&dialog);
        this->gadgetId = gadget;
    }
    ~AttachedArea() override { this->SetDialog(nullptr); }

    std::vector<DrawnText> Texts(const std::string& text) const {
        std::vector<DrawnText> found;
        for (const DrawnText& t : this->DrawnTexts()) {
            if (t.text.Utf8() == text) found.push_back(t);
        }
        return found;
    }
    const DrawnText* Text(const std::string& text) const {
        const auto& texts = this->DrawnTexts();
        const auto it = std::find_if(texts.begin(), texts.end(),
                                     [&](const DrawnText& t) { return t.text.Utf8() == text; });
        return it == texts.end() ? nullptr : &*it;
    }
    bool Drew(const std::string& text) const { return Text(text) != nullptr; }
    // The pixel is the colour, to within rounding.
    bool PixelIs(Int32 x, Int32 y, const Vector& colour) const {
        Int32 r = 0, g = 0, b = 0;
        this->GetBitmap().GetPixel(x, y, r, g, b);
        auto near = [](Int32 v, double c) { return std::abs(v - c * 255.0) <= 2.0; };
        return near(r, colour.x) && near(g, colour.y) && near(b, colour.z);
    }
    // The action codes and values of the messages received, in order.
    std::vector<std::vector<Int32>> Actions() const;
    CDialog dialog;
};

template <typename Area>
std::vector<std::vector<Int32>> AttachedArea<Area>::Actions() const {
    std::vector<std::vector<Int32>> actions;
    for (const BaseContainer& m : dialog.ReceivedMessages()) {
        actions.push_back({m.GetInt32(FourCharCode('s', 'a', 'c', 't')),
                           m.GetInt32(FourCharCode('s', 'v', 'a', 'l')),
                           m.GetInt32(FourCharCode('s', 'v', 'a', '2'))});
    }
    return actions;
}

// A clean pointer and the default interface colours for every test.
class SearchPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetInputState();
        ResetInterfaceColours();
    }
    void TearDown() override { ResetInputState(); }
};

}  // namespace cinema::testing
