/*
 * Checks the sweep that resolves the projectors of a catalogue with their lenses and many
 * combinations of frame, hand accessory and legacy flag, and writes the results as JSON. Small
 * tests first pin down the checksums and the writers. The suite then runs DbScan once over a test
 * catalogue, keeps the answer, and looks up models, lenses and combinations in it. Each
 * combination holds two results: "build", with meshes, and "stack", without meshes or lens id. The
 * last tests use catalogues of their own: an empty one, a missing one and the sample catalogue.
 */
#include "projector/cones/accessory_sweep.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "accessory_test_catalogue.h"
#include "db/catalogue_builder.h"
#include "projector/record/projector_params.h"
#include "projector_test_catalogue.h"
#include "scratch_folder.h"

namespace cinema::accessory_sweep {
namespace {

using nlohmann::json;
using Triple = std::tuple<std::int32_t, std::int32_t, bool>;  // frame choice, hand choice, legacy

TEST(AccessorySweepChecksums, ByHand) {
    // Each point's coordinates are multiplied by weights that grow with its index: (1 + 2 + 3) * 1
    // + (4 + 5 + 6) * 2 = 36.
    EXPECT_EQ(MeshPointChecksum({{1, 2, 3}, {4, 5, 6}}), 36.0);
    // The four corners weigh 1, 3, 5 and 7, and the sum of a face is multiplied by the weight of
    // its index. The first face gives 3 + 10 + 21 = 34, the second (6 + 15 + 21) * 2 = 84,
    // together 118.
    EXPECT_EQ(MeshFaceChecksum({{0, 1, 2, 3}, {0, 2, 3, 3}}), 118.0);
    EXPECT_EQ(MeshPointChecksum({}), 0.0);
    EXPECT_EQ(MeshFaceChecksum({}), 0.0);
    // The point weights run through 1..7, 1..11 and 1..13; the face weights through 1..5.
    EXPECT_EQ(MeshPointChecksum(std::vector<Vector>(8, Vector(1, 0, 0))), 29.0);
    // Twelve points use up the y weights 1 to 11, whose sum is 66, and the twelfth starts again at
    // 1, which makes 67.
    EXPECT_EQ(MeshPointChecksum(std::vector<Vector>(12, Vector(0, 1, 0))), 67.0);
    EXPECT_EQ(MeshPointChecksum(std::vector<Vector>(14, Vector(0, 0, 1))), 92.0);
    EXPECT_EQ(MeshFaceChecksum(std::vector<HostPolygon>(6, {1, 0, 0, 0})), 16.0);
    // The weighted sum wraps at 32 bits.
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    // The sum is 2147483647 + 3 = 2147483650; less 2^32 that is -2147483646. The next case is 15
    // times the maximum, which wraps round to 2^31 - 15.
    EXPECT_EQ(MeshFaceChecksum({{max, 1, 0, 0}}), -2147483646.0);
    EXPECT_EQ(MeshFaceChecksum({{0, max, max, max}}), 2147483633.0);
}

TEST(AccessorySweepWriters, PartsAndZones) {
    // An empty part is written with its full set of keys, so readers find the same shape whether
    // or not something is fitted.
    const json empty_part = {{"id", 0},  {"label", ""}, {"conflict", 0}, {"mat", 0},    {"has_mesh", false},
                             {"np", 0u}, {"nf", 0u},    {"nuv", 0u},     {"psum", 0.0}, {"fsum", 0.0}};
    EXPECT_EQ(WriteAccessoryPartJson(AccessoryPart{}), empty_part);

    AccessoryPart part{7, "Hood", 2, 3, true, {}};
    part.mesh.points = {{1, 2, 3}, {4, 5, 6}};
    part.mesh.polygons = {{0, 1, 2, 3}, {0, 2, 3, 3}};
    part.mesh.uvs = {{0, 0, 0}, {1, 0, 0}};
    EXPECT_EQ(WriteAccessoryPartJson(part), (json{{"id", 7},
                                                  {"label", "Hood"},
                                                  {"conflict", 2},
                                                  {"mat", 3},
                                                  {"has_mesh", true},
                                                  {"np", 2u},
                                                  {"nf", 2u},
                                                  {"nuv", 2u},
                                                  {"psum", 36.0},
                                                  {"fsum", 118.0}}));

    const json written = WriteAccessoryPartJson(part);
    // The JSON library treats equal numbers of different kinds as equal, so 2 matches 2.0 in the
    // comparison above. The stored kinds affect the written text and are therefore checked
    // separately.
    EXPECT_TRUE(written.at("np").is_number_unsigned());
    EXPECT_TRUE(written.at("psum").is_number_float());

    EXPECT_EQ(WriteMaterialZonesJson({}), json::array());
    // The first zone has three polygon indices, 1 + 2 + 4 = 7. The second has no lit material (0),
    // so its "now_lit" falls back to the resting material 8. The zone names are not written.
    const json zones = WriteMaterialZonesJson({{1, "LensOn", 5, 6, {1, 2, 4}}, {0, "LensOff", 8, 0, {}}});
    EXPECT_EQ(zones, json::parse(R"([
        {"slot": 1, "rest": 5, "on": 6, "n": 3, "sum": 7.0, "now_rest": 5, "now_lit": 6},
        {"slot": 0, "rest": 8, "on": 0, "n": 0, "sum": 0.0, "now_rest": 8, "now_lit": 8}])"));
    EXPECT_TRUE(zones[0].at("n").is_number_unsigned());
    EXPECT_TRUE(zones[0].at("sum").is_number_float());
}

// The sweep of the accessory test catalogue, made once for the suite through the process-wide cache.
class AccessorySweepTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        catalogue_ = new cinema::testing::AccessoryTestCatalogue();
        // Leaving early keeps the answer null, and SetUp then fails each test instead of letting
        // it read a missing sweep.
        if (!catalogue_->loaded()) return;
        // The cache must point to the test file while DbScan runs, since DbScan takes no catalogue
        // argument. The answer is plain JSON and outlives the scope.
        const cinema::testing::CatalogueCacheScope scope(catalogue_->file());
        answer_ = new json(json::object());
        DbScan(*answer_);
    }
    static void TearDownTestSuite() {
        delete answer_;
        delete catalogue_;
        answer_ = nullptr;
        catalogue_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(answer_ != nullptr); }

