/*
 * Checks the generator side of lot L10, ProjectorCycle and FrameOf, along two paths. The recorded
 * cases go through the parity runner, which reaches the functions by a wrapper that fetches the
 * shared database, so the shared catalogue has to be set before the run. The other tests call the
 * functions directly with a small catalogue of their own and need no shared state. The last one
 * makes sure that the runner's usual table doesn't list the lot.
 */
#include "function_catalogue/generator_lot_l10.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "database_access.h"
#include "function_catalogue/calc_parity.h"
#include "halyx_build_paths.h"
#include "projector_test_catalogue.h"
#include "scratch_folder.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// No lot of the runner's table hands names to the generator side of L10; this one does, over the shared
// catalogue.
json L10OverTheSharedCatalogue(const std::string& function, const json& input) {
    // Held for the whole call, because the function gets only a reference to the database.
    const std::shared_ptr<common_ketra::ProjectorDatabase> database = AcquireProjectorDatabase();
    if (!database) throw std::runtime_error("no shared database");
    return GeneratorLotL10(function, input, *database);
}

// Handed to the runner in place of its own table, so "L10" can be requested here and nowhere else.
constexpr ParityLot kL10Lots[] = {{"L10", L10OverTheSharedCatalogue}};

json ReadJsonFile(const fs::path& file) {
    std::ifstream in(file);
    return json::parse(in);
}

TEST(GeneratorLotL10, RecordedCasesOverTheSampleCatalogue) {
    // Set before the run: the wrapper asks for the shared database at each call and takes
    // whichever catalogue is current then.
    const testing::CatalogueCacheScope sample(common_ketra::DefaultDatabasePath());
    const common_ketra::testing::ScratchFolder folder;
    const fs::path cases = fs::path(HALYX_SOURCE_DIR) / "source/tests/cases/L10.json";
    // Written to a scratch folder, so that a run leaves the recorded cases' folder as it was.
    const fs::path report = folder.path() / "L10-report.json";
    const ParityRunResult run = RunParityRequest({"L10", cases.string(), report.string()}, kL10Lots);
    // Counted from the case file, so that cases can be added without changing this test.
    const std::size_t count = ReadJsonFile(cases).at("cases").size();
    EXPECT_FALSE(run.Failed()) << run.summary << "\n" << ReadJsonFile(report).dump(2);
    // The three counts belong together: every case in the file passed, and none was merely
    // recorded without a comparison.
    EXPECT_EQ(run.report.at("passed"), count);
    EXPECT_EQ(run.report.at("failed"), 0);
    EXPECT_EQ(run.report.at("recorded"), 0);

    // Every model of the catalogue, once each.
    const json cycle = L10OverTheSharedCatalogue("ProjectorCycle", {{"brand", 0}});
    EXPECT_EQ(cycle.size(), 41u);
    // The brand is cut to an integer: 0.7 becomes 0, which asks for every brand. Rounding would
    // make it 1 and leave only that brand's models.
    EXPECT_EQ(cycle, L10OverTheSharedCatalogue("ProjectorCycle", {{"brand", 0.7}}));
}

// Projectors in the catalogue's order (by Ref): 3 "A1" "Same", 1 "B1" "Same", 2 without label or ref, 4 "Z9"
// without label. Frame 20 has no table-mount maximum; 21 is a hand accessory; 22 a frame of projector 4 only.
constexpr const char* kCycleCatalogue = R"JSON({
"version": "cycle-1",
"brands": [{"id_brand": 1, "label": "Testa"}, {"id_brand": 2, "label": "Zed"}],
"accessory_types": [{"id_accessory_type": 1, "label": "Rigging"}, {"id_accessory_type": 2, "label": "Filter"}],
"frame_types": [{"id_frame_type": 1, "label": "Stack frame"}],
"projectors": [
  {"id_projector": 1, "id_brand": 1, "label": "Same", "ref": "B1"},
  {"id_projector": 2, "id_brand": 1},
  {"id_projector": 3, "id_brand": 1, "label": "Same", "ref": "A1"},
  {"id_projector": 4, "id_brand": 2, "ref": "Z9"}
],
"accessories": [
  {"id_accessory": 20, "label": "Low frame", "ref": "LF", "id_accessory_type": 1},
  {"id_accessory": 21, "label": "Filter", "ref": "FI", "id_accessory_type": 2},
  {"id_accessory": 22, "label": "Other frame", "ref": "OF", "id_accessory_type": 1}
],
"accessory_frames": [
  {"id_accessory": 20, "id_frame_type": 1, "stack_max_ceiling_mount": 2},
  {"id_accessory": 22, "id_frame_type": 1, "stack_max_table_mount": 4, "stack_max_ceiling_mount": 1}
],
"projector_accessories": [{"id_projo": 1, "id_accessory": 20}, {"id_projo": 1, "id_accessory": 21},
                          {"id_projo": 4, "id_accessory": 22}]
})JSON";

