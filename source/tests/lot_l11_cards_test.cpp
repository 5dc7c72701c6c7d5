/*
 * Checks the test-card cases of lot "L11", which are looked up by name and answer with sizes,
 * texts, layouts, colours or pixel digests in JSON. A table covers fixed answers and refusals;
 * later tests set up a shader of their own with the same settings, call the drawing functions
 * directly and expect the case to give identical results. The rest deals with scratch files,
 * refused allocations and a missing shader plugin. Failure counters, the plugin registry and
 * TMPDIR are shared by the whole process, so the order of steps inside those tests matters.
 */
#include "function_catalogue/lot_l11_cards.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "halyx_build_paths.h"
#include "image/test_card_raster.h"
#include "json/picture_json.h"
#include "shader/testpattern_shader.h"
#include "shader_fixture.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;
namespace ck = common_ketra;
using nlohmann::json;

class L11TestCards : public RegisteredShaders {
protected:
    // The answer of a case, or its error text prefixed with "error: ".
    static json Run(const char* name, const json& input) {
        // An unknown name gives a null function. Returning a text for it makes the comparison fail
        // with a readable message, where calling it would crash.
        const L11CardCase run = FindL11TestCardCase(name);
        if (!run) return "no case";
        json out;
        try {
            run(out, input);
        } catch (const std::exception& e) {
            return std::string("error: ") + e.what();
        }
        return out;
    }
    // Text input is parsed first. A string literal prefers this overload to a conversion to JSON,
    // which would pass the text on as a plain JSON string.
    static json Run(const char* name, const char* input) { return Run(name, json::parse(input)); }
};

