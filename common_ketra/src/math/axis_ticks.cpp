/*
 * Computes tick positions and label decimals for a value range. The graduation adds both ends
 * itself and fills the space between with even ticks for a narrow range or logarithmic ones for a
 * wide range. Bounds that are not positive, ascending and finite yield no inner ticks.
 */
#include "math/axis_ticks.h"

#include <algorithm>
#include <cmath>

namespace common_ketra {
namespace {

int32_t DecimalsForStep(double step) {
    // The tiny offset stops rounding in log10 from adding a decimal at exact powers of ten: 0.01
    // needs 2, not 3. A step of 0.5 gives 1, and so does 10 through the lower limit.
    return std::max(1, static_cast<int32_t>(std::ceil(-0.000001 - std::log10(step))));
}

}  // namespace

std::vector<double> LogAxisTicks(double lo, double hi) {
    std::vector<double> ticks;
    if (!(lo > 0.0 && lo < hi) || !std::isfinite(hi)) return ticks;
    static constexpr double kMultipliers[] = {1, 2, 3, 5, 7};
    const int first = static_cast<int>(std::floor(std::log10(lo)));
    const int last = static_cast<int>(std::ceil(std::log10(hi)));
    for (int p = first; p <= last; ++p) {
        const double power = std::pow(10.0, p);
        for (const double m : kMultipliers) {
            const double v = m * power;
            // The 0.1 % tolerance keeps a tick that falls on a bound despite rounding in the
            // power.
            if (lo * 0.999 <= v && v <= hi * 1.001) ticks.push_back(v);
        }
    }
    return ticks;
}

AxisTicks EvenAxisTicks(double lo, double hi) {
    AxisTicks result;
    if (!(lo > 0.0 && lo < hi) || !std::isfinite(hi)) return result;
    const double raw = (hi - lo) * 0.125;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    const double r = raw / p;
    // Rounds the raw step up to 1, 2, 5 or 10 times its power of ten. For 1 to 3 the raw step is
    // 0.25, so p is 0.1, r is 2.5 and the step is 0.5, giving ticks 1.5, 2 and 2.5.
    const double factor = r <= 1.0 ? 1.0 : r <= 2.0 ? 2.0 : r <= 5.0 ? 5.0 : 10.0;
    const double step = p * factor;
    // The step is at least an eighth of the span, so about nine multiples fit; the cap only stops the walk
    // where k + 1 no longer changes k (lo / step beyond 2^53).
    double k = std::ceil(lo / step);
    for (int i = 0; i < 32; ++i, k += 1.0) {
        const double v = step * k;
        if (!(v < hi)) break;
        if (v > lo + 0.05 * step && v < hi - 0.05 * step) result.ticks.push_back(v);
    }
    result.step = step;
    result.decimals = DecimalsForStep(step);
    return result;
}

AxisTicks TrScaleGraduation(double lo, double hi) {
    AxisTicks result;
    result.ticks.push_back(lo);
    if (3.0 * lo >= hi) {
        AxisTicks even = EvenAxisTicks(lo, hi);
        result.ticks.insert(result.ticks.end(), even.ticks.begin(), even.ticks.end());
        result.step = even.step;
    } else {
        const std::vector<double> log_ticks = LogAxisTicks(lo, hi);
        result.ticks.insert(result.ticks.end(), log_ticks.begin(), log_ticks.end());
    }
    result.ticks.push_back(hi);
    // Sorting is needed because the tolerance lets a logarithmic tick lie just outside the bounds:
    // with hi 9.995, the tick 10 belongs after it.
    std::sort(result.ticks.begin(), result.ticks.end());
    result.decimals = result.step > 0.0 ? DecimalsForStep(result.step) : 0;
    return result;
}

}  // namespace common_ketra
