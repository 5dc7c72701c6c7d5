// Evaluation of the search line against the window's catalogue: the terms become text, number, yes/no and
// lens conditions, free words and one chip per accepted term; every model is tested against all of them
// (logical AND, cheap checks first) and the models that pass become the window's matches, in catalogue order.
// The line is evaluated in memory over the catalogue's records; it never reaches SQL.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/projector_database.h"
#include "ui/search/search_fields.h"
#include "ui/search/search_state.h"

namespace cinema {

struct TextCondition {
    std::int32_t fieldId = 0;  // a Text field, 0..9
    std::string needle;        // lower-cased
};

struct NumberCondition {
    std::int32_t fieldId = 0;  // a Number field, 10..22
    NumericCondition condition;
};

struct FlagCondition {
    std::int32_t fieldId = 0;  // the YesNo field 23
    bool wanted = false;
};

enum class LensConditionKind : std::int32_t { LensName, LensType, ThrowRatio, Aperture };

struct LensCondition {
    LensConditionKind kind = LensConditionKind::LensName;
    std::string needle;          // lower-cased; empty for the two range kinds
    NumericCondition condition;  // the fresh condition for the two text kinds
};

// Everything one search line stands for. Each list keeps the order of its terms in the line.
struct SearchQuery {
    std::vector<QueryTerm> terms;
    std::vector<TextCondition> textConditions;
    std::vector<NumberCondition> numberConditions;
    std::vector<FlagCondition> flagConditions;
    std::vector<LensCondition> lensConditions;
    std::vector<std::string> freeWords;  // lower-cased
    std::vector<FilterChip> chips;       // one per accepted term, with its term index
};

// Cuts the line into terms and reads each into a condition, a free word or nothing, with its chip.
SearchQuery BuildSearchQuery(std::string_view line);

// Whether a model of the catalogue passes every free word and condition of the query; stops at the first
// check that fails (free words, texts, numbers, flags, then lenses).
bool ModelMatchesQuery(const common_ketra::ProjectorDatabase& database,
                       const common_ketra::ProjectorRecord& model, const SearchQuery& query);

// Runs the line on the window's record: rebuilds its chips, free words and matches, and keeps the selection
// only while its model still matches, rebuilding its lens and accessory rows (otherwise both ids become 0
// and those rows are emptied). Answers the terms of the line.
std::vector<QueryTerm> RunSearchQuery(SearchState& state, std::string_view line);

// The text a Text field (0..9) compares against; empty for other ids and for rows the catalogue lacks.
std::string ModelFieldText(const common_ketra::ProjectorDatabase& database,
                           const common_ketra::ProjectorRecord& model, std::int32_t fieldId);

// The number a Number field (10..22) compares against; -1 for other ids.
double ModelFieldNumber(const common_ketra::ProjectorRecord& model, std::int32_t fieldId);

// The lens's display name, Ref or 3D model name contains the lower-cased word (case folded).
bool LensMatchesWord(const common_ketra::LensRecord& lens, std::string_view word);

// Some lens of the model matches the word.
bool ModelLensesMatchWord(const common_ketra::ProjectorDatabase& database, std::int32_t modelId,
                          std::string_view word);

// Some accessory of the model, else of one of its model-lens pairs, has the word in its Label, Ref or 3D
// model name.
bool ModelAccessoriesMatchWord(const common_ketra::ProjectorDatabase& database, std::int32_t modelId,
                               std::string_view word);

// One lens condition on a lens and its relation with the model (none when the pair has no relation).
bool LensConditionMatches(const common_ketra::ProjectorDatabase& database,
                          const common_ketra::LensRecord& lens, const common_ketra::RelationRecord* relation,
                          const LensCondition& condition);

// Some lens of the model satisfies every lens condition at once; true without lens conditions.
bool ModelLensConditionsMatch(const common_ketra::ProjectorDatabase& database, std::int32_t modelId,
                              const std::vector<LensCondition>& lensConditions);

// The window's free words, in their order and each once, that match at least one of the lenses by name.
std::vector<std::string> WordsMatchingLenses(const SearchState& state,
                                             const std::vector<const common_ketra::LensRecord*>& lenses);

}  // namespace cinema