// The bake sizes keep the card's proportions: an edge of 1024 gives 1024 x 576 for 1920 x 1080,
// and an edge of 2 gives 2 x 1, as 1.125 becomes 1. An edge of 1 does not mean one pixel but gives
// 4096 x 2304. With "no_scale" a card is never enlarged, so 4096 leaves it at 1920 x 1080, while
// 1024 still shrinks it.
TEST_F(L11TestCards, CaseTable) {
    struct Case {
        const char* name;
        const char* input;
        json expected;
    };
    // Shared by the edges that are no power of two from 1 to 16384: 0, negative values, 3 and
    // 6000, but also 32768, which is a power of two and too large.
    const char* power = "error: C4D takes a power of two edge";
    // An error the JSON library words itself: only that it is reported is checked.
    const json kJsonLibraryError = "error: (the JSON library's own text)";
    // The ratio text is the given pair if both parts are set, as in 4:3. Otherwise the display
    // size is reduced by its greatest common divisor: 1920 x 1080 by 120 to 16:9, and 1920 x 1200
    // by 240 to 8:5, even though "ratio_w" is 4 there.
    const std::vector<Case> cases = {
        // Viewport texture sizes: an exponent k for the edges 2^k, k = 0 .. 14.
        {"CardBakeSize",
         R"({"disp_w": 1920, "disp_h": 1080, "max_edge": 1, "no_scale": false})",
         {{"size", {4096, 2304}}}},
        {"CardBakeSize",
         R"({"disp_w": 1920, "disp_h": 1080, "max_edge": 2, "no_scale": false})",
         {{"size", {2, 1}}}},
        {"CardBakeSize",
         R"({"disp_w": 1920, "disp_h": 1080, "max_edge": 1024, "no_scale": false})",
         {{"size", {1024, 576}}}},
        {"CardBakeSize",
         R"({"disp_w": 1920, "disp_h": 1080, "max_edge": 1024, "no_scale": true})",
         {{"size", {1024, 576}}}},
        {"CardBakeSize",
         R"({"disp_w": 1920, "disp_h": 1080, "max_edge": 4096, "no_scale": true})",
         {{"size", {1920, 1080}}}},
        {"CardBakeSize",
         R"({"disp_w": 1920, "disp_h": 1080, "max_edge": 16384, "no_scale": false})",
         {{"size", {16384, 9216}}}},
        {"CardBakeSize",
         R"({"disp_w": 1000.7, "disp_h": 500, "max_edge": 512, "no_scale": true})",
         {{"size", {512, 256}}}},
        {"CardBakeSize", R"({"disp_w": 1920, "disp_h": 1080, "max_edge": 0, "no_scale": false})", power},
        {"CardBakeSize", R"({"disp_w": 1920, "disp_h": 1080, "max_edge": 3, "no_scale": false})", power},
        {"CardBakeSize", R"({"disp_w": 1920, "disp_h": 1080, "max_edge": 6000, "no_scale": false})", power},
        {"CardBakeSize", R"({"disp_w": 1920, "disp_h": 1080, "max_edge": 32768, "no_scale": false})", power},
        {"CardBakeSize", R"({"disp_w": 1920, "disp_h": 1080, "max_edge": -8, "no_scale": false})", power},
        {"CardBakeSize", R"({"disp_w": 1920, "disp_h": 1080, "max_edge": 64, "no_scale": 1})",
         kJsonLibraryError},
        {"CardBakeSize", R"({"disp_w": 1920, "disp_h": 1080, "max_edge": 64, "no_scale": "yes"})",
         kJsonLibraryError},
        {"CardBakeSize", R"({"disp_h": 1080, "max_edge": 64, "no_scale": true})", kJsonLibraryError},
        {"CardBakeSize", R"({"disp_w": [1], "disp_h": 1080, "max_edge": 64, "no_scale": true})",
         kJsonLibraryError},
        // The aspect-ratio text.
        {"CardRatioText",
         R"({"disp_h": 1080, "disp_w": 1920, "ratio_h": 0, "ratio_w": 0})",
         {{"value", "16:9"}}},
        {"CardRatioText",
         R"({"disp_h": 1080, "disp_w": 1920, "ratio_h": 3, "ratio_w": 4})",
         {{"value", "4:3"}}},
        {"CardRatioText",
         R"({"disp_h": 1200, "disp_w": 1920, "ratio_h": 0, "ratio_w": 4})",
         {{"value", "8:5"}}},
        {"CardRatioText", R"({"disp_h": 1080, "disp_w": 1920, "ratio_h": 0})", kJsonLibraryError},
        // The resolved layout.
        {"CardParams",
         R"({"settings": {}})",
         {{"width", 1920.0},
          {"height", 1080.0},
          {"line_width", 1.0},
          {"grid_step", 100.0},
          {"circle_skip", 1},
          {"arrow_height", 60.0},
          {"arrow_border", 1.0},
          {"shows", {true, true, true, true, true, true, true, true}},
          {"colors",
           json::parse(
               "[[0.25,0.25,0.25],[1.0,0.0,1.0],[1.0,0.0,1.0],[1.0,1.0,1.0],[0.0,0.0,1.0],"
               "[1.0,1.0,1.0],[1.0,0.0,1.0],[0.0,0.0,1.0],[1.0,0.0,0.0],[0.0,1.0,0.0],[0.0,0.0,1.0]]")}}},
        {"CardParams", R"({"settings": {"zz": 1}})", "error: unknown card setting zz"},
        {"CardParams", R"({})", kJsonLibraryError},
        // Colour samples.
        {"CardSamples", R"({"settings": {}, "points": []})", {{"rgb", json::array()}}},
        {"CardSamples", R"({"settings": {}, "points": [[1, 2]]})", kJsonLibraryError},
        {"CardSamples", R"({"settings": {}, "points": [], "preview": 1})", kJsonLibraryError},
        // Rendered pixels: sizes, modes and encodings.
        {"RenderTestCard", R"({"settings": {"disp_w": 64, "disp_h": 32}, "mode": "render"})",
         "error: unknown mode render"},
        {"RenderTestCard", R"({"settings": {"disp_w": 64, "disp_h": 32}, "linear": false})",
         "error: C4D bakes a render region from linear, sRGB-encoded only"},
        {"RenderTestCard", R"({"settings": {"disp_w": 64, "disp_h": 32}, "encoding": "Linear"})",
         "error: C4D bakes a render region from linear, sRGB-encoded only"},
        {"RenderTestCard",
         R"({"settings": {"disp_w": 64, "disp_h": 32}, "mode": "Preview", "window": [0, 0, 0.5, 1]})",
         "error: C4D bakes its viewport texture over the whole card only"},
        {"RenderTestCard",
         R"({"settings": {"disp_w": 64, "disp_h": 32}, "mode": "Preview", "encoding": "Linear"})",
         "error: C4D ties the viewport encoding to the linear workflow"},
        {"RenderTestCard",
         R"({"settings": {"disp_w": 64, "disp_h": 32}, "mode": "Preview", "linear": false})",
         "error: C4D ties the viewport encoding to the linear workflow"},
        {"RenderTestCard", R"({"settings": {"disp_w": 64, "disp_h": 32}, "probes": [[64, 31]]})",
         "error: invalid vector subscript"},
        {"RenderTestCard", R"({"settings": {"disp_w": 64, "disp_h": 32}, "probes": [[-1, 1]]})",
         "error: invalid vector subscript"},
        {"RenderTestCard", R"({"settings": {"disp_w": 64, "disp_h": 32}, "probes": [[0, -1]]})",
         "error: invalid vector subscript"},
        {"RenderTestCard", R"({"settings": {"disp_w": 64, "disp_h": 32}, "window": [0, 0, 1]})",
         kJsonLibraryError},
    };
    for (const Case& c : cases) {
        const json got = Run(c.name, c.input);
        // The marker stands for any error of the JSON library, whose wording may differ between
        // its versions, so it is never compared as text.
        if (c.expected == kJsonLibraryError) {
            // This must be fatal: reading a string from an answer of another type would throw and
            // end the whole table.
            ASSERT_TRUE(got.is_string()) << c.name << " " << c.input;
            // The prefix "error: " has 7 characters, so a longer text means that the library's own
            // message is not empty.
            EXPECT_GT(got.get<std::string>().size(), 7u) << c.name << " " << c.input;
            EXPECT_EQ(got.get<std::string>().rfind("error: ", 0), 0u) << c.name << " " << c.input;
        } else {
            EXPECT_EQ(got, c.expected) << c.name << " " << c.input;
        }
    }
}

