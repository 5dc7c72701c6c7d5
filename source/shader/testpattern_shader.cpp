/*
 * Draws the test card as a host shader and gives other code the same card as pixels, layout or
 * colour samples. Build is the common step: it fills state_ from the container, derives the
 * viewport layout and makes two samplers, which Output reads for each sample until FreeRender
 * drops them. The bitmap functions pass a built state to FillTestCardPixels, which looks in the
 * fill cache first and otherwise fills bands of rows in parallel. Build writes the shader's
 * members without a lock, so it must not overlap with Output on the same shader.
 */
#include "shader/testpattern_shader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "host/description.h"
#include "host/document.h"
#include "host/icons.h"
#include "host/material.h"
#include "host/output.h"
#include "host/parallel.h"
#include "host/plugins.h"
#include "image/test_card_fill_cache.h"
#include "image/test_card_params.h"
#include "resources/command_icons.h"
#include "shader/render_footprint.h"
#include "shader/test_card_builder.h"
#include "shader/test_card_container.h"

namespace cinema {

namespace ck = common_ketra;

namespace {

constexpr const char* kDescription = "Xtestpattern";
// Rows a worker fills at a time: enough to share the fill's preparation, few enough to spread the card.
constexpr Int64 kRowsPerBand = 16;
// Levels a shader may sit below its material (layer and filter shaders) and still find its preview size.
constexpr int kMaterialSearchDepth = 8;

Vector ToVector(const ck::Rgb& c) {
    return Vector(c.r, c.g, c.b);
}

Filename DocumentFolder(const BaseDocument* document) {
    return document ? document->GetDocumentPath() : Filename();
}

// The type is compared before the node data is taken as a TestPatternShader, so another kind of
// shader gives null.
TestPatternShader* PatternOf(BaseShader* shader) {
    if (!shader || shader->GetType() != kTestPatternShaderId) return nullptr;
    return shader->GetNodeData<TestPatternShader>();
}

// The material the shader belongs to, up to kMaterialSearchDepth owners up.
const BaseMaterial* OwningMaterial(const BaseShader& shader) {
    const BaseList2D* owner = shader.GetOwner();
    // For a shader inside a layer shader of a material, step 1 sees the layer and step 2 the
    // material. An owner that is neither a shader nor a material ends the search.
    for (int step = 1; owner && step <= kMaterialSearchDepth; ++step) {
        if (const auto* material = dynamic_cast<const BaseMaterial*>(owner)) return material;
        const auto* up = dynamic_cast<const BaseShader*>(owner);
        owner = up ? up->GetOwner() : nullptr;
    }
    return nullptr;
}

}  // namespace

NodeData* TestPatternShader::Alloc() {
    return new (std::nothrow) TestPatternShader();
}

TestPatternShader::~TestPatternShader() {
    // FreeRender ignores its argument, so null will do here.
    FreeRender(nullptr);
}

bool TestPatternShader::Init(GeListNode* node, bool is_clone_init) {
    if (!node) return false;
    // A clone takes its settings from the shader it is copied from, so no defaults are written.
    if (is_clone_init) return true;
    auto* list = dynamic_cast<BaseList2D*>(node);
    BaseContainer* container = list ? list->GetDataInstance() : nullptr;
    if (!container) return false;
    WriteTestCardDefaults(*container);
    return true;
}

// The order matters: the viewport layout comes from the layout just built, and both samplers are
// made from the new state. Only a missing container gives false; when the card build itself fails,
// the samplers are made from a state without layers.
bool TestPatternShader::Build(const BaseShader& shader, const BaseDocument* document, bool linearPictures) {
    const BaseContainer* container = shader.GetDataInstance();
    if (!container) return false;
    BuildTestCard(state_, *container, DocumentFolder(document), linearPictures);
    viewportLayout_ = state_.layout.ForViewport();
    renderSampler_ = ck::ShareTestCardSampler(state_, state_.layout, true);
    viewportSampler_ = ck::ShareTestCardSampler(state_, viewportLayout_, false);
    return true;
}

InitRenderResult TestPatternShader::InitRender(BaseShader* shader, const InitRenderStruct& irs) {
    if (!shader || !Build(*shader, irs.doc, irs.linear_workflow)) return InitRenderResult::UnknownError;
    return InitRenderResult::Ok;
}

// The layout stays, so a later Output can still draw the card from state_, without its text and
// picture layers.
void TestPatternShader::FreeRender(BaseShader*) {
    renderSampler_.reset();
    viewportSampler_.reset();
    state_.textLayers.clear();
    state_.pictureLayers.clear();
}

Vector TestPatternShader::Output(BaseShader*, ChannelData* cd) {
    if (!cd) return Vector();
    const double W = state_.layout.width, H = state_.layout.height;
    // A broken coordinate samples the card's corner rather than reaching the raster as NaN.
    const double u = std::isfinite(cd->p.x) ? cd->p.x : 0.0;
    const double v = std::isfinite(cd->p.y) ? cd->p.y : 0.0;
    // Only the fraction counts, so the card repeats: on a card 1920 wide, u = 1.25 gives x = 480,
    // u = -0.25 gives 1440 and u = 1.0 gives 0.
    const double x = (u - std::floor(u)) * W;
    const double y = (v - std::floor(v)) * H;
    // The larger axis decides: deltas of 0.001 on a 1920 x 1080 card give 1.92 and 1.08 card
    // pixels, so 1.92 goes into the clamp.
    const double f = ck::ClampCardFootprint(std::max(W * cd->d.x, H * cd->d.y));
    if (!renderSampler_ || !viewportSampler_) {
        // Not built: the card as it stands.
        if (!cd->vd) return ToVector(ck::EvaluateTestCard(state_, viewportLayout_, x, y, std::max(2.5, f)));
        return ToVector(ck::EvaluateTestCard(state_, state_.layout, x, y, f));
    }
    // A sample without volume data is treated as a viewport one, with a footprint of at least 2.5
    // card pixels: 1 becomes 2.5, 4 stays 4.
    if (!cd->vd) return ToVector(viewportSampler_->Evaluate(x, y, std::max(2.5, f)));
    // Two deltas of exactly zero mean that the host gave none. The estimate replaces f only when
    // it is larger, and it then goes to the area sampler instead of Evaluate. The coordinates are
    // passed unwrapped, as the host gave them.
    if (cd->d.x == 0.0 && cd->d.y == 0.0) {
        if (const auto m = EstimateRenderFootprint(*cd->vd, u, v, W, H); m && *m > f) {
            return ToVector(ck::SampleTestCardArea(*renderSampler_, x, y, *m));
        }
    }
    return ToVector(renderSampler_->Evaluate(x, y, f));
}

bool TestPatternShader::InitGLImage(BaseShader* shader, BaseDocument* document, BaseThread* thread,
                                    BaseBitmap* bitmap, bool, Int32, bool srgb) {
    if (!shader || !shader->GetDataInstance() || !bitmap) return false;
    // The data check above rules out the one case in which Build gives false. The same flag sets
    // how pictures are read and how the result is encoded.
    Build(*shader, document, srgb);
    ck::TestCardRegion region;
    region.width = bitmap->GetBw();
    region.height = bitmap->GetBh();
    region.viewportStyle = 1;
    region.sRGB = srgb ? 1 : 0;
    region.channels = 3;
    if (region.width < 1 || region.height < 1) return false;
    if (!FillTestCardBitmap(state_, bitmap, region, thread)) return false;
    // Reached only after a complete fill, so a stopped or failed one does not announce a change.
    BitmapChanged(bitmap);
    return true;
}

bool TestPatternShader::GetGLImageSize(BaseShader* shader, const InitRenderStruct&, Int32 exponent,
                                       bool keep_size, Int32& width, Int32& height) {
    Int32 w = 1920, h = 1080;
    if (const BaseContainer* container = shader ? shader->GetDataInstance() : nullptr) {
        w = std::max<Int32>(1, container->GetInt32(ck::card_id::kWidth, 1920));
        h = std::max<Int32>(1, container->GetInt32(ck::card_id::kHeight, 1080));
    }
    if (const BaseMaterial* material = shader ? OwningMaterial(*shader) : nullptr) {
        if (const BaseContainer* mc = material->GetDataInstance()) {
            const Int32 choice = mc->GetInt32(kMaterialPreviewSize, 0);
            // A material's preview choice overrides the caller: 10 asks for an edge of 2^10 =
            // 1024, and 1 keeps the card's size. Other values leave the arguments as they came.
            if (choice >= 6 && choice <= 14) exponent = choice;
            if (choice == 1) keep_size = true;
        }
    }
    const ck::ImageSize size = ck::FitGLImageSize(w, h, ck::GLImageSizeLimit(exponent), keep_size);
    width = size.width;
    height = size.height;
    return true;
}

bool FillTestCardPixels(const ck::TestCardState& state, const ck::TestCardRegion& region, BaseThread* thread,
                        std::vector<std::uint8_t>& pixels) {
    if (region.width < 1 || region.height < 1 || region.channels != 3) return false;
    if (thread && thread->TestBreak()) return false;
    // Widened before multiplying, so a large card cannot overflow Int32. 1920 x 1080 gives a
    // stride of 5760 and a size of 6220800 bytes.
    const std::size_t stride = static_cast<std::size_t>(region.width) * 3;
    const std::size_t size = stride * static_cast<std::size_t>(region.height);
    // The same card and region as a fill before: a copy.
    const std::string key = ck::TestCardFillKey(state, region);
    try {
        if (const auto cached = ck::TestCardFillCache().Find(key)) {
            pixels = cached->pixels;
            return true;
        }
        // The buffer gets its full size before the loop starts. Bands cover separate rows, so the
        // workers write without a lock and nothing may resize it meanwhile.
        pixels.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::atomic<bool> cancelled{false};
    const auto fillRows = [&](Int64 first, Int64 end) {
        // The first band that sees the stop sets the flag for the others. Bands already past this
        // test finish their rows.
        if (thread && thread->TestBreak()) cancelled.store(true);
        if (cancelled.load(std::memory_order_relaxed)) return;
        // The raster places the rows itself from the region's first pixel.
        ck::FillTestCardRows(state, region, static_cast<std::int32_t>(first), static_cast<std::int32_t>(end),
                             pixels.data());
    };
    if (!maxon::ParallelForChunks(0, region.height, kRowsPerBand, fillRows)) {
        // The calling thread does the same bands itself: a height of 40 gives rows 0 to 16, 16 to
        // 32 and 32 to 40, each end excluded.
        for (Int64 row = 0; row < region.height; row += kRowsPerBand)
            fillRows(row, std::min<Int64>(row + kRowsPerBand, region.height));
    }
    // This test must stay ahead of the cache insert, or a half-filled card would be handed out as
    // a finished one. After a stop `pixels` holds partial rows.
    if (cancelled.load()) return false;
    // A fill larger than half the cache limit is not kept, so one picture cannot take up the whole
    // cache.
    if (size <= ck::kTestCardFillCacheLimit / 2) {
        try {
            ck::TestCardFillCache().Insert(key, ck::NewTestCardFill(state, pixels), size + key.size());
        } catch (const std::bad_alloc&) {
            // Not kept: the next fill of this region is made again.
        }
    }
    return true;
}

bool FillTestCardBitmap(const ck::TestCardState& state, BaseBitmap* bitmap, const ck::TestCardRegion& region,
                        BaseThread* thread) {
    // Rows are copied without scaling, so region and bitmap must agree in size.
    if (!bitmap || region.width != bitmap->GetBw() || region.height != bitmap->GetBh()) return false;
    std::vector<std::uint8_t> pixels;
    if (!FillTestCardPixels(state, region, thread, pixels)) return false;
    const std::size_t stride = static_cast<std::size_t>(region.width) * 3;
    for (Int32 row = 0; row < region.height; ++row) {
        bitmap->SetPixelRow(0, row, region.width, pixels.data() + stride * static_cast<std::size_t>(row));
    }
    return true;
}

namespace {

// The card rectangle u0..u1 x v0..v1 over the whole width x height, as sRGB-encoded RGB.
ck::TestCardRegion CardRectRegion(Int32 width, Int32 height, double u0, double v0, double u1, double v1) {
    ck::TestCardRegion region;
    region.width = width;
    region.height = height;
    // The render look of the card, where InitGLImage asks for the viewport style.
    region.viewportStyle = 0;
    region.sRGB = 1;
    region.u0 = u0;
    region.v0 = v0;
    region.u1 = u1;
    region.v1 = v1;
    region.channels = 3;
    return region;
}

}  // namespace

bool RenderTestCard(BaseShader* shader, BaseBitmap* bitmap, double u0, double v0, double u1, double v1) {
    TestPatternShader* pattern = PatternOf(shader);
    if (!pattern || !shader->GetDataInstance() || !bitmap || bitmap->GetBw() < 1 || bitmap->GetBh() < 1) {
        return false;
    }
    // This rebuilds the shader's own state and samplers, so it must not run while the shader is
    // rendering.
    pattern->Build(*shader, shader->GetDocument(), true);
    return FillTestCardBitmap(pattern->State(), bitmap,
                              CardRectRegion(bitmap->GetBw(), bitmap->GetBh(), u0, v0, u1, v1), nullptr);
}

bool RenderTestCardPixels(const BaseContainer& settings, const Filename& documentFolder, Int32 width,
                          Int32 height, double u0, double v0, double u1, double v1,
                          std::vector<std::uint8_t>& pixels) {
    if (width < 1 || height < 1) return false;
    // A local state keeps this call independent of any shader's members.
    ck::TestCardState state;
    BuildTestCard(state, settings, documentFolder, true);
    return FillTestCardPixels(state, CardRectRegion(width, height, u0, v0, u1, v1), nullptr, pixels);
}

bool BakeTestPatternGLImage(BaseShader* shader, BaseBitmap* bitmap, bool srgb) {
    TestPatternShader* pattern = PatternOf(shader);
    return pattern && pattern->InitGLImage(shader, shader->GetDocument(), nullptr, bitmap, false, 0, srgb);
}

bool TestPatternGLImageSize(BaseShader* shader, Int32 exponent, bool keep_size, Int32& width, Int32& height) {
    TestPatternShader* pattern = PatternOf(shader);
    return pattern && pattern->GetGLImageSize(shader, InitRenderStruct(shader->GetDocument()), exponent,
                                              keep_size, width, height);
}

bool CardParams(BaseShader* shader, ck::TestCardLayout& layout) {
    TestPatternShader* pattern = PatternOf(shader);
    if (!pattern || !pattern->Build(*shader, shader->GetDocument(), true)) return false;
    layout = pattern->State().layout;
    return true;
}

bool CardSamples(BaseShader* shader, const std::vector<Vector>& points, bool throughOutput,
                 std::vector<Vector>& colours) {
    TestPatternShader* pattern = PatternOf(shader);
    if (!pattern || !pattern->Build(*shader, shader->GetDocument(), true)) return false;
    const ck::TestCardState& state = pattern->State();
    const double W = state.layout.width, H = state.layout.height;
    colours.clear();
    colours.reserve(points.size());
    for (const Vector& point : points) {
        if (throughOutput) {
            ChannelData cd;
            cd.p = Vector(point.x / W, point.y / H, 0.0);
            // Output multiplies by the card size again: the point (480, 270, 2) on a 1920 x 1080
            // card becomes p = (0.25, 0.25) and comes back as a footprint of 2, which the viewport
            // minimum raises to 2.5.
            cd.d = Vector(point.z / W, point.z / H, 0.0);
            colours.push_back(pattern->Output(shader, &cd));
        } else {
            colours.push_back(ToVector(ck::SampleTestCardArea(state, point.x, point.y, point.z)));
        }
    }
    return true;
}

bool RegisterTestPatternShader() {
    maxon::ApplicationOutput("HalyxEngine: Test Pattern shader build 2026-09-17 (issue #68 numbered card)");
    // The description goes first because the shader registration refers to it by name.
    if (!RegisterDescription(kTestPatternShaderId, kDescription)) return false;
    if (!RegisterShaderPlugin(kTestPatternShaderId, "Test Pattern", 0, &TestPatternShader::Alloc,
                              kDescription, 0)) {
        return false;
    }
    // A missing icon does not fail the registration.
    if (BaseBitmap* icon = GetCommandIcon(kIconTestPattern)) {
        RegisterIcon(kTestPatternShaderId, icon, 0, 0, -1, -1, kIconFlagCopy | kIconFlagOverwrite);
        // The bitmap can be freed here because it was registered with the copy flag.
        BaseBitmap::Free(icon);
    }
    return true;
}

}  // namespace cinema
