// Texts of the search line: the chip text of one term, the line rewritten with one field's terms replaced
// (the brand and lumens gadgets edit the line this way), the clamp of the lumens gadgets, and the number
// texts of the chips and tables (digits grouped by three with a blank). Independent of the process locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/search/search_fields.h"

namespace cinema {

// The chip text of a term: the raw text in double quotes without a field row, "key = yes|no" for a yes/no
// field, "key op number unit" or "key a - b unit" for a number read from a Number or Lens field, and
// "key = value" for every other field term. `condition` is the one read from the term (a fresh one when none
// was read), `yes` the yes/no value of a YesNo term.
std::string QueryTermText(const QueryTerm& term, const SearchField* field, const NumericCondition& condition,
                          bool yes);

// The line without any term of the field `key` (aliases included), followed by "key=value" when the value is
// not empty. Terms and values holding a blank are written between double quotes; terms are joined by one
// blank.
std::string QueryToText(std::string_view line, std::string_view key, std::string_view value);

// The values the lumens number fields and sliders show: each clamped into 0 .. ceiling. The minimum may
// exceed the maximum.
struct LumensGadgetValues {
    std::int32_t min = 0;
    std::int32_t max = 0;

    bool operator==(const LumensGadgetValues&) const = default;
};
LumensGadgetValues ClampLumensGadgetValues(std::int32_t min, std::int32_t max, std::int32_t ceiling);

// |x| rounded to a whole number, its digits grouped by three with one blank ("25 000"), "-" in front when x
// is negative and the rounded value is not 0.
std::string GroupedIntegerText(double x);

// GroupedIntegerText for a value within 1e-9 of a whole number; otherwise two decimals without trailing zeros
// and without grouping ("0.8", "1234.5").
std::string CompactNumberText(double x);

// Both values with three decimals, joined by the separator ("0.800 - 1.200").
std::string RangeText(double a, double b, std::string_view separator);

}  // namespace cinema