// Settings that are left out keep their defaults, while the pixel scale multiplies line widths,
// steps and arrows, whether they are given or default.
TEST_F(L11TestCards, LayoutFollowsTheSettings) {
    const json out = Run("CardParams", R"({"settings": {"pixel_scale": 2, "line_width": 1.5, "grid_step": 50,
        "disp_w": 1280, "show_grid": false, "bg": [1, 0, 0], "circle": [[0, 1, 1]], "circle_skip": 3}})");
    EXPECT_EQ(out["width"], 1280.0);
    // 1.5 x 2 = 3. The grid step goes from 50 to 100, and the default arrow height and border from
    // 60 and 1 to 120 and 2.
    EXPECT_EQ(out["line_width"], 3.0);
    EXPECT_EQ(out["grid_step"], 100.0);
    EXPECT_EQ(out["arrow_height"], 120.0);
    EXPECT_EQ(out["arrow_border"], 2.0);
    // A count, not a length, so the scale of 2 leaves it at 3. The card's width above is not
    // scaled either.
    EXPECT_EQ(out["circle_skip"], 3);
    EXPECT_EQ(out["shows"][3], false);
    // The background is the first of the eleven colours. The circle colours start at index 8, so
    // the single one given replaces the first of them.
    EXPECT_EQ(out["colors"][0], json::parse("[1.0, 0.0, 0.0]"));
    EXPECT_EQ(out["colors"][8], json::parse("[0.0, 1.0, 1.0]"));
}

TEST_F(L11TestCards, SamplesAreTheCardsColours) {
    const json input = json::parse(
        R"({"settings": {"disp_w": 800, "disp_h": 600}, "points": [[400, 300, 1], [13.5, 7, 9.5], [100, 1, 0.5]]})");
    const json direct = Run("CardSamples", input);
    // The first input has no "preview" key and is later compared with a direct call that passes
    // false, which fixes the default.
    json withPreview = input;
    withPreview["preview"] = true;
    const json preview = Run("CardSamples", withPreview);
    ShaderPtr shader(BaseShader::Alloc(kTestPatternShaderId));
    // These two ids receive the values that the input gives as "disp_w" and "disp_h", so this
    // shader and the one made inside the case draw the same card.
    shader->GetDataInstance()->SetInt32(1077, 800);
    shader->GetDataInstance()->SetInt32(1078, 600);
    std::vector<Vector> points, expectedDirect, expectedPreview;
    for (const json& p : input["points"])
        points.emplace_back(p[0].get<double>(), p[1].get<double>(), p[2].get<double>());
    // Fatal on failure, because the loop below indexes both result lists.
    ASSERT_TRUE(CardSamples(shader.get(), points, false, expectedDirect));
    ASSERT_TRUE(CardSamples(shader.get(), points, true, expectedPreview));
    ASSERT_EQ(direct["rgb"].size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Exact equality is intended: the case must pass on the colours of the direct call without
        // rounding them.
        EXPECT_EQ(direct["rgb"][i],
                  json::array({expectedDirect[i].x, expectedDirect[i].y, expectedDirect[i].z}));
        EXPECT_EQ(preview["rgb"][i],
                  json::array({expectedPreview[i].x, expectedPreview[i].y, expectedPreview[i].z}));
    }
    // If both modes gave the same colours at these points, the comparisons above could not show
    // whether the flag has any effect.
    EXPECT_NE(direct, preview);
}

