/*
 * Turns the typed search line into conditions and tests the catalogue's models against them.
 * BuildSearchQuery sorts the terms into free words and text, number, yes/no or lens conditions,
 * and ModelMatchesQuery asks a model to meet all of them. RunSearchQuery does this for the whole
 * catalogue and leaves chips, free words, matches and a still valid selection in the SearchState.
 * The lens and accessory helpers open to other callers share their tests with the model search, so
 * both give the same answer for the same word or condition.
 */
#include "ui/search/query_evaluation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "db/catalogue_json.h"
#include "ui/search/query_texts.h"
#include "ui/search/spec_sheet.h"
#include "util/text.h"

namespace cinema {

namespace {

using common_ketra::AccessoryRecord;
using common_ketra::AsciiLower;
using common_ketra::LensRecord;
using common_ketra::LookupRow;
using common_ketra::ProjectorDatabase;
using common_ketra::ProjectorRecord;
using common_ketra::RelationRecord;
using LensList = std::vector<const LensRecord*>;

// The lenses of one model, listed on first use and kept while that model is tested, so that the free words
// and the lens conditions read one list.
class ModelLenses {
public:
    ModelLenses(const ProjectorDatabase& database, std::int32_t modelId)
        : database_(database), modelId_(modelId) {}

    const LensList& List() {
        // A separate flag rather than a test for an empty list, so that a model without lenses is
        // not looked up again for each word.
        if (!listed_) {
            lenses_ = database_.LensesOfProjector(modelId_);
            listed_ = true;
        }
        return lenses_;
    }

private:
    // Held by reference, so the object must not outlive the database; ModelMatchesQuery keeps it
    // on the stack for one model.
    const ProjectorDatabase& database_;
    std::int32_t modelId_;
    bool listed_ = false;
    LensList lenses_;
};

const std::string& LabelOf(const LookupRow* row) {
    // Static because the function returns a reference: a missing row needs an empty string that
    // outlives the call.
    static const std::string kNone;
    return row != nullptr ? row->Label : kNone;
}

bool LensesMatchWord(const LensList& lenses, std::string_view word) {
    return std::any_of(lenses.begin(), lenses.end(),
                       [word](const LensRecord* lens) { return LensMatchesWord(*lens, word); });
}

bool AccessoryMatchesWord(const ProjectorDatabase& database, std::int32_t accessoryId,
                          std::string_view word) {
    const AccessoryRecord* accessory = database.FindAccessory(accessoryId);
    return accessory != nullptr &&
           (ContainsNoCase(accessory->Label, word) || ContainsNoCase(accessory->Ref, word) ||
            ContainsNoCase(accessory->Model3DName, word));
}

bool AccessoriesMatchWord(const ProjectorDatabase& database, std::int32_t modelId, const LensList& lenses,
                          std::string_view word) {
    // The model's own accessories come first, then those tied to each pair of model and lens. One
    // hit ends the search.
    for (const auto* row : database.ProjectorAccessories(modelId)) {
        if (AccessoryMatchesWord(database, row->IdAccessory, word)) return true;
    }
    for (const LensRecord* lens : lenses) {
        for (const auto* row : database.RelationAccessories(modelId, lens->IdLens)) {
            if (AccessoryMatchesWord(database, row->IdAccessory, word)) return true;
        }
    }
    return false;
}

// One single lens has to meet all conditions. A model with one lens of the wanted throw ratio and
// another of the wanted aperture does not pass. Without conditions even a model with no lenses
// passes.
bool LensesMatchConditions(const ProjectorDatabase& database, std::int32_t modelId, const LensList& lenses,
                           const std::vector<LensCondition>& conditions) {
    if (conditions.empty()) return true;
    for (const LensRecord* lens : lenses) {
        // May be null when the pair has no relation record; a throw ratio condition then fails,
        // while the other kinds do not read it.
        const RelationRecord* relation = database.FindRelation(modelId, lens->IdLens);
        const bool passes = std::all_of(conditions.begin(), conditions.end(), [&](const LensCondition& c) {
            return LensConditionMatches(database, *lens, relation, c);
        });
        if (passes) return true;
    }
    return false;
}

// The model's own texts first, then its brand and series labels, its lenses and its accessories.
bool FreeWordMatches(const ProjectorDatabase& database, const ProjectorRecord& model, ModelLenses& lenses,
                     std::string_view word) {
    if (ContainsNoCase(model.Label, word) || ContainsNoCase(model.Ref, word) ||
        ContainsNoCase(model.Model3DName, word)) {
        return true;
    }
    if (ContainsNoCase(LabelOf(database.FindBrand(model.IdBrand)), word)) return true;
    const common_ketra::SeriesRow* series = database.FindSeries(model.IdSerie);
    if (series != nullptr && ContainsNoCase(series->Label, word)) return true;
    // Lens and accessory lookups come last, so a word found in the model's own texts, brand or
    // series does not list the lenses at all.
    if (LensesMatchWord(lenses.List(), word)) return true;
    return AccessoriesMatchWord(database, model.IdProjector, lenses.List(), word);
}

// A condition on the interval lo..hi, a single number being lo = hi: GreaterEqual and Greater ask that it
// reach a, LessEqual and Less that it come below a, Equal that a lie in it (for a single number within a
// relative tolerance) and Between that it overlap a..b.
bool IntervalSatisfies(double lo, double hi, const NumericCondition& c, bool singleNumber) {
    // For a lens covering 1.2 to 1.8, "at least 1.5" passes because 1.8 reaches it, and "at most
    // 1.5" passes because 1.2 lies below it. An interval can therefore satisfy both, which a
    // single number other than 1.5 cannot.
    switch (c.op) {
        case CompareOp::GreaterEqual:
            return hi >= c.a;
        case CompareOp::LessEqual:
            return lo <= c.a;
        case CompareOp::Greater:
            return hi > c.a;
        case CompareOp::Less:
            return lo < c.a;
        case CompareOp::Equal:
            // The tolerance grows with the wanted value but does not fall below 1e-6: for 20000 it
            // is 0.02. It absorbs rounding in stored decimals, which an exact comparison would
            // turn into misses.
            if (singleNumber) return std::fabs(lo - c.a) <= 1e-6 * std::max(1.0, std::fabs(c.a));
            return lo <= c.a && c.a <= hi;
        case CompareOp::Between:
            return c.a <= hi && lo <= c.b;
        default:
            return false;
    }
}

bool NumberSatisfies(double v, const NumericCondition& c) {
    return IntervalSatisfies(v, v, c, true);
}

// A lens range (throw ratios or f-values) against a condition: a bound of 0 or less takes the other bound's
// value; both 0 or less fail.
bool RangeSatisfies(double first, double second, const NumericCondition& c) {
    if (first <= 0.0 && second <= 0.0) return false;
    // After the test above at most one bound is missing: 0 and 1.8 become 1.8 and 1.8. Filling it
    // in keeps the 0 from counting as a real lower bound, which would let "at most 1" pass.
    if (first <= 0.0) first = second;
    if (second <= 0.0) second = first;
    // The bounds may come in either order; min and max sort them. Equality takes the interval test
    // here, without the tolerance of single numbers, even when both bounds are the same.
    return IntervalSatisfies(std::min(first, second), std::max(first, second), c, false);
}

// The condition of a term of a known field, with its chip; false when the term is dropped.
bool AddFieldTerm(SearchQuery& query, const QueryTerm& term, const SearchField& field, std::int32_t index) {
    NumericCondition condition;
    bool yes = false;
    switch (field.kind) {
        case SearchFieldKind::Text:
            query.textConditions.push_back({field.id, AsciiLower(term.value)});
            break;
        case SearchFieldKind::Number:
            condition = ParseNumericCondition(term.value, DefaultOpForTerm(term, field.kind));
            // Leaving before anything is stored keeps conditions and chips in step: a value that
            // cannot be read neither filters nor shows a chip.
            if (!condition.valid) return false;
            query.numberConditions.push_back({field.id, condition});
            break;
        case SearchFieldKind::YesNo: {
            const std::optional<bool> word = ParseYesNoWord(term.value);
            if (!word) return false;
            // Kept outside the case because the chip text below needs the parsed answer too.
            yes = *word;
            query.flagConditions.push_back({field.id, yes});
            break;
        }
        case SearchFieldKind::Lens:
            // The name and type fields compare text; the remaining lens fields are numeric. Any
            // numeric lens field other than throw is taken as an aperture, so a new one in the
            // field table needs its own kind here.
            if (field.id == kSearchFieldLens || field.id == kSearchFieldLensType) {
                const auto kind =
                    field.id == kSearchFieldLens ? LensConditionKind::LensName : LensConditionKind::LensType;
                query.lensConditions.push_back({kind, AsciiLower(term.value), {}});
            } else {
                condition = ParseNumericCondition(term.value, DefaultOpForTerm(term, field.kind));
                if (!condition.valid) return false;
                const auto kind = field.id == kSearchFieldThrow ? LensConditionKind::ThrowRatio
                                                                : LensConditionKind::Aperture;
                query.lensConditions.push_back({kind, std::string(), condition});
            }
            break;
    }
    // The index is the term's place in `terms`, not among the chips. Terms dropped earlier leave
    // gaps, and removing a chip's term from the line depends on the original position.
    query.chips.push_back({QueryTermText(term, &field, condition, yes), index, true});
    return true;
}

}  // namespace

SearchQuery BuildSearchQuery(std::string_view line) {
    SearchQuery query;
    query.terms = TokenizeQuery(line);
    for (std::size_t i = 0; i < query.terms.size(); ++i) {
        const QueryTerm& term = query.terms[i];
        const auto index = static_cast<std::int32_t>(std::min<std::size_t>(i, INT32_MAX));
        // A half-typed "brand=" neither filters nor shows a chip, so the results do not go empty
        // while the value is still being typed.
        if (term.hasOperator && term.value.empty()) continue;
        const SearchField* field = term.hasOperator ? FindSearchField(term.field) : nullptr;
        if (field != nullptr) {
            // The result is ignored on purpose of the flow: a known field with an unreadable value
            // is dropped and does not fall through to the free words.
            AddFieldTerm(query, term, *field, index);
            continue;
        }
        // A plain word, or a term whose field is not in the table, is searched for as a whole.
        query.freeWords.push_back(AsciiLower(term.hasOperator ? term.raw : term.value));
        query.chips.push_back({QueryTermText(term, nullptr, {}, false), index, false});
    }
    return query;
}

// Everything is joined by "and", and the first failure ends the test. Different free words may be
// found in different places, one in the brand and another in a lens, whereas the lens conditions
// must meet in one lens. An empty query lets every model through.
bool ModelMatchesQuery(const ProjectorDatabase& database, const ProjectorRecord& model,
                       const SearchQuery& query) {
    ModelLenses lenses(database, model.IdProjector);
    for (const std::string& word : query.freeWords) {
        if (!FreeWordMatches(database, model, lenses, word)) return false;
    }
    for (const TextCondition& c : query.textConditions) {
        if (!ContainsNoCase(ModelFieldText(database, model, c.fieldId), c.needle)) return false;
    }
    for (const NumberCondition& c : query.numberConditions) {
        const double v = ModelFieldNumber(model, c.fieldId);
        // A negative number means there is no value, which is also what ModelFieldNumber answers
        // for an unknown id. Without this check such a model would pass every "less than"
        // condition. Zero counts as a value.
        if (v < 0.0 || !NumberSatisfies(v, c.condition)) return false;
    }
    for (const FlagCondition& c : query.flagConditions) {
        // The field id is not consulted: each yes/no condition tests this one flag. Asking for
        // both yes and no therefore matches no model.
        if (model.HasQuadPixelDrive != c.wanted) return false;
    }
    // Returns before List() is called, so that a query without lens conditions does not look up
    // lenses just for an empty test.
    if (query.lensConditions.empty()) return true;
    return LensesMatchConditions(database, model.IdProjector, lenses.List(), query.lensConditions);
}

std::vector<QueryTerm> RunSearchQuery(SearchState& state, std::string_view line) {
    // Conditions, free words and chips of the line.
    SearchQuery query = BuildSearchQuery(line);
    state.chips = std::move(query.chips);
    // Copied, not moved like the chips, because the matching loop below still reads the words from
    // `query`. They must be in the state before the lens rows are rebuilt.
    state.freeWords = query.freeWords;

    // Every model of the catalogue, in its order.
    state.matches.clear();
    if (state.database != nullptr) {
        const ProjectorDatabase& database = *state.database;
        for (const ProjectorRecord& model : database.Projectors()) {
            // The matches are pointers to the catalogue's own records, so they have to be rebuilt
            // whenever the catalogue is replaced.
            if (ModelMatchesQuery(database, model, query)) state.matches.push_back(&model);
        }
    }

    // The selection, kept while its model passes, with its lens and accessory rows rebuilt for the new free
    // words; else none.
    const bool selectionPasses = std::any_of(
        state.matches.begin(), state.matches.end(),
        [&state](const ProjectorRecord* model) { return model->IdProjector == state.selectedModelId; });
    if (selectionPasses) {
        BuildLensRows(state, state.selectedModelId);
        BuildAccessoryRows(state, state.selectedModelId, state.selectedLensId);
    } else {
        // Also reached when there is no database, since the matches are then empty. Both ids and
        // both row lists are cleared together, so no rows remain of a model that is no longer
        // selected.
        state.selectedModelId = 0;
        state.selectedLensId = 0;
        state.lensRows.clear();
        state.accessoryRows.clear();
    }

    // The result table, the filter gadgets (from the terms), the datasheet and the add button follow from
    // here.
    return std::move(query.terms);
}

// An unknown id or a missing label gives an empty text, which cannot contain the needle of a text
// condition, as BuildSearchQuery skips empty values. The ids are those of the search field table
// and must stay in step with it.
std::string ModelFieldText(const ProjectorDatabase& database, const ProjectorRecord& model,
                           std::int32_t fieldId) {
    switch (fieldId) {
        case 0:  // brand
            return LabelOf(database.FindBrand(model.IdBrand));
        case 1: {  // serie
            const common_ketra::SeriesRow* series = database.FindSeries(model.IdSerie);
            return series != nullptr ? series->Label : std::string();
        }
        case 2:  // label
            return model.Label;
        case 3:  // ref
            return model.Ref;
        case 4:  // model
            return model.Model3DName;
        case 5:  // chip
            // The chip and lamp ids go through ParseId before the lookup, unlike the brand,
            // chassis and mounting ids, which are passed on as they are.
            return LabelOf(database.FindChipTechnology(common_ketra::ParseId(model.IdChipTechnology)));
        case 6:  // lamp
            return LabelOf(database.FindLampType(common_ketra::ParseId(model.IdLampType)));
        case 7:  // chassis
            return LabelOf(database.FindChassisColor(model.IdChassisColor));
        case 8:  // mount
            return LabelOf(database.FindLensMounting(model.IdLensMounting));
        case 9:  // res
            // Built as one text, such as "3840x2160", and searched by substring, so "3840" and
            // "x2160" both find it.
            return std::to_string(model.MatrixH) + "x" + std::to_string(model.MatrixV);
        default:
            return std::string();
    }
}

// Covers the numeric ids 10 to 22, while ModelFieldText covers 0 to 9; an id given to the wrong
// one of the two gets the "no value" answer. The pixel counts are widened to double so that one
// comparison serves all fields.
double ModelFieldNumber(const ProjectorRecord& model, std::int32_t fieldId) {
    switch (fieldId) {
        case 10:  // lumens
            return model.LumensNormalISO;
        case 11:  // lumensansi
            return model.LumensNormalANSI;
        case 12:  // ecolumens
            return model.LumensEcoISO;
        case 13:  // weight
            return model.Weight;
        case 14:  // contrast
            return model.ContrastRatio;
        case 15:  // power
            return model.PowerNormal220;
        case 16:  // width
            return model.Width;
        case 17:  // height
            return model.Height;
        case 18:  // depth
            return model.Depth;
        case 19:  // refresh
            return model.RefreshRate;
        case 20:  // stack
            return model.StackMaxWNF;
        case 21:  // hpix
            return model.MatrixH;
        case 22:  // vpix
            return model.MatrixV;
        default:
            return -1.0;
    }
}

bool LensMatchesWord(const LensRecord& lens, std::string_view word) {
    return ContainsNoCase(LensDisplayName(lens), word) || ContainsNoCase(lens.Ref, word) ||
           ContainsNoCase(lens.Model3DName, word);
}

// For callers without a ModelLenses at hand; the lenses are looked up again on each call, so a
// loop over many words does better with one list.
bool ModelLensesMatchWord(const ProjectorDatabase& database, std::int32_t modelId, std::string_view word) {
    return LensesMatchWord(database.LensesOfProjector(modelId), word);
}

bool ModelAccessoriesMatchWord(const ProjectorDatabase& database, std::int32_t modelId,
                               std::string_view word) {
    return AccessoriesMatchWord(database, modelId, database.LensesOfProjector(modelId), word);
}

// The throw ratio belongs to the pair of model and lens and is read from `relation`; name, type
// and aperture belong to the lens alone and hold for any model. A lens whose type is unknown fails
// a type condition.
bool LensConditionMatches(const ProjectorDatabase& database, const LensRecord& lens,
                          const RelationRecord* relation, const LensCondition& condition) {
    switch (condition.kind) {
        case LensConditionKind::LensName:
            return LensMatchesWord(lens, condition.needle);
        case LensConditionKind::LensType: {
            const LookupRow* type = database.FindLensType(lens.IdLensType);
            return type != nullptr && ContainsNoCase(type->Label, condition.needle);
        }
        case LensConditionKind::ThrowRatio:
            return relation != nullptr && RangeSatisfies(relation->CommercialRatioMin,
                                                         relation->CommercialRatioMax, condition.condition);
        case LensConditionKind::Aperture:
            return RangeSatisfies(lens.MinFValue, lens.MaxFValue, condition.condition);
    }
    return false;
}

bool ModelLensConditionsMatch(const ProjectorDatabase& database, std::int32_t modelId,
                              const std::vector<LensCondition>& lensConditions) {
    // Tested before the lookup, as the lens list would be fetched for nothing.
    if (lensConditions.empty()) return true;
    return LensesMatchConditions(database, modelId, database.LensesOfProjector(modelId), lensConditions);
}

// The words keep the order in which they were typed, and a repeated one is listed once. A word
// counts as soon as one lens of the list holds it; different words may be held by different
// lenses.
std::vector<std::string> WordsMatchingLenses(const SearchState& state, const LensList& lenses) {
    std::vector<std::string> words;
    for (const std::string& word : state.freeWords) {
        if (std::find(words.begin(), words.end(), word) != words.end()) continue;
        if (LensesMatchWord(lenses, word)) words.push_back(word);
    }
    return words;
}

}  // namespace cinema
