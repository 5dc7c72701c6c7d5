// The fade and casing cases of lot "L11": the fade knots and their samples, the preference ramp's rows with
// their bounds, the casing shader's picture and the casing saved, read back and cleaned up.
#include "function_catalogue/lot_l11_fade_casing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "function_catalogue/lot_l11.h"
#include "halyx_build_paths.h"
#include "host/document.h"
#include "host/file_io.h"
#include "host/gradient.h"
#include "json/picture_json.h"
#include "json/scratch_folder.h"
#include "lot_call.h"
#include "preferences.h"
#include "projector/assembly/casing_material.h"
#include "projector/record/casing_frame.h"
#include "scoped_environment.h"
#include "shader/projector_texture_shader.h"
#include "shader_fixture.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Goes through the lot's dispatcher and not straight to a case function, so a wrong name lookup
// fails these tests too.
json Call(const std::string& function, const json& input) {
    return ParityLotL11(function, input);
}

// LotErrorOf is handed the dispatcher itself, makes the call and gives back the error's text.
// Tests compare that text whole where the lot words it, and search in it where the JSON library
// does.
std::string ErrorOf(const std::string& function, const json& input) {
    return LotErrorOf(ParityLotL11, function, input);
}

// The samples of the knots through the host gradient, as the lot takes them.
std::vector<double> Samples(const std::vector<std::array<Float, 4>>& knots, const std::vector<double>& at) {
    // The return below compiles only while Float is double, since vectors of different element
    // types do not convert.
    GradientKnots gradient{knots};
    std::vector<Float> out;
    // An ASSERT cannot stand in a function that returns a value, so a failed sampling is recorded
    // here and the caller goes on.
    EXPECT_TRUE(gradient.Sample(at, out));
    return out;
}

TEST(L11FadeCases, DefaultKnotsAndGivenOnes) {
    const std::vector<double> at = {0.0, 0.1, 0.33, 0.66, 0.9};
    // A knot holds position, alpha and bias, then a fourth number that is 3 throughout. These two
    // are what the case must use when the input gives no shape.
    const std::vector<double> defaults = Samples({{0, 0.27, 0.2476, 3}, {0.66, 0, 0.5, 3}}, at);
    // at[0] and at[3] lie on the knots themselves, so 0.27 and 0 can be read off the list above.
    // This ties the samples to fixed numbers before the lot is compared with the same gradient.
    EXPECT_NEAR(defaults[0], 0.27, 1e-9);
    EXPECT_NEAR(defaults[3], 0.0, 1e-9);
    EXPECT_EQ(Call("BeamFadeGradient", {{"t", at}}), json({{"values", defaults}}));
    // One sample at a time must give exactly the number that the list gave at the same place.
    for (std::size_t i = 0; i < at.size(); ++i) {
        EXPECT_EQ(Call("BeamFadeAlpha", {{"s", at[i]}}), json({{"value", defaults[i]}})) << at[i];
    }
    // "lens_alpha", "end" and "bias" make the two knots; the second knot's bias stays 0.5.
    EXPECT_EQ(Call("BeamFadeGradient", {{"t", at}, {"lens_alpha", 0.5}, {"end", 0.8}, {"bias", 0.3}}),
              json({{"values", Samples({{0, 0.5, 0.3, 3}, {0.8, 0, 0.5, 3}}, at)}}));
    // Given knots ignore the three.
    const json knots = {{0, 1, 0.5, 3}, {0.5, 0.25, 0.5, 3}, {1, 0, 0.5, 3}};
    const json given = Call("BeamFadeGradient", {{"t", at}, {"knots", knots}});
    EXPECT_EQ(given,
              Call("BeamFadeGradient", {{"t", at}, {"knots", knots}, {"lens_alpha", 0.9}, {"end", 0.1}}));
    EXPECT_EQ(given, json({{"values", Samples({{0, 1, 0.5, 3}, {0.5, 0.25, 0.5, 3}, {1, 0, 0.5, 3}}, at)}}));
    // No places to sample is a valid request with an empty answer, not a sampling failure.
    EXPECT_EQ(Call("BeamFadeGradient", {{"t", json::array()}}), json({{"values", json::array()}}));

    // A single knot is well-formed JSON but no gradient can be sampled from it, so the lot's own
    // message comes back. The three-number knot below fails earlier, while its fourth entry is
    // being read.
    EXPECT_EQ(ErrorOf("BeamFadeAlpha", {{"s", 0.5}, {"knots", {{0, 1, 0.5, 3}}}}),
              "the gradient could not be sampled");
    EXPECT_NE(ErrorOf("BeamFadeAlpha", {{"s", 0.5}, {"knots", {{0, 1, 0.5}, {1, 0, 0.5, 3}}}})
                  .find("array index 3 is out of range"),
              std::string::npos);
    EXPECT_NE(ErrorOf("BeamFadeAlpha", json::object()).find("key 's' not found"), std::string::npos);
    EXPECT_NE(ErrorOf("BeamFadeGradient", {{"t", {"a"}}}).find("type must be number"), std::string::npos);
    // An optional key falls back to its default when absent, not when it has the wrong type.
    EXPECT_NE(ErrorOf("BeamFadeGradient", {{"t", {0.5}}, {"bias", "x"}}).find("type must be number"),
              std::string::npos);
}