    // The reference points into the shared answer and holds until the suite is torn down. An
    // unknown projector throws, so a wrong id in a test fails with a clear message.
    static const json& Model(std::int32_t projector) {
        for (const json& model : answer_->at("models")) {
            if (model.at("projector") == projector) return model;
        }
        throw std::runtime_error("no model " + std::to_string(projector));
    }
    static const json& Lens(std::int32_t projector, std::int32_t lens) {
        for (const json& record : Model(projector).at("lenses")) {
            if (record.at("lens") == lens) return record;
        }
        throw std::runtime_error("no lens " + std::to_string(lens));
    }
    // The order of the combinations is kept, because the tests compare it together with the
    // content.
    static std::vector<Triple> Triples(const json& lens_record) {
        std::vector<Triple> triples;
        for (const json& combo : lens_record.at("builds")) {
            triples.emplace_back(combo.at("frame_choice"), combo.at("hand_choice"), combo.at("legacy"));
        }
        return triples;
    }
    // Legacy combinations are skipped, as the plain and the legacy one share the choices 0 and 0.
    // Where a pair occurs twice, the first one is returned.
    static const json& Combo(std::int32_t projector, std::int32_t lens, std::int32_t frame,
                             std::int32_t hand) {
        for (const json& combo : Lens(projector, lens).at("builds")) {
            if (combo.at("frame_choice") == frame && combo.at("hand_choice") == hand && !combo.at("legacy"))
                return combo;
        }
        throw std::runtime_error("no combination");
    }

    static inline cinema::testing::AccessoryTestCatalogue* catalogue_ = nullptr;
    static inline json* answer_ = nullptr;
};

// Lens 0 stands for no lens and comes first in each of the lists checked here.
TEST_F(AccessorySweepTest, ModelsAndLensesInCatalogueOrder) {
    std::vector<std::int32_t> projectors;
    for (const json& model : answer_->at("models")) projectors.push_back(model.at("projector"));
    EXPECT_EQ(projectors, (std::vector<std::int32_t>{1, 2, 3, 4}));
    const auto lenses = [](std::int32_t projector) {
        std::vector<std::int32_t> ids;
        for (const json& record : Model(projector).at("lenses")) ids.push_back(record.at("lens"));
        return ids;
    };
    EXPECT_EQ(lenses(1), std::vector<std::int32_t>{0});  // no relations: one record without a lens
    EXPECT_EQ(lenses(2), (std::vector<std::int32_t>{0, 20, 21}));
    EXPECT_EQ(lenses(3), (std::vector<std::int32_t>{0, 20}));
}

