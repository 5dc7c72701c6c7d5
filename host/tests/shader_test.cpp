/*
 * Checks how the host allocates, links, samples and previews shaders, and how it stores icons and
 * bitmap rows. ProbeShader is a small plugin whose counters and switches let a test see and steer
 * the host's calls. The fixture registers it under kProbeShader before each test, while
 * kLayerShader stays unregistered and gives shaders without plugin data. The icon and bitmap tests
 * do without the fixture, and the icon test clears the icon registry itself.
 */
#include "host/shader.h"

#include <gtest/gtest.h>

#include "host/bitmap.h"
#include "host/document.h"
#include "host/icons.h"
#include "host/material.h"
#include "host/plugins.h"

namespace cinema {
namespace {

constexpr Int32 kProbeShader = 1999001;
constexpr Int32 kLayerShader = 1999002;

// A shader plugin that records what the host asked of it.
struct ProbeShader : ShaderData {
    // The Init counter and switch are static because Init runs inside BaseShader::Alloc, before a
    // test can get at the instance. The other settings belong to one instance and are reached
    // through GetNodeData.
    static inline int inits = 0;
    static inline bool failInit = false;
    Int32 sizeW = 16384, sizeH = 9216;
    bool fills = true;
    InitRenderStruct lastIrs;
    int renders = 0;

    static NodeData* Alloc() { return new ProbeShader(); }
    bool Init(GeListNode* node, bool) override {
        ++inits;
        // Leaves a mark in the node's container, by which the test sees that Init was given the
        // new shader itself and that its data outlasts the call.
        if (auto* list = dynamic_cast<BaseList2D*>(node)) list->GetDataInstance()->SetInt32(1, 42);
        // A false here makes BaseShader::Alloc return null.
        return !failInit;
    }
    InitRenderResult InitRender(BaseShader*, const InitRenderStruct& irs) override {
        lastIrs = irs;
        ++renders;
        return InitRenderResult::Ok;
    }
    // Counts back down, so renders is the number of InitRender calls still open and not a total.
    void FreeRender(BaseShader*) override { --renders; }
    Vector Output(BaseShader*, ChannelData* cd) override {
        // Returns the sample position as the colour, so the caller can tell that its ChannelData
        // arrived. The third component is 1 only if vd is set.
        return Vector(cd->p.x, cd->p.y, cd->vd ? 1.0 : 0.0);
    }
    bool GetGLImageSize(BaseShader*, const InitRenderStruct&, Int32, bool, Int32& w, Int32& h) override {
        w = sizeW;
        h = sizeH;
        return true;
    }
    bool InitGLImage(BaseShader*, BaseDocument*, BaseThread*, BaseBitmap* bitmap, bool, Int32,
                     bool) override {
        // Refusing to fill the bitmap makes RenderShaderPreview return null.
        if (!fills) return false;
        bitmap->SetPixel(0, 0, 10, 20, 30);
        return true;
    }
};

class Shaders : public testing::Test {
protected:
    void SetUp() override {
        PluginRegistry::Instance().Clear();
        ASSERT_TRUE(RegisterShaderPlugin(kProbeShader, "Probe", 0, &ProbeShader::Alloc, "", 0));
        ProbeShader::inits = 0;
        ProbeShader::failInit = false;
    }
    void TearDown() override {
        PluginRegistry::Instance().Clear();
        // Drops any allocation failure that a test ordered but did not use up, so it cannot hit
        // the next one.
        FailNextShaderAllocations(0);
    }
};

TEST_F(Shaders, AllocationGivesRegisteredShadersTheirPluginData) {
    BaseShader* probe = BaseShader::Alloc(kProbeShader);
    ASSERT_NE(probe, nullptr);
    EXPECT_NE(probe->GetNodeData<ProbeShader>(), nullptr);
    EXPECT_EQ(ProbeShader::inits, 1);
    EXPECT_EQ(probe->GetDataInstance()->GetInt32(1), 42);
    // A type nobody registered still gives a shader, but one without plugin data: it samples as
    // black and its InitRender succeeds.
    BaseShader* plain = BaseShader::Alloc(kLayerShader);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetNodeData(), nullptr);
    ChannelData cd;
    cd.p = Vector(0.25, 0.5, 0.0);
    EXPECT_EQ(probe->Sample(&cd), Vector(0.25, 0.5, 0.0));
    EXPECT_EQ(plain->Sample(&cd), Vector());
    EXPECT_EQ(plain->InitRender(InitRenderStruct()), InitRenderResult::Ok);
    BaseShader::Free(probe);
    BaseShader::Free(plain);
    // Free takes the pointer by reference and sets it to null.
    EXPECT_EQ(probe, nullptr);

