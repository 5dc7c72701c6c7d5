// The search line's language: tokens and operators, field names and aliases, numbers, conditions and yes/no
// words, the case-folding text tests, chip texts, the line rewrite of the brand and lumens gadgets, and the
// number texts; none of it follows the process locale.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "decimal_comma_locale.h"
#include "ui/search/query_evaluation.h"
#include "ui/search/query_texts.h"
#include "ui/search/search_fields.h"

namespace cinema {
namespace {

// A term without an operator keeps its whole text twice, as raw and as value, with field and op
// empty. The string is used for both members, so it is copied and not moved.
QueryTerm Word(std::string value) {
    return {value, "", "", value, false};
}
// Here raw is the token with its double quotes already taken out, so brand="Mirelle Pro" is
// expected as raw brand=Mirelle Pro.
QueryTerm Term(std::string raw, std::string field, std::string op, std::string value) {
    return {std::move(raw), std::move(field), std::move(op), std::move(value), true};
}

// TokenizeQuery runs alone here, before any field lookup, so unknown names such as a in a=b=c
// still become terms with an operator.
TEST(SearchQueryTokens, LinesBecomeTermsSplitAtTheirOperator) {
    struct Case {
        const char* line;
        std::vector<QueryTerm> terms;
    };
    // The first operator after the token's first character cuts it, and a two-character operator
    // is taken whole: lumens>=20000 gives ">=", while throw=<0.8 gives "=" and leaves "<0.8" in
    // the value. As the first character is never the cut, ">5000" and "=" stay plain words, but a
    // lone ">=" is read as field ">" with operator "=" and an empty value. An empty pair of quotes
    // gives no term.
    const Case cases[] = {
        {"", {}},
        {" \t  \t", {}},
        {R"(brand="Mirelle Pro" lumens>=20000)",
         {Term("brand=Mirelle Pro", "brand", "=", "Mirelle Pro"),
          Term("lumens>=20000", "lumens", ">=", "20000")}},
        // The quote may open anywhere in the token.
        {R"("brand=Mirelle Pro")", {Term("brand=Mirelle Pro", "brand", "=", "Mirelle Pro")}},
        // An unclosed quote runs to the end of the line.
        {R"(brand="Mirelle Pro lumens>5)",
         {Term("brand=Mirelle Pro lumens>5", "brand", "=", "Mirelle Pro lumens>5")}},
        {"Brand=Aldrion", {Term("Brand=Aldrion", "brand", "=", "Aldrion")}},
        {"Tr<0.8", {Term("Tr<0.8", "tr", "<", "0.8")}},
        {"throw=<0.8", {Term("throw=<0.8", "throw", "=", "<0.8")}},
        {"lumens:<=8000", {Term("lumens:<=8000", "lumens", ":", "<=8000")}},
        {"a=b=c", {Term("a=b=c", "a", "=", "b=c")}},
        {">5000", {Word(">5000")}},
        {"=", {Word("=")}},
        // Blanks around an operator cut the term apart.
        {"lumens >= 5000", {Word("lumens"), Term(">=", ">", "=", ""), Word("5000")}},
        {"\"\" pan\tzoom", {Word("pan"), Word("zoom")}},
        // Commas do not separate terms.
        {"brand=Aldrion, lumens>25000,",
         {Term("brand=Aldrion,", "brand", "=", "Aldrion,"), Term("lumens>25000,", "lumens", ">", "25000,")}},
        {"brand=", {Term("brand=", "brand", "=", "")}},
    };
    for (const Case& c : cases) EXPECT_EQ(TokenizeQuery(c.line), c.terms) << c.line;
}

TEST(SearchQueryFields, TableAliasesAndExactNames) {
    const auto& fields = SearchFields();
    // The ids must equal the positions in the table, so a new field has to go in with its id in
    // step, and this count and the fixed positions below move with it.
    ASSERT_EQ(fields.size(), 28u);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].id, static_cast<std::int32_t>(i));
        // Comparing addresses shows that the lookup returns the table's own entry, and that no
        // earlier entry or alias catches another field's key.
        EXPECT_EQ(FindSearchField(fields[i].key), &fields[i]);
    }
    EXPECT_EQ(fields[10].key, "lumens");
    EXPECT_EQ(fields[10].unit, "lm");
    EXPECT_EQ(fields[23].kind, SearchFieldKind::YesNo);
    EXPECT_EQ(fields[27].label, "Lens aperture f/ (e.g. <2.8)");

    // Each pair is a name a person may type and the key of the field it must reach. Chips and
    // rewritten lines show the key, not the alias.
    const std::pair<const char*, const char*> aliases[] = {
        {"f", "fvalue"},      {"tr", "throw"},       {"series", "serie"},    {"chiptech", "chip"},
        {"lamptype", "lamp"}, {"resolution", "res"}, {"lensmount", "mount"}, {"qpd", "quad"},
    };
    for (const auto& [typed, key] : aliases) {
        // This must be an assertion that stops the test, because the next line dereferences the
        // pointer.
        ASSERT_NE(FindSearchField(typed), nullptr) << typed;
        EXPECT_EQ(FindSearchField(typed)->key, key);
    }
    // The lookup is exact: it takes no prefix ("thr"), folds no case ("Throw") and trims no blank
    // ("throw "). Callers have to pass a field that is already lower-cased, as TokenizeQuery makes
    // it.
    for (const char* unknown : {"thr", "Throw", "lumen", "", "colour", "throw "}) {
        EXPECT_EQ(FindSearchField(unknown), nullptr) << unknown;
    }
    // The field text is lower-cased before the lookup.
    EXPECT_EQ(FindSearchField(TokenizeQuery("Tr<0.8")[0].field)->key, "throw");
}

