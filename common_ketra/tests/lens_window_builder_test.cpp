#include "math/lens_window_builder.h"

#include <gtest/gtest.h>

#include "engine_catalogue.h"
#include "math/lens_order.h"

namespace common_ketra {
namespace {

RelationRecord Relation(int32_t projector, int32_t lens, double lo, double hi) {
    RelationRecord r;
    r.IdProjector = projector;
    r.IdLens = lens;
    r.CommercialRatioMin = lo;
    r.CommercialRatioMax = hi;
    return r;
}

TEST(EvaluateLensThrowWindow, FormulaEndsReplaceCommercialEndsOneByOne) {
    RelationRecord r = Relation(1, 7, 1.2, 1.8);
    r.FormulaRatioLWSW = "X";  // fails
    r.FormulaRatioLTSW = "1,6+SW/10";
    r.PriorityLensesRange = 3;
    r.IsDefault = true;
    const LensWindow w = EvaluateLensThrowWindow(r, 0, 4.0, 0, 1920, 1080);
    EXPECT_EQ(w.lens_id, 7);
    EXPECT_EQ(w.fit, 3);
    EXPECT_TRUE(w.is_default);
    EXPECT_TRUE(w.has_formulas);
    EXPECT_DOUBLE_EQ(w.tr_min, 1.2);
    EXPECT_DOUBLE_EQ(w.tr_max, 2.0);
    EXPECT_EQ(w.formula_min, 0.0);
    EXPECT_DOUBLE_EQ(w.formula_max, 2.0);
    EXPECT_EQ(w.commercial_min, 1.2);

    // The distance formulas in mode 1, the screen-width ones in every other mode.
    r.FormulaRatioLWL = "L/4";
    r.FormulaRatioLTL = "L/2";
    const LensWindow d = EvaluateLensThrowWindow(r, 1, 0, 6.0, 1920, 1080);
    EXPECT_DOUBLE_EQ(d.tr_min, 1.5);
    EXPECT_DOUBLE_EQ(d.tr_max, 3.0);
    EXPECT_DOUBLE_EQ(EvaluateLensThrowWindow(r, 2, 4.0, 6.0, 1920, 1080).tr_max, 2.0);
    EXPECT_DOUBLE_EQ(EvaluateLensThrowWindow(r, 3, 4.0, 6.0, 1920, 1080).tr_max, 2.0);

    // Inputs at or below 0.001 evaluate nothing.
    const LensWindow near = EvaluateLensThrowWindow(r, 1, 4.0, 0.0005, 1920, 1080);
    EXPECT_EQ(near.formula_min, 0.0);
    EXPECT_EQ(near.formula_max, 0.0);
    EXPECT_DOUBLE_EQ(near.tr_max, 1.8);
    EXPECT_EQ(EvaluateLensThrowWindow(r, 0, 0.0, 6.0, 1920, 1080).formula_max, 0.0);
    EXPECT_EQ(EvaluateLensThrowWindow(r, 1, 4.0, std::nan(""), 1920, 1080).formula_max, 0.0);

    // A formula giving 0 or less keeps the commercial end; reversed ends are ordered.
    RelationRecord rev = Relation(1, 8, 2.0, 1.0);
    rev.FormulaRatioLWSW = "0";
    const LensWindow o = EvaluateLensThrowWindow(rev, 0, 3.0, 0, 1920, 1080);
    EXPECT_EQ(o.tr_min, 1.0);
    EXPECT_EQ(o.tr_max, 2.0);
    EXPECT_EQ(o.commercial_min, 2.0);
    EXPECT_FALSE(EvaluateLensThrowWindow(Relation(1, 8, 1, 2), 0, 3.0, 0, 1920, 1080).has_formulas);

    // The matrix reaches the formulas.
    RelationRecord m = Relation(1, 9, 1, 2);
    m.FormulaRatioLTSW = "MH/MV";
    EXPECT_DOUBLE_EQ(EvaluateLensThrowWindow(m, 0, 3.0, 0, 1600, 1000).tr_max, 1.6);
}

TEST(CollectLensThrowWindows, OrderedByPriorityDefaultAndMinimum) {
    std::vector<RelationRecord> rels;
    rels.push_back(Relation(1, 10, 1.5, 2.0));
    rels.back().PriorityLensesRange = 1;
    rels.push_back(Relation(2, 20, 1.0, 1.1));  // another projector
    rels.push_back(Relation(1, 11, 1.2, 1.4));
    rels.back().PriorityLensesRange = 1;
    rels.push_back(Relation(1, 12, 3.0, 4.0));
    rels.back().PriorityLensesRange = 1;
    rels.back().IsDefault = true;
    rels.push_back(Relation(1, 13, 0.5, 0.6));
    rels.back().PriorityLensesRange = 2;
    rels.push_back(Relation(1, 14, 1.2, 1.3));
    rels.back().PriorityLensesRange = 1;
    rels.push_back(Relation(1, 15, 9.0, 9.0));
    std::vector<int32_t> order;
    for (const LensWindow& w : CollectLensThrowWindows(rels, 1, 0, 3.0, 0, 1920, 1080))
        order.push_back(w.lens_id);
    EXPECT_EQ(order, (std::vector<int32_t>{15, 12, 11, 14, 10, 13}));
    EXPECT_TRUE(CollectLensThrowWindows(rels, 3, 0, 3.0, 0, 1920, 1080).empty());
}

const char* const kLensRows = R"SQL(
INSERT INTO Brands VALUES (1, 'Orbis');
INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref, MatrixH, MatrixV) VALUES (1, 1, 'P1', 'P1', 1920, 1080);
INSERT INTO Lenses (IdLens, Ref, Label) VALUES (10, 'R10', 'Zoom B'), (11, 'R11', 'Zoom A'), (12, 'R12', ''),
    (13, '', ''), (14, 'R14', 'Tele');
INSERT INTO Relations (IdProjector, IdLens, CommercialRatioMin, CommercialRatioMax, FormulaRatioLTSW,
    PriorityLensesRange, IsDefault) VALUES
    (1, 14, 3.0, 5.0, '4,5', 1, 0),
    (1, 10, 0, 0, NULL, 1, 0),
    (1, 11, 0, 0, NULL, 1, 0),
    (1, 12, 1.5, 2.5, NULL, 1, 1),
    (1, 13, 1.5, 2.0, NULL, 1, 0),
    (1, 99, 1.0, 1.2, NULL, 0, 0);
)SQL";