TEST(L11FadeCases, PreferenceRowsAndTheirBounds) {
    std::vector<Float> direct(5);
    // The reference rows come from the sampler itself. A failure ends the test here, because the
    // comparisons below would mean nothing.
    ASSERT_TRUE(SampleBeamFadeRows(GetActiveDocument(), direct.data(), 5));
    EXPECT_EQ(Call("BeamFadePrefRows", {{"count", 5}}), json({{"rows", direct}}));
    // A fractional count is cut, not rounded: 5.9 asks for 5 rows.
    EXPECT_EQ(Call("BeamFadePrefRows", {{"count", 5.9}}), json({{"rows", direct}}));
    // The rows span the whole ramp whatever their number, so two rows are its ends: row 0 and row
    // 4 of the five sampled above.
    const json two = Call("BeamFadePrefRows", {{"count", 2}});
    ASSERT_EQ(two["rows"].size(), 2u);
    EXPECT_EQ(two["rows"][0], direct[0]);
    EXPECT_EQ(two["rows"][1], direct[4]);
    EXPECT_EQ(Call("BeamFadePrefRows", json::object())["rows"].size(), 256u);
    // The bound itself is accepted: 65536 rows pass, and 65537 is the first count refused below.
    EXPECT_EQ(Call("BeamFadePrefRows", {{"count", kMaxBeamFadePrefRows}})["rows"].size(), 65536u);
    // Counts below 2 get the sampler's refusal, not the range message. -1e30 fits no integer type,
    // so it must be bounded before conversion, which C++ leaves undefined for such a value.
    for (const json& count : {json(1), json(0), json(-1), json(-2147483648LL), json(-1e30)}) {
        EXPECT_EQ(ErrorOf("BeamFadePrefRows", {{"count", count}}), "the preference ramp could not be sampled")
            << count;
    }
    // Too large a count is refused under the function's own name, again including a number no
    // integer can hold.
    for (const json& count : {json(65537), json(2147483647), json(1e30)}) {
        EXPECT_EQ(ErrorOf("BeamFadePrefRows", {{"count", count}}), "BeamFadePrefRows: count out of range")
            << count;
    }
    EXPECT_NE(ErrorOf("BeamFadePrefRows", {{"count", "5"}}).find("type must be number"), std::string::npos);
}

TEST(L11FadeCases, TheRowsDoNotDependOnTheActiveDocument) {
    const json before = Call("BeamFadePrefRows", {{"count", 16}});
    // Remembered so that it can be made active again before the other document is killed; the
    // active document is then at no point a killed one.
    BaseDocument* previous = GetActiveDocument();
    BaseDocument* other = BaseDocument::Alloc();
    ASSERT_NE(other, nullptr);
    InsertBaseDocument(other);
    SetActiveDocument(other);
    EXPECT_EQ(Call("BeamFadePrefRows", {{"count", 16}}), before);
    SetActiveDocument(previous);
    KillDocument(other);
}

