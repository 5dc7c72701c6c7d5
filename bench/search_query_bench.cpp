// One run of the search line "lumens>=20000 throw<1.0 zoom" over the 1 000-model catalogue (434 matches),
// against a hand-written loop over the same projectors that tests the same three predicates, in the same
// order, with the same finders (the lens list read once per model, as the run does).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "db/projector_database.h"
#include "large_catalogue.h"
#include "ratio_reporter.h"
#include "ui/search/query_evaluation.h"

namespace {

using common_ketra::LensRecord;
using common_ketra::ProjectorDatabase;
using common_ketra::ProjectorRecord;

// The query stands twice: here as text for the run, and as literals in HandWrittenScan. A changed
// term must be changed in both, and the expected count worked out again.
constexpr const char* kLine = "lumens>=20000 throw<1.0 zoom";
constexpr std::size_t kExpectedMatches = 434;

std::shared_ptr<const ProjectorDatabase> Database() {
    return halyx_bench::LoadedCatalogue();
}

// Only the haystack's ASCII letters are folded to lower case, so the word must already be lower
// case: "zoom" is found in "Zoom", while "Zoom" would be found in nothing. An empty word matches
// every haystack except an empty one.
bool Contains(std::string_view haystack, std::string_view word) {
    return std::search(haystack.begin(), haystack.end(), word.begin(), word.end(), [](char h, char w) {
               return (h >= 'A' && h <= 'Z' ? static_cast<char>(h - 'A' + 'a') : h) == w;
           }) != haystack.end();
}

bool AccessoryHas(const ProjectorDatabase& db, std::int32_t id, std::string_view word) {
    const auto* accessory = db.FindAccessory(id);
    return accessory != nullptr && (Contains(accessory->Label, word) || Contains(accessory->Ref, word) ||
                                    Contains(accessory->Model3DName, word));
}

// The sources are tried from the model's own text outwards and the first hit ends the search. A
// brand or series that is not found counts as no match.
bool HasWord(const ProjectorDatabase& db, const ProjectorRecord& p,
             const std::vector<const LensRecord*>& lenses, std::string_view word) {
    if (Contains(p.Label, word) || Contains(p.Ref, word) || Contains(p.Model3DName, word)) return true;
    const auto* brand = db.FindBrand(p.IdBrand);
    if (brand != nullptr && Contains(brand->Label, word)) return true;
    const auto* series = db.FindSeries(p.IdSerie);
    if (series != nullptr && Contains(series->Label, word)) return true;
    for (const LensRecord* lens : lenses) {
        // A lens is searched under a name that is never empty: its label, else its reference, else
        // "Lens". One with neither thus matches the word "lens".
        const std::string_view name = !lens->Label.empty() ? std::string_view(lens->Label)
                                      : !lens->Ref.empty() ? std::string_view(lens->Ref)
                                                           : std::string_view("Lens");
        if (Contains(name, word) || Contains(lens->Ref, word) || Contains(lens->Model3DName, word))
            return true;
    }
    for (const auto* row : db.ProjectorAccessories(p.IdProjector)) {
        if (AccessoryHas(db, row->IdAccessory, word)) return true;
    }
    // A second pass over the lenses, so that the accessories of a model and lens pair are looked
    // up only when no lens text and no accessory of the model itself has matched.
    for (const LensRecord* lens : lenses) {
        for (const auto* row : db.RelationAccessories(p.IdProjector, lens->IdLens)) {
            if (AccessoryHas(db, row->IdAccessory, word)) return true;
        }
    }
    return false;
}

bool ThrowBelow(const ProjectorDatabase& db, std::int32_t id, const std::vector<const LensRecord*>& lenses,
                double limit) {
    for (const LensRecord* lens : lenses) {
        const auto* relation = db.FindRelation(id, lens->IdLens);
        if (relation == nullptr) continue;
        double low = relation->CommercialRatioMin;
        double high = relation->CommercialRatioMax;
        // Zero or less counts as an end of the range that is not given. With both absent the lens
        // is skipped; with one, it takes the other's value: 0 and 0.8 become 0.8 and 0.8. Left at
        // 0, the minimum would pass under any positive limit.
        if (low <= 0 && high <= 0) continue;
        if (low <= 0) low = high;
        if (high <= 0) high = low;
        if (std::min(low, high) < limit) return true;
    }
    return false;
}

// The result points into the database's own records, so the database must outlive it;
// BM_HandWrittenScan holds a shared pointer for that.
std::vector<const ProjectorRecord*> HandWrittenScan(const ProjectorDatabase& db) {
    std::vector<const ProjectorRecord*> matches;
    for (const ProjectorRecord& p : db.Projectors()) {
        const std::vector<const LensRecord*> lenses = db.LensesOfProjector(p.IdProjector);
        if (!HasWord(db, p, lenses, "zoom")) continue;
        if (p.LumensNormalISO < 0 || !(p.LumensNormalISO >= 20000)) continue;
        if (!ThrowBelow(db, p.IdProjector, lenses, 1.0)) continue;
        matches.push_back(&p);
    }
    return matches;
}

void BM_RunSearchQuery(benchmark::State& state) {
    cinema::SearchState search;
    search.database = Database();
    for (auto _ : state) {
        cinema::RunSearchQuery(search, kLine);
        // Checked on every pass, since the search state is reused: if matches piled up instead of
        // being replaced, the second pass would show 868.
        if (search.matches.size() != kExpectedMatches)
            state.SkipWithError("the run found another set of models");
    }
}
BENCHMARK(BM_RunSearchQuery)->Unit(benchmark::kMicrosecond)->Repetitions(halyx_bench::Repetitions());

void BM_HandWrittenScan(benchmark::State& state) {
    const std::shared_ptr<const ProjectorDatabase> db = Database();
    for (auto _ : state) {
        const auto matches = HandWrittenScan(*db);
        if (matches.size() != kExpectedMatches) state.SkipWithError("the loop found another set of models");
        benchmark::DoNotOptimize(matches.data());
    }
}
BENCHMARK(BM_HandWrittenScan)->Unit(benchmark::kMicrosecond)->Repetitions(halyx_bench::Repetitions());

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"Search run / hand-written loop, 1 000 models", "BM_RunSearchQuery", "BM_HandWrittenScan", 3.0}},
        {{"Search run, 1 000 models, 3 terms", "BM_RunSearchQuery", 1e-3}});
}