TEST(CollectDatabaseLensWindows, ReadsTheCatalogueRelations) {
    testing::EngineCatalogue catalogue(kLensRows);
    ASSERT_TRUE(catalogue.loaded());
    const std::vector<LensWindow> w = CollectDatabaseLensWindows(catalogue.db(), 1, 0, 2.0, 0, 1920, 1080);
    ASSERT_EQ(w.size(), 6u);
    EXPECT_EQ(w[0].lens_id, 99);  // priority 0 first; the missing lens still has its window
    EXPECT_EQ(w[1].lens_id, 12);  // default first among priority 1
    EXPECT_DOUBLE_EQ(w.back().tr_max, 4.5);
    EXPECT_TRUE(CollectDatabaseLensWindows(catalogue.db(), 0, 0, 2.0, 0, 1920, 1080).empty());
}

std::vector<int32_t> Ids(const std::vector<const LensRecord*>& lenses) {
    std::vector<int32_t> ids;
    for (const LensRecord* l : lenses) ids.push_back(l ? l->IdLens : -1);
    return ids;
}

TEST(LensOrder, MenuOrderAndRangeOrder) {
    testing::EngineCatalogue catalogue(kLensRows);
    ASSERT_TRUE(catalogue.loaded());
    // Menu order: lenses with a minimum first (by minimum, then maximum), then by label; lens 13 has neither
    // Label nor Ref and sorts as "Lens"; the relation of the missing lens 99 is skipped.
    EXPECT_EQ(Ids(ListLensesOfProjector(catalogue.db(), 1, false)),
              (std::vector<int32_t>{13, 12, 14, 11, 10}));
    // Range order: priority, then minimum, then maximum; equal keys keep the catalogue's lens order.
    EXPECT_EQ(Ids(ListLensesOfProjector(catalogue.db(), 1, true)),
              (std::vector<int32_t>{10, 11, 13, 12, 14}));

    // A lens without a relation sorts as priority 0 without range; an empty entry has an empty label.
    std::vector<const LensRecord*> lenses = {catalogue.db().FindLens(14), nullptr,
                                             catalogue.db().FindLens(10)};
    SortLensesForProjector(catalogue.db(), 2, lenses, false);
    EXPECT_EQ(Ids(lenses), (std::vector<int32_t>{-1, 14, 10}));
}

}  // namespace
}  // namespace common_ketra