TEST(SearchQueryNumbers, DigitsWithOneDecimalSeparatorAndNoExponent) {
    // A comma is a decimal separator like the point and does not group thousands, so "25,000"
    // reads as 25. Blanks around the number are ignored, and a digit on either side of the
    // separator is enough.
    const std::pair<const char*, double> numbers[] = {
        {"12", 12}, {"-3", -3}, {"+4", 4},    {"12.5", 12.5}, {"12,5", 12.5},     {".5", 0.5},
        {"5.", 5},  {"5,", 5},  {" \t7 ", 7}, {"25,000", 25}, {"0.000001", 1e-6}, {"-0", 0},
    };
    for (const auto& [text, value] : numbers) {
        const auto read = ParseQueryNumber(text);
        ASSERT_TRUE(read.has_value()) << text;
        EXPECT_DOUBLE_EQ(*read, value) << text;
    }
    // One separator, one sign and no inner blank are allowed. So the grouped form that the chips
    // show, such as "25 000", cannot be typed back as a number.
    for (const char* text : {"", " ", ".", "-", "+", "1e3", "12x", "1.2.3", "25 000", "1,2,3", "--1", "+-1",
                             "0x10", "inf", "nan", "5-"}) {
        EXPECT_FALSE(ParseQueryNumber(text).has_value()) << text;
    }
    // Digits past the range of a double are not a number; long fractions are.
    EXPECT_FALSE(ParseQueryNumber(std::string(400, '9')).has_value());
    // The length of the text is no limit in itself: 400 zeros after the point leave the value at
    // 1, whereas 400 nines before it exceed the largest double, about 1.8e308.
    EXPECT_DOUBLE_EQ(*ParseQueryNumber("1." + std::string(400, '0')), 1.0);
}