// The lists start with no choice, plain and with the legacy flag. Then the frame choices are tried
// without a hand accessory, the hand choices without a frame, and finally both together. The probe
// choice closes both the frame part and the hand part.
TEST_F(AccessorySweepTest, CombinationsPerLens) {
    // No choices at all.
    EXPECT_EQ(
        Triples(Lens(1, 0)),
        (std::vector<Triple>{
            {0, 0, false}, {0, 0, true}, {1, 0, false}, {kProbeChoice, 0, false}, {0, kProbeChoice, false}}));
    // One frame choice: it is also tried as a hand choice, then together.
    for (const std::int32_t lens : {0, 20, 21}) {
        EXPECT_EQ(Triples(Lens(2, lens)), (std::vector<Triple>{{0, 0, false},
                                                               {0, 0, true},
                                                               {1, 0, false},
                                                               {1042, 0, false},
                                                               {kProbeChoice, 0, false},
                                                               {0, 1042, false},
                                                               {0, kProbeChoice, false},
                                                               {1042, 1042, false}}))
            << lens;
    }
    // One automatic accessory: added to both lists after the menus, once more to the hand list as the
    // third frame choice, and mixed.
    for (const std::int32_t lens : {0, 20}) {
        // The choice {0, 1060} is expected twice: the sweep does not remove duplicates, and they
        // count towards the total.
        EXPECT_EQ(Triples(Lens(3, lens)), (std::vector<Triple>{{0, 0, false},
                                                               {0, 0, true},
                                                               {1, 0, false},
                                                               {1060, 0, false},
                                                               {kProbeChoice, 0, false},
                                                               {0, 1060, false},
                                                               {0, 1060, false},
                                                               {0, kProbeChoice, false},
                                                               {1060, 1060, false}}))
            << lens;
    }
}

// The total is added up over models and lenses: projector 1 gives 5, projector 2 gives 3 * 8 = 24
// and projector 3 gives 2 * 9 = 18, before projector 4 is added.
TEST_F(AccessorySweepTest, CombosCountsEveryBuild) {
    std::size_t total = 0;
    for (const json& model : answer_->at("models")) {
        for (const json& lens : model.at("lenses")) total += lens.at("builds").size();
    }
    EXPECT_EQ(answer_->at("combos"), total);
    // The comparison above would accept an unsigned number too, so the signed kind is checked by
    // itself.
    EXPECT_EQ(answer_->at("combos").type(), json::value_t::number_integer);
    EXPECT_EQ(answer_->size(), 2u);
}

TEST_F(AccessorySweepTest, ChoiceListsOfEachLens) {
    // The same frame is listed for lens 0 and lens 20; its name gains the collision suffix only
    // when a lens is there to collide with.
    EXPECT_EQ(Lens(2, 0).at("frame_list"), json::parse(R"J([{"id_accessory": 42, "value": 1042,
        "is_frame": true, "name": "Frame A (Stack frame)"}])J"));
    EXPECT_EQ(Lens(2, 20).at("frame_list"), json::parse(R"J([{"id_accessory": 42, "value": 1042,
        "is_frame": true, "name": "Frame A (Stack frame) -- collides with the lens"}])J"));
    EXPECT_EQ(Lens(2, 20).at("hand_list"), json::array());
    EXPECT_EQ(Lens(4, 20).at("hand_list").size(), 5u);
}

