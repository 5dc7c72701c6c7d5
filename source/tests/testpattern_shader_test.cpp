/*
 * Checks the Test Pattern shader from registration to pixels. Settings live in the shader's
 * container; InitRender, or a bake or sampling helper, turns them into a TestCardState, and the
 * tests compare the shader's output with the card functions called directly on that same state.
 * Viewport samples, render samples, preview textures and bitmap fills are covered separately,
 * because they use different filter widths and styles. Stopped threads, missing data and foreign
 * shaders must give a failure result.
 */
#include "shader/testpattern_shader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <type_traits>

#include "host/document.h"
#include "host/material.h"
#include "host/output.h"
#include "image/test_card_fill_cache.h"
#include "image/test_card_params.h"
#include "shader/projector_texture_shader.h"
#include "shader/test_card_container.h"
#include "shader_fixture.h"
#include "halyx_build_paths.h"

namespace cinema {
namespace {

namespace ck = common_ketra;
namespace fs = std::filesystem;

class TestPatternShaderTest : public RegisteredShaders {
protected:
    ShaderPtr NewShader() { return ShaderPtr(BaseShader::Alloc(kTestPatternShaderId)); }
    // Returns the live state inside the node data, not a copy: a later InitRender or FreeRender
    // shows through the reference, which must not outlive the shader.
    static const ck::TestCardState& StateOf(BaseShader& s) {
        return s.GetNodeData<TestPatternShader>()->State();
    }
};

// Compares exactly, since the shader is expected to return the very numbers of the card functions
// and not merely close ones.
bool Same(const Vector& a, const ck::Rgb& b) {
    return a.x == b.r && a.y == b.g && a.z == b.b;
}
bool Same(const ck::Rgb& a, const ck::Rgb& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

TEST_F(TestPatternShaderTest, RegistersWithBannerDescriptionAndIcon) {
    // The registry and the captured output start empty, so the single line and the plugin found
    // below come from this call.
    PluginRegistry::Instance().Clear();
    maxon::ClearCapturedOutput();
    ASSERT_TRUE(RegisterTestPatternShader());
    const auto lines = maxon::CapturedOutput();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].channel, maxon::OutputChannel::Application);
    EXPECT_EQ(lines[0].text, "HalyxEngine: Test Pattern shader build 2026-09-17 (issue #68 numbered card)");
    EXPECT_NE(lines[0].file.find("testpattern_shader"), std::string::npos);
    const auto plugin = PluginRegistry::Instance().Find(PluginKind::Shader, kTestPatternShaderId);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->name.Utf8(), "Test Pattern");
    EXPECT_EQ(plugin->description.Utf8(), "Xtestpattern");
    EXPECT_EQ(plugin->flags, 0);
    EXPECT_NE(GetRegisteredIcon(kTestPatternShaderId), nullptr);

    // The description declares every card parameter with its type.
    const auto description = RegisteredDescription(kTestPatternShaderId);
    ASSERT_TRUE(description);
    // An id that is not declared gives an empty optional, which equals no kind, so a missing
    // parameter fails the comparison just as a wrong type does.
    const auto kindOf = [&](Int32 id) {
        for (const DescParameter& p : *description) {
            if (p.id == id) return std::optional<DescKind>(p.kind);
        }
        return std::optional<DescKind>();
    };
    for (const ck::TestCardField& f : ck::TestCardFields()) {
        // The kind is derived from the C++ type of the member, so the field table and the
        // description are held together; a type not named in the chain counts as text.
        const DescKind expected = std::visit(
            [](auto member) {
                using T = std::remove_cvref_t<decltype(std::declval<ck::TestCardParams>().*member)>;
                if constexpr (std::is_same_v<T, std::int32_t>) return DescKind::Integer;
                if constexpr (std::is_same_v<T, double>) return DescKind::Real;
                if constexpr (std::is_same_v<T, bool>) return DescKind::Bool;
                if constexpr (std::is_same_v<T, ck::Rgb>) return DescKind::Colour;
                return DescKind::Text;
            },
            f.member);
        EXPECT_EQ(kindOf(f.id), expected) << f.id;
    }
    // Each slot takes ten ids: the switch at +0, text or file at +1 and four numbers at +2 to +5.
    // For slot 2 the last numbers are therefore 1225 and 1275.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kindOf(1200 + 10 * i), DescKind::Bool);
        EXPECT_EQ(kindOf(1201 + 10 * i), DescKind::Text);
        EXPECT_EQ(kindOf(1250 + 10 * i), DescKind::Bool);
        EXPECT_EQ(kindOf(1251 + 10 * i), DescKind::Filename);
        for (int k = 2; k <= 5; ++k) {
            EXPECT_EQ(kindOf(1200 + 10 * i + k), DescKind::Real);
            EXPECT_EQ(kindOf(1250 + 10 * i + k), DescKind::Real);
        }
    }

    PluginRegistry::Instance().Clear();
    // With the first registration made to fail, the function must pass the failure on.
    PluginRegistry::Instance().FailNthRegistration(1);
    EXPECT_FALSE(RegisterTestPatternShader());
}

