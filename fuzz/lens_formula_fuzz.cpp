// Any byte string as a lens formula: the evaluator must not crash, hang or read out of bounds, and must give
// the same answer twice.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "math/lens_formula.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const common_ketra::FormulaValue a = common_ketra::EvaluateLensFormula(text, 1.25, 3.5, 1920, 1080);
    const common_ketra::FormulaValue b = common_ketra::EvaluateLensFormula(text, 1.25, 3.5, 1920, 1080);
    if (a.ok != b.ok) std::abort();
    if (a.ok && !std::isnan(a.value) && a.value != b.value) std::abort();
    return 0;
}
