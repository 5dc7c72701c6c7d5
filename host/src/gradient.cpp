/*
 * Evaluates colour gradients defined by knots, and wraps them as values of a custom data type. A
 * Gradient keeps its knots in insertion order and is edited by index. PrepareRenderData copies
 * them, sorted by position, into a GradientRender, and CalcGradientPixel depends on that order.
 * The render owns its copy, so later edits to the gradient do not reach it.
 */
#include "host/gradient.h"

#include <algorithm>
#include <atomic>

#include "failure_injection.h"
#include "host_custom_data.h"

namespace cinema {

namespace {

std::atomic<int> g_fail_preparations{0};

// Remaps t so that the bias position maps to one half.
Float ApplyBias(Float t, Float bias) {
    // The clamp keeps both divisors above zero. With bias 0.25, t = 0.25 gives 0.5 and t = 0.625
    // gives 0.5 + 0.5 * 0.375 / 0.75 = 0.75.
    const Float b = std::clamp(bias, 0.001, 0.999);
    return t < b ? 0.5 * t / b : 0.5 + 0.5 * (t - b) / (1.0 - b);
}

Float Ease(Float t, Int32 interpolation) {
    switch (interpolation) {
        case kGradientInterpolationStep:
            return 0.0;
        case kGradientInterpolationEaseIn:
            return t * t;
        case kGradientInterpolationSmooth:
            return t * t * (3.0 - 2.0 * t);
        case kGradientInterpolationEaseOut:
            return 1.0 - (1.0 - t) * (1.0 - t);
        default:
            return t;
    }
}

Vector KnotColour(const GradientKnot& k) {
    return k.col * k.brightness;
}

}  // namespace

Vector GradientRender::CalcGradientPixel(Float position) const {
    if (knots_.empty()) return Vector();
    // Written as a negation so that a NaN position also takes the first knot's colour instead of
    // reaching the blend.
    if (!(position > knots_.front().pos)) return KnotColour(knots_.front());
    if (position >= knots_.back().pos) return KnotColour(knots_.back());
    // Finds the last knot at or before the position. Knot i + 1 exists because the position lies
    // before the last knot. Where knots share a position, the later one starts the next segment,
    // which gives a hard edge.
    std::size_t i = 0;
    while (i + 1 < knots_.size() && knots_[i + 1].pos <= position) ++i;
    const GradientKnot& a = knots_[i];
    const GradientKnot& b = knots_[i + 1];
    const Float span = b.pos - a.pos;
    const Float t = span > 0.0 ? (position - a.pos) / span : 1.0;
    // The left knot's bias and interpolation shape the whole segment.
    const Float w = Ease(ApplyBias(t, a.bias), a.interpolation);
    return KnotColour(a) * (1.0 - w) + KnotColour(b) * w;
}

GradientKnot Gradient::GetKnot(Int32 i) const {
    return i >= 0 && i < GetKnotCount() ? knots_[static_cast<std::size_t>(i)] : GradientKnot();
}

Int32 Gradient::InsertKnot(const GradientKnot& knot) {
    knots_.push_back(knot);
    return GetKnotCount() - 1;
}

bool Gradient::SetKnot(Int32 i, const GradientKnot& knot) {
    if (i < 0 || i >= GetKnotCount()) return false;
    knots_[static_cast<std::size_t>(i)] = knot;
    return true;
}

bool Gradient::RemoveKnot(Int32 i) {
    if (i < 0 || i >= GetKnotCount()) return false;
    knots_.erase(knots_.begin() + i);
    return true;
}

std::shared_ptr<const GradientRender> Gradient::PrepareRenderData(
    const GradientRenderContext& context) const {
    if (detail::TakeInjectedFailure(g_fail_preparations)) return nullptr;
    auto render = std::make_shared<GradientRender>();
    render->knots_ = knots_;
    // A stable sort keeps knots at equal positions in insertion order, which decides the colour on
    // each side of a hard edge.
    std::stable_sort(render->knots_.begin(), render->knots_.end(),
                     [](const GradientKnot& a, const GradientKnot& b) { return a.pos < b.pos; });
    return render;
}

GeData MakeGradientData(const Gradient& gradient) {
    return MakeHostCustomData(CUSTOMDATATYPE_GRADIENT, gradient);
}

const Gradient* GetGradient(const GeData& value) {
    return GetHostCustomData<Gradient>(value, CUSTOMDATATYPE_GRADIENT);
}

Gradient* GetWritableGradient(GeData& value) {
    if (!GetHostCustomData<Gradient>(value, CUSTOMDATATYPE_GRADIENT)) return nullptr;
    CustomData* custom = value.GetCustomDataWritable();
    return custom ? static_cast<Gradient*>(custom->data.get()) : nullptr;
}

void FailNextGradientPreparations(int count) {
    g_fail_preparations = count;
}

}  // namespace cinema