// Runs the casing cases with the shaders registered and makes sure that no folder watcher outlives
// its test.
class L11CasingCases : public RegisteredShaders {
protected:
    void TearDown() override {
        // An empty callback takes the watcher away. The one in the saving test holds references to
        // local variables, and an ASSERT that returns early would otherwise leave it set for later
        // tests.
        WatchScratchFolderRemovals({});
        RegisteredShaders::TearDown();
    }
};

TEST_F(L11CasingCases, TheCasingShaderPicture) {
    const json input = {{"width", 0.8}, {"height", 0.4}, {"depth", 1.1}, {"lens_diameter", 0.1}};
    BaseContainer parameters;
    // 1003 to 1005 and 1008 repeat the four input values. 1006, 1007 and 1009 are given the values
    // that the case must assume for keys the input leaves out.
    parameters.SetFloat(1003, 0.8);
    parameters.SetFloat(1004, 0.4);
    parameters.SetFloat(1005, 1.1);
    parameters.SetFloat(1006, 0.0);
    parameters.SetFloat(1007, 0.0);
    parameters.SetFloat(1008, 0.1);
    parameters.SetBool(1009, false);
    std::vector<std::uint8_t> rgb;
    Int32 width = 0, height = 0;
    ASSERT_TRUE(RenderCasingShaderPicture(parameters, rgb, width, height));
    EXPECT_EQ(Call("CasingShader", input),
              json({{"ok", true}, {"width", width}, {"height", height}, {"rgb", PixelDigest(rgb)}}));
    // Two settings change together, so this shows that the picture reacts to the pair, not which
    // of them did it.
    json unbranded = input;
    unbranded["unbranded"] = true;
    unbranded["offset_x"] = 0.1;
    EXPECT_NE(Call("CasingShader", unbranded)["rgb"], PixelDigest(rgb));
    // A casing of 1e308 m (and other sizes beyond the texture's bound) paints nothing: "ok" false.
    for (const char* side : {"width", "height", "depth"}) {
        // One side at a time is made huge, so each dimension has to be bounded by itself.
        json huge = input;
        huge[side] = 1e308;
        EXPECT_EQ(Call("CasingShader", huge),
                  json({{"ok", false}, {"width", 0}, {"height", 0}, {"rgb", "14650fb0739d0383"}}))
            << side;
    }
    EXPECT_NE(
        ErrorOf("CasingShader", {{"width", 1}, {"height", 1}, {"depth", 1}}).find("key 'lens_diameter'"),
        std::string::npos);
    // The number 1 does not pass for true.
    EXPECT_NE(ErrorOf("CasingShader",
                      {{"width", 1}, {"height", 1}, {"depth", 1}, {"lens_diameter", 0.1}, {"unbranded", 1}})
                  .find("type must be boolean"),
              std::string::npos);
}

