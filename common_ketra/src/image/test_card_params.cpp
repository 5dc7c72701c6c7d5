#include "image/test_card_params.h"

#include <algorithm>
#include <cmath>

namespace common_ketra {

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
    const int i = std::clamp(index, 0, 2);
    overlay.x = kX[i];
    overlay.y = kY[i];
    return overlay;
}

void TestCardParams::SetDefaults() { *this = TestCardParams(); }

void TestCardParams::Destroy() {
    name.clear();
    label.clear();
    model.clear();
    for (TestCardTextBlock& b : textBlocks) b.text.clear();
}

namespace {

std::int32_t ScaleStep(std::int32_t value, double factor, std::int32_t upper) {
    long scaled = std::lround(value * factor);
    if (scaled < 5) scaled = 4;
    return static_cast<std::int32_t>(std::min<long>(scaled, upper));
}

}  // namespace

TestCardStrokes ScaleTestCardStrokes(const TestCardStrokes& strokes, bool doubleThem, bool apply) {
    if (!apply) return strokes;
    const double c = doubleThem ? 2.0 : 0.5;
    TestCardStrokes out;
    out.lineWidth = std::clamp(strokes.lineWidth * c, 0.25, 64.0);
    out.gridStep = ScaleStep(strokes.gridStep, c, 4096);
    out.markerSize = ScaleStep(strokes.markerSize, c, 1024);
    out.markerOutline = std::clamp(strokes.markerOutline * c, 0.0, 32.0);
    return out;
}

std::string ModelTextBehindName(const std::string& name, const std::string& model) {
    if (model.empty()) return {};
    if (model.size() <= name.size() && name.find(model) != std::string::npos) return {};
    return model;
}

}  // namespace common_ketra