TEST(SearchQueryNumbers, ConditionsRangesAndLeadingComparisons) {
    using Op = CompareOp;
    struct Case {
        const char* text;
        Op defaultOp;
        NumericCondition expected;
    };
    // Refused text must leave a condition equal to a default-built one, since op, a and b are
    // compared for it as well as valid.
    const NumericCondition none;
    // A minus at the start or right after the separating hyphen is a sign. "-5-5" is therefore -5
    // to 5, and "2--3" is 2 and -3, stored in rising order as -3 to 2. "1-2-3" has no cut that
    // leaves a number on both sides. A comparison written in the text wins over the default one:
    // ">=5" with a default of Less gives GreaterEqual. Single values leave b at 0.
    const Case cases[] = {
        {"20000-30000", Op::Equal, {Op::Between, 20000, 30000, true}},
        {"30000-20000", Op::Equal, {Op::Between, 20000, 30000, true}},
        {"-5-5", Op::Equal, {Op::Between, -5, 5, true}},
        {"2--3", Op::Equal, {Op::Between, -3, 2, true}},
        {"2.0-1.2", Op::Equal, {Op::Between, 1.2, 2.0, true}},
        {" 5 - 10 ", Op::Equal, {Op::Between, 5, 10, true}},
        {"-5", Op::Equal, {Op::Equal, -5, 0, true}},
        {"25000", Op::GreaterEqual, {Op::GreaterEqual, 25000, 0, true}},
        {"<=8000", Op::GreaterEqual, {Op::LessEqual, 8000, 0, true}},
        {">=5", Op::Less, {Op::GreaterEqual, 5, 0, true}},
        {"<0.8", Op::Equal, {Op::Less, 0.8, 0, true}},
        {">25,000", Op::Equal, {Op::Greater, 25, 0, true}},
        {"=7", Op::Less, {Op::Equal, 7, 0, true}},
        {"<-1", Op::Equal, {Op::Less, -1, 0, true}},
        {"1-2-3", Op::Equal, none},
        {"5-", Op::Equal, none},
        {"--3", Op::Equal, none},
        {">", Op::Equal, none},
        {"<=", Op::Equal, none},
        {"", Op::Equal, none},
        {"abc", Op::Equal, none},
    };
    // The parts are checked one by one so that a failure names the part, and the two bounds are
    // compared with floating-point tolerance.
    for (const Case& c : cases) {
        const NumericCondition read = ParseNumericCondition(c.text, c.defaultOp);
        EXPECT_EQ(read.op, c.expected.op) << c.text;
        EXPECT_EQ(read.valid, c.expected.valid) << c.text;
        EXPECT_DOUBLE_EQ(read.a, c.expected.a) << c.text;
        EXPECT_DOUBLE_EQ(read.b, c.expected.b) << c.text;
    }
}

// Tokenizer, DefaultOpForTerm and ParseNumericCondition are run in a chain, as a real line passes
// through them.
TEST(SearchQueryNumbers, TheOperatorGivesTheDefaultComparison) {
    using Op = CompareOp;
    struct Case {
        const char* line;
        SearchFieldKind kind;
        Op expected;
    };
    // The colon depends on the kind of field: it means "at least" for a Number and "equal" for a
    // Lens. In "lumens:>5000" the term's operator is ":" and its value ">5000", so the comparison
    // inside the value replaces the colon's default.
    const Case cases[] = {
        {"lumens=25000", SearchFieldKind::Number, Op::Equal},
        {"lumens:25000", SearchFieldKind::Number, Op::GreaterEqual},
        {"lumens:>5000", SearchFieldKind::Number, Op::Greater},
        {"lumens:<=8000", SearchFieldKind::Number, Op::LessEqual},
        {"lumens>=1", SearchFieldKind::Number, Op::GreaterEqual},
        {"weight<80", SearchFieldKind::Number, Op::Less},
        {"throw:1.2", SearchFieldKind::Lens, Op::Equal},
        {"throw<=1.2", SearchFieldKind::Lens, Op::LessEqual},
        {"fvalue>2", SearchFieldKind::Lens, Op::Greater},
    };
    for (const Case& c : cases) {
        const QueryTerm term = TokenizeQuery(c.line).at(0);
        EXPECT_EQ(ParseNumericCondition(term.value, DefaultOpForTerm(term, c.kind)).op, c.expected) << c.line;
    }
}

