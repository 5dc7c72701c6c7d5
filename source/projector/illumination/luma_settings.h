// The settings of the illuminance ("luma") map, read from a "Luma Map" video post: the viewport overlay takes
// them from the first such video post of the document's active render data, the video post from its own
// parameters. Every reader answers false for no map, with the defaults in the record.
#pragma once

#include <cstdint>

#include "host/container.h"
#include "host/document.h"
#include "host/render_data.h"
#include "math/colour_table.h"

namespace cinema {

inline constexpr Int32 kLumaMapVideoPostId = 1069770;
// Entries of the colour table read from the gradient.
inline constexpr int kLumaColourTableSize = 256;

enum LumaMapParam : Int32 {
    kLumaGradient = 2001,
    kLumaOpacity = 2002,
    kLumaColourUnlit = 2003,
    kLumaShowLegend = 2004,
    kLumaAutoRange = 2010,
    kLumaMinLux = 2011,
    kLumaMaxLux = 2012,
    kLumaShadows = 2021,
    kLumaCellSize = 2022,
    kLumaRefineLevels = 2023,
};

struct LumaMapSettings {
    double opacity = 0.8;      // 0..1
    bool colourUnlit = false;  // unlit samples take the bottom colour instead of none
    bool showLegend = true;
    bool autoRange = true;          // the top of the range follows the measured peak
    double minLux = 0.0;            // at least 0
    double maxLux = 1000.0;         // at least 0
    double cellSize = 10.0;         // cm, at least 0.2
    std::int32_t refineLevels = 2;  // 0..4
    bool shadows = true;            // receivers occlude each other
    common_ketra::ColourTable colourTable;
    std::uint32_t dataDirty = 0;  // data dirty count of the video post read

    // SampleColourRamp of the table.
    common_ketra::RgbColour ColourAt(double position) const;
};

// The first "Luma Map" video post of the document's active render data, read; false (defaults) when there is
// none, or when that first one is disabled or unreadable (a later one is not consulted).
bool FindLumaMapSettings(const BaseDocument* document, LumaMapSettings& settings);
// False (defaults) without node or document, for a disabled video post or one without container; else the
// parameters with their rules, and the answer of the colour table build.
bool ReadLumaMapSettings(const BaseVideoPost* post, const BaseDocument* document, LumaMapSettings& settings);
// 256 entries of grey, then of the gradient the data holds, prepared for the document, at i / 255; false
// (grey kept) without a gradient or when the preparation fails.
bool BuildLumaColourTable(const GeData& data, const BaseDocument* document, common_ketra::ColourTable& table);

}  // namespace cinema