TEST(GeneratorLotL10, ProjectorCycleAndFrameOf) {
    const testing::ProjectorTestCatalogue catalogue(kCycleCatalogue, "");
    ASSERT_TRUE(catalogue.loaded());
    const common_ketra::ProjectorDatabase& db = catalogue.db();
    ASSERT_EQ(db.Projectors().size(), 4u);
    // Equal display names keep the catalogue's order.
    json same = json::array();
    for (const common_ketra::ProjectorRecord& p : db.Projectors()) {
        if (p.Label == "Same") same.push_back(json::array({p.IdProjector, "Same"}));
    }
    const json everyone = GeneratorLotL10("ProjectorCycle", {{"brand", 0}}, db);
    // Sorted by display name, which is the label, else the ref, else "Projector": projector 2 has
    // neither and comes first, and projector 4 shows its ref "Z9".
    EXPECT_EQ(everyone,
              json::array({json::array({2, "Projector"}), same[0], same[1], json::array({4, "Z9"})}));
    EXPECT_EQ(GeneratorLotL10("ProjectorCycle", {{"brand", 2}}, db), json::parse(R"([[4, "Z9"]])"));
    // An unknown brand gives an empty list and no error.
    EXPECT_EQ(GeneratorLotL10("ProjectorCycle", {{"brand", 7}}, db), json::array());

    const auto frame_of = [&](int accessory, int projector) {
        return GeneratorLotL10("FrameOf", {{"accessory", accessory}, {"projector", projector}}, db);
    };
    // A missing maximum is given as -1, which keeps it apart from a real count.
    EXPECT_EQ(frame_of(20, 1),
              json::parse(R"({"accessory": 20, "ref": "LF", "label": "Low frame", "table": -1,
                                               "ceiling": 2})"));
    EXPECT_EQ(frame_of(22, 4),
              json::parse(R"({"accessory": 22, "ref": "OF", "label": "Other frame", "table": 4,
                                               "ceiling": 1})"));
    // Null for three reasons: 21 belongs to projector 1 but is no frame, 22 is a frame but not of
    // projector 1, and projector 99 doesn't exist.
    EXPECT_TRUE(frame_of(21, 1).is_null());
    EXPECT_TRUE(frame_of(22, 1).is_null());
    EXPECT_TRUE(frame_of(20, 99).is_null());
}

TEST(GeneratorLotL10, Refusals) {
    const testing::ProjectorTestCatalogue catalogue(kCycleCatalogue, "");
    ASSERT_TRUE(catalogue.loaded());
    const common_ketra::ProjectorDatabase& db = catalogue.db();
    const auto error_of = [&](const std::string& function, const json& input) -> std::string {
        try {
            GeneratorLotL10(function, input, db);
        } catch (const std::exception& e) {
            return e.what();
        }
        // Returned when nothing was thrown, so that a missing error shows up as a plain text
        // difference.
        return "(no error)";
    };
    EXPECT_EQ(error_of("X", json::object()), "generator: no L10 function X");
    // Function names are compared with case.
    EXPECT_EQ(error_of("frameOf", json::object()), "generator: no L10 function frameOf");
    // Found at position 0 means that the message starts with this id. The rest is the JSON
    // library's wording and is left open. 403 is a missing key; 302 is a wrong type, as the text
    // "1" is not turned into a number.
    EXPECT_EQ(error_of("ProjectorCycle", json::object()).rfind("[json.exception.out_of_range.403]", 0), 0u);
    EXPECT_EQ(error_of("ProjectorCycle", {{"brand", "1"}}).rfind("[json.exception.type_error.302]", 0), 0u);
    // "accessory" is read first.
    EXPECT_NE(error_of("FrameOf", {{"projector", 1}}).find("'accessory'"), std::string::npos);
    EXPECT_NE(error_of("FrameOf", {{"accessory", 20}}).find("'projector'"), std::string::npos);
}

TEST(GeneratorLotL10, StaysOutOfTheRunnersTable) {
    EXPECT_EQ(FindParityLot(ParityLots(), "L10"), nullptr);
    // A lot that is in the table, to show that the null above comes from L10 being absent and not
    // from a lookup that finds nothing.
    EXPECT_NE(FindParityLot(ParityLots(), "L7"), nullptr);
}

}  // namespace
}  // namespace cinema