TEST_F(TestPatternShaderTest, InitWritesTheCardDefaults) {
    ShaderPtr shader = NewShader();
    ASSERT_TRUE(shader);
    ck::TestCardParams read;
    ASSERT_TRUE(ReadTestCardParams(shader.get(), read));
    EXPECT_EQ(read.name, "Projector 01");
    EXPECT_EQ(shader->GetDataInstance()->Size(), 99u);

    TestPatternShader data;
    EXPECT_FALSE(data.Init(nullptr, false));
    // Constructed directly and not through Alloc, so its container is still empty. Init for a
    // clone succeeds but writes nothing, which keeps defaults from covering values that a copy
    // brings along.
    BaseShader clone(kTestPatternShaderId);
    EXPECT_TRUE(data.Init(&clone, true));
    EXPECT_EQ(clone.GetDataInstance()->Size(), 0u);
    clone.RemoveDataInstance();
    EXPECT_FALSE(data.Init(&clone, false));
}

TEST_F(TestPatternShaderTest, RenderBuildsTheCardAndFreeDropsItsLayers) {
    ShaderPtr shader = NewShader();
    shader->GetDataInstance()->SetInt32(ck::card_id::kGridStep, 50);
    ASSERT_EQ(shader->InitRender(InitRenderStruct()), InitRenderResult::Ok);
    EXPECT_EQ(StateOf(*shader).layout.gridStep, 50.0);
    EXPECT_EQ(StateOf(*shader).textLayers.size(), 8u);
    EXPECT_EQ(StateOf(*shader).pictureLayers.size(), 3u);
    // FreeRender drops the text and picture layers but leaves the layout, so the grid step can
    // still be read afterwards.
    shader->FreeRender();
    EXPECT_TRUE(StateOf(*shader).textLayers.empty());
    EXPECT_TRUE(StateOf(*shader).pictureLayers.empty());
    EXPECT_EQ(StateOf(*shader).layout.gridStep, 50.0);
    // Without a container there are no settings to build from, and InitRender reports an error.
    shader->RemoveDataInstance();
    EXPECT_EQ(shader->InitRender(InitRenderStruct()), InitRenderResult::UnknownError);
}

TEST_F(TestPatternShaderTest, RenderFindsOverlayPicturesInTheDocumentFolder) {
    const fs::path folder = fs::path(HALYX_TEST_OUTPUT_DIR) / "testpattern-document";
    fs::remove_all(folder);
    fs::create_directories(folder / "tex");
    BitmapPtr logo = MakeBitmap(8, 8);
    ASSERT_EQ(logo->Save(Filename::FromPath(folder / "tex" / "logo.png"), kImageFormatPng), ImageResult::Ok);
    BaseDocument document;
    document.SetDocumentPath(Filename::FromPath(folder));
    ShaderPtr shader = NewShader();
    shader->GetDataInstance()->SetFilename(ck::card_id::kOverlayFile, Filename("/elsewhere/logo.png"));
    // The stored path leads nowhere, so without a document the layer stays inactive. The second
    // InitRender rebuilds the state with the document and finds the file by its name in the tex
    // folder.
    ASSERT_EQ(shader->InitRender(InitRenderStruct(nullptr)), InitRenderResult::Ok);
    EXPECT_FALSE(StateOf(*shader).pictureLayers[0].active);
    ASSERT_EQ(shader->InitRender(InitRenderStruct(&document)), InitRenderResult::Ok);
    EXPECT_TRUE(StateOf(*shader).pictureLayers[0].active);
    fs::remove_all(folder);
}

