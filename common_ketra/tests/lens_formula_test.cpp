/*
 * Checks the evaluator for lens formulas and the text helper ReplaceAll. A shared table of
 * formulas runs once under the normal locale and once under a decimal-comma locale, and both runs
 * must give the same answers. Further tests cover the rounding of variables, deep nesting and
 * random junk. The generator functions call one another to build an expression's text and its
 * value side by side, which gives the parser an independent result to agree with.
 */
#include "math/lens_formula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "decimal_comma_locale.h"

namespace common_ketra {
namespace {

// The expected value is compared only when ok is true; in failing rows the 0 is just a filler.
struct FormulaCase {
    const char* text;
    double sw_m;
    double l_m;
    bool ok;
    double value;
};

// The evaluator's behaviour as the catalogue's formulas rely on it.
const FormulaCase kCases[] = {
    {"RACINE(4)", 0, 0, true, 2},
    {"racine(4)", 0, 0, false, 0},
    {"SQRT (9)", 0, 0, true, 3},
    {"Sqrt(9)", 0, 0, true, 3},
    {"1,5*SW", 2, 0, true, 3},
    {"L/2", 0, 5, true, 2.5},
    {"SW", 1.2345678, 0, true, 1.234568},
    {"MH/MV", 0, 0, true, 1920.0 / 1080.0},
    {"RMH", 0, 0, true, 1920},
    {"RMH/RMV", 0, 0, true, 1920.0 / 1080.0},
    {"2 3", 0, 0, false, 0},
    {"2   ", 0, 0, true, 2},
    {"   ", 0, 0, false, 0},
    {"", 0, 0, false, 0},
    {"1/0", 0, 0, false, 0},
    {"1/1e-13", 0, 0, false, 0},
    {"1/-1e-12", 0, 0, false, 0},
    {"1/2e-12", 0, 0, true, 5e11},
    {"1/-2", 0, 0, true, -0.5},
    {"2*-3", 0, 0, true, -6},
    {"--2", 0, 0, true, 2},
    {"+-3", 0, 0, true, -3},
    {"2*--3", 0, 0, true, 6},
    {"sqrt(-1)", 0, 0, false, 0},
    {"sqrt(0)", 0, 0, true, 0},
    {"sqrt 4", 0, 0, false, 0},
    {"sqrtx", 0, 0, false, 0},
    {"(1+2", 0, 0, false, 0},
    {"3^2", 0, 0, false, 0},
    {"2+3*4", 0, 0, true, 14},
    {"(2+3)*4", 0, 0, true, 20},
    {"8/2/2", 0, 0, true, 2},
    {"1-2-3", 0, 0, true, -4},
    {"1 - -2", 0, 0, true, 3},
    {"\t1,2 * SW +\n0,05 ", 3, 0, true, 3.65},
    {"RACINE(SW*SW+L)", 3, 16, true, 5},
    {"sw", 2, 0, false, 0},
    {"X+1", 0, 0, false, 0},
    {"0x10", 0, 0, true, 16},
    {"1,5e1", 0, 0, true, 15},
    {"*2", 0, 0, false, 0},
    {"2*", 0, 0, false, 0},
    {"()", 0, 0, false, 0},
};

// Success is compared first and the value only if both sides succeeded, so a wrong verdict is
// reported once with the formula's text. The matrix is fixed at 1920 by 1080, which the MH, MV,
// RMH and RMV rows rely on.
TEST(EvaluateLensFormula, Table) {
    for (const FormulaCase& c : kCases) {
        const FormulaValue v = EvaluateLensFormula(c.text, c.sw_m, c.l_m, 1920, 1080);
        EXPECT_EQ(v.ok, c.ok) << "'" << c.text << "'";
        if (c.ok && v.ok) {
            EXPECT_DOUBLE_EQ(v.value, c.value) << "'" << c.text << "'";
        }
    }
}

// Lengths are rounded to six decimals before they are used. 0.0000014 becomes 0.000001, so the
// product with 1000000 is 1.0 and not 1.4; 2.0000004 becomes 2.0.
TEST(EvaluateLensFormula, VariablesEnterWithSixDecimals) {
    EXPECT_DOUBLE_EQ(EvaluateLensFormula("SW*1000000", 0.0000014, 0, 1920, 1080).value, 1.0);
    EXPECT_DOUBLE_EQ(EvaluateLensFormula("L", 0, 2.0000004, 1920, 1080).value, 2.0);
    EXPECT_DOUBLE_EQ(EvaluateLensFormula("SW", -0.5, 0, 1920, 1080).value, -0.5);
    // A negative variable must stay one signed operand: 4096 - (-3) is 4099.
    EXPECT_DOUBLE_EQ(EvaluateLensFormula("MH-MV", 0, 0, 4096, -3).value, 4099);
    // A NaN argument of the square root gives NaN and does not fail.
    const FormulaValue nan_root = EvaluateLensFormula("RACINE(SW)", std::nan(""), 0, 1920, 1080);
    EXPECT_TRUE(nan_root.ok);
    EXPECT_TRUE(std::isnan(nan_root.value));
}

// Number parsing or printing that follows the process locale would misread "1.25" or write a
// variable with a comma. The scoped object changes the locale for this test, which is skipped
// where no such locale is installed.
TEST(EvaluateLensFormula, IgnoresTheProcessLocale) {
    ScopedDecimalCommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no decimal-comma locale available";
    for (const FormulaCase& c : kCases) {
        const FormulaValue v = EvaluateLensFormula(c.text, c.sw_m, c.l_m, 1920, 1080);
        EXPECT_EQ(v.ok, c.ok) << "'" << c.text << "'";
        if (c.ok && v.ok) {
            EXPECT_DOUBLE_EQ(v.value, c.value) << "'" << c.text << "'";
        }
    }
    EXPECT_DOUBLE_EQ(EvaluateLensFormula("1.25*SW", 2.5, 0, 1920, 1080).value, 3.125);
}

// Nesting of 150 must still work, while 100000 levels must come back as a failure instead of
// overflowing the call stack. The chain of roots has no closing brackets, but the parser would
// have to descend through it before it could notice that.
TEST(EvaluateLensFormula, NestingIsBoundedInsteadOfExhaustingTheStack) {
    const auto nested = [](int n) { return std::string(n, '(') + "1,5" + std::string(n, ')'); };
    EXPECT_TRUE(EvaluateLensFormula(nested(150), 0, 0, 1920, 1080).ok);
    EXPECT_FALSE(EvaluateLensFormula(nested(100000), 0, 0, 1920, 1080).ok);
    std::string roots;
    for (int i = 0; i < 100000; ++i) roots += "RACINE(";
    EXPECT_FALSE(EvaluateLensFormula(roots + "4", 0, 0, 1920, 1080).ok);
}

// Inserted text is not searched again, or replacing "a" by "aa" would never end. Matches don't
// overlap: in "aaa" the first two letters become "b" and the last one stays. An empty search text
// changes nothing.
TEST(ReplaceAll, LeftToRightWithoutRematchingInsertedText) {
    std::string s = "aaa";
    ReplaceAll(s, "a", "aa");
    EXPECT_EQ(s, "aaaaaa");
    s = "aaa";
    ReplaceAll(s, "aa", "b");
    EXPECT_EQ(s, "ba");
    s = "abc";
    ReplaceAll(s, "", "x");
    EXPECT_EQ(s, "abc");
    s = "SW+SW";
    ReplaceAll(s, "SW", "");
    EXPECT_EQ(s, "+");
    s = "ab";
    ReplaceAll(s, "abc", "x");
    EXPECT_EQ(s, "ab");
}

// Random well-formed expressions built together with their value: the parser must agree with the value
// computed while building (same precedence, left to right).
struct Generated {
    std::string text;
    double value;
};

// Declared ahead because a factor can hold a whole expression in brackets, and an expression is in
// turn built from products of factors.
Generated RandomExpression(std::mt19937& rng, int depth);

// Returns a literal, a bracketed expression or a square root. Kinds 0 and 3 both end in the
// literal below, and so does kind 2 when its inner value is negative, since that root would be
// refused.
Generated RandomFactor(std::mt19937& rng, int depth) {
    // At depth 0 the only choice is a literal, which ends the recursion.
    std::uniform_int_distribution<int> pick(0, depth > 0 ? 3 : 0);
    const int kind = pick(rng);
    if (kind == 1) {
        const Generated inner = RandomExpression(rng, depth - 1);
        return {"(" + inner.text + ")", inner.value};
    }
    if (kind == 2) {
        const Generated inner = RandomExpression(rng, depth - 1);
        if (inner.value >= 0) return {"RACINE( " + inner.text + " )", std::sqrt(inner.value)};
    }
    const int n = std::uniform_int_distribution<int>(1, 99)(rng);
    const int tenths = std::uniform_int_distribution<int>(0, 9)(rng);
    // The text uses a decimal comma, so 12 and 5 give "12,5" with the value 12.5. Literals start
    // at 1,0 and are therefore never zero.
    return {std::to_string(n) + "," + std::to_string(tenths), n + tenths / 10.0};
}

// Multiplies or divides up to two more factors onto the first, left to right, as the parser must
// do: 8/2/2 is 2, not 8.
Generated RandomProduct(std::mt19937& rng, int depth) {
    Generated r = RandomFactor(rng, depth);
    const int terms = std::uniform_int_distribution<int>(0, 2)(rng);
    for (int i = 0; i < terms; ++i) {
        const Generated f = RandomFactor(rng, depth);
        if (std::uniform_int_distribution<int>(0, 1)(rng) == 0) {
            r = {r.text + " * " + f.text, r.value * f.value};
        } else if (std::fabs(f.value) > 1e-12) {
            // A divisor this close to zero is left out of both text and value, because the
            // evaluator refuses such divisions and the case would fail for that reason alone.
            r = {r.text + "/" + f.text, r.value / f.value};
        }
    }
    return r;
}

// Joins up to two more products by plus or minus. Each product is complete before it is added, so
// the value follows the usual precedence without brackets in the text.
Generated RandomExpression(std::mt19937& rng, int depth) {
    Generated r = RandomProduct(rng, depth);
    const int terms = std::uniform_int_distribution<int>(0, 2)(rng);
    for (int i = 0; i < terms; ++i) {
        const Generated p = RandomProduct(rng, depth);
        if (std::uniform_int_distribution<int>(0, 1)(rng) == 0) {
            r = {r.text + "+" + p.text, r.value + p.value};
        } else {
            r = {r.text + " - " + p.text, r.value - p.value};
        }
    }
    return r;
}

// The fixed seed makes a failure repeatable. The tolerance is relative for large results, for
// example 5e-6 at 5000, and absolute at 1e-9 for results below 1.
TEST(EvaluateLensFormula, AgreesWithGeneratedExpressions) {
    std::mt19937 rng(2024);
    for (int i = 0; i < 2000; ++i) {
        const Generated g = RandomExpression(rng, 3);
        const FormulaValue v = EvaluateLensFormula(g.text, 0, 0, 1920, 1080);
        ASSERT_TRUE(v.ok) << g.text;
        EXPECT_NEAR(v.value, g.value, 1e-9 * std::max(1.0, std::fabs(g.value))) << g.text;
    }
}

// Bounded random input: arbitrary bytes and token soup must never crash, read out of bounds (the test
// build runs under AddressSanitizer) or give different answers for the same text.
TEST(EvaluateLensFormula, SurvivesRandomInput) {
    // Besides whole tokens the list holds broken pieces such as "R", "0x" and "e", which join into
    // half-valid names and numbers that plain random bytes would rarely form.
    static const std::vector<std::string> kTokens = {
        "RACINE(", "sqrt", "SQRT", "(",   ")",   "+", "-", "*", "/", ",", ".",     "SW",
        "L",       "MH",   "MV",   "RMH", "RMV", "1", "0", "9", "e", "E", "x",     "0x",
        "p",       "inf",  "nan",  " ",   "\t",  "^", "R", "M", "S", "W", "1e308", "\xff"};
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<size_t> token(0, kTokens.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const int n = length(rng);
        // Every fourth text is raw bytes, zero bytes included; the others are made of tokens.
        const bool bytes = i % 4 == 0;
        for (int k = 0; k < n; ++k) {
            if (bytes) {
                text += static_cast<char>(byte(rng));
            } else {
                text += kTokens[token(rng)];
            }
        }
        const FormulaValue a = EvaluateLensFormula(text, 1.5, 4.25, 1920, 1080);
        const FormulaValue b = EvaluateLensFormula(text, 1.5, 4.25, 1920, 1080);
        ASSERT_EQ(a.ok, b.ok);
        // NaN is unequal to itself, so a NaN answer can't be compared this way and only its ok
        // flag is checked.
        if (a.ok && !std::isnan(a.value)) {
            ASSERT_EQ(a.value, b.value);
        }
    }
}

}  // namespace
}  // namespace common_ketra
