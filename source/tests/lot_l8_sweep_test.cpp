/*
 * Checks the L8 sweep from its parts to the whole: the tick builder, the fixed sample grid made
 * with it, then the full DbScan answer, reached through the L8 dispatcher or directly. Block sizes
 * in that answer match the grid's: 415 single values, 585 spans, 14 ratios and 800 renames. Full
 * scans depend on process-wide state, the plugin registry and the catalogue cache, which the
 * fixture prepares before each one. The last two tests take one of these away and expect an error
 * in place of an answer.
 */
#include "function_catalogue/lot_l8_sweep.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "db/projector_database.h"
#include "function_catalogue/lot_l8.h"
#include "host/plugins.h"
#include "lot_call.h"
#include "projector_test_catalogue.h"
#include "projector/record/row_state.h"

namespace cinema {
namespace {

using nlohmann::json;

// JSON equality treats 2 and 2.0 as equal, so value comparisons alone would miss a float turning
// into an integer. An empty list passes, which is why callers also check the size.
bool AllFloats(const json& values) {
    for (const json& value : values) {
        if (!value.is_number_float()) return false;
    }
    return true;
}

TEST(LogSpacedTicks, StepsFromExactlyTheFirstValue) {
    const json long_axis = l8_sweep::LogSpacedTicks(0.05, 250, 400);
    ASSERT_EQ(long_axis.size(), 401u);
    // Both ends are compared exactly: computing the last tick through a power could leave it
    // slightly off 250.
    EXPECT_EQ(long_axis.front().get<double>(), 0.05);
    EXPECT_EQ(long_axis.back().get<double>(), 250.0);
    EXPECT_TRUE(AllFloats(long_axis));
    for (std::size_t i = 1; i < long_axis.size(); ++i) {
        EXPECT_LT(long_axis[i - 1].get<double>(), long_axis[i].get<double>()) << i;
    }
    // One decade in a hundred steps reaches 1 at step 100.
    EXPECT_NEAR(long_axis[100].get<double>(), 0.05 * std::pow(5000.0, 0.25), 1e-12);

    const json span_base = l8_sweep::LogSpacedTicks(0.2, 30, 23);
    ASSERT_EQ(span_base.size(), 24u);
    EXPECT_EQ(span_base.front().get<double>(), 0.2);
    EXPECT_EQ(span_base.back().get<double>(), 30.0);

    // Steps count intervals, not ticks: from 2 to 8 in two steps the factor is the square root of
    // 4, giving 2, 4, 8. Zero steps leave only the first value, and a negative count gives an
    // empty array.
    EXPECT_EQ(l8_sweep::LogSpacedTicks(2, 8, 2), json::array({2.0, 4.0, 8.0}));
    EXPECT_EQ(l8_sweep::LogSpacedTicks(0.5, 7, 0), json::array({0.5}));
    EXPECT_EQ(l8_sweep::LogSpacedTicks(0.5, 7, -1), json::array());
}

TEST(L8SampleGrid, ShapesAndOrder) {
    const json grid = l8_sweep::SampleGridJson();
    ASSERT_EQ(grid.size(), 4u);
    const json& trs = grid.at("trs");
    // 401 logarithmic ticks come first, at indices 0 to 400, followed by 14 hand-picked values at
    // and around rounding limits such as 9.995 and 99.95.
    ASSERT_EQ(trs.size(), 415u);
    EXPECT_TRUE(AllFloats(trs));
    EXPECT_EQ(trs[400].get<double>(), 250.0);
    EXPECT_EQ(json(trs.begin() + 401, trs.end()),
              json::parse("[0.0, -1.0, 0.3, 0.5, 0.995, 0.9995, 1.0, 9.995, 9.9999, 10.0, 99.95, 99.99, 100.0, "
                          "15.0]"));

    const json& spans = grid.at("spans");
    // 24 by 24 pairs make 576, with nine special spans appended. The second member runs fastest,
    // so pair (1, 0) stands at index 24.
    ASSERT_EQ(spans.size(), 585u);
    const json base = l8_sweep::LogSpacedTicks(0.2, 30, 23);
    for (std::size_t x = 0; x < 24; ++x) {
        for (std::size_t y = 0; y < 24; ++y) {
            ASSERT_EQ(spans[x * 24 + y], json::array({base[x], base[y]})) << x << " " << y;
        }
    }
    EXPECT_EQ(json(spans.begin() + 576, spans.end()),
              json::parse("[[0.0, 2.0], [2.0, 0.0], [0.0, 0.0], [1.43, 2.1], [0.8, 1.0], [1.0, 1.0], "
                          "[0.5, 8.0], [1.2, 3.6], [1.2, 3.6000001]]"));
    for (const json& span : spans) EXPECT_TRUE(AllFloats(span)) << span.dump();

    const json& ratios = grid.at("ratios");
    ASSERT_EQ(ratios.size(), 14u);
    EXPECT_EQ(ratios.front(), json::parse("[16.0, 10.0, 1920, 1200]"));
    EXPECT_EQ(ratios[8], json::parse("[-3.0, 2.0, 1024, 768]"));
    EXPECT_EQ(ratios.back(), json::parse("[0.49, 0.49, 640, 400]"));
    // The first two members must be floats and the last two integers, a difference the comparisons
    // above cannot see.
    for (const json& r : ratios) {
        EXPECT_TRUE(r[0].is_number_float() && r[1].is_number_float()) << r.dump();
        EXPECT_TRUE(r[2].is_number_integer() && r[3].is_number_integer()) << r.dump();
    }

    const json& renames = grid.at("renames");
    // Ten current names, ten remembered names and eight label pairs give 800 rows. A row's index
    // is current * 80 + remembered * 8 + pair, so 91 means current 1, remembered 1, pair 3.
    ASSERT_EQ(renames.size(), 800u);
    EXPECT_EQ(renames.front(), json::array({"", "", "", ""}));
    EXPECT_EQ(renames.back(), json::array({"A", "A", "Corvessa PX-200", "LX-500"}));
    // Current name outermost, then the remembered name, then the label pair.
    EXPECT_EQ(renames[80 + 8 + 3], json::array({"Corvessa PX-100", "Corvessa PX-100", "Corvessa PX-100", "LX-400"}));
    EXPECT_EQ(renames[6 * 80 + 7 * 8][0], "cour PX-100");
    EXPECT_EQ(renames[6 * 80 + 7 * 8][1], "Corvessa PX-100 \u2013 LX-401");
}

// The sweep needs the sample catalogue in the cache and the scene hook that keeps the group table.
class L8DbScan : public ::testing::Test {
protected:
    // The registry is shared by the whole process, so it is emptied first to drop hooks left by
    // earlier tests. The catalogue loaded here is a separate reader of the same file, used to work
    // out expected counts.
    void SetUp() override {
        PluginRegistry::Instance().Clear();
        ASSERT_TRUE(
            RegisterSceneHookPlugin(kProjectorSceneHookId, "Projector Interaction", 0, nullptr, 3000, 0));
        catalogue_ = std::make_shared<common_ketra::ProjectorDatabase>(common_ketra::DefaultDatabasePath());
        ASSERT_TRUE(catalogue_->Load());
    }
    void TearDown() override { PluginRegistry::Instance().Clear(); }

