// Lens windows for the gauge tests: a lens and its two throw ratios, every other field at its default.
#pragma once

#include <cstdint>

#include "math/lens_window.h"

namespace cinema::testing {

inline common_ketra::LensWindow Window(std::int32_t lens, double lo, double hi) {
    common_ketra::LensWindow w;
    w.lens_id = lens;
    w.tr_min = lo;
    w.tr_max = hi;
    return w;
}

}  // namespace cinema::testing