TEST_F(TestPatternShaderTest, OutputGivesTheCardColourOfTheSample) {
    ShaderPtr shader = NewShader();
    ASSERT_EQ(shader->InitRender(InitRenderStruct()), InitRenderResult::Ok);
    const ck::TestCardState& state = StateOf(*shader);
    const ck::TestCardLayout view = state.layout.ForViewport();
    // No volume data is set here, which makes these viewport samples; the render samples further
    // down set cd.vd.
    const auto sample = [&](double u, double v, double du, double dv) {
        ChannelData cd;
        cd.p = Vector(u, v, 0.0);
        cd.d = Vector(du, dv, 0.0);
        return shader->Sample(&cd);
    };
    const double W = state.layout.width, H = state.layout.height;
    // Wraps a coordinate into one card before scaling: u = 1.25 becomes 0.25 * 1920 = 480, and v =
    // -0.7 becomes 0.3 * 1080 = 324. Using floor keeps negative values repeating in the same
    // direction.
    const auto cardX = [&](double u) { return (u - std::floor(u)) * W; };
    const auto cardY = [&](double v) { return (v - std::floor(v)) * H; };
    // A point near a grid line, where a filter of 4 card pixels does not look like one of 2.5.
    double gridU = 0.0;
    // Stops at the first x where the two filters differ. If none is found, gridU stays 0 and the
    // assertion ends the test, since the samples below could not tell one filter from another.
    for (double x = 1.0; x < 200.0 && gridU == 0.0; x += 0.1) {
        if (!Same(ck::EvaluateTestCard(state, view, x, 540.0, 4.0),
                  ck::EvaluateTestCard(state, view, x, 540.0, 2.5))) {
            gridU = x / W;
        }
    }
    ASSERT_GT(gridU, 0.0);
    // Viewport samples: a filter of at least 2.5 card pixels (a 1920-pixel card in a 480-pixel texture: 4);
    // the card repeats in both directions.
    struct Case {
        double u, v, du, dv, filter;
    };
    // The filter is the delta times the card size, held between two limits: 1920 / 480 = 4 is
    // kept, 1920 / 1920 = 1 is raised to 2.5, and 0.02 * 1080 = 21.6 is cut to 8.
    for (const Case& c : {Case{gridU, 0.5, 1.0 / 480, 0.0, 4.0}, Case{gridU, 0.5, 1.0 / 1920, 0.0, 2.5},
                          Case{1.25, 0.3, 0.0, 0.0, 2.5}, Case{-0.25, -0.7, 0.0, 0.02, 8.0}}) {
        EXPECT_TRUE(Same(sample(c.u, c.v, c.du, c.dv),
                         ck::EvaluateTestCard(state, view, cardX(c.u), cardY(c.v), c.filter)))
            << c.u << " " << c.du;
    }
    // Exact equality works because 0.25 and 0.75 have exact binary forms, so wrapping adds no
    // rounding.
    EXPECT_EQ(sample(1.25, 0.3, 0, 0), sample(0.25, 0.3, 0, 0));
    EXPECT_EQ(sample(-0.25, 0.3, 0, 0), sample(0.75, 0.3, 0, 0));

    // Render samples without a light behind the slide: the card's own layout, at least 0.75 card pixels.
    VolumeData vd;
    ChannelData cd;
    cd.p = Vector(gridU, 0.5, 0.0);
    cd.vd = &vd;
    EXPECT_TRUE(
        Same(shader->Sample(&cd), ck::EvaluateTestCard(state, state.layout, cardX(gridU), 540.0, 0.75)));
    // Three card pixels are above the lower limit of 0.75, so the delta is used as it is.
    cd.d = Vector(3.0 / 1920, 0.0, 0.0);
    EXPECT_TRUE(
        Same(shader->Sample(&cd), ck::EvaluateTestCard(state, state.layout, cardX(gridU), 540.0, 3.0)));
    // A broken coordinate reads the card's corner.
    cd.p = Vector(std::nan(""), INFINITY, 0.0);
    cd.d = Vector();
    EXPECT_TRUE(Same(shader->Sample(&cd), ck::EvaluateTestCard(state, state.layout, 0.0, 0.0, 0.75)));
}

