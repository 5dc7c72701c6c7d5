// Axis ticks of the throw-ratio gauges and scales: logarithmic ticks, evenly spaced ticks with a nice step,
// and the graduation of the throw-ratio scale that picks one or the other.
#pragma once

#include <cstdint>
#include <vector>

namespace common_ketra {

struct AxisTicks {
    std::vector<double> ticks;  // ascending
    double step = 0.0;          // 0 when the ticks are not evenly spaced
    int32_t decimals = 0;       // decimals the labels of this step need; 0 when step is 0
};

// m x 10^p for m in 1, 2, 3, 5, 7 within [0.999 lo, 1.001 hi]; empty unless 0 < lo < hi.
std::vector<double> LogAxisTicks(double lo, double hi);

// Ticks strictly inside (lo, hi) at a step of 1, 2 or 5 times a power of ten, about an eighth of the span.
AxisTicks EvenAxisTicks(double lo, double hi);

// lo, the even ticks of a narrow span (3 lo >= hi) or the logarithmic ticks of a wide one, and hi, sorted;
// equal values are kept twice.
AxisTicks TrScaleGraduation(double lo, double hi);

}  // namespace common_ketra