TEST_F(L11CasingCases, SavedCasingsAreNumberedReadBackAndLeaveNoFile) {
    const fs::path tmp = fs::path(HALYX_TEST_OUTPUT_DIR) / "l11-casing-tmp";
    // Clears what an interrupted earlier run may have left, which would upset the emptiness check
    // further down.
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    // Holds to the end of the test, so the scratch folders of both saves are made under tmp.
    const common_ketra::testing::ScopedEnvironment tmpdir("TMPDIR", tmp.string());

    // The files of each case's private folder, listed before the folder goes.
    std::vector<std::vector<std::string>> written;
    WatchScratchFolderRemovals([&](const fs::path& folder) {
        std::vector<std::string>& names = written.emplace_back();
        // With an error code the iterator ends at once instead of throwing. An unreadable folder
        // then gives an empty list, which fails the comparison below.
        std::error_code ec;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
            names.push_back(entry.path().filename().string());
        }
    });
    // Other tests in the same process may have saved casings, so numbering is checked from the
    // present count: from 4, the two files end in _5 and _6.
    const std::uint32_t before = CasingFileCount();
    const json first = Call("CasingSave", json::object());
    EXPECT_EQ(CasingFileCount(), before + 1);
    const json second = Call("CasingSave", {{"body_w", 60}, {"lens_diam", 12}, {"lens_x", 5}});
    WatchScratchFolderRemovals({});
    EXPECT_EQ(CasingFileCount(), before + 2);
    const std::vector<std::vector<std::string>> numbered = {
        {"halyx_parity_l11_casing_" + std::to_string(before + 1) + ".png"},
        {"halyx_parity_l11_casing_" + std::to_string(before + 2) + ".png"}};
    // Compares folders and contents together: two removals in order, with exactly one file in
    // each.
    EXPECT_EQ(written, numbered);
    EXPECT_EQ(CasingFileName(before + 1), "halyx_parity_l11_casing_" + std::to_string(before + 1) + ".png");
    EXPECT_EQ(CasingFileName(1), "halyx_parity_l11_casing_1.png");
    // Must come before direct.png is written into the same folder.
    EXPECT_TRUE(fs::is_empty(tmp));

    // Stops here on failure, because a refused save answers with "ok" alone and the keys read
    // below would be absent.
    ASSERT_EQ(first["ok"], true) << first;
    EXPECT_EQ(first["height"], 2048);
    EXPECT_GT(first["file_bytes"].get<std::uint64_t>(), 0u);
    EXPECT_NE(first["rgb"], second["rgb"]);

    // The same casing written directly gives the same picture and the same file.
    CasingParams casing;
    // A default CasingParams corresponds to the empty input of the first save.
    const fs::path direct = tmp / "direct.png";
    ASSERT_TRUE(
        RenderCasingTexture(Filename::FromPath(direct), casing, ResolveProceduralCasingFrame(casing)));
    const auto bytes = maxon::IoReadFile(maxon::Url::FromFilename(Filename::FromPath(direct)));
    ASSERT_TRUE(bytes);
    // Compares the encoded file byte for byte, so the numbered file name must leave no trace in
    // it. The "rgb" check below compares the decoded pixels instead.
    EXPECT_EQ(first["file"], PixelDigest(bytes.GetValue()));
    EXPECT_EQ(first["file_bytes"], bytes.GetValue().size());
    BitmapHandle loaded(BaseBitmap::Alloc());
    ASSERT_EQ(loaded->Init(Filename::FromPath(direct)), ImageResult::Ok);
    EXPECT_EQ(first["rgb"], PixelDigest(BitmapRgbBytes(*loaded)));
    EXPECT_EQ(first["width"], loaded->GetBw());
    fs::remove_all(tmp);
}

TEST_F(L11CasingCases, AFailedSaveIsAnAnswerAFailedLoadAnError) {
    // Arms exactly one failure. The later call with 0 disarms it, so that an unused failure cannot
    // hit the next step.
    maxon::FailNextFileWrites(1);
    EXPECT_EQ(Call("CasingSave", json::object()), json({{"ok", false}}));
    maxon::FailNextFileWrites(0);
    // The write succeeds this time and the reading back fails, which the case raises as an error.
    maxon::FailNextFileReads(1);
    EXPECT_EQ(ErrorOf("CasingSave", json::object()), "the saved casing does not load");
    maxon::FailNextFileReads(0);
    EXPECT_NE(ErrorOf("CasingSave", {{"body_w", "80"}}).find("type must be number"), std::string::npos);
    // A temporary folder that cannot take the scratch folder: the file system's error.
    const common_ketra::testing::ScopedEnvironment tmpdir("TMPDIR", "/nonexistent/halyx");
    // The wording depends on the system, so only the presence of a message is checked.
    EXPECT_FALSE(ErrorOf("CasingSave", json::object()).empty());
}

TEST(L11FadeCasingNames, MatchExactly) {
    EXPECT_EQ(FindL11FadeCasingCase("BeamFadeAlpha"), &L11BeamFadeAlpha);
    EXPECT_EQ(FindL11FadeCasingCase("BeamFadeGradient"), &L11BeamFadeGradient);
    EXPECT_EQ(FindL11FadeCasingCase("BeamFadePrefRows"), &L11BeamFadePrefRows);
    EXPECT_EQ(FindL11FadeCasingCase("CasingShader"), &L11CasingShader);
    EXPECT_EQ(FindL11FadeCasingCase("CasingSave"), &L11CasingSave);
    // Another case of letters, a cut name, a name the lot answers elsewhere and an empty one: none
    // may match.
    for (const char* other : {"beamFadeAlpha", "CasingSav", "BeamFadeRamp", ""}) {
        EXPECT_EQ(FindL11FadeCasingCase(other), nullptr) << other;
    }
}

}  // namespace
}  // namespace cinema
