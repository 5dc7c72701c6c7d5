// The host failures lots "L4", "L18" and "L11" meet, made to happen: each gives its own text (or its answer)
// and leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "function_catalogue/generator_lot_l11.h"
#include "function_catalogue/lot_l11.h"
#include "function_catalogue/lot_l18.h"
#include "function_catalogue/lot_l4.h"
#include "halyx_build_paths.h"
#include "host/file_io.h"
#include "host/gradient.h"
#include "host/memory.h"
#include "host/object.h"
#include "lot_call.h"
#include "parity_cases_checks.h"
#include "projector/assembly/generated_images.h"
#include "projector/assembly/generator_objects.h"
#include "registration.h"
#include "scoped_environment.h"
#include "shader_fixture.h"
#include "text_mutations.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Gives the generator side of "L11", which takes its output as an argument, the call shape of a
// lot, so that the failure loop can run both.
json GeneratorL11(const std::string& function, const json& input) {
    json out;
    return GeneratorLotL11(out, function, input);
}

// Failure counters and shared images are global to the process, so this fixture puts them back
// around each test. An injected failure that a test did not use up would otherwise strike in a
// later one.
class LotFailures : public RegisteredShaders {
protected:
    void SetUp() override {
        RegisteredShaders::SetUp();
        // The base fixture must have run first; the gate box of "L18" is an object of this type,
        // which has to be registered before it can be allocated.
        ASSERT_TRUE(RegisterOpenBoxObject());
        ResetSharedGeneratedImages();
    }
    void TearDown() override {
        // Zero withdraws a refusal that is still waiting, for instance when a case failed before
        // it reached its allocation. This comes before the base class tears down, so that its own
        // work is not hit by a leftover failure.
        FailNextObjectAllocations(0);
        FailNextMemoryAllocations(0);
        FailNextBitmapAllocations(0);
        FailNextGradientPreparations(0);
        maxon::FailNextFileReads(0);
        ResetSharedGeneratedImages();
        RegisteredShaders::TearDown();
    }
};

