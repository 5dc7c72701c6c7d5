// The one-line query language of the projector search: the table of search fields with their keys, kinds,
// units and labels, the cutting of a line into terms, the reading of numbers, comparisons, ranges and yes/no
// words, and the case-folding text tests the search window uses. A term that cannot be used is dropped or
// read as a plain word by its caller; nothing here reports an error. Texts are 8-bit (UTF-8) and only ASCII
// bytes are interpreted; case folding and number reading never depend on the process locale.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/catalogue_records.h"

namespace cinema {

enum class SearchFieldKind : std::int32_t {
    Text = 0,    // the value is searched for in a text of the model
    Number = 1,  // the value is a numeric condition on a number of the model
    YesNo = 2,   // the value is a yes/no word
    Lens = 3,    // the value applies to the compatible lenses of the model
};

struct SearchField {
    std::string_view key;  // lower case
    std::int32_t id = 0;   // the row's position
    SearchFieldKind kind = SearchFieldKind::Text;
    std::string_view unit;  // shown after numbers in chip texts; may be empty
    std::string_view label;
};

// Ids of the search fields that code refers to by name.
inline constexpr std::int32_t kSearchFieldLens = 24;
inline constexpr std::int32_t kSearchFieldLensType = 25;
inline constexpr std::int32_t kSearchFieldThrow = 26;
inline constexpr std::int32_t kSearchFieldAperture = 27;

inline constexpr std::size_t kSearchFieldCount = 28;

// The 28 search fields, ids 0 ("brand") to 27 ("fvalue").
const std::array<SearchField, kSearchFieldCount>& SearchFields();

// One term of the search line.
struct QueryTerm {
    std::string raw;    // the token with its double quotes removed, in the case typed
    std::string field;  // the text before the operator, ASCII lower-cased; empty without an operator
    std::string op;     // ">=", "<=", "=", ">", "<" or ":"; empty without an operator
    std::string value;  // the text after the operator as typed (may be empty); the whole token without one
    bool hasOperator = false;

    bool operator==(const QueryTerm&) const = default;
};

enum class CompareOp : std::int32_t {
    GreaterEqual = 0,
    LessEqual = 1,
    Greater = 2,
    Less = 3,
    Equal = 4,  // within a relative tolerance
    Between = 5,
    NoCompare = 6,
};

struct NumericCondition {
    CompareOp op = CompareOp::NoCompare;
    double a = 0.0;
    double b = 0.0;  // the upper bound of Between, else 0
    bool valid = false;

    bool operator==(const NumericCondition&) const = default;
};

// The terms of a line in their order: tokens separated by blanks and tabs outside double quotes, each split
// at its operator. Empty tokens are dropped.
std::vector<QueryTerm> TokenizeQuery(std::string_view text);

// The row whose key is the name after the alias table ("tr" -> "throw", ...), or none. The name is expected
// lower-case; the comparison is exact.
const SearchField* FindSearchField(std::string_view name);

// Without leading and trailing blanks and tabs (other white space stays).
std::string_view TrimBlanks(std::string_view text);

// An optional sign, digits, optionally "." or "," with fraction digits; at least one digit, nothing else, no
// exponent. Digits that overflow a double are not a number.
std::optional<double> ParseQueryNumber(std::string_view text);

// A range "a-b" (either order), a leading comparison ("<=", ">=", "<", ">", "=") or `defaultOp`, then a
// number; the fresh condition when nothing reads.
NumericCondition ParseNumericCondition(std::string_view text, CompareOp defaultOp);

// The comparison a term's operator stands for: ":" means at least for Number fields and "lies in the range"
// for the numeric Lens fields "throw" and "fvalue".
CompareOp DefaultOpForTerm(const QueryTerm& term, SearchFieldKind kind);

// Yes ("1", "y", "on", "yes", "true"), no ("0", "n", "no", "off", "false"), after trimming and lower-casing;
// none for any other word.
std::optional<bool> ParseYesNoWord(std::string_view text);

// True for an empty needle, or when the haystack, ASCII lower-cased byte by byte, contains the needle. The
// needle is not folded: callers pass it lower-cased.
bool ContainsNoCase(std::string_view haystack, std::string_view needle);

// -1, 0 or 1: both texts ASCII lower-cased, compared as unsigned bytes; on an equal prefix the shorter first.
std::int32_t CompareNoCase(std::string_view a, std::string_view b);

// The lens's Label, else its Ref, else "Lens".
std::string LensDisplayName(const common_ketra::LensRecord& lens);

}  // namespace cinema