TEST_F(TestPatternShaderTest, RenderSampleWithoutDeltaUsesTheEstimatedFootprint) {
    ShaderPtr shader = NewShader();
    ASSERT_EQ(shader->InitRender(InitRenderStruct()), InitRenderResult::Ok);
    const ck::TestCardState& state = StateOf(*shader);
    // The scene supplies volume data from which a footprint can be estimated, unlike the bare
    // VolumeData of the test before. The estimate is 19.2 card pixels, a hundredth of the card's
    // 1920, and the colour is then an area sample and not a filtered point.
    SlideScene scene;
    ChannelData cd;
    cd.p = Vector(0.5, 0.5, 0.0);
    cd.vd = &scene.vd;
    const Vector area = shader->Sample(&cd);
    EXPECT_TRUE(Same(area, ck::SampleTestCardArea(state, 960.0, 540.0, 19.2)));
    // Guards the check above: if the point gave the same colour with the smallest filter, a lost
    // estimate would go unnoticed.
    EXPECT_FALSE(Same(area, ck::EvaluateTestCard(state, state.layout, 960.0, 540.0, 0.75)));
    // A texture delta from the host wins over the estimate.
    cd.d = Vector(1.0 / 1920, 0.0, 0.0);
    // A delta of 1 / 1920 is one card pixel, and the result comes from the point filter again.
    EXPECT_TRUE(Same(shader->Sample(&cd), ck::EvaluateTestCard(state, state.layout, 960.0, 540.0, 1.0)));
}

TEST_F(TestPatternShaderTest, PreviewSizeFollowsTheMaterial) {
    BaseDocument document;
    BaseMaterial* material = BaseMaterial::Alloc();
    document.InsertMaterial(material);
    // The Test Pattern shader sits below `depth` layer shaders of its material.
    const auto sizeAt = [&](Int32 choice, int depth, Int32 exponent, bool keep) {
        material->GetDataInstance()->SetInt32(kMaterialPreviewSize, choice);
        BaseShader* top = BaseShader::Alloc(kTestPatternShaderId);
        BaseShader* shader = top;
        if (depth > 0) {
            top = BaseShader::Alloc(1011123);
            BaseShader* parent = top;
            // The top layer already exists, so the loop starts at 1 and adds depth - 1 more; the
            // shader goes below the last one.
            for (int i = 1; i < depth; ++i) {
                BaseShader* next = BaseShader::Alloc(1011123);
                parent->InsertShader(next);
                parent = next;
            }
            parent->InsertShader(shader);
        }
        material->InsertShader(top);
        Int32 w = 0, h = 0;
        EXPECT_TRUE(TestPatternGLImageSize(shader, exponent, keep, w, h));
        BaseShader::Free(top);
        return std::pair(w, h);
    };
    using Size = std::pair<Int32, Int32>;
    // Exponent 0 gives a limit of 4096 here. Height follows the 16:9 card: 4096 * 1080 / 1920 =
    // 2304.
    EXPECT_EQ(sizeAt(0, 0, 0, false), Size(4096, 2304));  // a small card is scaled up to the limit
    EXPECT_EQ(sizeAt(0, 0, 11, false), Size(2048, 1152));
    EXPECT_EQ(sizeAt(10, 0, 11, false), Size(1024, 576));
    // Choice 1 asks for the card's own size, which the next case gives up because 1920 does not
    // fit into 2^10 = 1024.
    EXPECT_EQ(sizeAt(1, 0, 0, false), Size(1920, 1080));
    EXPECT_EQ(sizeAt(1, 0, 10, false), Size(1024, 576));    // keeping needs the card to fit the limit
    EXPECT_EQ(sizeAt(14, 0, 0, false), Size(16384, 9216));  // only a size: nothing is allocated here
    // Choice 5 is not used as 2^5 = 32; the result is the same as with choice 0.
    EXPECT_EQ(sizeAt(5, 0, 11, false), Size(2048, 1152));
    EXPECT_EQ(sizeAt(10, 7, 11, false), Size(1024, 576));   // the material is the eighth owner
    EXPECT_EQ(sizeAt(10, 8, 11, false), Size(2048, 1152));  // the ninth is too far

    ShaderPtr free = NewShader();
    // A width of 0 counts as 1. The height of 300 is above 2^8 = 256, so the card shrinks to 256
    // rows, and the width, about 0.85, is held at 1.
    free->GetDataInstance()->SetInt32(ck::card_id::kWidth, 0);
    free->GetDataInstance()->SetInt32(ck::card_id::kHeight, 300);
    Int32 w = 0, h = 0;
    ASSERT_TRUE(TestPatternGLImageSize(free.get(), 8, true, w, h));
    EXPECT_EQ(Size(w, h), Size(1, 256));
    ShaderPtr other(BaseShader::Alloc(kProjectorTextureShaderId));
    EXPECT_FALSE(TestPatternGLImageSize(other.get(), 8, true, w, h));
    EXPECT_FALSE(TestPatternGLImageSize(nullptr, 8, true, w, h));
}

