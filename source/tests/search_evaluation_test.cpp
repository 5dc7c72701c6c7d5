// Evaluating the search line: which models of a catalogue pass (free words through labels, lenses and
// accessories; text, number, yes/no and lens conditions), the chips and free words of a run, the selection
// kept or cleared, and the figures of the sample catalogue.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/projector_database.h"
#include "search_catalogue.h"
#include "ui/search/query_evaluation.h"
#include "ui/search/result_fields.h"

namespace cinema::testing {
namespace {

using common_ketra::LensRecord;
using common_ketra::ProjectorDatabase;
using common_ketra::RelationRecord;

// Turns the matched record pointers into ids, keeping their order, so that a failed comparison
// prints numbers that can be looked up in the fixture.
std::vector<std::int32_t> MatchIds(const SearchState& state) {
    std::vector<std::int32_t> ids;
    for (const auto* model : state.matches) ids.push_back(model->IdProjector);
    return ids;
}

// Runs search lines against the small hand-made catalogue of six models. Its Run helper hides the
// state and returns ids, while tests that look at chips, words or the selection take FixtureState
// and keep the state themselves.
class SearchEvaluation : public SearchCatalogueTest {
protected:
    static SearchState FixtureState() {
        SearchState state;
        // The fixture's catalogue is shared and not copied, so the records in matches can be
        // compared by address with those db() returns.
        state.database = catalogue_->shared();
        state.databaseAvailable = true;
        return state;
    }
    static std::vector<std::int32_t> Run(const std::string& line) {
        // A new state for each line keeps the selection, chips and words of one case out of the
        // next.
        SearchState state = FixtureState();
        RunSearchQuery(state, line);
        return MatchIds(state);
    }
};

using Ids = std::vector<std::int32_t>;

// An empty or blank line sets no condition and passes all six models. Several terms narrow each
// other: "zoom" passes 1, 2, 5 and 6, "corvessa" passes 2, 5 and 6, and both together pass 2, 5
// and 6.
TEST_F(SearchEvaluation, ModelsThatPassTheLineInCatalogueOrder) {
    struct Case {
        const char* line;
        Ids expected;
    };
    // Some rows are easy to misread. The comma in "lumens>25,000" does not group thousands: model
    // 5 passes "lumens=5000" and passes this too. In "lumens>-5" model 3 is left out although -1
    // is above -5, because an unknown value fails before it is compared. A value that cannot be
    // read, as in "lumens=abc" or "quad=nein", drops its condition and passes all six, whereas the
    // unknown field in "colour=red" turns the whole term into a free word that nothing contains.
    const Case cases[] = {
        {"", {1, 2, 3, 4, 5, 6}},
        {" \t ", {1, 2, 3, 4, 5, 6}},
        // Free words: the model's texts, brand and series labels, lens names, accessories of the model and of
        // its model-lens pairs.
        {"corvessa", {2, 5, 6}},
        {"CORVESSA", {2, 5, 6}},
        {"dravon", {2}},
        {"s0", {1, 2, 3, 4, 5, 6}},
        {"nimbus", {3}},
        {"zoom", {1, 2, 5, 6}},
        {"sf-07", {1}},
        {"kx-hood", {3}},
        {"rs-9", {1}},
        {"zoom corvessa", {2, 5, 6}},
        {"colour=red", {}},
        // Text fields.
        {"brand=corv", {2, 5, 6}},
        {"Brand:ALDRION", {1, 4}},
        {"brand=x", {}},
        {"serie=orvel", {1}},
        {"label=exact", {5, 6}},
        {"ref=s03", {3}},
        {"model=body", {1, 2}},
        {"chip=lcos", {1}},
        {"lamp=laser", {1}},
        {"chassis=black", {1}},
        {"lensmount=bay", {1}},
        {"res=3840", {2, 3}},
        {"res=2160", {2}},
        {"resolution=1920x1200", {1}},
        // Number fields: a value that is not communicated (-1) fails every comparison.
        {"lumens=5000", {5}},
        {"lumens>-5", {1, 2, 4, 5, 6}},
        {"lumens>25,000", {1, 2, 5, 6}},
        {"lumens=20000-40000", {2}},
        {"lumensansi>=7800", {1}},
        {"ecolumens>0", {}},
        {"weight<=0", {1}},
        {"contrast<1", {1}},
        {"power>=1200", {2}},
        {"width<0.5", {2, 3, 4, 5, 6}},
        {"height>0.2", {2}},
        {"depth=0.7", {2}},
        {"refresh>=0", {1}},
        {"stack>=2", {1}},
        {"hpix>3000", {2, 3}},
        {"vpix=0", {3, 4, 5, 6}},
        {"lumens>=5000 lumens<=8000", {1, 5, 6}},
        {"lumens=abc", {1, 2, 3, 4, 5, 6}},
        // Yes/no.
        {"quad=yes", {2}},
        {"qpd=no", {1, 3, 4, 5, 6}},
        {"quad=nein", {1, 2, 3, 4, 5, 6}},
        // Lens conditions: a relation with only a maximum counts as that single ratio, a missing lens row
        // contributes nothing, and all lens conditions must hold for one lens.
        {"throw<0.8", {1, 5}},
        {"throw=1.2-2.0", {1, 2, 6}},
        {"tr:1.2", {2}},
        {"throw>=2.5", {3}},
        {"throw>5", {}},
        {"lens=zoom", {1, 2, 5, 6}},
        {"throw<0.8 lens=zoom", {5}},
        {"throw<0.8 lens=fixed", {1}},
        {"lenstype=fixed", {1, 3}},
        {"fvalue<1.9", {1}},
        {"f>=2.6", {1, 6}},
        {"throw>0 lumens>=0", {1, 2, 5, 6}},
    };
    // The line is printed with a failure, since the table position alone would not tell which case
    // broke.
    for (const Case& c : cases) EXPECT_EQ(Run(c.line), c.expected) << c.line;
}

TEST_F(SearchEvaluation, ARunRebuildsChipsFreeWordsAndMatches) {
    SearchState state = FixtureState();
    // Leaves a chip and matches behind, so the next run shows that the lists are replaced and not
    // added to.
    RunSearchQuery(state, "lumens>=1");
    // The space after "brand=" leaves that term without a value and makes "Corvessa" a free word,
    // which gives five terms, numbered 0 to 4.
    const std::vector<QueryTerm> terms = RunSearchQuery(state, "brand= Corvessa lumens>=5000 quad=nein X=Y");
    EXPECT_EQ(terms.size(), 5u);
    // The number in a chip is the position of its term. Positions 0 ("brand=" without a value) and
    // 3 ("quad=nein") set no condition and get no chip, so the numbers run 1, 2, 4. The flag is
    // true for a field condition and false for a free word.
    const std::vector<FilterChip> chips = {
        {"\"Corvessa\"", 1, false}, {"lumens >= 5 000 lm", 2, true}, {"\"X=Y\"", 4, false}};
    EXPECT_EQ(state.chips, chips);
    // Free words are stored in lower case for matching, while the chips keep the spelling that was
    // typed.
    EXPECT_EQ(state.freeWords, (std::vector<std::string>{"corvessa", "x=y"}));
    // No model contains "x=y", and one free word without a match is enough to reject a model.
    EXPECT_TRUE(state.matches.empty());

    RunSearchQuery(state, "corvessa lumens>=5000");
    ASSERT_EQ(MatchIds(state), (Ids{2, 5, 6}));
    // The matches are the catalogue's own records.
    EXPECT_EQ(state.matches[0], db().FindProjector(2));
    RunSearchQuery(state, "");
    EXPECT_TRUE(state.chips.empty());
    EXPECT_TRUE(state.freeWords.empty());
    EXPECT_EQ(state.matches.size(), 6u);
}

TEST_F(SearchEvaluation, TheSelectionIsKeptOnlyWhileItsModelPasses) {
    SearchState state = FixtureState();
    state.selectedModelId = 2;
    state.selectedLensId = 103;
    // The rows are deliberately stale: a lens row without a name and an accessory the catalogue
    // does not give model 2. Rows merely kept by the run would show up in the checks below.
    state.lensRows.resize(1);
    state.lensRows[0].lensId = 103;
    state.accessoryRows.push_back({"Hood", "Rigging", ""});

    RunSearchQuery(state, "zoom");
    EXPECT_EQ(state.selectedModelId, 2);
    EXPECT_EQ(state.selectedLensId, 103);
    // The kept model's rows are rebuilt from the catalogue: its one lens, and no accessory.
    ASSERT_EQ(state.lensRows.size(), 1u);
    EXPECT_EQ(state.lensRows[0].name, "Long zoom");
    EXPECT_TRUE(state.accessoryRows.empty());

    // Model 2 fails this line, so the selection falls back to 0, meaning none, and the rows that
    // belonged to it go too.
    RunSearchQuery(state, "brand=aldrion");
    EXPECT_EQ(MatchIds(state), (Ids{1, 4}));
    EXPECT_EQ(state.selectedModelId, 0);
    EXPECT_EQ(state.selectedLensId, 0);
    EXPECT_TRUE(state.lensRows.empty());
    EXPECT_TRUE(state.accessoryRows.empty());
}

TEST_F(SearchEvaluation, TheModelAndLensTests) {
    EXPECT_EQ(ModelFieldText(db(), Model(1), 0), "Aldrion");
    // A label that cannot be found gives an empty text and no error.
    EXPECT_EQ(ModelFieldText(db(), Model(3), 0), "");
    EXPECT_EQ(ModelFieldText(db(), Model(2), 1), "");
    // An unknown pixel count is written as 0 and not left out, so the text always has both halves.
    EXPECT_EQ(ModelFieldText(db(), Model(3), 9), "3840x0");
    EXPECT_EQ(ModelFieldText(db(), Model(1), 5), "Three-chip LCoS");
    EXPECT_EQ(ModelFieldText(db(), Model(2), 5), "");  // "12a" names no row
    EXPECT_EQ(ModelFieldText(db(), Model(1), 10), "");
    EXPECT_DOUBLE_EQ(ModelFieldNumber(Model(1), 21), 1920);
    EXPECT_DOUBLE_EQ(ModelFieldNumber(Model(1), 14), 0);
    // Index 9 gives the resolution text above. Asked for as a number it yields -1, the value that
    // fails every comparison.
    EXPECT_DOUBLE_EQ(ModelFieldNumber(Model(1), 9), -1);

    EXPECT_TRUE(ModelLensesMatchWord(db(), 1, "short"));
    // Model 4 has no lens that could match, which also makes it the test case for the empty
    // condition list below.
    EXPECT_FALSE(ModelLensesMatchWord(db(), 4, "zoom"));
    EXPECT_FALSE(ModelLensesMatchWord(db(), 2, "rs-9"));
    EXPECT_TRUE(ModelAccessoriesMatchWord(db(), 1, "rs-9"));     // through the pair (1, 101)
    EXPECT_FALSE(ModelAccessoriesMatchWord(db(), 6, "rs-9"));    // the same lens, another model
    EXPECT_TRUE(ModelAccessoriesMatchWord(db(), 3, "kx-hood"));  // beside a link to a missing accessory
    EXPECT_TRUE(ModelAccessoriesMatchWord(db(), 1, "frame"));
    EXPECT_FALSE(ModelAccessoriesMatchWord(db(), 4, ""));

    const LensCondition throwBelow{LensConditionKind::ThrowRatio, "", {CompareOp::Less, 0.8, 0, true}};
    const LensCondition zoom{LensConditionKind::LensName, "zoom", {}};
    // With no conditions there is nothing a lens must meet, so even model 4 passes; a single
    // condition on the next line is enough to reject it.
    EXPECT_TRUE(ModelLensConditionsMatch(db(), 4, {}));
    EXPECT_FALSE(ModelLensConditionsMatch(db(), 4, {throwBelow}));
    EXPECT_TRUE(ModelLensConditionsMatch(db(), 1, {throwBelow}));
    EXPECT_TRUE(ModelLensConditionsMatch(db(), 1, {zoom}));
    // Model 1 meets each condition alone, but through different lenses. Model 5 has one lens that
    // meets both, so it passes.
    EXPECT_FALSE(ModelLensConditionsMatch(db(), 1, {throwBelow, zoom}));
    EXPECT_TRUE(ModelLensConditionsMatch(db(), 5, {throwBelow, zoom}));
}

TEST(SearchLensConditions, RangesAgainstEachComparison) {
    using Op = CompareOp;
    // Never loaded, so it holds no records. Throw ratio and aperture are compared from the lens
    // and relation passed in.
    const ProjectorDatabase empty(common_ketra::DefaultDatabasePath());
    struct Case {
        double min;
        double max;
        Op op;
        double a;
        double b;
        bool expected;
    };
    // A lens covers a range, and a comparison holds if some value in that range meets it. For 1.0
    // to 2.0, ">= 2.0" is met by the upper end and ">= 2.1" by nothing, while "<= 1.0" is met by
    // the lower end. Between asks for an overlap, ends included: 2.0 to 3.0 touches the range at
    // 2.0, but 2.1 to 3.0 misses it. With both bounds 0 there is no range, so even "<= 100" fails.
    const Case cases[] = {
        {1.0, 2.0, Op::GreaterEqual, 2.0, 0, true}, {1.0, 2.0, Op::GreaterEqual, 2.1, 0, false},
        {1.0, 2.0, Op::LessEqual, 1.0, 0, true},    {1.0, 2.0, Op::LessEqual, 0.9, 0, false},
        {1.0, 2.0, Op::Greater, 2.0, 0, false},     {1.0, 2.0, Op::Greater, 1.9, 0, true},
        {1.0, 2.0, Op::Less, 1.0, 0, false},        {1.0, 2.0, Op::Less, 1.1, 0, true},
        {1.0, 2.0, Op::Equal, 1.5, 0, true},        {1.0, 2.0, Op::Equal, 2.5, 0, false},
        {1.0, 2.0, Op::Between, 2.0, 3.0, true},    {1.0, 2.0, Op::Between, 2.1, 3.0, false},
        {1.0, 2.0, Op::Between, 0.5, 0.9, false},   {1.0, 2.0, Op::Between, 0.5, 3.0, true},
        {2.0, 1.0, Op::Equal, 1.5, 0, true},  // swapped bounds
        {0.0, 1.4, Op::Less, 1.0, 0, false},  // a bound of 0 takes the other's value
        {-1.0, 1.4, Op::Equal, 1.4, 0, true},       {1.4, 0.0, Op::GreaterEqual, 1.4, 0, true},
        {0.0, 0.0, Op::LessEqual, 100, 0, false},   {1.0, 2.0, Op::NoCompare, 1.5, 0, false},
    };
    // The same bounds go into the relation's ratios and the lens's f-values, so both kinds of
    // condition are held to one set of range rules.
    for (const Case& c : cases) {
        RelationRecord relation;
        relation.CommercialRatioMin = c.min;
        relation.CommercialRatioMax = c.max;
        LensRecord lens;
        lens.MinFValue = c.min;
        lens.MaxFValue = c.max;
        const NumericCondition condition{c.op, c.a, c.b, true};
        const LensCondition throwRatio{LensConditionKind::ThrowRatio, "", condition};
        const LensCondition aperture{LensConditionKind::Aperture, "", condition};
        EXPECT_EQ(LensConditionMatches(empty, lens, &relation, throwRatio), c.expected)
            << c.min << " " << c.a;
        EXPECT_EQ(LensConditionMatches(empty, lens, nullptr, aperture), c.expected) << c.min << " " << c.a;
        // The throw ratio belongs to the pairing of model and lens, so without a relation it fails
        // whatever the case expects. Aperture is read from the lens and works with a null
        // relation, as the line above shows.
        EXPECT_FALSE(LensConditionMatches(empty, lens, nullptr, throwRatio));
    }
}

TEST_F(SearchEvaluation, FreeWordsThatNameTheLenses) {
    SearchState state = FixtureState();
    state.freeWords = {"zoom", "short", "zoom", "hood", "sz-1", ""};
    const auto lenses = db().LensesOfProjector(1);
    // The result keeps the order of first appearance and drops the second "zoom". "hood" is in no
    // lens of model 1 and falls out, while the empty word stays because every text contains it.
    EXPECT_EQ(WordsMatchingLenses(state, lenses), (std::vector<std::string>{"zoom", "short", "sz-1", ""}));
    // With no lens to look in, not even the empty word is returned.
    EXPECT_TRUE(WordsMatchingLenses(state, {}).empty());
}

TEST(SearchEvaluationPlaceholder, AnEmptyCatalogueMatchesNothing) {
    // The database pointer is left unset, so the run has to cope without a catalogue.
    SearchState state;
    state.selectedModelId = 3;
    RunSearchQuery(state, "zoom lumens>5");
    EXPECT_TRUE(state.matches.empty());
    // Chips come from the typed line alone, so both terms still get one, while the old selection
    // is cleared because no model passes.
    EXPECT_EQ(state.chips.size(), 2u);
    EXPECT_EQ(state.selectedModelId, 0);
}

// The sample catalogue the build makes (40 models of six invented brands).
class SampleCatalogueSearch : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the catalogue is read from disk a single time and shared
    // by its tests.
    static void SetUpTestSuite() {
        auto database = std::make_shared<ProjectorDatabase>(common_ketra::DefaultDatabasePath());
        // The pointer is set only after a successful load, so null is the sign of failure that
        // SetUp checks before a test dereferences it.
        if (database->Load()) database_ = new std::shared_ptr<const ProjectorDatabase>(std::move(database));
    }
    static void TearDownTestSuite() {
        // Gives up the suite's share of the catalogue. Deleting a null pointer does nothing, so a
        // failed load needs no special case.
        delete database_;
        database_ = nullptr;
    }
    void SetUp() override { ASSERT_NE(database_, nullptr) << "the sample catalogue did not load"; }