TEST_F(AccessorySweepTest, OnlyTheFirstBuildOfALensHoldsMaterials) {
    const std::vector<const char*> keys = {"body_mat", "lens_mat", "body_zones", "lens_zones", "lens_on"};
    for (const json& model : answer_->at("models")) {
        for (const json& lens : model.at("lenses")) {
            const json& builds = lens.at("builds");
            for (std::size_t i = 0; i < builds.size(); ++i) {
                for (const char* key : keys) {
                    // One check covers both directions: the keys must be there in the first build
                    // and absent from the later ones.
                    EXPECT_EQ(builds[i].at("build").contains(key), i == 0) << key;
                    EXPECT_FALSE(builds[i].at("stack").contains(key)) << key;
                }
            }
        }
    }
    // Lens 20's "LensOff" zone shows the "LensBody" material, its "LensOn" zone lights up with "LensOn".
    const json& first = Lens(2, 20).at("builds")[0].at("build");
    EXPECT_EQ(first.at("body_mat"), 1);
    EXPECT_EQ(first.at("lens_mat"), 0);  // the slots decide
    EXPECT_EQ(first.at("body_zones"), json::array());
    EXPECT_EQ(first.at("lens_zones"), json::parse(R"([
        {"slot": 0, "rest": 8, "on": 0, "n": 1, "sum": 0.0, "now_rest": 8, "now_lit": 8},
        {"slot": 1, "rest": 5, "on": 6, "n": 2, "sum": 3.0, "now_rest": 5, "now_lit": 6}])"));
    // This is the "on" material of the zone in slot 1.
    EXPECT_EQ(first.at("lens_on"), 6);
    // Without a lens model: no zones and no lit material.
    const json& plain = Lens(2, 21).at("builds")[0].at("build");
    EXPECT_EQ(plain.at("lens_zones"), json::array());
    EXPECT_EQ(plain.at("lens_on"), 0);
}

// Weights 2, 3 and 4 apply to the last three points: 60 * 2 + 20 * 3 - 40 * 4 = 20. The faces give
// 9 + 10 + 7 = 26 and (6 + 5 + 7) * 2 = 36, together 62.
TEST_F(AccessorySweepTest, BuildAndStackEntriesOfACatalogueFrame) {
    const json& combo = Combo(2, 20, 1042, 0);
    const json& build = combo.at("build");
    EXPECT_EQ(build.at("valid"), true);
    EXPECT_EQ(build.at("lens"), 20);
    // Host points (0, 0, 0), (60, 0, 0), (60, 30, -70), (0, 30, -70); polygons (0, 3, 2, 1), (0, 2, 1, 1).
    EXPECT_EQ(build.at("frame"), (json{{"has", true},
                                       {"id", 42},
                                       {"label", "Frame A"},
                                       {"type", 1},
                                       {"max_table", 2},
                                       {"max_ceiling", 3},
                                       {"pitch_m", 0.45},
                                       {"weight", 12.5},
                                       {"conflict", 2},
                                       {"mat", 3},
                                       {"has_mesh", true},
                                       {"w", 60.0},
                                       {"h", 30.0},
                                       {"d", 70.0},
                                       {"np", 4u},
                                       {"nf", 2u},
                                       {"nuv", 4u},
                                       {"psum", 20.0},
                                       {"fsum", 62.0}}));
    EXPECT_EQ(build.at("clashing"), json::parse(R"([{"is_frame": true, "label": "Frame A"}])"));
    EXPECT_EQ(build.at("stack_frame_choice"), 1042);

    // The stack fill sets no lens id and loads no meshes; the mesh flag stays.
    const json& stack = combo.at("stack");
    EXPECT_EQ(stack.at("valid"), true);
    EXPECT_EQ(stack.at("lens"), 0);
    // Starting from the build's frame and clearing just the mesh numbers shows that label, limits,
    // size and conflict are the same in both results.
    json expected_frame = build.at("frame");
    for (const char* key : {"np", "nf", "nuv"}) expected_frame[key] = 0u;
    for (const char* key : {"psum", "fsum"}) expected_frame[key] = 0.0;
    EXPECT_EQ(stack.at("frame"), expected_frame);
    EXPECT_EQ(stack.at("clashing"), build.at("clashing"));

    // Without a lens the build takes the default relation's lens.
    EXPECT_EQ(Combo(2, 0, 1042, 0).at("build").at("lens"), 20);
    EXPECT_EQ(Combo(2, 0, 1042, 0).at("stack").at("lens"), 0);
    // The frame is still chosen, but lens 21 has no model that it could collide with.
    EXPECT_EQ(Combo(2, 21, 1042, 0).at("build").at("clashing"), json::array());
}