    ProbeShader::failInit = true;
    EXPECT_EQ(BaseShader::Alloc(kProbeShader), nullptr);
    ProbeShader::failInit = false;
    // One failure is ordered: the next Alloc returns null and the one after it works again.
    FailNextShaderAllocations(1);
    EXPECT_EQ(BaseShader::Alloc(kProbeShader), nullptr);
    BaseShader* again = BaseShader::Alloc(kProbeShader);
    EXPECT_NE(again, nullptr);
    BaseShader::Free(again);
}

TEST_F(Shaders, OwnersChainUpToTheMaterialAndItsDocument) {
    BaseDocument* document = BaseDocument::Alloc();
    document->SetDocumentPath(Filename("/scenes/stage"));
    BaseMaterial* material = BaseMaterial::Alloc();
    document->InsertMaterial(material);
    BaseShader* layer = BaseShader::Alloc(kLayerShader);
    BaseShader* inner = BaseShader::Alloc(kProbeShader);
    material->InsertShader(layer);
    layer->InsertShader(inner);
    EXPECT_EQ(material->GetDocument(), document);
    EXPECT_EQ(material->GetFirstShader(), layer);
    EXPECT_EQ(inner->GetOwner(), layer);
    EXPECT_EQ(layer->GetOwner(), material);
    // The document is found by walking up the owners, from inner through layer and material.
    EXPECT_EQ(inner->GetDocument(), document);
    EXPECT_EQ(inner->GetDocument()->GetDocumentPath(), Filename("/scenes/stage"));
    // A shader cannot take one of its owners.
    inner->InsertShader(layer);
    EXPECT_EQ(layer->GetOwner(), material);
    // Moving a shader takes it out of its old owner.
    material->InsertShader(inner);
    EXPECT_TRUE(layer->GetInputs().empty());
    // Inner now belongs to the material as well, but behind layer, which stays first.
    EXPECT_EQ(material->GetFirstShader(), layer);
    EXPECT_EQ(inner->GetOwner(), material);
    // Remove only detaches: the shader lives on without owner or document and can be inserted
    // again.
    inner->Remove();
    EXPECT_EQ(inner->GetOwner(), nullptr);
    EXPECT_EQ(inner->GetDocument(), nullptr);
    layer->InsertShader(inner);
    // Freeing an inserted shader takes it out of its owner; the document frees the rest.
    BaseShader* freed = inner;
    BaseShader::Free(freed);
    EXPECT_TRUE(layer->GetInputs().empty());
    material->Remove();
    EXPECT_EQ(material->GetDocument(), nullptr);
    EXPECT_TRUE(document->GetMaterials().empty());
    // Once removed, the material belongs to no document. It goes back in so that freeing the
    // document also frees it and its layer.
    document->InsertMaterial(material);
    BaseDocument::Free(document);
}

TEST_F(Shaders, PreviewTextureIsLimitedToTheHostsLargestEdge) {
    BaseShader* shader = BaseShader::Alloc(kProbeShader);
    auto* probe = shader->GetNodeData<ProbeShader>();
    BaseBitmap* preview = RenderShaderPreview(shader, nullptr, 14, nullptr, true);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetBw(), kMaxPreviewTextureEdge);
    // The height shrinks along with the width, from 9216 to 4608, and is not cut off.
    EXPECT_EQ(preview->GetBh(), 4608);
    Int32 r = 0, g = 0, b = 0;
    preview->GetPixel(0, 0, r, g, b);
    EXPECT_EQ(r + g + b, 60);
    // The caller owns each preview it receives and has to free it.
    BaseBitmap::Free(preview);

