/*
 * Turns catalogue relations into the throw-ratio windows that the lens choice works on.
 * CollectDatabaseLensWindows passes the catalogue's relations to CollectLensThrowWindows, which
 * filters and sorts them and has EvaluateLensThrowWindow build each window. Nothing is cached, so
 * the windows hold only for the screen width, distance and matrix size given and must be rebuilt
 * when these change.
 */
#include "math/lens_window_builder.h"

#include <algorithm>

#include "db/projector_database.h"
#include "math/lens_formula.h"

namespace common_ketra {

LensWindow EvaluateLensThrowWindow(const RelationRecord& relation, int32_t mode, double sw_m, double l_m,
                                   int32_t matrix_h, int32_t matrix_v) {
    LensWindow w;
    w.lens_id = relation.IdLens;
    w.fit = relation.PriorityLensesRange;
    w.is_default = relation.IsDefault;
    w.commercial_min = relation.CommercialRatioMin;
    w.commercial_max = relation.CommercialRatioMax;
    // Tells that some formula text exists, for either mode, not that one was evaluated;
    // formula_min and formula_max stay 0 when none gave a usable value.
    w.has_formulas = !relation.FormulaRatioLWSW.empty() || !relation.FormulaRatioLTSW.empty() ||
                     !relation.FormulaRatioLWL.empty() || !relation.FormulaRatioLTL.empty();

    FormulaValue wide, tele;
    if (mode == 1) {
        // A negative or NaN distance becomes 0 and fails the next test, so the commercial range
        // stands.
        const double d = l_m > 0.0 ? l_m : 0.0;
        if (d > 0.001) {
            wide = EvaluateLensFormula(relation.FormulaRatioLWL, 0.0, d, matrix_h, matrix_v);
            tele = EvaluateLensFormula(relation.FormulaRatioLTL, 0.0, d, matrix_h, matrix_v);
        }
    } else if (sw_m > 0.001) {
        wide = EvaluateLensFormula(relation.FormulaRatioLWSW, sw_m, 0.0, matrix_h, matrix_v);
        tele = EvaluateLensFormula(relation.FormulaRatioLTSW, sw_m, 0.0, matrix_h, matrix_v);
    }

    double lo = w.commercial_min;
    double hi = w.commercial_max;
    // A failed formula leaves its commercial end in place: 1.2 to 1.5 with a wide value of 1.3 and
    // no tele value gives 1.3 to 1.5.
    if (wide.ok && wide.value > 0.0) w.formula_min = lo = wide.value;
    if (tele.ok && tele.value > 0.0) w.formula_max = hi = tele.value;
    // Mixing formula and commercial ends can reverse them, and LensWindowCovers needs tr_min not
    // above tr_max. formula_min and formula_max keep their wide and tele roles unsorted.
    w.tr_min = std::min(lo, hi);
    w.tr_max = std::max(lo, hi);
    return w;
}

std::vector<LensWindow> CollectLensThrowWindows(const std::vector<RelationRecord>& relations,
                                                int32_t projector_id, int32_t mode, double sw_m, double l_m,
                                                int32_t matrix_h, int32_t matrix_v) {
    // Pointers avoid copying the records; they stay valid because `relations` is not changed here.
    std::vector<const RelationRecord*> own;
    for (const RelationRecord& r : relations) {
        if (r.IdProjector == projector_id) own.push_back(&r);
    }
    // This order decides which lens ChooseLensForThrowRatio takes when several cover the ratio.
    std::stable_sort(own.begin(), own.end(), [](const RelationRecord* a, const RelationRecord* b) {
        if (a->PriorityLensesRange != b->PriorityLensesRange)
            return a->PriorityLensesRange < b->PriorityLensesRange;
        if (a->IsDefault != b->IsDefault) return a->IsDefault;
        return a->CommercialRatioMin < b->CommercialRatioMin;
    });
    std::vector<LensWindow> windows;
    windows.reserve(own.size());
    for (const RelationRecord* r : own) {
        windows.push_back(EvaluateLensThrowWindow(*r, mode, sw_m, l_m, matrix_h, matrix_v));
    }
    return windows;
}

std::vector<LensWindow> CollectDatabaseLensWindows(const ProjectorDatabase& database, int32_t projector_id,
                                                   int32_t mode, double sw_m, double l_m, int32_t matrix_h,
                                                   int32_t matrix_v) {
    // Without this check an id of 0 would collect relations whose IdProjector is 0.
    if (projector_id <= 0) return {};
    return CollectLensThrowWindows(database.Relations(), projector_id, mode, sw_m, l_m, matrix_h, matrix_v);
}

}  // namespace common_ketra
