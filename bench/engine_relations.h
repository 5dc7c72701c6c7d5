// Twelve projector-lens relations with throw-ratio formulas, shared by the engine benchmarks.
#pragma once

#include <string>
#include <vector>

#include "db/catalogue_records.h"

inline std::vector<common_ketra::RelationRecord> TwelveRelations() {
    std::vector<common_ketra::RelationRecord> relations;
    for (int i = 0; i < 12; ++i) {
        common_ketra::RelationRecord r;
        r.IdProjector = 1;
        r.IdLens = 100 + i;
        r.CommercialRatioMin = 0.4 + 0.6 * i;
        r.CommercialRatioMax = i % 4 == 0 ? r.CommercialRatioMin : r.CommercialRatioMin + 0.45;
        const std::string lo = std::to_string(i * 6 + 4);
        r.FormulaRatioLWSW = "RACINE(0,0004*SW*SW+0,0" + lo + ")*" + std::to_string(i + 1) + "+0,01";
        r.FormulaRatioLTSW = "(" + r.FormulaRatioLWSW + ")*1,3";
        r.FormulaRatioLWL = "L/(L/" + std::to_string(0.4 + 0.6 * i) + "+0,002)";
        r.FormulaRatioLTL = "L*MV/MH/(L*MV/MH/" + std::to_string(0.85 + 0.6 * i) + "+0,002)";
        r.PriorityLensesRange = i % 3;
        r.IsDefault = i == 2;
        r.LuminosityLossW = 5;
        r.LuminosityLossT = 15;
        relations.push_back(r);
    }
    return relations;
}
