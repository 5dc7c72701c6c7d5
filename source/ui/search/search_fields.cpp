/*
 * Turns the text of the search line into terms and gives the means to interpret them.
 * TokenizeQuery cuts the text at blanks and splits each token into field, operator and value;
 * FindSearchField then resolves the field name, and its kind helps DefaultOpForTerm choose the
 * comparison that ParseNumericCondition falls back on. Input that cannot be read gives a null
 * pointer, an empty optional or a default-built condition rather than an exception. Letter case is
 * folded for ASCII only, independent of the locale.
 */
#include "ui/search/search_fields.h"

#include <algorithm>
#include <cmath>

#include "util/text.h"

namespace cinema {

namespace {

using Kind = SearchFieldKind;

// The number in each row equals the row's position, so a new field has to keep both in step. Keys
// are lower case because the lookup is an exact comparison and typed field names are lowered
// before it.
constexpr std::array<SearchField, kSearchFieldCount> kSearchFields = {{
    {"brand", 0, Kind::Text, "", "Brand"},
    {"serie", 1, Kind::Text, "", "Commercial series"},
    {"label", 2, Kind::Text, "", "Projector label"},
    {"ref", 3, Kind::Text, "", "Reference"},
    {"model", 4, Kind::Text, "", "Model name"},
    {"chip", 5, Kind::Text, "", "Chip technology"},
    {"lamp", 6, Kind::Text, "", "Lamp type"},
    {"chassis", 7, Kind::Text, "", "Chassis color"},
    {"mount", 8, Kind::Text, "", "Lens mounting"},
    {"res", 9, Kind::Text, "", "Resolution (e.g. 3840x2160)"},
    {"lumens", 10, Kind::Number, "lm", "Brightness normal ISO (lm)"},
    {"lumensansi", 11, Kind::Number, "lm", "Brightness normal ANSI (lm)"},
    {"ecolumens", 12, Kind::Number, "lm", "Brightness eco ISO (lm)"},
    {"weight", 13, Kind::Number, "kg", "Weight (kg)"},
    {"contrast", 14, Kind::Number, "", "Contrast ratio"},
    {"power", 15, Kind::Number, "W", "Power normal (W)"},
    {"width", 16, Kind::Number, "m", "Width (m)"},
    {"height", 17, Kind::Number, "m", "Height (m)"},
    {"depth", 18, Kind::Number, "m", "Depth (m)"},
    {"refresh", 19, Kind::Number, "Hz", "Refresh rate (Hz)"},
    {"stack", 20, Kind::Number, "", "Max stack"},
    {"hpix", 21, Kind::Number, "px", "Horizontal pixels"},
    {"vpix", 22, Kind::Number, "px", "Vertical pixels"},
    {"quad", 23, Kind::YesNo, "", "Quad Pixel Drive (yes/no)"},
    {"lens", 24, Kind::Lens, "", "Compatible lens name"},
    {"lenstype", 25, Kind::Lens, "", "Lens type"},
    {"throw", 26, Kind::Lens, "", "Throw ratio (e.g. <0.8, 1.2-2.0)"},
    {"fvalue", 27, Kind::Lens, "", "Lens aperture f/ (e.g. <2.8)"},
}};

struct Alias {
    std::string_view typed;
    std::string_view key;
};

// An alias is resolved once, not in a chain, so each right-hand name must itself be a key in the
// table above.
constexpr Alias kAliases[] = {
    {"f", "fvalue"},      {"tr", "throw"},       {"series", "serie"},    {"chiptech", "chip"},
    {"lamptype", "lamp"}, {"resolution", "res"}, {"lensmount", "mount"}, {"qpd", "quad"},
};

// Tried in this order; among those found, the earliest position wins and, at one position, the longer.
constexpr std::string_view kOperators[] = {">=", "<=", "=", ">", "<", ":"};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

QueryTerm SplitTokenAtOperator(std::string token) {
    std::size_t best_position = std::string::npos;
    std::string_view best;
    for (std::string_view op : kOperators) {
        if (op.size() > token.size()) continue;
        const std::size_t position = token.find(op);
        // An operator at position 0 has no field name before it and is passed over: ">500" stays a
        // plain term with that text as its value.
        if (position == std::string::npos || position == 0) continue;
        // In "lumens>=25000" both ">=" and ">" are found at 6 and "=" at 7. The longer one at 6
        // wins, giving field "lumens", operator ">=" and value "25000"; taking ">" would leave
        // "=25000" as the value.
        if (position < best_position || (position == best_position && op.size() > best.size())) {
            best_position = position;
            best = op;
        }
    }
    QueryTerm term;
    if (best_position == std::string::npos) {
        term.value = token;
    } else {
        term.field = common_ketra::AsciiLower(token.substr(0, best_position));
        term.op = std::string(best);
        term.value = token.substr(best_position + best.size());
        term.hasOperator = true;
    }
    // The token is moved only now, after the field and value have been copied out of it.
    term.raw = std::move(token);
    return term;
}

}  // namespace

const std::array<SearchField, kSearchFieldCount>& SearchFields() {
    return kSearchFields;
}

std::vector<QueryTerm> TokenizeQuery(std::string_view text) {
    std::vector<QueryTerm> terms;
    std::size_t i = 0;
    while (true) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (i >= text.size()) break;
        std::string token;
        bool in_quotes = false;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            // Blanks end a token only outside quotes, and the quote marks themselves are dropped:
            // brand="Big Screen" 4k gives brand=Big Screen and 4k. An unclosed quote runs to the
            // end of the text. Quotes do not protect operators, since the split happens after they
            // are gone.
            if (!in_quotes && IsBlank(c)) break;
            if (c == '"') {
                in_quotes = !in_quotes;
            } else {
                token += c;
            }
        }
        // A pair of quotes with nothing between them leaves an empty token, which makes no term.
        if (!token.empty()) terms.push_back(SplitTokenAtOperator(std::move(token)));
    }
    return terms;
}