    static SearchState Run(const std::string& line) {
        SearchState state;
        // The matches point into this catalogue. The returned state holds its own share of it, so
        // they stay valid after Run returns.
        state.database = *database_;
        RunSearchQuery(state, line);
        return state;
    }
    static std::vector<std::string> Names(const SearchState& state) {
        std::vector<std::string> names;
        for (const auto* model : state.matches) names.push_back(ProjectorDisplayName(*model));
        return names;
    }

    static inline std::shared_ptr<const ProjectorDatabase>* database_ = nullptr;
};

TEST_F(SampleCatalogueSearch, FiguresOfTheSampleCatalogue) {
    ASSERT_EQ((*database_)->Projectors().size(), 41u);
    // Catalogue order is the order of the models' references (AL-A10, AL-A12U, AL-A8).
    EXPECT_EQ(Names(Run("brand=aldrion lumens>=8000")),
              (std::vector<std::string>{"Orvel 10", "Orvel 12 UHD", "Orvel 8"}));
    EXPECT_EQ(Run("quad=yes").matches.size(), 7u);
    // As in the small catalogue, the comma does not group thousands: "Orvel 8" and the other 40
    // models all pass.
    EXPECT_EQ(Run("lumens>25,000").matches.size(), 41u);
    const SearchState all = Run("");
    EXPECT_EQ(all.matches.size(), 41u);
    EXPECT_TRUE(all.chips.empty());
    // Compares addresses, which shows both that an empty line keeps the catalogue's order and that
    // no record is copied.
    for (std::size_t i = 0; i < all.matches.size(); ++i)
        EXPECT_EQ(all.matches[i], &(*database_)->Projectors()[i]);
    EXPECT_TRUE(Run("brand=x").matches.empty());
    // "on" is accepted as a yes, and the two words may match in different texts of a model, such
    // as its brand and its name.
    EXPECT_EQ(Names(Run("Corvessa dravon quad=on")),
              (std::vector<std::string>{"Dravon 20 4K", "Dravon 30 4K"}));
}

}  // namespace
}  // namespace cinema::testing