    // As a member, this scope exists before SetUp runs and lasts until after TearDown, covering
    // the whole test.
    const testing::CatalogueCacheScope shared_{common_ketra::DefaultDatabasePath()};
    std::shared_ptr<common_ketra::ProjectorDatabase> catalogue_;
};

// The record of "ranges" whose input is the one given.
json RangeOut(const json& ranges, const json& in) {
    for (const json& record : ranges) {
        if (record.at("in") == in) return record.at("out");
    }
    // A text instead of an exception makes the failed comparison print the input that was not
    // found.
    return "no record for " + in.dump();
}

TEST_F(L8DbScan, OnTheSampleCatalogue) {
    const json answer = ParityLotL8("DbScan", json::object());
    ASSERT_EQ(answer.size(), 9u);
    // Together with the size check above, this proves that there are exactly these nine keys.
    for (const char* key : {"db", "pg", "am", "gradient", "lux", "lux_text", "ranges", "solo", "groups"}) {
        EXPECT_TRUE(answer.contains(key)) << key;
    }

    // The catalogue scan follows the catalogue, whatever rows it holds.
    const json& db = answer.at("db");
    const auto& projectors = catalogue_->Projectors();
    // The sizes must match before the loop: a const JSON array does not check the index given to
    // its bracket operator.
    ASSERT_EQ(db.at("projectors").size(), projectors.size());
    for (std::size_t i = 0; i < projectors.size(); ++i) {
        const json& p = db["projectors"][i];
        EXPECT_EQ(p["id"], projectors[i].IdProjector);
        // Three names without a lens come first, then one for each lens of the projector. A
        // projector with two lenses therefore has five.
        EXPECT_EQ(p["names"].size(), 3 + catalogue_->LensesOfProjector(projectors[i].IdProjector).size());
        for (int probe = 0; probe < 3; ++probe) {
            EXPECT_EQ(p["names"][probe]["lens"], "");
            EXPECT_EQ(p["names"][probe]["full"], p["names"][probe]["head"]);
        }
    }
    ASSERT_EQ(db.at("catalogues").size(), 3 + catalogue_->Brands().size());
    EXPECT_EQ(db["catalogues"][3]["brand"], catalogue_->Brands().front().Id);

    const json& pg = answer.at("pg");
    // One result is expected per grid entry, so a skipped or doubled input shows up as a wrong
    // count.
    EXPECT_EQ(pg.at("colours").size(), 415u);
    EXPECT_EQ(pg.at("gauge").size(), 415u);
    EXPECT_EQ(pg.at("mids").size(), 585u);
    EXPECT_EQ(pg.at("log_ticks").size(), 585u);
    EXPECT_EQ(pg.at("ratios").size(), 14u);
    EXPECT_EQ(pg.at("renames").size(), 800u);
    EXPECT_EQ(pg.at("splits").size(), 800u);
    // The first rename, four empty strings, renames nothing.
    EXPECT_TRUE(pg["renames"][0].is_null());
    EXPECT_EQ(pg["ratios"][1], json::array({"16:10", "8:5", "16/10"}));
    EXPECT_EQ(pg["ratios"][10], json::array({"-", "1:1", ""}));
    const json& am = answer.at("am");
    EXPECT_EQ(am.at("graduation").size(), 585u);
    EXPECT_EQ(am.at("log_ticks"), pg["log_ticks"]);
    EXPECT_EQ(am.at("texts").size(), 415u);

    EXPECT_EQ(answer.at("gradient").size(), 105u);
    EXPECT_EQ(answer.at("gradient")[2], SampleLumaGradientJson(0.0));
    EXPECT_EQ(answer.at("lux").size(), 17u);
    EXPECT_TRUE(AllFloats(answer["lux"]));
    ASSERT_EQ(answer.at("lux_text").size(), 17u);
    EXPECT_EQ(answer["lux_text"][9], "100 lux");
    EXPECT_EQ(answer["lux_text"][15], "12.3 klux");

    const json& ranges = answer.at("ranges");
    ASSERT_EQ(ranges.size(), 90u);
    // Inputs are ordered peak, lower limit, upper limit, automatic flag. A peak of -1 falls back
    // to the upper limit, and the top is kept at least 1 above the bottom: limits 200 and 100 give
    // 200 to 201.
    EXPECT_EQ(RangeOut(ranges, {-1.0, 0.0, 0.0, true}), json::array({0.0, 1.0}));
    EXPECT_EQ(RangeOut(ranges, {850.0, 0.0, 1000.0, true}), json::array({0.0, 850.0}));
    EXPECT_EQ(RangeOut(ranges, {5000.0, 200.0, 100.0, false}), json::array({200.0, 201.0}));
    EXPECT_EQ(ranges[0]["in"], json::parse("[-1.0, 0.0, 0.0, false]"));
    EXPECT_EQ(ranges[89]["in"], json::parse("[5000.0, 200.0, 1000.0, true]"));

    const json& solo = answer.at("solo");
    // 31 is 1 + 2 + 4 + 8 + 16, the on/off patterns of zero to four flags. Indices 3 to 6 hold the
    // two-flag patterns, with the first flag changing fastest.
    ASSERT_EQ(solo.size(), 31u);
    EXPECT_EQ(solo[0], json({{"solo", json::array()}, {"muted", json::array()}}));
    EXPECT_EQ(json(solo.begin() + 3, solo.begin() + 7), json::parse(R"([
        {"solo": [false, false], "muted": [false, false]}, {"solo": [true, false], "muted": [false, true]},
        {"solo": [false, true], "muted": [true, false]}, {"solo": [true, true], "muted": [false, false]}])"));

    const json& groups = answer.at("groups");
    ASSERT_EQ(groups.size(), 30u);
    EXPECT_EQ(groups[0], json({{"taken", json::array()}, {"wanted", ""}, {"name", "Group"}}));
    EXPECT_EQ(groups[12], json({{"taken", {"Stage", "Stage.1"}}, {"wanted", "Stage"}, {"name", "Stage.2"}}));
    EXPECT_EQ(groups[25]["name"], "Group.2");
    // The literal is split because "ade" consists of hex digits, which would otherwise be read as
    // part of the \xa7 escape.
    EXPECT_EQ(groups[29]["wanted"], "Fa\xc3\xa7" "ade");
    EXPECT_EQ(groups[29]["name"], "Fa\xc3\xa7" "ade.1");
}

TEST_F(L8DbScan, TheInputIsNotRead) {
    // The reference comes straight from the sweep, so the dispatcher calls below also show that
    // routing leaves the answer unchanged.
    const json reference = l8_sweep::DbScan(json::object());
    EXPECT_EQ(l8_sweep::DbScan(nullptr), reference);
    EXPECT_EQ(ParityLotL8("DbScan", 3), reference);
    EXPECT_EQ(ParityLotL8("DbScan", {{"db", 1}, {"trs", json::array()}}), reference);
}

TEST_F(L8DbScan, WithoutACatalogue) {
    // Declared in the test body, this scope replaces the fixture's catalogue and ends before the
    // fixture's own scope does.
    const testing::CatalogueCacheScope none(std::filesystem::path("/nonexistent/halyx/projectors.db"));
    EXPECT_EQ(LotErrorOf(ParityLotL8, "DbScan", json::object()), "no shared database");
}

TEST_F(L8DbScan, AFailingStepEndsTheSweep) {
    // Without the scene hook the group names cannot be kept: the sweep fails as the single case does.
    PluginRegistry::Instance().Clear();
    EXPECT_EQ(LotErrorOf(ParityLotL8, "DbScan", json::object()),
              "the group table did not reach the scratch document");
}

}  // namespace
}  // namespace cinema