TEST_F(AccessorySweepTest, StackEntriesCarryNoMeshes) {
    for (const json& model : answer_->at("models")) {
        for (const json& lens : model.at("lenses")) {
            for (const json& combo : lens.at("builds")) {
                const json& stack = combo.at("stack");
                EXPECT_EQ(stack.at("lens"), 0);
                // The frame, the hand accessory and the caps share these mesh keys, so one loop
                // can check them together, even where nothing is fitted.
                std::vector<json> parts = {stack.at("frame"), stack.at("hand")};
                for (const json& cap : stack.at("caps")) parts.push_back(cap);
                for (const json& part : parts) {
                    EXPECT_EQ(part.at("np"), 0u);
                    EXPECT_EQ(part.at("nf"), 0u);
                    EXPECT_EQ(part.at("nuv"), 0u);
                    EXPECT_EQ(part.at("psum"), 0.0);
                    EXPECT_EQ(part.at("fsum"), 0.0);
                }
            }
        }
    }
}

// The cap's checksums follow by hand: 10 * 2 + 20 * 3 = 80 for the points and 6 + 5 + 7 = 18 for
// the triangle, whose last index is repeated.
TEST_F(AccessorySweepTest, CapsAndTheMissingHandAccessory) {
    const json& combo = Combo(3, 20, 0, 0);
    const json cap_build = combo.at("build").at("caps");
    ASSERT_EQ(cap_build.size(), 1u);
    // Host points (0, 0, 0), (10, 0, 0), (10, 10, 0); the triangle (0, 2, 1, 1).
    EXPECT_EQ(cap_build[0], (json{{"id", 60},
                                  {"label", "Lens cap"},
                                  {"conflict", 0},
                                  {"mat", 3},
                                  {"has_mesh", true},
                                  {"np", 3u},
                                  {"nf", 1u},
                                  {"nuv", 0u},
                                  {"psum", 80.0},
                                  {"fsum", 18.0}}));
    ASSERT_EQ(combo.at("stack").at("caps").size(), 1u);
    EXPECT_EQ(combo.at("stack").at("caps")[0].at("has_mesh"), true);

    const json no_hand = {{"id", 0},  {"label", ""}, {"conflict", 0}, {"mat", 0},    {"has_mesh", false},
                          {"np", 0u}, {"nf", 0u},    {"nuv", 0u},     {"psum", 0.0}, {"fsum", 0.0}};
    for (const char* which : {"build", "stack"}) {
        EXPECT_EQ(combo.at(which).at("has_hand"), false);
        EXPECT_EQ(combo.at(which).at("hand"), no_hand);
        // An automatic accessory is no hand accessory, and no catalogue frame.
        const json& as_hand = Combo(3, 20, 1060, 1060).at(which);
        EXPECT_EQ(as_hand.at("has_hand"), false);
        EXPECT_EQ(as_hand.at("frame").at("has"), false);
    }
}

TEST_F(AccessorySweepTest, TheLegacyCombinationUsesTheCustomFrame) {
    for (const json& model : answer_->at("models")) {
        for (const json& lens : model.at("lenses")) {
            for (const json& combo : lens.at("builds")) {
                // The legacy flag comes with frame choice 0 and is read as the custom frame,
                // choice 1. In the other combinations the choice is passed on unchanged, even when
                // it names no frame.
                const std::int32_t expected =
                    combo.at("legacy") ? 1 : combo.at("frame_choice").get<std::int32_t>();
                EXPECT_EQ(combo.at("build").at("stack_frame_choice"), expected);
                EXPECT_EQ(combo.at("stack").at("stack_frame_choice"), expected);
            }
        }
    }
    // The legacy combination is the second entry of a lens, right after the one without choices.
    const json& legacy = Lens(2, 20).at("builds")[1];
    ASSERT_EQ(legacy.at("legacy"), true);
    EXPECT_EQ(legacy.at("build").at("frame").at("has"), false);
}

