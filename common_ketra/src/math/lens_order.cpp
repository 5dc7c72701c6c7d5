/*
 * Puts a projector's lenses into one of two list orders. ListLensesOfProjector collects the lens
 * pointers and passes them to SortLensesForProjector, which pairs each with its relation to the
 * projector, sorts the pairs and writes the pointers back in place. Both orders start with the
 * relation's priority, and the sorts are stable, so full ties keep their incoming order.
 */
#include "math/lens_order.h"

#include <algorithm>
#include <string>

#include "db/projector_database.h"

namespace common_ketra {
namespace {

struct LensSortEntry {
    const LensRecord* lens = nullptr;
    const RelationRecord* relation = nullptr;
    std::string label;
};

}  // namespace

void SortLensesForProjector(const ProjectorDatabase& database, int32_t projector_id,
                            std::vector<const LensRecord*>& lenses, bool by_range) {
    std::vector<LensSortEntry> entries;
    entries.reserve(lenses.size());
    for (const LensRecord* lens : lenses) {
        LensSortEntry e;
        e.lens = lens;
        if (lens != nullptr) {
            // Looked up once per lens here, so the comparisons below need no further database
            // searches. A null lens stays in the list with no relation and an empty label.
            e.relation = database.FindRelation(projector_id, lens->IdLens);
            e.label = !lens->Label.empty() ? lens->Label
                      : !lens->Ref.empty() ? lens->Ref
                                           : std::string("Lens");
        }
        entries.push_back(std::move(e));
    }
    // Lenses without a relation rank as priority 0 with both ratios 0, so the comparisons need no
    // null checks of their own.
    const auto priority = [](const LensSortEntry& e) {
        return e.relation ? e.relation->PriorityLensesRange : 0;
    };
    const auto min_of = [](const LensSortEntry& e) {
        return e.relation ? e.relation->CommercialRatioMin : 0.0;
    };
    const auto max_of = [](const LensSortEntry& e) {
        return e.relation ? e.relation->CommercialRatioMax : 0.0;
    };

    if (by_range) {
        // A missing minimum ratio counts as 0 and comes first within its priority: 1.5, 0, 1.2
        // becomes 0, 1.2, 1.5.
        std::stable_sort(entries.begin(), entries.end(), [&](const LensSortEntry& a, const LensSortEntry& b) {
            if (priority(a) != priority(b)) return priority(a) < priority(b);
            if (min_of(a) != min_of(b)) return min_of(a) < min_of(b);
            return max_of(a) < max_of(b);
        });
    } else {
        // Here lenses without a positive minimum ratio go last within their priority, so 1.5, 0,
        // 1.2 becomes 1.2, 1.5, 0. The label decides between two such lenses, or between two with
        // equal ratios.
        std::stable_sort(entries.begin(), entries.end(), [&](const LensSortEntry& a, const LensSortEntry& b) {
            if (priority(a) != priority(b)) return priority(a) < priority(b);
            const bool a_has = min_of(a) > 0.0;
            const bool b_has = min_of(b) > 0.0;
            if (a_has != b_has) return a_has;
            if (a_has) {
                if (min_of(a) != min_of(b)) return min_of(a) < min_of(b);
                if (max_of(a) != max_of(b)) return max_of(a) < max_of(b);
            }
            return a.label < b.label;
        });
    }
    for (size_t i = 0; i < entries.size(); ++i) lenses[i] = entries[i].lens;
}

std::vector<const LensRecord*> ListLensesOfProjector(const ProjectorDatabase& database, int32_t projector_id,
                                                     bool by_range) {
    std::vector<const LensRecord*> lenses;
    if (by_range) {
        lenses = database.LensesOfProjector(projector_id);
    } else {
        // Walks the relations in database order; one whose lens is not found is skipped, and a
        // lens with two relations to the projector is listed twice.
        for (const RelationRecord& r : database.Relations()) {
            if (r.IdProjector != projector_id) continue;
            if (const LensRecord* lens = database.FindLens(r.IdLens)) lenses.push_back(lens);
        }
    }
    SortLensesForProjector(database, projector_id, lenses, by_range);
    return lenses;
}

}  // namespace common_ketra
