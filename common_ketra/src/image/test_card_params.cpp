/*
 * Supplies the default values of the card's settings, the table that ties identifiers to record
 * fields, and two helpers on settings. The table is what lets generic code read or write a
 * TestCardParams by identifier; text blocks and overlays are outside it. ScaleTestCardStrokes
 * doubles or halves stroke sizes within limits, and ModelTextBehindName drops a model text the
 * name already shows.
 */
#include "image/test_card_params.h"

#include <algorithm>
#include <cmath>

namespace common_ketra {

// The three blocks stack downwards at 0.78, 0.84 and 0.90; the index is used as given, without a
// range check.
TestCardTextBlock TestCardTextBlock::Defaults(int index) {
    TestCardTextBlock block;
    block.y = 0.78 + 0.06 * index;
    return block;
}

std::array<TestCardTextBlock, 3> TestCardTextBlocks::Defaults() {
    return {TestCardTextBlock::Defaults(0), TestCardTextBlock::Defaults(1), TestCardTextBlock::Defaults(2)};
}

TestCardOverlay TestCardOverlay::Defaults(int index) {
    static constexpr double kX[3] = {0.04, 0.96, 0.96};
    static constexpr double kY[3] = {0.06, 0.06, 0.82};
    TestCardOverlay overlay;
    // The clamp keeps the table lookups in range: an index of 7 gets the third position, a
    // negative one the first.
    const int i = std::clamp(index, 0, 2);
    overlay.x = kX[i];
    overlay.y = kY[i];
    return overlay;
}

void TestCardParams::SetDefaults() {
    *this = TestCardParams();
}

// Only texts are emptied. Numbers, flags and colours keep their values, so this does not bring
// back the defaults; SetDefaults does, including the default name.
void TestCardParams::Destroy() {
    name.clear();
    label.clear();
    model.clear();
    for (TestCardTextBlock& b : textBlocks) b.text.clear();
}

std::span<const TestCardField> TestCardFields() {
    using P = TestCardParams;
    namespace id = card_id;
    // Built once on the first call and kept until exit, so the returned span stays valid. A new
    // plain field needs a row here, or code walking the table will not see it.
    static const TestCardField fields[] = {
        {id::kWidth, &P::width},
        {id::kHeight, &P::height},
        {id::kRatioWidth, &P::ratioWidth},
        {id::kRatioHeight, &P::ratioHeight},
        {id::kPatternScale, &P::patternScale},
        {id::kLineWidth, &P::lineWidth},
        {id::kGridStep, &P::gridStep},
        {id::kRingSpacing, &P::ringSpacing},
        {id::kMarkerSize, &P::markerSize},
        {id::kMarkerOutline, &P::markerOutline},
        {id::kShowBorder, &P::showBorder},
        {id::kShowCentreCross, &P::showCentreCross},
        {id::kShowCentreMarkers, &P::showCentreMarkers},
        {id::kShowGrid, &P::showGrid},
        {id::kShowEdgeMarkers, &P::showEdgeMarkers},
        {id::kShowDiagonals, &P::showDiagonals},
        {id::kShowCornerMarkers, &P::showCornerMarkers},
        {id::kShowRings, &P::showRings},
        {id::kGreyscale, &P::greyscale},
        {id::kInvert, &P::invert},
        {id::kBackgroundColour, &P::backgroundColour},
        {id::kBorderColour, &P::borderColour},
        {id::kCentreCrossColour, &P::centreCrossColour},
        {id::kGridColour, &P::gridColour},
        {id::kCentreMarkerColour, &P::centreMarkerColour},
        {id::kMarkerOutlineColour, &P::markerOutlineColour},
        {id::kEdgeMarkerColour, &P::edgeMarkerColour},
        {id::kDiagonalColour, &P::diagonalColour},
        {id::kRingColour1, &P::ringColour1},
        {id::kRingColour2, &P::ringColour2},
        {id::kRingColour3, &P::ringColour3},
        {id::kAutoTextColours, &P::autoTextColours},
        {id::kTextColour, &P::textColour},
        {id::kTextOpacity, &P::textOpacity},
        {id::kHaloPixels, &P::haloPixels},
        {id::kHaloColour, &P::haloColour},
        {id::kNameScale, &P::nameScale},
        {id::kShowName, &P::showName},
        {id::kName, &P::name},
        {id::kNameX, &P::nameX},
        {id::kNameY, &P::nameY},
        {id::kNameHeight, &P::nameHeight},
        {id::kNameOpacity, &P::nameOpacity},
        {id::kShowLabel, &P::showLabel},
        {id::kLabel, &P::label},
        {id::kLabelX, &P::labelX},
        {id::kLabelY, &P::labelY},
        {id::kLabelSize, &P::labelSize},
        {id::kLabelOpacity, &P::labelOpacity},
        {id::kShowModel, &P::showModel},
        {id::kModel, &P::model},
        {id::kModelX, &P::modelX},
        {id::kModelY, &P::modelY},
        {id::kModelSize, &P::modelSize},
        {id::kModelOpacity, &P::modelOpacity},
        {id::kShowResolution, &P::showResolution},
        {id::kResolutionX, &P::resolutionX},
        {id::kResolutionY, &P::resolutionY},
        {id::kResolutionSize, &P::resolutionSize},
        {id::kShowRatio, &P::showRatio},
        {id::kRatioX, &P::ratioX},
        {id::kRatioY, &P::ratioY},
        {id::kRatioSize, &P::ratioSize},
    };
    return fields;
}

namespace {

std::int32_t ScaleStep(std::int32_t value, double factor, std::int32_t upper) {
    // Halves round away from zero, so 25 halved is 12.5 and becomes 13; doubling that gives 26,
    // not 25. Halving and doubling do not always undo each other.
    long scaled = std::lround(value * factor);
    // Results below 5 all become 4, which makes 4 the floor, the same minimum
    // ResolveTestCardLayout applies to grid step and marker size.
    if (scaled < 5) scaled = 4;
    return static_cast<std::int32_t>(std::min<long>(scaled, upper));
}

}  // namespace

TestCardStrokes ScaleTestCardStrokes(const TestCardStrokes& strokes, bool doubleThem, bool apply) {
    // Without apply the strokes come back untouched, even when they lie outside the limits
    // enforced below.
    if (!apply) return strokes;
    const double c = doubleThem ? 2.0 : 0.5;
    TestCardStrokes out;
    // The lower limit of 0.25 matches the resolver's minimum line width. Halving 0.4 therefore
    // gives 0.25, not 0.2.
    out.lineWidth = std::clamp(strokes.lineWidth * c, 0.25, 64.0);
    out.gridStep = ScaleStep(strokes.gridStep, c, 4096);
    out.markerSize = ScaleStep(strokes.markerSize, c, 1024);
    out.markerOutline = std::clamp(strokes.markerOutline * c, 0.0, 32.0);
    return out;
}

std::string ModelTextBehindName(const std::string& name, const std::string& model) {
    if (model.empty()) return {};
    // The search is case-sensitive and finds the model anywhere in the name: "AB12" is dropped
    // behind "Left AB12", but "ab12" is not. The length test just spares a search that could not
    // succeed.
    if (model.size() <= name.size() && name.find(model) != std::string::npos) return {};
    return model;
}

}  // namespace common_ketra