TEST_F(TestPatternShaderTest, RenderTestCardFillsTheWindowOfTheCard) {
    ShaderPtr shader = NewShader();
    BitmapPtr bitmap = MakeBitmap(300, 40);
    // No InitRender comes first: the call builds the state from the shader's container itself.
    ASSERT_TRUE(RenderTestCard(shader.get(), bitmap.get(), -0.25, 0.0, 1.25, 1.0));
    // A column counts as black only when its full height is black, because the card itself may
    // contain black pixels.
    const auto columnIsBlack = [&](Int32 x) {
        for (Int32 y = 0; y < bitmap->GetBh(); ++y) {
            Int32 r = 0, g = 0, b = 0;
            bitmap->GetPixel(x, y, r, g, b);
            if (r + g + b != 0) return false;
        }
        return true;
    };
    int black = 0;
    for (Int32 x = 0; x < 300; ++x) black += columnIsBlack(x);
    // 1.5 card widths over 300 columns leave 50 columns outside on each side; the four checks
    // below pin the edges to the exact column.
    EXPECT_EQ(black, 100);
    EXPECT_TRUE(columnIsBlack(49));
    EXPECT_FALSE(columnIsBlack(50));
    EXPECT_FALSE(columnIsBlack(249));
    EXPECT_TRUE(columnIsBlack(250));

    // A bitmap without a size, a null bitmap, a foreign shader and a shader without data are
    // refused.
    BitmapPtr empty(BaseBitmap::Alloc());
    EXPECT_FALSE(RenderTestCard(shader.get(), empty.get(), 0, 0, 1, 1));
    EXPECT_FALSE(RenderTestCard(shader.get(), nullptr, 0, 0, 1, 1));
    ShaderPtr other(BaseShader::Alloc(kProjectorTextureShaderId));
    EXPECT_FALSE(RenderTestCard(other.get(), bitmap.get(), 0, 0, 1, 1));
    shader->RemoveDataInstance();
    EXPECT_FALSE(RenderTestCard(shader.get(), bitmap.get(), 0, 0, 1, 1));

    // A picture to look at.
    ShaderPtr card = NewShader();
    BitmapPtr look = MakeBitmap(960, 540);
    ASSERT_TRUE(RenderTestCard(card.get(), look.get(), 0, 0, 1, 1));
    fs::create_directories(HALYX_TEST_OUTPUT_DIR);
    look->Save(Filename::FromPath(fs::path(HALYX_TEST_OUTPUT_DIR) / "test_pattern_card.png"),
               kImageFormatPng);
}