TEST_F(LotFailures, EachHostFailureGivesItsText) {
    const fs::path tmp = fs::path(HALYX_TEST_OUTPUT_DIR) / "lot-failures-tmp";
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    // Scratch files follow TMPDIR, so pointing it to a new, empty folder lets the end of the test
    // see whether a call left anything there. The earlier value returns when this object goes out
    // of scope.
    const common_ketra::testing::ScopedEnvironment tmpdir("TMPDIR", tmp.string());

    // One refusal and the call that must report it. The inject function runs directly before the
    // call, since the counter strikes the next allocation or read of its kind, whoever makes it.
    struct Failure {
        const char* what;
        std::function<void()> inject;
        ParityLotFunction lot;  // null: the generator side of "L11"
        const char* function;
        json input;
        const char* error;
    };
    const json picture = {{"throw_ratio", 1.5}, {"aspect", 0.5625}};
    const json beam = {{"throw_ratio", 0.5}, {"aspect", 0.5625}, {"offset_h", 0}, {"offset_v", 0}};
    // Each refusal is set to strike once, so a row also shows that the first allocation of that
    // kind inside the call is the one its text speaks of. The row with an unknown name fixes an
    // order: the scratch generator is made before the name is looked up, so its failure is
    // reported first.
    const std::vector<Failure> failures = {
        {"a refused camera", [] { FailNextObjectAllocations(1); }, ParityLotL4, "ProjectorCameraIntrinsics",
         picture, "no camera"},
        {"a refused gate box", [] { FailNextObjectAllocations(1); }, ParityLotL18, "ProjectionGateBox", beam,
         "ProjectionGateBox: no OpenBox"},
        {"a refused generator", [] { FailNextMemoryAllocations(1); }, ParityLotL11, "IcSolidTile",
         json::object(), "no scratch generator"},
        {"a refused generator for a name band",
         [] { FailNextMemoryAllocations(1); },
         ParityLotL11,
         "NameBandImage",
         {{"width", 100}, {"height", 20}, {"pad", 2}, {"name", "A"}},
         "no scratch generator"},
        {"a refused generator before an unknown name", [] { FailNextMemoryAllocations(1); }, nullptr,
         "NoSuchImage", json::object(), "no scratch generator"},
        {"a refused ramp bitmap",
         [] {
             // A ramp kept from an earlier call would be handed out without a new bitmap, and the
             // refusal would stay waiting for a later row. Dropping the shared images first forces
             // the allocation.
             ResetSharedGeneratedImages();
             FailNextBitmapAllocations(1);
         },
         ParityLotL11,
         "BeamFadeRampImage",
         {{"intensity", 0.5}},
         "no fade ramp"},
        {"a refused tile bitmap",
         [] {
             // The screen tile is shared in the same way, so it too has to be dropped before its
             // bitmap can be refused.
             ResetSharedGeneratedImages();
             FailNextBitmapAllocations(1);
         },
         ParityLotL11, "ScreenFillTile", json::object(), "no screen tile"},
        {"a refused gradient",
         [] { FailNextGradientPreparations(1); },
         ParityLotL11,
         "BeamFadeAlpha",
         {{"s", 0.2}},
         "the gradient could not be sampled"},
        {"a refused preference ramp",
         [] { FailNextGradientPreparations(1); },
         ParityLotL11,
         "BeamFadePrefRows",
         {{"count", 4}},
         "the preference ramp could not be sampled"},
        {"a saved casing that does not read", [] { maxon::FailNextFileReads(1); }, ParityLotL11, "CasingSave",
         json::object(), "the saved casing does not load"},
    };
    for (const Failure& f : failures) {
        f.inject();
        // A call that answers leaves this text in place, so a refusal that went unnoticed fails
        // the comparison and does not pass silently.
        std::string error = "(no error)";
        try {
            // Only the exception matters here; the answers of both branches are dropped.
            if (f.lot) {
                f.lot(f.function, f.input);
            } else {
                GeneratorL11(f.function, f.input);
            }
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, f.error) << f.what;
    }
    // A failed ramp or tile is remembered for the run.
    EXPECT_EQ(LotErrorOf(ParityLotL11, "ScreenFillTile", json::object()), "no screen tile");
    // The refusal was used up in the table, so once the remembered failure is dropped, the next
    // attempt allocates normally and succeeds.
    ResetSharedGeneratedImages();
    EXPECT_EQ(LotErrorOf(ParityLotL11, "ScreenFillTile", json::object()), "(no error)");

    // No shader: an answer, with the digest of no bytes.
    FailNextShaderAllocations(1);
    EXPECT_EQ(ParityLotL11("CasingShader",
                           {{"width", 0.8}, {"height", 0.4}, {"depth", 1.1}, {"lens_diameter", 0.1}}),
              json({{"ok", false}, {"width", 0}, {"height", 0}, {"rgb", "14650fb0739d0383"}}));

    // Nothing is left: every injected failure was taken, no scratch file or folder stays.
    BitmapHandle bitmap(BaseBitmap::Alloc());
    // A refusal still waiting would make the first allocation of its kind return null, so one
    // bitmap, one object and one memory block are requested directly.
    EXPECT_NE(bitmap, nullptr);
    ObjectHandle object(BaseObject::Alloc(kOpenBoxObjectId));
    EXPECT_NE(object, nullptr);
    void* block = AllocateHostMemory(8);
    EXPECT_NE(block, nullptr);
    FreeHostMemory(block);
    // The same proof for gradients, and then for the camera, through the calls that failed in the
    // table: with nothing left waiting they answer.
    EXPECT_EQ(LotErrorOf(ParityLotL11, "BeamFadeAlpha", {{"s", 0.2}}), "(no error)");
    EXPECT_EQ(LotErrorOf(ParityLotL4, "ProjectorCameraIntrinsics", picture), "(no error)");
    // Checked after all the calls, the failed ones included, since an exception halfway through is
    // where a scratch file could be left behind.
    EXPECT_TRUE(fs::is_empty(tmp));
    fs::remove_all(tmp);
}

