// The catalogue's lens throw-ratio formulas: a small spreadsheet-like notation (decimal commas, RACINE for
// the square root, the variables SW, L, MH/RMH and MV/RMV) rewritten into plain arithmetic and evaluated
// by a recursive-descent parser. Never throws; every failure is reported through `ok`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace common_ketra {

struct FormulaValue {
    double value = 0.0;  // meaningful only when ok
    bool ok = false;
};

// Replaces every occurrence of `from` by `to`, left to right; inserted text is never matched again.
// An empty `from` changes nothing.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to);

// sum     = product { ("+" | "-") product }
// product = ["+" | "-"] factor { ("*" | "/") ["+" | "-"] factor }
// factor  = "sqrt" "(" sum ")" | "(" sum ")" | number (strtod syntax, "C" locale)
struct FormulaParser {
    // Deeper nesting fails instead of exhausting the stack.
    static constexpr int kMaxDepth = 200;

    const std::string& text;
    size_t pos = 0;
    bool ok = true;
    int depth = 0;

    explicit FormulaParser(const std::string& t) : text(t) {}

    double ParseSum();
    double ParseProduct();
    double ParseFactor();

    void SkipWhitespace();
    bool AtEnd() const { return pos >= text.size(); }
};

// `sw_m` and `l_m` in metres (pass 0 for the one the formula does not use); `matrix_h` and `matrix_v`
// are the projector's native columns and rows.
FormulaValue EvaluateLensFormula(const std::string& text, double sw_m, double l_m, int32_t matrix_h,
                                 int32_t matrix_v);

}  // namespace common_ketra