    probe->sizeW = 300;
    probe->sizeH = 200;
    preview = RenderShaderPreview(shader, nullptr, 10, nullptr, true);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetBw(), 300);
    EXPECT_EQ(preview->GetBh(), 200);
    BaseBitmap::Free(preview);

    probe->fills = false;
    EXPECT_EQ(RenderShaderPreview(shader, nullptr, 10, nullptr, true), nullptr);
    // Filling is switched on again so that only the failed bitmap allocation can explain the next
    // null.
    probe->fills = true;
    FailNextBitmapAllocations(1);
    EXPECT_EQ(RenderShaderPreview(shader, nullptr, 10, nullptr, true), nullptr);
    BaseShader::Free(shader);
}

TEST(Icons, RegisteredAreaIsCopied) {
    ClearRegisteredIcons();
    BaseBitmap source;
    ASSERT_EQ(source.Init(4, 3, 32), ImageResult::Ok);
    // One marked pixel in the last column and row. In an icon cut from (1, 1) it must turn up at
    // (2, 1).
    source.SetPixel(3, 2, 200, 100, 50);
    source.SetAlphaPixel(3, 2, 7);
    EXPECT_FALSE(RegisterIcon(5, nullptr, 0, 0, -1, -1, kIconFlagCopy));
    EXPECT_FALSE(RegisterIcon(5, &source, 2, 0, 3, 1, kIconFlagCopy));  // beyond the right edge
    // A size of -1 takes the rest of the bitmap: 4 - 1 = 3 wide and 3 - 1 = 2 high.
    ASSERT_TRUE(RegisterIcon(5, &source, 1, 1, -1, -1, kIconFlagCopy));
    // Blackens the source after the registration; the icon still shows 200, so it holds pixels of
    // its own.
    source.SetPixel(3, 2, 0, 0, 0);
    const auto icon = GetRegisteredIcon(5);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetBw(), 3);
    EXPECT_EQ(icon->GetBh(), 2);
    Int32 r = 0, g = 0, b = 0;
    icon->GetPixel(2, 1, r, g, b);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(icon->GetAlphaPixel(2, 1), 7);
    // A taken identifier is refused unless the overwrite flag is given. The width of 4 below shows
    // that the icon was then replaced.
    EXPECT_FALSE(RegisterIcon(5, &source, 0, 0, -1, -1, kIconFlagCopy));
    EXPECT_TRUE(RegisterIcon(5, &source, 0, 0, -1, -1, kIconFlagCopy | kIconFlagOverwrite));
    EXPECT_EQ(GetRegisteredIcon(5)->GetBw(), 4);
    EXPECT_EQ(GetRegisteredIcon(6), nullptr);
    ClearRegisteredIcons();
}

TEST(BitmapRows, RowsReadAndWriteThreeBytesPerPixel) {
    BaseBitmap bitmap;
    ASSERT_EQ(bitmap.Init(3, 2), ImageResult::Ok);
    const std::uint8_t row[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The four pixels go to x = -1 to 2 of a bitmap 3 wide: bytes 1 to 3 are dropped, and 4 to 12
    // fill the columns 0 to 2.
    bitmap.SetPixelRow(-1, 1, 4, row);  // the first and the last pixel fall outside
    bitmap.SetPixelRow(0, 5, 3, row);   // a row outside changes nothing
    std::uint8_t out[15];
    // Asks for five pixels where the row has three. The two beyond the edge are written as zeros,
    // so all 15 bytes of the uninitialised buffer get a value.
    bitmap.GetPixelRow(0, 1, 5, out);
    const std::uint8_t expected[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(out), std::end(out), std::begin(expected)));
    bitmap.GetPixelRow(0, 0, 3, out);
    EXPECT_TRUE(std::all_of(out, out + 9, [](std::uint8_t v) { return v == 0; }));
    // Writing pixels does not raise the change count; only BitmapChanged does, and it ignores a
    // null bitmap.
    EXPECT_EQ(bitmap.GetChangeCount(), 0u);
    BitmapChanged(&bitmap);
    BitmapChanged(nullptr);
    EXPECT_EQ(bitmap.GetChangeCount(), 1u);
}

}  // namespace
}  // namespace cinema