const SearchField* FindSearchField(std::string_view name) {
    for (const Alias& alias : kAliases) {
        if (name == alias.typed) {
            name = alias.key;
            break;
        }
    }
    for (const SearchField& field : kSearchFields) {
        // The result points into the constant table, so it stays valid for the whole program and
        // must not be freed. The name must already be in lower case.
        if (field.key == name) return &field;
    }
    return nullptr;
}

std::string_view TrimBlanks(std::string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

std::optional<double> ParseQueryNumber(std::string_view text) {
    text = TrimBlanks(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    bool any_digit = false;
    double value = 0.0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10.0 + (text[i] - '0');
        any_digit = true;
    }
    // Point and comma both mark decimals, so "1,200" reads as 1.2 and not as twelve hundred.
    // Digits may be missing on one side, as in ".5" or "5.", but not on both.
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        ++i;
        double scale = 1.0;
        for (; i < text.size() && IsDigit(text[i]); ++i) {
            scale *= 10.0;
            value += (text[i] - '0') / scale;
            any_digit = true;
        }
    }
    // The whole text has to be used up, which rejects "12kg" and "1e3". The finite test catches
    // digit strings too long for a double.
    if (i != text.size() || !any_digit || !std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

NumericCondition ParseNumericCondition(std::string_view text, CompareOp defaultOp) {
    text = TrimBlanks(text);
    if (text.empty()) return {};
    // A range splits at a dash with a number on either side. A number holds a dash only as its first
    // character, so once a dash stands inside the text before a candidate no later dash can split it: the
    // first dash from position 1 on is the only candidate.
    if (text.size() >= 3) {
        const std::size_t dash = text.find('-', 1);
        // The dash needs at least one character after it, so "10-" is no range and then fails as a
        // number as well.
        if (dash != std::string_view::npos && dash <= text.size() - 2) {
            const std::optional<double> low = ParseQueryNumber(text.substr(0, dash));
            const std::optional<double> high = low ? ParseQueryNumber(text.substr(dash + 1)) : std::nullopt;
            if (low && high) {
                // The ends are put in order, so "2.0-1.2" and "1.2-2.0" give the same range. A
                // range ignores the default operator.
                return {CompareOp::Between, std::min(*low, *high), std::max(*low, *high), true};
            }
        }
    }
    CompareOp op = defaultOp;
    std::string_view number = text;
    // The two-character forms are tested first; otherwise "<=5" would be taken as "<" with the
    // unreadable number "=5". An operator inside the value replaces the default: "throw=<0.8"
    // splits at "=" and arrives here as "<0.8", giving Less with 0.8.
    if (text.size() >= 2 && text.substr(0, 2) == "<=") {
        op = CompareOp::LessEqual;
        number = text.substr(2);
    } else if (text.size() >= 2 && text.substr(0, 2) == ">=") {
        op = CompareOp::GreaterEqual;
        number = text.substr(2);
    } else if (text[0] == '<' || text[0] == '>' || text[0] == '=') {
        op = text[0] == '<' ? CompareOp::Less : text[0] == '>' ? CompareOp::Greater : CompareOp::Equal;
        number = text.substr(1);
    }
    const std::optional<double> a = ParseQueryNumber(number);
    if (!a) return {};
    return {op, *a, 0.0, true};
}

CompareOp DefaultOpForTerm(const QueryTerm& term, SearchFieldKind kind) {
    if (term.op == ">=") return CompareOp::GreaterEqual;
    if (term.op == "<=") return CompareOp::LessEqual;
    if (term.op == ">") return CompareOp::Greater;
    if (term.op == "<") return CompareOp::Less;
    if (term.op == "=") return CompareOp::Equal;
    // Reached for ":" and for terms without an operator. A lens field then asks for an exact
    // value, other kinds for a minimum, so "lumens:10000" means 10000 or more while "throw:1.2"
    // means equal to 1.2.
    return kind == SearchFieldKind::Lens ? CompareOp::Equal : CompareOp::GreaterEqual;
}

std::optional<bool> ParseYesNoWord(std::string_view text) {
    const std::string word = common_ketra::AsciiLower(std::string(TrimBlanks(text)));
    if (word == "1" || word == "y" || word == "on" || word == "yes" || word == "true") return true;
    if (word == "0" || word == "n" || word == "no" || word == "off" || word == "false") return false;
    // An unknown word is kept apart from a clear "no", so callers must test the optional before
    // using its value.
    return std::nullopt;
}

bool ContainsNoCase(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return true;
    if (needle.size() > haystack.size()) return false;
    // Only the haystack is folded, so the needle must be passed in lower case; one containing A to
    // Z finds nothing. An empty needle matches everything.
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                       [](char h, char n) { return FoldAscii(h) == n; }) != haystack.end();
}

std::int32_t CompareNoCase(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Compared as unsigned so that bytes above 127, as in UTF-8 text, sort after ASCII whether
        // or not char is signed.
        const auto x = static_cast<unsigned char>(FoldAscii(a[i]));
        const auto y = static_cast<unsigned char>(FoldAscii(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    // When one text is the start of the other, the shorter comes first: "LED" sorts before "led
    // zoom".
    return a.size() < b.size() ? -1 : 1;
}

std::string LensDisplayName(const common_ketra::LensRecord& lens) {
    // Falls back from label to reference to the word "Lens", so the name is never empty.
    return !lens.Label.empty() ? lens.Label : !lens.Ref.empty() ? lens.Ref : std::string("Lens");
}

}  // namespace cinema
