/*
 * Turns parsed terms and plain numbers back into the words the search window shows. QueryTermText
 * writes one chip from a term and what was read from it, while QueryToText tokenizes a whole line
 * again and writes it back without one field's terms. CompactNumberText supplies the numbers of
 * the chips and leans on GroupedIntegerText for whole values. Nothing here keeps state, so the
 * functions can be called in any order.
 */
#include "ui/search/query_texts.h"

#include <algorithm>
#include <cmath>

#include "math/number_text.h"

namespace cinema {

namespace {

std::string_view ComparisonText(CompareOp op) {
    switch (op) {
        case CompareOp::GreaterEqual:
            return ">=";
        case CompareOp::LessEqual:
            return "<=";
        case CompareOp::Greater:
            return ">";
        case CompareOp::Less:
            return "<";
        default:
            return "=";
    }
}

// The text, between double quotes when it holds a blank.
void AppendQuotedWhenBlank(std::string& out, std::string_view text) {
    const bool quote = text.find(' ') != std::string_view::npos;
    if (quote) out += '"';
    out += text;
    if (quote) out += '"';
}

}  // namespace

std::string QueryTermText(const QueryTerm& term, const SearchField* field, const NumericCondition& condition,
                          bool yes) {
    if (field == nullptr) return "\"" + term.raw + "\"";
    std::string text(field->key);
    if (field->kind == SearchFieldKind::YesNo) return text + " = " + (yes ? "yes" : "no");
    const bool numeric = field->kind == SearchFieldKind::Number || field->kind == SearchFieldKind::Lens;
    // A field term whose number could not be read keeps the value as typed, and so does a lens
    // term that carries text instead of a number.
    if (!numeric || !condition.valid) return text + " = " + term.value;
    std::string unit;
    if (!field->unit.empty()) {
        unit = ' ';
        unit += field->unit;
    }
    if (condition.op == CompareOp::Between) {
        return text + " " + CompactNumberText(condition.a) + " - " + CompactNumberText(condition.b) + unit;
    }
    return text + " " + std::string(ComparisonText(condition.op)) + " " + CompactNumberText(condition.a) +
           unit;
}

std::string QueryToText(std::string_view line, std::string_view key, std::string_view value) {
    std::string out;
    for (const QueryTerm& term : TokenizeQuery(line)) {
        if (term.hasOperator) {
            const SearchField* field = FindSearchField(term.field);
            // The key of the row found is compared, not the word typed, which is how aliases are
            // caught. A term with an unknown field stays in the line.
            if (field != nullptr && field->key == key) continue;
        }
        if (!out.empty()) out += ' ';
        AppendQuotedWhenBlank(out, term.raw);
    }
    if (!value.empty()) {
        if (!out.empty()) out += ' ';
        out += key;
        out += '=';
        AppendQuotedWhenBlank(out, value);
    }
    return out;
}

LumensGadgetValues ClampLumensGadgetValues(std::int32_t min, std::int32_t max, std::int32_t ceiling) {
    // The upper bound is applied first, so a negative ceiling still yields 0. With a ceiling of
    // 30000, 45000 becomes 30000 and -5 becomes 0.
    return {std::max(0, std::min(min, ceiling)), std::max(0, std::min(max, ceiling))};
}

std::string GroupedIntegerText(double x) {
    const std::string digits = common_ketra::FormatFixed(std::fabs(x), 0);
    std::string text;
    // The sign depends on the rounded digits: -0.4 gives "0", not "-0".
    if (x < 0.0 && digits.find_first_not_of('0') != std::string::npos) text += '-';
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come, so "25000" gets its blank at i = 2, with three left.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ' ';
        text += digits[i];
    }
    return text;
}

std::string CompactNumberText(double x) {
    if (std::fabs(x - std::round(x)) < 1e-9) return GroupedIntegerText(x);
    std::string text = common_ketra::FormatFixed(x, 2);
    while (!text.empty() && text.back() == '0') text.pop_back();
    // The point ends the zero stripping, so whole digits survive: 100.001 goes from "100.00" to
    // "100." and then "100".
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

std::string RangeText(double a, double b, std::string_view separator) {
    using common_ketra::FormatThrowRatio;
    using common_ketra::ThrowRatioTextStyle;
    return FormatThrowRatio(a, ThrowRatioTextStyle::Field) + std::string(separator) +
           FormatThrowRatio(b, ThrowRatioTextStyle::Field);
}

}  // namespace cinema