TEST_F(TestPatternShaderTest, BitmapFillIsTheSameSerialParallelAndAfterALoopFailure) {
    ShaderPtr shader = NewShader();
    ASSERT_EQ(shader->InitRender(InitRenderStruct()), InitRenderResult::Ok);
    ck::TestCardRegion region;
    region.width = 96;
    region.height = 54;
    region.sRGB = 1;
    std::vector<std::uint8_t> expected(96 * 54 * 3);
    // The rows filled directly are the reference for the bitmap fills below.
    ck::FillTestCardRows(StateOf(*shader), region, 0, 54, expected.data());
    // Uses a new bitmap per call, so bytes of an earlier fill cannot hide a failed one. The loop
    // settings live outside the bitmap: the failure count is reset here, and the last call passes
    // false, which leaves loops parallel. EXPECT is used because ASSERT cannot stand in a lambda
    // that returns a value.
    const auto fill = [&](bool serial, int failLoops) {
        maxon::SetParallelLoopsSerial(serial);
        maxon::FailNextParallelLoops(failLoops);
        BitmapPtr bitmap = MakeBitmap(96, 54);
        EXPECT_TRUE(FillTestCardBitmap(StateOf(*shader), bitmap.get(), region, nullptr));
        maxon::FailNextParallelLoops(0);
        return bitmap->RgbBytes();
    };
    EXPECT_EQ(fill(false, 0), expected);
    EXPECT_EQ(fill(true, 0), expected);
    // One parallel loop is made to fail, yet the fill must still report success and give the same
    // bytes.
    EXPECT_EQ(fill(false, 1), expected);

    // A stop leaves the bitmap as it was.
    BaseThread stopped;
    stopped.RequestStop();
    BitmapPtr bitmap = MakeBitmap(96, 54);
    // The marked pixel makes the bitmap differ from a blank one, so even clearing it would be
    // noticed.
    bitmap->SetPixel(5, 5, 1, 2, 3);
    const auto before = bitmap->RgbBytes();
    EXPECT_FALSE(FillTestCardBitmap(StateOf(*shader), bitmap.get(), region, &stopped));
    EXPECT_EQ(bitmap->RgbBytes(), before);
    BaseThread running;
    EXPECT_TRUE(FillTestCardBitmap(StateOf(*shader), bitmap.get(), region, &running));
    EXPECT_EQ(bitmap->RgbBytes(), expected);
    // A region that does not match the bitmap fills nothing.
    region.width = 95;
    EXPECT_FALSE(FillTestCardBitmap(StateOf(*shader), bitmap.get(), region, nullptr));
}

TEST_F(TestPatternShaderTest, RepeatedPreviewIsACopyOfTheCachedFill) {
    ShaderPtr shader = NewShader();
    BitmapPtr first = MakeBitmap(80, 45);
    ASSERT_TRUE(BakeTestPatternGLImage(shader.get(), first.get(), true));
    // Taken after the first bake, so the checks count changes and do not depend on what earlier
    // tests left in the shared cache.
    const ck::ByteCacheStats before = ck::TestCardFillCache().Stats();
    BitmapPtr again = MakeBitmap(80, 45);
    ASSERT_TRUE(BakeTestPatternGLImage(shader.get(), again.get(), true));
    EXPECT_EQ(ck::TestCardFillCache().Stats().hits, before.hits + 1);
    EXPECT_EQ(again->RgbBytes(), first->RgbBytes());
    // A changed setting fills anew.
    shader->GetDataInstance()->SetBool(ck::card_id::kInvert, true);
    BitmapPtr inverted = MakeBitmap(80, 45);
    ASSERT_TRUE(BakeTestPatternGLImage(shader.get(), inverted.get(), true));
    // Compared with the count before the repeated bake, so this also shows that the repeat caused
    // no miss.
    EXPECT_EQ(ck::TestCardFillCache().Stats().misses, before.misses + 1);
    EXPECT_NE(inverted->RgbBytes(), first->RgbBytes());
}

