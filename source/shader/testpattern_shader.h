// The "Test Pattern" shader: the numbered test card as a host shader. It builds its card from its
// parameters before each render, viewport texture or query and evaluates it per sample; other parts render
// the card into bitmaps, bake its viewport texture and read its layout and colours through the functions
// below.
#pragma once

#include <memory>
#include <vector>

#include "host/bitmap.h"
#include "host/node_data.h"
#include "host/shader.h"
#include "host/thread.h"
#include "image/test_card_raster.h"
#include "image/test_card_sampler.h"

namespace cinema {

inline constexpr Int32 kTestPatternShaderId = 1069758;

class TestPatternShader : public ShaderData {
public:
    static NodeData* Alloc();
    ~TestPatternShader() override;

    bool Init(GeListNode* node, bool is_clone_init) override;
    InitRenderResult InitRender(BaseShader* shader, const InitRenderStruct& irs) override;
    void FreeRender(BaseShader* shader) override;
    Vector Output(BaseShader* shader, ChannelData* cd) override;
    bool InitGLImage(BaseShader* shader, BaseDocument* document, BaseThread* thread, BaseBitmap* bitmap,
                     bool animated, Int32 frame, bool srgb) override;
    bool GetGLImageSize(BaseShader* shader, const InitRenderStruct& irs, Int32 exponent, bool keep_size,
                        Int32& width, Int32& height) override;

    // Rebuilds the card from the shader's container; false without a container.
    bool Build(const BaseShader& shader, const BaseDocument* document, bool linearPictures);
    const common_ketra::TestCardState& State() const { return state_; }

private:
    common_ketra::TestCardState state_;
    common_ketra::TestCardLayout viewportLayout_;  // state_.layout with lines of at least one pixel
    // The card as the render and the viewport sample it, made with each build.
    std::shared_ptr<const common_ketra::TestCardSampler> renderSampler_, viewportSampler_;
};

// Registers the shader (with its banner line and icon); the host's answer.
bool RegisterTestPatternShader();

// The region's rows (width x 3 bytes each) into `pixels`, spread in bands of 16 rows over the host's parallel
// loop (serially when the loop cannot start), or a copy of the fill of the same card and region from the
// fill cache. The thread, when given, is polled before and at every band; a stop answers false, as does a
// buffer that cannot be allocated or a region that is empty or not RGB.
bool FillTestCardPixels(const common_ketra::TestCardState& state, const common_ketra::TestCardRegion& region,
                        BaseThread* thread, std::vector<std::uint8_t>& pixels);
// The same fill, copied into the whole bitmap (of the region's size); a failure leaves the bitmap untouched.
bool FillTestCardBitmap(const common_ketra::TestCardState& state, BaseBitmap* bitmap,
                        const common_ketra::TestCardRegion& region, BaseThread* thread);

// Each of these answers false, doing nothing, unless the shader is a "Test Pattern" shader with its data.
// Renders the card rectangle u0..u1 x v0..v1 (card fractions) into the whole bitmap as sRGB bytes.
bool RenderTestCard(BaseShader* shader, BaseBitmap* bitmap, double u0, double v0, double u1, double v1);
// The same card from a copy of such a shader's container (`documentFolder`: its document's folder) into width
// x height bytes; it needs no shader, so that it may run later and on any thread.
bool RenderTestCardPixels(const BaseContainer& settings, const Filename& documentFolder, Int32 width,
                          Int32 height, double u0, double v0, double u1, double v1,
                          std::vector<std::uint8_t>& pixels);
// The shader's viewport texture of the whole card, filled into the bitmap.
bool BakeTestPatternGLImage(BaseShader* shader, BaseBitmap* bitmap, bool srgb);
// The viewport texture size for the preferred edge 2^exponent.
bool TestPatternGLImageSize(BaseShader* shader, Int32 exponent, bool keep_size, Int32& width, Int32& height);
// The card's resolved layout.
bool CardParams(BaseShader* shader, common_ketra::TestCardLayout& layout);
// One colour per point (x, y, footprint) in card pixels: through Output as a viewport sample when
// `throughOutput`, else the card's area sample.
bool CardSamples(BaseShader* shader, const std::vector<Vector>& points, bool throughOutput,
                 std::vector<Vector>& colours);

}  // namespace cinema
