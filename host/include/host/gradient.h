// The host's gradient data type: colour knots along 0..1, each with a brightness, a bias (where between it
// and the next knot the blend reaches half way) and an interpolation towards the next knot. A gradient is
// sampled through render data prepared from it; the render data is immutable and may be shared by threads.
#pragma once

#include <memory>
#include <vector>

#include "host/container.h"
#include "host/types.h"

namespace cinema {

class BaseDocument;

// Data type identifier of gradients held in a GeData.
inline constexpr Int32 CUSTOMDATATYPE_GRADIENT = 1000481;
// Gradient property: the mode of the gradient (an integer; 1 colour).
inline constexpr Int32 kGradientPropertyMode = 1002;

// Interpolation from a knot to the next.
enum GradientInterpolation : Int32 {
    kGradientInterpolationStep = 0,  // holds the knot's colour up to the next knot
    kGradientInterpolationLinear = 1,
    kGradientInterpolationEaseIn = 2,   // starts slowly
    kGradientInterpolationSmooth = 3,   // starts and ends slowly
    kGradientInterpolationEaseOut = 4,  // ends slowly
};

struct GradientKnot {
    Vector col{1.0, 1.0, 1.0};
    Float brightness = 1.0;
    Float pos = 0.0;
    Float bias = 0.5;
    Int32 index = 0;
    Int32 interpolation = kGradientInterpolationLinear;
    bool operator==(const GradientKnot& o) const = default;
};

struct GradientRenderContext {
    const BaseDocument* document = nullptr;
};

// A gradient prepared for sampling.
class GradientRender {
public:
    // The colour (knot colour times brightness) at the position; black for a gradient without knots.
    Vector CalcGradientPixel(Float position) const;

private:
    friend class Gradient;
    std::vector<GradientKnot> knots_;  // by position
};

class Gradient {
public:
    Int32 GetKnotCount() const { return static_cast<Int32>(knots_.size()); }
    // Knots in insertion order; a default knot for an index out of range.
    GradientKnot GetKnot(Int32 i) const;
    // Appends a knot and answers its index.
    Int32 InsertKnot(const GradientKnot& knot);
    bool SetKnot(Int32 i, const GradientKnot& knot);
    bool RemoveKnot(Int32 i);
    void FlushKnots() { knots_.clear(); }

    void SetData(Int32 id, const GeData& value) { properties_.SetData(id, value); }
    GeData GetData(Int32 id) const { return properties_.GetData(id); }

    // Null when the preparation fails (see FailNextGradientPreparations).
    std::shared_ptr<const GradientRender> PrepareRenderData(const GradientRenderContext& context) const;

    bool operator==(const Gradient& o) const { return knots_ == o.knots_ && properties_ == o.properties_; }

private:
    std::vector<GradientKnot> knots_;
    BaseContainer properties_;
};

// Gradient values in a GeData.
GeData MakeGradientData(const Gradient& gradient = Gradient());
// The gradient a value holds, or null.
const Gradient* GetGradient(const GeData& value);
// The gradient for writing (a value shared with other copies is cloned first), or null.
Gradient* GetWritableGradient(GeData& value);

// Failure injection: the next `count` preparations fail.
void FailNextGradientPreparations(int count);

}  // namespace cinema
