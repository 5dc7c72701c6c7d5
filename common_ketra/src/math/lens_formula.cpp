/*
 * Computes a number from a catalogue formula in two stages. EvaluateLensFormula first rewrites
 * names and decimal commas as plain text, then FormulaParser reads the result from left to right.
 * ParseSum calls ParseProduct, which calls ParseFactor, which returns to ParseSum for parentheses
 * and square roots; they share the position, the nesting depth and the ok flag. Once ok is false
 * it stays false and the loops stop, so a returned 0 means nothing until ok has been checked.
 */
#include "math/lens_formula.h"

#include <cmath>

#include "math/number_text.h"

namespace common_ketra {
namespace {

bool IsFormulaSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    size_t hit = text.find(from);
    if (hit == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    while (hit != std::string::npos) {
        out.append(text, start, hit - start);
        out += to;
        start = hit + from.size();
        hit = text.find(from, start);
    }
    out.append(text, start, std::string::npos);
    text.swap(out);
}

void FormulaParser::SkipWhitespace() {
    while (pos < text.size() && IsFormulaSpace(text[pos])) ++pos;
}

double FormulaParser::ParseSum() {
    // Each parenthesis or square root passes through here once, so counting here bounds the whole
    // recursion. There is no early return, which keeps the decrement at the end paired with this
    // increment.
    if (++depth > kMaxDepth) ok = false;
    double result = ok ? ParseProduct() : 0.0;
    while (ok) {
        SkipWhitespace();
        if (!AtEnd() && text[pos] == '+') {
            ++pos;
            // Adding to the running result makes the operators group from the left: 8-3-2 gives 3.
            result += ParseProduct();
            continue;
        }
        SkipWhitespace();
        if (!AtEnd() && text[pos] == '-') {
            ++pos;
            result -= ParseProduct();
            continue;
        }
        break;
    }
    --depth;
    return ok ? result : 0.0;
}

double FormulaParser::ParseProduct() {
    SkipWhitespace();
    double result;
    if (!AtEnd() && text[pos] == '+') {
        ++pos;
        result = ParseFactor();
    } else {
        SkipWhitespace();
        if (!AtEnd() && text[pos] == '-') {
            ++pos;
            result = -ParseFactor();
        } else {
            result = ParseFactor();
        }
    }
    while (ok) {
        SkipWhitespace();
        if (AtEnd() || (text[pos] != '*' && text[pos] != '/')) break;
        const bool divide = text[pos] == '/';
        ++pos;
        SkipWhitespace();
        bool negate = false;
        if (!AtEnd() && text[pos] == '+') {
            ++pos;
        } else {
            SkipWhitespace();
            if (!AtEnd() && text[pos] == '-') {
                ++pos;
                negate = true;
            }
        }
        if (!divide) {
            // The sign is moved to the left operand, which gives the same product as negating the
            // factor.
            if (negate) result = -result;
            result *= ParseFactor();
            continue;
        }
        double divisor = ParseFactor();
        if (negate) divisor = -divisor;
        // ok is tested along with the size because a failed factor also returns 0. A divisor
        // within 1e-12 of zero fails the formula instead of producing an infinity.
        if (!ok || std::fabs(divisor) <= 1e-12) {
            ok = false;
            break;
        }
        result /= divisor;
    }
    return ok ? result : 0.0;
}

double FormulaParser::ParseFactor() {
    SkipWhitespace();
    if (!ok) return 0.0;
    SkipWhitespace();

    // Shared by both bracketed forms; a missing parenthesis clears ok, and the position moves only
    // when one is found.
    const auto expect_close = [this]() {
        SkipWhitespace();
        if (AtEnd() || text[pos] != ')') {
            ok = false;
            return false;
        }
        ++pos;
        return true;
    };

    // pos never runs past the end of the text, so the unsigned subtraction cannot wrap, and the
    // length test keeps the four character reads in range.
    if (text.size() - pos >= 4 && AsciiLower(text[pos]) == 's' && AsciiLower(text[pos + 1]) == 'q' &&
        AsciiLower(text[pos + 2]) == 'r' && AsciiLower(text[pos + 3]) == 't') {
        pos += 4;
        SkipWhitespace();
        if (AtEnd() || text[pos] != '(') {
            ok = false;
            return 0.0;
        }
        ++pos;
        const double argument = ParseSum();
        if (!expect_close() || !ok) return 0.0;
        if (argument < 0.0) {
            ok = false;
            return 0.0;
        }
        return std::sqrt(argument);
    }

    if (!AtEnd() && text[pos] == '(') {
        ++pos;
        const double value = ParseSum();
        if (!expect_close() || !ok) return 0.0;
        return value;
    }

    SkipWhitespace();
    const char* start = text.c_str() + pos;
    const char* end = start;
    const double value = ParseDouble(start, &end);
    // An unmoved end pointer means no number stands here, as with an empty operand or an unknown
    // name.
    if (end == start) {
        ok = false;
        return 0.0;
    }
    pos += static_cast<size_t>(end - start);
    return value;
}

// With sw_m = 4, "RACINE(SW*SW+9)/2" becomes a square root of 25 divided by 2, so the value is
// 2.5. Substitution is purely textual, so a formula has to write 2*L rather than 2L.
FormulaValue EvaluateLensFormula(const std::string& text, double sw_m, double l_m, int32_t matrix_h,
                                 int32_t matrix_v) {
    FormulaValue result;
    if (text.empty()) return result;
    std::string prepared = text;
    ReplaceAll(prepared, "RACINE(", "sqrt(");
    ReplaceAll(prepared, ",", ".");
    if (prepared.find('M') != std::string::npos) {
        const std::string columns = std::to_string(matrix_h);
        const std::string rows = std::to_string(matrix_v);
        // The longer names go first: replacing MH inside RMH would leave a stray R that the parser
        // rejects.
        ReplaceAll(prepared, "RMH", columns);
        ReplaceAll(prepared, "RMV", rows);
        ReplaceAll(prepared, "MH", columns);
        ReplaceAll(prepared, "MV", rows);
    }
    if (prepared.find("SW") != std::string::npos) ReplaceAll(prepared, "SW", FormatFixed(sw_m, 6));
    if (prepared.find('L') != std::string::npos) ReplaceAll(prepared, "L", FormatFixed(l_m, 6));

    // The parser keeps a reference to prepared, which must therefore stay alive and unchanged
    // until parsing ends.
    FormulaParser parser(prepared);
    const double value = parser.ParseSum();
    parser.SkipWhitespace();
    // Text left over after a complete sum is also a failure, so "2*3 m" is rejected rather than
    // read as 6.
    if (!parser.ok || !parser.AtEnd()) return result;
    result.ok = true;
    result.value = value;
    return result;
}

}  // namespace common_ketra