// Seeded mutations of cases files of the three lots (the scene files and the saved casing left out for time):
// every run ends in a report or an error, with sizes, counts and indexes of any value.
TEST_F(LotFailures, MutatedCasesEndInAReportOrAnError) {
    // A folder of its own, emptied first, so that files of an interrupted earlier run cannot
    // influence this one.
    const fs::path folder = fs::path(HALYX_TEST_OUTPUT_DIR) / "lot-failures-mutations";
    fs::remove_all(folder);
    fs::create_directories(folder);
    // One valid cases file for each lot, with several functions in it, so that a small mutation
    // still gets past the parser and reaches the calculations. The raw strings may be wrapped
    // between JSON tokens only; a line break inside a quoted name would make the seed itself
    // invalid.
    const std::vector<std::pair<const char*, std::string>> seeds = {
        {"L4", R"({"cases": [{"function": "ImagePoint", "input": {"apex": [1, 2, 3], "right": [1, 0, 0], "up":
            [0, 0, 1], "forward": [0, 1, 0], "throw_ratio": 1.5, "aspect": 0.5625, "screen_width": 4, "distance": 6,
            "u": 0.5, "v": 0, "shift_h": 0.1}}, {"function": "StackUnitCone", "input": {"shared_corners": [[-1, 1,
            -4], [1, 1, -4], [1, -1, -4], [-1, -1, -4]], "falls_short": true, "plane_distance": 4, "aspect": 0.5,
            "throw_ratio": 2, "apex_local": [0.5, 0.2, 0]}}, {"function": "UnionAreaOfConvexPolygons", "input":
            {"polys": [[[0, 0], [1, 0], [1, 1]], [[0.5, 0], [2, 0], [2, 2]]]}}, {"function": "PixelSizeMmAtPoint",
            "input": {"pixel_columns": 1920, "point": [0, 3, 0], "source": {"apex": [0, 0, 0], "right": [1, 0, 0],
            "up": [0, 0, 1], "forward": [0, 1, 0], "screen_width": 2, "aspect": 0.5625, "throw_ratio": 1.5,
            "screen_distance": 3, "shift_h": 0, "shift_v": 0, "lumens": 5000, "aperture_width": 0.08}}}]})"},
        {"L18", R"({"cases": [{"function": "ChooseAxisHold", "input": {"guards": {"automatic_switch": true,
            "previous_build": true, "build_changed": true}}}, {"function": "OcclusionSegment", "input":
            {"from_point": [0, 0, 0], "to_point": [0, 0, 1], "hit_distances": [0.5, 2]}}, {"function":
            "SlideLensAnchorOnBuildChange", "input": {"aim_world": {"forward": [0, 1, 0], "right": [1, 0, 0], "up":
            [0, 0, 1]}, "before": {"base_pivot": [0, 0, 0], "proj_dir": [0, 0, 1]}, "after": {"base_pivot": [0, 0,
            0.1], "proj_dir": [0, 0, 1]}, "lens_anchor_world": [1, 2, 3]}}, {"function": "ProjectionGateBox",
            "input": {"lamp_clearance": 5, "throw_ratio": 0.5, "aspect": 1, "offset_h": 0, "offset_v": 0}}]})"},
        {"L11", R"({"cases": [{"function": "NameBandImage", "input": {"width": 100, "height": 20, "pad": 2,
            "name": "A"}}, {"function": "WhiteIcon", "input": {"size": 24, "which": 1}}, {"function":
            "BeamFadePrefRows", "input": {"count": 16}}, {"function": "BeamFadeGradient", "input": {"t": [0, 0.5],
            "knots": [[0, 1, 0.5, 3], [1, 0, 0.5, 3]]}}, {"function": "LumaShadePixel", "input": {"rgb": [0.2,
            0.3, 0.4], "fragments": [[500, 256]], "linear": false, "show_unlit": true, "opacity": 1, "span": 1000,
            "range_min": 0}}, {"function": "GoboBakeSize", "input": {"for_render": true, "card_w": 1920, "side":
            4}}]})"},
    };
    // Keys and function names let a mutation move a value to another place or call another
    // function; "CasingShader" and "IcSolidTile" occur in no seed and are reached only this way.
    // -2147483649 is one below the smallest 32-bit integer, to test the conversion of numbers that
    // do not fit.
    const std::vector<std::string> tokens =
        text_mutations::JsonTokens({"\"count\"", "\"width\"", "\"size\"", "\"polys\"", "\"guards\"", "65537",
                                    "-2147483649", "\"CasingShader\"", "\"IcSolidTile\""});
    // The fixed seed makes the generator deliver the same sequence on each run, so a failure can
    // be repeated.
    std::mt19937 rng(7511);
    for (int i = 0; i < 120; ++i) {
        // The lots take turns: 120 rounds over three seeds give 40 mutations each.
        const auto& [lot, seed] = seeds[i % seeds.size()];
        const std::string text = text_mutations::Mutate(seed, tokens, rng);
        // An empty string means that no fault was found. On failure the whole mutated text is
        // printed, which is enough to repeat the case by itself.
        EXPECT_EQ(parity_cases_checks::ParityRunFault(text, lot, ParityLots(), folder), "")
            << lot << ": " << text;
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace cinema