// A projector id that the catalogue does not hold still produces entries, filled from a freshly
// initialised record, so the sweep goes on without an error.
TEST_F(AccessorySweepTest, ModelsWithoutACatalogueRecordGiveInitialRecords) {
    const cinema::testing::CatalogueCacheScope scope(catalogue_->file());
    ResolvedProjector initial;
    initial.Init();
    for (const std::int32_t model : {0, -3, 99}) {
        const std::int32_t lens = 20;
        json builds = json::array();
        std::int32_t combos = 5;
        // The context refers to the local list and counter, which is why both can be read here
        // after the calls. The counter goes on from 5 to 7 and does not restart.
        AccessoryScanContext context{model, lens, builds, combos};
        AppendAccessoryScanCombo(context, 1042, 1070, false, true);
        AppendAccessoryScanCombo(context, 0, 0, true, false);
        EXPECT_EQ(combos, 7);
        ASSERT_EQ(builds.size(), 2u);
        BaseContainer bc;
        bc.SetInt32(kFrameChoice, 1042);
        // The hand choice 1070 is missing from this container, yet the entries agree: without a
        // catalogue record it leaves no trace in them.
        const json expected = WriteAccessoryScanEntry(&bc, initial, true);
        EXPECT_EQ(builds[0].at("build"), expected) << model;
        EXPECT_EQ(builds[0].at("stack"), WriteAccessoryScanEntry(&bc, initial, false)) << model;
        EXPECT_EQ(builds[1].at("stack").at("stack_frame_choice"), 1);
    }
    // A null container is accepted and reads as no frame choice. The limits, pitch and weight of
    // an initial record are -1, which keeps them apart from a stored 0.
    const json entry = WriteAccessoryScanEntry(nullptr, initial, true);
    EXPECT_EQ(entry.at("valid"), false);
    EXPECT_EQ(entry.at("lens"), 0);
    EXPECT_EQ(entry.at("frame").at("has"), false);
    EXPECT_EQ(entry.at("frame").at("type"), 0);
    EXPECT_EQ(entry.at("frame").at("max_table"), -1);
    EXPECT_EQ(entry.at("frame").at("max_ceiling"), -1);
    EXPECT_EQ(entry.at("frame").at("pitch_m"), -1.0);
    EXPECT_EQ(entry.at("frame").at("weight"), -1.0);
    EXPECT_EQ(entry.at("has_hand"), false);
    EXPECT_EQ(entry.at("clashing"), json::array());
    EXPECT_EQ(entry.at("caps"), json::array());
    EXPECT_EQ(entry.at("stack_frame_choice"), 0);
    EXPECT_EQ(entry.at("body_zones"), json::array());
    EXPECT_EQ(entry.at("lens_on"), 0);
}

TEST(AccessorySweepCatalogues, AnEmptyCatalogueHasNoModels) {
    common_ketra::testing::ScratchFolder folder;
    const std::filesystem::path file = folder / "projectors.db";
    std::string error;
    ASSERT_TRUE(common_ketra::BuildCatalogueFile(R"({"version": "empty-1"})", file, &error)) << error;
    const cinema::testing::CatalogueCacheScope scope(file);
    json answer;
    // The answer is passed in as a JSON null and comes back as an object with both keys, even
    // though there was nothing to sweep.
    DbScan(answer);
    EXPECT_EQ(answer, json::parse(R"({"models": [], "combos": 0})"));
}

// The error is thrown before the answer is changed, so the key that was there beforehand survives.
TEST(AccessorySweepCatalogues, WithoutACatalogueTheAnswerIsUntouched) {
    common_ketra::testing::ScratchFolder folder;
    const cinema::testing::CatalogueCacheScope scope(folder / "missing.db");
    json answer = {{"kept", 1}};
    try {
        DbScan(answer);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no shared database");
    }
    EXPECT_EQ(answer, (json{{"kept", 1}}));
}

TEST(AccessorySweepCatalogues, TheSampleCatalogueSweepsTheSameTwice) {
    const cinema::testing::CatalogueCacheScope scope(common_ketra::DefaultDatabasePath());
    json first = json::object();
    json second = json::object();
    DbScan(first);
    DbScan(second);
    // Comparing the text covers order and number kinds as well as the values.
    EXPECT_EQ(first.dump(), second.dump());
    ASSERT_GE(first.at("models").size(), 30u);
    std::size_t total = 0, frames = 0, clashes = 0;
    for (const json& model : first.at("models")) {
        for (const json& lens : model.at("lenses")) {
            total += lens.at("builds").size();
            for (const json& combo : lens.at("builds")) {
                // The flag adds 0 or 1. These counts make sure that the sample catalogue really
                // exercises frames and clashes, since two equal sweeps with neither would pass the
                // comparison too.
                frames += combo.at("build").at("frame").at("has").get<bool>();
                clashes += !combo.at("build").at("clashing").empty();
            }
        }
    }
    EXPECT_EQ(first.at("combos"), total);
    EXPECT_GT(frames, 0u);
    EXPECT_GT(clashes, 0u);
}

}  // namespace
}  // namespace cinema::accessory_sweep
