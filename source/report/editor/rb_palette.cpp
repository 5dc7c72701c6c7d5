// The editor's palette: the dark theme's values, and the light theme mixed from the host's background and
// text colours when the host's background is light.
#include "host/interface_colours.h"
#include "report/editor/rb_editor.h"

namespace cinema {
namespace {

constexpr std::array<std::array<int, 3>, 19> kDarkBytes{{
    {43, 43, 43},     // 0 window background
    {35, 35, 35},     // 1 well
    {51, 51, 51},     // 2 raised panel
    {61, 61, 61},     // 3 hovered button
    {70, 70, 70},     // 4 border
    {242, 242, 242},  // 5 text
    {208, 208, 208},  // 6 label text
    {166, 166, 166},  // 7 muted text
    {110, 110, 110},  // 8 faint
    {47, 127, 216},   // 9 accent
    {220, 234, 251},  // 10 text on an active button
    {142, 194, 240},  // 11 accent text
    {87, 165, 234},   // 12 logo
    {38, 104, 176},   // 13 page accent
    {28, 63, 107},    // 14 top-bar rule
    {44, 60, 78},     // 15 hovered active button, selection
    {43, 51, 60},     // 16 active button fill
    {53, 53, 53},     // 17 top-bar gradient, top
    {35, 35, 35},     // 18 top-bar gradient, bottom
}};

RbColour Mix(const RbColour& a, double fa, const RbColour& b, double fb) {
    return {fa * a.r + fb * b.r, fa * a.g + fb * b.g, fa * a.b + fb * b.b};
}

RbColour HostColour(Int32 id, const RbColour& fallback) {
    Int32 r = 0, g = 0, b = 0;
    if (!GetInterfaceColour(id, r, g, b)) return fallback;
    return {r / 255.0, g / 255.0, b / 255.0};
}

}  // namespace

void RbPalette::InitDark() {
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = {kDarkBytes[i][0] / 255.0, kDarkBytes[i][1] / 255.0, kDarkBytes[i][2] / 255.0};
    }
}

RbPalette RbPaletteFor(const RbColour& a, const RbColour& b) {
    RbPalette p;
    p.InitDark();
    if (a.r + a.g + a.b < 1.5) return p;
    const RbColour accent = p.colours[9];
    auto& c = p.colours;
    c[0] = a;
    c[1] = Mix(a, 0.91, b, 0.0);
    c[2] = Mix(a, 0.95, b, 0.05);
    c[3] = Mix(a, 0.89, b, 0.11);
    c[4] = Mix(a, 0.87, b, 0.13);
    c[5] = Mix(a, 0.04, b, 0.96);
    c[6] = Mix(a, 0.12, b, 0.88);
    c[7] = Mix(a, 0.25, b, 0.75);
    c[8] = Mix(a, 0.58, b, 0.42);
    c[10] = c[14];
    c[11] = c[13];
    c[15] = Mix(a, 0.8, accent, 0.2);
    c[16] = Mix(a, 0.9, accent, 0.1);
    c[17] = {0.06 + 0.94 * a.r, 0.06 + 0.94 * a.g, 0.06 + 0.94 * a.b};
    c[18] = Mix(a, 0.94, b, 0.0);
    return p;
}

void RbPalette::InitFromHost() {
    RbPalette dark;
    dark.InitDark();
    // Without a host colour the dark theme's own background and text stand in.
    const RbColour a = HostColour(kInterfaceColourBackground, dark.colours[0]);
    const RbColour b = HostColour(kInterfaceColourText, dark.colours[5]);
    *this = RbPaletteFor(a, b);
}

}  // namespace cinema
