// The host failures lots "L4", "L18" and "L11" meet, made to happen: each gives its own text (or its answer)
// and leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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
#include "projector/build/generated_images.h"
#include "projector/build/generator_objects.h"
#include "registration.h"
#include "scoped_environment.h"
#include "shader_fixture.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json GeneratorL11(const std::string& function, const json& input) {
    json out;
    return GeneratorLotL11(out, function, input);
}

class LotFailures : public RegisteredShaders {
protected:
    void SetUp() override {
        RegisteredShaders::SetUp();
        ASSERT_TRUE(RegisterOpenBoxObject());
        ResetSharedGeneratedImages();
    }
    void TearDown() override {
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
    const common_ketra::testing::ScopedEnvironment tmpdir("TMPDIR", tmp.string());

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
             ResetSharedGeneratedImages();
             FailNextBitmapAllocations(1);
         },
         ParityLotL11,
         "BeamFadeRampImage",
         {{"intensity", 0.5}},
         "no fade ramp"},
        {"a refused tile bitmap",
         [] {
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
        std::string error = "(no error)";
        try {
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
    ResetSharedGeneratedImages();
    EXPECT_EQ(LotErrorOf(ParityLotL11, "ScreenFillTile", json::object()), "(no error)");

    // No shader: an answer, with the digest of no bytes.
    FailNextShaderAllocations(1);
    EXPECT_EQ(ParityLotL11("CasingShader",
                           {{"width", 0.8}, {"height", 0.4}, {"depth", 1.1}, {"lens_diameter", 0.1}}),
              json({{"ok", false}, {"width", 0}, {"height", 0}, {"rgb", "14650fb0739d0383"}}));

    // Nothing is left: every injected failure was taken, no scratch file or folder stays.
    BitmapHandle bitmap(BaseBitmap::Alloc());
    EXPECT_NE(bitmap, nullptr);
    ObjectHandle object(BaseObject::Alloc(kOpenBoxObjectId));
    EXPECT_NE(object, nullptr);
    void* block = AllocateHostMemory(8);
    EXPECT_NE(block, nullptr);
    FreeHostMemory(block);
    EXPECT_EQ(LotErrorOf(ParityLotL11, "BeamFadeAlpha", {{"s", 0.2}}), "(no error)");
    EXPECT_EQ(LotErrorOf(ParityLotL4, "ProjectorCameraIntrinsics", picture), "(no error)");
    EXPECT_TRUE(fs::is_empty(tmp));
    fs::remove_all(tmp);
}

}  // namespace
}  // namespace cinema
