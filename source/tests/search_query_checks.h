// What must hold for any bytes typed as the projector search's line, shared by the random-input test and the
// libFuzzer target: the terms, conditions and chips are read, every model of the catalogue is tested, the
// window's record runs the line with a selection, the chip texts and the number texts of the numbers the line
// holds are made, and the line is rewritten for a field, without a crash, and:
//   - a term with an operator has one of the six and a lower-case field;
//   - every chip names a term of the line, in the order of the terms;
//   - the matches are models of the catalogue that pass the line, in catalogue order, and a selection is
//     kept only while its model matches;
//   - the line rewritten for a field holds the other terms in their order and, last, the new one (checked
//     where no tab and no double quote in the value can change how the rewritten line cuts).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/projector_database.h"
#include "ui/search/query_evaluation.h"
#include "ui/search/query_texts.h"
#include "ui/search/search_fields.h"
#include "ui/search/search_state.h"

namespace cinema::search_query_checks {

inline bool IsOperator(const std::string& op) {
    return op == ">=" || op == "<=" || op == "=" || op == ">" || op == "<" || op == ":";
}

inline std::string TermsFault(const std::vector<QueryTerm>& terms) {
    for (const QueryTerm& term : terms) {
        if (term.hasOperator != !term.op.empty()) return "an operator flag without its operator: " + term.raw;
        if (term.hasOperator && !IsOperator(term.op)) return "an unknown operator " + term.op;
        if (std::any_of(term.field.begin(), term.field.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
            return "a field not lower-cased: " + term.field;
    }
    return {};
}

inline std::string NumberTextsFault(double x) {
    const std::string grouped = GroupedIntegerText(x);
    const std::string compact = CompactNumberText(x);
    const std::string range = RangeText(x, -x, " - ");
    if (std::isfinite(x) && (grouped.empty() || compact.empty() || range.empty()))
        return "an empty number text for " + std::to_string(x);
    return {};
}

inline std::string RewriteFault(std::string_view line, const SearchField& field, std::string_view value) {
    const std::string rewritten = QueryToText(line, field.key, value);
    if (line.find('\t') != std::string_view::npos || value.find('\t') != std::string_view::npos ||
        value.find('"') != std::string_view::npos)
        return {};
    std::vector<std::string> expected;
    for (const QueryTerm& term : TokenizeQuery(line)) {
        const SearchField* of = term.hasOperator ? FindSearchField(term.field) : nullptr;
        if (of == nullptr || of->key != field.key) expected.push_back(term.raw);
    }
    if (!value.empty()) expected.push_back(std::string(field.key) + "=" + std::string(value));
    std::vector<std::string> got;
    for (const QueryTerm& term : TokenizeQuery(rewritten)) got.push_back(term.raw);
    if (got != expected)
        return "the line rewritten for " + std::string(field.key) + " reads as other terms: " + rewritten;
    return {};
}

// Empty when every property holds for the line over the catalogue, else the first that does not. The picks
// choose the selected model and the field the line is rewritten for.
inline std::string SearchLineFault(std::string_view line,
                                   const std::shared_ptr<const common_ketra::ProjectorDatabase>& database,
                                   std::uint32_t model_pick, std::uint32_t field_pick) {
    const SearchQuery query = BuildSearchQuery(line);
    if (std::string fault = TermsFault(query.terms); !fault.empty()) return fault;
    std::int32_t last = -1;
    for (const FilterChip& chip : query.chips) {
        if (chip.termIndex <= last || chip.termIndex >= static_cast<std::int32_t>(query.terms.size()))
            return "a chip of no term or out of order: " + chip.text;
        last = chip.termIndex;
    }

    // The window's record with a selection the line may keep.
    const auto& models = database->Projectors();
    SearchState state;
    state.database = database;
    state.databaseAvailable = true;
    state.selectedModelId = models.empty() ? 0 : models[model_pick % models.size()].IdProjector;
    const std::vector<QueryTerm> terms = RunSearchQuery(state, line);
    if (terms != query.terms) return "the run read other terms than the query";
    std::size_t next = 0;
    for (const common_ketra::ProjectorRecord* match : state.matches) {
        while (next < models.size() && &models[next] != match) ++next;
        if (next == models.size()) return "a match out of catalogue order or not in the catalogue";
        if (!ModelMatchesQuery(*database, *match, query)) return "a match that fails the line";
        ++next;
    }
    if (state.selectedModelId != 0 &&
        std::none_of(state.matches.begin(), state.matches.end(),
                     [&state](const auto* model) { return model->IdProjector == state.selectedModelId; }))
        return "a selection kept that no longer matches";

    // Chip texts and number texts of every term.
    for (const QueryTerm& term : query.terms) {
        const SearchField* field = term.hasOperator ? FindSearchField(term.field) : nullptr;
        const SearchFieldKind kind = field ? field->kind : SearchFieldKind::Text;
        const NumericCondition condition = ParseNumericCondition(term.value, DefaultOpForTerm(term, kind));
        const std::optional<bool> yes = ParseYesNoWord(term.value);
        (void)QueryTermText(term, field, condition, yes.value_or(false));
        if (const std::optional<double> number = ParseQueryNumber(term.value)) {
            if (std::string fault = NumberTextsFault(*number); !fault.empty()) return fault;
        }
        for (const double x : {condition.a, condition.b}) {
            if (std::string fault = NumberTextsFault(x); !fault.empty()) return fault;
        }
        (void)ContainsNoCase(term.raw, term.value);
        (void)CompareNoCase(term.raw, term.value);
    }

    // The line rewritten for a field, with the first term's value and without one.
    const SearchField& field = SearchFields()[field_pick % SearchFields().size()];
    const std::string_view value = query.terms.empty() ? std::string_view("x") : query.terms.front().value;
    if (std::string fault = RewriteFault(line, field, value); !fault.empty()) return fault;
    return RewriteFault(line, field, "");
}

}  // namespace cinema::search_query_checks