TEST_F(TestPatternShaderTest, ViewportTextureIsTheWholeCardInViewportStyle) {
    ShaderPtr shader = NewShader();
    for (bool srgb : {false, true}) {
        BitmapPtr bitmap = MakeBitmap(64, 36);
        ASSERT_TRUE(BakeTestPatternGLImage(shader.get(), bitmap.get(), srgb));
        // One change is announced per bake, so the host learns of the new pixels exactly once.
        EXPECT_EQ(bitmap->GetChangeCount(), 1u);
        ck::TestCardRegion region;
        region.width = 64;
        region.height = 36;
        region.viewportStyle = 1;
        region.sRGB = srgb;
        std::vector<std::uint8_t> expected(64 * 36 * 3);
        // The state is read after the bake because the bake builds it; no InitRender is called in
        // this test.
        ck::FillTestCardRows(StateOf(*shader), region, 0, 36, expected.data());
        EXPECT_EQ(bitmap->RgbBytes(), expected) << srgb;
    }
    // The host's preview of a material whose preview size is 2^6.
    BaseDocument document;
    BaseMaterial* material = BaseMaterial::Alloc();
    document.InsertMaterial(material);
    material->GetDataInstance()->SetInt32(kMaterialPreviewSize, 6);
    // Ownership passes to the material here, so the smart pointer must let go; from now on the
    // shader is reached through GetFirstShader.
    material->InsertShader(shader.release());
    BitmapPtr preview(RenderShaderPreview(material->GetFirstShader(), &document, 9, nullptr, true));
    ASSERT_TRUE(preview);
    // 2^6 = 64 columns, and 64 * 1080 / 1920 = 36 rows.
    EXPECT_EQ(preview->GetBw(), 64);
    EXPECT_EQ(preview->GetBh(), 36);

    // A stopped viewport thread: false, the bitmap untouched and not announced.
    BaseThread stopped;
    stopped.RequestStop();
    BitmapPtr bitmap = MakeBitmap(64, 36);
    TestPatternShader& data = *material->GetFirstShader()->GetNodeData<TestPatternShader>();
    // Called on the node data directly, because the bake helper takes no thread to stop.
    EXPECT_FALSE(
        data.InitGLImage(material->GetFirstShader(), &document, &stopped, bitmap.get(), false, 0, true));
    EXPECT_EQ(bitmap->GetChangeCount(), 0u);
    EXPECT_TRUE(
        std::all_of(bitmap->RgbBytes().begin(), bitmap->RgbBytes().end(), [](auto v) { return v == 0; }));
    BitmapPtr empty(BaseBitmap::Alloc());
    EXPECT_FALSE(BakeTestPatternGLImage(material->GetFirstShader(), empty.get(), true));
    EXPECT_FALSE(BakeTestPatternGLImage(material->GetFirstShader(), nullptr, true));
}

TEST_F(TestPatternShaderTest, LayoutAndSamplesForOtherParts) {
    ShaderPtr shader = NewShader();
    shader->GetDataInstance()->SetInt32(ck::card_id::kWidth, 1280);
    shader->GetDataInstance()->SetVector(ck::card_id::kBackgroundColour, Vector(0.1, 0.2, 0.3));
    ck::TestCardLayout layout;
    // The layout is available without a render being prepared, and it reflects the width and
    // colour just set.
    ASSERT_TRUE(CardParams(shader.get(), layout));
    EXPECT_EQ(layout.width, 1280.0);
    EXPECT_TRUE(Same(layout.backgroundColour, ck::Rgb{0.1, 0.2, 0.3}));

    // x and y are card pixels and z is the filter width in card pixels, not a depth.
    const std::vector<Vector> points = {Vector(100.2, 540, 0.5), Vector(640, 540, 12), Vector(3, 3, 4)};
    // The leftover entry in direct must be replaced and not appended to, which the size check of 3
    // shows.
    std::vector<Vector> direct{Vector(9, 9, 9)}, preview;
    ASSERT_TRUE(CardSamples(shader.get(), points, false, direct));
    ASSERT_TRUE(CardSamples(shader.get(), points, true, preview));
    ASSERT_EQ(direct.size(), 3u);
    ASSERT_EQ(preview.size(), 3u);
    const ck::TestCardState& state = StateOf(*shader);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_TRUE(Same(direct[i], ck::SampleTestCardArea(state, points[i].x, points[i].y, points[i].z)));
        ChannelData cd;
        // Turns card pixels back into texture coordinates: x = 640 on a 1280-wide card is u = 0.5.
        // The height is still the default 1080, and dividing the filter by each side keeps it z
        // card pixels in both directions.
        cd.p = Vector(points[i].x / 1280, points[i].y / 1080, 0);
        cd.d = Vector(points[i].z / 1280, points[i].z / 1080, 0);
        EXPECT_EQ(preview[i], shader->Sample(&cd));
    }
    // The preview filter shows somewhere.
    EXPECT_TRUE(direct != preview);

    // A foreign shader or a null one has no card settings, so both helpers refuse it.
    ShaderPtr other(BaseShader::Alloc(kProjectorTextureShaderId));
    EXPECT_FALSE(CardParams(other.get(), layout));
    EXPECT_FALSE(CardSamples(other.get(), points, false, direct));
    EXPECT_FALSE(CardParams(nullptr, layout));
}

}  // namespace
}  // namespace cinema