TEST_F(L11TestCards, RenderedPixelsTheirSizesAndProbes) {
    const json four =
        Run("RenderTestCard", R"({"settings": {"disp_w": 64, "disp_h": 32}, "probes": [[63, 31], [0, 0]]})");
    ASSERT_TRUE(four.is_object()) << four;
    // 64 x 32 pixels of 4 bytes each, as four channels are the default. The three-channel run
    // below gives 6144.
    EXPECT_EQ(four["bytes"], 8192u);
    ASSERT_EQ(four["probes"].size(), 2u);
    // A probe returns the bytes of one pixel. [63, 31] is the last pixel of the card; a column of
    // 64 is refused in the case table.
    EXPECT_EQ(four["probes"][0].size(), 4u);
    EXPECT_EQ(four["probes"][0][3], 255);
    const json three =
        Run("RenderTestCard",
            R"({"settings": {"disp_w": 64, "disp_h": 32}, "channels": 3, "probes": [[63, 31]]})");
    EXPECT_EQ(three["bytes"], 6144u);
    EXPECT_EQ(three["probes"][0],
              json::array({four["probes"][0][0], four["probes"][0][1], four["probes"][0][2]}));
    // A width without a height falls back to the display size for both.
    const json fallback =
        Run("RenderTestCard", R"({"settings": {"disp_w": 64, "disp_h": 32}, "width": 100, "height": 0})");
    EXPECT_EQ(fallback["bytes"], 8192u);
    // Equal digests show that the same picture was drawn, not just one of the same size. They also
    // show that asking for probes leaves the digest as it is.
    EXPECT_EQ(fallback["fnv1a64"], four["fnv1a64"]);
    const json sized = Run("RenderTestCard", R"({"settings": {}, "width": 40, "height": 30, "channels": 3})");
    // With both sizes given they replace the display size: 40 x 30 x 3 = 3600.
    EXPECT_EQ(sized["bytes"], 3600u);

    // The digest is that of the shader's own render of the card into a bitmap, rows top first.
    ShaderPtr shader(BaseShader::Alloc(kTestPatternShaderId));
    // The same card as in the JSON inputs of this test, set directly on the shader.
    shader->GetDataInstance()->SetInt32(1077, 64);
    shader->GetDataInstance()->SetInt32(1078, 32);
    BitmapPtr bitmap = MakeBitmap(64, 32);
    // The window covers the middle half of the card's width and its full height, but still fills
    // all 64 x 32 pixels, so the card appears stretched. The case takes the window as the same
    // four numbers in the same order.
    ASSERT_TRUE(RenderTestCard(shader.get(), bitmap.get(), 0.25, 0, 0.75, 1));
    EXPECT_EQ(
        Run("RenderTestCard",
            R"({"settings": {"disp_w": 64, "disp_h": 32}, "channels": 3, "window": [0.25, 0, 0.75, 1]})")
            ["fnv1a64"],
        PixelDigest(BitmapRgbBytes(*bitmap)));
    // Preview mode accepts only matching pairs: linear with "LinearToSRGB", not linear with
    // "None". The case table shows other pairs being refused.
    for (bool linear : {false, true}) {
        // Bakes into the bitmap used above and replaces its pixels, so the digest must be taken
        // before the next round.
        ASSERT_TRUE(BakeTestPatternGLImage(shader.get(), bitmap.get(), linear));
        json input = {{"settings", {{"disp_w", 64}, {"disp_h", 32}}},
                      {"mode", "Preview"},
                      {"channels", 3},
                      {"linear", linear},
                      {"encoding", linear ? "LinearToSRGB" : "None"}};
        EXPECT_EQ(Run("RenderTestCard", input)["fnv1a64"], PixelDigest(BitmapRgbBytes(*bitmap))) << linear;
    }
}

