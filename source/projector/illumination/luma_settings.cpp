/*
 * Reads the parameters of a video post into a LumaMapSettings record, bringing numbers into their
 * permitted ranges and sampling the gradient into a table. FindLumaMapSettings picks the video
 * post from the active render data and hands it to ReadLumaMapSettings, which ends in
 * BuildLumaColourTable. Each of the three first resets its output, so a false return does not
 * leave values of an earlier read.
 */
#include "projector/illumination/luma_settings.h"

#include <algorithm>
#include <cmath>

#include "host/gradient.h"

namespace cinema {

namespace {

constexpr double kSmallestCellSize = 0.2;
constexpr std::int32_t kDeepestRefinement = 4;

// NaN reads as the lower end.
double ClampTo(double value, double lo, double hi) {
    // The negated test is also true for NaN, which a plain value < lo would let through.
    if (!(value >= lo)) return lo;
    return value > hi ? hi : value;
}

double AtLeast(double value, double lo) {
    // A NaN fails the comparison and gives lo, while positive infinity passes.
    return value >= lo ? value : lo;
}

}  // namespace

common_ketra::RgbColour LumaMapSettings::ColourAt(double position) const {
    return common_ketra::SampleColourRamp(colourTable, position);
}

bool BuildLumaColourTable(const GeData& data, const BaseDocument* document,
                          common_ketra::ColourTable& table) {
    table.assign(kLumaColourTableSize, common_ketra::RgbColour{0.5, 0.5, 0.5});
    const Gradient* gradient = GetGradient(data);
    if (!gradient) return false;
    GradientRenderContext context;
    context.document = document;
    const std::shared_ptr<const GradientRender> render = gradient->PrepareRenderData(context);
    if (!render) return false;
    for (int i = 0; i < kLumaColourTableSize; ++i) {
        // Both ends of the gradient are hit exactly: entry 0 is at 0, entry 51 at 0.2 and entry
        // 255 at 1.
        const Vector c = render->CalcGradientPixel(static_cast<double>(i) / (kLumaColourTableSize - 1));
        table[static_cast<std::size_t>(i)] = {c.x, c.y, c.z};
    }
    return true;
}

bool ReadLumaMapSettings(const BaseVideoPost* post, const BaseDocument* document, LumaMapSettings& settings) {
    settings = LumaMapSettings();
    if (!post || !document || post->GetBit(BIT_VPDISABLED)) return false;
    const BaseContainer* bc = post->GetDataInstance();
    if (!bc) return false;
    settings.opacity = ClampTo(bc->GetFloat(kLumaOpacity, 0.8), 0.0, 1.0);
    settings.colourUnlit = bc->GetBool(kLumaColourUnlit, false);
    settings.showLegend = bc->GetBool(kLumaShowLegend, true);
    settings.autoRange = bc->GetBool(kLumaAutoRange, true);
    settings.minLux = AtLeast(bc->GetFloat(kLumaMinLux, 0.0), 0.0);
    settings.maxLux = AtLeast(bc->GetFloat(kLumaMaxLux, 1000.0), 0.0);
    settings.cellSize = AtLeast(bc->GetFloat(kLumaCellSize, 10.0), kSmallestCellSize);
    // A stored 9 becomes 4 and a stored -1 becomes 0.
    settings.refineLevels =
        std::clamp<std::int32_t>(bc->GetInt32(kLumaRefineLevels, 2), 0, kDeepestRefinement);
    settings.shadows = bc->GetBool(kLumaShadows, true);
    settings.dataDirty = post->GetDirty(DirtyFlags::Data);
    // A false answer from here, unlike the earlier ones, comes with the parameters already read
    // and a grey table.
    return BuildLumaColourTable(bc->GetData(kLumaGradient), document, settings.colourTable);
}

bool FindLumaMapSettings(const BaseDocument* document, LumaMapSettings& settings) {
    settings = LumaMapSettings();
    const RenderData* render = document ? document->GetActiveRenderData() : nullptr;
    if (!render) return false;
    for (const BaseVideoPost* post : render->GetVideoPosts()) {
        if (post->GetType() == kLumaMapVideoPostId) return ReadLumaMapSettings(post, document, settings);
    }
    return false;
}

}  // namespace cinema