TEST(SearchQueryWords, YesNoWords) {
    // Case and outer blanks do not matter. The result is compared with an optional holding true,
    // because testing the optional itself would only show that a word was recognised.
    for (const char* yes : {"1", "y", "on", "yes", "true", "Yes", " ON\t", "TRUE"}) {
        EXPECT_EQ(ParseYesNoWord(yes), std::optional<bool>(true)) << yes;
    }
    for (const char* no : {"0", "n", "no", "off", "false", "No", "OFF "}) {
        EXPECT_EQ(ParseYesNoWord(no), std::optional<bool>(false)) << no;
    }
    // Here the optional itself is tested for being empty: a result holding false would fail, so an
    // unknown word is kept apart from a "no".
    for (const char* other : {"nein", "", "2", "yess", "o n"}) EXPECT_FALSE(ParseYesNoWord(other)) << other;
}

TEST(SearchQueryWords, CaseFoldedTextTests) {
    struct Contains {
        const char* haystack;
        const char* needle;
        bool expected;
    };
    // The haystack alone is folded, so a caller must pass a needle already in lower case. An empty
    // needle is found in everything, even in an empty haystack.
    const Contains contains[] = {
        {"Orvel 8", "orvel", true},
        {"ORVEL 8", "vel 8", true},
        {"Orvel", "ORVEL", false},  // needle as given
        {"abc", "", true},
        {"", "", true},
        {"ab", "abc", false},
        {"Zoom \xC3\x89", "\xC3\x89", true},  // other bytes pass unchanged
        {"Zoom \xC3\x89", "\xC3\xA9", false},
        {"Kestra-5", "a-5", true},
    };
    for (const Contains& c : contains) {
        EXPECT_EQ(ContainsNoCase(c.haystack, c.needle), c.expected) << c.haystack << " / " << c.needle;
    }
    struct Compare {
        const char* a;
        const char* b;
        std::int32_t expected;
    };
    // The results must be exactly -1, 0 or 1, not just of the right sign, and a text sorts before
    // a longer one that it begins.
    const Compare compares[] = {
        {"abc", "ABC", 0},
        {"a", "b", -1},
        {"B", "a", 1},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"", "", 0},
        {"_", "A", -1},        // folded before comparing: '_' (0x5F) < 'a'
                               // (0x61)
        {"\xC3\xA9", "z", 1},  // unsigned bytes
    };
    for (const Compare& c : compares) EXPECT_EQ(CompareNoCase(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

// The record is filled from the weakest name to the strongest, which shows the order of choice:
// Label, then Ref, then the fixed word "Lens".
TEST(SearchQueryWords, LensDisplayName) {
    common_ketra::LensRecord lens;
    EXPECT_EQ(LensDisplayName(lens), "Lens");
    lens.Ref = "SZ-1";
    EXPECT_EQ(LensDisplayName(lens), "SZ-1");
    lens.Label = "Standard zoom";
    EXPECT_EQ(LensDisplayName(lens), "Standard zoom");
}

// A chip's index is its term's position in the line, not its position among the chips, so it still
// points at the right term when others were dropped.
TEST(SearchQueryChips, OneChipPerAcceptedTermWithItsIndex) {
    struct Case {
        const char* line;
        std::vector<FilterChip> chips;
    };
    // The flag is true for a term of a known field and false for free text, which is shown in
    // quotes. An unknown field such as colour=red falls back to free text as a whole. Text fields
    // show "=" whatever was typed, as brand>pan does, while lumens:5000 shows the ">=" that the
    // colon stands for. In the last line brand=, quad=nein, lumens=abc and throw=x take indices 0
    // to 3, so the first chip has index 4.
    const Case cases[] = {
        {"lumens>=25000", {{"lumens >= 25 000 lm", 0, true}}},
        {"lumens:5000", {{"lumens >= 5 000 lm", 0, true}}},
        {"lumens=25000", {{"lumens = 25 000 lm", 0, true}}},
        {"lumens=20000-30000", {{"lumens 20 000 - 30 000 lm", 0, true}}},
        {"weight<80", {{"weight < 80 kg", 0, true}}},
        {"height<0.45", {{"height < 0.45 m", 0, true}}},
        {"contrast>2000", {{"contrast > 2 000", 0, true}}},
        {"tr<0.8", {{"throw < 0.8", 0, true}}},
        {"throw=1.2-2.0", {{"throw 1.2 - 2", 0, true}}},
        {"f<=2.8", {{"fvalue <= 2.8", 0, true}}},
        {"quad=on", {{"quad = yes", 0, true}}},
        {"qpd:0", {{"quad = no", 0, true}}},
        {"brand=pan", {{"brand = pan", 0, true}}},
        {"brand>pan", {{"brand = pan", 0, true}}},
        {R"(brand="Mirelle Pro")", {{"brand = Mirelle Pro", 0, true}}},
        {"series=Orvel", {{"serie = Orvel", 0, true}}},
        {"lens=Zoom", {{"lens = Zoom", 0, true}}},
        {"lenstype:Fixed", {{"lenstype = Fixed", 0, true}}},
        {"Corvessa", {{"\"Corvessa\"", 0, false}}},
        {"colour=red", {{"\"colour=red\"", 0, false}}},
        // Dropped terms keep their index in the line but get no chip.
        {"brand= quad=nein lumens=abc throw=x lumens>5 pan",
         {{"lumens > 5 lm", 4, true}, {"\"pan\"", 5, false}}},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildSearchQuery(c.line).chips, c.chips) << c.line;
}

TEST(SearchQueryTexts, LineRewrittenForOneField) {
    struct Case {
        const char* line;
        const char* key;
        const char* value;
        const char* expected;
    };
    // Terms are dropped by the field they resolve to, not by spelling: series=x goes for key
    // serie, and both lumens>5 and Lumens<9 go for lumens, while the unknown thr<0.8 stays. The
    // new term is added last, and an empty value adds none. Kept terms are joined by single
    // blanks; one containing a blank is quoted as a whole, while a new term has just its value
    // quoted.
    const Case cases[] = {
        {"lumens>20000 brand=Aldrion pan", "brand", "Mirelle Pro", R"(lumens>20000 pan brand="Mirelle Pro")"},
        {"brand=Aldrion series=x", "serie", "", "brand=Aldrion"},
        {R"(brand="Mirelle Pro"   pan)", "lumens", "5000-20000",
         R"("brand=Mirelle Pro" pan lumens=5000-20000)"},
        {R"("pan" lumens>5 Lumens<9 lumens=)", "lumens", "", "pan"},
        {"Brand=x tr<0.8", "throw", "<1", "Brand=x throw=<1"},
        {"", "brand", "Aldrion", "brand=Aldrion"},
        {"", "brand", "", ""},
        {"thr<0.8 colour=red", "throw", "", "thr<0.8 colour=red"},
    };
    for (const Case& c : cases) EXPECT_EQ(QueryToText(c.line, c.key, c.value), c.expected) << c.line;
    // A term quoted because of its blank reads back as the same term.
    const std::string rewritten = QueryToText(R"(brand="Mirelle Pro")", "lumens", "");
    // The texts differ, as the quote moves to the front of the term, so the terms read from them
    // are compared instead.
    EXPECT_EQ(TokenizeQuery(rewritten), TokenizeQuery(R"(brand="Mirelle Pro")"));
}

TEST(SearchQueryTexts, NumberTexts) {
    // Rounding comes before grouping and before the sign: -999999.6 becomes -1000000 and gains a
    // group, and -0.4 becomes 0 without a minus.
    const std::pair<double, const char*> grouped[] = {
        {25000, "25 000"},
        {1234567, "1 234 567"},
        {999, "999"},
        {0, "0"},
        {-0.4, "0"},
        {-1500, "-1 500"},
        {1000, "1 000"},
        {12.6, "13"},
        {-999999.6, "-1 000 000"},
    };
    for (const auto& [x, text] : grouped) EXPECT_EQ(GroupedIntegerText(x), text) << x;
    // At most two decimals are kept and trailing zeros go, so 1.999 becomes 2. Thousands are
    // grouped when the result is whole, as in "5 000", but not in "1234.5".
    const std::pair<double, const char*> compact[] = {
        {5000, "5 000"},    {0.8, "0.8"},   {1.999, "2"},   {-1500, "-1 500"},
        {1234.5, "1234.5"}, {1.25, "1.25"}, {2.5, "2.5"},   {100.001, "100"},
        {0.45, "0.45"},     {25, "25"},     {-0.5, "-0.5"}, {3.0000000001, "3"},
    };
    for (const auto& [x, text] : compact) EXPECT_EQ(CompactNumberText(x), text) << x;
    // Ranges use three fixed decimals, unlike the compact texts, and the separator is written
    // exactly as given.
    EXPECT_EQ(RangeText(0.8, 1.2, " - "), "0.800 - 1.200");
    EXPECT_EQ(RangeText(1.2, 1.32, "/"), "1.200/1.320");
}

TEST(SearchQueryTexts, LumensGadgetValuesClampIntoTheirRange) {
    EXPECT_EQ(ClampLumensGadgetValues(-100, 900000, 30000), (LumensGadgetValues{0, 30000}));
    EXPECT_EQ(ClampLumensGadgetValues(500, 8000, 30000), (LumensGadgetValues{500, 8000}));
    // Each value is clamped to 0 up to the ceiling on its own, and the pair is not put in order:
    // 40000 and 100 give 30000 and 100.
    EXPECT_EQ(ClampLumensGadgetValues(40000, 100, 30000), (LumensGadgetValues{30000, 100}));
}

// What the language reads and writes, checked in the locale the process runs in.
void ExpectLocaleFreeTexts() {
    // With value_or a refused number shows up as a failed comparison with 0 instead of a read from
    // an empty optional.
    EXPECT_DOUBLE_EQ(ParseQueryNumber("12.5").value_or(0), 12.5);
    EXPECT_DOUBLE_EQ(ParseQueryNumber("12,5").value_or(0), 12.5);
    EXPECT_EQ(CompactNumberText(0.8), "0.8");
    EXPECT_EQ(GroupedIntegerText(25000), "25 000");
    EXPECT_EQ(RangeText(0.8, 1.2, " - "), "0.800 - 1.200");
    EXPECT_EQ(BuildSearchQuery("Height<0.45").chips.at(0).text, "height < 0.45 m");
    // The texts from here on turn on the letter I, whose case folding changes in a Turkish locale.
    EXPECT_TRUE(ContainsNoCase("IRIS LINE", "iris"));
    EXPECT_EQ(CompareNoCase("I", "i"), 0);
    EXPECT_EQ(TokenizeQuery("LIMIT=I").at(0).field, "limit");
    EXPECT_EQ(ParseYesNoWord("ON"), std::optional<bool>(true));
}

TEST(SearchQueryLocale, DecimalCommaLocaleChangesNothing) {
    common_ketra::ScopedDecimalCommaLocale locale;
    // Without such a locale the checks would pass and prove nothing, so the test reports itself as
    // skipped.
    if (!locale.active()) GTEST_SKIP() << "no decimal-comma locale on this system";
    ExpectLocaleFreeTexts();
}

TEST(SearchQueryLocale, TurkishLocaleChangesNothing) {
    // A single-byte locale is asked for because std::tolower works on one byte at a time, and
    // there the dotless i fits in one byte.
    common_ketra::ScopedLocale locale({"tr_TR.ISO-8859-9"});
    if (!locale.active()) GTEST_SKIP() << "no Turkish single-byte locale on this system";
    // In this locale the C library folds 'I' to the dotless i: byte-wise folding must not.
    ASSERT_NE(std::tolower('I'), 'i');
    ExpectLocaleFreeTexts();
}

}  // namespace
}  // namespace cinema