TEST_F(L11TestCards, PicturesOfACaseAreGoneWhenItEnds) {
    // An empty folder of its own serves as TMPDIR, so a file left in it can only come from the two
    // runs below.
    const fs::path tmp = fs::path(HALYX_TEST_OUTPUT_DIR) / "l11-tmp";
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    const char* old = std::getenv("TMPDIR");
    // The value is copied before it is changed, since setenv may invalidate the pointer that
    // getenv returned. After that the old pointer only tells whether the variable was set.
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    const json plain = Run("RenderTestCard", R"({"settings": {"disp_w": 64, "disp_h": 32}})");
    const json pictured = Run("RenderTestCard", R"({"settings": {"disp_w": 64, "disp_h": 32,
        "images": [{"picture": {"w": 16, "h": 16}, "x": 0.5, "y": 0.5, "size": 0.5}]}})");
    // Restored before the first fatal check, which would otherwise leave the test with TMPDIR
    // still changed for the tests after it. A variable that was not set is removed again, not set
    // to an empty text.
    if (old) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    ASSERT_TRUE(pictured.is_object()) << pictured;
    // Shows that the picture was really drawn into the card. Without this, an empty folder could
    // simply mean that no scratch file had ever been written.
    EXPECT_NE(plain["fnv1a64"], pictured["fnv1a64"]);
    EXPECT_TRUE(fs::is_empty(tmp));
    fs::remove_all(tmp);
}

TEST_F(L11TestCards, FailuresOfTheScratchObjects) {
    // The refusal strikes the next shader allocation, which is the scratch shader the case makes
    // for itself.
    FailNextShaderAllocations(1);
    EXPECT_EQ(Run("CardParams", R"({"settings": {}})"), "error: no Test Pattern shader");
    // The ratio text makes no shader: the refusal is still waiting for the next allocation.
    FailNextShaderAllocations(1);
    EXPECT_EQ(Run("CardRatioText", R"({"disp_h": 1080, "disp_w": 1920, "ratio_h": 0, "ratio_w": 0})"),
              json({{"value", "16:9"}}));
    // This allocation takes the waiting refusal, which proves that the ratio case made no shader
    // and also clears the way for the checks below.
    EXPECT_EQ(BaseShader::Alloc(kTestPatternShaderId), nullptr);
    FailNextBitmapAllocations(1);
    EXPECT_EQ(Run("RenderTestCard", R"({"settings": {"disp_w": 64, "disp_h": 32}})"), "error: no bitmap");
    // No refusal is set here, as the previous call used it up; a width of 40000 is turned down for
    // its size alone and gives the same text.
    EXPECT_EQ(
        Run("RenderTestCard", R"({"settings": {"disp_w": 64, "disp_h": 32}, "width": 40000, "height": 2})"),
        "error: no bitmap");

    // Without the shader plugin the scratch shader is a plain one that answers nothing.
    PluginRegistry::Instance().Clear();
    // The registry is a single shared object, so after it has been cleared no call in this test
    // finds the card shader. Checks that need it have to stand above this point.
    EXPECT_EQ(Run("CardParams", R"({"settings": {}})"), "error: no parameters");
    EXPECT_EQ(Run("CardSamples", R"({"settings": {}, "points": []})"), "error: no samples");
    EXPECT_EQ(Run("CardBakeSize", R"({"disp_w": 64, "disp_h": 32, "max_edge": 64, "no_scale": true})"),
              "error: GetGLImageSize failed");
    // The scratch shader and the bitmap can still be made, so the failure appears one step later,
    // in the drawing. Render and preview modes draw through different functions and therefore
    // report different texts.
    EXPECT_EQ(Run("RenderTestCard", R"({"settings": {"disp_w": 64, "disp_h": 32}})"),
              "error: TestPatternBakeRegion failed");
    EXPECT_EQ(Run("RenderTestCard", R"({"settings": {"disp_w": 64, "disp_h": 32}, "mode": "Preview"})"),
              "error: InitGLImage failed");
}

// The lookup needs no registered shaders, so this suite works without the fixture. It has a name
// of its own because GoogleTest does not allow TEST and TEST_F in one suite.
TEST(L11TestCardNames, MatchExactly) {
    EXPECT_EQ(FindL11TestCardCase("CardParams"), &L11CardParams);
    EXPECT_EQ(FindL11TestCardCase("CardSamples"), &L11CardSamples);
    EXPECT_EQ(FindL11TestCardCase("CardBakeSize"), &L11CardBakeSize);
    EXPECT_EQ(FindL11TestCardCase("CardRatioText"), &L11CardRatioText);
    EXPECT_EQ(FindL11TestCardCase("RenderTestCard"), &L11RenderTestCard);
    // Another letter case, a longer name, a shorter one and an empty one must all miss: neither a
    // prefix nor a similar spelling is enough.
    for (const char* other :
         {"cardparams", "CardParamsX", "CardSample", "", "RenderTestcard", "CardModelBehind"}) {
        EXPECT_EQ(FindL11TestCardCase(other), nullptr) << other;
    }
}

}  // namespace
}  // namespace cinema
