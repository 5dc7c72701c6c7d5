/*
 * Holds the interface colours by id behind one lock, starting from a built-in theme. Callers can
 * replace, add or remove single colours, and ResetInterfaceColours brings the theme back.
 */
#include "host/interface_colours.h"

#include <map>
#include <mutex>

namespace cinema {

namespace {

struct Rgb {
    Int32 r, g, b;
};

struct ThemeState {
    std::mutex lock;
    std::map<Int32, Rgb> colours;
};

std::map<Int32, Rgb> DefaultTheme() {
    return {{kInterfaceColourBackground, {51, 51, 51}},      {kInterfaceColourText, {204, 204, 204}},
            {kInterfaceColourFieldBackground, {28, 28, 30}}, {kInterfaceColourSelection, {58, 110, 210}},
            {kInterfaceColourEditText, {222, 222, 222}},     {kInterfaceColourSelectedText, {255, 255, 255}}};
}

ThemeState& State() {
    // The initializer runs once, even when several threads arrive together, so no caller sees an
    // empty table.
    static ThemeState* state = [] {
        auto* s = new ThemeState();
        s->colours = DefaultTheme();
        return s;
    }();
    return *state;
}

}  // namespace

bool GetInterfaceColour(Int32 id, Int32& r, Int32& g, Int32& b) {
    std::lock_guard<std::mutex> guard(State().lock);
    const auto it = State().colours.find(id);
    // For an unknown id the outputs are left untouched, so callers can set fallback values
    // beforehand.
    if (it == State().colours.end()) return false;
    r = it->second.r;
    g = it->second.g;
    b = it->second.b;
    return true;
}

void SetInterfaceColour(Int32 id, Int32 r, Int32 g, Int32 b) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().colours[id] = Rgb{r, g, b};
}

void RemoveInterfaceColour(Int32 id) {
    std::lock_guard<std::mutex> guard(State().lock);
    // From here on the id is reported as unknown, even if it is in the default theme, until it is
    // set again or the colours are reset.
    State().colours.erase(id);
}

void ResetInterfaceColours() {
    std::lock_guard<std::mutex> guard(State().lock);
    // Replaces the whole map, so added ids disappear as well.
    State().colours = DefaultTheme();
}

}  // namespace cinema
